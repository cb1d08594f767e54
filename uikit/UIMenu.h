#pragma once
// Menus: the menu bar of pull-down items, their drop-down pop-up menus of items (with sub-menus,
// separators, check marks and window commands), and the tool bar.
#include <cstdint>

#include "uikit/UIButton.h"
#include "uikit/UIWindow.h"

// Pop-up item flags.
enum : std::uint16_t {
    MNIF_SEPARATOR = 0x001,
    MNIF_MAXIMIZE = 0x002,
    MNIF_MINIMIZE = 0x004,
    MNIF_MOVE = 0x008,
    MNIF_SIZE = 0x010,
    MNIF_SWITCH = 0x020,
    MNIF_RESTORE = 0x040,
    MNIF_CLOSE = 0x080,
    MNIF_CHECK_MARK = 0x100,
    MNIF_SEND_MESSAGE = 0x200,
    MNIF_NON_SELECTABLE = 0x400,
};

class UIW_POP_UP_MENU : public UIW_WINDOW {
public:
    UIW_POP_UP_MENU();
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    bool Shown() const { return screenId != 0; }
    /// Shows the menu with its top-left at (left, top), no item current.
    void Open(UI_WINDOW_OBJECT* owner, int left, int top);

    /// The item or button the menu drops from (menus are top-level windows while shown).
    UI_WINDOW_OBJECT* owner = nullptr;
};

class UIW_POP_UP_ITEM : public UIW_BUTTON {
public:
    /// A separator.
    UIW_POP_UP_ITEM();
    UIW_POP_UP_ITEM(const char* text, std::uint16_t itemFlags = 0, std::uint16_t buttonFlags = BTF_NO_TOGGLE, UI_CALLBACK callback = nullptr,
                    int value = 0);
    ~UIW_POP_UP_ITEM() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    /// The item's own size from its text: TextWidth + a cell height (one more with a sub-menu) wide, a
    /// text line high; a separator half a cell high.
    void Measure();

    std::uint16_t itemFlags = 0;
    UIW_POP_UP_MENU menu;  ///< the sub-menu; empty for most items

private:
    void ApplyItemFlags();
};

class UIW_PULL_DOWN_ITEM : public UIW_BUTTON {
public:
    explicit UIW_PULL_DOWN_ITEM(const char* text, UI_CALLBACK callback = nullptr);
    ~UIW_PULL_DOWN_ITEM() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    UIW_POP_UP_MENU menu;
};

class UIW_PULL_DOWN_MENU : public UIW_WINDOW {
public:
    explicit UIW_PULL_DOWN_MENU(int indentation = 1);
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    int indentation = 1;
};

class UIW_TOOL_BAR : public UIW_WINDOW {
public:
    explicit UIW_TOOL_BAR(int width = 0);
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

private:
    int Place(UI_EVENT& event);
};

/// The first selectable child whose hot key is the typed letter becomes current and is selected.
int SelectByHotKey(UIW_WINDOW& menu, UI_EVENT& event, int code);
/// Structure events of an object owning a menu: -402 to the object (button()) and then to the menu;
/// -401 and -400 to the menu alone.
template <class Button>
int MenuStructure(UI_EVENT& event, int code, UIW_POP_UP_MENU& menu, Button button)
{
    if (code != -402) return menu.HandleEvent(event);
    const int result = button();
    menu.HandleEvent(event);
    return result;
}
/// Sends -18 while the window manager's front window is temporary.
void CloseTemporaryWindows();

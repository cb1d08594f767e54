#pragma once
// The support objects that frame a window: sizing border, title bar, system button with its menu, and
// the minimize and maximize buttons. They turn pointer actions into window commands.
#include <cstdint>

#include "uikit/UIButton.h"
#include "uikit/UIMenu.h"

class UIW_BORDER : public UI_WINDOW_OBJECT {
public:
    UIW_BORDER();
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    /// Edges of the window a pointer at (x, y) would size: 0x1000 left, 0x2000 right, 0x800 top, 0x8000 bottom.
    int EdgeMask(int x, int y) const;

    std::uint16_t borderFlags = 0;
};

class UIW_TITLE : public UIW_BUTTON {
public:
    explicit UIW_TITLE(const char* text, std::uint16_t objectFlags = WOF_JUSTIFY_CENTER);
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    void SetTitle(const char* text);
};

/// The maximize and minimize buttons: a window command that becomes restore (-25), with the restore
/// image, while the window is in that state.
class UIW_STATE_BUTTON : public UIW_BUTTON {
public:
    ~UIW_STATE_BUTTON() override;
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

protected:
    struct Look {
        int kind, numberId;
        const char* name;
        int hotKey, command;
        std::uint16_t stateBit;  ///< the window status that turns the button into restore
        bool ignoredWhileMaximized, dropsImages;
    };
    explicit UIW_STATE_BUTTON(const Look& look);

private:
    Look m_look;
};

class UIW_MAXIMIZE_BUTTON : public UIW_STATE_BUTTON {
public:
    UIW_MAXIMIZE_BUTTON();
};

class UIW_MINIMIZE_BUTTON : public UIW_STATE_BUTTON {
public:
    UIW_MINIMIZE_BUTTON();
};

constexpr std::uint16_t SYF_GENERIC = 0x1;

class UIW_SYSTEM_BUTTON : public UIW_BUTTON {
public:
    explicit UIW_SYSTEM_BUTTON(std::uint16_t systemFlags = SYF_GENERIC);
    ~UIW_SYSTEM_BUTTON() override;
    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    /// The menu a selection shows: the shared generic one, or the button's own.
    UIW_POP_UP_MENU* Menu();
    /// The shared generic system menu, while some generic system button holds it.
    static UIW_POP_UP_MENU* GenericMenu();

    std::uint16_t systemFlags = 0;
    UIW_POP_UP_MENU menu;

private:
    int OpenMenu();
    bool m_holdsGeneric = false;
};

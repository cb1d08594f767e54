#pragma once
// The kit's container: child objects in Tab and drawing order with one current child, support objects
// (title, border, menu bar, window buttons, scroll bars), the client area as clip rectangles, and the
// window's handling of structure (initialise, create, focus and redraw) and of user input (mouse
// routing, focus keys, hot keys, Alt and Esc, maximize and minimize, MDI, scrolling, moving and sizing).
#include "uikit/UIRegion.h"
#include "uikit/UIWindowObject.h"

// Window flags.
enum : std::uint16_t {
    WNF_NO_WRAP = 0x0001,
    WNF_SELECT_MULTIPLE = 0x0002,
    WNF_SORTED = 0x0008,
    WNF_DRAG_SELECT = 0x0010,
    WNF_AUTO_SELECT = 0x0020,
    WNF_MOVE_FORWARD = 0x0040,
    WNF_MOVE_REVERSE = 0x0080,
};

class UIW_WINDOW : public UI_WINDOW_OBJECT, public UI_LIST {
public:
    UIW_WINDOW(int left, int top, int width, int height, std::uint16_t objectFlags = 0, std::uint16_t advancedFlags = 0);
    ~UIW_WINDOW() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;
    void ComputeRegion(UI_WINDOW_OBJECT& object) override;
    /// Children get screen id 0 and -20, then are deleted.
    void DeleteAll() override;

    UI_WINDOW_OBJECT* AddObject(UI_WINDOW_OBJECT* object);
    /// The object that followed it.
    UI_WINDOW_OBJECT* RemoveObject(UI_WINDOW_OBJECT* object);

    UI_WINDOW_OBJECT* First() const { return static_cast<UI_WINDOW_OBJECT*>(UI_LIST::First()); }
    UI_WINDOW_OBJECT* Last() const { return static_cast<UI_WINDOW_OBJECT*>(UI_LIST::Last()); }
    UI_WINDOW_OBJECT* Current() const { return static_cast<UI_WINDOW_OBJECT*>(UI_LIST::Current()); }
    static UI_WINDOW_OBJECT* Next(const UI_WINDOW_OBJECT* o) { return static_cast<UI_WINDOW_OBJECT*>(o->UI_ELEMENT::Next()); }
    static UI_WINDOW_OBJECT* Previous(const UI_WINDOW_OBJECT* o) { return static_cast<UI_WINDOW_OBJECT*>(o->UI_ELEMENT::Previous()); }
    bool IsMinimized() const { return statusFlags & WOS_MINIMIZED; }

    std::uint16_t windowFlags = 0;
    UI_LIST supportList;
    UI_REGION restoreRegion{};
    UI_WINDOW_OBJECT* minimizedIcon = nullptr;
    UI_REGION_LIST clipList;
    UI_WINDOW_OBJECT* verticalScrollBar = nullptr;
    UI_WINDOW_OBJECT* horizontalScrollBar = nullptr;

protected:
    int HandleStructure(UI_EVENT& event, int code);
    int HandleMouse(UI_EVENT& event, int code);
    int HandleFocusKeys(UI_EVENT& event, int code);
    int HandleHotKey(UI_EVENT& event);
    int HandleAltOrEscape(int code);
    int HandleSizeChange(UI_EVENT& event, int code);
    int HandleScroll(UI_EVENT& event, int code);
    /// True when a window command (maximize, move, ...) is this window's own, not its current child's.
    bool OwnCommand(const UI_EVENT& event) const;
    void MakeCurrentWith(UI_WINDOW_OBJECT* object, std::uint16_t flag);
    UI_WINDOW_OBJECT* FirstCarryingCurrent() const;
};

/// An event carrying a screen region (focus, redraw and region events).
inline UI_EVENT RegionEvent(int type, const UI_REGION& region)
{
    UI_EVENT e(static_cast<UIEventCode>(type));
    e.region = region;
    return e;
}

/// Background fill of uncovered screen: the screen palette the display filled the screen with.
const UI_PALETTE& KitBackgroundPalette();
/// After a top-level window changed place: screen region 1 covers the screen again, every window takes
/// its area back (back to front), the old area is cleared, the window redraws its new area and every
/// other window the old area it overlaps.
void RepaintTopLevelChange(UIW_WINDOW& window, const UI_REGION& oldRegion);

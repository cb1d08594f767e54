#pragma once
// The vertical list (rows of children, keyboard and page movement, drop-down mode) and the scroll bar
// with its arrow and thumb buttons.
#include <cstdint>

#include "uikit/UIButton.h"
#include "uikit/UIWindow.h"

class UIW_VT_LIST : public UIW_WINDOW {
public:
    UIW_VT_LIST(int left, int top, int width, int height, UI_COMPARE compare = nullptr, std::uint16_t windowFlags = 0,
                std::uint16_t advancedFlags = 0);
    /// The client's form, with object flags.
    UIW_VT_LIST(int left, int top, int width, int height, UI_COMPARE compare, std::uint16_t windowFlags, std::uint16_t advancedFlags,
                std::uint16_t objectFlags);

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    bool IsTemporary() const { return advancedFlags & WOAF_TEMPORARY; }

    /// Whole rows only: on Create the list's height is cut down until its view (inside its border,
    /// beside a scroll bar) holds a whole number of rows. A height of cells or a window's leftover
    /// holds a row and a sliver of the next, and the sliver shows the top of a text cut off.
    bool wholeRows = false;

private:
    int Handle(UI_EVENT& event, int code, bool& keyboardSelection);
    /// Cuts the height a whole-rows list's view has beyond its last whole row; false when none.
    bool CutToWholeRows();
    void LayoutRows(int childEvent);
    UI_REGION Client() const;
    int PageMove(bool down);
};

// Scroll-bar flags.
enum : std::uint16_t { SBF_CORNER = 0x1, SBF_VERTICAL = 0x2, SBF_HORIZONTAL = 0x4 };
// Scroll-button flags.
enum : std::uint16_t { SCF_UP = 0x1, SCF_VTHUMB = 0x2, SCF_DOWN = 0x4, SCF_LEFT = 0x10, SCF_HTHUMB = 0x20, SCF_RIGHT = 0x40 };

class UIW_SCROLL_BUTTON : public UIW_BUTTON {
public:
    explicit UIW_SCROLL_BUTTON(std::uint16_t scrollFlags);
    int HandleEvent(UI_EVENT& event) override;
    bool IsArrow() const { return scrollFlags & (SCF_UP | SCF_DOWN | SCF_LEFT | SCF_RIGHT); }
    std::uint16_t scrollFlags;
};

class UIW_SCROLL_BAR : public UIW_WINDOW {
public:
    UIW_SCROLL_BAR(int width, int height, std::uint16_t scrollFlags = SBF_VERTICAL, std::uint16_t objectFlags = WOF_BORDER);
    /// The editor's positioned form.
    UIW_SCROLL_BAR(int left, int top, int width, int height, std::uint16_t scrollFlags, std::uint16_t objectFlags);
    ~UIW_SCROLL_BAR() override;

    void* Request(int code, void* data, int kind) override;
    int HandleEvent(UI_EVENT& event) override;

    bool Vertical() const { return scrollFlags & SBF_VERTICAL; }
    UI_REGION Client() const;

    std::uint16_t scrollFlags = 0;
    int current = 0, minimum = 0, maximum = 1, showing = 0, delta = 1;
    UIW_SCROLL_BUTTON* firstArrow = nullptr;
    UIW_SCROLL_BUTTON* thumb = nullptr;
    UIW_SCROLL_BUTTON* lastArrow = nullptr;

private:
    void MakeButtons();
    void DeleteButtons();
    void PlaceButtons();
    void MoveThumb();
    /// Whether the arrows leave a track between them. A support bar given no field region of its own
    /// (its list's corner) has none: it draws nothing, so it never covers the rows.
    bool HasTrack() const;
    /// The scroll event with delta, to the owner (support bar) or to the bar.
    void SendScroll(int change);
    void DragThumb(const UI_EVENT& press);
    void HoldArrow(UIW_SCROLL_BUTTON* arrow, int change, const UI_EVENT& press);
};

/// Scroll information (-302/-303) for a bar: current, minimum, maximum, showing, delta.
UI_EVENT ScrollInformation(bool vertical, int current, int minimum, int maximum, int showing, int delta);

#pragma once
// Clip-region lists: an area of the screen as non-overlapping rectangles, each owned by a screen id.
// Windows keep their client area this way, the display which window may draw where.
#include <cstdint>

#include "uikit/UIEvent.h"
#include "uikit/UIList.h"

class UI_DISPLAY;

class UI_REGION_ELEMENT : public UI_ELEMENT {
public:
    UI_REGION_ELEMENT(int screenId, const UI_REGION& region) : screenId(screenId), region(region) {}
    UI_REGION_ELEMENT(int screenId, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : screenId(screenId), region{left, top, right, bottom} {}

    int screenId;
    UI_REGION region;
};

/// Elements in insertion order (no compare function); the list owns them.
class UI_REGION_LIST : public UI_LIST {
public:
    UI_REGION_LIST() = default;
    /// Cuts region out of every element (pieces keep their element's screen id and are appended). When
    /// that leaves the list empty and emptyFill is set, appends a two-row strip of screenId below region.
    void Split(const UI_REGION& region, int screenId, bool emptyFill);

    UI_REGION_ELEMENT* First() const { return static_cast<UI_REGION_ELEMENT*>(UI_LIST::First()); }
    static UI_REGION_ELEMENT* Next(const UI_REGION_ELEMENT* e) { return static_cast<UI_REGION_ELEMENT*>(e->Next()); }
};

inline bool SameRegion(const UI_REGION& a, const UI_REGION& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool RegionIsEmpty(const UI_REGION& r)
{
    return r.right < r.left || r.bottom < r.top;
}
/// The part common to both (empty when they do not meet).
inline UI_REGION IntersectRegions(const UI_REGION& a, const UI_REGION& b)
{
    return {Max(a.left, b.left), Max(a.top, b.top), Min(a.right, b.right), Min(a.bottom, b.bottom)};
}
/// The smallest rectangle holding both.
inline UI_REGION SpanRegions(const UI_REGION& a, const UI_REGION& b)
{
    return {Min(a.left, b.left), Min(a.top, b.top), Max(a.right, b.right), Max(a.bottom, b.bottom)};
}

/// Clips a rectangle to the display's screen and, when given, to clip. True when something is left.
bool ClipToScreen(const UI_DISPLAY& display, UI_REGION& rect, const UI_REGION* clip = nullptr);
/// As above for a screen of columns x lines.
bool ClipToScreen(int columns, int lines, UI_REGION& rect, const UI_REGION* clip = nullptr);

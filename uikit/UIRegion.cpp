/*
 * Cuts rectangles out of a clip-region list and trims rectangles to the screen. Bounds are
 * inclusive throughout, so touching pieces differ by one and the last column is columns - 1.
 */
#include "uikit/UIRegion.h"

#include "uikit/UIDisplay.h"

void UI_REGION_LIST::Split(const UI_REGION& r, int screenId, bool emptyFill)
{
    for (UI_REGION_ELEMENT* e = First(); e;) {
        // Fetched before e can be deleted; er refers into e as well, so e must outlive the making
        // of its pieces.
        UI_REGION_ELEMENT* next = Next(e);
        const UI_REGION& er = e->region;
        const bool inside = er.left >= r.left && er.top >= r.top && er.right <= r.right && er.bottom <= r.bottom;
        if (inside) {
            Remove(e);
            delete e;
        } else if (RectanglesIntersect(er, r)) {
            // t and b narrow to the rows shared with r, so the side pieces do not overlap the
            // full-width ones. Cutting 3,3..5,5 from 0,0..9,9 gives rows 0..2 and 6..9, then
            // columns 0..2 and 6..9 of rows 3..5.
            std::int32_t t = er.top;
            std::int32_t b = er.bottom;
            if (er.top < r.top) {
                Add(new UI_REGION_ELEMENT(e->screenId, er.left, er.top, er.right, r.top - 1));
                t = r.top;
            }
            if (r.bottom < er.bottom) {
                Add(new UI_REGION_ELEMENT(e->screenId, er.left, r.bottom + 1, er.right, er.bottom));
                b = r.bottom;
            }
            if (er.left < r.left) Add(new UI_REGION_ELEMENT(e->screenId, er.left, t, r.left - 1, b));
            if (r.right < er.right) Add(new UI_REGION_ELEMENT(e->screenId, r.right + 1, t, er.right, b));
            // The pieces were appended after e, so the walk reaches them; they miss r and stay.
            next = Next(e);
            Remove(e);
            delete e;
        }
        e = next;
    }
    if (!UI_LIST::First() && emptyFill) Add(new UI_REGION_ELEMENT(screenId, r.left, r.bottom + 1, r.right, r.bottom + 2));
}

bool ClipToScreen(int columns, int lines, UI_REGION& rect, const UI_REGION* clip)
{
    rect.left = Max(rect.left, 0);
    rect.top = Max(rect.top, 0);
    rect.right = Min(rect.right, columns - 1);
    rect.bottom = Min(rect.bottom, lines - 1);
    if (clip) rect = IntersectRegions(rect, *clip);
    return !RegionIsEmpty(rect);
}

bool ClipToScreen(const UI_DISPLAY& display, UI_REGION& rect, const UI_REGION* clip)
{
    return ClipToScreen(display.columns, display.lines, rect, clip);
}

/*
 * Gives every object on the screen its common state and its default answer to events. HandleEvent
 * maps an event to a code and changes the status flags; the redraw codes then run through
 * RedrawStep, which picks a palette, decides whether to repaint and calls the user function.
 * Regions go through two steps: ConvertRegion turns cells into pixels once, then ComputeRegion
 * derives the screen and clip regions, so code -9 has to come before -10. The kind list steers the
 * lookup of events and palettes, with 18 as the general kind at its end.
 */
#include "uikit/UIWindowObject.h"
#include "uikit/LabelCheck.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "uikit/UIEventManager.h"
#include "uikit/UIRegion.h"
#include "uikit/UIWindow.h"

// Built on the first call and shared by all objects. The window manager fills it in and empties it
// again, so its pointers can be null.
UIKitServices& Kit()
{
    static UIKitServices services;
    return services;
}

namespace {
/// The kinds that follow kind in the object's list (18 where it ends; all 18 when kind is not there).
void FallbackKinds(const std::int16_t kindList[5], int kind, int out[4])
{
    std::fill(out, out + 4, 18);
    for (int i = 0; i < 5; ++i)
        if (kindList[i] == kind) {
            for (int j = i + 1, k = 0; j < 5; ++j, ++k) out[k] = kindList[j];
            return;
        }
}
}  // namespace

UI_WINDOW_OBJECT::UI_WINDOW_OBJECT(int left, int top, int width, int height, std::uint16_t objectFlags, std::uint16_t advancedFlags)
    : objectFlags(objectFlags), advancedFlags(advancedFlags)
{
    // Named with its class because overrides do not run during construction. It resets the state,
    // so it has to come before anything a derived constructor sets.
    UI_WINDOW_OBJECT::Request(0, nullptr, 0);
    // Left 10 and width 20 give right 29. If the start is negative or the size is not positive,
    // the size is taken as the edge itself: a width of -1 becomes right -1, which ConvertRegion
    // later turns into the last column.
    const int right = left >= 0 && width > 0 ? left + width - 1 : width;
    const int bottom = top >= 0 && height > 0 ? top + height - 1 : height;
    relativeRegion = screenRegion = {left, top, right, bottom};
}

UI_WINDOW_OBJECT::~UI_WINDOW_OBJECT() = default;

bool UI_WINDOW_OBJECT::HasKind(int kind) const
{
    return std::find(std::begin(kindList), std::end(kindList), kind) != std::end(kindList);
}

void UI_WINDOW_OBJECT::SetName(const char* text)
{
    // A text longer than the field is cut off but still terminated, and null gives an empty name.
    std::snprintf(name, sizeof name, "%s", text ? text : "");
}

// Unused places are filled with 18 and kinds beyond the fifth are dropped. The first kind is the
// one that events and palettes are looked up by, so the order runs from special to general.
void UI_WINDOW_OBJECT::SetKinds(std::initializer_list<int> kinds)
{
    std::fill(std::begin(kindList), std::end(kindList), 18);
    int i = 0;
    for (int k : kinds)
        if (i < 5) kindList[i++] = static_cast<std::int16_t>(k);
    searchKind = kindList[0];
}

// Does several jobs chosen by code: reset (0), find by number or name (1, 2), read, set or clear
// the object flags (3 to 5) or the status flags (7 to 9), and redisplay (10). Null means that the
// request was not met.
void* UI_WINDOW_OBJECT::Request(int code, void* data, int kind)
{
    auto flagWord = [&](std::uint16_t& word) -> void* {
        if (code % 4 == 3 || code == 7) {  // get
            // Without data the caller gets a pointer to the live word, so writing through it
            // changes the object.
            if (!data) return &word;
            *static_cast<std::uint16_t*>(data) = word;
        } else if (code == 4 || code == 8) {
            word |= *static_cast<std::uint16_t*>(data);
        } else {
            word &= static_cast<std::uint16_t>(~*static_cast<std::uint16_t*>(data));
        }
        return data;
    };
    switch (code) {
        case 0:
            std::fill(std::begin(kindList), std::end(kindList), 18);
            searchKind = 18;
            screenId = 0;
            parent = nullptr;
            lastPalette = nullptr;
            hotKey = 0;
            statusFlags = defaultStatus;
            fontId = 1;
            // Tables that are already set survive a reset; only missing ones get the shared
            // defaults.
            if (!eventMapTable) eventMapTable = KitEventMap();
            if (!hotKeyTable) hotKeyTable = KitHotKeyMap();
            if (!paletteTable) paletteTable = KitPaletteMap();
            // Runs on into code 6 with screenId just set to 0, so a reset object does not ask to
            // be redrawn.
            [[fallthrough]];
        case 6:
            if (screenId)
                statusFlags |= WOS_REDISPLAY;
            else
                statusFlags &= ~WOS_REDISPLAY;
            return data;
        case 1: return data && numberId == *static_cast<std::uint16_t*>(data) ? this : nullptr;
        case 2: return data && strcasecmp(name, static_cast<const char*>(data)) == 0 ? this : nullptr;
        case 3:
        case 4:
        case 5:
            // Flags of another kind belong to a derived class. The answer is null and data stays
            // untouched, so callers should preset it, as CallUserFunction does with 0.
            if (kind != 0 && kind != 18) return nullptr;
            if (!data && code != 3) return nullptr;
            return flagWord(objectFlags);
        case 7:
        case 8:
        case 9:
            if (!data && code != 7) return nullptr;
            return flagWord(statusFlags);
        case 10: {
            UI_EVENT redisplay(UIEventCode::Redisplay);
            HandleEvent(redisplay);
            return data;
        }
        default: return nullptr;
    }
}

// Kind 0 stands for the object's own first kind. If nothing fits that kind, the kinds after it in
// the list are handed over as fallbacks.
int UI_WINDOW_OBJECT::MapLogicalEvent(int kind, const UI_EVENT& event)
{
    if (kind == 0) kind = kindList[0];
    int fallback[4];
    FallbackKinds(kindList, kind, fallback);
    return MatchEventMap(eventMapTable, event, kind, fallback);
}

// The state follows from the redraw code and the focus, and the selected and hot key bits are
// added on top. A hot key uses the palette of the object's own kind, with only the extra bit
// telling them apart.
const UI_PALETTE* UI_WINDOW_OBJECT::LookupPalette(int paletteId, int code)
{
    const int kind = paletteId == 0 || paletteId == static_cast<int>(ObjectKind::HotKey) ? kindList[0] : paletteId;
    int state;
    if (!IsSelectable())
        state = kPaletteNonSelectable;
    else if (code == -204)
        state = IsCurrent() ? kPaletteCurrent : kPaletteActive;
    else if (code == -202 || code == -13)
        state = kPaletteActive;
    else
        state = parent && parent->IsCurrent() ? kPaletteActive : 0;
    if (statusFlags & WOS_SELECTED) state |= kPaletteSelected;
    if (paletteId == static_cast<int>(ObjectKind::HotKey)) state |= kPaletteHotKey;
    int fallback[4];
    FallbackKinds(kindList, kind, fallback);
    return MatchPaletteMap(paletteTable, state, kind, fallback);
}

// WOS_GRAPHICS marks an object whose region is already in pixels, so a second call does not
// multiply it again. Without a display nothing is converted or marked, and a later call can still
// do it.
void UI_WINDOW_OBJECT::ConvertRegion(UI_REGION& r, bool noSpacing)
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    if (statusFlags & WOS_GRAPHICS) {
        // In pixel mode only a far edge that is negative and lies before its start counts from the
        // other side: right -1 on 640 columns becomes 639.
        if (r.right < r.left && r.right < 0) r.right += d->columns;
        if (r.bottom < r.top && r.bottom < 0) r.bottom += d->lines;
        return;
    }
    if (objectFlags & WOF_MINICELL) {
        auto mini = [](int v, int numerator, int cell, int denominator) {
            // Rounds away from zero, so a small size does not vanish. With numerator 1, cell 8 and
            // denominator 10, the value 3 gives (24 + 9) / 10 = 3 instead of 2, and -3 gives -3.
            const int rounding = v >= 0 ? denominator - 1 : 1 - denominator;
            return (v * numerator * cell + rounding) / denominator;
        };
        r.left = mini(r.left, d->miniNumeratorX, d->cellWidth, d->miniDenominatorX);
        r.right = mini(r.right, d->miniNumeratorX, d->cellWidth, d->miniDenominatorX);
        r.top = mini(r.top, d->miniNumeratorY, d->cellHeight, d->miniDenominatorY);
        r.bottom = mini(r.bottom, d->miniNumeratorY, d->cellHeight, d->miniDenominatorY);
    } else {
        r.left *= d->cellWidth;
        r.top *= d->cellHeight;
        // The right cell is included in full: cells 2 to 4 with a width of 8 become pixels 16 to
        // 39. A right edge of -1 stays -1 here and gets the screen width added below.
        r.right = (r.right + 1) * d->cellWidth - 1;
        r.bottom = (r.bottom + 1) * d->cellHeight - 1;
        if (!noSpacing) {
            // Leaves a gap between fields on neighbouring lines; callers pass noSpacing for
            // regions that are not fields.
            r.top += d->preSpace;
            r.bottom -= d->postSpace;
        }
    }
    for (int* x : {&r.left, &r.right})
        if (*x < 0) *x += d->columns;
    for (int* y : {&r.top, &r.bottom})
        if (*y < 0) *y += d->lines;
    statusFlags |= WOS_GRAPHICS;
}

// Changes the text in place, so it must be writable. "~Save" becomes "&Save" and gives 's'; a
// doubled mark such as "A && B" is a literal character and gives 0, as does a mark at the very
// end.
int UI_WINDOW_OBJECT::ExtractHotKey(char* text)
{
    if (!text) return 0;
    for (char* c = text; *c; ++c)
        if (*c == '~') *c = '&';
    for (const char* c = text; *c; ++c) {
        if (*c != '&') continue;
        if (c[1] == '&') {
            ++c;
            continue;
        }
        return c[1] ? std::tolower(static_cast<unsigned char>(c[1])) : 0;
    }
    return 0;
}

// Runs the callback for an action or a change of focus. The busy flag keeps a callback that
// triggers further events from being entered again for the same object; such calls return 0.
int UI_WINDOW_OBJECT::CallUserFunction(UI_EVENT& event, int code)
{
    if (statusFlags & (WOS_NON_SELECTABLE_MOUSE | WOS_INTERNAL_ACTION)) return 0;
    statusFlags |= WOS_INTERNAL_ACTION;
    if (code == 1002 && IsSelectable()) {
        std::uint16_t buttonFlags = 0;
        // The base class does not answer for kind 2 and then leaves the 0 in place, so an object
        // without these flags is selected like any other.
        Request(3, &buttonFlags, 2);
        if (!(buttonFlags & 0x0001) && parent) {
            std::uint16_t windowFlags = 0;
            parent->Request(3, &windowFlags, 1007);
            // With this bit in the parent's flags a second action deselects the object again;
            // without it the object stays selected.
            if (windowFlags & 0x0002)
                statusFlags ^= WOS_SELECTED;
            else
                statusFlags |= WOS_SELECTED;
        }
    }
    int result;
    if (callback) {
        // The callback works on a copy, so its changes do not reach the caller's event. The object
        // is used again afterwards, so the callback must not delete it.
        UI_EVENT copy = event;
        result = callback(this, copy, code);
    } else if (code == -204) {
        result = code;
    } else {
        // Without a callback the object's own check decides: -1 if Validate reports something,
        // otherwise 0.
        result = Validate(1) ? -1 : 0;
    }
    statusFlags &= ~WOS_INTERNAL_ACTION;
    // The parent is told only after the busy flag is cleared and the new selection stands.
    if (code == 1002 && parent) parent->Request(135, nullptr, 0);
    return result;
}

// Treats the relative region as screen coordinates, as fits an object without a parent, and clips
// to the whole display. Without a display the object's own region is the clip.
void UI_WINDOW_OBJECT::ComputeRegion(UI_WINDOW_OBJECT& object)
{
    object.screenRegion = object.relativeRegion;
    UI_DISPLAY* d = Display();
    object.clipRegion = d ? UI_REGION{0, 0, d->columns - 1, d->lines - 1} : object.screenRegion;
}

// The status flags must already be up to date, since the palette depends on them. A different
// palette forces a repaint; otherwise the event's region has to touch the object. Losing the focus
// (-13) does not count as uncovering anything.
int UI_WINDOW_OBJECT::RedrawStep(UI_EVENT& event, int code)
{
    const UI_PALETTE* palette = LookupPalette(0, code);
    if ((statusFlags & WOS_REDISPLAY) || palette != lastPalette) {
        statusFlags |= WOS_REDISPLAY;
        lastPalette = palette;
    } else if (code != -13 && RectanglesIntersect(event.region, screenRegion)) {
        statusFlags |= WOS_REDISPLAY;
    }
    int result = code;
    // The result of the user function replaces the code, but only when the focus changes. A redraw
    // made through -17 sets the busy flag and so skips this call.
    if (!(statusFlags & WOS_INTERNAL_ACTION) && (code == -204 || code == -13)) result = CallUserFunction(event, code);
    if ((statusFlags & WOS_OWNERDRAW) && (statusFlags & WOS_REDISPLAY) && Display()) {
        Display()->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
        // If Draw returns false, the redisplay flag stays set and the next redraw step tries
        // again.
        if (Draw(event, code)) statusFlags &= ~WOS_REDISPLAY;
        Display()->EndDraw(screenId);
    }
    return result;
}

// Looks events up under the general kind 18 and answers -2 for what it does not know, so that a
// caller can try elsewhere. Derived classes can handle their own codes first and leave the rest to
// this.
int UI_WINDOW_OBJECT::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(18, event);
    UI_DISPLAY* d = Display();
    switch (code) {
        case 1001:
            if (Contains(event.position.column, event.position.line)) SendDeviceEvent(1296, kMouseDevice);
            return 1001;
        case 1002: return CallUserFunction(event, 1002);
        case 1003:
        case 1004:
        case 1005: {
            const int x = event.position.column, y = event.position.line;
            // A part of the object that is clipped away must not react, so both regions have to
            // contain the point.
            const bool inClip = x >= clipRegion.left && x <= clipRegion.right && y >= clipRegion.top && y <= clipRegion.bottom;
            return Contains(x, y) && inClip ? code : -2;
        }
        case 1009: return parent && helpId == 0 ? -2 : 1009;
        case -402:
            // Turns pixels back into cells before the display goes away: 16 to 39 with a width of
            // 8 becomes 2 to 4. A single line made lower by its spacing divides to 0, which the
            // minimum of 1 corrects. Clearing WOS_GRAPHICS below lets ConvertRegion run again for
            // the next display.
            if ((statusFlags & WOS_GRAPHICS) && d && d->cellWidth > 0 && d->cellHeight > 0 && !(objectFlags & WOF_MINICELL)) {
                const int w = (relativeRegion.right - relativeRegion.left + 1) / d->cellWidth;
                const int h = (relativeRegion.bottom - relativeRegion.top + 1) / d->cellHeight;
                relativeRegion.left /= d->cellWidth;
                relativeRegion.top /= d->cellHeight;
                relativeRegion.right = relativeRegion.left + std::max(w, 1) - 1;
                relativeRegion.bottom = relativeRegion.top + std::max(h, 1) - 1;
            }
            statusFlags &= ~WOS_GRAPHICS;
            statusFlags |= WOS_REDISPLAY;
            screenId = 0;
            return code;
        case -20: screenId = 0; return code;
        case -400:
        case -401: return parent ? parent->HandleEvent(event) : -2;
        case -204:
            if (parent && (parent->statusFlags & WOS_REDISPLAY)) statusFlags |= WOS_REDISPLAY;
            // Has to be tested before the flag is set in the next statement, as only a change of
            // focus calls for a repaint here. The palette lookup in RedrawStep then sees the new
            // state.
            if (!IsCurrent()) statusFlags |= WOS_REDISPLAY;
            statusFlags |= WOS_CURRENT;
            return RedrawStep(event, code);
        case -13:
            if (IsCurrent()) statusFlags |= WOS_REDISPLAY;
            statusFlags &= ~WOS_CURRENT;
            return RedrawStep(event, code);
        case -202:
        case -203: return RedrawStep(event, code);
        case -10:
        case -200:
            statusFlags |= WOS_REDISPLAY;
            // Windows without a parent, MDI objects and pop-ups get an id of their own. Other
            // objects share the parent's id, so the parent has to be created before its children.
            if (screenId == 0) {
                if (!parent || (advancedFlags & (WOAF_MDI_OBJECT | WOAF_TEMPORARY)))
                    screenId = ++Kit().screenIdCounter;
                else
                    screenId = parent->screenId;
            }
            if (!parent || (advancedFlags & WOAF_TEMPORARY))
                ComputeRegion(*this);
            else
                parent->ComputeRegion(*this);
            return code;
        case -21:
            if (d) d->DefineRegion(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
            return code;
        case -17: {
            if (!screenId) return code;
            // The object is drawn as current only if it and all its ancestors are current. If the
            // outermost window is not, -203 asks for a plain repaint.
            int type = IsCurrent() ? -204 : -202;
            UI_WINDOW_OBJECT* top = this;
            for (UI_WINDOW_OBJECT* a = parent; a; a = a->parent) {
                if (!a->IsCurrent()) type = -202;
                top = a;
            }
            if (top != this && !top->IsCurrent()) type = -203;
            UI_EVENT redraw(static_cast<UIEventCode>(type));
            redraw.region = screenRegion;
            // The busy flag suppresses the user function during this redraw. It is cleared only if
            // it was not set before, so a redisplay from within a callback leaves the protection
            // on.
            const bool wasBusy = statusFlags & WOS_INTERNAL_ACTION;
            statusFlags |= WOS_INTERNAL_ACTION | WOS_REDISPLAY;
            HandleEvent(redraw);
            if (!wasBusy) statusFlags &= ~WOS_INTERNAL_ACTION;
            return code;
        }
        case -9: {
            if (parent && numberId == 0) {
                UI_WINDOW_OBJECT* root = parent;
                while (root->parent) root = root->parent;
                // The root's number serves as the counter for its descendants. The first
                // unnumbered one gets 1 and, if nameless, FIELD_1, and the root moves to 2; the
                // next gets 2. The counter stops at 0xFFFF instead of wrapping to 0, which means
                // no number.
                const std::uint16_t n = root->numberId ? root->numberId : 1;
                numberId = n;
                root->numberId = n == 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n + 1);
                if (!name[0]) std::snprintf(name, sizeof name, "FIELD_%d", n);
            }
            ConvertRegion(relativeRegion, !parent || (objectFlags & WOF_NON_FIELD_REGION));
            return code;
        }
        default: return -2;
    }
}

void UI_WINDOW_OBJECT::DrawBorder(int, UI_REGION& region, int id)
{
    if (UI_DISPLAY* d = Display())
        d->DrawRectangle(id, region.left, region.top, region.right, region.bottom, LookupPalette(2100, 0), 1, false, false, &clipRegion);
    // The region is handed back one pixel smaller on each side, so the caller goes on drawing
    // inside the border.
    region = {region.left + 1, region.top + 1, region.right - 1, region.bottom - 1};
}

// Draws one frame per step of depth and shrinks the region each time: depth 2 turns 0 to 99 into 2
// to 97. A negative depth takes other palettes for the two pairs of edges. Depth 0 draws nothing
// at all, not even the fill.
void UI_WINDOW_OBJECT::DrawShadow(int id, UI_REGION& region, int depth, bool fill, int)
{
    UI_DISPLAY* d = Display();
    if (depth == 0 || !d) return;
    const UI_PALETTE* light = LookupPalette(depth > 0 ? 2101 : 2103, 0);
    const UI_PALETTE* dark = LookupPalette(depth > 0 ? 2103 : 2102, 0);
    for (int i = 0; i < std::abs(depth); ++i) {
        d->DrawLine(id, region.right, region.top, region.right, region.bottom, dark, 1, false, &clipRegion);
        d->DrawLine(id, region.left, region.bottom, region.right, region.bottom, dark, 1, false, &clipRegion);
        d->DrawLine(id, region.left, region.top, region.right, region.top, light, 1, false, &clipRegion);
        d->DrawLine(id, region.left, region.top, region.left, region.bottom, light, 1, false, &clipRegion);
        region = {region.left + 1, region.top + 1, region.right - 1, region.bottom - 1};
    }
    // lastPalette is null until the first redraw step, and then the inside is left unfilled.
    if (fill && region.top < region.bottom && lastPalette)
        d->DrawRectangle(id, region.left, region.top, region.right, region.bottom, lastPalette, 0, true, false, &clipRegion);
}

void UI_WINDOW_OBJECT::DrawTextInRegion(const UI_REGION& region, int id, const char* text, const UI_PALETTE* palette, bool fill, int)
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    if (!palette) palette = lastPalette;
    d->BeginDraw(id, region.left, region.top, region.right, region.bottom);
    if (fill && palette) d->DrawRectangle(id, region.left, region.top, region.right, region.bottom, palette, 0, true, false, &clipRegion);
    if (text && *text && palette) {
        const LabelWatch::Drawing drawing(this);
        // Text is held to both the given region and the object's visible part, so it cannot run
        // into its neighbours.
        const UI_REGION clip = IntersectRegions(region, clipRegion);
        const int width = d->TextWidth(text, id, fontId);
        const int height = d->TextHeight(text, id, fontId);
        int left = region.left;
        if (objectFlags & WOF_JUSTIFY_RIGHT)
            left = region.right - width;
        else if (objectFlags & WOF_JUSTIFY_CENTER)
            left = region.left + (region.right - region.left - width + 1) / 2;
        const int top = region.top + (region.bottom - region.top - height + 1) / 2;
        // Text larger than the region would start before it; the lower limit keeps its beginning
        // visible and lets the end be clipped.
        d->DrawText(id, std::max(left, region.left), std::max(top, region.top), text, palette, -1, false, false, &clip, fontId);
    }
    d->EndDraw(id);
}

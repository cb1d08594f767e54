/*
 * Runs a vertical list of child rows and a scroll bar with two arrows and a thumb. The list maps
 * each event to a logical code, lets Handle act on it, and then compares the current row before
 * and after to update its scroll bar, scroll the row into view and inform the parent of a
 * drop-down. The bar turns presses on its parts into scroll events with a signed delta, sent to
 * its owner when it is a support bar and to itself otherwise. Both classes keep their inner view
 * as the first entry of clipList, so the create events must fill that before rows or buttons are
 * placed.
 */
#include "uikit/UIVtList.h"

#include <algorithm>

#include "uikit/KitClock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIRegion.h"
#include "uikit/UIWindowManager.h"

UI_EVENT ScrollInformation(bool vertical, int current, int minimum, int maximum, int showing, int delta)
{
    // The event type alone carries the direction; the bar stores the five numbers the same way for
    // both.
    UI_EVENT e(vertical ? UIEventCode::SetVerticalScroll : UIEventCode::SetHorizontalScroll);
    e.scroll = {current, minimum, maximum, showing, delta};
    return e;
}

namespace {
/// Shared by every list: the last release, for double clicks.
std::int32_t g_lastListRelease = -100000;
// HoldArrow sets this on entry before it reads it, so one press does not inherit the timing of the
// one before.
std::int32_t g_lastBarRepeat = -100000;
}  // namespace

// ---------------------------------------------------------------------------------------------------
UIW_VT_LIST::UIW_VT_LIST(int left, int top, int width, int height, UI_COMPARE compare, std::uint16_t flags, std::uint16_t advanced)
    : UIW_VT_LIST(left, top, width, height, compare, flags, advanced, WOF_BORDER)
{
}

UIW_VT_LIST::UIW_VT_LIST(int left, int top, int width, int height, UI_COMPARE compare, std::uint16_t flags, std::uint16_t advanced,
                         std::uint16_t objectFlags)
    : UIW_WINDOW(left, top, width, height, objectFlags, advanced)
{
    // The window flags must be in place before Request(0), which derives the owner-draw status
    // from them.
    windowFlags |= flags;
    if (compare) SetCompareFunction(compare);
    UIW_VT_LIST::Request(0, nullptr, 0);
}

// Kind 0 stands for the list's own kind, 1010. Codes not handled here go to the window with 1010
// changed to 1007, the kind this class passes to its base; a request for another kind passes
// through unchanged.
void* UIW_VT_LIST::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 1010;
    switch (code) {
        case 0:
        case 6: {
            // The compare function is saved around the base request and put back, so one set by
            // the constructor or a caller outlasts a reset of the window.
            UI_COMPARE compare = CompareFunction();
            UIW_WINDOW::Request(code, data, 1007);
            if (compare) SetCompareFunction(compare);
            if (code == 0) SetKinds({1010, 1001, 1007});
            fontId = 1;
            windowFlags |= WNF_DRAG_SELECT;
            // Flag 0x4 also makes LayoutRows keep each row's own height, so owner-drawn rows may
            // differ in height while the others share one text height.
            if (windowFlags & 0x4)
                statusFlags |= WOS_OWNERDRAW;
            else
                statusFlags &= ~WOS_OWNERDRAW;
            // A list already on screen is initialized and created again, in that order, so the
            // change shows at once. During construction this does not apply to a list without a
            // screenId.
            if (kind == 1010 && (statusFlags & WOS_REDISPLAY) && screenId) {
                UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
                HandleEvent(init);
                HandleEvent(create);
            }
            return data;
        }
        // These codes concern the current row, which answers for the list; with no current row the
        // answer is null.
        case 11:
        case 12:
        case 263:
        case 264: return Current() ? Current()->Request(code, data, 0) : nullptr;
        default: return UIW_WINDOW::Request(code, data, kind == 1010 ? 1007 : kind);
    }
}

// The inner view is the first clip region. Until a create event has filled clipList, the whole
// screen region stands in for it.
UI_REGION UIW_VT_LIST::Client() const
{
    if (UI_REGION_ELEMENT* first = clipList.First()) return first->region;
    return screenRegion;
}

// Stacks the rows from y = 0 without gaps and sends each the given event once its region is set.
// Regions include their last line: rows 16 high take 0 to 15, then 16 to 31. Without a display
// nothing is placed.
void UIW_VT_LIST::LayoutRows(int childEvent)
{
    UI_DISPLAY* d = Display();
    if (!d) return;
    const int rowHeight = d->TextHeight("M", screenId, fontId) + d->preSpace + d->postSpace;
    const UI_REGION client = Client();
    const int width = client.right - client.left;
    int y = 0;
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        // The + 1 here matches the - 1 in the region written below, so an owner-drawn row keeps
        // its height however often the layout runs.
        const int h = (windowFlags & 0x4) ? o->relativeRegion.bottom - o->relativeRegion.top + 1 : rowHeight;
        o->statusFlags |= WOS_GRAPHICS;
        o->relativeRegion = {0, y, width, y + h - 1};
        o->objectFlags = static_cast<std::uint16_t>((o->objectFlags & ~WOF_BORDER) | WOF_VIEW_ONLY);
        UI_EVENT e(static_cast<UIEventCode>(childEvent));
        o->HandleEvent(e);
        y += h;
    }
}

// Shortens relativeRegion by what is left over after the last whole row: a view of 100 with rows
// of 16 loses 4 and holds six rows. A view no taller than one row stays as it is. The screen
// region and clipList are not touched, so after a true result the caller must handle its create
// event again.
bool UIW_VT_LIST::CutToWholeRows()
{
    UI_DISPLAY* d = Display();
    if (!d || !(statusFlags & WOS_GRAPHICS)) return false;
    // This must stay the same sum as the row height in LayoutRows, or the cut no longer falls on a
    // row boundary.
    const int row = d->TextHeight("M", screenId, fontId) + d->preSpace + d->postSpace;
    const UI_REGION view = Client();
    const int height = view.bottom - view.top + 1;
    if (row <= 0 || height <= row) return false;
    const int spare = height % row;
    relativeRegion.bottom -= spare;
    return spare != 0;
}

// Picks the row a page away and passes it to AddObject, the way Handle goes to the first and last
// row. The first press goes to the edge of the view, and a further press at the edge goes beyond
// it. Without a current row it returns -2; at the end of the list nothing moves, but the code is
// still returned.
int UIW_VT_LIST::PageMove(bool down)
{
    UI_WINDOW_OBJECT* current = Current();
    if (!current) return -2;
    const UI_REGION client = Client();
    UI_WINDOW_OBJECT* target = current;
    // First to the last row still fully inside the region.
    for (UI_WINDOW_OBJECT* o = down ? Next(target) : Previous(target); o; o = down ? Next(o) : Previous(o)) {
        if (down ? o->screenRegion.bottom > client.bottom : o->screenRegion.top < client.top) break;
        target = o;
    }
    // The remainder starts at the view height less two rows, and the row that takes it below zero
    // is the target. With a view of 96 and rows of 16 it runs 64, 48, 32, 16, 0, -16, so the move
    // is five rows, one less than the six that fit. If the list ends sooner, its last row in that
    // direction is taken.
    if (target == current) {
        // Already there: about a page further.
        int remainder = client.bottom - client.top + 1 - 2 * (current->screenRegion.bottom - current->screenRegion.top + 1);
        for (UI_WINDOW_OBJECT* o = down ? Next(current) : Previous(current); o; o = down ? Next(o) : Previous(o)) {
            target = o;
            remainder -= o->screenRegion.bottom - o->screenRegion.top + 1;
            if (remainder < 0) break;
        }
    }
    if (target != current) AddObject(target);
    return down ? 1059 : 1058;
}

// Does the work for one mapped code. It sets keyboard for moves made by key, which HandleEvent
// uses to decide whether a drop-down's new row also needs a Select event.
int UIW_VT_LIST::Handle(UI_EVENT& event, int code, bool& keyboard)
{
    UI_EVENT_MANAGER* events = Kit().eventManager;
    switch (code) {
        case 1002: {
            // The close request is queued at the tail rather than handled here, so the selection
            // below finishes while the list is still open.
            if (IsTemporary() && events) events->Put(UI_EVENT(UIEventCode::CloseTemporary), kQueueTail);
            UI_EVENT made = event;
            // A type below 1000 is a raw input event; it is replaced by the logical Select, so
            // that the window acts on the meaning found with the list's own kind.
            if (static_cast<int>(made.type) < 1000) made.type = UIEventCode::Select;
            return UIW_WINDOW::HandleEvent(made);
        }
        case 1005: {
            // The window handles the release first, so the current row read below is the one this
            // release leaves current.
            const int result = UIW_WINDOW::HandleEvent(event);
            const int x = event.position.column, y = event.position.line;
            const UI_REGION c = Client();
            const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
            // A release outside the view leaves a drop-down open.
            if (result != -2 && IsTemporary() && inside && events) events->Put(UI_EVENT(UIEventCode::CloseTemporary), kQueueTail);
            const std::int32_t now = ReadKitClock().hundredths;
            UI_WINDOW_OBJECT* child = Current();
            // A double click needs a second release soon enough after the last one, over the
            // current row, and a row with a callback. The callback gets code 1012 and a copy of
            // the event, so it cannot alter the caller's.
            if (result != -2 && child && child->callback && child->Contains(x, y) && KitInterval(g_lastListRelease, now) < kDoubleClick_h100) {
                UI_EVENT copy = event;
                child->callback(child, copy, 1012);
                // Putting back the start value instead of now keeps the second release of a pair
                // from also being the first of another.
                g_lastListRelease = -100000;
            } else {
                g_lastListRelease = now;
            }
            return result;
        }
        case 1050:
        case 1051:
        case 1052:
        case 1053: {
            // Rows passed over on the way change without a redraw; the first and the last row redraw.
            UI_WINDOW_OBJECT* before = Current();
            // The earlier state of the flag is kept and restored afterwards, so a move made inside
            // another internal action does not end that action.
            const std::uint16_t busy = statusFlags & WOS_INTERNAL_ACTION;
            statusFlags |= WOS_INTERNAL_ACTION;
            auto step = [&](int c) {
                UI_EVENT made(c == 1050 || c == 1052 ? UIEventCode::PreviousField : UIEventCode::NextField);
                UIW_WINDOW::HandleEvent(made);
            };
            step(code);
            UI_EVENT next;
            // Repeats of the same key waiting at the head of the queue are taken in one go: with
            // three waiting, the list takes four steps and redraws once. Peeking first leaves a
            // different event in the queue, in its order.
            while (events && events->Get(next, kQueueNoWait | kQueuePeek | kQueueNoPoll) == 0 && next.type == event.type &&
                   next.rawCode == event.rawCode) {
                events->Get(next, kQueueNoWait | kQueueNoPoll);
                step(code);
            }
            statusFlags = static_cast<std::uint16_t>((statusFlags & ~WOS_INTERNAL_ACTION) | busy);
            if (Current() != before && Current()) {
                if (before) {
                    // Both rows get back the current flag they had before the move, old row set
                    // and new row clear, before each is sent its drawing event for its own region.
                    before->statusFlags |= WOS_CURRENT;
                    UI_EVENT off = RegionEvent(-13, before->screenRegion);
                    before->HandleEvent(off);
                }
                Current()->statusFlags &= ~WOS_CURRENT;
                UI_EVENT on = RegionEvent(-204, Current()->screenRegion);
                Current()->HandleEvent(on);
            }
            keyboard = true;
            return code;
        }
        case 1054:
        case 1055: return -2;
        case 1056:
        case 1057:
            // In an empty list there is no row to go to, but the key still counts as handled.
            if (UI_WINDOW_OBJECT* o = code == 1056 ? First() : Last()) AddObject(o);
            keyboard = true;
            return code;
        case 1058:
        case 1059:
            keyboard = true;
            return PageMove(code == 1059);
        case -400: {
            auto* o = static_cast<UI_WINDOW_OBJECT*>(event.data);
            // A row coming from elsewhere is stretched to the list's width before it is added; one
            // that already belongs to this list keeps its region.
            if (o && o->Owner() != this) {
                o->relativeRegion.left = 0;
                o->relativeRegion.right = screenRegion.right - screenRegion.left;
            }
            AddObject(o);
            return code;
        }
        case -200:
        case -10: {
            // Old clip regions must go first, since Client() reads the first entry and would
            // otherwise return the view of the earlier size.
            clipList.DeleteAll();
            int result = UIW_WINDOW::HandleEvent(event);
            // The first pass is needed to learn the view inside the border and beside a scroll
            // bar. If that leaves part of a row, the event is handled again with the shorter
            // height, and the clip regions of the first pass are dropped.
            if (wholeRows && CutToWholeRows()) {
                clipList.DeleteAll();
                result = UIW_WINDOW::HandleEvent(event);
            }
            // Rows are laid out last because their width comes from the final view.
            LayoutRows(-10);
            return result;
        }
        case -17:
            LayoutRows(-10);
            // Calls the base object directly and so skips the window's own handling of this code;
            // the rows have just had their event from LayoutRows.
            return UI_WINDOW_OBJECT::HandleEvent(event);
        case -13:
        case -202:
        case -203:
        case -204: {
            // Rows scrolled out of the list are not drawn: all they could show is nothing, or a cut text.
            UI_REGION inner = screenRegion;
            if (objectFlags & WOF_BORDER) inner = {inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
            // The region is narrowed in a copy, so the caller's event keeps its own region.
            UI_EVENT inside = event;
            inside.region = IntersectRegions(event.region, inner);
            const int result = UIW_WINDOW::HandleEvent(inside);
            if (result == -204 || result == 1003) {
                SendDeviceEvent(1280, kCursorDevice);
                SendDeviceEvent(1296, kMouseDevice);
            }
            return result;
        }
        default: {
            const int result = UIW_WINDOW::HandleEvent(event);
            if (result == -204 || result == 1003) {
                SendDeviceEvent(1280, kCursorDevice);
                SendDeviceEvent(1296, kMouseDevice);
            }
            return result;
        }
    }
}

// Wraps Handle with the work that follows a change of current row. Codes -10 and -17 count as a
// change even when the row is the same, because the layout has moved; a change during -9 is
// ignored.
int UIW_VT_LIST::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1010, event);
    UI_WINDOW_OBJECT* before = Current();
    bool keyboard = false;
    const int result = Handle(event, code, keyboard);
    const bool changed = (Current() != before && code != -9) || code == -10 || code == -17;
    UI_WINDOW_OBJECT* now = Current();
    if (changed && now) {
        if (verticalScrollBar) {
            // Scroll positions are row tops in pixels, not row numbers. With ten rows of 16 in a
            // list 100 high and the fourth row current, the bar gets current 48, minimum 0,
            // maximum 144, showing 100 - 16 + 1 = 85 and delta 16.
            UI_EVENT info = ScrollInformation(true, now->relativeRegion.top, First()->relativeRegion.top, Last()->relativeRegion.top,
                                              screenRegion.bottom - screenRegion.top + 1 - (now->relativeRegion.bottom - now->relativeRegion.top + 1) + 1,
                                              now->relativeRegion.bottom - now->relativeRegion.top + 1);
            verticalScrollBar->HandleEvent(info);
        }
        // Type 30 events carry the pointer position; for them, and during create, the list is not
        // scrolled to the current row.
        if (code != -10 && static_cast<int>(event.type) != 30) {
            UI_EVENT visible(UIEventCode::ScrollToCurrentVertical);
            UIW_WINDOW::HandleEvent(visible);
        }
        // The parent of a drop-down is told of the new row by request 512. A move by key also
        // sends the row a Select.
        if (IsTemporary() && Current() != before && parent) {
            parent->Request(512, now, 0);
            if (keyboard) {
                UI_EVENT select(UIEventCode::Select);
                now->HandleEvent(select);
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
namespace {
/// 7 x 7 arrow image from row masks (the most significant of seven bits leftmost).
const std::uint8_t* ArrowImage(std::uint16_t flags)
{
    // The images are filled on the first call and last as long as the program, so buttons of every
    // bar share them and do not own them. A set bit becomes pixel value 1 and a clear one 0xFF.
    static std::uint8_t images[4][49];
    static bool made = false;
    static const std::uint8_t rows[4][7] = {{0x08, 0x1C, 0x3E, 0x7F, 0x1C, 0x1C, 0x1C},
                                            {0x1C, 0x1C, 0x1C, 0x7F, 0x3E, 0x1C, 0x08},
                                            {0x08, 0x18, 0x3F, 0x7F, 0x3F, 0x18, 0x08},
                                            {0x08, 0x0C, 0x7E, 0x7F, 0x7E, 0x0C, 0x08}};
    if (!made) {
        for (int a = 0; a < 4; ++a)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 7; ++x) images[a][y * 7 + x] = (rows[a][y] >> (6 - x)) & 1 ? 1 : 0xFF;
        made = true;
    }
    // The first matching flag decides; a thumb flag matches none and gives null.
    if (flags & SCF_UP) return images[0];
    if (flags & SCF_DOWN) return images[1];
    if (flags & SCF_LEFT) return images[2];
    if (flags & SCF_RIGHT) return images[3];
    return nullptr;
}
}  // namespace

UIW_SCROLL_BUTTON::UIW_SCROLL_BUTTON(std::uint16_t flags)
    : UIW_BUTTON(0, 0, 1, "", BTF_NO_TOGGLE | BTF_STATIC_BITMAPARRAY, 0x205, nullptr, 0), scrollFlags(flags)
{
    depth = 1;
    statusFlags |= WOS_GRAPHICS;
    // Arrows are marked as support objects and the thumb is not, matching MakeButtons, which puts
    // arrows in the support list and the thumb in the ordinary child list.
    if (IsArrow()) objectFlags |= WOF_SUPPORT_OBJECT;
}

int UIW_SCROLL_BUTTON::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1005, event);
    if (code == -9) {
        // Initialization goes to the base object and skips UIW_BUTTON, then an arrow gets its 7 x
        // 7 image here.
        const int result = UI_WINDOW_OBJECT::HandleEvent(event);
        objectFlags |= WOF_NON_FIELD_REGION;
        if (IsArrow()) {
            bitmapWidth = bitmapHeight = 7;
            bitmapArray = const_cast<std::uint8_t*>(ArrowImage(scrollFlags));
        } else {
            objectFlags &= ~WOF_NON_FIELD_REGION;
        }
        return result;
    }
    const int result = UIW_BUTTON::HandleEvent(event);
    // Set again after every event the button class handles, so a change of depth made there does
    // not last.
    depth = 1;
    return result;
}

// ---------------------------------------------------------------------------------------------------
UIW_SCROLL_BAR::UIW_SCROLL_BAR(int width, int height, std::uint16_t flags, std::uint16_t objectFlags)
    : UIW_SCROLL_BAR(0, 0, width, height, flags, objectFlags)
{
}

UIW_SCROLL_BAR::UIW_SCROLL_BAR(int left, int top, int width, int height, std::uint16_t flags, std::uint16_t objectFlags)
    : UIW_WINDOW(left, top, width, height, objectFlags, 0), scrollFlags(flags)
{
    // The parameter has the same name as the member, so this-> is needed to change the stored
    // flags rather than the argument.
    if (scrollFlags & (SBF_CORNER | SBF_HORIZONTAL)) this->objectFlags |= WOF_JUSTIFY_RIGHT;
    if (this->objectFlags & WOF_SUPPORT_OBJECT) advancedFlags |= WOAF_NON_CURRENT;
    UIW_SCROLL_BAR::Request(0, nullptr, 0);
}

UIW_SCROLL_BAR::~UIW_SCROLL_BAR() = default;

// Creates the three buttons together, so firstArrow being set means all exist. A bar with only the
// corner flag gets none, which is why other methods test for null. If both direction flags are
// set, vertical wins.
void UIW_SCROLL_BAR::MakeButtons()
{
    if (firstArrow || !(scrollFlags & (SBF_VERTICAL | SBF_HORIZONTAL))) return;
    const bool v = Vertical();
    firstArrow = new UIW_SCROLL_BUTTON(v ? SCF_UP : SCF_LEFT);
    thumb = new UIW_SCROLL_BUTTON(v ? SCF_VTHUMB : SCF_HTHUMB);
    lastArrow = new UIW_SCROLL_BUTTON(v ? SCF_DOWN : SCF_RIGHT);
    for (UIW_SCROLL_BUTTON* arrow : {firstArrow, lastArrow}) {
        supportList.Add(arrow);
        arrow->parent = this;
    }
    // The qualified call uses the plain list insertion in place of the window's own Add.
    UI_LIST::Add(thumb);
    thumb->parent = this;
    SetCurrent(thumb);
}

// Each button is taken out of its list before it is deleted, so no list keeps a dangling pointer.
// Clearing the members lets MakeButtons build a new set.
void UIW_SCROLL_BAR::DeleteButtons()
{
    for (UIW_SCROLL_BUTTON* arrow : {firstArrow, lastArrow})
        if (arrow) delete supportList.Remove(arrow);
    if (thumb) delete UI_LIST::Remove(thumb);
    firstArrow = thumb = lastArrow = nullptr;
}

void* UIW_SCROLL_BAR::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 1005;
    switch (code) {
        case 0:
            UIW_WINDOW::Request(0, data, 1007);
            SetKinds({1005, 1007});
            // The starting range 0 to 1 is not empty, and the thumb stands at its start until
            // scroll information arrives.
            current = minimum = 0;
            maximum = 1;
            MakeButtons();
            break;
        case 3:
        case 4:
        case 5:
            // For the bar's own kind the flag requests work on scrollFlags; for other kinds they
            // go to the window and its flags.
            if (kind != 1005) return UIW_WINDOW::Request(code, data, kind);
            return FlagWordRequest(code, data, scrollFlags);
        case 6:
            UIW_WINDOW::Request(6, data, 1007);
            if (screenId) DeleteButtons();
            break;
        case 128:
        case 129: return UI_WINDOW_OBJECT::Request(code, data, kind);
        default: return UIW_WINDOW::Request(code, data, kind == 1005 ? 1007 : kind);
    }
    // Reached by codes 0 and 6 alone. A support bar is not re-created here, as it belongs to its
    // parent's layout.
    if (parent && !(objectFlags & WOF_SUPPORT_OBJECT) && (statusFlags & WOS_REDISPLAY)) {
        UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
        HandleEvent(init);
        HandleEvent(create);
    }
    return data;
}

UI_REGION UIW_SCROLL_BAR::Client() const
{
    if (UI_REGION_ELEMENT* first = clipList.First()) return first->region;
    return screenRegion;
}

// Sets the buttons' regions directly from the view. An arrow extends by the bar's thickness, less
// in a short bar: with thickness 15 and height 30 the first arrow extends by 30 / 3 = 10 and the
// last by min(15, 15) = 15. The arrows must be placed before MoveThumb, which measures the track
// between them.
void UIW_SCROLL_BAR::PlaceButtons()
{
    if (!firstArrow) return;
    const UI_REGION c = Client();
    const int h = c.bottom - c.top + 1, w = c.right - c.left + 1;
    const bool v = Vertical();
    const int g = v ? w : h;
    const int grow = (objectFlags & WOF_BORDER) ? 1 : 0;
    auto place = [&](UIW_SCROLL_BUTTON* b, UI_REGION r) {
        // With a border, each button grows by one pixel on all sides, onto the border line.
        b->screenRegion = {r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
        b->relativeRegion = b->screenRegion;
        b->clipRegion = clipRegion;
        b->screenId = screenId;
    };
    if (v) {
        place(firstArrow, {c.left, c.top, c.right, c.top + std::min(h / 3, g)});
        place(lastArrow, {c.left, c.bottom - std::min(h / 2, g), c.right, c.bottom});
    } else {
        place(firstArrow, {c.left, c.top, c.left + std::min(w / 3, g), c.bottom});
        place(lastArrow, {c.right - std::min(w / 2, g), c.top, c.right, c.bottom});
    }
    const int side = v ? std::min(g, h) : std::min(g, w);
    // This start position gives the thumb its size; MoveThumb then moves it along the track and
    // keeps its length.
    place(thumb, {c.left, c.top, c.left + (v ? g : side) - 1, c.top + (v ? side : g) - 1});
    MoveThumb();
}

void UIW_SCROLL_BAR::MoveThumb()
{
    if (!thumb) return;
    // The thumb travels between the arrows.
    UI_REGION track = Client();
    if (Vertical()) {
        track.top = firstArrow->screenRegion.bottom + 1;
        track.bottom = lastArrow->screenRegion.top - 1;
    } else {
        track.left = firstArrow->screenRegion.right + 1;
        track.right = lastArrow->screenRegion.left - 1;
    }
    const bool v = Vertical();
    const UI_REGION old = thumb->screenRegion;
    const int d = v ? old.bottom - old.top : old.right - old.left;
    const int t = v ? track.bottom - track.top : track.right - track.left;
    if (t < 0) return;  // no track: nothing to move, nothing shown
    // The thumb overlaps each arrow by one pixel at the ends, hence + 2 here and - 1 below. For a
    // track of 17 to 132 and a thumb of 16 to 32, t is 115 and d is 16, so the offset runs from 0
    // to 101: the top is 16 at the minimum and 117 at the maximum. The wide product avoids
    // overflow, and an empty range gives 0 without dividing.
    const int offset = maximum > minimum ? static_cast<int>(static_cast<long long>(t - d + 2) * (current - minimum) / (maximum - minimum)) : 0;
    UI_REGION r = old;
    if (v) {
        r.top = track.top + offset - 1;
        r.bottom = r.top + d;
    } else {
        r.left = track.left + offset - 1;
        r.right = r.left + d;
    }
    thumb->screenRegion = r;
    if (screenId && !SameRegion(old, r)) {
        // The redrawn area covers both the old and the new place, so the old thumb is painted
        // over. It goes straight to the window, past this class's own HandleEvent.
        UI_EVENT redraw = RegionEvent(-202, {std::min(old.left, r.left), std::min(old.top, r.top), std::max(old.right, r.right), std::max(old.bottom, r.bottom)});
        UIW_WINDOW::HandleEvent(redraw);
    }
}

bool UIW_SCROLL_BAR::HasTrack() const
{
    // A corner bar has no arrows and still has to be drawn, so it counts as having a track.
    if (!firstArrow || !lastArrow) return true;
    // A difference of 1 means the arrows touch; more than 1 leaves at least one free pixel.
    return Vertical() ? lastArrow->screenRegion.top - firstArrow->screenRegion.bottom > 1
                      : lastArrow->screenRegion.left - firstArrow->screenRegion.right > 1;
}

// Does not change current itself. A free bar does that when the event reaches its own HandleEvent,
// which also limits the value to the range.
void UIW_SCROLL_BAR::SendScroll(int change)
{
    UI_EVENT e(Vertical() ? UIEventCode::ScrollVertical : UIEventCode::ScrollHorizontal);
    e.scroll.delta = change;
    UI_WINDOW_OBJECT* owner = (objectFlags & WOF_SUPPORT_OBJECT) && parent ? static_cast<UI_WINDOW_OBJECT*>(parent) : this;
    owner->HandleEvent(e);
}

// Runs its own event loop until release or exit, moving an XOR outline while the real thumb stays
// put. One scroll event is sent at the end, and none if the release is outside the bar or the
// value does not change.
void UIW_SCROLL_BAR::DragThumb(const UI_EVENT& press)
{
    UI_EVENT_MANAGER* events = Kit().eventManager;
    UI_DISPLAY* d = Display();
    if (!events || !d) return;
    const bool v = Vertical();
    UI_REGION track = Client();
    track = {track.left - 1, track.top - 1, track.right + 1, track.bottom + 1};
    UI_REGION outline = thumb->screenRegion;
    const UI_REGION none{-1, -1, -1, -1};
    d->MoveXorFrame(none, outline);
    const int origin = v ? press.position.line : press.position.column;
    const UI_REGION start = outline;
    for (;;) {
        UI_EVENT e;
        events->Get(e, 0);
        const NestedLoopEvent route = RouteNestedLoopEvent(*events, e);
        if (route == NestedLoopEvent::Exit) {
            // Drawing the XOR frame a second time removes it, so each way out of the loop must do
            // this before returning.
            d->MoveXorFrame(outline, none);
            return;
        }
        if (route == NestedLoopEvent::Handled) continue;
        const int type = static_cast<int>(e.type);
        if (type != 30) continue;
        const int moved = (v ? e.position.line : e.position.column) - origin;
        // Each position is worked out from the start of the drag, not from the last outline. A
        // pointer that overshoots the end must therefore come back as far before the outline moves
        // again.
        UI_REGION next = start;
        if (v) {
            const int shift = std::clamp(moved, track.top - start.top, track.bottom - start.bottom);
            next.top += shift;
            next.bottom += shift;
        } else {
            const int shift = std::clamp(moved, track.left - start.left, track.right - start.right);
            next.left += shift;
            next.right += shift;
        }
        if (!SameRegion(next, outline)) {
            d->MoveXorFrame(outline, next);
            outline = next;
        }
        if (MapLogicalEvent(1005, e) != 1005) continue;
        d->MoveXorFrame(outline, none);
        if (!Contains(e.position.column, e.position.line)) return;
        const int span = v ? track.bottom - d->cellHeight * 3 / 4 - track.top : track.right - d->cellHeight * 3 / 4 - track.left;
        // A track just as long as the thumb leaves no distance to divide by.
        if (span == 0) return;
        const int along = v ? outline.top - track.top : outline.left - track.left;
        // SendScroll takes a difference, so current is subtracted. For a range of 0 to 100, span
        // 185, along 37 and current 5, the target is 20 and the change 15.
        const int change = static_cast<int>(static_cast<long long>(maximum - minimum) * along / span) - current;
        if (change) SendScroll(change);
        return;
    }
}

// Repeats a scroll while an arrow is held; the caller has already sent the first one. For a press
// on the track arrow is null: nothing repeats, but the loop still runs until the release.
void UIW_SCROLL_BAR::HoldArrow(UIW_SCROLL_BUTTON* arrow, int change, const UI_EVENT& press)
{
    UI_EVENT_MANAGER* events = Kit().eventManager;
    if (!events) return;
    int x = press.position.column, y = press.position.line;
    g_lastBarRepeat = ReadKitClock().hundredths;
    for (;;) {
        UI_EVENT e;
        // Does not wait for an event, because a held button must repeat even when no event
        // arrives.
        if (events->Get(e, kQueueNoWait) == 0) {
            const NestedLoopEvent route = RouteNestedLoopEvent(*events, e);
            if (route == NestedLoopEvent::Exit) break;
            if (route == NestedLoopEvent::Handled) continue;
            const int type = static_cast<int>(e.type);
            if (type == 30) {
                x = e.position.column;
                y = e.position.line;
            }
            if (MapLogicalEvent(1005, e) == 1005) {
                // The release goes back into the queue for the normal dispatch after this loop
                // ends.
                events->Put(e, 0);
                if (arrow) arrow->buttonStatus &= ~kButtonDepressed;
                break;
            }
            if (arrow && type == 30) arrow->HandleEvent(e);
            continue;
        }
        const std::int32_t now = ReadKitClock().hundredths;
        // The last known position is tested each time, so the repeat pauses while the pointer is
        // off the arrow and resumes when it returns.
        if (arrow && arrow->Contains(x, y) && KitInterval(g_lastBarRepeat, now) > kRepeat_h100 - 1) {
            SendScroll(change);
            g_lastBarRepeat = now;
            // The normal event loop is not running during the hold, so each step has to be shown
            // from here.
            RefreshScreen();
        }
        events->IdleWait(1);
    }
    // The press made the arrow current; the thumb takes that place again.
    SetCurrent(thumb);
}

int UIW_SCROLL_BAR::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1005, event);
    switch (code) {
        case -13:
        case -202:
        case -203:
        case -204:
            // A bar without a track reports the drawing event as done and clears the redisplay
            // flag, so no drawing stays pending.
            if (!HasTrack()) {
                statusFlags &= ~WOS_REDISPLAY;
                return code;
            }
            return UIW_WINDOW::HandleEvent(event);
        case 1003: {
            const int x = event.position.column, y = event.position.line;
            if ((statusFlags & WOS_NON_SELECTABLE_MOUSE) || (scrollFlags & SBF_CORNER) || !Contains(x, y) || !thumb)
                return UI_WINDOW_OBJECT::HandleEvent(event);
            // The thumb is tested before the arrows because it overlaps them by a pixel at the
            // ends of its travel.
            if (thumb->Contains(x, y)) {
                DragThumb(event);
                return code;
            }
            UIW_SCROLL_BUTTON* arrow = nullptr;
            int change;
            if (firstArrow->Contains(x, y)) {
                arrow = firstArrow;
                change = -delta;
            } else if (lastArrow->Contains(x, y)) {
                arrow = lastArrow;
                change = delta;
            } else {
                // A press on the track moves by a page, toward the side of the thumb that was
                // pressed.
                const bool before = Vertical() ? y < thumb->screenRegion.top : x < thumb->screenRegion.left;
                change = before ? -showing : showing;
            }
            if (arrow) {
                SetCurrent(arrow);
                arrow->buttonStatus |= kButtonDepressed;
            }
            SendScroll(change);
            HoldArrow(arrow, change, event);
            return code;
        }
        case 1004:
        case 1005: return code;
        case -302:
        case -303:
        case -300:
        case -301: {
            // Information events replace all five values, and their delta becomes the arrow step.
            // In the other two events delta is the distance to move.
            const bool information = code == -302 || code == -303;
            if (information) {
                current = event.scroll.current;
                minimum = event.scroll.minimum;
                maximum = event.scroll.maximum;
                showing = event.scroll.showing;
                delta = event.scroll.delta;
            }
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp requires.
            const int wanted = std::clamp(information ? current : current + event.scroll.delta, minimum, std::max(minimum, maximum));
            const int old = current;
            // Information moves the thumb even when current is the same, since a new range alone
            // changes its place.
            if (information || (event.scroll.delta != 0 && wanted != current)) {
                current = wanted;
                MoveThumb();
            }
            // The sender gets back the distance really moved: from 95 with maximum 100, a delta of
            // 16 comes back as 5.
            if (!information) event.scroll.delta = current - old;
            return code;
        }
        case -200:
        case -10: {
            clipList.DeleteAll();
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            UI_DISPLAY* d = Display();
            // A bar with a border is widened by one pixel at the right and bottom, and below on
            // the sides not set by its thickness.
            if (objectFlags & WOF_BORDER) {
                ++screenRegion.right;
                ++screenRegion.bottom;
            }
            if (d) {
                // The thickness follows the text cell: a cell height of 20 gives 15. It is
                // measured from the right or bottom edge, so the bar stays against that side
                // whatever width it was given.
                const int g = d->cellHeight * 3 / 4;
                if (scrollFlags & (SBF_VERTICAL | SBF_CORNER))
                    screenRegion.left = screenRegion.right - g;
                else if (objectFlags & WOF_BORDER)
                    --screenRegion.left;
                if (scrollFlags & (SBF_HORIZONTAL | SBF_CORNER))
                    screenRegion.top = screenRegion.bottom - g;
                else if (objectFlags & WOF_BORDER)
                    --screenRegion.top;
            }
            UI_REGION c = screenRegion;
            if (objectFlags & WOF_BORDER) c = {c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
            // This entry is what Client() returns, so it must be added before PlaceButtons. The
            // list holds it until DeleteAll on the next create.
            auto* element = new UI_REGION_ELEMENT(screenId, c);
            clipList.Add(element);
            PlaceButtons();
            return result;
        }
        case -9:
            // A support bar makes itself known to its parent before its own initialization, with a
            // separate code for each direction.
            if ((objectFlags & WOF_SUPPORT_OBJECT) && parent) parent->Request(Vertical() ? 133 : 134, this, 0);
            return UIW_WINDOW::HandleEvent(event);
        default: return UIW_WINDOW::HandleEvent(event);
    }
}

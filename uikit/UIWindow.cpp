/*
 * Builds and maintains the inside of a window: adds and removes objects, shares out the client
 * area and passes create, focus and redraw events down. Objects sit in the inherited list
 * (children) or in supportList, and the owning list decides how AddObject and RemoveObject treat
 * them. Layout runs through clipList: a create pass refills it with the client area, and a placed
 * non-field object cuts its region out, so objects placed later share what remains. Create comes
 * before focus events, which HandleStructure answers with -2 while screenId is zero.
 */
#include "uikit/UIWindow.h"

#include <algorithm>
#include <cstring>

#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
// Order for sorted windows, installed by Request as the list's compare function. An object without
// text goes ahead of one that has some. Case counts: "Zoo" sorts before "apple" because 'Z' is 90
// and 'a' is 97.
int CompareText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    auto text = [](UI_ELEMENT* e) { return static_cast<const char*>(static_cast<UI_WINDOW_OBJECT*>(e)->Request(11, nullptr, 0)); };
    const char* ta = text(a);
    const char* tb = text(b);
    if (!ta) return -1;
    if (!tb) return 1;
    return std::strcmp(ta, tb);  // byte by byte, as unsigned characters
}

}  // namespace

const UI_PALETTE& KitBackgroundPalette()
{
    // The screen's own background as the display painted it: a closed window leaves no trace.
    return KitScreenPalette();
}

UIW_WINDOW::UIW_WINDOW(int left, int top, int width, int height, std::uint16_t objectFlags, std::uint16_t advancedFlags)
    : UI_WINDOW_OBJECT(left, top, width, height, objectFlags, advancedFlags)
{
    helpId = 0;
    // windowFlags is still 0 here, so the sort order is not installed yet; a window that gets
    // WNF_SORTED later needs request 0 or 6 for that.
    UIW_WINDOW::Request(0, nullptr, 0);
}

UIW_WINDOW::~UIW_WINDOW()
{
    clipList.DeleteAll();
    supportList.DeleteAll();
    UI_LIST::DeleteAll();
}

void UIW_WINDOW::DeleteAll()
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        o->screenId = 0;
        UI_EVENT close(UIEventCode::Close);
        o->HandleEvent(close);
    }
    UI_LIST::DeleteAll();
}

// Answers queries and commands by number; kind names the class level addressed, with 0 meaning
// this one. Cases 0 and 6 break out into the shared tail and the others return directly, so a new
// case that breaks could restart the create pass.
void* UIW_WINDOW::Request(int code, void* data, int kind)
{
    if (kind == 0) kind = 1007;
    switch (code) {
        case 0:
            kindList[0] = 1007;
            searchKind = 1007;
            fontId = 2;
            minimizedIcon = nullptr;
            verticalScrollBar = horizontalScrollBar = nullptr;
            break;
        case 6:
            if (screenId)
                statusFlags |= WOS_REDISPLAY;
            else
                statusFlags &= ~WOS_REDISPLAY;
            break;
        // Searches the window itself, then support objects, then children. A child window runs
        // this same case on its own contents, and the first match wins.
        case 1:
        case 2: {
            if (void* self = UI_WINDOW_OBJECT::Request(code, data, 0)) return self;
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next())
                if (void* found = static_cast<UI_WINDOW_OBJECT*>(e)->Request(code, data, 0)) return found;
            for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o))
                if (void* found = o->Request(code, data, 0)) return found;
            return nullptr;
        }
        // Reads, sets or clears windowFlags through a pointer to a 16-bit value: 0x0020 switches
        // WNF_AUTO_SELECT on with code 4 and only that bit off with code 5. Null data makes code 3
        // return the field's address.
        case 3:
        case 4:
        case 5:
            if (kind != 1007) return UI_WINDOW_OBJECT::Request(code, data, kind);
            if (code == 3) {
                if (!data) return &windowFlags;
                *static_cast<std::uint16_t*>(data) = windowFlags;
            } else if (data) {
                const std::uint16_t v = *static_cast<std::uint16_t*>(data);
                windowFlags = code == 4 ? (windowFlags | v) : (windowFlags & ~v);
            }
            return data;
        // The first support object of kind 17 or 5 answers for the window. If there is none, data
        // comes back unchanged, so CompareText, which passes null, sees no text.
        case 11:
        case 15:
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) {
                auto* o = static_cast<UI_WINDOW_OBJECT*>(e);
                if (o->HasKind(17) || o->HasKind(5)) return o->Request(code, data, 0);
            }
            return data;
        case 12:
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) {
                auto* o = static_cast<UI_WINDOW_OBJECT*>(e);
                if (o->HasKind(17) || o->HasKind(5)) o->Request(code, data, 0);
            }
            return data;
        // This field and the two below only point at objects the lists own. RemoveObject resets
        // them when the object leaves.
        case 133: verticalScrollBar = static_cast<UI_WINDOW_OBJECT*>(data); return data;
        case 134: horizontalScrollBar = static_cast<UI_WINDOW_OBJECT*>(data); return data;
        case 141: minimizedIcon = static_cast<UI_WINDOW_OBJECT*>(data); return data;
        case 135:
            if (Current() && (Current()->statusFlags & WOS_SELECTED) && !(windowFlags & WNF_SELECT_MULTIPLE))
                for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o))
                    if (o != Current() && (o->statusFlags & WOS_SELECTED)) {
                        o->statusFlags &= ~WOS_SELECTED;
                        UI_EVENT redisplay(UIEventCode::Redisplay);
                        o->HandleEvent(redisplay);
                    }
            return data;
        case 136:
            if (data) *static_cast<UI_REGION*>(data) = clipList.First() ? clipList.First()->region : screenRegion;
            return data;
        default: return UI_WINDOW_OBJECT::Request(code, data, kind);
    }
    // Tail of 0 and 6.
    if (windowFlags & WNF_SORTED) SetCompareFunction(CompareText);
    if (kind == 1007 && (statusFlags & WOS_REDISPLAY)) {
        UI_EVENT init(UIEventCode::Initialize);
        HandleEvent(init);
        UI_EVENT create(UIEventCode::Create);
        HandleEvent(create);
    }
    return data;
}

// Goes by the WOS_CURRENT bit, which can differ from the list's Current(): HandleMouse lends
// Current() to a non-current object, and the bit still marks the child to go back to.
UI_WINDOW_OBJECT* UIW_WINDOW::FirstCarryingCurrent() const
{
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o))
        if (o->IsCurrent()) return o;
    return nullptr;
}

// Does two jobs, chosen by the object's owner. An object already in one of the window's lists is
// made current; one from elsewhere is put into the list that fits it and, if the window is on the
// screen, initialised and created.
UI_WINDOW_OBJECT* UIW_WINDOW::AddObject(UI_WINDOW_OBJECT* o)
{
    if (!o) return nullptr;
    if (o == Current()) {
        o->statusFlags |= WOS_CURRENT;
        return o;
    }
    const bool support = o->objectFlags & WOF_SUPPORT_OBJECT;
    if (support && o->Owner() != &supportList) {
        supportList.Add(o);
        o->parent = this;
    } else if (o->Owner() == &supportList || o->Owner() == this) {
        UI_WINDOW_OBJECT* previous = Current();
        UI_REGION area = previous ? previous->screenRegion : o->screenRegion;
        // An MDI child is taken out and added again to change its place in the drawing order, and
        // Changed makes it claim its screen area. It then needs a full redraw, hence its own
        // region.
        if ((o->advancedFlags & WOAF_MDI_OBJECT) && o->Owner() == this) {
            UI_LIST::Remove(o);
            UI_LIST::Add(o);
            UI_EVENT changed(UIEventCode::Changed);
            o->HandleEvent(changed);
            area = o->screenRegion;
        }
        SetCurrent(o);
        if (previous == o) return o;
        if (previous) {
            if (statusFlags & WOS_INTERNAL_ACTION) {
                previous->statusFlags &= ~WOS_CURRENT;
            } else {
                UI_EVENT notCurrent = RegionEvent(-13, o->screenRegion);
                previous->HandleEvent(notCurrent);
            }
        }
        // Climbs to the top of the parent chain, stopping early at a temporary window. Focus
        // events go out only if that window is the manager's first; behind another one the object
        // just gets the bit.
        UI_WINDOW_OBJECT* top = this;
        while (top->parent && !(top->advancedFlags & WOAF_TEMPORARY)) top = top->parent;
        UI_WINDOW_MANAGER* manager = Kit().windowManager;
        const bool front = manager && manager->First() == top;
        if ((statusFlags & WOS_INTERNAL_ACTION) || !front) {
            o->statusFlags |= WOS_CURRENT;
        } else {
            SendDeviceEvent(kDeviceOff, kCursorDevice);
            UI_EVENT current = RegionEvent(-204, area);
            o->HandleEvent(current);
        }
        if ((windowFlags & WNF_AUTO_SELECT) && !(windowFlags & WNF_SELECT_MULTIPLE)) {
            UI_EVENT select(UIEventCode::Select);
            o->HandleEvent(select);
        }
        return o;
    } else {
        UI_LIST::Add(o);
        o->parent = this;
        // An MDI child, or one that arrives with the current bit, takes over at once. The old one
        // drops its bit, or two children would carry it.
        if ((o->advancedFlags & WOAF_MDI_OBJECT) || o->IsCurrent()) {
            if (Current()) Current()->statusFlags &= ~WOS_CURRENT;
            SetCurrent(o);
        }
    }
    // Newly added: joins the screen at once when the window is on it.
    if (screenId && !o->screenId) {
        UI_EVENT init(UIEventCode::Initialize);
        o->HandleEvent(init);
        UI_EVENT create(UIEventCode::Create);
        o->HandleEvent(create);
        if (o->advancedFlags & WOAF_MDI_OBJECT) {
            UI_EVENT changed(UIEventCode::Changed);
            o->HandleEvent(changed);
        }
        // A non-field object added late still has to leave clipList, or Draw would fill the
        // background over it.
        if (o->objectFlags & WOF_NON_FIELD_REGION) clipList.Split(o->screenRegion, screenId, !parent);
        if (!Current() && !(o->advancedFlags & WOAF_NON_CURRENT) && !(o->objectFlags & (WOF_NON_SELECTABLE | WOF_SUPPORT_OBJECT)))
            SetCurrent(o);
    }
    return o;
}

// Unlinks the object without deleting it, so it is the caller's to dispose of. The follower is
// read before the links change, and parent is cleared last, so the object still has it while
// handling Close.
UI_WINDOW_OBJECT* UIW_WINDOW::RemoveObject(UI_WINDOW_OBJECT* o)
{
    if (!o) return nullptr;
    auto* following = static_cast<UI_WINDOW_OBJECT*>(o->UI_ELEMENT::Next());
    auto clearField = [&] {
        if (o == verticalScrollBar)
            verticalScrollBar = nullptr;
        else if (o == horizontalScrollBar)
            horizontalScrollBar = nullptr;
        else if (o == minimizedIcon)
            minimizedIcon = nullptr;
    };
    if (o->Owner() == this) {
        const bool wasCurrent = Current() == o;
        UI_LIST::Remove(o);
        if (wasCurrent) SetCurrent(First());
        clearField();
        UI_EVENT close(UIEventCode::Close);
        o->HandleEvent(close);
        // The current object, such as a menu bar, may still name the removed child as the one to
        // return to. The first child able to take the focus replaces it.
        if (Current() && Current()->previousCurrent == o) {
            Current()->previousCurrent = nullptr;
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c))
                if (c->IsSelectable() && !(c->advancedFlags & WOAF_NON_CURRENT)) {
                    c->statusFlags |= WOS_CURRENT;
                    Current()->previousCurrent = c;
                    break;
                }
        }
    } else if (o->Owner() == &supportList) {
        supportList.Remove(o);
        o->screenId = 0;
        if (Current() == o) SetCurrent(First());
        clearField();
    }
    o->parent = nullptr;
    return following;
}

void UIW_WINDOW::ComputeRegion(UI_WINDOW_OBJECT& o)
{
    if (&o == this && (!parent || (advancedFlags & WOAF_TEMPORARY))) {
        screenRegion = clipRegion = relativeRegion;
        clipList.DeleteAll();
        return;
    }
    // A minimized window is its icon.
    if (&o == minimizedIcon && IsMinimized()) {
        o.screenRegion = o.clipRegion = screenRegion;
        return;
    }
    if (!clipList.First()) {
        UI_REGION r = screenRegion;
        if (objectFlags & WOF_BORDER) r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        clipList.Add(new UI_REGION_ELEMENT(screenId, r));
    }
    // Objects go into the topmost rectangle, except right-justified non-field ones, which go into
    // the lowest. The comparisons are strict, so among equals the earliest wins.
    const bool lowest = (o.objectFlags & (WOF_JUSTIFY_RIGHT | WOF_NON_FIELD_REGION)) == (WOF_JUSTIFY_RIGHT | WOF_NON_FIELD_REGION);
    const UI_REGION_ELEMENT* chosen = clipList.First();
    for (const UI_REGION_ELEMENT* e = chosen; e; e = UI_REGION_LIST::Next(e))
        if (lowest ? e->region.bottom > chosen->region.bottom : e->region.top < chosen->region.top) chosen = e;
    const UI_REGION c = chosen->region;
    // A non-field object fills the whole rectangle, while a field is offset by it: with c.left at
    // 11, relative columns 5 to 14 become 16 to 25. Where a field reaches beyond c, clipRegion
    // limits it.
    o.clipRegion = IntersectRegions(c, clipRegion);
    if (o.objectFlags & WOF_NON_FIELD_REGION)
        o.screenRegion = c;
    else
        o.screenRegion = {c.left + o.relativeRegion.left, c.top + o.relativeRegion.top, c.left + o.relativeRegion.right,
                          c.top + o.relativeRegion.bottom};
}

int UIW_WINDOW::Draw(const UI_EVENT& event, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return 0;
    d->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
    if ((objectFlags & WOF_BORDER) && RectanglesIntersect(screenRegion, event.region)) {
        UI_REGION frame = screenRegion;
        DrawBorder(code, frame, screenId);
    }
    // Fills only the clip rectangles, cut to the event's region, so areas taken by non-field
    // objects are not painted over.
    if (lastPalette)
        for (const UI_REGION_ELEMENT* e = clipList.First(); e; e = UI_REGION_LIST::Next(e)) {
            const UI_REGION part = IntersectRegions(e->region, event.region);
            if (!RegionIsEmpty(part))
                d->DrawRectangle(screenId, part.left, part.top, part.right, part.bottom, lastPalette, 0, true, false, &clipRegion);
        }
    d->EndDraw(screenId);
    return 0;
}

int UIW_WINDOW::HandleStructure(UI_EVENT& event, int code)
{
    UI_DISPLAY* d = Display();
    switch (code) {
        case -9: {
            UI_WINDOW_OBJECT::HandleEvent(event);
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) static_cast<UI_WINDOW_OBJECT*>(e)->HandleEvent(event);
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) {
                // Leaves one current child. A selectable child fills an empty place, and a later
                // child with the current bit takes it over: of A without the bit and B with it, A
                // is chosen first, then B. If several carry the bit, the last one wins.
                if (c->IsCurrent() || (c->IsSelectable() && !Current())) {
                    UI_WINDOW_OBJECT* previous = Current();
                    if (previous && previous != c) {
                        previous->statusFlags &= ~WOS_CURRENT;
                        if ((windowFlags & WNF_AUTO_SELECT) && !(windowFlags & WNF_SELECT_MULTIPLE)) {
                            previous->statusFlags &= ~WOS_SELECTED;
                            c->statusFlags |= WOS_SELECTED;
                        }
                    }
                    SetCurrent(c);
                } else {
                    c->statusFlags &= ~WOS_CURRENT;
                }
                c->HandleEvent(event);
            }
            return code;
        }
        case -10:
        case -200: {
            clipList.DeleteAll();
            if ((!parent || (advancedFlags & WOAF_MDI_OBJECT)) && d) {
                // Edges are inclusive, hence the -1: with cells 8 wide, right is at least left +
                // 79, which makes 80 columns. The base handler below then works from the corrected
                // size.
                relativeRegion.right = std::max(relativeRegion.right, relativeRegion.left + 10 * d->cellWidth - 1);
                relativeRegion.bottom = std::max(relativeRegion.bottom, relativeRegion.top + d->cellHeight + 8 - 1);
            }
            UI_WINDOW_OBJECT::HandleEvent(event);
            if ((advancedFlags & WOAF_MDI_OBJECT) && parent && (statusFlags & WOS_MAXIMIZED)) screenRegion = clipRegion;
            UI_REGION client = screenRegion;
            if (objectFlags & WOF_BORDER) client = {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
            clipList.Add(new UI_REGION_ELEMENT(screenId, client));
            // Placing depends on order: a non-field object cuts its region out of clipList before
            // the next is placed. Support objects go first, and the children share what they
            // leave.
            auto place = [&](UI_WINDOW_OBJECT* o, bool support) {
                // The minimize icon stands in for the window while it is minimized, and only then.
                if (o == minimizedIcon && !IsMinimized()) return;
                o->HandleEvent(event);
                if (support && (o->advancedFlags & WOAF_OUTSIDE_REGION)) {
                    clipList.DeleteAll();
                    const UI_REGION& r = o->screenRegion;
                    clipList.Add(new UI_REGION_ELEMENT(screenId, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
                    return;  // a border frames the client area: its own region is what stays
                }
                if (o->objectFlags & WOF_NON_FIELD_REGION) clipList.Split(o->screenRegion, screenId, !parent);
            };
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) place(static_cast<UI_WINDOW_OBJECT*>(e), true);
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) place(c, false);
            return code;
        }
        case -13:
        case -202:
        case -203:
        case -204: {
            if (!screenId) return -2;
            const int result = UI_WINDOW_OBJECT::HandleEvent(event);
            if (code == -204) SendDeviceEvent(kDeviceOff, kCursorDevice);
            // A top-level window that loses the focus with its menu bar current hands the place
            // back to the child that had it before.
            if (code == -13 && !parent && Current() && Current()->HasKind(1004) && Current()->previousCurrent) {
                UI_WINDOW_OBJECT* menuBar = Current();
                SetCurrent(menuBar->previousCurrent);
                menuBar->previousCurrent = nullptr;
            }
            const bool drawOpen = parent && RectanglesIntersect(screenRegion, event.region) && d;
            if (drawOpen) d->BeginDraw(screenId, screenRegion.left, screenRegion.top, screenRegion.right, screenRegion.bottom);
            if (statusFlags & WOS_REDISPLAY) Draw(event, code);
            // The current child gets the event as it came; on a focus change the rest get
            // ShowActive or ShowInactive, so they redraw without becoming current.
            UI_EVENT same = event;
            UI_EVENT other = event;
            if (code == -204) other.type = UIEventCode::ShowActive;
            if (code == -13) other.type = UIEventCode::ShowInactive;
            if (code == -202 && (advancedFlags & WOAF_MDI_OBJECT) && parent) same.type = other.type = UIEventCode::ShowInactive;
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) {
                auto* s = static_cast<UI_WINDOW_OBJECT*>(e);
                if (s == minimizedIcon && !IsMinimized()) continue;
                UI_EVENT copy = s->IsCurrent() ? same : other;
                s->HandleEvent(copy);
            }
            if (!Current() && First()) {
                SetCurrent((advancedFlags & WOAF_MDI_OBJECT) && !parent ? Last() : First());
                Current()->statusFlags |= WOS_CURRENT;
            }
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) {
                // The current child is reached even outside the event's region, since its focus
                // may change; the others are handled only where they touch it.
                if (c == Current()) {
                    // The current child of a window coming forward gains the current bit.
                    const bool gains = code == -204 && !(windowFlags & WNF_SELECT_MULTIPLE);
                    UI_EVENT copy = c->IsCurrent() || gains ? same : other;
                    c->HandleEvent(copy);
                } else if (RectanglesIntersect(c->screenRegion, event.region)) {
                    if (!(windowFlags & WNF_SELECT_MULTIPLE)) c->statusFlags &= ~WOS_CURRENT;
                    UI_EVENT copy = other;
                    c->HandleEvent(copy);
                }
            }
            if (drawOpen) d->EndDraw(screenId);
            statusFlags &= ~WOS_REDISPLAY;
            return result;
        }
        case -17: return UI_WINDOW_OBJECT::HandleEvent(event);
        case -20: {
            UI_WINDOW_OBJECT::HandleEvent(event);
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) static_cast<UI_WINDOW_OBJECT*>(e)->HandleEvent(event);
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) c->HandleEvent(event);
            return code;
        }
        // Claims the screen area, cut to what the parent shows. MDI children claim theirs
        // afterwards, from first to last, so later ones end up on top.
        case -21: {
            UI_REGION area = parent ? IntersectRegions(screenRegion, clipRegion) : screenRegion;
            if (Current()) Current()->statusFlags |= WOS_REDISPLAY;
            if (d) d->DefineRegion(screenId, area.left, area.top, area.right, area.bottom);
            if (!parent && (advancedFlags & WOAF_MDI_OBJECT))
                for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c))
                    if (c->advancedFlags & WOAF_MDI_OBJECT) c->HandleEvent(event);
            return code;
        }
        case -400: AddObject(static_cast<UI_WINDOW_OBJECT*>(event.data)); return code;
        case -401: RemoveObject(static_cast<UI_WINDOW_OBJECT*>(event.data)); return code;
        case -402: {
            UI_WINDOW_OBJECT::HandleEvent(event);
            for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) static_cast<UI_WINDOW_OBJECT*>(e)->HandleEvent(event);
            for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) c->HandleEvent(event);
            return code;
        }
        default: return -2;
    }
}

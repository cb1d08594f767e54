// How a window turns user input into work: mouse routing, focus keys, hot keys, Alt and Esc, maximize
// and minimize, MDI commands, and the move and size loop.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cctype>

#include "uikit/UIEventManager.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace {
bool IsMouseCode(int code)
{
    return code == 30 || code == 1001 || code == 1003 || code == 1004 || code == 1005;
}
}  // namespace

void RepaintTopLevelChange(UIW_WINDOW& window, const UI_REGION& oldRegion)
{
    UI_DISPLAY* d = Kit().display;
    UI_WINDOW_MANAGER* manager = Kit().windowManager;
    if (!d || !manager) return;
    // Region 1 takes the whole screen first, then the windows claim their areas from the manager's
    // last to its first, so front windows end up on top. The old area is filled only after that,
    // when region 1 is down to what they left.
    d->DefineRegion(1, 0, 0, d->columns, d->lines);
    for (UI_WINDOW_OBJECT* w = manager->Last(); w; w = UIW_WINDOW::Previous(w)) {
        UI_EVENT changed(UIEventCode::Changed);
        w->HandleEvent(changed);
    }
    d->DrawRectangle(1, oldRegion.left, oldRegion.top, oldRegion.right, oldRegion.bottom, &KitBackgroundPalette(), 0, true);
    UI_EVENT current = RegionEvent(-204, window.screenRegion);
    window.HandleEvent(current);
    for (UI_WINDOW_OBJECT* w = manager->Last(); w; w = UIW_WINDOW::Previous(w))
        if (w != &window && RectanglesIntersect(w->screenRegion, oldRegion)) {
            UI_EVENT inactive = RegionEvent(-203, oldRegion);
            w->HandleEvent(inactive);
        }
}

bool UIW_WINDOW::OwnCommand(const UI_EVENT& event) const
{
    // The comparison needs the address of the UI_WINDOW_OBJECT part, because this class has two
    // bases and HandleEvent stores that same pointer in moved.data.
    return event.type == UIEventCode::Keyboard || event.rawCode != 0 || event.data == static_cast<const UI_WINDOW_OBJECT*>(this);
}

// The flag is set only while AddObject runs, so handlers of the focus events can see which way the
// focus moves. It is cleared afterwards even if it was set before the call.
void UIW_WINDOW::MakeCurrentWith(UI_WINDOW_OBJECT* object, std::uint16_t flag)
{
    windowFlags |= flag;
    AddObject(object);
    windowFlags &= ~flag;
}

// Maps the event to a logical code and hands it to the handler for its group. The answer -2 means
// not handled, so a caller can try elsewhere.
int UIW_WINDOW::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(1007, event);
    // A minimized window with an icon lets the icon answer nearly everything.
    if (IsMinimized() && minimizedIcon) {
        // These codes lay out or change the window itself: without -10 the create pass of
        // HandleSizeChange would end at the icon, and without -25 and -4 those commands could not
        // bring the window back.
        const bool altKey = code == 10 && (event.key.shiftState & 8);
        if (!(code == -10 || code == 1013 || code == -25 || code == -5 || code == -4 || altKey)) return minimizedIcon->HandleEvent(event);
    }
    switch (code) {
        case -9:
        case -10:
        case -200:
        case -13:
        case -202:
        case -203:
        case -204:
        case -17:
        case -20:
        case -21:
        case -400:
        case -401:
        case -402: return HandleStructure(event, code);
        case 1054:
        case 1055:
        case 1540:
        case 1056:
        case 1057: return HandleFocusKeys(event, code);
        case -6:
        case 1010: return HandleAltOrEscape(code);
        case 1009:
            if (Current() && Current()->HandleEvent(event) != -2) return 1009;
            return parent && helpId == 0 ? -2 : 1009;
        case -5:
        case -4:
        case -25:
        case 1013:
        case 1014:
            if (!OwnCommand(event)) return Current() ? Current()->HandleEvent(event) : -2;
            return HandleSizeChange(event, code);
        case -525:
        case -505:
        case -504:
        case 1513:
        case 1514: {
            if (!(advancedFlags & WOAF_MDI_OBJECT)) return -2;
            UI_EVENT moved = event;
            // An MDI command is the plain one shifted by 500: -505 becomes -5 and 1513 becomes
            // 1013. In a child window, data then names the window itself, so OwnCommand accepts it
            // on the second pass.
            moved.type = static_cast<UIEventCode>(code < 0 ? code + 500 : code - 500);
            moved.rawCode = 0;
            if (!parent) {
                if (!Current()) return -2;
                Current()->HandleEvent(moved);
            } else {
                moved.data = static_cast<UI_WINDOW_OBJECT*>(this);
                HandleEvent(moved);
            }
            return code;
        }
        case -511: {
            if (parent || !(advancedFlags & WOAF_MDI_OBJECT) || !Current()) return -2;
            UI_WINDOW_OBJECT* child = Current();
            // The area is read before removal and repainted after the Changed pass, once the
            // remaining windows have claimed it. Deletion comes last because the child's flags are
            // still read.
            const UI_REGION area = child->screenRegion;
            RemoveObject(child);
            UI_EVENT changed(UIEventCode::Changed);
            HandleEvent(changed);
            UI_EVENT redraw = RegionEvent(-204, area);
            HandleEvent(redraw);
            if (!(child->advancedFlags & WOAF_NO_DESTROY)) delete child;
            return code;
        }
        case -300:
        case -301:
        case -304:
        case -305: return HandleScroll(event, code);
        case 10:
            if ((event.key.shiftState & 8) || (advancedFlags & WOAF_HOT_REGION)) return HandleHotKey(event);
            return Current() ? Current()->HandleEvent(event) : -2;
        default:
            if (IsMouseCode(code)) return HandleMouse(event, code);
            return Current() ? Current()->HandleEvent(event) : -2;
    }
}

int UIW_WINDOW::HandleMouse(UI_EVENT& event, int code)
{
    const int x = event.position.column, y = event.position.line;
    if (!Contains(x, y)) {
        if (Current()) return Current()->HandleEvent(event);
        SendDeviceEvent(1296, kMouseDevice);
        return -2;
    }
    // supportList's current is the support object that last took a mouse event. Once the pointer
    // is off it, it normally gets this event as well, and is then forgotten.
    if (auto* pressed = static_cast<UI_WINDOW_OBJECT*>(supportList.Current()); pressed && !pressed->Contains(x, y)) {
        if (!(statusFlags & WOS_NON_SELECTABLE_MOUSE)) pressed->HandleEvent(event);
        supportList.SetCurrent(nullptr);
    }
    // Code 1005 ends a press and goes to the current child wherever the pointer is by then. A
    // non-current object only borrowed Current(), so the child with the current bit gets it back.
    if (code == 1005 && Current() && !Current()->Contains(x, y)) {
        UI_WINDOW_OBJECT* holder = Current();
        const int answer = holder->HandleEvent(event);
        if (holder->advancedFlags & WOAF_NON_CURRENT) SetCurrent(FirstCarryingCurrent());
        return answer;
    }
    const int raw = event.rawCode & 0xFFFF;
    // A mouse event with a bit in 0x0700 and none in 0x7000 skips the search: 0x0100 goes to the
    // current child, 0x1100 does not. Code 1004 is exempt under WNF_DRAG_SELECT, so a drag can
    // pass from child to child.
    if (event.type == UIEventCode::Mouse && (raw & 0x0700) && !(raw & 0x7000) && !(code == 1004 && (windowFlags & WNF_DRAG_SELECT)))
        return Current() ? Current()->HandleEvent(event) : -2;
    auto hits = [&](UI_WINDOW_OBJECT* o) {
        if (!o->IsSelectable() && !(statusFlags & WOS_NON_SELECTABLE_MOUSE)) return false;
        return (o->advancedFlags & WOAF_OUTSIDE_REGION) ? !o->Contains(x, y) : o->Contains(x, y);
    };
    UI_WINDOW_OBJECT* hit = nullptr;
    bool support = false;
    // Support objects are tried before children, and children from the last back, because the last
    // is drawn on top.
    for (UI_ELEMENT* e = supportList.First(); e && !hit; e = e->Next())
        if (hits(static_cast<UI_WINDOW_OBJECT*>(e))) {
            hit = static_cast<UI_WINDOW_OBJECT*>(e);
            support = true;
        }
    for (UI_WINDOW_OBJECT* c = Last(); c && !hit; c = Previous(c))
        if (hits(c)) hit = c;
    if (!hit) {
        statusFlags &= ~WOS_POINTER_OVER;
        SendDeviceEvent(1296, kMouseDevice);
        UI_WINDOW_OBJECT::HandleEvent(event);
        return code;
    }
    if (IsMinimized() && !hit->HasKind(2)) return -2;
    if (!(hit->advancedFlags & WOAF_NON_CURRENT)) {
        // The hit object becomes current before it sees the event. For a support object the old
        // current one is noted in previousCurrent, which is how a menu bar finds its way back.
        if (code == 1003 || (code == 1004 && (windowFlags & WNF_DRAG_SELECT))) {
            if (support && Current() != hit) hit->previousCurrent = Current();
            AddObject(hit);
        }
    } else if (!support) {
        // Only the list pointer moves here: without AddObject no focus event is sent and the
        // current bit stays where FirstCarryingCurrent can find it.
        if (code == 1003)
            SetCurrent(hit);
        else if (code == 1005)
            SetCurrent(FirstCarryingCurrent());
    }
    if (event.rawCode != 0 && support) supportList.SetCurrent(hit);
    hit->HandleEvent(event);
    return code;
}

// Codes 1056 and 1057 go to the first and last child that can take the focus; the others step from
// the current one. The current child is asked first, so a nested window uses the key until it
// answers -2.
int UIW_WINDOW::HandleFocusKeys(UI_EVENT& event, int code)
{
    auto eligible = [](UI_WINDOW_OBJECT* o) { return o->IsSelectable() && !(o->advancedFlags & WOAF_NON_CURRENT); };
    if (code == 1056 || code == 1057) {
        if (Current() && Current()->HandleEvent(event) != -2) return code;
        for (UI_WINDOW_OBJECT* o = code == 1056 ? First() : Last(); o; o = code == 1056 ? Next(o) : Previous(o))
            if (eligible(o)) {
                MakeCurrentWith(o, code == 1056 ? WNF_MOVE_REVERSE : WNF_MOVE_FORWARD);
                break;
            }
        return code;
    }
    if (code == 1540 && (parent || !(advancedFlags & WOAF_MDI_OBJECT))) return -2;
    const bool forward = code != 1054;
    if (!Current()) {
        if (UI_WINDOW_OBJECT* o = forward ? First() : Last()) SetCurrent(o);
        return -2;
    }
    if (Current()->HandleEvent(event) != -2) return code;
    if (Current()->Owner() == &supportList) return -2;
    UI_WINDOW_OBJECT* start = Current();
    // Walks round the list until it is back at start, which also ends it when no other child is
    // eligible. With A, B, C and C current, a forward step wraps to A, unless WNF_NO_WRAP stops it
    // with -2.
    for (UI_WINDOW_OBJECT* o = forward ? Next(start) : Previous(start);; o = forward ? Next(o) : Previous(o)) {
        if (!o) {
            if (windowFlags & WNF_NO_WRAP) return -2;
            o = forward ? First() : Last();
        }
        if (o == start) return -2;
        if (eligible(o)) {
            MakeCurrentWith(o, forward ? WNF_MOVE_FORWARD : WNF_MOVE_REVERSE);
            return code;
        }
    }
}

// Finds the object that answers to a letter. Support objects come first, so they win over a child
// with the same key.
int UIW_WINDOW::HandleHotKey(UI_EVENT& event)
{
    int letter;
    if (event.key.shiftState & 8) {
        const int fallback[4] = {18, 18, 18, 18};
        letter = MatchEventMap(hotKeyTable, event, 18, fallback) & 0xFF;
    } else {
        letter = event.key.value & 0xFF;
    }
    // Both branches leave 0 to 255, the range tolower accepts. A hotKey stored in upper case would
    // not match.
    letter = std::tolower(letter);
    auto activates = [](UI_WINDOW_OBJECT* o) { return o->HasKind(2) || o->HasKind(5); };
    for (UI_ELEMENT* e = supportList.First(); e; e = e->Next()) {
        auto* s = static_cast<UI_WINDOW_OBJECT*>(e);
        // An object with kHotKeyAll is offered the key event itself. It becomes current only if it
        // accepts; on -2 the search goes on.
        if (s->hotKey == kHotKeyAll && !IsMinimized()) {
            if (s->HandleEvent(event) != -2) {
                if (Current() != s) {
                    s->previousCurrent = Current();
                    AddObject(s);
                }
                return 10;
            }
        } else if (s->hotKey == letter && s->IsSelectable()) {
            if (!activates(s)) return 10;
            UI_EVENT select(UIEventCode::Select);
            return s->HandleEvent(select);
        }
    }
    for (UI_WINDOW_OBJECT* c = First(); c; c = Next(c)) {
        if (c->hotKey == kHotKeyAll) {
            if (c->HandleEvent(event) != -2) {
                AddObject(c);
                return 10;
            }
        } else if (c->hotKey == letter && c->IsSelectable() && !(c->advancedFlags & WOAF_NON_CURRENT)) {
            AddObject(c);
            if (!activates(c)) return 10;
            UI_EVENT select(UIEventCode::Select);
            return c->HandleEvent(select);
        }
    }
    return -2;
}

// Switches the menu bar on and off. Code -6 enters it and notes the current child; either code
// leaves it and gives the place back. Code 1010 outside the menu bar changes nothing but still
// counts as handled.
int UIW_WINDOW::HandleAltOrEscape(int code)
{
    for (UI_ELEMENT* e = supportList.Last(); e; e = e->Previous()) {
        auto* s = static_cast<UI_WINDOW_OBJECT*>(e);
        if (s->HasKind(1004) && !IsMinimized()) {
            if (Current() == s) {
                if (s->previousCurrent) {
                    UI_WINDOW_OBJECT* back = s->previousCurrent;
                    s->previousCurrent = nullptr;
                    AddObject(back);
                } else {
                    s->statusFlags &= ~WOS_CURRENT;
                    SetCurrent(nullptr);
                    UI_EVENT notCurrent = RegionEvent(-13, s->screenRegion);
                    s->HandleEvent(notCurrent);
                }
            } else if (code == -6) {
                s->previousCurrent = Current();
                AddObject(s);
            }
            return code;
        }
        if (code == -6 && s->HasKind(1006)) {
            UI_EVENT select(UIEventCode::Select);
            s->HandleEvent(select);
            return -6;
        }
    }
    return -2;
}

int UIW_WINDOW::HandleSizeChange(UI_EVENT& event, int code)
{
    UI_DISPLAY* d = Display();
    if (!d) return -2;
    if (code == 1013 || code == 1014) {
        // A forbidden move or size answers with its code, not -2, so it counts as handled. A
        // minimized window may be moved despite WOAF_NO_MOVE.
        if (code == 1013 && ((statusFlags & WOS_MAXIMIZED) || ((advancedFlags & WOAF_NO_MOVE) && !IsMinimized()))) return code;
        if (code == 1014 && (IsMinimized() || (advancedFlags & WOAF_NO_SIZE))) return code;
        UI_EVENT track = event;
        // TrackMoveSize reads rawCode as edge bits, which a key code is not. Zero gives its
        // default, right and bottom.
        if (event.type == UIEventCode::Keyboard) track.rawCode = 0;
        track.type = static_cast<UIEventCode>(code);
        TrackMoveSize(track, *this);
        return code;
    }
    const UI_REGION old = screenRegion;
    const bool maximized = statusFlags & WOS_MAXIMIZED;
    auto restore = [&] {
        relativeRegion = restoreRegion;
        statusFlags &= ~(WOS_MAXIMIZED | WOS_MINIMIZED);
    };
    if (code == -25) {
        if (!maximized && !IsMinimized()) return -2;
        restore();
    } else if (code == -4) {
        if (IsMinimized()) {
            restore();
        } else {
            // Refused while maximized: restoreRegion holds the normal size then, and saving again
            // would overwrite it. The -5 branch refuses a minimized window for the same reason.
            if (maximized) return -2;
            restoreRegion = relativeRegion;
            statusFlags |= WOS_MINIMIZED;
            if (minimizedIcon) {
                // The icon's region is where the minimized window goes: in its parent, or on the screen.
                relativeRegion = minimizedIcon->relativeRegion;
            } else {
                relativeRegion.right = relativeRegion.left + 10 * d->cellWidth - 1;
                relativeRegion.bottom = relativeRegion.top + (d->cellHeight - d->preSpace - d->postSpace + 5) - 1;
            }
        }
    } else {  // -5
        if (maximized) {
            restore();
        } else {
            if (IsMinimized()) return -2;
            restoreRegion = relativeRegion;
            // Starts cellHeight - 2 down, so a cell height of 16 leaves 14 rows free above. For an
            // MDI child the create pass then sets screenRegion to its clip region instead.
            relativeRegion = {0, d->cellHeight - 2,
                              parent ? parent->relativeRegion.right - parent->relativeRegion.left : d->columns - 1,
                              parent ? parent->relativeRegion.bottom - parent->relativeRegion.top : d->lines - 1};
            statusFlags |= WOS_MAXIMIZED;
        }
    }
    UI_EVENT create(UIEventCode::Create);
    HandleEvent(create);
    SendDeviceEvent(kDeviceOff, kCursorDevice);
    SendDeviceEvent(1296, kMouseDevice);
    if (parent) {
        if (advancedFlags & WOAF_MDI_OBJECT) {
            UI_EVENT changed(UIEventCode::Changed);
            parent->HandleEvent(changed);
        }
        UI_EVENT redraw = RegionEvent(-204, SpanRegions(old, screenRegion));
        parent->HandleEvent(redraw);
    } else {
        RepaintTopLevelChange(*this, old);
    }
    return code;
}

int UIW_WINDOW::HandleScroll(UI_EVENT& event, int code)
{
    UI_DISPLAY* d = Display();
    UI_WINDOW_OBJECT* current = Current();
    if (!current || !First() || !d) return -2;
    const UI_REGION v = IntersectRegions(clipList.First() ? clipList.First()->region : screenRegion, clipRegion);
    const bool vertical = code == -300 || code == -304;
    // Edges along the scrolling direction.
    auto low = [&](const UI_WINDOW_OBJECT* o) { return vertical ? o->screenRegion.top : o->screenRegion.left; };
    auto high = [&](const UI_WINDOW_OBJECT* o) { return vertical ? o->screenRegion.bottom : o->screenRegion.right; };
    const int vLow = vertical ? v.top : v.left, vHigh = vertical ? v.bottom : v.right;
    int amount = 0;  // children move by this (down or right when positive)
    if (code == -300 || code == -301) {
        UI_WINDOW_OBJECT* bar = vertical ? verticalScrollBar : horizontalScrollBar;
        if (!bar) return -2;
        // The scroll bar reports the distance in the copied event, and the children go the other
        // way: a delta of 3 moves them by -3.
        UI_EVENT asked = event;
        bar->HandleEvent(asked);
        amount = -asked.scroll.delta;
    } else if (high(current) > vHigh) {
        // Adds up the current child and those before it that reach past the far edge. With vHigh
        // 99 and current at 100 to 119 after one at 80 to 99, the amount is -20 and current moves
        // to 80 to 99.
        int lastEdge = INT32_MIN;
        for (UI_WINDOW_OBJECT* o = current; o; o = Previous(o))
            if (high(o) > vHigh && low(o) != lastEdge) {  // children sharing an edge count once
                amount -= high(o) - low(o) + 1;
                lastEdge = low(o);
            }
    } else if (low(current) < vLow) {
        int lastEdge = INT32_MIN;
        for (UI_WINDOW_OBJECT* o = current; o; o = Next(o))
            if (low(o) < vLow && low(o) != lastEdge) {
                amount += high(o) - low(o) + 1;
                lastEdge = low(o);
            }
    } else {
        return -2;
    }
    // Stops the first child from moving past the near edge, and the last from going before it.
    // With the first at -5 and vLow 0, an amount of 20 is cut to 5.
    if (amount > 0 && low(First()) + amount > vLow) amount = std::max(0, vLow - low(First()));
    if (amount < 0 && low(Last()) + amount < vLow) amount = std::min(0, vLow - low(Last()));
    if (amount == 0) return -2;
    for (UI_WINDOW_OBJECT* o = First(); o; o = Next(o)) {
        // Non-field objects hold their own strip and stay put. For the rest only screenRegion
        // moves; relativeRegion keeps the unscrolled position.
        if (o->objectFlags & WOF_NON_FIELD_REGION) continue;
        UI_REGION& r = o->screenRegion;
        if (vertical) {
            r.top += amount;
            r.bottom += amount;
        } else {
            r.left += amount;
            r.right += amount;
        }
    }
    if (!(statusFlags & WOS_INTERNAL_ACTION)) {
        const int size = vHigh - vLow + 1;
        UI_REGION redraw = v;
        const bool offScreen = screenRegion.left < 0 || screenRegion.top < 0 || screenRegion.right >= d->columns || screenRegion.bottom >= d->lines;
        if (offScreen) {
            redraw = screenRegion;
        } else if (std::abs(amount) < size) {
            // Copy what stays visible; redraw only the uncovered strip.
            UI_REGION from = v;
            // With rows 0 to 99 in view and amount 20, rows 0 to 79 are copied to 20 to 99 and 0
            // to 19 redrawn; for -20, rows 20 to 99 go to 0 to 79 and 80 to 99 are redrawn.
            if (vertical) {
                (amount > 0 ? from.bottom : from.top) -= amount;
                d->CopyRegion(from, v.left, from.top + amount, screenId);
                redraw = amount > 0 ? UI_REGION{v.left, v.top, v.right, v.top + amount - 1} : UI_REGION{v.left, v.bottom + amount + 1, v.right, v.bottom};
            } else {
                (amount > 0 ? from.right : from.left) -= amount;
                d->CopyRegion(from, from.left + amount, v.top, screenId);
                redraw = amount > 0 ? UI_REGION{v.left, v.top, v.left + amount - 1, v.bottom} : UI_REGION{v.right + amount + 1, v.top, v.right, v.bottom};
            }
        }
        UI_EVENT repaint = RegionEvent(-204, redraw);
        UIW_WINDOW::HandleEvent(repaint);
    }
    return code;
}

// Runs its own event loop with a XOR frame and changes the object's region only after it, so
// cancelling needs no undo. A non-field object in a parent is refused, since the layout decides
// its place.
void UI_WINDOW_OBJECT::TrackMoveSize(UI_EVENT& event, UI_WINDOW_OBJECT& o)
{
    UI_DISPLAY* d = Kit().display;
    UI_EVENT_MANAGER* events = Kit().eventManager;
    if (!d || !events) return;
    const bool icon = o.HasKind(5);
    if ((o.objectFlags & WOF_NON_FIELD_REGION) && o.parent) return;
    const bool moving = event.type == UIEventCode::MoveWindow || icon;
    if (!moving && icon) return;
    const int raw = event.rawCode & 0xB800;
    // The bits are 0x1000 left, 0x0800 top, 0x2000 right and 0x8000 bottom. A move shifts all four
    // (0xB800); sizing without a named edge takes right and bottom (0xA000).
    const int edges = moving ? 0xB800 : (raw ? raw : 0xA000);
    const UI_REGION bounds = o.parent ? o.clipRegion : UI_REGION{0, 0, d->columns - 1, d->lines - 1};
    const bool windowLike = o.HasKind(1007) && !o.HasKind(1001);
    const int minHeight = windowLike || !o.parent ? d->cellHeight + 8 : d->cellHeight - d->preSpace - d->postSpace;
    const int minWidth = o.HasKind(1007) && !o.HasKind(1005) && !o.HasKind(1001) ? 10 * d->cellWidth : 2 * d->cellWidth;
    const bool fixedHeight = (!o.HasKind(1007) || o.HasKind(1008)) && o.searchKind < 3000;
    const bool minimized = o.statusFlags & WOS_MINIMIZED;

    const UI_REGION old = o.screenRegion;
    const UI_REGION none{-1, -1, -1, -1};
    UI_REGION frame = old;
    // The rectangle none stands for no frame. A XOR frame disappears when drawn a second time, so
    // frame must hold exactly what was drawn last.
    d->MoveXorFrame(none, frame);
    int originX = event.position.column, originY = event.position.line;
    int dx = 0, dy = 0;
    bool dragged = false, cancelled = false;
    UI_EVENT remembered;
    for (bool done = false; !done;) {
        UI_EVENT e;
        events->Get(e, 0);
        const int c = o.MapLogicalEvent(18, e);
        switch (c) {
            case 1003:
                originX = e.position.column;
                originY = e.position.line;
                [[fallthrough]];
            case 1004: {
                const int x = std::clamp(e.position.column, bounds.left, bounds.right);
                const int y = std::clamp(e.position.line, bounds.top, bounds.bottom);
                dx = x - originX;
                dy = y - originY;
                remembered = e;
                remembered.type = UIEventCode::PointerMove;
                dragged = true;
                break;
            }
            case 1050:
            case 1051:
                dy += c == 1050 ? -d->cellHeight : d->cellHeight;
                if (old.bottom + dy < bounds.top || old.top + dy > bounds.bottom) dy -= c == 1050 ? -d->cellHeight : d->cellHeight;
                break;
            case 1052:
            case 1053:
                dx += c == 1052 ? -d->cellWidth : d->cellWidth;
                if (old.right + dx < bounds.left || old.left + dx > bounds.right) dx -= c == 1052 ? -d->cellWidth : d->cellWidth;
                break;
            case 1002:
            case 1005: done = true; break;
            case 1010: done = cancelled = true; break;
            case 1000:
                // Exit ends the loop as Esc would and reaches the main loop next.
                events->Put(e, 0);
                done = cancelled = true;
                break;
            default:
                if (static_cast<int>(e.type) > 9999 && Kit().windowManager) Kit().windowManager->HandleEvent(e);
                break;
        }
        if (done) break;
        // Built from old on each round, because dx and dy are totals since the start, not steps.
        UI_REGION next = old;
        if (edges & 0x1000) next.left += dx;
        if (edges & 0x0800) next.top += dy;
        if (edges & 0x2000) next.right += dx;
        if (edges & 0x8000) next.bottom += dy;
        if (!moving && !minimized) {
            // A size that is too small keeps the last good edges of that axis: with minWidth 80,
            // 100 to 150 is only 51 columns and is refused.
            if (next.right - next.left + 1 < minWidth) {
                next.left = frame.left;
                next.right = frame.right;
            }
            if (next.bottom - next.top + 1 < minHeight || fixedHeight) {
                next.top = fixedHeight ? old.top : frame.top;
                next.bottom = fixedHeight ? old.bottom : frame.bottom;
            }
        }
        if (!SameRegion(next, frame)) {
            d->MoveXorFrame(frame, next);
            frame = next;
        }
    }
    d->MoveXorFrame(frame, none);
    if (!cancelled && !SameRegion(frame, old)) {
        // The edges take the difference, not the frame itself, because relativeRegion can have
        // another origin: right going from 200 to 230 adds 30.
        o.relativeRegion.left += frame.left - old.left;
        o.relativeRegion.top += frame.top - old.top;
        o.relativeRegion.right += frame.right - old.right;
        o.relativeRegion.bottom += frame.bottom - old.bottom;
        // While this flag is set, the object's AddObject moves the current bit without sending
        // focus events. wasBusy keeps the flag if a caller had already set it.
        const bool wasBusy = o.statusFlags & WOS_INTERNAL_ACTION;
        o.statusFlags |= WOS_INTERNAL_ACTION;
        UI_EVENT create(UIEventCode::Create);
        o.HandleEvent(create);
        if (o.parent) {
            if (o.advancedFlags & WOAF_MDI_OBJECT) {
                UI_EVENT changed(UIEventCode::Changed);
                o.parent->HandleEvent(changed);
            }
            UI_REGION area = old;
            if (RectanglesIntersect(o.screenRegion, old)) {
                o.statusFlags |= WOS_REDISPLAY;
                area = SpanRegions(o.screenRegion, old);
            } else if (o.parent->advancedFlags & WOAF_MDI_OBJECT) {
                area = o.clipRegion;
            }
            UI_EVENT redraw = RegionEvent(-204, area);
            o.parent->HandleEvent(redraw);
        } else if (auto* window = dynamic_cast<UIW_WINDOW*>(&o)) {
            RepaintTopLevelChange(*window, old);
        }
        if (!wasBusy) o.statusFlags &= ~WOS_INTERNAL_ACTION;
    }
    // The last pointer position is put back as a move, because the loop consumed the mouse events
    // and the windows have not seen them.
    if (dragged) events->Put(remembered, 0);
}

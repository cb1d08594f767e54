/*
 * Keeps the windows of the screen in one list whose order is their depth, front first, and sends
 * events to them. AddWindow and RemoveWindow change that order and tell the windows with numbered
 * events: -204 makes a window current and repaints it, -13 takes that away, -203 repaints without
 * focus. Repainting runs from the back of the list to the front, so that nearer windows are drawn
 * last. HandleEvent maps a raw event to a code first and then picks a window by position, by the
 * last press or by keyboard focus. The Kit() services set up by the constructor are shared by all
 * the objects, so a manager must exist before windows are shown.
 */
#include "uikit/UIWindowManager.h"

#include <vector>

#include "uikit/UIEventManager.h"

namespace {
UIW_WINDOW* AsWindow(UI_WINDOW_OBJECT* o)
{
    return static_cast<UIW_WINDOW*>(o);
}
bool Temporary(const UI_WINDOW_OBJECT* o)
{
    return o && (o->advancedFlags & WOAF_TEMPORARY);
}
// A window with both flags counts as temporary only, so pop-ups never take part in the rules for
// floating windows.
bool Floating(const UI_WINDOW_OBJECT* o)
{
    return o && (o->advancedFlags & WOAF_FLOATING) && !Temporary(o);
}
}  // namespace

// Walks only the unbroken run of floating windows at the front. With floating S and T before a map
// M it returns M, or S if S was pressed last. If all the windows float, the first one is returned,
// and a pop-up in front ends the walk at once and gets the keys itself. The result is null on an
// empty list.
UIW_WINDOW* UI_WINDOW_MANAGER::KeyboardWindow() const
{
    UI_WINDOW_OBJECT* w = First();
    for (UI_WINDOW_OBJECT* o = w; Floating(o); o = Next(o)) {
        if (o == m_pressedFloating) return AsWindow(o);
        if (Next(o) && !Floating(Next(o))) w = Next(o);
    }
    return AsWindow(w);
}

UI_WINDOW_MANAGER::UI_WINDOW_MANAGER(UI_DISPLAY* display, UI_EVENT_MANAGER* eventManager)
    : UIW_WINDOW(0, 0, display ? display->columns : 0, display ? display->lines : 0)
{
    statusFlags |= WOS_GRAPHICS;
    screenId = 1;
    SetKinds({2002, 1007});
    Kit().display = display;
    Kit().eventManager = eventManager;
    Kit().windowManager = this;
    // The manager itself has screen id 1; AddWindow increments before use, so the first window
    // gets 2.
    Kit().screenIdCounter = 1;
}

UI_WINDOW_MANAGER::~UI_WINDOW_MANAGER()
{
    // Both pointers go first, because the windows they name may be deleted in the loop.
    m_pressedFloating = nullptr;
    m_pressed = nullptr;
    while (UI_WINDOW_OBJECT* w = First()) {
        // The window leaves the list before it hears Close, so the loop moves on even when
        // WOAF_NO_DESTROY keeps the object alive.
        UI_LIST::Remove(w);
        UI_EVENT close(UIEventCode::Close);
        w->HandleEvent(close);
        if (!(w->advancedFlags & WOAF_NO_DESTROY)) delete w;
    }
    // The services are reset only after the windows are gone, as their Close handling may still
    // need them, and only if no other manager has registered since.
    if (Kit().windowManager == this) Kit() = UIKitServices{};
}

// The window must not be null: its flags are read again after the removal. A window with
// WOAF_NO_DESTROY stays with its owner and can be added again later.
void UI_WINDOW_MANAGER::CloseWindow(UIW_WINDOW* window)
{
    RemoveWindow(window);
    if (!(window->advancedFlags & WOAF_NO_DESTROY)) delete window;
}

void UI_WINDOW_MANAGER::CloseTemporaryFront(bool onlyWithParent)
{
    while (Temporary(First()) && (!onlyWithParent || First()->parent)) CloseWindow(Front());
}

void UI_WINDOW_MANAGER::FillBackground(const UI_REGION& r)
{
    if (UI_DISPLAY* d = Display()) d->DrawRectangle(1, r.left, r.top, r.right, r.bottom, &KitBackgroundPalette(), 0, true);
}

// Shows a window or raises one already shown, and returns it. The steps depend on each other:
// close pop-ups, find the place, create the window if needed, relink the list, and only then send
// the events that repaint.
UIW_WINDOW* UI_WINDOW_MANAGER::AddWindow(UIW_WINDOW* w)
{
    if (!w) return nullptr;
    UI_DISPLAY* d = Display();
    const bool temporary = Temporary(w);
    // An ordinary window closes the pop-ups at the front of the list. A pop-up that is already on
    // the list closes whatever stands in front of it, until it is first itself.
    if (!temporary)
        CloseTemporaryFront(false);
    else if (w->Owner() == this)
        while (First() != w) CloseWindow(Front());
    // A map stays behind the floating windows in front.
    UI_WINDOW_OBJECT* place = First();
    // The place is the window that the new one will stand in front of. It becomes null when every
    // window floats, and the search stops at w itself if w is among them.
    if ((w->advancedFlags & WOAF_BELOW_FLOATING) && !temporary)
        while (place != w && Floating(place)) place = Next(place);
    if (place == w) {
        // Already foremost behind the floating windows: it only takes the focus back from them.
        if (w != First() && !(w->statusFlags & WOS_CURRENT)) {
            UI_EVENT notCurrent = RegionEvent(-13, {-1, -1, -1, -1});
            First()->HandleEvent(notCurrent);
            UI_EVENT current = RegionEvent(-204, w->screenRegion);
            w->HandleEvent(current);
        }
        return w;
    }

    // The area starts inside out, covering nothing, and grows by the windows that stood over w.
    // For a raised window only this part has to be repainted; for a new one it is replaced by the
    // whole window below.
    UI_REGION area{4095, 4095, 0, 0};
    for (UI_WINDOW_OBJECT* f = place; f && f != w; f = Next(f))
        if (RectanglesIntersect(f->screenRegion, w->screenRegion)) area = SpanRegions(area, f->screenRegion);
    // A window with an id was created earlier and is not set up again. Pop-ups go through it on
    // each call, since their position may differ every time.
    if (!w->screenId || temporary) {
        UI_EVENT init(UIEventCode::Initialize);
        w->HandleEvent(init);
        if (!w->screenId) w->screenId = ++Kit().screenIdCounter;
        UI_EVENT create(UIEventCode::Create);
        w->HandleEvent(create);
        // Pushes a pop-up back onto the screen without changing its size. On 640 columns, 600 to
        // 700 becomes 539 to 639. One that runs over the lower edge is put above its parent: 420
        // to 500 on 480 lines, with the parent's top at 400, becomes 319 to 399.
        if (temporary && d) {
            UI_REGION& r = w->relativeRegion;
            const int width = r.right - r.left, height = r.bottom - r.top;
            bool moved = false;
            if (r.left < 0) {
                r.left = 0;
                r.right = width;
                moved = true;
            }
            if (r.right >= d->columns) {
                r.right = d->columns - 1;
                r.left = r.right - width;
                moved = true;
            }
            if (r.bottom >= d->lines && w->parent) {
                r.bottom = w->parent->screenRegion.top - 1;
                r.top = r.bottom - height;
                if (r.top < 0) {
                    r.top = 0;
                    r.bottom = height;
                }
                moved = true;
            }
            // Only relativeRegion was changed, so Create has to run once more to work out the
            // screen region from it.
            if (moved) {
                UI_EVENT again(UIEventCode::Create);
                w->HandleEvent(again);
            }
        }
        area = w->screenRegion;
    }
    SendDeviceEvent(kDeviceOff, kCursorDevice);
    SendDeviceEvent(1296, kMouseDevice);
    std::vector<UI_WINDOW_OBJECT*> raised;
    if (place != w) {
        if (w->Owner() == this)
            UI_LIST::Remove(w);
        else
            area = w->screenRegion;
        UI_EVENT changed(UIEventCode::Changed);
        w->HandleEvent(changed);
        UI_WINDOW_OBJECT* formerFront = place;
        InsertBefore(w, formerFront);
        // A window pressed in front of the floating ones (the menu bar is) leaves them behind it: the
        // map goes before it and they come forward with the map, keeping their order.
        if ((w->advancedFlags & WOAF_BELOW_FLOATING) && !temporary)
            for (UI_WINDOW_OBJECT* f = Next(w); f;) {
                UI_WINDOW_OBJECT* next = Next(f);
                if (Floating(f)) {
                    UI_LIST::Remove(f);
                    InsertBefore(f, w);
                    raised.push_back(f);
                }
                f = next;
            }
        // The floating windows in front take their areas back from it.
        for (UI_WINDOW_OBJECT* f = Previous(w); f; f = Previous(f)) {
            UI_EVENT again(UIEventCode::Changed);
            f->HandleEvent(again);
        }
        // A pop-up does not take the current state from the window below it, so that window keeps
        // its focused look while a menu is open.
        if (!temporary && formerFront) {
            UI_EVENT notCurrent = RegionEvent(-13, {-1, -1, -1, -1});
            formerFront->HandleEvent(notCurrent);
        }
    }
    UI_EVENT current = RegionEvent(-204, area);
    w->HandleEvent(current);
    // The raised windows are painted after w, otherwise w would cover them.
    for (UI_WINDOW_OBJECT* f : raised) {
        UI_EVENT redraw = RegionEvent(-203, f->screenRegion);
        f->HandleEvent(redraw);
    }
    return w;
}

// Repaints what the window covered while it is still linked, then unlinks it and sends Close. The
// result is the window that followed it, null if it was last, or w itself if it was not on this
// list.
UIW_WINDOW* UI_WINDOW_MANAGER::RemoveWindow(UIW_WINDOW* w)
{
    if (!w) return nullptr;
    w->statusFlags &= ~WOS_CURRENT;
    // Cleared before the owner test, so neither pointer can outlive a window that is about to be
    // deleted.
    if (w == m_pressedFloating) m_pressedFloating = nullptr;
    if (w == m_pressed) m_pressed = nullptr;
    if (w->Owner() != this) return w;
    UI_EVENT notCurrent = RegionEvent(-13, {-1, -1, -1, -1});
    w->HandleEvent(notCurrent);
    SendDeviceEvent(kDeviceOff, kCursorDevice);
    SendDeviceEvent(1296, kMouseDevice);
    const UI_REGION area = w->screenRegion;
    // The whole screen goes back to id 1, then the remaining windows claim their regions from back
    // to front. The closing window is left out, so its area falls to those behind it.
    if (UI_DISPLAY* d = Display()) d->DefineRegion(1, 0, 0, d->columns, d->lines);
    for (UI_WINDOW_OBJECT* o = Last(); o; o = Previous(o))
        if (o != w) {
            UI_EVENT changed = RegionEvent(-21, area);
            o->HandleEvent(changed);
        }
    FillBackground(area);
    // The window that will be foremost once w is gone; it is the one that receives the focus.
    UI_WINDOW_OBJECT* newFront = First() == w ? Next(w) : First();
    for (UI_WINDOW_OBJECT* o = Last(); o; o = Previous(o)) {
        if (o == w) continue;
        if (o == newFront) {
            UI_EVENT current = RegionEvent(-204, area);
            o->HandleEvent(current);
            break;
        }
        if (RectanglesIntersect(o->screenRegion, area)) {
            // The neighbour in front is judged as if w were already gone: with A, w, B the one in
            // front of B is A. A window that is a pop-up, or lies directly under one, is repainted
            // with -204 and so keeps the focused look.
            UI_WINDOW_OBJECT* inFront = Previous(o) == w ? Previous(w) : Previous(o);
            UI_EVENT redraw = RegionEvent(Temporary(o) || Temporary(inFront) ? -204 : -203, area);
            o->HandleEvent(redraw);
        }
    }
    // Read before the unlinking, which would lose the neighbour.
    UI_WINDOW_OBJECT* following = Next(w);
    UI_LIST::Remove(w);
    UI_EVENT close(UIEventCode::Close);
    w->HandleEvent(close);
    return AsWindow(following);
}

// Looks up a window by number (code 1) or by name (code 2), front first. The base version is
// called explicitly, so each window compares only itself and does not run its own override.
void* UI_WINDOW_MANAGER::Request(int code, void* data, int)
{
    if (code != 1 && code != 2) return nullptr;
    for (UI_WINDOW_OBJECT* w = First(); w; w = Next(w))
        if (void* found = w->UI_WINDOW_OBJECT::Request(code, data, 0)) return found;
    return nullptr;
}

void UI_WINDOW_MANAGER::RedisplayAll()
{
    FillBackground(screenRegion);
    // The current window keeps the focused look: behind floating windows it is not the first.
    UI_WINDOW_OBJECT* current = First();
    for (UI_WINDOW_OBJECT* w = First(); w; w = Next(w))
        if (w->IsCurrent()) {
            current = w;
            break;
        }
    for (UI_WINDOW_OBJECT* w = Last(); w; w = Previous(w)) {
        UI_EVENT redraw = RegionEvent(w == current ? -204 : -203, w->screenRegion);
        w->HandleEvent(redraw);
    }
}

// Answers with the code of what was done, or -3 when there is no window left to serve. On an empty
// list only 1000 and 1011 get through, so the cases below may use First() freely, except 1011,
// which tests it.
int UI_WINDOW_MANAGER::HandleEvent(UI_EVENT& event)
{
    const int code = MapLogicalEvent(2002, event);
    if (!First()) {
        if (code == 1000) return 1000;
        if (code != 1011) return -3;
    }
    UI_DISPLAY* d = Display();
    switch (code) {
        case 1001:
        case 1003: {
            const int x = event.position.column, y = event.position.line;
            if (code == 1003) m_pressed = nullptr;
            for (UI_WINDOW_OBJECT* w = First(); w; w = Next(w)) {
                if (!w->IsSelectable() || !w->Contains(x, y)) {
                    // A modal window ends the search, so a press beside it cannot reach the
                    // windows behind.
                    if (w->advancedFlags & WOAF_MODAL) break;
                    continue;
                }
                if (code == 1003) m_pressedFloating = Floating(w) ? w : nullptr;
                if (w != First() && code == 1003) {
                    UI_WINDOW_OBJECT* front = First();
                    bool ancestor = false;
                    // A press on the pop-up's own ancestors goes to their window without raising
                    // it, because AddWindow would close the pop-up. m_pressed stays null here, so
                    // the drag and release go to the pop-up in front.
                    if (Temporary(front) && w == Next(front) && !(w->statusFlags & WOS_MINIMIZED))
                        for (UI_WINDOW_OBJECT* a = front->parent; a && a->Contains(x, y); a = a->parent)
                            if (a == w) ancestor = true;
                    if (ancestor) return w->HandleEvent(event);
                    AddWindow(AsWindow(w));
                }
                // Set before the window handles the press: if the press closes the window,
                // RemoveWindow can still clear the pointer.
                if (code == 1003) m_pressed = w;
                const int answer = w->HandleEvent(event);
                // The answer -2 means the window did not take the event, and the search goes on
                // behind it.
                if (answer != -2) return answer;
            }
            if (code == 1003) m_pressed = nullptr;
            SendDeviceEvent(1296, kMouseDevice);
            return code;
        }
        case 1004:
        case 1005: {
            // The press's window takes its drag and release, wherever it stands (it may have gone).
            UI_WINDOW_OBJECT* pressed = nullptr;
            // m_pressed is only compared with the windows on the list and never followed by
            // itself.
            for (UI_WINDOW_OBJECT* w = First(); w && !pressed; w = Next(w))
                if (w == m_pressed) pressed = w;
            if (code == 1005) m_pressed = nullptr;
            return (pressed ? pressed : First())->HandleEvent(event);
        }
        case 1009: {
            const int fallback[4] = {18, 18, 18, 18};
            // Matched again with kind 18 alone, without the manager's own kinds. Only if that
            // gives 1009 too does the front window receive Help.
            if (MatchEventMap(eventMapTable, event, 18, fallback) == 1009) {
                UI_EVENT help(UIEventCode::Help);
                return First()->HandleEvent(help);
            }
            return 1009;
        }
        case 1013:
        case 1014:
        case -25:
        case -5:
        case -4:
        case -11: {
            // Only pop-ups with a parent are closed here; one without a parent stays and can
            // itself be the window that -11 closes.
            CloseTemporaryFront(true);
            if (!First()) return -3;
            if (code != -11) return First()->HandleEvent(event);
            UIW_WINDOW* front = event.type == UIEventCode::Keyboard ? KeyboardWindow() : Front();
            if (front->advancedFlags & WOAF_LOCKED) return -11;
            // A close request that names a window counts only while that window is in front. The
            // sender must have stored a UI_WINDOW_OBJECT pointer, since data carries no type.
            if (event.type != UIEventCode::Keyboard && event.data && event.data != static_cast<UI_WINDOW_OBJECT*>(front)) return -11;
            CloseWindow(front);
            // Put at the tail, so events already waiting are handled before the end is announced.
            if (!First() && Kit().eventManager) Kit().eventManager->Put(UI_EVENT(UIEventCode::NoWindows), kQueueTail);
            return -11;
        }
        case 1011:
            if (First() && (First()->advancedFlags & WOAF_MODAL)) return 1011;
            // The exit function can refuse: any answer but 1000 keeps the program running. Without
            // such a function the exit goes ahead.
            if (exitFunction && exitFunction(d, Kit().eventManager, this) != 1000) return 1011;
            return 1000;
        case 1000: return 1000;
        case 1040: {
            UI_WINDOW_OBJECT* w = First();
            while (w && Temporary(w)) w = Next(w);
            // Cycles through the windows by raising the last one: A, B, C becomes C, A, B. A modal
            // window blocks this.
            if (w && !(w->advancedFlags & WOAF_MODAL) && w != Last()) AddWindow(AsWindow(Last()));
            return 1040;
        }
        case -402: {
            CloseTemporaryFront(false);
            if (event.data) {
                Kit().display = static_cast<UI_DISPLAY*>(event.data);
                statusFlags |= WOS_GRAPHICS;
                // The windows are parked in a list of their own and added again from the last to
                // the first, each in front of those before it. Their id is set to 0 so that
                // AddWindow initializes and creates them anew for the new display.
                UI_LIST former;
                while (UI_WINDOW_OBJECT* w = First()) {
                    UI_LIST::Remove(w);
                    former.InsertBefore(w, nullptr);
                }
                screenId = 1;
                Kit().screenIdCounter = 1;
                while (UI_ELEMENT* e = former.Last()) {
                    former.Remove(e);
                    auto* w = static_cast<UIW_WINDOW*>(static_cast<UI_WINDOW_OBJECT*>(e));
                    w->screenId = 0;
                    AddWindow(w);
                }
                if (Kit().eventManager) Kit().eventManager->Put(UI_EVENT(UIEventCode::Redisplay), kQueueTail);
            } else {
                statusFlags &= ~WOS_GRAPHICS;
                for (UI_WINDOW_OBJECT* w = First(); w; w = Next(w)) w->HandleEvent(event);
            }
            return code;
        }
        case -24: {
            if (!d) return code;
            d->DefineRegion(1, 0, 0, d->columns, d->lines);
            int x = 0, y = 0;
            // Cascades the windows from the back, keeping their sizes. With cells of 8 by 16 each
            // step is 24 right and 24 down. On 480 lines, windows with a height of 400 start at 0,
            // 24, 48 and 72, then at 0 again, since 96 + 400 is too much; x keeps growing.
            for (UI_WINDOW_OBJECT* w = Last(); w; w = Previous(w)) {
                UI_REGION& r = w->relativeRegion;
                const int width = r.right - r.left, height = r.bottom - r.top;
                if (y + height >= d->lines) y = 0;
                r = {x, y, x + width, y + height};
                UI_EVENT create(UIEventCode::Create);
                w->HandleEvent(create);
                UI_EVENT changed(UIEventCode::Changed);
                w->HandleEvent(changed);
                x += 3 * d->cellWidth;
                y += 3 * d->cellHeight / 2;
            }
            RedisplayAll();
            return code;
        }
        case -17: RedisplayAll(); return code;
        case -18:
            // An open pop-up uses up the event. Without one, CloseTemporary has nothing to do,
            // while other events mapped to this code go to the front window.
            if (Temporary(First())) {
                CloseWindow(Front());
                return code;
            }
            if (event.type == UIEventCode::CloseTemporary) return code;
            return First()->HandleEvent(event);
        default:
            if (event.type == UIEventCode::Keyboard) return KeyboardWindow()->HandleEvent(event);
            return First()->HandleEvent(event);
    }
}

NestedLoopEvent RouteNestedLoopEvent(UI_EVENT_MANAGER& events, UI_EVENT& event)
{
    const int type = static_cast<int>(event.type);
    if (type == 1000) {
        // The exit is put back so that the loop outside the nested one sees it as well.
        events.Put(event, 0);
        return NestedLoopEvent::Exit;
    }
    if (type >= 10000) {
        if (Kit().windowManager) Kit().windowManager->HandleEvent(event);
        return NestedLoopEvent::Handled;
    }
    return NestedLoopEvent::Own;
}

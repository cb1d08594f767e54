/*
 * Lists the orders of one waypoint in the edited path and deletes the selected one from that path.
 * The window remembers the waypoint by index and location and walks the chain again before each
 * use, so it holds no pointer that a rebuilt path would leave dangling. Pressing an entry sets
 * m_selected, discarding acts on it, and refilling the list chooses it afresh. A Close event hands
 * a copy of the path to the unit, through messages on a client and directly otherwise.
 */
#include "gameui/WaypointEditWindow.h"

#include <algorithm>
#include <cstdint>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "uikit/RedrawNow.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::size_t kDescriptionSize = 31;  // 30 characters and the terminator
// The one open window. The destructor clears it, so it does not dangle whichever code deletes the
// window.
Waypoint_Edit_Window* g_active = nullptr;

int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }

// Button callbacks receive the pressed child, so the search climbs from it through its parents to
// the window.
Waypoint_Edit_Window* WindowOf(UI_WINDOW_OBJECT* object)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<Waypoint_Edit_Window*>(o)) return w;
    return nullptr;
}

int PointIndex(const PathPoint* point)
{
    int i = 0;
    for (const PathPoint* p = EditedPathHead(); p; p = p->Next(), ++i)
        if (p == point) return i;
    return -1;
}

GameEvent* OrderAt(PathPoint& point, int index)
{
    GameEvent* e = point.events.First();
    for (int i = 0; e && i < index; ++i) e = e->Next();
    // A negative index skips the loop and would otherwise yield the first order. An index past the
    // end gives null because the walk runs out: index 2 of two orders, for example.
    return index < 0 ? nullptr : e;
}

}  // namespace

Waypoint_Edit_Window::Waypoint_Edit_Window() : UIW_WINDOW(60, 40, kWidth, kHeight)
{
    statusFlags |= WOS_GRAPHICS;
    const int ch = CellHeight();
    // Without a current point the index stays -1, Waypoint returns null and the list stays empty.
    if (PathPoint* p = EditedPathCurrent()) {
        m_pointIndex = PointIndex(p);
        m_place = p->location;
    }
    // The title goes last, between the window's buttons: a button after it would take a row of its own.
    AddObject(new UIW_BORDER);
    AddObject(new UIW_SYSTEM_BUTTON);
    AddObject(new UIW_MINIMIZE_BUTTON);
    AddObject(new UIW_TITLE("Orders at Waypoint"));
    m_list = new UIW_VT_LIST(3, ch / 2, 284, kHeight - 4 * ch, nullptr, WNF_NO_WRAP, 0);
    // Regions include their last pixel, hence the -1. With a cell height of 16 the list covers
    // rows 8 to 163 and the button below it rows 174 to 189.
    m_list->relativeRegion = {3, ch / 2, 3 + 284 - 1, ch / 2 + kHeight - 4 * ch - 1};
    m_list->statusFlags |= WOS_GRAPHICS;
    m_list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    AddObject(m_list);
    m_discard = new UIW_BUTTON(0, 0, 284, "Discard Order", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, DiscardPressed, kDiscard);
    m_discard->relativeRegion = {3, 222 - 3 * ch, 3 + 284 - 1, 222 - 2 * ch - 1};
    m_discard->statusFlags |= WOS_GRAPHICS;
    AddObject(m_discard);
    FillOrderList();
}

Waypoint_Edit_Window::~Waypoint_Edit_Window()
{
    if (g_active == this) g_active = nullptr;
}

// Both index and location must match. If a point is inserted ahead of a waypoint saved at index 2,
// another location now stands there and the result is null, although the waypoint itself has moved
// to 3.
PathPoint* Waypoint_Edit_Window::Waypoint() const
{
    if (m_pointIndex < 0) return nullptr;
    PathPoint* p = EditedPathHead();
    for (int i = 0; p && i < m_pointIndex; ++i) p = p->Next();
    // The edited copy may have been made again since: the point counts only where it still stands.
    if (!p || !(p->location == m_place)) return nullptr;
    return p;
}

void Waypoint_Edit_Window::FillOrderList()
{
    while (UI_WINDOW_OBJECT* o = m_list->First()) {
        if (o == m_list->verticalScrollBar) {
            // The bar stays; entries follow it.
            UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
            // Only the scroll bar is left, so clearing is done; without this exit the loop would
            // never end.
            if (!next) break;
            m_list->RemoveObject(next);
            delete next;
            continue;
        }
        m_list->RemoveObject(o);
        delete o;
    }
    // Reset first, so that a list without entries leaves nothing for the discard button to act on.
    m_selected = -1;
    PathPoint* point = Waypoint();
    int index = 0;
    DataButton* first = nullptr;
    // The index also counts orders that are not shown, because OrderAt counts them too. If the
    // second of three has no description, the entries carry 0 and 2.
    for (GameEvent* e = point ? point->events.First() : nullptr; e; e = e->Next(), ++index) {
        char text[kDescriptionSize] = {};
        if (!e->Describe(text, sizeof text) || !text[0]) continue;
        text[kDescriptionSize - 1] = 0;
        auto* entry = new DataButton(OrderPressed, BTF_NO_3D, 0, text, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)), kSelectOrder);
        m_list->AddObject(entry);
        if (!first) {
            first = entry;
            m_selected = index;
            entry->statusFlags |= WOS_SELECTED | WOS_CURRENT;
        }
    }
    // The constructor fills the list before the window is added to the manager; a list with no
    // screen id is not redrawn.
    if (m_list->screenId && Display()) {
        m_list->Request(6, nullptr, 0);
        RedrawNow(this);
    }
}

void Waypoint_Edit_Window::DiscardSelectedOrder()
{
    PathPoint* point = Waypoint();
    GameEvent* order = point ? OrderAt(*point, m_selected) : nullptr;
    if (!order) return;
    // Unlinked before deletion, or the point's list would keep a freed order. This changes the
    // edited path only; the unit gets the result through GivePath.
    point->events.Remove(order);
    delete order;
    FillOrderList();
}

int Waypoint_Edit_Window::OrderPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    // The cast relies on this callback being given only to the DataButton entries of
    // FillOrderList, whose data holds the order's index rather than an address.
    if (Waypoint_Edit_Window* w = WindowOf(object))
        w->m_selected = static_cast<int>(reinterpret_cast<std::intptr_t>(static_cast<DataButton*>(object)->data));
    return code;
}

int Waypoint_Edit_Window::DiscardPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    // The refill deletes list entries, not the discard button, so the object that called back
    // survives.
    if (Waypoint_Edit_Window* w = WindowOf(object)) w->DiscardSelectedOrder();
    return code;
}

void Waypoint_Edit_Window::GivePath()
{
    if (m_pathGiven || !givesPath) return;
    // Set before the checks below, so the first attempt counts even if the unit is gone, and a
    // repeated Close does not send the path twice.
    m_pathGiven = true;
    const std::uint16_t unitId = SelectedUnitId();
    Unit* u = FindUnit(unitId);
    if (!u || EditedThreatPolyId() != 0) return;
    if (missions::GetBuild() == missions::Build::Client) {
        // The server gives the orders and sets the path; the unit shows both with the next update.
        SendClientMessage(MsgUnitGivenOrders(unitId));
        SendClientSetUnitPath(EditedPathHead() ? PathPoint::CopyPath(EditedPathHead()) : nullptr, unitId);
        return;
    }
    if (Side* side = FindSide(u->sideId))
        if (side->operations.MissionOf(unitId) == OperationsManager::kNoMission)
            side->operations.MoveUnitFromCurrent(unitId, OperationsManager::kPlotted, true);
    // The unit gets a copy: the edited chain stays the map's.
    SetUnitPath(EditedPathHead() ? PathPoint::CopyPath(EditedPathHead()) : nullptr, unitId);
}

int Waypoint_Edit_Window::HandleEvent(UI_EVENT& event)
{
    constexpr std::int32_t kEsc = 283;
    constexpr std::uint32_t kRightOrMiddle = 0x6600;
    int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        if ((event.rawCode & 0xFFFF) == kEsc) {
            // Esc queues a close that names this window instead of closing it here, inside its own
            // event handling.
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            if (Kit().eventManager) Kit().eventManager->Put(close, kQueueTail);
            return code;
        }
        code = RouteKeyToMenuBar(event);
        // The menu bar sees other keys first; only results 10 and 1010 let the key go on to the
        // window.
        if (code != 10 && code != 1010) return code;
    }
    // One shared bit is enough: 0x0200 stops here, while 0x0100 goes on to the base class.
    if (code == 30 && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return code;
    // Taken off the screen by the player: the unit follows the edited path from now on.
    if (event.type == UIEventCode::Close) GivePath();
    return UIW_WINDOW::HandleEvent(event);
}

Waypoint_Edit_Window* OpenWaypointEditWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || !EditedPathCurrent() || EditedThreatPolyId() != 0) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // An open window is reused and keeps the waypoint it was built with, even if another point is
    // now selected.
    if (!g_active) g_active = new Waypoint_Edit_Window;
    windows->AddWindow(g_active);
    return g_active;
}

Waypoint_Edit_Window* ActiveWaypointEditWindow() { return g_active; }

void CloseWaypointEditWindow(bool givePath)
{
    Waypoint_Edit_Window* w = g_active;
    if (!w) return;
    // Set before removal, because GivePath reads it should a Close event reach the window.
    w->givesPath = givePath;
    ThreadSafe guard(GlobalUILock());
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(w);
    delete w;
}

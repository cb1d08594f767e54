/*
 * Runs the window that picks the current side, the current network and the view mode. FillSides
 * lists the world's sides, and Refresh lists the networked units of the current side. A click on a
 * row reaches ItemPressed, which finds the window through a file-level pointer; a side change
 * queues an event whose action runs Refresh, while a network change sets the network and refreshes
 * the view at once. Only one window is open at a time, and its position is kept between openings.
 */
#include "gameui/SideWindow.h"

#include <algorithm>
#include <map>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/UIButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
UISideWindow* g_sideWindow = nullptr;
// A left of -1 means not placed yet: OpenSideViewWindow then works out a position. The window
// writes its real position back on creation and destruction, so the next one opens where the last
// one stood.
struct Placement {
    int left = -1, top = -1, width = UISideWindow::kWidth, height = UISideWindow::kHeight;
} g_placement;
// Both combos share ItemPressed, and this value on each row tells it which list the row belongs
// to.
enum : int { kSideItem = 1, kNetworkItem = 2 };

int CellHeight() { return Kit().display ? std::max(Kit().display->cellHeight, 1) : 16; }
int DisplayWidth() { return Kit().display ? Kit().display->columns : 640; }
int DisplayHeight() { return Kit().display ? Kit().display->lines : 480; }

template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    // Regions include their last pixel, hence the -1: left 10 and width 120 give right 129.
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

Arena* World()
{
    Session* s = CurrentSession();
    return s && s->arena ? s->arena.get() : nullptr;
}

void EmptyCombo(UIW_COMBO_BOX* combo)
{
    for (UI_WINDOW_OBJECT* o = combo->list.First(); o;) {
        // The successor is read before the row is deleted, since Next needs a live object.
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        combo->list.RemoveObject(o);
        delete o;
        o = next;
    }
    // The bar hangs in the support list and is taken out on its own. Left in place, its pointer
    // would make SideScrollBar report a bar for a short list, and SizeDropDown would add a second
    // one.
    if (UI_WINDOW_OBJECT* bar = combo->list.verticalScrollBar) {
        combo->list.supportList.Remove(bar);
        combo->list.verticalScrollBar = nullptr;
        delete bar;
    }
}

/// The drop-down is as many lines as items, 1 to 20, with a scroll bar beyond 20.
void SizeDropDown(UIW_COMBO_BOX* combo, int items)
{
    const int lines = std::clamp(items, 1, UISideWindow::kMostLines);
    combo->list.statusFlags |= WOS_GRAPHICS;  // the height below is in pixels
    // Each line is a cell plus 2 pixels: 5 items at cell height 16 give 5 * 18 = 90 pixels.
    // SideLines divides by the same 18 to get back 5, so both must change together.
    combo->list.relativeRegion.bottom = combo->list.relativeRegion.top + lines * (CellHeight() + 2);
    if (items > UISideWindow::kMostLines) combo->list.AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
}

int ItemPressed(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    auto* item = dynamic_cast<DataButton*>(object);
    UISideWindow* w = g_sideWindow;
    if (!item || !w) return code;
    // The data pointer is no address; it carries the side or network id itself.
    const auto id = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(item->data));
    if (item->value == kSideItem && code == -204) w->ChooseSide(id);
    if (item->value == kNetworkItem && (code == 1002 || code == -204)) {
        // Id 0 belongs to the blank row shown when there are no networks, and it clears the
        // current network.
        SetCurrentNetwork(id ? FindNetwork(id) : nullptr);
        RefreshView(1);
    }
    return code;
}

int ViewPressed(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code == 1002 && g_sideWindow) g_sideWindow->ToggleViewMode();
    return code;
}
}  // namespace

UISideWindow::UISideWindow()
    : UIW_WINDOW(g_placement.left, g_placement.top, g_placement.width, g_placement.height, 0, WOAF_NO_SIZE)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    const int ch = CellHeight();
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("View Selection"));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 14, "Current Side", 0), 10, 6, 120, ch));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 16, "Current Network", 0), 10, 36, 120, ch));
    AddObject(AtPixel(new UIW_PROMPT(0, 0, 18, "Current View Mode:", 0), 10, 66, 150, ch));
    AddObject(m_sides = AtPixel(new UIW_COMBO_BOX(0, 0, 32, 2), 133, 6, 257, ch + 4));
    AddObject(m_networks = AtPixel(new UIW_COMBO_BOX(0, 0, 32, 2), 133, 36, 257, ch + 4));
    m_view = AtPixel(new UIW_BUTTON(0, 0, 10, ShowAllView() ? "Show All" : "Limited", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, ViewPressed, 0),
                     160, 90 - 2 * ch + 8, 80, ch + 6);
    AddObject(m_view);
    g_sideWindow = this;
    // Sides come first: FillSides may change the current side, and Refresh lists the networks of
    // whichever side is current.
    FillSides();
    Refresh();
}

UISideWindow::~UISideWindow()
{
    // Cleared only if it still points here, so destroying this window can't unregister another
    // one.
    if (g_sideWindow == this) g_sideWindow = nullptr;
    g_placement.left = screenRegion.left;
    g_placement.top = screenRegion.top;
}

std::vector<std::uint16_t> UISideWindow::ListedSides() const
{
    std::vector<std::uint16_t> out;
    for (UI_WINDOW_OBJECT* o = m_sides->list.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<DataButton*>(o)) out.push_back(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(b->data)));
    return out;
}

int UISideWindow::SideLines() const
{
    const UI_REGION& r = m_sides->list.relativeRegion;
    return (r.bottom - r.top) / (CellHeight() + 2);
}

bool UISideWindow::SideScrollBar() const
{
    return m_sides->list.verticalScrollBar != nullptr;
}

std::vector<std::uint16_t> UISideWindow::ListedNetworks() const
{
    std::vector<std::uint16_t> out;
    for (UI_WINDOW_OBJECT* o = m_networks->list.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<DataButton*>(o)) out.push_back(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(b->data)));
    return out;
}

void UISideWindow::FillSides()
{
    EmptyCombo(m_sides);
    Arena* world = World();
    int items = 0;
    DataButton* chosen = nullptr;
    if (world) {
        SideManager& sides = world->Sides();
        Side* current = sides.GetCurrentSide();
        const bool usable = current && current->operations.CurrentUnit() != 0;
        // A current side without a current unit is given up for the first side in the list. This
        // happens before the rows are built, so the row marked as chosen below matches the new
        // current side.
        if (!usable && sides.Sides().First()) sides.SetCurrentSide(sides.Sides().First());
        for (Side* s = sides.Sides().First(); s; s = SideList::Next(s)) {
            auto* item = new DataButton(ItemPressed, BTF_NO_3D, 0, s->name.c_str(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(s->GetId())),
                                        kSideItem);
            m_sides->Add(item);
            if (s->GetId() == sides.GetCurrentSideId()) chosen = item;
            ++items;
        }
    }
    // With no world or no current side among the rows, a blank row with id 0 is added, so the box
    // has something to show and the item count is never 0.
    if (!chosen) {
        chosen = new DataButton(ItemPressed, BTF_NO_3D, 0, "", nullptr, kSideItem);
        m_sides->Add(chosen);
        ++items;
    }
    m_sides->list.SetCurrent(chosen);
    // The box shows its list's current row only when told: refilled while open it would show the old one.
    m_sides->Request(512, chosen, 0);
    SizeDropDown(m_sides, items);
    if (m_sides->screenId) RedrawNow(m_sides);
}

void UISideWindow::Refresh()
{
    // The selected network id has to be read before EmptyCombo deletes the row that holds it.
    std::uint16_t remembered = 0;
    if (auto* current = dynamic_cast<DataButton*>(m_networks->list.Current()))
        remembered = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(current->data));
    EmptyCombo(m_networks);
    Arena* world = World();
    std::map<std::uint16_t, int> members;
    std::vector<std::pair<std::string, std::uint16_t>> items;
    if (world) {
        const std::uint16_t side = world->Sides().GetCurrentSideId();
        for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
            const char letter = u->TypeLetter();
            if (u->sideId != side || letter == 'G' || letter == 'B' || letter == 'W' || letter == 'L') continue;
            const std::uint16_t network = u->networkId;
            if (network == 0) continue;
            // There is one row per unit, not per network, so several rows can carry the same
            // network id. The map counts the rows of each.
            items.emplace_back(u->name, network);
            ++members[network];
        }
    }
    DataButton* chosen = nullptr;
    DataButton* biggest = nullptr;
    int most = 0;
    for (const auto& [name, network] : items) {
        auto* item = new DataButton(ItemPressed, BTF_NO_3D, 0, name.c_str(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(network)),
                                    kNetworkItem);
        m_networks->Add(item);
        if (network == remembered && !chosen) chosen = item;
        // The fallback is the first row of the network with the most units. With A in network 5
        // and B and C in network 7, the counts are 1 and 2 and B's row is picked. The strict
        // comparison keeps the earlier row on a tie.
        if (members[network] > most) most = members[network], biggest = item;
    }
    // The remembered network wins if it is still listed. It can't match by accident when it is 0,
    // because units without a network were left out.
    if (!chosen) chosen = biggest;
    if (items.empty()) {
        PostGameMessage(kNoNetworks);
        chosen = new DataButton(ItemPressed, BTF_NO_3D, 0, "", nullptr, kNetworkItem);
        m_networks->Add(chosen);
    }
    m_networks->list.SetCurrent(chosen);
    m_networks->Request(512, chosen, 0);
    SizeDropDown(m_networks, std::max<int>(static_cast<int>(items.size()), 1));
    if (m_networks->screenId) RedrawNow(m_networks);
}

bool UISideWindow::ChooseSide(std::uint16_t sideId)
{
    Arena* world = World();
    // Choosing the side already current returns here, so it queues no needless refresh.
    if (!world || !world->Sides().Find(sideId) || world->Sides().GetCurrentSideId() == sideId) return false;
    world->Sides().SetCurrentSide(sideId);
    // The network list is rebuilt later, when the queue delivers this event to the action set in
    // OpenSideViewWindow.
    QueueUserEvent(CreateUserEvent(kUserEventUpdateNetworkDisplay));
    return true;
}

void UISideWindow::ToggleViewMode()
{
    SetShowAllView(!ShowAllView());
    // The label names the mode now in force, not the one the next press would bring.
    m_view->SetText(ShowAllView() ? "Show All" : "Limited");
    if (m_view->screenId) RedrawNow(m_view);
    RefreshView(1);
}

std::string UISideWindow::ViewModeText() const { return m_view->GetText(true); }
std::string UISideWindow::SideText() const { return m_sides->Text(); }
std::string UISideWindow::NetworkText() const { return m_networks->Text(); }

int UISideWindow::HandleEvent(UI_EVENT& event)
{
    // The base class handles the event first, so the position below is read after its work on
    // Create.
    const int result = UIW_WINDOW::HandleEvent(event);
    if (event.type == UIEventCode::Create) {
        g_placement.left = screenRegion.left;
        g_placement.top = screenRegion.top;
    }
    return result;
}

UISideWindow* CurrentSideWindow() { return g_sideWindow; }

UISideWindow* OpenSideViewWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows || g_sideWindow) return nullptr;
    ThreadSafe guard(GlobalUILock());
    // This also applies when the stored left edge is negative, so such a window is placed afresh.
    // On a 640 by 480 display, left is (640 - 400) / 2 = 120 and top is min(360, 360) = 360.
    if (g_placement.left < 0) {
        g_placement.left = (DisplayWidth() - UISideWindow::kWidth) / 2;
        g_placement.top = std::min(DisplayHeight() / 2 + 120, std::max(DisplayHeight() - UISideWindow::kHeight, 0));
    }
    auto* w = new UISideWindow;
    windows->AddWindow(w);
    w->numberId = UISideWindow::kId;  // the children's numbering counts on the window's id
    // The network list follows the side chosen here.
    SetUserEventAction(kUserEventUpdateNetworkDisplay, [] {
        // The action stays set after the window closes, so an event arriving later may find no
        // window.
        if (g_sideWindow) g_sideWindow->Refresh();
    });
    return w;
}

/*
 * Shows and edits the session's order of battle notes, which live in two places: the session's
 * string and the text control of the open window. The constructor fills the control from the
 * session, and the control is written back after each event handed to the base window and once
 * more on destruction. BuildOrderOfBattleText works the other way: it composes the text from the
 * world's units, stores it in the session and then refreshes the open window. A file-wide pointer
 * to that window lets the open, close and build functions find it.
 */
#include "gameui/OrderOfBattleWindow.h"

#include <algorithm>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Session.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexLists.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/SensorServices.h"
#include "gameui/Game2UICommands.h"
#include "gameui/GameBook.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kHelpKey = 0x8500;
constexpr const char* kHelpTopic = "Order of Battle";
OrderOfBattle_Window* g_open = nullptr;
constexpr std::int32_t kEsc = 0x011B;
// Tested as a mask: one matching bit in the raw code is enough.
constexpr std::uint32_t kRightOrMiddle = 0x6600;

std::string PlaneClassName(std::uint16_t classId)
{
    // An unknown class gives an empty name, so its line in the list ends in empty brackets.
    const AnnexPlane* c = FindAnnexPlane(classId);
    return c ? c->name.substr(0, 31) : std::string();
}

std::string UnitClassName(Unit& u) { return u.TypeLetter() == 'P' ? PlaneClassName(u.databaseId) : ClassNameOr(u, ""); }

// A member of some other group of the world: it is listed under that group only.
bool InOtherGroup(const Unit& u, Arena& world)
{
    if (u.groupId == 0 || u.groupId == u.GetId()) return false;
    // A group id that finds no unit, or finds one that is not a group, does not count as
    // membership. Such a unit is then listed on its own instead of dropping out of the text.
    const Unit* group = world.Units().Find(u.groupId);
    return group && group->GroupType() != 0;
}
}  // namespace

OrderOfBattle_Window::OrderOfBattle_Window(int left, int top, int width, int height)
    : UIW_WINDOW(left, top, width, height)
{
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_SYSTEM_BUTTON);
    AddObject(new UIW_TITLE("Order of Battle"));
    UI_DISPLAY* display = Kit().display;
    // Without a display the layout falls back to cells of 8 by 14 pixels.
    const int cw = display ? std::max(display->cellWidth, 1) : 8;
    const int ch = display ? std::max(display->cellHeight, 1) : 14;
    const Session* s = CurrentSession();
    const std::string notes = s ? s->orderOfBattleNotes.substr(0, kMaxNotes) : std::string();
    // With the default 475 by 250 window and 8 by 14 cells the text stands at (16, 14) and is 435
    // wide and 208 high. The lower limits of one cell keep the size positive in a very small
    // window.
    m_text = new UIW_TEXT(2 * cw, ch, std::max(width - 5 * cw, cw), std::max(height - 3 * ch, ch), notes.c_str(),
                          static_cast<int>(kMaxNotes), WOF_BORDER);
    m_text->statusFlags |= WOS_GRAPHICS;
    AddObject(m_text);
    g_open = this;
}

OrderOfBattle_Window::~OrderOfBattle_Window()
{
    // Must run here, while the text control still exists: as a child it belongs to the base
    // window, whose destructor runs after this one.
    StoreNotes();
    if (g_open == this) g_open = nullptr;
}

OrderOfBattle_Window* OrderOfBattle_Window::Current() { return g_open; }

void OrderOfBattle_Window::StoreNotes()
{
    Session* s = CurrentSession();
    if (!s || !m_text) return;
    const char* text = m_text->Text();
    // This runs after nearly every event, so the string is replaced only when the text differs.
    if (s->orderOfBattleNotes != text) s->orderOfBattleNotes = text;
}

int OrderOfBattle_Window::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kEsc) {
        if (Kit().eventManager) {
            // The window only asks to be closed. It is not deleted inside its own event handler,
            // so the caller can still use it after the return.
            UI_EVENT close(UIEventCode::CloseFront);
            close.data = this;
            Kit().eventManager->Put(close, kQueueTail);
        }
        return static_cast<int>(event.type);
    }
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == kHelpKey) {
        // F11: the help book's page for this window; the record lets headless runs see the request.
        SetHelpTopic(kHelpTopic);
        CommandRecord().push_back(std::string("OpenHelpBook ") + kHelpTopic);
        OpenHelpBook(kHelpTopic);
        return 0;
    }
    if (event.type == UIEventCode::Mouse && (static_cast<std::uint32_t>(event.rawCode) & kRightOrMiddle)) return -2;
    // The base window applies the edit first; storing before this call would save the text without
    // the latest change.
    const int result = UIW_WINDOW::HandleEvent(event);
    StoreNotes();
    return result;
}

WindowPlacement OrderOfBattle_Window::Placement() const
{
    const UI_REGION& r = relativeRegion;
    // The region's edges are inclusive, hence the added one: left 100 and right 574 make a width
    // of 475.
    return {r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
}

OrderOfBattle_Window* OpenOrderOfBattleWindow(const WindowPlacement* placement)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return nullptr;
    if (OrderOfBattle_Window* open = OrderOfBattle_Window::Current()) {
        // An open window keeps its place and size; the placement argument is not looked at.
        windows->AddWindow(open);  // to the front
        return open;
    }
    // On a display of 1024 by 768 this gives left 256 and top 130.
    WindowPlacement p{display->columns / 4, display->lines / 4 - 62, OrderOfBattle_Window::kWidth, OrderOfBattle_Window::kHeight};
    if (placement) p = *placement;
    // Kept on the screen: a window past an edge moves back, not beyond the top-left corner.
    p.width = std::clamp(p.width, 40, std::max(display->columns, 40));
    p.height = std::clamp(p.height, 40, std::max(display->lines, 40));
    // The size is limited before the position because both position limits use it. With 800
    // columns, a 475 wide window asked for at 700 moves to 325.
    p.left = std::max(0, std::min(p.left, display->columns - p.width));
    // The upper limit is applied last and wins: the top never goes above cellHeight - 2, even for
    // a window as high as the display.
    p.top = std::max(display->cellHeight - 2, std::min(p.top, display->lines - p.height));
    auto* w = new OrderOfBattle_Window(p.left, p.top, p.width, p.height);
    windows->AddWindow(w);
    return w;
}

void CloseOrderOfBattleWindow()
{
    OrderOfBattle_Window* open = OrderOfBattle_Window::Current();
    if (!open) return;
    ThreadSafe guard(GlobalUILock());
    // Taken out of the manager before the delete, so that the manager is not left with a pointer
    // to a destroyed window.
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(open);
    delete open;
}

void BuildOrderOfBattleText(std::uint16_t sideId)
{
    Session* s = CurrentSession();
    Arena* world = s ? s->arena.get() : nullptr;
    if (!world) return;
    const Side* side = world->Sides().Find(sideId);
    if (!side) side = world->Sides().GetCurrentSide();
    if (!side) return;
    std::string text;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u->sideId != side->GetId() || InOtherGroup(*u, *world)) continue;
        if (u->GroupType() == 0) {
            text += u->name + "  [" + UnitClassName(*u) + "]\n\n";
            continue;
        }
        text += u->name + "\n";
        // Members are printed here under their group; the outer loop passes over them through
        // InOtherGroup, so they do not appear twice.
        for (const std::uint16_t id : u->GroupMemberIds()) {
            Unit* member = world->Units().Find(id);
            if (!member || member->GroupType() != 0) continue;
            text += "  " + member->name + "  [" + UnitClassName(*member) + "]\n";
            if (PlaneRecList* aircraft = AircraftListOf(*member))
                for (PlaneRec* e = aircraft->First(); e; e = IDListOf<PlaneRec>::Next(e)) {
                    // An entry whose aircraft have all gone up holds none: nothing aboard to list.
                    if (e->count.Get() == 0) continue;
                    text += "    " + std::to_string(e->count.Get()) + " " + PlaneClassName(e->classId) +
                            (e->IsLaunching() ? " [Launching]" : "") + "\n";
                }
        }
        text += "\n";
    }
    // Cut before both copies are made, so that the session and the window get the same text.
    if (text.size() > OrderOfBattle_Window::kMaxNotes) text.resize(OrderOfBattle_Window::kMaxNotes);
    s->orderOfBattleNotes = text;
    // An open window has to take the new text too: its next StoreNotes would otherwise put the old
    // text back over the session's notes.
    if (OrderOfBattle_Window* open = OrderOfBattle_Window::Current()) {
        ThreadSafe guard(GlobalUILock());
        open->Notes().SetText(static_cast<int>(OrderOfBattle_Window::kMaxNotes), text.c_str());
    }
}

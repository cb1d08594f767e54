/*
 * Runs the multiplayer lobby as one window with four pages, drawn from state at file level: the
 * page, the chosen ids and a vector of rows for each list. The refresh functions rebuild those
 * rows from the message queue's data, and the window's Fill turns the rows into list entries, so
 * the rows exist without a window too. A click goes to lobby::Press, which deals with entries at
 * once and posts other commands as events; these come back through the window's HandleEvent to
 * lobby::HandleCommand. BeginRun resets what outlives a closed lobby. OpenLobby has to come before
 * any refresh, since the refreshes do nothing while the lobby is closed.
 */
#include "MPLR/Lobby.h"

#include <algorithm>
#include <atomic>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "common/DialogSpec.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/MenuBar.h"
#include "gameui/NameEntry.h"
#include "gameui/SidesWindow.h"
#include "gameui/UserEventQueue.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIText.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr const char* kConnecting = "Connecting to server...";
constexpr const char* kDisconnectedTitle = "Disconnected from server";
constexpr const char* kNoSideYet = "Give the players their sides before the game begins.";
// Each is compared with the low 16 bits of the event's rawCode, so higher bits there play no part.
constexpr int kEscape = 0x011B, kEnter = 0x1C0D, kAltX = 0x2D00;
// Limits in bytes, applied with substr. On the sides page a name takes up to 31 and the " : "
// after it 3, which leaves 29 of the 63 for the side and the umpire mark.
constexpr std::size_t kNameLabel = 31, kCatalogueLabel = 131, kSidesLabel = 63, kDescriptionLength = 8095;
constexpr std::size_t kChatLineLength = 254, kSessionNameLength = 131;
constexpr int kNewSessionEntryType = 101;  // of the name and number entries

using lobby::List;
using lobby::Row;

// The lobby's state (main thread only).
std::atomic<bool> g_open{false};
// True until OpenLobby has run once after BeginRun; the "waiting for server" notice belongs to
// that first opening.
bool g_firstOpening = true;
// While this is set Press answers only the reconnect, and HandleCommand and SendChatLine do
// nothing.
bool g_disconnected = false;
// Keeps a second name dialog from opening over the first. It is cleared when the dialog fails to
// open, through the callback BeginRun registers, when the lobby window becomes current again, and
// on close.
bool g_entryDialogOpen = false;
std::string g_title;
// May name a window that has left the screen, so use Shown() to reach it; the window's destructor
// clears it.
SessionConfigurationWindow* g_window = nullptr;
int g_handling = 0;  // the lobby's own handler is running (a close then waits for the main loop)
LobbyPage g_page = LobbyPage::Sessions;
std::int32_t g_chosenBattleset = -1;  // confirmed by the controller, or followed
std::int32_t g_markedScenario = -1;   // the controller's scenario as a member sees it
// The id of the session picked in the list, -1 for none. Laying out a page or refreshing the
// sessions drops it.
std::int32_t g_chosenSession = -1;
// The session whose players the first list shows; 0 lists the players who are in no session.
std::uint32_t g_rememberedSession = 0;
// Side names by side id, kept only while the sides page is up: showing another page empties it.
std::map<std::uint16_t, std::string> g_sides;
// Each list entry carries its index into one of these vectors, so a vector that changes must be
// filled into its list again or a click picks the wrong row.
std::vector<Row> g_first, g_sideRows, g_sessionRows, g_memberRows;
std::string g_description;
// The lobby's chat list: its width less three characters, as many lines as it shows.
chat::ChatLines g_chat(73, 8);

// Null while there is no queue, so every caller tests it.
MessageQueue* Queue() { return MessageQueue::Get(); }
bool IsController()
{
    MessageQueue* q = Queue();
    return q != nullptr && q->IsOwnPlayerController();
}

// The window is only compared by address and not dereferenced, so a pointer to a window already
// deleted may be asked about.
bool OnScreen(const SessionConfigurationWindow* window)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (window == nullptr || windows == nullptr) return false;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o == window) return true;
    return false;
}

/// The lobby window while it is on the screen.
SessionConfigurationWindow* Shown() { return OnScreen(g_window) ? g_window : nullptr; }

// The pairing of list and rows is repeated in ChildOf and in the window's own Fill; a new list has
// to be added to all three.
std::vector<Row>& RowsOf(List list)
{
    switch (list) {
    case List::Sides: return g_sideRows;
    case List::Sessions: return g_sessionRows;
    case List::Members: return g_memberRows;
    default: return g_first;
    }
}

SessionConfigurationWindow::Widget ChildOf(List list)
{
    switch (list) {
    case List::Sides: return SessionConfigurationWindow::kSidesList;
    case List::Sessions: return SessionConfigurationWindow::kSessionsList;
    case List::Members: return SessionConfigurationWindow::kMembersList;
    default: return SessionConfigurationWindow::kFirstList;
    }
}

// Without a window on the screen the rows just stay in their vector, and Redisplay brings them in
// when a page is shown.
void Fill(List list)
{
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        w->Fill(ChildOf(list));
    }
}

// A refill disturbs a member who is typing, so the focus goes back to the chat line; the
// controller, who works in the lists, keeps it where it is.
void FocusChatLineUnlessController()
{
    if (IsController()) return;
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        w->FocusChatLine();
    }
}

void ShowDescription(const std::string& text)
{
    // Stored even with no window, for Description() and for the next Redisplay.
    g_description = text.substr(0, kDescriptionLength);
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        w->ShowDescription(g_description);
    }
}

void SetTitle(const std::string& title)
{
    g_title = title;
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        w->SetTitleText(title);
    }
}

// The result points into g_first: it is gone after anything that clears or grows that vector, such
// as SetPage or RefreshPlayers.
Row* ChosenRow()
{
    for (Row& r : g_first)
        if (r.chosen) return &r;
    return nullptr;
}

void ClearLists()
{
    // The session and member rows are left alone here; ShowPage empties them when the sessions
    // page comes up.
    g_chosenSession = -1;
    // A page laid out again keeps the players' sides and the scenario's: only an explicit leave or back
    // resets the players', and only another page forgets the scenario's.
    g_first.clear();
    g_sideRows.clear();
}

/// The controller leaving the sides page gives every assigned player of the list its side 0 back.
void ReturnAssignedPlayers()
{
    // Call this before SetPage: it needs g_page still on the sides page and the players still in
    // g_first, and SetPage changes both.
    MessageQueue* q = Queue();
    if (g_page != LobbyPage::Sides || q == nullptr || !q->IsOwnPlayerController()) return;
    for (const Row& r : g_first)
        if (r.player.sideId != 0) q->SetPlayerSide(0, r.player.name);
}

void Redisplay()
{
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        // The layout attaches the page's widgets first, then all four lists are filled, those not
        // on this page included, so no list keeps entries of older rows.
        w->LayOut();
        for (List l : {List::First, List::Sides, List::Sessions, List::Members})
            w->Fill(ChildOf(l));
        w->ShowDescription(g_description);
    }
    MarkScreenDirty();
}

void ChooseEntry(std::size_t index, bool battleset)
{
    if (index >= g_first.size()) return;
    Row& entry = g_first[index];
    // A second click on the chosen entry sends nothing. Follow has to clear the flag first to get
    // past this line.
    if (entry.chosen) return;
    for (Row& r : g_first) r.chosen = false;
    entry.chosen = true;
    MessageQueue* q = Queue();
    if (q != nullptr) {
        ScenarioInfo info;
        if (battleset) {
            // A local copy of the catalogue, so the iterator below stays valid whatever happens to
            // the queue's own.
            const BattlesetInfoList list = q->CatalogueCopy();
            auto it = list.entries.find(static_cast<std::uint32_t>(entry.id));
            ShowDescription(it != list.entries.end() ? it->second.description : std::string());
            if (it != list.entries.end() && q->IsOwnPlayerController())
                q->PostSimMessage(MsgSelectBattleset(static_cast<std::int16_t>(entry.id)));
        } else {
            // A scenario is looked up within the confirmed battleset. With none (-1) nothing is
            // found: the description goes empty and no message is sent.
            const bool found = g_chosenBattleset >= 0 &&
                q->CatalogueEntry(static_cast<std::uint32_t>(g_chosenBattleset), static_cast<std::int32_t>(entry.id), &info);
            ShowDescription(found ? info.description : std::string());
            // The 0 tells the server this is only the entry picked so far; confirming in
            // HandleCommand sends the same message with 1.
            if (found && q->IsOwnPlayerController())
                q->PostSimMessage(MsgSelectScenario(static_cast<std::int16_t>(entry.id), 0));
        }
    }
    Fill(List::First);
}

void ChoosePlayer(std::size_t index)
{
    if (index >= g_first.size()) return;
    for (Row& r : g_first) r.chosen = false;
    // Marked on every page; only the sides page uses the choice.
    g_first[index].chosen = true;
    Fill(List::First);
}

void ChooseSession(std::size_t index)
{
    if (g_page != LobbyPage::Sessions || index >= g_sessionRows.size()) return;
    for (Row& r : g_sessionRows) r.chosen = false;
    g_sessionRows[index].chosen = true;
    // Set before the member list is refreshed, which filters the players by this id.
    g_chosenSession = static_cast<std::int32_t>(g_sessionRows[index].id);
    Fill(List::Sessions);
    lobby::RefreshSessionMembers();
}

// Moves the chosen player to the side clicked. With A on side 1 and B on side 2, choosing A and
// pressing side 2 sends B to side 0 and then A to side 2, and side 1 is left with nobody.
void AssignChosenPlayerToSide(std::size_t index)
{
    MessageQueue* q = Queue();
    Row* chosen = ChosenRow();
    if (g_page != LobbyPage::Sides || q == nullptr || chosen == nullptr || index >= g_sideRows.size()) return;
    const auto side = static_cast<std::uint16_t>(g_sideRows[index].id);
    // Already on that side: leave before anyone is moved.
    if (chosen->player.sideId == side) return;
    const std::string name = chosen->player.name;
    // A side holds one player: whoever holds it goes back to no side first.
    for (const Row& r : g_first)
        if (r.player.name != name && r.player.sideId == side) q->SetPlayerSide(0, r.player.name);
    q->SetPlayerSide(side, name);
    // The players are read again so the labels show the new sides; the rows are updated in place,
    // which keeps the chosen mark.
    lobby::RefreshPlayers(true);
}

void JoinChosenSession()
{
    MessageQueue* q = Queue();
    if (g_page != LobbyPage::Sessions || q == nullptr || g_chosenSession < 0) return;
    // The state is asked for afresh, because the row in the list may be older than the session's
    // present state.
    SessionInfo info;
    // A running session cannot be joined.
    if (q->FindSessionInfo(static_cast<std::uint32_t>(g_chosenSession), info) && info.state < 4)
        q->SendClientJoinSession(info.id);
}

void OpenNewSessionDialog()
{
    if (g_entryDialogOpen) return;
    g_entryDialogOpen = true;  // before it opens: a headless dialog may end at once
    if (!OpenNameOrNumberDialog(nullptr, kNewSessionEntryType)) g_entryDialogOpen = false;
}

// The command number doubles as the event type, which is how HandleEvent recognises it. At the
// queue's tail it runs after the button's callback has returned, so the command may rebuild the
// page that holds the button.
void PostCommand(int command)
{
    if (UI_EVENT_MANAGER* events = InterfaceEventManager())
        events->Put(UI_EVENT(static_cast<UIEventCode>(command)), kQueueTail);
    else lobby::HandleCommand(command);  // headless: at once
}

// Codes other than 1002 pass through untouched. For 1002 the button's value is the command, and a
// list entry adds its row index, which Fill stored as the entry's data pointer; the page buttons
// have no row and send 0.
int LobbyButtonCallback(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    auto* button = dynamic_cast<UIW_BUTTON*>(object);
    if (button == nullptr) return code;
    const auto* entry = dynamic_cast<DataButton*>(object);
    lobby::Press(button->value, entry != nullptr ? reinterpret_cast<std::uintptr_t>(entry->data) : 0);
    return code;
}

void ExitConfirmed() { QueueUserEvent(CreateUserEvent(kUserEventApplicationCloseKind)); }

struct ButtonSpec {
    const char* text = nullptr;  // null: removed
    int value = 0;
};
struct PageSpec {
    const char* firstCaption;
    const char* secondCaption;
    ButtonSpec left, middle, right;
};

// What LayOut shows on each page. Members get no confirm, difficulty or begin button, and where
// the controller steps back a page they leave for the lobby. The disconnected flag counts on the
// sessions page only, which is where SetDisconnected goes.
PageSpec SpecOf(LobbyPage page, bool controller, bool disconnected)
{
    switch (page) {
    case LobbyPage::Battlesets:
        return {"Battlesets", "Description", controller ? ButtonSpec{"~Select Battleset", kLobbyConfirmBattleset} : ButtonSpec{},
                controller ? ButtonSpec{"~Difficulty", kLobbyDifficulty} : ButtonSpec{}, {"~Lobby", kLobbyLeaveSession}};
    case LobbyPage::Scenarios:
        return {"Scenarios", "Description", controller ? ButtonSpec{"~Select Scenario", kLobbyConfirmScenario} : ButtonSpec{},
                controller ? ButtonSpec{"~Difficulty", kLobbyDifficulty} : ButtonSpec{},
                controller ? ButtonSpec{"Select ~Battleset", kLobbyBackToBattlesets} : ButtonSpec{"~Lobby", kLobbyLeaveSession}};
    case LobbyPage::Sides:
        return {"Players", "Sides", controller ? ButtonSpec{"Begin Scenario", kLobbyBeginScenario} : ButtonSpec{}, {},
                controller ? ButtonSpec{"Select ~Scenario", kLobbyBackToScenarios} : ButtonSpec{"~Lobby", kLobbyLeaveSession}};
    default:
        // No second caption here: the null makes LayOut detach that widget, and the sessions and
        // members lists bring captions of their own.
        return {"Lobby", nullptr,
                disconnected ? ButtonSpec{"~Reconnect", kLobbyReconnect} : ButtonSpec{"Create ~Session", kLobbyCreateSession},
                {"~Join Session", kLobbyJoinSession}, {"~Cancel", kLobbyExit}};
    }
}

// Never below 1, because the window's constructor divides by the cell sizes; without a display the
// cell counts as 8 by 16.
int CellWidth() { return Kit().display != nullptr ? std::max(Kit().display->cellWidth, 1) : 8; }
int CellHeight() { return Kit().display != nullptr ? std::max(Kit().display->cellHeight, 1) : 16; }

template <class T>
T* AtPixel(T* o, int left, int top, int width, int height, std::uint16_t id)
{
    // The region includes its right and bottom edge, hence the -1: left 16 and width 192 end at
    // 207. It replaces the placeholder position given to the widget's constructor.
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    o->numberId = id;
    return o;
}

UIW_VT_LIST* NewList(int left, int top, int width, int height, std::uint16_t id, std::uint16_t objectFlags = 0)
{
    UIW_VT_LIST* list = MakeRowList(left, top, width, height);
    list->objectFlags |= objectFlags;
    list->numberId = id;
    // The list's support objects get the list's id plus 100, so a search by id can tell them from
    // the list.
    for (UI_ELEMENT* e = list->supportList.First(); e != nullptr; e = e->Next())
        static_cast<UI_WINDOW_OBJECT*>(e)->numberId = static_cast<std::uint16_t>(id + 100);
    return list;
}
}  // namespace

// ---- the window ----

SessionConfigurationWindow::SessionConfigurationWindow(int width, int height) : UIW_WINDOW(0, 0, width, height)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    // The text goes into the member before the title object is built from it; SetTitleText keeps
    // the same order.
    m_title = g_title.empty() ? kConnecting : g_title;
    m_titleObject = new UIW_TITLE(m_title.c_str());
    AddObject(m_titleObject);

    const int cw = CellWidth(), ch = CellHeight();
    const int client = height - 2 * ch;  // below the title, inside the border
    // Columns in pixels. At width 640 they start at 16, 224 and 432; a list is 192 wide and ends
    // before the next column, and the wide widget of 400 ends at 624, level with the third list.
    const int col[3] = {width * 25 / 1000, width * 35 / 100, width * 675 / 1000};
    const int listWidth = width * 30 / 100, wideWidth = width * 625 / 1000;
    const int captionTop = ch / 2, listTop = captionTop + ch + 2, listHeight = 12 * ch + 4;
    // Rows are placed from both ends. With height 480 and cells 16 high the client area is 448,
    // the lists run from 26 for 196, the chat starts at 230, the chat line at 380 and the buttons
    // at 412.
    const int buttonTop = client - 2 * ch - 4, lineTop = buttonTop - 2 * ch, chatTop = listTop + listHeight + ch / 2;
    auto prompt = [&](const char* text, int left, int top, std::uint16_t id) {
        return AtPixel(new UIW_PROMPT(0, 0, text, 0), left, top, 24 * cw, ch, id);
    };
    m_firstCaption = prompt("Lobby", col[0], captionTop, kFirstCaption);
    m_first = NewList(col[0], listTop, listWidth, listHeight, kFirstList);
    m_sessionsCaption = prompt("Sessions", col[1], captionTop, kSessionsCaption);
    m_sessions = NewList(col[1], listTop, listWidth, listHeight, kSessionsList);
    m_membersCaption = prompt("Players in Session", col[2], captionTop, kMembersCaption);
    m_members = NewList(col[2], listTop, listWidth, listHeight, kMembersList);
    m_secondCaption = prompt("Description", col[1], captionTop, kSecondCaption);
    m_sides = NewList(col[1], listTop, wideWidth, listHeight, kSidesList);
    m_description = AtPixel(new UIW_TEXT(0, 0, 1, 1, "", static_cast<int>(kDescriptionLength), WOF_BORDER | WOF_VIEW_ONLY), col[1],
                            listTop, wideWidth, listHeight, kDescription);
    const int chatWidth = width * 95 / 100;
    // The chat list takes what is left between the lists and the chat line, at least two cells
    // high on a small screen.
    m_chat = NewList(col[0], chatTop, chatWidth, std::max(lineTop - chatTop - ch / 2, 2 * ch), kChatList, WOF_NON_SELECTABLE);
    // For 640 by 480 with cells of 8 by 16, 608 / 8 - 3 gives 73 columns and 142 / 16 - 1 gives 7
    // lines; the minimums keep both usable on a small window.
    m_chatColumns = std::max(chatWidth / cw - 3, 10);
    m_chatRows = std::max((lineTop - chatTop - ch / 2) / ch - 1, 1);
    m_chatCaption = prompt("Chat", col[0], lineTop + 2, kChatCaption);
    m_chatLine = AtPixel(new UIW_STRING(0, 0, 1, "", static_cast<int>(kChatLineLength)), col[0] + 6 * cw, lineTop,
                         chatWidth - 6 * cw, ch + 6, kChatLine);
    auto button = [&](int left, std::uint16_t id) {
        // Made without text or command: LayOut gives the buttons both whenever the page changes.
        return AtPixel(new UIW_BUTTON(0, 0, 1, "", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, LobbyButtonCallback, 0), left, buttonTop,
                       width / 4, ch + 8, id);
    };
    m_left = button(width / 16, kLeftButton);
    m_middle = button(width * 6 / 16, kMiddleButton);
    m_right = button(width * 11 / 16, kRightButton);
    // Only the border, the title and the chat widgets belong to every page. The others stay
    // detached until LayOut attaches those the page needs.
    AddObject(m_chat);
    AddObject(m_chatCaption);
    AddObject(m_chatLine);
    // The chat lines outlive the window, so they are fitted to the size of each new one.
    g_chat.SetSize(m_chatColumns, m_chatRows);
}

// Attached children are left to the base window. What it does not know of, the retired rows and
// the detached page widgets, is deleted here.
SessionConfigurationWindow::~SessionConfigurationWindow()
{
    if (g_window == this) g_window = nullptr;
    ReleaseRetired();
    // The page's widgets that are detached are this window's still.
    for (UI_WINDOW_OBJECT* o : std::initializer_list<UI_WINDOW_OBJECT*>{m_left, m_middle, m_right, m_first, m_firstCaption, m_sides,
                                                                        m_description, m_secondCaption, m_sessions, m_sessionsCaption,
                                                                        m_members, m_membersCaption})
        if (o != nullptr && o->parent != this) delete o;
}

void SessionConfigurationWindow::Attach(UI_WINDOW_OBJECT* object, bool shown)
{
    if (shown && object->parent != this) AddObject(object);
    else if (!shown && object->parent == this) RemoveObject(object);
    // The destructor tells detached widgets by their parent, so a detached one must not keep this
    // window as its parent.
    if (!shown) object->parent = nullptr;
}

// Fits the widgets to g_page, the controller's role and the connection. It changes no rows, so the
// lists are filled after it.
void SessionConfigurationWindow::LayOut()
{
    ReleaseRetired();
    const PageSpec spec = SpecOf(g_page, IsController(), g_disconnected);
    const bool sessions = g_page == LobbyPage::Sessions;
    const bool sides = g_page == LobbyPage::Sides;
    m_firstCaption->SetText(spec.firstCaption);
    Attach(m_firstCaption, true);
    Attach(m_first, true);
    Attach(m_sessionsCaption, sessions);
    Attach(m_sessions, sessions);
    Attach(m_membersCaption, sessions);
    Attach(m_members, sessions);
    Attach(m_secondCaption, spec.secondCaption != nullptr);
    if (spec.secondCaption != nullptr) m_secondCaption->SetText(spec.secondCaption);
    Attach(m_sides, sides);
    Attach(m_description, !sessions && !sides);
    const std::pair<UIW_BUTTON*, ButtonSpec> buttons[] = {{m_left, spec.left}, {m_middle, spec.middle}, {m_right, spec.right}};
    for (const auto& [b, s] : buttons) {
        Attach(b, s.text != nullptr);
        // A removed button keeps its old text and value; whether it counts is told by its parent,
        // as the key handling does.
        if (s.text == nullptr) continue;
        b->SetText(s.text);
        b->value = s.value;
    }
    statusFlags |= WOS_REDISPLAY;
    // A window not yet on the screen has nothing to redraw; it only keeps the redisplay flag.
    if (screenId != 0) {
        Request(6, nullptr, 0);
        UI_EVENT redisplay(UIEventCode::Redisplay);
        UIW_WINDOW::HandleEvent(redisplay);
    }
    numberId = kId;
    MarkScreenDirty();
}

// Takes the entries out of the list but puts off deleting them: a click on a row refills the list
// from within that row's own callback, and the row must live until the callback returns.
void SessionConfigurationWindow::Retire(UIW_VT_LIST& list)
{
    for (UI_WINDOW_OBJECT* o = list.First(); o != nullptr;) {
        // Read before the removal, which unlinks the object from the list.
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        // Only the rows go; other objects in the list stay.
        if (dynamic_cast<DataButton*>(o) != nullptr) {
            list.RemoveObject(o);
            o->parent = nullptr;
            m_retired.push_back(o);
        }
        o = next;
    }
}

void SessionConfigurationWindow::ReleaseRetired()
{
    for (UI_WINDOW_OBJECT* o : m_retired) delete o;
    m_retired.clear();
}

// Rebuilds one list from its rows: old entries retired, new ones added, list laid out, marks
// drawn, in that order.
void SessionConfigurationWindow::Fill(Widget id)
{
    UIW_VT_LIST* list = id == kSidesList ? m_sides : id == kSessionsList ? m_sessions : id == kMembersList ? m_members : m_first;
    // Picks by the same id as the line above; the two must agree, or a list shows another list's
    // rows.
    const std::vector<Row>& rows = id == kSidesList ? g_sideRows : id == kSessionsList ? g_sessionRows
                                   : id == kMembersList ? g_memberRows : g_first;
    Retire(*list);
    std::vector<DataButton*> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // As the file lists' entries: a click on an entry with BTF_NO_TOGGLE never reaches its callback.
        auto* b = new DataButton(rows[i].value != 0 ? LobbyButtonCallback : nullptr, BTF_NO_3D, 0, rows[i].label.c_str(),
                                 reinterpret_cast<void*>(i), rows[i].value);
        b->objectFlags &= ~WOF_JUSTIFY_CENTER;
        list->AddObject(b);
        b->numberId = static_cast<std::uint16_t>(1000 + i);
        shown.push_back(b);
    }
    RelayoutList(*list);
    // The list's layout takes the rows' frames away: the marks go on after it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A chosen row gets a frame, a marked row the frame and the selected look.
        if (!rows[i].chosen && !rows[i].marked) continue;
        shown[i]->objectFlags |= WOF_BORDER;
        if (rows[i].marked) shown[i]->statusFlags |= WOS_SELECTED;
        RedrawNow(shown[i]);
    }
    numberId = kId;
    MarkScreenDirty();
}

void SessionConfigurationWindow::ShowDescription(const std::string& text)
{
    m_description->SetText(static_cast<int>(kDescriptionLength), text.c_str());
    MarkScreenDirty();
}

void SessionConfigurationWindow::FocusChatLine()
{
    // The chat line is a child already, so adding it again moves the focus to it and makes no
    // second one.
    if (m_chatLine->parent == this) AddObject(m_chatLine);
}

// Searches direct children only, so a widget the present page has detached gives null.
UI_WINDOW_OBJECT* SessionConfigurationWindow::Child(Widget id) const
{
    for (UI_WINDOW_OBJECT* o = First(); o != nullptr; o = Next(o))
        if (o->numberId == id) return o;
    return nullptr;
}

std::string SessionConfigurationWindow::ChatLineText() const { return m_chatLine->Text(); }

void SessionConfigurationWindow::ClearChatLine()
{
    m_chatLine->SetText(static_cast<int>(kChatLineLength), "");
    MarkScreenDirty();
}

void SessionConfigurationWindow::SetTitleText(const std::string& title)
{
    if (title == m_title) return;
    m_title = title;
    m_titleObject->SetTitle(m_title.c_str());
    MarkScreenDirty();
}

int SessionConfigurationWindow::HandleEvent(UI_EVENT& event)
{
    // The destructor counts down on every way out of the handler. It is a count and not a flag
    // because handlers can nest, and CloseLobby must see that an outer one is still running.
    struct Handling {
        Handling() { ++g_handling; }
        ~Handling() { --g_handling; }
    } handling;
    // Rows retired during an earlier event are deleted here and not by the refill that replaced
    // them.
    ReleaseRetired();
    const int code = static_cast<int>(event.type);
    if (event.type == UIEventCode::Keyboard) {
        const int key = event.rawCode & 0xFFFF;
        if (key == kEscape) {
            if (m_right->parent == this) PostCommand(m_right->value);
            return code;
        }
        if (key == kEnter) {
            // Enter belongs to the chat line while that has the focus; anywhere else it stands for
            // the left button, if the page has one.
            if (Current() == m_chatLine) {
                const std::string text = ChatLineText();
                ClearChatLine();
                lobby::SendChatLine(text);
            } else if (m_left->parent == this) {
                PostCommand(m_left->value);
            }
            return code;
        }
        if (key == kAltX) {
            // Passed on to the window with id 1, whose result is returned.
            if (UIW_WINDOW* main = FindWindowById(InterfaceWindowManager(), 1)) return main->HandleEvent(event);
            return code;
        }
    }
    // Posted commands arrive as event types. The test relies on the lobby's command numbers lying
    // between these two, so keep new ones inside the range.
    if (code >= kLobbyConfirmBattleset && code <= kLobbyReconnect) {
        lobby::HandleCommand(code);
        return code;
    }
    // The lobby getting the focus back means no name dialog is in front any more.
    if (event.type == UIEventCode::BecomeCurrent) g_entryDialogOpen = false;
    const int result = UIW_WINDOW::HandleEvent(event);
    numberId = kId;  // children without an id of their own (scroll arrows, text lines) take the window's
    return result;
}

// ---- the lobby's operations ----

namespace lobby {
// May be called again while open: the window on the screen is kept and the lobby returns to the
// sessions page. Without a window manager only the state is set up and the lobby runs without a
// window.
void OpenLobby()
{
    const bool first = g_firstOpening;
    g_firstOpening = false;
    g_open = true;
    // Only an empty title is replaced, so a reopened lobby keeps the one it had.
    if (g_title.empty()) g_title = g_disconnected ? kDisconnectedTitle : kConnecting;
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows != nullptr && Shown() == nullptr) {
        ThreadSafe ui(GlobalUILock());
        const UI_DISPLAY* display = Kit().display;
        const int width = display != nullptr && display->columns > 0 ? display->columns : 640;
        const int height = display != nullptr && display->lines > 0 ? display->lines : 480;
        g_window = new SessionConfigurationWindow(width, height);
        windows->AddWindow(g_window);
        g_window->numberId = SessionConfigurationWindow::kId;
    }
    if (first) notifier::ShowNotice(kNoticeWaitingForServer);
    SetPage(LobbyPage::Sessions);
}

bool IsOpen() { return g_open.load(); }

LobbyPage Page() { return g_page; }

SessionConfigurationWindow* Window() { return Shown(); }

// A copy, so the caller's rows do not change with the next refresh.
std::vector<Row> Rows(List list) { return RowsOf(list); }

std::string Description() { return g_description; }

void SetPage(LobbyPage page)
{
    ClearLists();
    g_page = page;
    ShowPage(page);
}

void ShowPage(LobbyPage page)
{
    ClearLists();
    g_page = page;
    // The sides page keeps its names, so laying it out again does not lose them.
    if (page != LobbyPage::Sides) g_sides.clear();
    MessageQueue* q = Queue();
    if (page == LobbyPage::Sessions) {
        // Back in the lobby: nothing of a session is chosen any more.
        g_chosenBattleset = g_markedScenario = -1;
        // With 0 the first list holds the players in no session, which are the ones waiting in the
        // lobby.
        g_rememberedSession = 0;
        g_sessionRows.clear();
        g_memberRows.clear();
    }
    if (page == LobbyPage::Battlesets || page == LobbyPage::Scenarios) ShowDescription(std::string());
    // Lays out the page with its lists still empty; the refreshes below then fill them.
    Redisplay();
    switch (page) {
    case LobbyPage::Sessions:
        // Without the session check, which could find the player still in a session and switch
        // pages while this one is being built.
        RefreshPlayers(false);
        RefreshSessions();
        break;
    case LobbyPage::Battlesets:
        // Asks the server for the list; the refresh after it shows what the catalogue holds by
        // now.
        if (q != nullptr) q->PostControlMessage(MsgGetBattlesets(q->OwnName()));
        RefreshBattlesets();
        break;
    case LobbyPage::Scenarios: RefreshScenarios(); break;
    case LobbyPage::Sides:
        RefreshPlayers(true);
        RefreshSides();
        break;
    }
}

void RebuildPage()
{
    if (!IsOpen()) return;
    // The rows are read again from the start, so marks set by clicks are lost.
    ShowPage(g_page);
}

// Resets the state first and the window last. The title, the connection flag and the chat lines
// are kept; BeginRun resets those.
void CloseLobby()
{
    // A second call ends here, unless a window is still remembered.
    if (!g_open.exchange(false) && g_window == nullptr) return;
    SessionConfigurationWindow* window = g_window;
    // Cleared before the window goes, so Shown() no longer finds it even if its deletion is left
    // to the main loop.
    g_window = nullptr;
    g_page = LobbyPage::Sessions;
    g_chosenBattleset = g_markedScenario = g_chosenSession = -1;
    g_rememberedSession = 0;
    g_entryDialogOpen = false;
    g_sides.clear();
    g_first.clear();
    g_sideRows.clear();
    g_sessionRows.clear();
    g_memberRows.clear();
    g_description.clear();
    if (window == nullptr || !OnScreen(window)) return;
    if (g_handling > 0) {
        // From the lobby's own handler (the controller's "Begin Scenario"): the main loop deletes it.
        auto close = CreateUserEvent(kUserEventWindowClose);
        close->SetPointerParam(3, window);
        QueueUserEvent(std::move(close));
        return;
    }
    // At once otherwise: a fatal error may follow before the main loop runs again.
    ThreadSafe ui(GlobalUILock());
    // Out of the manager first, so that it does not hold a deleted window.
    InterfaceWindowManager()->RemoveWindow(window);
    delete window;
    MarkScreenDirty();
}

void BeginRun()
{
    CloseLobby();
    g_firstOpening = true;
    g_disconnected = false;
    g_title.clear();
    g_chat = chat::ChatLines(g_chat.Width(), g_chat.Rows());
    // The first callback receives the name entered; the second only clears the flag of the open
    // dialog.
    SetNewSessionEntry({lobby::CreateSessionNamed, [] { g_entryDialogOpen = false; }});
}

void RefreshSessions()
{
    if (!IsOpen()) return;
    // The chosen session may be gone from the new list, so the choice is dropped with the old
    // rows.
    g_chosenSession = -1;
    g_sessionRows.clear();
    if (MessageQueue* q = Queue()) {
        for (const SessionInfo& s : q->SessionInfos()) {
            Row r;
            // Only the name is cut, so the state after it always shows. State 4 reads "(Closed)",
            // every other state "(Open)".
            r.label = s.name.substr(0, kNameLabel) + (s.state == 4 ? " (Closed)" : " (Open)");
            r.id = s.id;
            r.value = kLobbySessionEntry;
            g_sessionRows.push_back(r);
        }
    }
    Fill(List::Sessions);
    FocusChatLineUnlessController();
}

void RefreshSessionMembers()
{
    if (!IsOpen()) return;
    g_memberRows.clear();
    if (MessageQueue* q = Queue(); q != nullptr && g_chosenSession >= 0) {
        for (const ClientData& d : q->PlayersSnapshot()) {
            // The server has a player entry of its own, which is no member of a session.
            if (d.sessionId != static_cast<std::uint32_t>(g_chosenSession) || (d.status & ClientData::kServer) != 0) continue;
            Row r;
            // The row gets no command value, so Fill gives it no callback and a click does
            // nothing.
            r.label = d.name.substr(0, kNameLabel);
            g_memberRows.push_back(r);
        }
    }
    Fill(List::Members);
}

// With side 2 named Blue, a player Kim on it reads "Kim : Blue", or "Kim : Blue - UMPIRE" for an
// umpire. Side 0 and a side missing from the map both read "Kim : SPECTATOR" or "Kim : UMPIRE", so
// the map has to be filled before the labels are right.
std::string SidesPageLabel(const ClientData& player, const std::map<std::uint16_t, std::string>& sides)
{
    const bool umpire = (player.status & ClientData::kUmpire) != 0;
    std::string label = player.name.substr(0, kNameLabel) + " : ";
    auto side = player.sideId != 0 ? sides.find(player.sideId) : sides.end();
    if (side != sides.end()) label += side->second + (umpire ? " - UMPIRE" : "");
    else label += umpire ? "UMPIRE" : "SPECTATOR";
    return label.substr(0, kSidesLabel);
}

// Brings g_first in line with the queue's players, updating rows in place so that order and choice
// survive. With sessionCheck it first looks whether the own player's session has changed and may
// switch to another page instead.
void RefreshPlayers(bool sessionCheck)
{
    if (!IsOpen()) return;
    MessageQueue* q = Queue();
    if (q == nullptr) return;
    // The UI lock before the players lock, the sessions lock last.
    ThreadSafe ui(GlobalUILock());
    std::vector<ClientData> players;
    std::string own = q->OwnName();
    {
        ThreadSafe guard(q->PlayersLock());
        // Copied under the lock, because the rows are built after it is released.
        for (const auto& [name, d] : q->Players()) players.push_back(*d);
        if (sessionCheck) {
            const ClientData* self = q->FindPlayer(own);
            if (self != nullptr && self->sessionId != g_rememberedSession) {
                // Stored before the page switch: the sides page calls this function again, and the
                // nested call must find the session unchanged or it would switch once more.
                g_rememberedSession = self->sessionId;
                SessionInfo info;
                // With no session, or one the queue does not know, the page stays and the list
                // below just follows the new id.
                if (g_rememberedSession != 0 && q->FindSessionInfo(g_rememberedSession, info)) {
                    // The session's state picks the page where the others are: 2 the scenarios, 3
                    // the sides, any other the battlesets.
                    LobbyPage page = LobbyPage::Battlesets;
                    if (info.state == 2) page = LobbyPage::Scenarios;
                    if (info.state == 3) {
                        q->PostSimMessage(MsgGetScenarioSides(own));
                        page = LobbyPage::Sides;
                    }
                    const std::uint32_t remembered = g_rememberedSession;
                    SetPage(page);
                    g_rememberedSession = remembered;
                    // The new page has refreshed its own lists, and the players copied above were
                    // meant for the old one.
                    return;
                }
            }
        }
    }
    // Entries of players gone, in another session or the server's own go.
    std::erase_if(g_first, [&](const Row& r) {
        // Players are matched by name, here and below, so a row stays with its player.
        auto it = std::find_if(players.begin(), players.end(), [&](const ClientData& d) { return d.name == r.player.name; });
        return it == players.end() || it->sessionId != g_rememberedSession || (it->status & ClientData::kServer) != 0;
    });
    for (const ClientData& d : players) {
        if ((d.status & ClientData::kServer) != 0) {
            // The server's own entry gives the title its name. While disconnected that entry may
            // be a leftover, so the title stays.
            if (!g_disconnected) SetTitle("Connected To Server : " + d.name + " as " + own);
            continue;
        }
        auto it = std::find_if(g_first.begin(), g_first.end(), [&](const Row& r) { return r.player.name == d.name; });
        if (it == g_first.end()) {
            if (d.sessionId != g_rememberedSession) continue;
            Row r;
            r.value = kLobbyPlayerEntry;
            g_first.push_back(r);
            // Taken again because push_back may have moved the vector.
            it = g_first.end() - 1;
        }
        it->player.CopyFrom(d);
        // Side names show only on the sides page; elsewhere the row is the bare name.
        it->label = g_page == LobbyPage::Sides ? SidesPageLabel(d, g_sides) : d.name.substr(0, kNameLabel);
    }
    Fill(List::First);
    FocusChatLineUnlessController();
}

// The battleset and scenario pages are left out because their entries share g_first:
// RefreshPlayers would take them for players who have gone and erase them.
void RefreshLobbyPlayers()
{
    if (!IsOpen()) return;
    if (g_page == LobbyPage::Sessions) {
        // The member list comes first, since the session check after it may leave this page.
        RefreshSessionMembers();
        RefreshPlayers(true);
    } else if (g_page == LobbyPage::Sides) {
        RefreshPlayers(true);
    }
}

void RefreshBattlesets()
{
    if (!IsOpen()) return;
    g_first.clear();
    g_sideRows.clear();
    if (MessageQueue* q = Queue()) {
        const bool member = !q->IsOwnPlayerController();
        for (const auto& [id, b] : q->CatalogueCopy().entries) {
            Row r;
            r.label = b.displayName.substr(0, kCatalogueLabel);
            r.id = id;
            r.value = kLobbyBattlesetEntry;
            // Members see the controller's battleset marked; the controller has the chosen row
            // instead. The test for -1 comes first, because the cast would turn it into a large
            // id.
            r.marked = member && g_chosenBattleset >= 0 && id == static_cast<std::uint32_t>(g_chosenBattleset);
            g_first.push_back(r);
        }
    }
    Fill(List::First);
    Fill(List::Sides);
    FocusChatLineUnlessController();
}

void RefreshScenarios()
{
    if (!IsOpen()) return;
    g_first.clear();
    g_sideRows.clear();
    // Without a confirmed or followed battleset the list stays empty.
    if (MessageQueue* q = Queue(); q != nullptr && g_chosenBattleset >= 0) {
        const bool member = !q->IsOwnPlayerController();
        const BattlesetInfoList list = q->CatalogueCopy();
        if (auto b = list.entries.find(static_cast<std::uint32_t>(g_chosenBattleset)); b != list.entries.end()) {
            for (const auto& [id, s] : b->second.scenarios.entries) {
                Row r;
                r.label = s.displayName.substr(0, kCatalogueLabel);
                r.id = id;
                r.value = kLobbyScenarioEntry;
                // Widened to 64 bits, so the unsigned id and the signed mark compare by value.
                r.marked = member && g_markedScenario >= 0 && static_cast<std::int64_t>(id) == g_markedScenario;
                g_first.push_back(r);
            }
        }
    }
    Fill(List::First);
    Fill(List::Sides);
    FocusChatLineUnlessController();
}

void RefreshSides()
{
    if (!IsOpen()) return;
    g_sideRows.clear();
    // The map is ordered by id, so the sides are listed in that order.
    for (const auto& [id, name] : g_sides) {
        Row r;
        r.label = name.substr(0, kCatalogueLabel);
        r.id = id;
        r.value = kLobbySideEntry;
        g_sideRows.push_back(r);
    }
    Fill(List::Sides);
    FocusChatLineUnlessController();
}

namespace {
// Puts a member on the controller's page and entry. The controller is turned away here, as his own
// choice is already on his screen.
void Follow(LobbyPage page, std::int32_t id, bool battleset)
{
    MessageQueue* q = Queue();
    if (!IsOpen() || q == nullptr || q->IsOwnPlayerController()) return;
    // Stored before the page is set, because the refresh marks its rows from these ids.
    if (battleset) g_chosenBattleset = id;
    else g_markedScenario = id;
    if (g_page != page) SetPage(page);
    for (std::size_t i = 0; i < g_first.size(); ++i) {
        Row& r = g_first[i];
        // An id of -1, nothing selected, takes the mark off every row.
        r.marked = id >= 0 && r.id == id;
        if (r.marked) {
            // ChooseEntry returns at once for a chosen row, and then the description would not be
            // shown.
            r.chosen = false;
            ChooseEntry(i, battleset);  // shows the description; a member sends nothing
        }
    }
    Fill(List::First);
    FocusChatLineUnlessController();
}
}  // namespace

void FollowBattlesetSelection()
{
    if (MessageQueue* q = Queue()) Follow(LobbyPage::Battlesets, q->SelectedBattleset(), true);
}

// The scenario rows and the description come from g_chosenBattleset, so the battleset has to be
// followed first.
void FollowScenarioSelection()
{
    if (MessageQueue* q = Queue()) Follow(LobbyPage::Scenarios, q->SelectedScenario(), false);
}

std::int32_t MarkedBattleset() { return g_chosenBattleset; }
std::int32_t MarkedScenario() { return g_markedScenario; }

void ShowScenarioSides(std::map<std::uint16_t, std::string> sides)
{
    if (!IsOpen()) return;
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        InterfaceWindowManager()->AddWindow(w);
    }
    // Through the sessions page, as a member who meets the sides for the first time does; the
    // remembered session and the chosen battleset stay.
    const std::uint32_t remembered = g_rememberedSession;
    const std::int32_t battleset = g_chosenBattleset, scenario = g_markedScenario;
    g_page = LobbyPage::Sessions;
    ClearLists();
    g_rememberedSession = remembered;
    g_chosenBattleset = battleset;
    g_markedScenario = scenario;
    SetPage(LobbyPage::Sides);
    // Given after the page is set, so that first pass labelled the players without these names.
    // The sides are listed next and the players refreshed once more to show them.
    g_sides = std::move(sides);
    RefreshSides();
    RefreshPlayers(true);
}

std::map<std::uint16_t, std::string> Sides() { return g_sides; }

// The line is kept even without a window, and the whole list is rebuilt from the lines g_chat
// still holds.
void AddLobbyChatLine(const std::string& text)
{
    g_chat.Add(text);
    if (SessionConfigurationWindow* w = Shown()) {
        ThreadSafe ui(GlobalUILock());
        auto* list = static_cast<UIW_VT_LIST*>(w->Child(SessionConfigurationWindow::kChatList));
        if (list != nullptr) {
            for (UI_WINDOW_OBJECT* o = list->First(); o != nullptr;) {
                UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
                if (dynamic_cast<DataButton*>(o) != nullptr) {
                    list->RemoveObject(o);
                    // Deleted at once, unlike the rows of the other lists: chat rows have no
                    // callback that could still be running.
                    delete o;
                }
                o = next;
            }
            std::size_t i = 0;
            for (const std::string& line : g_chat.Lines()) {
                DataButton* b = AddListRow(*list, nullptr, line, i, 0);
                b->numberId = static_cast<std::uint16_t>(1000 + i++);
                b->objectFlags |= WOF_NON_SELECTABLE;
            }
            RelayoutList(*list);
        }
        w->numberId = SessionConfigurationWindow::kId;
        // The controller gets the focus here too, unlike after a refresh.
        w->FocusChatLine();
    }
}

std::vector<std::string> ChatLines() { return {g_chat.Lines().begin(), g_chat.Lines().end()}; }

void SetDisconnected(bool disconnected)
{
    // Set before the page, whose left button is "Reconnect" or "Create Session" by this flag. A
    // restored connection comes this way too and starts again on the sessions page.
    g_disconnected = disconnected;
    SetTitle(disconnected ? kDisconnectedTitle : kConnecting);
    // Whatever page was shown, the session is gone: page 0 offers the reconnect.
    if (IsOpen()) SetPage(LobbyPage::Sessions);
}

bool Disconnected() { return g_disconnected; }

std::string TitleText() { return IsOpen() ? g_title : std::string(); }

// Entry clicks and the session buttons act at once; the row counts for entries only. Everything
// else is posted to HandleCommand, so that it runs outside the button's callback.
void Press(int command, std::size_t row)
{
    MessageQueue* q = Queue();
    if (!IsOpen() || q == nullptr) return;
    // While the connection is down only the reconnect answers.
    if (g_disconnected) {
        if (command == kLobbyReconnect && g_page == LobbyPage::Sessions) q->Reconnect();
        return;
    }
    const bool controller = q->IsOwnPlayerController();
    switch (command) {
    case kLobbySideEntry:
        if (controller) AssignChosenPlayerToSide(row);
        return;
    case kLobbyPlayerEntry:
        if (controller) ChoosePlayer(row);
        return;
    case kLobbyBattlesetEntry:
        // The page is checked because g_first holds other things elsewhere, and the index would
        // then pick a row of the wrong kind.
        if (controller && g_page == LobbyPage::Battlesets) ChooseEntry(row, true);
        return;
    case kLobbyScenarioEntry:
        if (controller && g_page == LobbyPage::Scenarios) ChooseEntry(row, false);
        return;
    case kLobbySessionEntry: ChooseSession(row); return;
    case kLobbyCreateSession: OpenNewSessionDialog(); return;
    case kLobbyJoinSession: JoinChosenSession(); return;
    case kLobbyLeaveSession:
        // The sides are given back while the player is still in the session; joining session 0
        // then means leaving it.
        ReturnAssignedPlayers();
        q->SendClientJoinSession(0);
        SetPage(LobbyPage::Sessions);
        return;
    case kLobbyReconnect: return;
    default: PostCommand(command); return;
    }
}

void HandleCommand(int command)
{
    // Checked again although Press did so: the command may have waited in the event queue while
    // the page, the role or the connection changed.
    MessageQueue* q = Queue();
    if (!IsOpen() || q == nullptr || g_disconnected) return;
    const bool controller = q->IsOwnPlayerController();
    // Points into g_first, so its id has to be used before SetPage clears the rows.
    Row* chosen = ChosenRow();
    switch (command) {
    case kLobbyConfirmBattleset:
        if (!controller || chosen == nullptr || g_page != LobbyPage::Battlesets) return;
        // The scenarios page lists what belongs to this battleset, so it is set before the page
        // is.
        g_chosenBattleset = static_cast<std::int32_t>(chosen->id);
        q->PostSimMessage(MsgSelectBattleset(static_cast<std::int16_t>(g_chosenBattleset)));
        SetPage(LobbyPage::Scenarios);
        return;
    case kLobbyExit:
        if (g_page == LobbyPage::Sessions) ShowConfirmDialog("Exit Orvanel3", ExitConfirmed);
        return;
    case kLobbyDifficulty:
        if (controller) OpenDifficultyWindow();
        return;
    case kLobbyConfirmScenario:
        if (!controller || chosen == nullptr || g_page != LobbyPage::Scenarios) return;
        q->PostSimMessage(MsgSelectScenario(static_cast<std::int16_t>(chosen->id), 1));
        // The page opens without sides; they come with ShowScenarioSides, and the notice covers
        // the wait.
        SetPage(LobbyPage::Sides);
        notifier::ShowNotice(kNoticeWaitingForServer);
        return;
    case kLobbyBeginScenario: {
        if (!controller || g_page != LobbyPage::Sides) return;
        // A game nobody plays is what a double click on Select Scenario, which Begin Scenario replaces
        // on the same spot, would start: the sides come first.
        bool anySide = false;
        // Only players of this client's own session count. If its two players both have side 0 the
        // game is refused with a chat line; one of them on side 2 is enough to begin.
        for (const ClientData& d : q->PlayersSnapshot())
            anySide = anySide || (d.sessionId != 0 && d.sessionId == q->ClientSessionId() && d.sideId != 0);
        if (!anySide) {
            AddLobbyChatLine(kNoSideYet);
            return;
        }
        Session* s = CurrentSession();
        // With no current session the realism level is sent as 0.
        q->PostSimMessage(MsgBeginScenario(static_cast<std::uint16_t>(s != nullptr ? static_cast<std::uint16_t>(s->realismLevel) : 0)));
        CloseLobby();
        return;
    }
    case kLobbyBackToBattlesets:
        if (controller && g_page == LobbyPage::Scenarios) SetPage(LobbyPage::Battlesets);
        return;
    case kLobbyBackToScenarios:
        if (!controller || g_page != LobbyPage::Sides) return;
        ReturnAssignedPlayers();
        SetPage(LobbyPage::Scenarios);
        return;
    default: return;
    }
}

void SendChatLine(const std::string& text)
{
    if (MessageQueue* q = Queue(); q != nullptr && !g_disconnected)
        // The line as every chat line goes: the player's name before it, to everyone.
        q->PostSimMessage(MsgChat(text.substr(0, kChatLineLength).c_str(), false));
}

bool NewSessionDialogOpen() { return g_entryDialogOpen; }

void CreateSessionNamed(const std::string& name)
{
    MessageQueue* q = Queue();
    if (q == nullptr) return;
    // Shown before the request is posted, so the notice is up when the answer comes.
    notifier::ShowNotice(kNoticeWaitingForSessionCreation);
    q->PostSimMessage(MsgCreateSession(name.substr(0, kSessionNameLength), q->OwnName()));
}
}  // namespace lobby

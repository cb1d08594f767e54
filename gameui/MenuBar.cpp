/*
 * Builds the main menu bar, keeps its changing entries up to date and carries out its commands.
 * Build gives most items a command number as their value; a pick passes through DispatchCommand to
 * RunCommand, while Handle ties keys to some of the same actions. The server, editor and chat
 * hooks that shape the menus are read by Build, so they must be set before the bar is made or
 * rebuilt. g_bar holds the latest bar for the free functions. Entries of open windows share
 * command 1010 and are told apart by numberId, which is the window's id.
 */
#include "gameui/MenuBar.h"
#include "gameui/MissionWindows.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/SaveGame.h"
#include "Map/Legend_Window.h"
#include "Map/MapPrefs.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/PropertySetManager.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "uikit/UIButton.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "Map/Map_Window.h"
#include "Map/MapKeyCommand.h"
#include "gameui/ApplicationClose.h"
#include "common/DialogSpec.h"
#include "gameui/GameDialogs.h"
#include "gameui/RulesOfEngagementDialog.h"
#include "gameui/StatusWindow.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameBook.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PaletteFile.h"
#include "common/ResourceLoader.h"
#include "gameui/EndOfPlayWindows.h"
#include "gameui/FileRequester.h"
#include "gameui/InfoWindows.h"
#include "gameui/ScenarioTextWindow.h"
#include "gameui/Screenshots.h"
#include "gameui/ShowScenarioResults.h"
#include "gameui/SidesWindow.h"
#include "platform/Paths.h"
#include "gameui/SymbolSets.h"
#include "gameui/UI2SIDE.h"
#include "gameui/UnitAnimations.h"
#include "gameui/UnitStatusWindow.h"
#include "gameui/PlatformDisplay.h"
#include "gameui/Game2UI.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "gameui/WindowScheme.h"
#include "gameui/WaypointEditWindow.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UIOrders.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIMenu.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
Menu_Bar* g_bar = nullptr;
bool g_mapPointInfo = false;
bool g_showChanges = true;

std::string Label(std::uint32_t id) { return ResourceLoader::Load(id); }

bool ScenarioLoaded() { return IsMapLoaded(); }
// A session with a playback object is a replay. The commands that would give orders or change
// reference points test this first.
bool ReplayRunning()
{
    const Session* s = CurrentSession();
    return s && s->playback != nullptr;
}

UI_CALLBACK g_itemFunction = &Menu_Bar::DispatchCommand;  // the editors set theirs

// The command is stored as the button's value, which is where DispatchCommand finds it. An item
// with its own callback bypasses RunCommand, so its command can be 0. The default callback is
// taken at the moment the item is made.
UIW_POP_UP_ITEM* Item(const std::string& text, int command, UI_CALLBACK callback = nullptr)
{
    return new UIW_POP_UP_ITEM(text.c_str(), 0, BTF_NO_TOGGLE, callback ? callback : g_itemFunction, command);
}
UIW_POP_UP_ITEM* Item(std::uint32_t id, int command) { return Item(Label(id), command); }
UIW_POP_UP_ITEM* Separator() { return new UIW_POP_UP_ITEM; }
UIW_POP_UP_ITEM* Submenu(const std::string& text, std::initializer_list<UIW_POP_UP_ITEM*> items)
{
    auto* sub = new UIW_POP_UP_ITEM(text.c_str());
    for (UIW_POP_UP_ITEM* i : items) sub->menu.AddObject(i);
    return sub;
}

// Brings the window with that id to the front; false when there is none.
bool BringToFront(std::uint16_t id)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    UIW_WINDOW* w = FindWindowById(windows, id);
    if (!w) return false;
    // The window is already in the manager; adding it again is what moves it to the front.
    windows->AddWindow(w);
    return true;
}

int PauseItemFunction(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code == 1002) TogglePause();
    return code;
}

int MouseoverFunction(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code == 1002) CycleCursorReadout();
    return code;
}

// The front-most ordinary window: not the bar, not a menu, not one that refuses to close.
int CloseFrontWindowFunction(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return code;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) {
        // The bar, menus and temporary windows are passed over and the search goes on behind them.
        if (o->numberId == Menu_Bar::kId || dynamic_cast<UIW_POP_UP_MENU*>(o) || (o->advancedFlags & WOAF_TEMPORARY)) continue;
        // A locked window ends the search instead of being skipped, so a pick closes nothing that
        // lies behind it.
        if (o->advancedFlags & WOAF_LOCKED) return code;
        auto* w = static_cast<UIW_WINDOW*>(o);
        // The window has to leave the manager's list before it is deleted, or the list would keep
        // a dangling pointer.
        windows->RemoveWindow(w);
        delete w;
        return code;
    }
    return code;
}

// The exit is queued at the tail, so events already waiting are handled before it. The raw code
// marks it as a close of the application.
void PostExit()
{
    if (UI_EVENT_MANAGER* events = InterfaceEventManager())
        events->Put(UI_EVENT(UIEventCode::Exit, kApplicationCloseRawCode), kQueueTail);
}

// Replaces the extension of the scenario's path with .SAV. The dot counts only when it comes after
// the last slash: "dir.v2/battle.scn" and "dir.v2/battle" both become "dir.v2/battle.SAV", and the
// folder's own dot is left alone. An empty path saves nothing and shows no message.
void SaveUnderScenarioName()
{
    const Session* s = CurrentSession();
    if (!s) return;
    std::string name = s->filePath.substr(0, 255);
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    if (name.empty()) return;
    name += ".SAV";
    if (SaveGame(name)) PostGameSavedMessage(name);
    else PostGameMessage("Scenario Not Saved");
}

constexpr int kShiftKeys = 0x4 | 0x8;
}  // namespace

bool& MapPointInfoOn() { return g_mapPointInfo; }
bool& ShowChangesOn() { return g_showChanges; }

std::string ShowChangesText(bool on)
{
    return on ? ResourceLoader::LoadOr(0x7B0018, "Show ~Changes [ON]") : ResourceLoader::LoadOr(0x7B0044, "Show ~Changes [OFF]");
}

namespace {
// Walks the menu tree and changes the text of each leaf with that command. An item that has a
// submenu is searched but not renamed itself, even if its value matches.
void RetitleCommandItems(UIW_POP_UP_MENU& menu, int command, const std::string& text)
{
    for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
            if (item->menu.First()) RetitleCommandItems(item->menu, command, text);
            else if (item->value == command) item->SetText(text.c_str());
        }
}
}  // namespace

void SetShowChanges(bool on)
{
    // The flag changes even when there is no bar to retitle, so ShowChangesOn is right in either
    // case.
    g_showChanges = on;
    if (!g_bar || !g_bar->PullDowns()) return;
    const std::string text = ShowChangesText(on);
    for (UI_WINDOW_OBJECT* o = g_bar->PullDowns()->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* pullDown = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) RetitleCommandItems(pullDown->menu, 1009, text);
}

// Three pixels less than a text cell: a cell height of 20 gives 17. Without a display, or with a
// cell of 3 or less, it is 18. Handle uses the same value to fix the bar's regions.
int Menu_Bar::Height()
{
    const UI_DISPLAY* d = Kit().display;
    return d && d->cellHeight > 3 ? d->cellHeight - 3 : 18;
}

Menu_Bar::Menu_Bar(int width) : UIW_WINDOW(0, 0, width, Height(), 0, WOAF_LOCKED | WOAF_NO_MOVE | WOAF_NO_SIZE)
{
    numberId = kId;
    // The newest bar becomes the current one. It is set before Build, so code that Build calls can
    // already reach it through Current.
    g_bar = this;
    Build();
    SetMouseoverText(1);
}

Menu_Bar::~Menu_Bar()
{
    // If another bar has taken over by now, its pointer must survive the end of this one.
    if (g_bar == this) g_bar = nullptr;
}

Menu_Bar* Menu_Bar::Current() { return g_bar; }

// The bar keeps a pointer to an item inside its pull-downs. RebuildPullDowns deletes those and
// clears the pointer, so the item has to be registered again, which the editors' build hook can do
// while Build runs. The text function is kept.
void Menu_Bar::UseDatabaseStateItem(UIW_PULL_DOWN_ITEM* item, const char* (*text)(bool))
{
    m_databaseStateItem = item;
    m_databaseStateText = text;
}

void Menu_Bar::ShowDatabaseState(bool locked)
{
    if (m_databaseStateItem && m_databaseStateText) m_databaseStateItem->SetText(m_databaseStateText(locked));
}

namespace {
void (*g_serverStatus)() = nullptr;  // set: the server's form of the bar
void (*g_editorPullDowns)(UIW_PULL_DOWN_MENU&) = nullptr;  // set: the editors' pull-downs follow the game's
bool (*g_editorKeys)(int) = nullptr;
void (*g_openChat)() = nullptr;  // set: the client's "Chat Window" entry

int ChatWindowItemFunction(UI_WINDOW_OBJECT*, UI_EVENT&, int status)
{
    if (status != 1002 || g_openChat == nullptr) return 0;
    g_openChat();
    return 1002;
}
}

// Handle reads this hook at each key, but the menus take the server's form only at the next Build.
void Menu_Bar::UseServerForm(void (*showStatus)()) { g_serverStatus = showStatus; }

void Menu_Bar::UseEditorPullDowns(void (*build)(UIW_PULL_DOWN_MENU&)) { g_editorPullDowns = build; }

// The function gets the low 16 bits of the raw code and returns true when it has used the key. The
// bar then does nothing more with it.
void Menu_Bar::UseEditorKeys(bool (*key)(int)) { g_editorKeys = key; }

namespace {
std::string g_exitTitle;  // set once at start-up
}  // namespace
void Menu_Bar::UseExitTitle(const std::string& title) { g_exitTitle = title; }
std::string Menu_Bar::ExitTitle() { return g_exitTitle.empty() ? std::string("Exit Orvanel 3") : g_exitTitle; }

void Menu_Bar::UseChatWindowEntry(void (*open)()) { g_openChat = open; }
// Null brings back the game's own dispatcher. Items that exist already keep the callback they were
// made with. The choice also decides whether Build offers the rules of engagement item, because
// that is shown only with the game's dispatcher.
void Menu_Bar::UseEditorCommands(UI_CALLBACK itemFunction)
{
    g_itemFunction = itemFunction ? itemFunction : &Menu_Bar::DispatchCommand;
}

void Menu_Bar::Build()
{
    statusFlags |= WOS_GRAPHICS;
    m_pullDowns = new UIW_PULL_DOWN_MENU;
    // The server's form has two pull-downs and returns early. It makes no window menu and no
    // pause, map point or mouseover item, which is why the methods that use those test for null
    // first.
    if (g_serverStatus != nullptr) {
        auto* about = new UIW_PULL_DOWN_ITEM("*");
        about->menu.AddObject(Item("About Orvanel 3", 1056));
        m_pullDowns->AddObject(about);
        auto* exit = new UIW_PULL_DOWN_ITEM(Label(0x7B0026).c_str());
        exit->menu.AddObject(Item(0x7B002A, 1033));
        m_pullDowns->AddObject(exit);
        for (UI_WINDOW_OBJECT* o = m_pullDowns->First(); o; o = Next(o)) o->statusFlags |= WOS_GRAPHICS;
        AddObject(m_pullDowns);
        return;
    }
    auto* star = new UIW_PULL_DOWN_ITEM("*");
    for (UIW_POP_UP_ITEM* i : {Item("About Orvanel 3", 1056), Item("Tutorials", 1041), Separator(), Item(0x7B0023, 1014)})
        star->menu.AddObject(i);
    m_pullDowns->AddObject(star);

    auto* game = new UIW_PULL_DOWN_ITEM(Label(0x7B0026).c_str());
    for (UIW_POP_UP_ITEM* i : {Item(0x7B0027, 1001), Item("R&eOpen", 1079), Separator(), Item(0x7B0028, 1002),
                               Item(0x7B0029, 1000), Separator(), Item(0x7B0006, 1028), Separator(),
                               Item("&Resign", 1034), Separator(), Item(0x7B002A, 1033)})
        game->menu.AddObject(i);
    m_pullDowns->AddObject(game);

    auto* view = new UIW_PULL_DOWN_ITEM(Label(0x7B000E).c_str());
    m_pauseItem = Item(Label(0x7B0014), 0, PauseItemFunction);
    m_mapPointItem = Item(0x7B0017, 1004);
    m_mouseoverItem = Item("Mouseover Display [OFF]", 0, MouseoverFunction);
    auto* palettes = Submenu(Label(0x7B0031), {});
    // The five palette items share command 1015 and differ in numberId, 0 to 4, which RunCommand
    // passes on as the palette set. Their labels are consecutive resources, from 0x7B000F for 0 to
    // 0x7B0013 for 4.
    for (int k = 0; k < 5; ++k) {
        UIW_POP_UP_ITEM* p = Item(static_cast<std::uint32_t>(0x7B000F + k), 1015);
        p->numberId = static_cast<std::uint16_t>(k);
        palettes->menu.AddObject(p);
    }
    auto* colours = Submenu(Label(0x7B002E), {Item(0x7B002F, 10), Item(0x7B0030, 1008), palettes,
                                              Submenu(Label(0x7B0032), {Item(0x7B0033, 7), Item(0x7B0034, 9)}),
                                              Item(0x7B0035, 5), Item(0x7B0009, 21), Item(0x7B0036, 8)});
    auto* symbols = Submenu(Label(0x7B0038), {Item(0x7B0039, 1012), Item(0x7B003A, 1013)});
    // The editors keep command 1082 but offer no item for it.
    UIW_POP_UP_ITEM* rules = g_itemFunction == &Menu_Bar::DispatchCommand ? Item("Rules of Engagement", 1082) : nullptr;
    // The list holds a null in place of the rules item when the editors' dispatcher is set, so
    // each entry is tested before it is added.
    for (UIW_POP_UP_ITEM* i : {m_pauseItem, Item(0x7B0016, 6), Separator(), m_mapPointItem, m_mouseoverItem,
                               Item(0x7B0019, 1022), Item(0x7B0007, 1031), Separator(), colours, symbols, Separator(),
                               rules, Item(0x7B000B, 1024)})
        if (i) view->menu.AddObject(i);
    m_pullDowns->AddObject(view);

    auto* mission = new UIW_PULL_DOWN_ITEM("~Mission");
    for (UIW_POP_UP_ITEM* i : {Item("~Create Mission", 1035), Item("~Edit Mission", 1036), Separator(),
                               Item("~Add Reference Point", 1037), Item("~Move Reference Point", 1038),
                               Item("~Delete Reference Point  ", 1039)})
        mission->menu.AddObject(i);
    m_pullDowns->AddObject(mission);

    m_windowMenu = new UIW_PULL_DOWN_ITEM(Label(0x7B000D).c_str());
    auto* legend = Submenu("~Legend", {Item(0x7B001C, 1030), Item(0x7B001D, 1042), Item(0x7B001E, 1043), Item(0x7B001F, 1045)});
    auto* schemes = Submenu("Window Schemes", {Item("Load Scheme", 1059), Item("Save Scheme", 1060)});
    for (UIW_POP_UP_ITEM* i : {Item(0x7B001A, 1007), Item(0x7B001B, 1026), Item(0x7B002D, 1017), Item("Order of ~Battle", 1049),
                               Separator(), legend, Separator()})
        m_windowMenu->menu.AddObject(i);
    // This entry opens through its own callback; RunCommand has no case for 1062.
    if (g_openChat != nullptr) m_windowMenu->menu.AddObject(Item("Chat Window", 1062, ChatWindowItemFunction));
    for (UIW_POP_UP_ITEM* i : {Item(0x7B0020, 1011), Item(0x7B0003, 1032), Item(0x7B002C, 1016), Separator(), schemes, Separator(),
                               Item(Label(0x7B0002), 0, CloseFrontWindowFunction), Separator()})
        m_windowMenu->menu.AddObject(i);
    m_pullDowns->AddObject(m_windowMenu);
    // The editors add their pull-downs before the loop below, so these get the graphics flag too
    // and join the bar together with the game's.
    if (g_editorPullDowns) g_editorPullDowns(*m_pullDowns);
    for (UI_WINDOW_OBJECT* o = m_pullDowns->First(); o; o = Next(o)) o->statusFlags |= WOS_GRAPHICS;
    AddObject(m_pullDowns);
    UpdatePauseItem();
}

// Joins the pull-downs' titles with single spaces, in bar order. The cast relies on each child of
// the pull-down menu being a button.
std::string Menu_Bar::Titles() const
{
    std::string titles;
    for (UI_WINDOW_OBJECT* o = m_pullDowns->First(); o; o = Next(o)) {
        if (!titles.empty()) titles += ' ';
        titles += static_cast<UIW_BUTTON*>(o)->GetText(true);
    }
    return titles;
}

void Menu_Bar::UpdatePauseItem()
{
    // Without a pause item, as on the server's bar, the pause window below isn't opened either.
    if (!m_pauseItem) return;
    const std::string text = Label(TimeCompression().stopped ? 0x7B0014 : 0x7B0015);
    m_pauseItem->SetText(text.c_str());
    // With real time enforced a stopped clock is shown as the pause window, whose button restarts it.
    const Session* s = CurrentSession();
    if (TimeCompression().stopped && s && (static_cast<std::uint16_t>(s->realismLevel) & DifficultyWindow::kRealTimeEnforced) && IsMapLoaded())
        OpenPauseWindow();
}

// Throws the pull-downs away and builds them again from the present hooks and labels. What Build
// can't know is carried over by hand: the entries of open windows and the map point item's "on"
// text. The mouseover item starts again at [OFF].
void Menu_Bar::RebuildPullDowns()
{
    // The entries of open windows are the windows' own: they stay, in their order.
    std::vector<std::pair<std::uint16_t, std::string>> entries;
    if (m_windowMenu)
        for (UI_WINDOW_OBJECT* o = m_windowMenu->menu.First(); o; o = Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o); item && item->value == 1010)
                entries.emplace_back(static_cast<std::uint16_t>(item->numberId), item->GetText(false));
    if (m_pullDowns) {
        // Taken out of the bar before the delete, so the bar holds no pointer to freed items.
        RemoveObject(m_pullDowns);
        delete m_pullDowns;  // a menu still open leaves the screen with its item
    }
    // The items these point to went with the pull-downs. Build doesn't set all of them in the
    // server's form, so any left over would dangle.
    m_pullDowns = nullptr;
    m_windowMenu = nullptr;
    m_pauseItem = m_mapPointItem = m_mouseoverItem = nullptr;
    m_databaseStateItem = nullptr;
    Build();
    numberId = kId;
    SetMouseoverText(1);
    // Build labels this item for the "off" state, so a switched-on readout needs its other text
    // put back.
    if (m_mapPointItem && g_mapPointInfo) m_mapPointItem->SetText(Label(0x7B0043).c_str());
    if (m_windowMenu)
        for (const auto& [id, text] : entries) {
            UIW_POP_UP_ITEM* entry = Item(text, 1010);
            entry->numberId = id;
            m_windowMenu->menu.AddObject(entry);
        }
    numberId = kId;
}

void RebuildGameMenuBar()
{
    Menu_Bar* bar = Menu_Bar::Current();
    if (!bar) return;
    // Held to the end of the function, so a thread that takes the same lock can't meet the bar
    // while its pull-downs are gone or not yet placed.
    ThreadSafe guard(GlobalUILock());
    bar->RebuildPullDowns();
    // A bar that isn't on the screen needs no placing or drawing; its menus are simply ready for
    // when it is shown.
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows && bar->screenId) {
        windows->AddWindow(bar);
        // Placed afresh: the old pull-downs' row is still cut out of the bar's free area, so the new ones
        // would go into a second row below it.
        UI_EVENT create(UIEventCode::Create);
        bar->HandleEvent(create);
        UI_EVENT redisplay(UIEventCode::Redisplay);
        bar->HandleEvent(redisplay);
    }
}

void RefreshCompressionMenuEntry()
{
    Menu_Bar* bar = Menu_Bar::Current();
    const Arena* world = CurrentWorld();
    if (!bar || !bar->PauseItem() || !world) return;
    // Called after every update: the word is looked up again (a read of the resource file) only when
    // the clock paused or ran on, or the item is another or holds another text; it is set (and redrawn
    // when shown) only when it changes.
    static const UIW_POP_UP_ITEM* lastItem = nullptr;
    static bool lastPaused = false;
    static std::string lastLabel;
    UIW_POP_UP_ITEM* item = bar->PauseItem();
    const bool paused = world->GetTimeCompression() == 0;
    const std::string shown = item->GetText(false);
    // lastItem is compared but not dereferenced, because a rebuild may have deleted that item. If
    // a new item happens to get the same address, the comparison of the texts still notices a
    // different label.
    if (item == lastItem && paused == lastPaused && shown == lastLabel) return;
    const std::string label = Label(paused ? 0x7B0014 : 0x7B0015);
    if (shown != label) item->SetText(label.c_str());
    // No word yet (the resources not open): asked again next time.
    lastItem = label.empty() ? nullptr : item;
    lastPaused = paused;
    lastLabel = label;
}

// Tests two bits of the mode: 1 gives [OFF] and 2 gives [Lat/Lon]. With both set the second call
// wins, and with neither the text stays as it is.
void Menu_Bar::SetMouseoverText(int mode)
{
    if (!m_mouseoverItem) return;
    if (mode & 1) m_mouseoverItem->SetText("Mouseover Display [OFF]");
    if (mode & 2) m_mouseoverItem->SetText("Mouseover Display [Lat/Lon]");
}

// Puts a digit marked with ~ before the title of the main map and the first nine zoom maps: the
// main map gets 0, window 1000 gets 1 and window 1008 gets 9. From 1009 on, the title stands
// alone.
std::string WindowMenuEntryText(int windowId, const std::string& title)
{
    if (windowId == Map_Window::kMainMapId) return "~0 " + title;
    if (windowId >= 1000 && windowId <= 1008) return "~" + std::to_string(windowId - 999) + " " + title;
    return title;
}

// Looks for the title among the window's support objects and then among its children. The last one
// found is used, and a window without a title object gets an entry with empty text. The entry is
// filed under the window's numberId, so that must be set before the call.
void Menu_Bar::AddWindowMenuEntry(UIW_WINDOW& window)
{
    const char* title = "";
    for (UI_ELEMENT* e = window.supportList.First(); e; e = e->Next())
        if (auto* t = dynamic_cast<UIW_TITLE*>(static_cast<UI_WINDOW_OBJECT*>(e))) title = t->GetText();
    for (UI_WINDOW_OBJECT* o = window.First(); o; o = Next(o))
        if (auto* t = dynamic_cast<UIW_TITLE*>(o)) title = t->GetText();
    AddWindowMenuEntry(static_cast<std::uint16_t>(window.numberId), title);
}

void Menu_Bar::AddWindowMenuEntry(std::uint16_t windowId, const std::string& title)
{
    if (!m_windowMenu) return;  // the server's bar has no window menu
    UIW_POP_UP_ITEM* entry = Item(WindowMenuEntryText(windowId, title), 1010);
    entry->numberId = windowId;
    m_windowMenu->menu.AddObject(entry);
    // Adding the entry can alter the bar's own id, and CloseFrontWindowFunction recognises the bar
    // by it.
    numberId = kId;
    // A bar on the screen is added to the manager again after the change, which brings it to the
    // front. Before the bar is shown, the entry just waits in the menu.
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows && screenId) windows->AddWindow(this);
}

void Menu_Bar::RemoveWindowMenuEntry(std::uint16_t windowId)
{
    if (!m_windowMenu) return;
    for (UI_WINDOW_OBJECT* o = m_windowMenu->menu.First(); o; o = Next(o)) {
        auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o);
        if (!item || item->value != 1010 || item->numberId != windowId) continue;
        m_windowMenu->menu.RemoveObject(item);
        delete item;
        // The loop has to end here: o is the deleted item, and stepping on from it would read
        // freed memory.
        break;
    }
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager(); windows && screenId) windows->AddWindow(this);
}

// Sets the text exactly as given. A caller that wants the digit of a map window kept must pass the
// result of WindowMenuEntryText, not the bare title.
void Menu_Bar::SetWindowMenuEntryText(std::uint16_t windowId, const std::string& text)
{
    if (!m_windowMenu) return;
    for (UI_WINDOW_OBJECT* o = m_windowMenu->menu.First(); o; o = Next(o))
        if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o); item && item->value == 1010 && item->numberId == windowId)
            item->SetText(text.c_str());
}

// The work is in Handle, which has many return paths; wrapping it restores the id after each of
// them.
int Menu_Bar::HandleEvent(UI_EVENT& event)
{
    // The kit numbers new children from their window's own id: the window keeps its id.
    const int result = Handle(event);
    numberId = kId;
    return result;
}

int Menu_Bar::Handle(UI_EVENT& event)
{
    // The server's key is tried first, then the editors' function, then the bar's own list, so an
    // editor can take over a key that the bar would otherwise use. The low 16 bits of the raw code
    // identify the key.
    if (event.type == UIEventCode::Keyboard) {
        if (g_serverStatus != nullptr && (event.rawCode & 0xFFFF) == 0x1F13) {
            g_serverStatus();
            return 0;
        }
        if (g_editorKeys != nullptr && g_editorKeys(event.rawCode & 0xFFFF)) return 0;
        switch (event.rawCode & 0xFFFF) {
        case 0x2960:
            // During a replay the order is not given, yet the key still counts as handled.
            if (!ReplayRunning()) OrderSideWeaponsFree();
            return 0;
        case 0x2D00: ShowConfirmDialog(ExitTitle(), PostExit); return 0;
        case 0x2F82: ToggleAnimations(); return 0;
        case 0x3174: CycleCursorReadout(); return 0;
        // Stepping may stop or restart the clock, so the pause item's word is brought up to date
        // at once.
        case 0x4A2D: StepTimeCompression(-1); UpdatePauseItem(); return 0;
        case 0x4E2B: StepTimeCompression(1); UpdatePauseItem(); return 0;
        case 0x4C00:
        // The keys use the menu's own command, which keeps the flag and the item's text in step.
        case 0x7D35: RunCommand(1004); return 0;
        case 0x6800: TakeScreenshot(); return 0;
        case 0xE00D:
            SuspendTimeCompression();
            if (!TimeCompression().stopped) TimeCompression().dialogNesting = 0;
            return 0;
        case 0x8600: TogglePause(); return 0;
        default: break;
        }
        // Ctrl and Alt keys reach the bar from other windows: only its own accelerators count there.
        if (event.key.shiftState & kShiftKeys) return UIW_WINDOW::HandleEvent(event);
    }
    if (event.type == UIEventCode::Create || event.type == UIEventCode::Create2) {
        // One text line high, whatever the kit's least window height: the client area is what the
        // pull-downs leave of it, with no strip below them.
        const int result = UIW_WINDOW::HandleEvent(event);
        // The regions' edges are inclusive, hence the - 1: a height of 17 from row 0 ends at row
        // 16. This has to follow the base class's handling, which lays the bar out first.
        screenRegion.bottom = screenRegion.top + Height() - 1;
        relativeRegion.bottom = relativeRegion.top + Height() - 1;
        // The free area is rebuilt from the whole bar, and the pull-downs' region is then cut out
        // of it. Without the clearing, earlier pieces would stay in the list.
        clipList.DeleteAll();
        clipList.Add(new UI_REGION_ELEMENT(screenId, screenRegion));
        if (m_pullDowns) clipList.Split(m_pullDowns->screenRegion, screenId, false);
        return result;
    }
    if (event.type == UIEventCode::BecomeCurrent) {
        const std::string topic = ResourceLoader::Load(0x40003);
        SetHelpTopic(topic.empty() ? "Menu Bar" : topic.c_str());
    }
    return UIW_WINDOW::HandleEvent(event);
}

// The callback of the ordinary items. It acts on status 1002 and ignores others, so other events
// that reach the item don't run the command. The numberId goes along because commands 1010 and
// 1015 depend on it.
int Menu_Bar::DispatchCommand(UI_WINDOW_OBJECT* item, UI_EVENT&, int status)
{
    if (status != 1002) return 0;
    auto* button = dynamic_cast<UIW_BUTTON*>(item);
    if (!button) return 0;
    RunCommand(button->value, item->numberId, item);
    return 1002;
}

// Carries out a command from an item or a key. itemId matters for 1010, where it is a window's id,
// and for 1015, where it is the palette set; item is used by 1009 alone. Commands that need a
// loaded scenario check for it themselves, because the items stay selectable without one. An
// unknown number does nothing.
void Menu_Bar::RunCommand(int command, int itemId, UI_WINDOW_OBJECT* item)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    switch (command) {
    case 1002:
        // The main map's window stands for a running game here: without it there is nothing to
        // save.
        if (!IsWindowOpen(Map_Window::kMainMapId)) break;
        // A client asks its server, and only as the session's controller.
        if (missions::GetBuild() == missions::Build::Client) SendSaveGame({});
        else SaveUnderScenarioName();
        break;
    case 1000:
        // The configured list follows a "*", so a list of ".SAV" gives the filter "*.SAV", the
        // same as the default for an empty one. The chosen path is converted to the platform's
        // form before the save.
        if (ScenarioLoaded())
            OpenFileRequester(kRequestSaveAs, Game().saveGameList.empty() ? "*.SAV" : "*" + Game().saveGameList, Game().scenarioDir,
                              [](const std::string& path) { SaveGameFromRequester(plat::ToNativePath(path)); });
        break;
    case 1001:
        OpenFileRequester(kRequestLoadGame, Game().loadList, Game().scenarioDir,
                          [](const std::string& path) { LoadScenarioFromRequester(plat::ToNativePath(path)); });
        break;
    case 1056: OpenAboutWindow(); break;
    case 1016:
        if (ScenarioLoaded()) OpenScenarioText(ScenarioText_Window::kDescription);
        break;
    case 1032:
        if (ScenarioLoaded()) OpenScenarioText(ScenarioText_Window::kOrders);
        break;
    case 1034:
        // Resigning ends the scenario early: the evaluation says so.
        if (ScenarioLoaded()) ShowConfirmDialog("Resign", [] { ShowScenarioResults(1); });
        break;
    case 1004:
        g_mapPointInfo = !g_mapPointInfo;
        if (g_bar && g_bar->m_mapPointItem) g_bar->m_mapPointItem->SetText(Label(g_mapPointInfo ? 0x7B0043 : 0x7B0017).c_str());
        break;
    case 1010:
        // The item's numberId was set to the window's id when the entry was added. If that window
        // is gone, the pick does nothing.
        BringToFront(static_cast<std::uint16_t>(itemId));
        break;
    case 1011:
        if (!windows) break;
        // There is one message window at most: an open one is raised, and a new one is made only
        // when the search finds none.
        if (!BringToFront(Message_Window::kId)) windows->AddWindow(new Message_Window);
        break;
    case 1012:
    case 1013:
        SelectSymbolSet(command == 1012 ? 2 : 1);
        UpdateAllWindows(0);
        break;
    case 1014:
        // The menu this was picked from may still be on the screen. Temporary windows are closed
        // and the screen is drawn again first, so that they don't appear in the picture.
        CloseTemporaryWindows();
        MarkScreenDirty();
        RefreshScreen();
        TakeScreenshot();
        break;
    case 1015:
        LoadDefaultPaletteSet(itemId);
        if (UI_EVENT_MANAGER* events = InterfaceEventManager()) events->Put(UI_EVENT(UIEventCode::Redisplay), 0);
        break;
    case 1028:
        // The question protects a loaded scenario; with none loaded the front end opens straight
        // away.
        if (ScenarioLoaded()) ShowConfirmDialog("Load New Game", [] { OpenFrontEnd(); });
        else OpenFrontEnd();
        break;
    case 1033: ShowConfirmDialog(ExitTitle(), PostExit); break;
    case 1026:
        if (ScenarioLoaded()) OpenUnitStatusWindow();
        break;
    case 1017:
        if (ScenarioLoaded()) OpenPlatformDisplay(SelectedUnitIds(), SelectedUnitId());
        else OpenPlatformDisplay(std::nullopt, 0);
        break;
    case 1049:
        if (ScenarioLoaded()) OpenOrderOfBattleWindow();
        break;
    case 1059:
    case 1060:
        // Schemes have their own requester modes, so a typed name gets the scheme extension.
        OpenFileRequester(command == 1059 ? kRequestLoadScheme : kRequestSaveScheme, "*.SCH", Game().scenarioDir,
                          [command](const std::string& path) {
                              if (command == 1059) WindowScheme::Load(plat::ToNativePath(path));
                              else WindowScheme::Save(plat::ToNativePath(path));
                          });
        break;
    case 1079:
        if (const Session* s = CurrentSession(); s && !s->filePath.empty()) {
            // ShowConfirmDialog takes a plain function pointer, so the lambda can't capture the
            // path. The static copy also outlives this call, until the player answers.
            static std::string reopen;
            reopen = s->filePath;
            ShowConfirmDialog("Load New Game", [] { StartScenarioFile(reopen); });
        }
        break;
    case 1007:
        if (ScenarioLoaded()) OpenStatusWindow();
        break;
    case 6:
        if (ScenarioLoaded()) OpenTimeCompressionDialog();
        break;
    case 1024:
        if (ScenarioLoaded()) ShowExecutiveOfficerDialog();
        break;
    case 1082:
        if (ScenarioLoaded()) OpenRulesOfEngagementDialog();
        break;
    case 1042: OpenLegendDialog(37); break;
    case 1043: OpenLegendDialog(38); break;
    case 1045: OpenLegendDialog(39); break;
    case 5: ShowMapColorsDialog(); break;
    case 7: ShowWindowColorsDialog(); break;
    case 8: ShowUnitColorsDialog(); break;
    case 9: ShowWindowObjectColorsDialog(); break;
    case 21: ShowWeatherColorsDialog(); break;
    case 1030: OpenLegendWindow(); break;
    case 1035:
        if (ScenarioLoaded()) OpenCreateMissionDialog();
        break;
    case 1036:
        if (ScenarioLoaded()) OpenEditMissionWindow(0);
        break;
    case 10:
        OpenFileRequester(kRequestSavePalette, "*.pal", PaletteFolder(), [](const std::string& path) { SavePaletteAs(path); });
        break;
    case 1008:
        OpenFileRequester(kRequestLoadPalette, "*.pal", PaletteFolder(), [](const std::string& path) { LoadPaletteFile(path); });
        break;
    case 1021: OpenHelpBook(); break;
    case 1041: OpenHelpBook("TABLE OF CONTENTS", UIW_GAME_BOOK::kTutorialBase); break;
    case 1009:
        // This retitles the items on the bar; the flag has its new value when the text below is
        // chosen.
        SetShowChanges(!g_showChanges);
        // An item selected off the bar follows too.
        if (auto* button = dynamic_cast<UIW_BUTTON*>(item)) button->SetText(ShowChangesText(g_showChanges).c_str());
        break;
    case 1080:
        if (ScenarioLoaded()) ShowConfirmDialog("Save Mission Profiles", [] { SaveAllPropertySets(); });
        break;
    case 1081:
        if (ScenarioLoaded() && CurrentWorld() && CurrentWorld()->Sides().GetCurrentSide())
            ShowConfirmDialog("Join Mission Profiles", [] {
                // The side is looked up again: it may have gone while the dialog was open.
                if (Arena* world = CurrentWorld())
                    if (Side* side = world->Sides().GetCurrentSide()) side->operations.CopyParameterSetsForSide();
            });
        break;
    case 1022:
        // The selected unit of the player's network becomes the side's current unit.
        if (!ReplayRunning() && SelectedUnitId() && IsInPlayerNetwork(SelectedUnitId())) SelectCurrentUnitInOperations();
        break;
    case 1031:
        // The orders of the path point being edited.
        if (!ReplayRunning() && SelectedUnitId() && IsInPlayerNetwork(SelectedUnitId()) && EditedPathCurrent()) OpenWaypointEditWindow();
        break;
    case 1037: case 1038: case 1039: {
        // The next click on a map adds, moves or deletes a reference point of the player's side.
        if (ReplayRunning() || !ScenarioLoaded()) break;
        const Arena* world = CurrentWorld();
        const Side* side = world ? const_cast<Arena*>(world)->Sides().GetCurrentSide() : nullptr;
        // Adding needs only a side. Moving or deleting also needs the side to have reference
        // points and one of them to be selected.
        if (!side || (command != 1037 && (side->referencePoints.Count() == 0 || !SelectedRefPointId()))) break;
        // Nothing is changed yet: this only sets what the next map click will mean, 19 to add, 21
        // to move and 20 to delete. The message below must follow the same choice.
        MapClickMode() = command == 1037 ? 19 : command == 1038 ? 21 : 20;
        PostGameMessage(command == 1037   ? "Now click on spot to place this object."
                        : command == 1038 ? "Now click where the reference point goes."
                                          : "Now click on object to delete.");
        break;
    }
    default: break;
    }
}

// Asks for the opposite of the present state and then updates the item's word, which in turn may
// open the pause window. It does nothing without a bar or a loaded map, so the key has no effect
// before a game is running.
void TogglePause()
{
    if (!Menu_Bar::Current() || !IsMapLoaded()) return;
    RequestTimeCompression(!TimeCompression().stopped);
    Menu_Bar::Current()->UpdatePauseItem();
}

// Shows the text as a question and runs onConfirm from the dialog's callback. Only a plain
// function or a lambda without captures fits, so whatever the action needs must be looked up when
// it runs, or kept in a static as command 1079 does. A null function is allowed and does nothing.
void ShowConfirmDialog(const std::string& text, void (*onConfirm)())
{
    auto spec = NewDialogSpec(28, [onConfirm](DialogSpec&) {
        if (onConfirm) onConfirm();
    });
    ShowDialog(text, 28, std::move(spec), false);
}

void ToggleAnimations()
{
    // AnimationsOn returns a reference, so this flips the shared setting itself, and the message
    // then reports the new state.
    AnimationsOn() = !AnimationsOn();
    PostGameMessage(AnimationsOn() ? "Animations now ON" : "Animations now OFF");
}

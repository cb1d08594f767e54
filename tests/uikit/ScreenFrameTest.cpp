// The screen frame on the memory display: the menu bar and the message log from start-up, the window
// lookups and key routing, error reports in staff windows, closing a scenario's windows, the map
// refresh walk and the deferred window commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "Arena/ProgramSettings.h"
#include "Arena/TimeCompression.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "Map/Map_Window.h"
#include "gameui/AnimationWindow.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "support/ProgramTestData.h"
#include "gameui/MessageWindow.h"
#include "gameui/StaffWindow.h"
#include "gameui/UnitAnimations.h"
#include "gameui/UserEventQueue.h"
#include "gameui/WindowScheme.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIMenu.h"
#include "uikit/UIText.h"
#include "uikit/UIIcon.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "zephlib/Logger.h"

namespace {
// A plain window with an id that counts the events it was sent.
class Probe : public UIW_WINDOW {
public:
    Probe(std::uint16_t id, int left = 100, int top = 100, int width = 120, int height = 80) : UIW_WINDOW(left, top, width, height)
    {
        numberId = id;
        statusFlags |= WOS_GRAPHICS;  // pixels, not text cells
        ++alive;
    }
    ~Probe() override { --alive; }
    int HandleEvent(UI_EVENT& event) override
    {
        if (static_cast<int>(event.type) == 10101) ++refreshes;
        return UIW_WINDOW::HandleEvent(event);
    }
    int refreshes = 0;
    static inline int alive = 0;
};

class ScreenFrame : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.Usable());
        Start(640, 480);
    }
    void TearDown() override
    {
        RunUserEvents();
        DestroyInterface();
        StaffPlacement() = StaffWindowPlacement{};
        MapClickMode() = 0;
        SetWindowSchemePath("");
    }
    void Start(int width, int height)
    {
        InterfaceSettings settings;
        settings.width = width;
        settings.height = height;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, settings).displayReady);
        windows = InterfaceWindowManager();
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) ids.push_back(o->numberId);
        return ids;
    }
    void Drain()
    {
        bool taken = true;
        for (int i = 0; i < 50 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    static UI_EVENT Key(int raw, int shift = 0, int character = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {shift, character};
        return e;
    }
    Message_Window* Log() { return FindMessageWindow(windows); }

    MemoryGraphics library;
    ScriptedInputSource input;
    UI_WINDOW_MANAGER* windows = nullptr;
    programdata::CompiledResources texts;  // the menus read their labels from the game's texts
};
}  // namespace

TEST_F(ScreenFrame, TheLogComesFirstAndTheBarSecondAfterStartUp)
{
    EXPECT_EQ(Ids(), (std::vector<int>{2, 1}));
    Menu_Bar* bar = Menu_Bar::Current();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Titles(), "* Game View Mission Window");
    EXPECT_EQ(bar->relativeRegion.left, 0);
    EXPECT_EQ(bar->relativeRegion.right, 639);
    // Six text lines across the bottom.
    const int cell = Kit().display->cellHeight;
    EXPECT_EQ(Log()->relativeRegion.top, 480 - 6 * cell);
    EXPECT_EQ(Log()->relativeRegion.right, 639);
    // The bar refuses to close.
    windows->AddWindow(bar);
    UI_EVENT close(UIEventCode::CloseFront);
    windows->HandleEvent(close);
    EXPECT_EQ(Menu_Bar::Current(), bar);
}

TEST_F(ScreenFrame, PostedMessagesGoToTheTopOfTheLog)
{
    PostGameMessage("Loading Map...");
    PostGameMessage("Done Loading Scenario.");
    EXPECT_STREQ(Log()->Log().Text(), "Done Loading Scenario.\nLoading Map...\n");
    EXPECT_STREQ(Log()->TextView()->Text(), "Done Loading Scenario.\nLoading Map...\n");
    EXPECT_FALSE(PostToMessageWindow(nullptr, windows));
    EXPECT_FALSE(PostToMessageWindow("x", nullptr));
}

TEST_F(ScreenFrame, FindWindowByIdFrontFirstKeptOrLast)
{
    auto* back = new Probe(40);
    auto* front = new Probe(40);
    windows->AddWindow(back);
    windows->AddWindow(front);
    UIW_WINDOW* w = nullptr;
    EXPECT_TRUE(FindWindowById(windows, &w, 40));
    EXPECT_EQ(w, front);  // empty: the front-most
    w = back;
    EXPECT_TRUE(FindWindowById(windows, &w, 40));
    EXPECT_EQ(w, back);  // one of them: kept
    w = Log();
    EXPECT_TRUE(FindWindowById(windows, &w, 40));
    EXPECT_EQ(w, back);  // another window: the last match
    EXPECT_FALSE(FindWindowById(windows, &w, 41));
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(FindWindowById(nullptr, &w, 40));
}

TEST_F(ScreenFrame, KeysWithCtrlOrAltReachTheBar)
{
    UI_EVENT letter = Key(0x1E61, 0, 'a');
    EXPECT_EQ(RouteKeyToMenuBar(letter), 10);
    UI_EVENT ctrlTab = Key(0x0F09, 0x4);
    EXPECT_EQ(RouteKeyToMenuBar(ctrlTab), 1010);
    // Alt+X goes to the bar, which asks whether to exit.
    UI_EVENT altX = Key(0x2D00, 0x8);
    EXPECT_NE(RouteKeyToMenuBar(altX), 10);
}

TEST_F(ScreenFrame, AnErrorGoesToTheDebugLogAStaffWindowAndTheMessageLog)
{
    TempFolder dir{"errors"};
    const std::string logName = dir.File("debug.txt");
    Logger::InitializeTextLog(logName);
    SetDebugLogName(logName);
    ReportNonfatalError("first");
    ReportNonfatalError("second");
    SetDebugLogName("");
    Logger::Release(logName);
    const std::string debug = dir.Read("debug.txt");
    EXPECT_NE(debug.find("A Nonfatal Error ocurred:\r\n\r\n**** Error ****\r\nfirst\r\n"), std::string::npos) << debug;
    EXPECT_LT(debug.find("first"), debug.find("second"));
    std::vector<Staff_Window*> staff;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* s = dynamic_cast<Staff_Window*>(o)) staff.push_back(s);
    ASSERT_EQ(staff.size(), 2u);
    EXPECT_EQ(windows->First(), staff[0]);  // the newest in front
    EXPECT_EQ(staff[0]->relativeRegion.left, staff[1]->relativeRegion.left + 15);
    EXPECT_EQ(staff[0]->relativeRegion.top, staff[1]->relativeRegion.top + 10);
    EXPECT_NE(std::string(staff[0]->Text()).find("second"), std::string::npos);
    const std::string log = Log()->Log().Text();
    EXPECT_EQ(log.find("\n**** Error ****\nsecond\n"), 0u) << log;
    EXPECT_NE(log.find("first"), std::string::npos);
    // Real time while an alert is open; Esc closes the front one and frees its slot.
    UI_EVENT esc = Key(0x011B, 0, 27);
    staff[0]->HandleEvent(esc);
    Drain();
    int left = 0;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o)) left += o->numberId == Staff_Window::kId;
    EXPECT_EQ(left, 1);
    EXPECT_EQ(StaffPlacement().left, staff[1]->relativeRegion.left + 15);
}

TEST_F(ScreenFrame, AFatalErrorShowsTheReportAndPumpsUntilTheEnd)
{
    // The program's shutdown stands in for the exit: no leak report from the half-torn-down test.
    SetFatalExitHook([](int code) { std::_Exit(code); });
    EXPECT_EXIT(
        {
            Kit().eventManager->Put(UI_EVENT(UIEventCode::Exit, 11234), kQueueTail);
            FatalError("broken", windows);
        },
        testing::ExitedWithCode(100), "");
    EXPECT_EXIT(
        {
            SetFatalErrorAutoRun(true);
            FatalError("broken", windows);
        },
        testing::ExitedWithCode(100), "");
    // Before the windows: the caller's text and the notice that the program ends, not the whole report.
    EXPECT_EXIT(FatalError("early", nullptr), testing::ExitedWithCode(100), "^early\nOrvanel will now exit\\.\n$");
    SetFatalExitHook(nullptr);
}

TEST_F(ScreenFrame, ClosingTheGameWindowsKeepsBarLogAndNineAndEmptiesTheLog)
{
    for (int id : {3, 9, 11, 25, 26, 999, 1000, 30000}) windows->AddWindow(new Probe(static_cast<std::uint16_t>(id)));
    PostGameMessage("line");
    CloseGameWindows();
    std::vector<int> ids = Ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 9, 26, 999}));
    EXPECT_STREQ(Log()->Log().Text(), "");
}

TEST_F(ScreenFrame, AScenarioEndingWhileAPullDownIsOpenLeavesThePullDownToTheBar)
{
    // The pull-down's menu is part of the bar: closing it with the scenario's windows freed memory
    // the bar still owned.
    Menu_Bar* bar = Menu_Bar::Current();
    ASSERT_NE(bar, nullptr);
    UIW_POP_UP_MENU* menu = nullptr;
    for (UI_WINDOW_OBJECT* o = bar->PullDowns()->First(); o && !menu; o = UIW_WINDOW::Next(o))
        if (auto* item = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) {
            // As the item's Open does: the bar's own menu object goes on the screen.
            windows->AddWindow(&item->menu);
            menu = &item->menu;
        }
    ASSERT_NE(menu, nullptr);
    const auto open = [&] {
        for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
            if (o == menu) return true;
        return false;
    };
    ASSERT_TRUE(open());
    // Its id is whatever the kit gave it; one in the scenario's range is the case that broke.
    menu->numberId = 1000;
    CloseGameWindows();
    EXPECT_TRUE(open());
    EXPECT_EQ(Menu_Bar::Current(), bar);
}

TEST_F(ScreenFrame, UpdatingInClickMode7TouchesNothingAndAnimationsGoWithoutPersist)
{
    auto* core = new Probe(3);
    windows->AddWindow(core);
    MapClickMode() = 7;
    UpdateAllWindows(0);
    EXPECT_EQ(core->refreshes, 0);
    MapClickMode() = 2;
    UpdateAllWindows(0);
    EXPECT_EQ(core->refreshes, 1);
    Program().animationsPersist = true;
    windows->AddWindow(new Probe(11));
    UpdateAllWindows(0);
    EXPECT_TRUE(IsWindowOpen(11));
    Program().animationsPersist = false;
    UpdateAllWindows(0);
    EXPECT_FALSE(IsWindowOpen(11));
}

// The animation window is window 11 however the kit numbered its children: in front of the log it leaves
// the log its lines, and without "AnimationPersist" the next update takes it away. (It stood as window 2,
// the log's id: the game's lines went nowhere while it was open, and no update closed it.)
TEST_F(ScreenFrame, TheAnimationWindowIsWindow11InFrontOfTheLog)
{
    Program().animationsPersist = true;
    for (const std::uint16_t animation : {5, 2}) {
        ASSERT_TRUE(ShowAnimationWindow(animation));
        ASSERT_NE(Animation_Window::Current(), nullptr);
        EXPECT_EQ(Ids().front(), 11) << "in front, as window 11";
        EXPECT_EQ(FindWindowById(windows, Animation_Window::kWindowId), Animation_Window::Current());
        PostGameMessage("Halyard firing");
        ASSERT_NE(Log(), nullptr);
        EXPECT_EQ(std::string(Log()->Log().Text()).find("Halyard firing\n"), 0u);
        UpdateAllWindows(0);
        EXPECT_TRUE(IsWindowOpen(11));
    }
    Program().animationsPersist = false;
    UpdateAllWindows(0);
    EXPECT_FALSE(IsWindowOpen(11));
    EXPECT_EQ(Animation_Window::Current(), nullptr);
}

TEST_F(ScreenFrame, EscClosesTheLogAndTheWindowMenuBringsAnEmptyOne)
{
    PostGameMessage("old line");
    windows->AddWindow(Log());
    UI_EVENT esc = Key(0x011B, 0, 27);
    Log()->HandleEvent(esc);
    Drain();
    EXPECT_EQ(Log(), nullptr);
    Menu_Bar::RunCommand(1011);
    ASSERT_NE(Log(), nullptr);
    EXPECT_STREQ(Log()->Log().Text(), "");
    Menu_Bar::RunCommand(1011);  // a second one only brings it forward
    int logs = 0;
    for (int id : Ids()) logs += id == 2;
    EXPECT_EQ(logs, 1);
}

TEST_F(ScreenFrame, VTogglesAnimationsAndSaysSo)
{
    const bool before = AnimationsOn();
    AnimationsOn() = true;
    UI_EVENT v = Key(0x2F82, 0, 'v');
    Menu_Bar::Current()->HandleEvent(v);
    EXPECT_FALSE(AnimationsOn());
    EXPECT_EQ(std::string(Log()->Log().Text()).find("Animations now OFF\n"), 0u);
    Menu_Bar::Current()->HandleEvent(v);
    EXPECT_EQ(std::string(Log()->Log().Text()).find("Animations now ON\n"), 0u);
    AnimationsOn() = before;
}

TEST_F(ScreenFrame, ThePauseItemFollowsTheClock)
{
    Menu_Bar* bar = Menu_Bar::Current();
    TimeCompression().stopped = 1;
    bar->UpdatePauseItem();
    EXPECT_EQ(bar->PauseItem()->GetText(true), "Resume Game   F12");
    TimeCompression().stopped = 0;
    bar->UpdatePauseItem();
    EXPECT_EQ(bar->PauseItem()->GetText(true), "Pause Game    F12");
    ResetTimeCompression();
}

namespace {
// The label of the bar's item carrying that command (pull-downs and their sub-menus), "" when none.
std::string ItemText(UIW_WINDOW& menu, int command)
{
    for (UI_WINDOW_OBJECT* o = menu.First(); o; o = UIW_WINDOW::Next(o)) {
        if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o)) {
            if (item->value == command && item->GetText() && *item->GetText()) return item->GetText(true);
            if (std::string t = ItemText(item->menu, command); !t.empty()) return t;
        } else if (auto* pullDown = dynamic_cast<UIW_PULL_DOWN_ITEM*>(o)) {
            if (std::string t = ItemText(pullDown->menu, command); !t.empty()) return t;
        }
    }
    return {};
}
}  // namespace

TEST_F(ScreenFrame, ARebuiltBarHasTheClientsEntriesKeepsItsOpenWindowsAndTheMapPointTextAndClosesAnOpenMenu)
{
    Menu_Bar* bar = Menu_Bar::Current();
    const std::string titles = bar->Titles();
    auto* zoom = new Probe(1003);
    auto* title = new UIW_TITLE("Zoom");
    title->numberId = 1;
    zoom->AddObject(title);
    windows->AddWindow(zoom);
    bar->AddWindowMenuEntry(*zoom);
    Menu_Bar::RunCommand(1004);  // map point info on: its item says so
    const std::string mapPoint = ItemText(*bar->PullDowns(), 1004);
    // A pull-down open on the screen while its items are replaced.
    auto* open = dynamic_cast<UIW_PULL_DOWN_ITEM*>(bar->PullDowns()->First());
    ASSERT_NE(open, nullptr);
    windows->AddWindow(&open->menu);
    ASSERT_EQ(ItemText(*bar->PullDowns(), 1062), "");
    Menu_Bar::UseChatWindowEntry(+[] {});

    const UI_REGION row = bar->PullDowns()->screenRegion;

    RebuildGameMenuBar();
    EXPECT_EQ(Menu_Bar::Current(), bar);
    EXPECT_EQ(bar->numberId, Menu_Bar::kId);
    EXPECT_EQ(bar->Titles(), titles);
    const UI_REGION again = bar->PullDowns()->screenRegion;
    EXPECT_EQ(again.top, row.top) << "the new pull-downs stand in the bar's one row";
    EXPECT_EQ(again.bottom, row.bottom);
    EXPECT_EQ(again.left, row.left);
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        EXPECT_FALSE(dynamic_cast<UIW_POP_UP_MENU*>(o)) << "no menu of the old pull-downs is left on the screen";
    EXPECT_EQ(ItemText(*bar->PullDowns(), 1034), "Resign");
    EXPECT_EQ(ItemText(*bar->PullDowns(), 1062), "Chat Window");
    EXPECT_EQ(ItemText(*bar->PullDowns(), 1059), "Load Scheme");
    EXPECT_EQ(ItemText(*bar->PullDowns(), 1060), "Save Scheme");
    EXPECT_EQ(ItemText(*bar->PullDowns(), 1004), mapPoint);
    auto* entry = dynamic_cast<UIW_POP_UP_ITEM*>(bar->WindowMenu()->menu.Last());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(true), "4 Zoom");
    EXPECT_EQ(entry->numberId, 1003);
    Menu_Bar::RunCommand(1010, 1003);
    EXPECT_EQ(windows->First(), zoom);

    Menu_Bar::UseChatWindowEntry(nullptr);
    Menu_Bar::RunCommand(1004);
}

TEST_F(ScreenFrame, WindowMenuEntriesNameTheirWindows)
{
    Menu_Bar* bar = Menu_Bar::Current();
    auto* zoom = new Probe(1003);
    auto* title = new UIW_TITLE("Zoom");
    title->numberId = 1;  // numbered children leave the window's id alone
    zoom->AddObject(title);
    windows->AddWindow(zoom);
    bar->AddWindowMenuEntry(*zoom);
    UIW_POP_UP_ITEM* entry = dynamic_cast<UIW_POP_UP_ITEM*>(bar->WindowMenu()->menu.Last());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(true), "4 Zoom");
    EXPECT_EQ(entry->numberId, 1003);
    windows->AddWindow(Log());
    Menu_Bar::RunCommand(1010, 1003);
    EXPECT_EQ(windows->First(), zoom);
    bar->RemoveWindowMenuEntry(1003);
    EXPECT_NE(bar->WindowMenu()->menu.Last(), entry);
}

TEST_F(ScreenFrame, UserEventsRunInOrderAndCloseAWindowOnce)
{
    EXPECT_EQ(CreateUserEvent(8), nullptr);
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}) EXPECT_NE(CreateUserEvent(kind), nullptr) << kind;

    auto scheme = CreateUserEvent(kUserEventWindowScheme);
    scheme->SetFlagParam(2, 1);
    UserEventQueue::Instance().Post(*scheme);
    scheme.reset();  // the queue holds its own copy
    RunUserEvents();
    EXPECT_TRUE(WindowSchemeEnabled());

    // A window that asked to be closed and was closed by other means is not deleted twice, and a new
    // window at the same address is left alone.
    auto* self = new Probe(30);
    windows->AddWindow(self);
    auto close = CreateUserEvent(kUserEventWindowClose);
    close->SetPointerParam(3, self);
    UserEventQueue::Instance().Post(*close);
    UserEventQueue::Instance().Post(*close);
    windows->RemoveWindow(self);
    delete self;
    auto* other = new Probe(31);
    windows->AddWindow(other);
    RunUserEvents();
    EXPECT_TRUE(IsWindowOpen(31));
    EXPECT_TRUE(UserEventQueueEmpty());

    auto* target = new Probe(32);
    windows->AddWindow(target);
    close->SetPointerParam(3, target);
    UserEventQueue::Instance().Post(*close);
    UserEventQueue::Instance().Post(*close);
    const int before = Probe::alive;
    RunUserEvents();
    EXPECT_EQ(Probe::alive, before - 1);
    EXPECT_FALSE(IsWindowOpen(32));
}

TEST_F(ScreenFrame, TheMessageLogTravelsInTheInterfaceSection)
{
    PostGameMessage("Done Loading Scenario.");
    PostGameMessage("Contact gained");
    InterfaceLayout layout;
    TakeMessageLogRecord(layout);
    ASSERT_TRUE(layout.messageLog);
    EXPECT_EQ(layout.messageLog->text, "Contact gained\n");
    EXPECT_NE(std::string(Log()->Log().Text()).find("Done Loading Scenario."), std::string::npos);  // the live log keeps it
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, layout));
    Log()->Clear();
    PostGameMessage("Loading Interface...");
    InterfaceLayout loaded;
    ByteReader r(w.Data());
    ASSERT_TRUE(LoadInterfaceSection(r, loaded));
    ApplyInterfaceLayoutWindows(loaded);
    EXPECT_STREQ(Log()->Log().Text(), "Contact gained\nLoading Interface...\n");
    EXPECT_EQ(windows->First(), Log());
}

TEST_F(ScreenFrame, TheLogMinimizesToItsIconAndScrollsItsLines)
{
    Message_Window* log = Log();
    const UI_REGION open = log->relativeRegion;
    ASSERT_NE(log->TextView()->verticalScrollBar, nullptr);
    // Twenty lines in a six-line window: the scroll bar is told there is more than shows.
    for (int i = 0; i < 20; ++i) PostGameMessage("Line " + std::to_string(i));
    auto* bar = static_cast<UIW_SCROLL_BAR*>(log->TextView()->verticalScrollBar);
    EXPECT_GT(bar->maximum, bar->showing);
    // Down the right side of the text, the lines left of it.
    const UI_REGION& b = bar->screenRegion;
    EXPECT_LE(b.right, log->screenRegion.right);
    EXPECT_GT(b.left, log->screenRegion.right - 30);
    EXPECT_GT(b.bottom - b.top, 40);
    EXPECT_LT(log->TextView()->clipList.First()->region.right, b.left);

    // Minimized: the window is its icon, at the bottom left, with the picture drawn; lines still arrive.
    UI_EVENT minimize(UIEventCode::Minimize);
    minimize.data = static_cast<UI_WINDOW_OBJECT*>(log);
    log->HandleEvent(minimize);
    ASSERT_TRUE(log->IsMinimized());
    const auto* icon = static_cast<const UIW_ICON*>(log->Icon());
    ASSERT_TRUE(icon->HasImage());
    EXPECT_EQ(log->screenRegion.left, 0);
    EXPECT_LE(log->screenRegion.bottom, 479);
    EXPECT_GT(log->screenRegion.top, 400);
    EXPECT_EQ(icon->screenRegion.left, log->screenRegion.left);
    // The picture's frame (colour 15) at its fifth row and column.
    UI_EVENT redraw(UIEventCode::Redisplay);
    log->HandleEvent(redraw);
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    EXPECT_EQ(library.GetPixel(back, icon->imageBox.left + 5, icon->imageBox.top + 4), 15);
    PostGameMessage("While minimized");
    UI_EVENT restore(UIEventCode::Restore);
    restore.data = static_cast<UI_WINDOW_OBJECT*>(log);
    log->HandleEvent(restore);
    EXPECT_FALSE(log->IsMinimized());
    EXPECT_EQ(log->relativeRegion.top, open.top);
    EXPECT_EQ(std::string(log->Log().Text()).find("While minimized\n"), 0u);

    // A minimized log travels minimized in the interface section, its icon where it was.
    log->HandleEvent(minimize);
    const MessageLogRecord saved = log->Record();
    EXPECT_TRUE(saved.minimized);
    EXPECT_EQ(saved.top, open.top);
    log->HandleEvent(restore);
    MessageLogRecord moved = saved;
    moved.iconLeft = 300;
    log->Apply(moved);
    EXPECT_TRUE(log->IsMinimized());
    EXPECT_EQ(log->screenRegion.left, 300);
    EXPECT_EQ(log->restoreRegion.top, open.top);
    log->HandleEvent(restore);
    EXPECT_EQ(log->relativeRegion.left, 0);
    EXPECT_EQ(log->relativeRegion.bottom, 479);
}

TEST_F(ScreenFrame, APostedLineDrawsTheLogAsAWholeRedrawWould)
{
    Message_Window* log = Log();
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    auto pixels = [&] {
        std::vector<int> p;
        const UI_REGION& r = log->screenRegion;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) p.push_back(library.GetPixel(back, x, y));
        return p;
    };
    for (int i = 0; i < 40; ++i) {
        PostGameMessage("Contact " + std::to_string(i) + " gained: surface vessel bearing 045, range 18 nm");
        if (i % 13 != 0) continue;
        const std::vector<int> posted = pixels();
        UI_EVENT redraw(UIEventCode::Redisplay);
        log->HandleEvent(redraw);
        EXPECT_EQ(posted, pixels()) << "after line " << i;
    }
}

TEST_F(ScreenFrame, SchemesKeepFractionsRightEdgesAndZoomRanks)
{
    TempFolder dir{"schemes"};
    DestroyInterface();
    Start(1024, 768);
    auto* status = new Probe(4, 1024 - 300, 22, 300, 30);  // against the right edge
    auto* zoomA = new Probe(1002, 10, 100, 200, 150);
    auto* zoomB = new Probe(1005, 300, 100, 200, 150);
    for (Probe* p : {status, zoomA, zoomB}) windows->AddWindow(p);
    Message_Window* log = Log();
    windows->RemoveWindow(log);
    log->relativeRegion = {0, 600, 1023, 767};
    windows->AddWindow(log);
    ASSERT_TRUE(WindowScheme::Save(dir.File("my.sch")));
    DestroyInterface();

    Start(800, 600);
    auto* status2 = new Probe(4, 0, 22, 300, 30);
    auto* zoomC = new Probe(1007, 0, 0, 100, 100);
    auto* zoomD = new Probe(1008, 0, 0, 100, 100);
    for (Probe* p : {status2, zoomC, zoomD}) windows->AddWindow(p);
    ASSERT_TRUE(WindowScheme::Load(dir.File("my.sch")));
    EXPECT_EQ(Log()->relativeRegion.top, 600 * 600 / 768);
    EXPECT_EQ(Log()->relativeRegion.right, 799);
    EXPECT_EQ(status2->relativeRegion.right, 799);  // anchored right, width kept
    EXPECT_EQ(status2->relativeRegion.right - status2->relativeRegion.left, 299);
    EXPECT_EQ(zoomC->relativeRegion.left, 10 * 800 / 1024);   // the first zoom window by rank
    EXPECT_EQ(zoomD->relativeRegion.left, 300 * 800 / 1024);  // the second
    EXPECT_NEAR(zoomD->relativeRegion.right - zoomD->relativeRegion.left, 199 * 800 / 1024, 1);
    // Windows that are not open are not opened; a short file applies what it holds.
    DestroyInterface();
    Start(800, 600);
    ASSERT_TRUE(WindowScheme::Load(dir.File("my.sch")));
    EXPECT_FALSE(IsWindowOpen(4));
    EXPECT_FALSE(IsWindowOpen(1000));
    const std::string bytes = dir.Read("my.sch");
    dir.Write("short.sch", bytes.substr(0, bytes.size() / 2));
    WindowScheme::Load(dir.File("short.sch"));
    EXPECT_EQ(Ids().size(), 2u);
}

namespace {
/// One scheme record: id, minimized mark, window edges and icon edges as fractions of the screen.
std::string SchemeRecord(std::uint16_t id, bool minimized, std::array<float, 4> edges, std::array<float, 4> icon = {})
{
    ByteWriter w;
    w.u16(id);
    w.u8(minimized ? 0x80 : 0);
    for (float f : edges) w.f32(f);
    for (float f : icon) w.f32(f);
    return w.Data();
}
}  // namespace

TEST_F(ScreenFrame, SchemeWindowsEndOnTheScreenAtTheKitsLeastSizeAndMinimizeAsSaved)
{
    auto* form = new Probe(30001, 50, 260, 200, 120);
    windows->AddWindow(form);
    struct Case {
        const char* what;
        std::uint16_t id;
        std::array<float, 4> edges;
    };
    // Regions narrower or lower than the kit lets a window be, against the right or bottom edge: the kit
    // grows them when they are put back, so they must be moved onto the screen at that size.
    for (const Case& c : {Case{"narrow at the right edge", 30000, {0.9f, 0.5f, 1.0f, 0.7f}},
                          Case{"low at the bottom", 2, {0.1f, 1.01f, 0.5f, 1.05f}},
                          Case{"a point in the corner", 2, {1.0f, 1.0f, 1.0f, 1.0f}}}) {
        const std::string bytes = SchemeRecord(c.id, false, c.edges);
        ByteReader r(bytes);
        WindowScheme::Apply(r);
        for (UIW_WINDOW* w : {static_cast<UIW_WINDOW*>(form), static_cast<UIW_WINDOW*>(Log())}) {
            const UI_REGION& g = w->relativeRegion;
            EXPECT_TRUE(g.left >= 0 && g.top >= 0 && g.right <= 639 && g.bottom <= 479)
                << c.what << ": " << w->numberId << " at " << g.left << "," << g.top << "-" << g.right << "," << g.bottom;
            EXPECT_GE(g.right - g.left, 79) << c.what;
        }
    }
    // A record saved minimized minimizes the window; its restored place is the record's.
    const std::string minimized = SchemeRecord(30000, true, {0.25f, 0.25f, 0.75f, 0.75f});
    ByteReader r(minimized);
    WindowScheme::Apply(r);
    EXPECT_TRUE(form->IsMinimized());
    EXPECT_EQ(form->restoreRegion.left, 160);
    EXPECT_EQ(form->restoreRegion.bottom, 359);
    // Written back and applied again it stays minimized, and a record not minimized restores it.
    ByteWriter again;
    WindowScheme::Write(again);
    ByteReader back(again.Data());
    WindowScheme::Apply(back);
    EXPECT_TRUE(form->IsMinimized());
    EXPECT_EQ(form->restoreRegion.left, 160);
    const std::string restored = SchemeRecord(30000, false, {0.25f, 0.25f, 0.75f, 0.75f});
    ByteReader open(restored);
    WindowScheme::Apply(open);
    EXPECT_FALSE(form->IsMinimized());
    EXPECT_EQ(form->relativeRegion.right, 479);
    // A window without an icon is written with the icon region of its top left corner, ten cells wide
    // and the cell less its spacing, plus 6, high: (160, 120)-(240, 143) here.
    ByteWriter plain;
    WindowScheme::Write(plain);
    ByteReader rec(plain.Data());
    bool found = false;
    for (std::uint16_t id = rec.u16(); rec.ok() && id != 0; id = rec.u16()) {
        rec.u8();
        float f[8];
        for (float& v : f) v = rec.f32();
        if (id != 30000) continue;
        found = true;
        EXPECT_EQ(static_cast<int>(f[4] * 640 + 0.5f), 160);
        EXPECT_EQ(static_cast<int>(f[5] * 480 + 0.5f), 120);
        EXPECT_EQ(static_cast<int>(f[6] * 640 + 0.5f), 160 + 10 * 8);
        EXPECT_EQ(static_cast<int>(f[7] * 480 + 0.5f), 120 + 21 - 4 + 6);
    }
    EXPECT_TRUE(found);
}

// The ini's "Animations" reaches the display as it starts: off, none plays (a run nobody watches is not
// held up by them); on by default, and each start begins from the setting, not from the last toggle.
TEST_F(ScreenFrame, TheAnimationsSettingIsTheDisplaysFromItsStart)
{
    for (const bool on : {false, true}) {
        DestroyInterface();
        AnimationsOn() = !on;
        InterfaceSettings settings;
        settings.animations = on;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, settings).displayReady);
        windows = InterfaceWindowManager();
        EXPECT_EQ(AnimationsOn(), on);
    }
    DestroyInterface();
    AnimationsOn() = false;
    Start(640, 480);
    EXPECT_TRUE(AnimationsOn());
}

TEST_F(ScreenFrame, PlainKeysReachTheBarThroughAMapNotThroughTheLog)
{
    const bool before = AnimationsOn();
    AnimationsOn() = true;
    UI_EVENT v = Key(0x2F82, 0, 'v');
    ASSERT_EQ(windows->First()->numberId, 2);
    windows->HandleEvent(v);  // the log handles a plain letter itself
    EXPECT_TRUE(AnimationsOn());
    auto* map = new Map_Window(10, 40, 200, 150, false, 7, 0, 0);
    windows->AddWindow(map);
    ASSERT_EQ(windows->First(), map);
    EXPECT_EQ(windows->HandleEvent(v), 0);
    EXPECT_FALSE(AnimationsOn());
    EXPECT_EQ(std::string(Log()->Log().Text()).find("Animations now OFF\n"), 0u);
    AnimationsOn() = before;
}

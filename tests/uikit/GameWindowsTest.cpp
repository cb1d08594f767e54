// The game interface's windows on the memory display. The Order of Battle window shows the game's
// notes, edits go back to the session, Esc closes it, the right button does nothing; its placement
// travels in the interface section. The playback controls run the replay's commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "DisplayFixture.h"
#include "gameui/FrontEndWindow.h"
#include "gameui/GameBook.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/Game2UICommands.h"
#include "gameui/GameErrors.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/MenuBar.h"
#include "gameui/PlaybackControls.h"
#include "gameui/StaffWindow.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIButton.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/UserEventQueue.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIMouse.h"
#include "uikit/UIWindowManager.h"

namespace {
class OrderOfBattle : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        SetCurrentSession(&session);
        session.orderOfBattleNotes = "Convoy sails at dawn";
    }
    void TearDown() override
    {
        CloseOrderOfBattleWindow();
        SetCurrentSession(nullptr);
        DestroyInterface();
    }
    static UI_EVENT Key(int raw, int character)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {0, character};
        return e;
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    Session session;
};
}  // namespace

TEST_F(OrderOfBattle, EditsGoToTheSessionAndEscClosesTheWindow)
{
    OrderOfBattle_Window* w = OpenOrderOfBattleWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(OpenOrderOfBattleWindow(), w);  // one window: opening again brings it forward
    EXPECT_STREQ(w->Notes().Text(), "Convoy sails at dawn");
    EXPECT_EQ(w->Placement().width, OrderOfBattle_Window::kWidth);
    UI_EVENT end = Key(0x4FE0, 0);
    w->HandleEvent(end);
    for (char c : std::string(" (2)")) {
        UI_EVENT k = Key(c, c);
        w->HandleEvent(k);
    }
    EXPECT_EQ(session.orderOfBattleNotes, "Convoy sails at dawn (2)");

    UI_EVENT right(UIEventCode::Mouse, 0x2200);
    right.position = {w->screenRegion.left + 40, w->screenRegion.top + 40};
    EXPECT_EQ(w->HandleEvent(right), -2);

    // F11: the window's help topic.
    CommandRecord().clear();
    UI_EVENT f11 = Key(0x8500, 0);
    w->HandleEvent(f11);
    EXPECT_STREQ(CurrentHelpTopic(), "Order of Battle");
    EXPECT_EQ(CommandRecord(), std::vector<std::string>{"OpenHelpBook Order of Battle"});
    UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current();  // the book opens too, in front
    ASSERT_NE(book, nullptr);
    UI_EVENT bookEsc = Key(0x011B, 27);
    book->HandleEvent(bookEsc);
    bool closed = false;
    for (int i = 0; i < 10 && UIW_GAME_BOOK::Current(); ++i) ProcessNextUIEvent(&closed);
    EXPECT_EQ(UIW_GAME_BOOK::Current(), nullptr);
    EXPECT_EQ(session.orderOfBattleNotes, "Convoy sails at dawn (2)");
    CommandRecord().clear();

    UI_EVENT esc = Key(0x011B, 27);
    w->HandleEvent(esc);
    bool taken = false;
    for (int i = 0; i < 10 && OrderOfBattle_Window::Current(); ++i) ProcessNextUIEvent(&taken);
    EXPECT_EQ(OrderOfBattle_Window::Current(), nullptr);
    EXPECT_EQ(session.orderOfBattleNotes, "Convoy sails at dawn (2)");
}

TEST_F(OrderOfBattle, ThePlacementTravelsInTheInterfaceSectionAndStaysOnScreen)
{
    InterfaceLayout saved;
    saved.orderOfBattle = WindowPlacement{30, 40, 300, 200};
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, saved));
    InterfaceLayout loaded;
    ByteReader r(w.Data());
    ASSERT_TRUE(LoadInterfaceSection(r, loaded));
    ASSERT_TRUE(loaded.orderOfBattle.has_value());
    EXPECT_EQ(loaded.orderOfBattle->left, 30);
    EXPECT_EQ(loaded.orderOfBattle->height, 200);
    ByteReader cut(std::string_view(w.Data()).substr(0, w.Size() - 16 - 3));
    InterfaceLayout none;
    EXPECT_FALSE(LoadInterfaceSection(cut, none));

    const WindowPlacement far{60000, 60000, 300, 200};
    OrderOfBattle_Window* win = OpenOrderOfBattleWindow(&far);
    ASSERT_NE(win, nullptr);
    EXPECT_LE(win->Placement().left + win->Placement().width, InterfaceDisplay()->columns);
    EXPECT_LE(win->Placement().top + win->Placement().height, InterfaceDisplay()->lines);
    // Closing the game's screens closes it, its notes kept, and shows the busy pointer.
    ASSERT_NE(Orvanel_Mouse::global, nullptr);
    SendDeviceEvent(1296, kMouseDevice);
    ASSERT_EQ(Orvanel_Mouse::global->image, 1296);
    ResetScenarioUI();
    EXPECT_EQ(OrderOfBattle_Window::Current(), nullptr);
    EXPECT_EQ(session.orderOfBattleNotes, "Convoy sails at dawn");
    EXPECT_EQ(Orvanel_Mouse::global->image, 1298);
}

namespace {
/// The controls' button with this label (hot-key markers removed).
UIW_BUTTON* FindButton(UIW_WINDOW& w, const std::string& label)
{
    for (UI_WINDOW_OBJECT* o = w.First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->GetText(true) == label) return b;
    return nullptr;
}
}  // namespace

TEST_F(OrderOfBattle, PlaybackControlsDriveTheReplay)
{
    session.replayPlayback = 1;
    UIVCRControl* w = OpenPlaybackControls();
    ASSERT_NE(w, nullptr);
    struct Case { const char* label; Session::PlaybackMode mode; std::uint8_t direction; };
    const Case cases[] = {
        {"Play", Session::PlaybackMode::Play, 1},       {"Reverse", Session::PlaybackMode::Play, 0},
        {"Fast Forward", Session::PlaybackMode::Fast, 1}, {"Rewind", Session::PlaybackMode::Fast, 0},
        {"Pause", Session::PlaybackMode::Paused, 0},     {"Forward Step", Session::PlaybackMode::Paused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UIW_BUTTON* b = FindButton(*w, c.label);
        ASSERT_NE(b, nullptr);
        UI_EVENT e(UIEventCode::LeftRelease);
        b->callback(b, e, 1002);
        EXPECT_EQ(session.playbackMode, c.mode);
        EXPECT_EQ(session.playbackDirection, c.direction);
    }
    EXPECT_FALSE(session.closing);
    UIW_BUTTON* end = FindButton(*w, "End Playback");
    ASSERT_NE(end, nullptr);
    UI_EVENT e(UIEventCode::LeftRelease);
    end->callback(end, e, 1002);
    EXPECT_TRUE(session.closing);
    EXPECT_EQ(UIVCRControl::Current(), w) << "not closed inside its own click";
    // The queued stop closes the replay's windows and opens the start screen.
    RunUserEvents();
    EXPECT_EQ(UIVCRControl::Current(), nullptr);
    EXPECT_NE(CurrentFrontEnd(), nullptr);
}

TEST_F(OrderOfBattle, PlaybackControlsAreOneWindowAtTheTopLeftAndPlayAfterReversePauseGoesForward)
{
    session.replayPlayback = 1;
    UIVCRControl* w = OpenPlaybackControls();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(OpenPlaybackControls(), w);
    EXPECT_EQ(w->numberId, UIVCRControl::kId);
    const UI_REGION& r = w->screenRegion;
    // At the left under the bar: the map's middle stays in sight, the status bar keeps the top right.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, std::min(Menu_Bar::kTopStrip, InterfaceDisplay()->lines - UIVCRControl::kHeight));
    for (const char* label : {"Reverse", "Pause", "Play"}) {
        UIW_BUTTON* b = FindButton(*w, label);
        ASSERT_NE(b, nullptr) << label;
        UI_EVENT e(UIEventCode::LeftRelease);
        b->callback(b, e, 1002);
    }
    EXPECT_EQ(session.playbackMode, Session::PlaybackMode::Play);
    EXPECT_EQ(session.playbackDirection, 1);
}

TEST_F(OrderOfBattle, PlaybackButtonsAreATextCellHighWithTheirLabelsDrawn)
{
    UIVCRControl* w = OpenPlaybackControls();
    ASSERT_NE(w, nullptr);
    Orvanel_Display* d = InterfaceDisplay();
    ASSERT_NE(d, nullptr);
    InterfaceWindowManager()->AddWindow(w);  // drawn on the back buffer
    GfxBitmap* back = d->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    int buttons = 0;
    for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) {
        auto* b = dynamic_cast<UIW_BUTTON*>(o);
        if (!b) continue;
        ++buttons;
        SCOPED_TRACE(b->GetText(true));
        const UI_REGION& r = b->screenRegion;
        ASSERT_GE(r.bottom - r.top + 1, d->cellHeight);
        // Inside the window's frame: the third row was once placed below the window's bottom edge.
        EXPECT_LT(r.bottom, w->screenRegion.bottom - 1) << r.bottom << " in " << w->screenRegion.top << ".." << w->screenRegion.bottom;
        EXPECT_GT(r.top, w->screenRegion.top + d->cellHeight) << "below the title";
        // The label: pixels of another colour than the face, along the middle rows of the button.
        const int face = library.GetPixel(back, r.left + 4, r.top + 3);
        int label = 0;
        for (int y = r.top + 3; y <= r.bottom - 3; ++y)
            for (int x = r.left + 8; x <= r.right - 8; ++x) label += library.GetPixel(back, x, y) != face;
        EXPECT_GT(label, 20);
    }
    EXPECT_EQ(buttons, 8);
    ClosePlaybackControls();
}

namespace {
class StaffAlertKeys : public OrderOfBattle {
protected:
    static void Answered(std::int32_t value, bool yes) { answers.push_back(yes ? value : -value); }
    /// The key given to the window manager as the keyboard gives it, then the queue run empty.
    static void Press(int raw, int character, int shift = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {shift, character};
        InterfaceEventManager()->Put(e, kQueueTail);
        bool taken = true;
        for (int i = 0; i < 20 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    static bool Open() { return FindWindowById(InterfaceWindowManager(), Staff_Window::kId) != nullptr; }
    static inline std::vector<int> answers;
};
}  // namespace

TEST_F(StaffAlertKeys, EnterAndTheHotKeysAnswerAndKeepTicks)
{
    // Enter presses the affirmative button, which is current; Alt with the underlined letter presses
    // its button; "Keep 1-1" ticks with a click and is read when the alert closes.
    struct Case {
        const char* what;
        int raw, character, shift;
        bool question;
        int answer;
    };
    const Case cases[] = {
        {"Enter on Continue", 0x1C0D, 13, 0, false, 7},  {"Alt+O on Continue", 0x1800, 0, 8, false, 7},
        {"Enter on Yes", 0x1C0D, 13, 0, true, 7},        {"Alt+Y", 0x1500, 0, 8, true, 7},
        {"Alt+N", 0x3100, 0, 8, true, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        Staff_Window* w = ShowStaffWindow("Staff: a contact.", 7, c.question ? &Answered : nullptr);
        ASSERT_NE(w, nullptr);
        Press(c.raw, c.character, c.shift);
        EXPECT_FALSE(Open());
        if (c.question) {
            EXPECT_EQ(answers, std::vector<int>{c.answer});
        }
    }
    Staff_Window* w = ShowStaffWindow("Staff: a contact.");
    ASSERT_NE(w, nullptr);
    UIW_BUTTON* keep = w->KeepButton();
    ASSERT_NE(keep, nullptr);
    const int x = keep->screenRegion.left + 4, y = (keep->screenRegion.top + keep->screenRegion.bottom) / 2;
    for (int raw : {0x1100, 0x1000}) {  // left press and release on the box
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        InterfaceWindowManager()->HandleEvent(e);
    }
    EXPECT_TRUE(keep->statusFlags & WOS_SELECTED);
    Press(0x1C0D, 13);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(StaffPlacement().keepRealTime);
    Staff_Window* next = ShowStaffWindow("Staff: another.");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->KeepButton()->statusFlags & WOS_SELECTED);  // the next starts ticked
    Press(0x011B, 27);
    EXPECT_FALSE(Open());
    StaffPlacement() = StaffWindowPlacement{};
}

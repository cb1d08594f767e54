// The side choice and the difficulty window on the memory display over the small Game2UI world: which
// sides are offered, what confirm and cancel leave in the world, and the difficulty masks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Arena/GameSettings.h"
#include "Game2UIWorld.h"
#include "Arena/TimeCompression.h"
#include "gameui/DialogWindow.h"
#include "gameui/EndOfPlayWindows.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/PlayerMessages.h"
#include "common/DialogSpec.h"
#include "gameui/InfoWindows.h"
#include "gameui/NameEntry.h"
#include "gameui/SideWindow.h"
#include "gameui/SideSelection.h"
#include "gameui/ScenarioTextWindow.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "common/ByteWriter.h"
#include "gameui/SidesWindow.h"
#include "gameui/UserEventQueue.h"
#include "support/TempFolder.h"
#include "support/ProgramTestData.h"
#include "common/IniFile.h"
#include "common/ResourceLoader.h"
#include "gameui/PcxPicture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

// The three sides differ in what makes a side eligible, so a single one can be offered. The
// windows act on the world directly when pressed but close through the user event queue, which is
// why the tests run that queue before they ask whether a window is gone.
class SideChoiceTest : public Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        // Side 1 has unit 10 in network 5; sides 2 and 3 share network 7 with units 20 and 30. A
        // ship alone does not make a side playable: it also needs a current unit, which the calls
        // below give to sides 1 and 3.
        AddUnit('S', 10, 1);
        AddUnit('S', 20, 2, 7);
        AddUnit('S', 30, 3, 7);
        World().Sides().Find(1)->briefing = "Blue's orders: hold the strait.";
        World().Sides().Find(1)->operations.RestoreCurrentUnit(10);
        // Red is playable but has no unit to command; Green has one but is the computer's.
        World().Sides().Find(3)->operations.RestoreCurrentUnit(30);
        World().Sides().Find(3)->SetHumanPlayable(0);
        // The cast picks the overload that takes a side and not an id. The current side's id then
        // reads 0, the state before any choice.
        World().Sides().SetCurrentSide(static_cast<Side*>(nullptr));
        // It starts switched on, so a test can see that confirming a choice switches it off.
        ShowChangesOn() = true;
    }
    void TearDown() override
    {
        ShowChangesOn() = true;
        // Events still queued may refer to windows, so they are run while the interface exists.
        RunUserEvents();
        DestroyInterface();
        // Confirming a difficulty writes to the program's settings, which would otherwise carry
        // over into the next test.
        ResetGameSettings();
        Game2UIWorld::TearDown();
    }
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(SideChoiceTest, OffersPlayableSidesWithAUnitAndConfirmMakesThePlayersSide)
{
    SidesWindow* w = OpenSideChoice();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(OpenSideChoice(), w) << "one side choice";
    EXPECT_EQ(w->ListedSides(), std::vector<std::uint16_t>{1});
    EXPECT_EQ(w->ShownSide(), 1);
    EXPECT_EQ(w->Description(), "Blue's orders: hold the strait.");
    // The world is untouched until confirm.
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 0);
    // The side, the player flag and the order of battle are written during the press itself;
    // nothing has run the event queue yet when they are checked.
    w->Press(SidesWindow::kConfirm);
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 1);
    EXPECT_EQ(World().Sides().Find(1)->playerFlag, 1);
    EXPECT_EQ(session->orderOfBattleNotes, "S10  []\n\n") << "the chosen side's order of battle (no database: no class)";
    EXPECT_FALSE(ShowChangesOn()) << "the change display goes off with the choice";
    // Only the closing goes through the queue, so the window is asked for after it has run.
    RunUserEvents();
    EXPECT_EQ(CurrentSideChoice(), nullptr);
}

// A staff alert raised while the side is being chosen opens nothing until the choice: then it opens for
// the side chosen, and one for another side goes to no window at all.
TEST_F(SideChoiceTest, AlertsWaitForTheSideChoice)
{
    std::vector<std::string> windows, lines;
    // The listener records the two ways an alert can appear, as a staff window and as a message
    // line, so the test can tell a waiting alert from one already shown.
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::StaffWindow) windows.push_back(r.text);
        if (r.call == UICall::MessageLine) lines.push_back(r.text);
    });
    SidesWindow* w = OpenSideChoice();
    ASSERT_NE(w, nullptr);
    // The third argument is the side the alert is for: 1 for the first and 2 for the second. The
    // choice below falls on side 1, so the second must leave no trace in either list.
    ShowStaffAlert("Staff: Blue's contact.", 0, 1, 0, 0x100, 'S');
    ShowStaffAlert("Staff: Red's contact.", 0, 2, 0, 0x100, 'S');
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(lines.empty());
    w->Press(SidesWindow::kConfirm);
    RunUserEvents();
    EXPECT_EQ(CurrentSideChoice(), nullptr);
    EXPECT_EQ(windows, std::vector<std::string>{"Staff: Blue's contact."});
    EXPECT_EQ(lines, std::vector<std::string>{"Staff: Blue's contact."});
    // The listener refers to the two local lists, so it has to be removed before they go out of
    // scope.
    SetUICallListener(nullptr);
}

// Confirming a side: the bases and usable facilities of other networks that can be looked for become
// identified contacts of the side's network; units of its own network and other units do not.
TEST_F(SideChoiceTest, ConfirmIdentifiesOtherNetworksFixedSites)
{
    struct Case {
        std::uint16_t id, network;
        bool fixedSite, detectable, identified;
    };
    // The first row meets all the conditions and each later row breaks one: unit 41 cannot be
    // looked for, unit 42 is no fixed site, and unit 43 is in the chosen side's own network.
    const Case cases[] = {
        {40, 7, true, true, true},
        {41, 7, true, false, false},
        {42, 7, false, true, false},
        {43, 5, true, true, false},
    };
    for (const Case& c : cases) {
        // The side follows from the network, as in the fixture: network 5 belongs to side 1 and
        // network 7 here to side 2.
        TestUnit& u = AddUnit('B', c.id, c.network == 5 ? 1 : 2, c.network);
        u.fixedSite = c.fixedSite;
        if (c.detectable) u.SetFlags(Unit::kFlagDetectable);
    }
    SidesWindow* w = OpenSideChoice();
    ASSERT_NE(w, nullptr);
    w->Press(SidesWindow::kConfirm);
    // The current network comes with the confirmed side. It is checked first because the contacts
    // below are looked up in it.
    ASSERT_NE(GetCurrentNetwork(), nullptr);
    ASSERT_EQ(GetCurrentNetwork()->GetId(), 5);
    for (const Case& c : cases)
        EXPECT_EQ(GetCurrentNetwork()->FindContact(c.id) != nullptr, c.identified) << c.id;
    RunUserEvents();
}

TEST_F(SideChoiceTest, CancelLeavesTheWorldsSideAndNoPlayableSideListsNothing)
{
    // Side 3 is set although it would not be offered, so its survival shows that cancelling writes
    // nothing and does not fall back to an eligible side.
    World().Sides().SetCurrentSide(3);
    SidesWindow* w = OpenSideChoice();
    ASSERT_NE(w, nullptr);
    w->Press(SidesWindow::kCancel);
    RunUserEvents();
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 3);
    // With side 1 closed to the player none is left: side 2 has no current unit and side 3 is the
    // computer's.
    World().Sides().Find(1)->SetHumanPlayable(0);
    w = OpenSideChoice();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->ListedSides().empty());
    // With no row to take, confirming keeps the side the world already had.
    w->Confirm();
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 3);
}

TEST_F(SideChoiceTest, DifficultyChoicesSetTheMasksAndHardEnforcesRealTime)
{
    struct Case {
        int choice;
        std::uint16_t difficulty, realism;
    };
    const Case cases[] = {{DifficultyWindow::kEasy, 15, 127}, {DifficultyWindow::kAverage, 3, 55}, {DifficultyWindow::kHard, 0, 0}};
    for (const Case& c : cases) {
        DifficultyWindow* d = OpenDifficultyWindow();
        ASSERT_NE(d, nullptr);
        d->Choose(c.choice);
        // The pending masks are static, shared by whichever difficulty window is open, and can be
        // read without one. They hold the choice until Confirm stores it.
        EXPECT_EQ(DifficultyWindow::PendingDifficulty(), c.difficulty);
        EXPECT_EQ(DifficultyWindow::PendingRealism(), c.realism);
        d->Confirm();
        RunUserEvents();
        EXPECT_EQ(DifficultyWindow::PendingDifficulty(), DifficultyWindow::kUnset) << "closing forgets the pending masks";
        EXPECT_EQ(Game().realismLevel, c.realism);
        // Hard has the difficulty mask 0, but the session stores 0x100, the bit that enforces real
        // time. Easy and Average are stored as they are, 15 and 3.
        EXPECT_EQ(static_cast<std::uint16_t>(static_cast<std::uint16_t>(session->realismLevel)), c.choice == DifficultyWindow::kHard ? 0x100 : c.difficulty);
    }
    // Easy after Hard clears the real-time bit again; Default keeps what the session has.
    DifficultyWindow* d = OpenDifficultyWindow();
    // The loop ended with Hard, so the session still holds 0x100 at this point; without that the
    // next check would prove nothing.
    d->Choose(DifficultyWindow::kEasy);
    d->Confirm();
    RunUserEvents();
    EXPECT_EQ(static_cast<std::uint16_t>(session->realismLevel) & 0x100, 0);
    // Nothing is chosen in this new window and the pending masks are unset, so confirming must
    // keep the 15 that Easy stored.
    d = OpenDifficultyWindow();
    d->Confirm();
    RunUserEvents();
    EXPECT_EQ(static_cast<std::uint16_t>(session->realismLevel), 15);
}

TEST_F(SideChoiceTest, PauseButtonActsOnlyWhileTheClockStandsAndOutcomeWindowsSayContinue)
{
    // The pause button does its work only with the clock stopped, so the test sets the clock by
    // hand before each step.
    TimeCompression().stopped = 1;
    ModalPauseWindow* pause = OpenPauseWindow();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(OpenPauseWindow(), pause) << "one pause window";
    // The clock restarted from the menu: the button does nothing.
    TimeCompression().stopped = 0;
    // With the clock running the press is ignored, and the window is still there after the queue
    // has run.
    pause->Press();
    RunUserEvents();
    EXPECT_EQ(CurrentPauseWindow(), pause);
    TimeCompression().stopped = 1;
    pause->Press();
    RunUserEvents();
    EXPECT_EQ(CurrentPauseWindow(), nullptr);

    // The picture and the kind are separate arguments, so an outcome window can be built with the
    // pause picture. Title and behaviour follow the kind.
    auto* victory = new ModalPauseWindow(ModalPauseWindow::kPausePicture, ModalPauseWindow::kVictory);
    InterfaceWindowManager()->AddWindow(victory);
    EXPECT_STREQ(ModalPauseWindow::Title(ModalPauseWindow::kVictory), "Congratulations, you have met the victory conditions!");
    victory->Press();
    RunUserEvents();
    EXPECT_EQ(CurrentPauseWindow(), nullptr);
    EXPECT_EQ(TimeCompression().stopped, 1) << "an outcome window leaves the clock alone";
}

// The picture windows stand round their picture, centred on it: a 200 x 100 picture at 640 x 480 gives
// (220, 190)-(432, 318) for the pause window; an outcome window whose title is longer than that is
// widened round the title, still centred, its height the picture's and 28.
TEST_F(SideChoiceTest, PictureWindowsStandRoundTheirPicture)
{
    std::vector<std::uint8_t> pixels(200 * 100, 3), rgb(768, 0);
    // Every entry other than the two pictures used here stays an empty string; entries 0x10 and
    // 0x11 get the same picture, so both windows start from the same size.
    std::vector<std::string> entries(0x12);
    entries[0x10] = entries[0x11] = EncodePcx(pixels.data(), 200, 100, rgb.data());
    TempFolder res("pauseres");
    res.Write("PICTURES.RES", programdata::ResourceFileBytes(9, entries));
    // The loader finds the picture file by way of this section, whose directory entry points to
    // the temporary folder.
    res.Write("resources.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + res.Dir() + "\n");
    IniFile ini(res.File("resources.ini"));
    ASSERT_EQ(ResourceLoader::Initialize(ini, "Orvanel3", res.Dir(), ""), ResourceLoader::kUsable);
    TimeCompression().stopped = 1;
    ModalPauseWindow* pause = OpenPauseWindow();
    ASSERT_NE(pause, nullptr);
    // The left edge is (640 - 200) / 2 = 220 and the top (480 - 100) / 2 = 190. The frame adds 12
    // columns and 28 lines, so the right edge is 220 + 212 = 432 and the bottom 190 + 128 = 318.
    EXPECT_EQ(pause->screenRegion.left, 220);
    EXPECT_EQ(pause->screenRegion.top, 190);
    EXPECT_EQ(pause->screenRegion.right, 432);
    EXPECT_EQ(pause->screenRegion.bottom, 318);
    InterfaceWindowManager()->RemoveWindow(pause);
    delete pause;
    auto* defeat = new ModalPauseWindow(ModalPauseWindow::kDefeatPicture, ModalPauseWindow::kDefeat);
    InterfaceWindowManager()->AddWindow(defeat);
    const UI_REGION& r = defeat->screenRegion;
    // At eight pixels a character the title needs more room than the picture, so the window must
    // be wider than the title. Both edges belong to the region, hence the plus one.
    EXPECT_GT(r.right - r.left + 1, 8 * static_cast<int>(std::strlen(ModalPauseWindow::Title(ModalPauseWindow::kDefeat))));
    // On columns 0 to 639 the edges of a centred window add up to 639. An odd amount of spare room
    // cannot be split evenly, so a difference of one is allowed.
    EXPECT_LE(std::abs((r.left + r.right) - 639), 1) << "centred";
    EXPECT_EQ(r.top, 190);
    EXPECT_EQ(r.bottom, 318);
    InterfaceWindowManager()->RemoveWindow(defeat);
    delete defeat;
    // The loader would otherwise go on using the temporary folder after it is gone.
    ResourceLoader::Shutdown();
}

TEST_F(SideChoiceTest, ResultWindowShowsTheOutcomeWithItsSound)
{
    struct Case {
        bool met;
        int kind;
        std::uint32_t sound;
    };
    for (const Case c : {Case{true, ModalPauseWindow::kVictory, 0x60001}, Case{false, ModalPauseWindow::kDefeat, 0x60000}}) {
        std::vector<std::uint32_t> sounds;
        // The listener is in place just for the one call, because it refers to this pass's own
        // list of sounds.
        SetUICallListener([&](const UICallRecord& r) {
            if (r.call == UICall::Sound) sounds.push_back(r.value);
        });
        ShowPauseWindow(c.met);
        SetUICallListener(nullptr);
        ModalPauseWindow* w = CurrentPauseWindow();
        ASSERT_NE(w, nullptr) << c.met;
        EXPECT_EQ(w->Kind(), c.kind);
        // The test resources lack the picture: its error's sound comes first.
        ASSERT_FALSE(sounds.empty());
        // The outcome's own sound is looked for at the end, so an error sound before it does not
        // disturb the check.
        EXPECT_EQ(sounds.back(), c.sound);
        w->Press();
        RunUserEvents();
        EXPECT_EQ(CurrentPauseWindow(), nullptr);
    }
}

TEST_F(SideChoiceTest, EvaluationWindowStopsTheClockAndEachReportStartsAfresh)
{
    // The evaluation reports on the current side, and the fixture leaves none set.
    World().Sides().SetCurrentSide(1);
    TimeCompression().stopped = 0;
    BackEndWindow* w = OpenBackEndWindow(true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TimeCompression().stopped, 1);
    // The true passed on opening marks play as ended early, and the report then begins with that
    // notice. The match at position 0 leaves the rest open.
    EXPECT_EQ(w->Report().rfind(BackEndWindow::kTerminatedEarly, 0), 0u) << w->Report();
    // The loss is recorded after the window has opened, so it can enter only a report made at the
    // press.
    World().Sides().Find(1)->victory.AddLoss(7, 'S', 2);
    w->Press(BackEndWindow::kAllLosses);
    const std::string once = w->Report();
    // The report is kept and made again. If a press added to the text already there, the second
    // would be longer than the first.
    w->Press(BackEndWindow::kAllLosses);
    EXPECT_EQ(w->Report(), once) << "the second press shows the report once";
    EXPECT_EQ(once.rfind(BackEndWindow::kTerminatedEarly, 0), 0u);
    w->Press(BackEndWindow::kEvaluation);
    EXPECT_NE(w->Report().find("Blue"), std::string::npos) << w->Report();
}

TEST_F(SideChoiceTest, ScenarioTextsOneWindowPerKindUntitledNameAndCutDescription)
{
    World().Sides().SetCurrentSide(1);
    // Windows are told apart by kind: asking for the same kind returns the open window, while
    // another kind gets a window of its own beside it.
    ScenarioText_Window* orders = OpenScenarioText(ScenarioText_Window::kOrders);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(OpenScenarioText(ScenarioText_Window::kOrders), orders);
    EXPECT_EQ(orders->numberId, ScenarioText_Window::kOrdersId);
    EXPECT_EQ(orders->Text(), "Blue's orders: hold the strait.");
    GetSessionScenarioHeader().SetName("Strait");
    ScenarioText_Window* description = OpenScenarioText(ScenarioText_Window::kDescription);
    ASSERT_NE(description, nullptr);
    EXPECT_NE(description, orders) << "both open";
    EXPECT_EQ(description->Title(), "Strait");

    ScenarioText_Window* edit = OpenScenarioText(ScenarioText_Window::kEdit);
    ASSERT_NE(edit, nullptr);
    edit->SetEnteredName("");
    // The text is one character longer than what is kept, so a cut to 8095 shows that the last one
    // goes and the rest stays.
    edit->SetEnteredText(std::string(8096, 'd'));
    // Continue stores both fields. The empty name becomes "Untitled", so a scenario is not left
    // without one.
    edit->Continue();
    EXPECT_EQ(GetSessionScenarioHeader().Name(), "Untitled");
    EXPECT_EQ(GetSessionScenarioHeader().Description().size(), 8095u);
    // Esc closes without storing.
    ScenarioText_Window* again = OpenScenarioText(ScenarioText_Window::kEdit);
    // Continue only queued the closing, so the window opened just before may be the one about to
    // go. After the queue has run the pointer is taken anew.
    RunUserEvents();
    again = OpenScenarioText(ScenarioText_Window::kEdit);
    again->SetEnteredName("Changed");
    // A name has been entered but not stored; Esc must drop it, so "Untitled" from the first edit
    // is expected at the end.
    UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
    again->HandleEvent(esc);
    RunUserEvents();
    EXPECT_EQ(GetSessionScenarioHeader().Name(), "Untitled");
}

TEST_F(SideChoiceTest, ViewSelectionIsOneWindowSizedToItsSidesAndThePlayersSideChoiceIsQuiet)
{
    World().Sides().SetCurrentSide(1);
    OpenSideWindow();
    UISideWindow* w = CurrentSideWindow();
    ASSERT_NE(w, nullptr);
    OpenSideWindow();
    EXPECT_EQ(CurrentSideWindow(), w) << "one view selection";
    // This window lists sides by their presence in the world. Side 2 without a current unit and
    // the computer's side 3 are included, unlike in the side choice.
    EXPECT_EQ(w->ListedSides(), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(w->SideLines(), 3);
    EXPECT_FALSE(w->SideScrollBar());
    EXPECT_EQ(w->ListedNetworks(), std::vector<std::uint16_t>{5});
    // The current side again: nothing changes, nothing is posted.
    EXPECT_FALSE(w->ChooseSide(1));
    // The empty queue shows that choosing the current side again not only returns false but also
    // sends no event to other windows.
    EXPECT_TRUE(UserEventQueueEmpty());
    EXPECT_TRUE(w->ChooseSide(2));
    RunUserEvents();
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 2);
    // The network list belongs to the side shown, so it is filled again along with the change of
    // side.
    EXPECT_EQ(w->ListedNetworks(), std::vector<std::uint16_t>{7});
    const std::string before = w->ViewModeText();
    w->ToggleViewMode();
    EXPECT_NE(w->ViewModeText(), before);
    // The second toggle puts the view mode back for whatever follows.
    w->ToggleViewMode();

    // Ids 4 to 25 add 22 sides to the three of the fixture, 25 in all. The window grows with its
    // sides up to 20 lines, and beyond that it scrolls.
    for (std::uint16_t id = 4; id <= 25; ++id) World().Sides().AddSide(id, "Side " + std::to_string(id));
    w->FillSides();
    EXPECT_EQ(w->ListedSides().size(), 25u);
    EXPECT_EQ(w->SideLines(), 20);
    EXPECT_TRUE(w->SideScrollBar());
}

// The editor's Edit Sides makes a side current and refills the open window: its boxes show that side
// and its network at once, not the rows they showed before.
TEST_F(SideChoiceTest, ViewSelectionRefilledWhileOpenShowsTheCurrentSideAndNetwork)
{
    World().Sides().SetCurrentSide(1);
    OpenSideWindow();
    UISideWindow* w = CurrentSideWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SideText(), "Blue");
    // A network is shown by a unit of the current side: network 7 also holds unit 20, yet under
    // side 3 it reads S30.
    EXPECT_EQ(w->NetworkText(), "S10");
    World().Sides().SetCurrentSide(3);
    RefreshSideWindow();
    EXPECT_EQ(w->SideText(), "Green");
    EXPECT_EQ(w->NetworkText(), "S30");
    // A current side without a unit gives way to the first side.
    World().Sides().SetCurrentSide(2);
    // The refresh does more than redraw. Side 2 owns unit 20 but has no current unit, so the call
    // makes side 1 current in the world and then shows it.
    RefreshSideWindow();
    EXPECT_EQ(World().Sides().GetCurrentSideId(), 1);
    EXPECT_EQ(w->SideText(), "Blue");
}

TEST(CustomDifficulty, MaskGivesTheDetectionChoiceAndTheRealTimeTick)
{
    // 0x107 is 0x100 for real time plus 7 in the low bits, and the low bits alone decide the
    // detection choice.
    const CustomDifficultyChoice c = CustomDifficultyFor(0x107, false);
    EXPECT_EQ(c.detection, 1) << "Auto ID";
    EXPECT_TRUE(c.realTime) << "Enforce Real Time";
    EXPECT_EQ(CustomDifficultyFor(15, false).detection, 0);
    EXPECT_EQ(CustomDifficultyFor(0, false).detection, 4);
    // The mask 0 ticks real time although its 0x100 bit is clear, because it is the Hard mask and
    // Hard always enforces it. Mask 3 has neither and leaves it unticked.
    EXPECT_TRUE(CustomDifficultyFor(0, false).realTime);
    EXPECT_FALSE(CustomDifficultyFor(3, false).realTime);
    // Each of the five choices must survive the way to a mask and back, so a choice confirmed in
    // the dialog shows as the same one when it is opened again.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(CustomDifficultyFor(CustomDifficultyMask(k), false).detection, k);
}

TEST_F(SideChoiceTest, CustomDialogsOkSetsThePendingMaskTheDifficultyWindowApplies)
{
    // The dialog starts from the pending mask and falls back to the session's while none is
    // pending. The session's value is therefore set to something no button of the difficulty
    // window gives.
    session->realismLevel = 0x107;
    DifficultyWindow* d = OpenDifficultyWindow();
    ASSERT_NE(d, nullptr);
    // Nothing chosen yet: the session's mask shows as Auto ID with Enforce Real Time ticked.
    OpenCustomDifficultyDialog();
    DialogSpec* shown = OpenDialog();
    ASSERT_NE(shown, nullptr);
    // Items 0 to 4 are the detection choices, of which just one is set, and item 5 is the
    // real-time box.
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(DialogItemValue(*shown, k), k == 1 ? 1 : 0) << "detection choice " << k;
    EXPECT_NE(DialogItemValue(*shown, 5), 0) << "Enforce Real Time";
    // The first dialog has to go before the next is opened, or the second part would look at the
    // old values.
    ASSERT_TRUE(CancelOpenDialog());
    RunUserEvents();
    // Easy makes 15 pending. The session still holds 0x107, so Show All in the dialog proves that
    // the pending mask comes first.
    d->Choose(DifficultyWindow::kEasy);
    OpenCustomDifficultyDialog();
    DialogSpec* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(DialogItemValue(*dialog, 0), 1) << "Show All from the pending Easy mask";
    ASSERT_TRUE(ConfirmOpenDialog());
    // OK leaves its result pending; the difficulty window is still open, and its own Confirm is
    // what would store the mask.
    EXPECT_EQ(DifficultyWindow::PendingDifficulty(), 15);
}

TEST(MemoryFigures, SixtyFourBitAndANegativeDifferenceShowsZero)
{
    const std::uint64_t big = 12ull << 30;  // 12 GiB: more than 32 bits hold
    // The game's share is the first figure less the other two: 12 - 1 - 8 = 3 GiB. In the last
    // check 1000 - 100 - 5000 is below zero, which unsigned arithmetic would turn into a huge
    // number, so zero is given.
    const MemoryFigures f = ComputeMemoryFigures(big, 1ull << 30, 8ull << 30);
    EXPECT_EQ(f.usedByGame, 3ull << 30);
    EXPECT_EQ(f.left, 8ull << 30);
    // Memory freed since the start: nothing is shown as used.
    EXPECT_EQ(ComputeMemoryFigures(1000, 100, 5000).usedByGame, 0u);
}

TEST_F(SideChoiceTest, MemoryRecordOpensTheWindowWritesBackAndAShortOneIsRefused)
{
    ByteWriter body;
    for (std::uint16_t v : {900, 5, 350, 195}) body.u16(v);  // past the right edge, above the bar
    body.u8(0);
    for (std::uint16_t v : {600, 440, 32, 32}) body.u16(v);
    ByteWriter section;
    section.u16(3);
    section.bytes(body.Data());
    for (int i = 0; i < 4; ++i) section.u32(0);
    InterfaceLayout layout;
    ByteReader r(section.Data());
    ASSERT_TRUE(LoadInterfaceSection(r, layout));
    ASSERT_TRUE(layout.memoryWindow.has_value());
    ByteWriter again;
    ASSERT_TRUE(SaveInterfaceSection(again, layout));
    // The leading two bytes and the window's record must come back unchanged, out-of-range
    // position included. They are searched for in the written bytes, so what stands around them
    // does not matter.
    EXPECT_NE(again.Data().find(section.Data().substr(0, 2 + CoreWindow::kRecordBytes)), std::string::npos);
    // The window is opened on the record just loaded; a later call without a record returns the
    // same window.
    CoreWindow* memory = OpenCoreWindow(&*layout.memoryWindow);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(OpenCoreWindow(), memory) << "one memory window";
    EXPECT_LE(memory->screenRegion.right, 639) << "kept on the screen";
    EXPECT_GE(memory->screenRegion.top, 14);
    EXPECT_FALSE(memory->Row(4).empty());
    InterfaceLayout cut;
    // Ten bytes hold the leading number and the record's first four values, so the reader runs out
    // in the middle of the record. The bytes are kept in a variable so that they outlive the
    // reader.
    const std::string shortBytes = section.Data().substr(0, 10);
    ByteReader shortRecord(shortBytes);
    EXPECT_FALSE(LoadInterfaceSection(shortRecord, cut));
}

TEST_F(SideChoiceTest, PosturesModeKeepsEachSidesPostureAndConfirmStoresTheLastAndTheCheckBox)
{
    SideManager& sides = World().Sides();
    sides.SetCurrentSide(1);
    // Mode 2 edits the postures of the current side directly in the manager it is given, which is
    // why side 1 itself is not listed.
    auto* w = new SidesWindow(2, &sides);
    InterfaceWindowManager()->AddWindow(w);
    EXPECT_EQ(w->ListedSides(), (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(w->OtherSide(), 2);
    EXPECT_EQ(w->ChosenPosture(), sides.Find(1)->GetPosture(2));
    w->ChoosePosture(1);  // Hostile
    // Changing the row stores the posture of the side being left. Without that, a choice would be
    // lost unless it was the last one made.
    w->ChooseSide(3);     // the choice for 2 is kept first
    EXPECT_EQ(sides.Find(1)->GetPosture(2), 1);
    w->ChoosePosture(2);  // Friendly
    w->SetNotPlayable(true);
    // Confirm has two things left to store: the posture of the row still shown, side 3, and the
    // check box, which applies to the current side and not to the one in the list.
    w->Press(SidesWindow::kConfirm);
    EXPECT_EQ(sides.Find(1)->GetPosture(3), 2);
    EXPECT_EQ(sides.Find(1)->humanPlayable, 0);
    RunUserEvents();
}

TEST_F(SideChoiceTest, EditSidesModeListsEverySideAndConfirmCommitsAddsDeletesAndTexts)
{
    // Mode 1 edits a copy of the sides, so additions and deletions can be dropped again until
    // Confirm writes them to the world.
    auto* w = new SidesWindow(1);
    InterfaceWindowManager()->AddWindow(w);
    EXPECT_EQ(w->ListedSides(), (std::vector<std::uint16_t>{1, 2, 3})) << "not-playable sides are listed too";
    // The new side takes the next id after 1, 2 and 3 and becomes the one shown.
    const std::uint16_t added = w->AddSide("Yellow");
    EXPECT_EQ(added, 4);
    {
        // The new row has a place of its own in the open list, below the others.
        std::vector<const SideButton*> rows;
        // The rows are nested somewhere below the window, so the whole tree is walked, with a list
        // of objects still to visit in place of recursion.
        std::vector<UI_WINDOW_OBJECT*> todo{w};
        while (!todo.empty()) {
            UI_WINDOW_OBJECT* o = todo.back();
            todo.pop_back();
            if (auto* b = dynamic_cast<const SideButton*>(o)) rows.push_back(b);
            if (auto* c = dynamic_cast<UIW_WINDOW*>(o))
                for (UI_WINDOW_OBJECT* k = c->First(); k; k = UIW_WINDOW::Next(k)) todo.push_back(k);
        }
        ASSERT_EQ(rows.size(), 4u);
        // Each pair of rows is compared by its top line. A row added to the list but not laid out
        // would share a line with another.
        for (const SideButton* a : rows)
            for (const SideButton* b : rows)
                if (a != b) { EXPECT_NE(a->screenRegion.top, b->screenRegion.top) << a->value << " and " << b->value << " share a row"; }
    }
    EXPECT_EQ(w->ShownSide(), 4);
    EXPECT_EQ(World().Sides().Find(4), nullptr) << "the world waits for confirm";
    w->ChooseSide(2);
    w->DeleteShownSide();
    EXPECT_EQ(w->ListedSides(), (std::vector<std::uint16_t>{1, 3, 4}));
    w->Press(SidesWindow::kPostures);
    ASSERT_NE(w->PostureWindow(), nullptr);
    SidesWindow* postures = w->PostureWindow();
    // The posture window works on the edited copy: side 4, not yet in the world, is there, and the
    // deleted side 2 is gone.
    EXPECT_EQ(postures->ListedSides(), (std::vector<std::uint16_t>{3, 4}));
    postures->ChoosePosture(1);
    // This stores the posture in the side list's copy. It needs the side list's own Confirm below
    // to get into the world with the other changes.
    postures->Press(SidesWindow::kConfirm);
    RunUserEvents();
    EXPECT_EQ(w->PostureWindow(), nullptr);
    w->Press(SidesWindow::kConfirm);
    SideManager& sides = World().Sides();
    ASSERT_NE(sides.Find(4), nullptr);
    EXPECT_EQ(sides.Find(4)->name, "Yellow");
    EXPECT_EQ(sides.Find(2), nullptr);
    EXPECT_EQ(sides.Find(1)->humanPlayable, 1);
    EXPECT_EQ(sides.Find(3)->humanPlayable, 0) << "the editors keep every side's flag";
    EXPECT_EQ(sides.Find(sides.GetCurrentSideId())->GetPosture(3), 1);
    RunUserEvents();
}

/// Types into the one-line field of the dialog in front (the field's text is what the dialog reads).
bool TypeIntoFrontDialog(const std::string& text)
{
    // The search starts at the front window and goes down through its children; the first string
    // field found gets the text.
    std::vector<UI_WINDOW_OBJECT*> todo{InterfaceWindowManager()->First()};
    while (!todo.empty()) {
        UI_WINDOW_OBJECT* o = todo.back();
        todo.pop_back();
        // With no window open the first entry is null, and the search ends with false.
        if (!o) continue;
        if (auto* field = dynamic_cast<UIW_STRING*>(o)) {
            field->SetText(static_cast<int>(kNameEntryLength), text.c_str());
            return true;
        }
        if (auto* w = dynamic_cast<UIW_WINDOW*>(o))
            for (UI_WINDOW_OBJECT* c = w->First(); c; c = UIW_WINDOW::Next(c)) todo.push_back(c);
    }
    return false;
}

// Add Side asks for the name; an empty one gets a numbered name, and a window closed meanwhile adds nothing.
TEST_F(SideChoiceTest, AddSideAsksForTheName)
{
    auto* w = new SidesWindow(1);
    InterfaceWindowManager()->AddWindow(w);
    struct Case {
        const char* typed;
        std::vector<std::uint16_t> listed;
        const char* name;
    };
    // Both cases run in one window, so the list grows from pass to pass. "Green" is already the
    // name of side 3 and is accepted a second time; the empty name becomes "Side 5" after the id
    // it was given.
    const Case cases[] = {{"Green", {1, 2, 3, 4}, "Green"}, {"", {1, 2, 3, 4, 5}, "Side 5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->Press(SidesWindow::kAddSide);
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->title, SidesWindow::kSideNameTitle);
        EXPECT_EQ(OpenDialog()->layout, kTextEntryDialogLayout);
        ASSERT_TRUE(TypeIntoFrontDialog(c.typed));
        ASSERT_TRUE(ConfirmOpenDialog());
        // The row is added as soon as the dialog is confirmed, before the event queue has run.
        EXPECT_EQ(w->ListedSides(), c.listed);
        EXPECT_EQ(w->ShownSide(), c.listed.back());
    }
    w->Press(SidesWindow::kConfirm);
    RunUserEvents();
    ASSERT_NE(World().Sides().Find(4), nullptr);
    EXPECT_EQ(World().Sides().Find(4)->name, "Green");
    ASSERT_NE(World().Sides().Find(5), nullptr);
    EXPECT_EQ(World().Sides().Find(5)->name, "Side 5");

    auto* gone = new SidesWindow(1);
    InterfaceWindowManager()->AddWindow(gone);
    gone->Press(SidesWindow::kAddSide);
    ASSERT_NE(OpenDialog(), nullptr);
    // The side list is closed while its name dialog is still open, so the dialog's answer comes
    // when there is no window left to take it.
    gone->Press(SidesWindow::kCancel);
    RunUserEvents();
    bool stillOpen = false;
    // The window may be freed already, so its address is compared but never followed.
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) stillOpen |= o == gone;
    ASSERT_FALSE(stillOpen) << "the side list closes under its name dialog";
    ASSERT_TRUE(TypeIntoFrontDialog("Late"));
    ConfirmOpenDialog();
    // The world has sides 1 to 5, so 6 is the id a late addition would have taken.
    EXPECT_EQ(World().Sides().Find(6), nullptr);
}

}  // namespace
}  // namespace g2ui

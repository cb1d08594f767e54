// The mission windows on the memory display: Create Mission's types, flags and delay; the Edit Missions
// window's unit moves (two clicks), Cancel and Ok over the edit copies, Delete, the delay and sensor
// buttons, the intermittence dialog, and finding missions by their listed names; over the sample, the
// player's ships and ready aircraft offered to a new mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game2UIWorld.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "gameui/LaunchACWindow.h"
#include "scenario/ReferencePoint.h"
#include "support/AnnexTestData.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "common/DialogSpec.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MissionNameWords.h"
#include "gameui/MissionWindows.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UI.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

// This enemy ship is the only unit the fixture gives to side 2, and it is the target handed to
// each mission made by Strike().
constexpr std::uint16_t kTarget = 40;

// Runs the windows against a live side 1. The tests press buttons through EditMissionWindow::Press
// instead of sending input events, then compare the window's lists with what OperationsManager
// holds.
class MissionWindowsTest : public Game2UIWorld {
protected:
    // The create dialog remembers the last choices between dialogs, so they are reset here, or a
    // type picked in one test would still be ticked in the next. The display must exist before a
    // test opens a window.
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ResetCreateMissionChoices();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        // Units 10 and 11 are put on no mission explicitly, because the tests expect exactly these
        // two in the editor's unassigned list.
        for (const std::uint16_t id : {10, 11}) {
            AddUnit('S', id);
            Ops().AssignUnit(id, OperationsManager::kNoMission);
        }
        AddUnit('S', kTarget, 2, 6);
    }
    // The order matters: the editor is cancelled and open dialogs closed while the interface still
    // exists, the queued user events then finish those closings, and only after that is the
    // interface destroyed. The remembered choices are reset again so that nothing reaches the next
    // test.
    void TearDown() override
    {
        if (EditMissionWindow* w = FindEditMissionWindow()) w->Press(EditMissionWindow::kCancel);
        // Dialogs can be stacked, so this repeats until CancelOpenDialog reports that none was
        // left to cancel.
        while (CancelOpenDialog()) {}
        RunUserEvents();
        DestroyInterface();
        ResetCreateMissionChoices();
        Game2UIWorld::TearDown();
    }
    static OperationsManager& Ops() { return FindSide(1)->operations; }
    // Creates a mission of code 11 for side 1 against kTarget and returns its id. The names matter
    // only to tests that look missions up by name.
    std::uint16_t Strike(const char* name = "Strike")
    {
        return UI2SIDE::CreateNewMission(1, name, 11, 0, {kTarget}, nullptr);
    }
    // Uses EXPECT_NE because the ASSERT macros return without a value and do not compile in a
    // function that returns a reference. The reference is good only until the editor closes and
    // RunUserEvents has run, which is why callers often keep it in its own block.
    EditMissionWindow& Open(std::uint16_t missionId)
    {
        OpenEditMissionWindow(missionId);
        EditMissionWindow* w = FindEditMissionWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Drops the shown texts and keeps the ids in list order, so a comparison checks the order of
    // the entries as well as their presence.
    static std::vector<std::uint32_t> Ids(const std::vector<std::pair<std::string, std::uint32_t>>& entries)
    {
        std::vector<std::uint32_t> ids;
        for (const auto& e : entries) ids.push_back(e.second);
        return ids;
    }

    // The display and devices are created over these two objects. As fixture members they outlive
    // TearDown, where DestroyInterface runs.
    MemoryGraphics library;
    ScriptedInputSource input;
};

// A single bit n gives code n + 1: 0x1 is bit 0 and gives 1, 0x1000 is bit 12 and gives 13. Bit 7
// (0x80) is the exception and gives 0, as do no bits at all and more than one bit, such as 0x3.
TEST_F(MissionWindowsTest, TypeBitsGiveTheirCreateCodes)
{
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {{0x1, 1},     {0x2, 2},     {0x4, 3},    {0x8, 4},  {0x10, 5},
                                                             {0x20, 6},    {0x40, 7},    {0x80, 0},   {0x100, 9}, {0x200, 10},
                                                             {0x400, 11},  {0x800, 12},  {0x1000, 13}, {0, 0},   {0x3, 0}};
    for (const auto& [bit, code] : cases) EXPECT_EQ(CreateCodeOfTypeBit(bit), code) << bit;
}

// The "Weapons Free" box works the other way round from its label: left unticked, it yields a
// mission whose editor fields report weaponsFree as true. Whoever changes either side of this
// mapping must change both.
TEST_F(MissionWindowsTest, ShipStrikeWithWeaponsFreeUntickedIsWeaponsFreeAndKeepsItsDelay)
{
    auto spec = NewCreateMissionSpec();
    ASSERT_EQ(spec->radios.size(), 21u);
    ASSERT_EQ(spec->checks.size(), 4u);
    ASSERT_EQ(spec->numbers.size(), 4u);
    EXPECT_TRUE(spec->checks[1]);                      // "1/3 Rule" starts on
    EXPECT_TRUE(spec->radios[12] && spec->radios[13] && spec->radios[14]);  // the three Pas
    spec->radios[4] = true;                            // "Ship Strike"
    spec->checks[2] = false;                           // "Weapons Free" unticked
    spec->checks[3] = true;                            // "Focused Strike"
    spec->strings[0].text = "Iron Gate";
    // Numbers 0, 2 and 3 come back from the editor below as days, hours and minutes. Number 1 is
    // left at its starting value.
    spec->numbers[0] = 1;
    spec->numbers[2] = 2;
    spec->numbers[3] = 3;
    // Radios are plain booleans in the spec, so picking another one in code means clearing the old
    // one by hand; nothing here does it as a click would.
    spec->radios[12] = false;                          // radar On instead of Off
    spec->radios[18] = true;
    // The target is selected before the dialog's result is used, and creating the mission leaves
    // the selection empty.
    SetSelectedUnitId(kTarget);
    const std::uint16_t id = CreateMissionFromDialog(*spec);
    ASSERT_NE(id, 0);
    EXPECT_EQ(SelectedUnitId(), 0);
    EXPECT_EQ(*Ops().MissionName(id), "Iron Gate");
    EXPECT_TRUE(Ops().MissionOption(id));
    const MissionRec* m = Ops().FindMission(id);
    EXPECT_TRUE(m->flags & MissionFlag::kFocusedStrike);
    // Active and passive radar exclude each other, so both flags are checked: one set, the other
    // clear.
    EXPECT_TRUE(m->flags & MissionFlag::kRadarActive);
    EXPECT_FALSE(m->flags & MissionFlag::kRadarPassive);

    // The dialog remembers the type; the editor shows the delay as typed.
    EXPECT_TRUE(NewCreateMissionSpec()->radios[4]);
    EditMissionWindow& w = Open(id);
    EXPECT_EQ(w.MissionId(), id);
    const auto f = w.ReadFields();
    EXPECT_EQ(f.days, 1);
    EXPECT_EQ(f.hours, 2);
    EXPECT_EQ(f.minutes, 3);
    EXPECT_TRUE(f.weaponsFree);
    // The argument only names the sensor's row of buttons; the result is the button of that row
    // that is shown as chosen. Asking with kRadarOff therefore answers kRadarOn.
    EXPECT_EQ(w.SensorShown(EditMissionWindow::kRadarOff), EditMissionWindow::kRadarOn);
}

TEST_F(MissionWindowsTest, NoTypeChosenCreatesNothingAndNamesFallBack)
{
    // The word lists outlive a single test, so loading from a folder that does not exist forces
    // both back to their fallback words and makes the suggested name predictable.
    LoadMissionNameWords("/nonexistent-folder");
    auto spec = NewCreateMissionSpec();
    EXPECT_EQ(spec->strings[0].text, "ADJECTIVE NOUN");
    // The whole id list is compared before and after, because a returned 0 alone would not show
    // that no mission was left behind.
    const auto before = Ops().MissionIds();
    EXPECT_EQ(CreateMissionFromDialog(*spec), 0);
    EXPECT_EQ(Ops().MissionIds(), before);
}

TEST_F(MissionWindowsTest, AUnitMovesOnTheSecondClickAndCancelKeepsMembership)
{
    const std::uint16_t strike = Strike();
    {
        EditMissionWindow& w = Open(strike);
        // List 0 holds the missions, with 2 being the side's Plotted mission; list 1 holds the
        // units assigned to the shown mission and list 2 the unassigned ones.
        EXPECT_EQ(Ids(w.ListEntries(0)), (std::vector<std::uint32_t>{2, strike}));
        EXPECT_EQ(Ids(w.ListEntries(2)), (std::vector<std::uint32_t>{10, 11}));
        // The first press on a unit only picks it, so list 1 must still be empty; the second press
        // on the same unit moves it from list 2 to list 1.
        w.Press(EditMissionWindow::kUnassigned, 10);
        EXPECT_EQ(Ids(w.ListEntries(1)), std::vector<std::uint32_t>{});
        w.Press(EditMissionWindow::kUnassigned, 10);
        EXPECT_EQ(Ids(w.ListEntries(1)), std::vector<std::uint32_t>{10});
        EXPECT_EQ(Ids(w.ListEntries(2)), std::vector<std::uint32_t>{11});
        w.Press(EditMissionWindow::kCancel);
        EXPECT_EQ(FindEditMissionWindow(), nullptr);  // counted closed at once
        // The window is already counted closed, but its remaining closing work is queued as user
        // events. These must run before another editor is opened, and w must not be used
        // afterwards.
        RunUserEvents();
    }
    EXPECT_EQ(Ops().MissionOf(10), OperationsManager::kNoMission);
    {
        EditMissionWindow& w = Open(strike);
        w.Press(EditMissionWindow::kUnassigned, 11);
        w.Press(EditMissionWindow::kUnassigned, 11);
        // Another mission picked stores this one first; coming back shows the move.
        w.Press(EditMissionWindow::kMission, 2);
        // Coming back reads the stored edit copy again, so unit 11 appears as assigned although
        // the real mission does not have it before Ok.
        w.Press(EditMissionWindow::kMission, strike);
        EXPECT_EQ(Ids(w.ListEntries(1)), std::vector<std::uint32_t>{11});
        w.Press(EditMissionWindow::kOk);
        RunUserEvents();
    }
    EXPECT_EQ(Ops().MissionOf(11), strike);
    EXPECT_EQ(Ops().MissionOf(10), OperationsManager::kNoMission);
    // Buttons of a closed editor do nothing.
    EXPECT_EQ(FindEditMissionWindow(), nullptr);
}

// Only the group's id is ever clicked; the members must change mission with it, both when the edit
// adds the group and when it takes the group out.
TEST_F(MissionWindowsTest, AGroupIsOfferedAsOneAndItsMembersFollowItInAndOut)
{
    Group& group = AddGroup(20);
    for (const std::uint16_t id : {21, 22}) {
        AddUnit('S', id);
        group.AddMember(id, nullptr);
    }
    // The members are put on no mission as well, so their absence from the unassigned list below
    // comes from their group and not from some other assignment.
    for (const std::uint16_t id : {20, 21, 22}) Ops().AssignUnit(id, OperationsManager::kNoMission);
    const std::uint16_t strike = Strike();
    {
        EditMissionWindow& w = Open(strike);
        EXPECT_EQ(Ids(w.ListEntries(2)), (std::vector<std::uint32_t>{10, 11, 20})) << "the group, not its members";
        w.Press(EditMissionWindow::kUnassigned, 20);
        w.Press(EditMissionWindow::kUnassigned, 20);
        w.Press(EditMissionWindow::kOk);
        RunUserEvents();
    }
    for (const std::uint16_t id : {20, 21, 22}) EXPECT_EQ(Ops().MissionOf(id), strike) << id;
    {
        EditMissionWindow& w = Open(strike);
        EXPECT_EQ(Ids(w.ListEntries(1)), std::vector<std::uint32_t>{20});
        // Moving a unit out follows the same two press rule, this time with the button of the
        // assigned list.
        w.Press(EditMissionWindow::kAssigned, 20);
        w.Press(EditMissionWindow::kAssigned, 20);
        w.Press(EditMissionWindow::kOk);
        RunUserEvents();
    }
    for (const std::uint16_t id : {20, 21, 22}) EXPECT_EQ(Ops().MissionOf(id), OperationsManager::kNoMission) << id;
}

// Shows two limits on Delete: it has no effect on mission 2, and for other missions it removes
// only the edit copy until Ok is pressed.
TEST_F(MissionWindowsTest, DeleteSparesThePlottedMissionAndOkCommitsIt)
{
    const std::uint16_t strike = Strike();
    EditMissionWindow& w = Open(strike);
    w.Press(EditMissionWindow::kMission, 2);
    w.Press(EditMissionWindow::kDelete);
    EXPECT_EQ(Ids(w.ListEntries(0)), (std::vector<std::uint32_t>{2, strike}));
    // Plotted keeps its sensors off.
    w.Press(EditMissionWindow::kSonarOn);
    EXPECT_EQ(w.SensorShown(EditMissionWindow::kSonarOff), EditMissionWindow::kSonarOff);
    w.Press(EditMissionWindow::kMission, strike);
    w.Press(EditMissionWindow::kDelete);
    EXPECT_EQ(Ids(w.ListEntries(0)), std::vector<std::uint32_t>{2});
    // With the shown mission gone, the window falls back to the one that remains, so it never
    // shows a deleted id here.
    EXPECT_EQ(w.MissionId(), 2);
    EXPECT_TRUE(Ops().HasMission(strike));  // until the edit is committed
    w.Press(EditMissionWindow::kOk);
    RunUserEvents();
    EXPECT_FALSE(Ops().HasMission(strike));
}

// Follows the values one full way round: WriteFields fills the window, Store turns the fields into
// settings, Refresh fills the window from the settings, and ReadFields reads them back.
TEST_F(MissionWindowsTest, DelayAndSecondaryMissionRoundTripThroughStore)
{
    const std::uint16_t a = Strike("Alpha"), b = Strike("Bravo");
    EditMissionWindow& w = Open(a);
    EditMissionWindow::Fields f;
    f.days = 1;
    f.hours = 2;
    f.minutes = 3;
    f.radius = 5000;  // beyond the field's range: cut
    f.focusedStrike = true;
    w.WriteFields(f);
    // The empty entry stands for no secondary mission. The mission being edited is left out, as is
    // Plotted, so only Bravo remains.
    EXPECT_EQ(w.ComboEntries(1), (std::vector<std::string>{"", "Bravo"}));
    // The entry is found whatever its letter case, and the combo later shows the mission's own
    // spelling, "Bravo".
    w.SelectCombo(1, "BRAVO");
    w.Store();
    ASSERT_NE(w.Settings(), nullptr);
    // One day, two hours and three minutes are 86400 + 7200 + 180 = 93780 seconds. The delay is
    // kept as one number and split again for display.
    EXPECT_EQ(w.Settings()->startDelay_s, 93780u);
    EXPECT_EQ(w.Settings()->pursuitRadius, 999);
    EXPECT_EQ(w.Settings()->followOn, b);
    w.Refresh();
    const auto shown = w.ReadFields();
    EXPECT_EQ(shown.days, 1);
    EXPECT_EQ(shown.hours, 2);
    EXPECT_EQ(shown.minutes, 3);
    EXPECT_TRUE(shown.focusedStrike);
    EXPECT_EQ(w.ComboText(1), "Bravo");
    // Names: case ignored; the plotted mission has none; 0 asks for the first entry (Plotted here).
    EXPECT_EQ(FindMissionIdByName("bRaVo", &w), b);
    EXPECT_EQ(FindMissionIdByName("", &w), 0);
    EXPECT_EQ(FindMissionIdByName("Charlie", &w), 0);
    EXPECT_EQ(FindMissionNameInList(&w, a), "Alpha");
    EXPECT_FALSE(FindMissionNameInList(&w, 2));
    EXPECT_FALSE(FindMissionNameInList(&w, 0));
    EXPECT_FALSE(FindMissionNameInList(nullptr, a));
}

TEST_F(MissionWindowsTest, IntermittenceShowsMinutesAndKeepsUntouchedSeconds)
{
    const std::uint16_t strike = Strike();
    EditMissionWindow& w = Open(strike);
    ASSERT_NE(w.Settings(), nullptr);
    // Points straight into the edited settings, so the dialog's writes are visible through it.
    // Items 0 and 1 are one duration and its variance, items 2 and 3 the active duration and its
    // variance; durations are in seconds.
    std::uint16_t* radar = w.Settings()->intermittence;
    radar[0] = 90, radar[1] = 10, radar[2] = 90, radar[3] = 20;
    // This press does two things: it replaces the active and passive flags with the intermittent
    // one, and it opens the dialog for the timings.
    w.Press(EditMissionWindow::kRadarInt);
    EXPECT_TRUE(w.Settings()->flags & MissionFlag::kRadarInt);
    EXPECT_FALSE(w.Settings()->flags & (MissionFlag::kRadarActive | MissionFlag::kRadarPassive));
    DialogSpec* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title, "Mission Radar Intermittance");
    // The dialog lists the active pair first, so items 2, 3, 0, 1 become 1, 20, 1, 10. Each 90
    // seconds shows as 1 whole minute, while variances are shown unchanged.
    EXPECT_EQ(d->numbers, (std::vector<std::int16_t>{1, 20, 1, 10}));
    d->numbers[0] = 2;    // active duration changed
    d->numbers[1] = 150;  // variance beyond 99: cut
    EXPECT_TRUE(ApplyIntermittenceDialog(*d));
    EXPECT_EQ(radar[2], 120);
    EXPECT_EQ(radar[3], 99);
    // The dialog still says 1 minute here, which is what 90 seconds showed as. Writing it back as
    // 60 would lose 30 seconds whenever the player pressed Ok without touching the field.
    EXPECT_EQ(radar[0], 90);  // untouched: kept in seconds
    EXPECT_EQ(radar[1], 10);
    // Another mission's dialog leaves the window alone.
    d->data = strike + 1;
    EXPECT_FALSE(ApplyIntermittenceDialog(*d));
    // ApplyIntermittenceDialog was called directly, so the dialog itself is still open and has to
    // be closed.
    CancelOpenDialog();
}

TEST_F(MissionWindowsTest, AddAircraftIsRefusedForThePlottedMission)
{
    EditMissionWindow& w = Open(2);
    messages.clear();
    w.Press(EditMissionWindow::kAddAircraft);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("cannot have landed aircraft assigned"), std::string::npos);
}

}  // namespace
}  // namespace g2ui

namespace g2ui {
namespace {
TEST_F(MissionWindowsTest, RenameRenamesTheMissionAndItsListedNameButNotPlotted)
{
    const std::uint16_t strike = Strike("Alpha");
    EditMissionWindow& w = Open(strike);
    w.Press(EditMissionWindow::kRename);
    DialogSpec* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->strings.empty());
    EXPECT_EQ(d->strings[0].text, "Alpha");
    d->strings[0].text = "Zulu";
    // Calls the dialog's confirm action directly. That does not close the dialog, and the cancel
    // that follows does not undo the rename.
    d->ok(*d);
    CancelOpenDialog();
    // The new name reaches the mission at once, without the editor's Ok, unlike unit moves and
    // deletions.
    EXPECT_EQ(*Ops().MissionName(strike), "Zulu");
    EXPECT_EQ(FindMissionNameInList(&w, strike), "Zulu");
    EXPECT_EQ(FindMissionIdByName("zulu", &w), strike);

    w.Press(EditMissionWindow::kMission, 2);
    w.Press(EditMissionWindow::kRename);
    EXPECT_EQ(OpenDialog(), nullptr) << "the plotted mission keeps its name";
    // A mission without aircraft: the launch window has nothing to show, and says so.
    w.Press(EditMissionWindow::kMission, strike);
    messages.clear();
    w.Press(EditMissionWindow::kRemoveAircraft);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "No aircraft available to launch"), messages.end());
}
}  // namespace
}  // namespace g2ui

namespace g2ui {
namespace {
// Here the window is destroyed without either button, so its destructor has to end the editing.
// Otherwise the side would keep working on copies that no window could commit or drop.
TEST_F(MissionWindowsTest, AnEditorClosedWithoutOkOrCancelDropsItsEdit)
{
    const std::uint16_t strike = Strike();
    EditMissionWindow& w = Open(strike);
    w.Press(EditMissionWindow::kUnassigned, 10);
    w.Press(EditMissionWindow::kUnassigned, 10);
    // Store puts the move into the edit copies first, so there is a real change to be dropped.
    w.Store();
    ASSERT_TRUE(Ops().EditingCopies());
    // The window is taken out of the manager before it is deleted, so the manager does not keep a
    // pointer to a dead window.
    InterfaceWindowManager()->RemoveWindow(&w);
    delete &w;
    EXPECT_FALSE(Ops().EditingCopies());
    EXPECT_EQ(FindEditMissionWindow(), nullptr);
    EXPECT_EQ(Ops().MissionOf(10), OperationsManager::kNoMission);
    // Later bridge calls act on the missions again.
    UI2SIDE::SetAssigned(strike, DialogList{dialog_list_member{"", 0, 11, {}, {}, {}}});
    EXPECT_EQ(Ops().MissionOf(11), strike);
}
}  // namespace
}  // namespace g2ui

// The mission windows over the sample as the player opens them: a new anti-submarine patrol is offered
// the player's ships on no mission (the task group as one, the oiler and the destroyer it refuels) and,
// from Add AC, the aircraft ready on the carrier and at Palisadoes Field.

namespace g2ui {
namespace {
class SampleMissionWindows : public WorldFixture {
protected:
    // The sample is installed into the temporary folder first, since loading needs its path. The
    // player's side and network are set only after loading, because they belong to the loaded
    // world.
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = sample::InstallSample(dir.Dir(), error);
        ASSERT_FALSE(path.empty()) << error;
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
        FindSide(sample::kBlue)->playerFlag = 1;
        CurrentWorld()->SetCurrentNetworkId(sample::kBlueNetwork);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        // The listener holds this fixture's address, so it is cleared before anything else;
        // messages sent while windows close then no longer reach it.
        SetGameMessageListener(nullptr);
        if (LaunchACWindow* l = FindLaunchWindow()) l->Cancel();
        if (EditMissionWindow* w = FindEditMissionWindow()) w->Press(EditMissionWindow::kCancel);
        while (CancelOpenDialog()) {}
        RunUserEvents();
        DestroyInterface();
        sample::RemoveSample();
        WorldFixture::TearDown();
    }
    TempFolder dir{"samplemissions"};
    std::string path;
    MemoryGraphics library;
    ScriptedInputSource input;
    std::vector<std::string> messages;
};

TEST_F(SampleMissionWindows, ANewPatrolIsOfferedThePlayersShipsAndTheReadyAircraft)
{
    Side* blue = FindSide(sample::kBlue);
    std::vector<std::uint16_t> zone;
    // Takes at most the first three of the side's reference points as the patrol's zone.
    for (ReferencePoint* p = blue->referencePoints.First(); p && zone.size() < 3; p = IDListOf<ReferencePoint>::Next(p))
        zone.push_back(p->GetId());
    const std::uint16_t hunt = UI2SIDE::CreateNewZonedMission(sample::kBlue, "Hunt", 3, zone, nullptr);
    ASSERT_NE(hunt, 0);
    OpenEditMissionWindow(hunt);
    EditMissionWindow* w = FindEditMissionWindow();
    ASSERT_NE(w, nullptr);
    std::vector<std::uint32_t> offered;
    std::string listed;
    // The comma keeps both steps in the loop: the id goes to the checks, and the text goes to the
    // failure messages so that a miss shows the whole list.
    for (const auto& [text, id] : w->ListEntries(2)) offered.push_back(id), listed += text + "\n";
    for (const std::uint16_t ship : {sample::kSurfaceGroup, sample::kOiler, sample::kOilerCustomer}) {
        SCOPED_TRACE(ship);
        EXPECT_NE(std::find(offered.begin(), offered.end(), ship), offered.end()) << "a ship of the player's is offered:\n" << listed;
    }
    for (const std::uint16_t member : {sample::kCarrier, sample::kDestroyerNorth, sample::kDestroyerSouth})
        EXPECT_EQ(std::find(offered.begin(), offered.end(), member), offered.end()) << member << " goes with its group:\n" << listed;

    messages.clear();
    w->Press(EditMissionWindow::kAddAircraft);
    for (const std::string& m : messages) EXPECT_EQ(m.find("No aircraft available"), std::string::npos) << m;
    LaunchACWindow* aircraft = FindLaunchWindow();
    ASSERT_NE(aircraft, nullptr) << "the aircraft on no mission are listed";
    EXPECT_EQ(aircraft->Mode(), LaunchACWindow::kAssignMission);
    // One list entry can stand for several aircraft, so the counts are added up per host instead
    // of counting entries. The field's total is exact; for the carrier it is enough that some are
    // offered.
    int field = 0, carrier = 0;
    for (PlaneRecRef* r = aircraft->List().First(); r; r = IDListOf<PlaneRecRef>::Next(r)) {
        if (r->hostId == sample::kBlueAirfield) field += r->count;
        if (r->hostId == sample::kCarrier) carrier += r->count;
    }
    EXPECT_EQ(field, 8) << "every aircraft parked at Palisadoes Field";
    EXPECT_GT(carrier, 0) << "the carrier's aircraft on no mission";
}
}  // namespace
}  // namespace g2ui

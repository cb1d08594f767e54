// The aircraft launch window over a carrier of the player's on the memory display: the entry lines,
// splitting by "How many?" and merging back with Clear, the launch of the marked aircraft only, a second
// window refused, the notice when a host has nothing to launch; and the intercept window.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Event/EventTypes.h"
#include "Game2UIWorld.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MPLR/GameEventSender.h"
#include "common/ByteReader.h"
#include "MISSION/PlaneRecRef.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "gameui/FormWindow.h"
#include "gameui/FormWindowState.h"
#include "gameui/Game2Nav.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/InterceptACWindow.h"
#include "gameui/LaunchACWindow.h"
#include "sensors/Contact.h"
#include "gameui/OperationButton.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UIRecorder.h"
#include "Arena/GameSettings.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

namespace id = annexdata::id;
// The carrier hosts the aircraft entries AddEntry makes; the destroyer gets none, so it stands for
// a host with nothing to launch and also serves as a strike target.
constexpr std::uint16_t kCarrier = 50, kDestroyer = 51;

// Both ships belong to side 1 and are members of network 5. Tests that change the session, the
// build, the pending station or a listener put it back themselves, since TearDown does not name
// those.
class LaunchACWindowTest : public Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        // The clock starts well above zero so that a test can count back from it: the sync test
        // sets a start 5000 s earlier and still gets a positive time.
        World().SetGameTime(10000);
        // A fatal failure here ends SetUp before the ships are added, and gtest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        AddShip(kCarrier, id::kCarrier);
        AddShip(kDestroyer, id::kDestroyer);
    }
    // Undoes SetUp in reverse: the interface goes first, while the annexes and the world it was
    // built over still stand.
    void TearDown() override
    {
        DestroyInterface();
        annexdata::ResetAnnexes();
        Game2UIWorld::TearDown();
    }
    // The network takes the id alone, so it can be told before the ship is moved into the world.
    // After the Insert the world owns the ship and `s` is empty. The names "Ship50" and "Ship51"
    // turn up in window titles and descriptions.
    void AddShip(std::uint16_t unitId, std::uint16_t classId)
    {
        auto s = std::make_unique<Ship>(unitId, classId);
        s->sideId = 1;
        s->networkId = 5;
        s->name = "Ship" + std::to_string(unitId);
        s->SetLocation(LatLonPoint{0, 0});
        FindNetwork(5)->AddMember(unitId);
        World().Units().Insert(std::move(s));
    }
    // Puts a fighter entry into the carrier's own list and returns a reference to it there, so a
    // caller can still change fields, as the station test does to make helicopters. The list owns
    // the entry. Left at its defaults, the entry is ready, carries the air-to-air loadout and is
    // on mission 1, which the window shows as "Unassigned".
    PlaneRec& AddEntry(std::uint16_t entryId, std::uint8_t count, std::uint16_t loadout = id::kAirToAir,
                       std::uint32_t status = PlaneRec::kReadyBits)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = kCarrier;
        e->classId = id::kFighter;
        e->count = count;
        e->spaceEach = 3;
        e->status = status;
        e->missionId = 1;
        e->loadoutId = loadout;
        return *static_cast<Ship*>(FindUnit(kCarrier))->aircraft.Insert(std::move(e));
    }
    PlaneRecList& Entries() { return static_cast<Ship*>(FindUnit(kCarrier))->aircraft; }
    // Builds the class column as the entry line is expected to show it: a model number, if there
    // is one, goes before the name; more than 26 characters are cut and fewer than 22 padded. A
    // text of 24 stays 24, so the columns after it move, and the tests work out later positions
    // from this text's size.
    static std::string ClassText()
    {
        const AnnexPlane* p = FindAnnexPlane(id::kFighter);
        std::string t = (p->modelNumber.empty() ? "" : p->modelNumber + " ") + p->name;
        if (t.size() > 26) t.resize(26);
        if (t.size() < 22) t.resize(22, ' ');
        return t;
    }
    // Goes through OpenAircraftSelection rather than building the window, so the listing of the
    // host's entries is tested too. The checks are EXPECTs because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    LaunchACWindow& Open(int mode = LaunchACWindow::kLaunch)
    {
        EXPECT_TRUE(OpenAircraftSelection(kCarrier, {}, mode));
        LaunchACWindow* w = FindLaunchWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // RemoveWindow takes the window off the manager but does not free it, so the caller deletes it
    // afterwards. With no launch window open this does nothing.
    void CloseAll()
    {
        if (LaunchACWindow* w = FindLaunchWindow()) {
            InterfaceWindowManager()->RemoveWindow(w);
            delete w;
        }
    }

    // The display and devices are created over these two members. They outlast the interface,
    // because TearDown destroys it before the fixture's members go.
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(LaunchACWindowTest, EntryLinesShowCountClassLoadoutStateAndAssignment)
{
    AddEntry(1, 4);
    // Each case sets up one entry and one reference. 90 minutes is 1 hour 30, shown as " 1:30  "
    // in seven columns. An ordered reference reads "O/T" and a word that depends on the mode:
    // Launch in 1, Mission in 2, Standby in 4.
    struct Case {
        const char* what;
        std::uint16_t loadout;
        std::uint16_t minutes;
        bool entryReady;
        bool ordered;
        int mode;
        std::string state;       // the seven columns after the loadout
        std::string assignment;  // trimmed
    } cases[] = {
        {"ready", id::kAirToAir, 0, true, false, 1, "READY  ", "Unassigned"},
        {"ready, mission mode", id::kAirToAir, 0, true, false, 2, "READY  ", "Unassigned"},
        {"custom time", id::kAirToAir, PlaneRecRef::kCustomReady, false, false, 1, "CUSTOM ", "Unassigned"},
        {"90 minutes", id::kAirToAir, 90, false, true, 1, " 1:30  ", "O/T Launch"},
        {"ordered in mode 4", id::kAirToAir, 0, true, true, 4, "READY  ", "O/T Standby"},
        {"loadout not in the database", 999, 0, true, true, 2, "READY  ", "O/T Mission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaneRec& entry = *Entries().Find(1);
        entry.loadoutId = c.loadout;
        entry.status = c.entryReady ? PlaneRec::kReadyBits : 0u;
        // The reference is made once the entry has its loadout and status; the minutes and the
        // order mark are then set on the reference itself. A nonzero `removed` is that mark.
        PlaneRecRef ref(1, entry);
        ref.minutesToReady = c.minutes;
        ref.removed = c.ordered ? 1 : 0;
        std::string line;
        ASSERT_TRUE(FormatLaunchEntryLine(ref, c.mode, line));
        // A known loadout's text is taken from the line itself, so the check is about its place
        // and its 22 columns, not its words. An unknown loadout falls back to "Minimal " with 8
        // columns, so with a 22-wide class text the state starts at 4 + 22 + 3 + 8 = 37 instead of
        // 51.
        const std::string loadout = c.loadout == 999 ? "Minimal " : line.substr(4 + 22 + 3, 22);
        EXPECT_EQ(line.substr(0, 4), "4   ");
        EXPECT_EQ(line.substr(4, 22), ClassText().substr(0, 22));
        ASSERT_GE(line.size(), 4 + ClassText().size() + 3 + loadout.size() + 7);
        const std::size_t stateAt = 4 + ClassText().size() + 3 + loadout.size();
        EXPECT_EQ(line.substr(4 + ClassText().size() + 3, loadout.size()), loadout);
        EXPECT_EQ(line.substr(stateAt, 7), c.state) << line;
        std::string assignment = line.substr(stateAt + 7);
        // With nothing but spaces left, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the entire text is erased.
        assignment.erase(assignment.find_last_not_of(' ') + 1);
        EXPECT_EQ(assignment, c.assignment);
        if (c.loadout == 999) {
            EXPECT_EQ(ref.loadoutId, 0) << "the reference and the entry go to the minimal loadout";
            EXPECT_EQ(entry.loadoutId, 0);
        }
    }
    // A class not in the database cannot be shown.
    PlaneRecRef bad(2, *Entries().Find(1));
    bad.classId = 999;
    std::string line;
    EXPECT_FALSE(FormatLaunchEntryLine(bad, 1, line));
}

TEST_F(LaunchACWindowTest, HowManySplitsOffAnOrderedReferenceAndClearMergesItBack)
{
    AddEntry(1, 4);
    LaunchACWindow& w = Open();
    EXPECT_EQ(w.List().Count(), 1u);
    PlaneRecRef* ref = w.Selected();
    ASSERT_NE(ref, nullptr);
    // OrderSelected only raises the question and sets the limit; the list changes when ApplyCount
    // is called with the answer. Calling ApplyCount directly stands in for the player's typing.
    w.OrderSelected();  // the count dialog opens with the limit of 4
    EXPECT_EQ(w.Limit(), 4);
    w.ApplyCount(2, 0, false);
    ASSERT_EQ(w.List().Count(), 2u);
    PlaneRecRef* first = w.List().First();
    PlaneRecRef* second = PlaneRecRefList::Next(first);
    EXPECT_EQ(first->count, 2);
    EXPECT_EQ(first->removed, 0);
    EXPECT_EQ(second->count, 2);
    EXPECT_EQ(second->removed, 1) << "the new reference is marked for the order";
    EXPECT_EQ(w.Selected(), second);
    EXPECT_NE(w.Lines()[1].find("O/T Launch"), std::string::npos) << w.Lines()[1];

    // The ordered reference gives its 2 back to the one it came from, 2 + 2 = 4, and leaves the
    // list. `second` must not be used from here on.
    w.ClearSelected();
    ASSERT_EQ(w.List().Count(), 1u);
    EXPECT_EQ(w.List().First()->count, 4);
    EXPECT_EQ(w.Selected(), nullptr);
    EXPECT_EQ(w.InformationText(), "No entry selected.");

    // A count above the limit is cut to it; below 1 nothing happens.
    w.Select(w.List().First()->GetId());
    w.OrderSelected();
    w.ApplyCount(0, 0, false);
    EXPECT_EQ(w.List().Count(), 1u);
    // The refused 0 left the limit of 4 in force, so the question need not be asked again. 9 is
    // cut to 4, which is the complete reference, so nothing is split off.
    w.ApplyCount(9, 0, false);
    ASSERT_EQ(w.List().Count(), 1u);
    EXPECT_EQ(w.List().First()->count, 4);
    EXPECT_EQ(w.List().First()->removed, 1) << "all four taken: the reference itself is marked";
    CloseAll();
}

TEST_F(LaunchACWindowTest, ReadyChoosesALoadoutAndTheCountTakesIt)
{
    AddEntry(1, 4);
    LaunchACWindow& w = Open();
    ASSERT_NE(w.Selected(), nullptr);
    w.OpenLoadoutChooser();
    ASSERT_TRUE(w.ChoosingLoadout());
    const auto lines = w.LoadoutLines();
    ASSERT_EQ(lines.size(), 3u);  // the class's two loadouts, then Minimal
    // The name fills 35 columns: the 15 characters of "Air superiority" and 20 spaces. The number
    // of loads starts at column 35 and takes ten more.
    EXPECT_EQ(lines[0].substr(0, 35), "Air superiority" + std::string(20, ' '));
    EXPECT_EQ(lines[0].substr(35, 10), "Unlimited ") << "no logistics: nothing limits the loads";
    EXPECT_EQ(lines[1].substr(0, 6), "Strike");
    EXPECT_EQ(lines[2].substr(0, 7), "Minimal");
    // The formatter is called directly for a limited stock, which the window does not show here.
    // The last column holds half the third argument, rounded down: 301 gives 150.
    EXPECT_EQ(FormatLoadoutLine("L", 12, 301).substr(35), "(    12 ) 150       ");
    EXPECT_EQ(w.ChosenLoadout(), id::kAirToAir) << "the entry's own loadout comes chosen";
    EXPECT_EQ(w.ButtonOf(LaunchACWindow::kOrder), nullptr) << "the entry buttons step aside";
    w.ChooseLoadout(1);
    EXPECT_EQ(w.ChosenLoadout(), id::kStrike);
    EXPECT_NE(w.InformationText().find("Strike"), std::string::npos) << w.InformationText();
    w.ChooseLoadout(9);  // no such line
    EXPECT_EQ(w.ChosenLoadout(), id::kStrike);

    // Cancel goes back to the entries unchanged.
    w.Cancel();
    EXPECT_FALSE(w.ChoosingLoadout());
    EXPECT_NE(w.ButtonOf(LaunchACWindow::kOrder), nullptr);
    // While loadouts are being chosen, Cancel leaves that step alone and the launch window stays
    // open with its entry list.
    EXPECT_EQ(FindLaunchWindow(), &w);
    EXPECT_EQ(w.List().First()->loadoutId, id::kAirToAir);

    // Continue asks how many; two of the four take the strike loadout.
    w.OpenLoadoutChooser();
    w.ChooseLoadout(1);
    w.Continue();
    EXPECT_FALSE(w.ChoosingLoadout());
    EXPECT_EQ(w.Limit(), 4);
    // The true makes this a change of loadout: the 2 split off take the loadout passed in and
    // become the selection, but stay unmarked. With false, as in the order tests, the split part
    // is marked instead.
    w.ApplyCount(2, w.ChosenLoadout(), true);
    ASSERT_EQ(w.List().Count(), 2u);
    PlaneRecRef* taken = w.Selected();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->count, 2);
    EXPECT_EQ(taken->loadoutId, id::kStrike);
    EXPECT_EQ(taken->removed, 0) << "a loadout change is not an order";
    EXPECT_EQ(w.List().First()->loadoutId, id::kAirToAir);
    CloseAll();
}

TEST_F(LaunchACWindowTest, TheDescriptionListsTheLoadoutsWeapons)
{
    AddEntry(1, 4);
    const std::string text = DescribeAircraftEntry(kCarrier, 1, id::kAirToAir);
    EXPECT_NE(text.find("Air superiority"), std::string::npos) << text;
    EXPECT_NE(text.find(" : "), std::string::npos) << "a weapon line with its quantity: " << text;
    EXPECT_NE(text.find("Ship50."), std::string::npos) << "the host: " << text;
    // A loadout id that is not in the database gives a description without weapons rather than an
    // empty text.
    const std::string none = DescribeAircraftEntry(kCarrier, 1, 999);
    EXPECT_NE(none.find("No weapons loaded."), std::string::npos) << none;

    // A substitution names the weapon the stocks gave in the loadout's weapon's place: shown only with
    // aircraft logistics.
    const std::string missile = FindAnnexWeapon(id::kSam)->name, bomb = FindAnnexWeapon(id::kBomb)->name;
    IDNumRecList subs;
    // The substitute comes first and the loadout's own weapon second: a bomb in the missile's
    // place.
    subs.Insert(std::make_unique<IDNumRec>(id::kBomb, id::kSam));
    for (const bool logistics : {false, true}) {
        CurrentSession()->aircraftLogistics = logistics ? 1 : 0;
        const std::string shown = DescribeAircraftEntry(kCarrier, 1, id::kAirToAir, &subs);
        // The two names exclude each other: with logistics the bomb is shown and the missile gone,
        // without it the missile stands and the bomb is absent.
        EXPECT_EQ(shown.find(bomb) != std::string::npos, logistics) << shown;
        EXPECT_EQ(shown.find(missile) != std::string::npos, !logistics) << shown;
    }
    CurrentSession()->aircraftLogistics = 0;
}

TEST_F(LaunchACWindowTest, MissionAircraftMovedDuringAnEditWaitForItsEnd)
{
    OperationsManager& ops = FindSide(1)->operations;
    // The carrier and its entry are made known to the side's operations before a mission is
    // created, so there are aircraft the mission can draw on.
    ops.AssignUnit(kCarrier, OperationsManager::kNoMission);
    ASSERT_TRUE(ops.AddPlaneRecID(AddEntry(1, 4), kCarrier));
    const std::uint16_t strike = UI2SIDE::CreateNewMission(1, "Strike", 11, 0, {kDestroyer}, nullptr);
    ASSERT_NE(strike, 0);
    // The dropped edit has to run first. It leaves all 4 aircraft where they were, so the second
    // pass starts from the same state; the other way round, the 2 moved by the applied edit would
    // still be counted in the drop pass.
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "apply" : "drop");
        UI2SIDE::GetMissionList();  // the mission windows' edit begins
        ASSERT_TRUE(MissionEditCopiesOpen());
        ASSERT_TRUE(OpenMissionAircraftSelection(strike, true));
        LaunchACWindow* w = FindLaunchWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Mode(), LaunchACWindow::kAssignMission);
        w->OrderSelected();
        w->ApplyCount(2, 0, false);
        w->Continue();
        EXPECT_EQ(SelectedAircraftMission(), 0);
        EXPECT_EQ(Entries().Find(1)->missionId, 1) << "nothing moves before the edit ends";
        CloseAll();
        UI2SIDE::StopEditingMissions(apply);
        int onStrike = 0;
        // Adds up counts over all entries, because moving 2 of 4 may leave the strike aircraft in
        // an entry of their own.
        for (PlaneRec* e = Entries().First(); e; e = PlaneRecList::Next(e))
            if (e->missionId == strike) onStrike += e->count;
        EXPECT_EQ(onStrike, apply ? 2 : 0);
    }
}

TEST_F(LaunchACWindowTest, AStationListsOnlyTheEntriesThatSuitIt)
{
    PlaneRec& fighters = AddEntry(1, 2, id::kAirToAir);
    PlaneRec& bombers = AddEntry(2, 2, id::kStrike);
    PlaneRec& helos = AddEntry(3, 2, id::kAsw);
    // AddEntry makes fighters, so the class is changed in place through the returned reference;
    // the suitability check reads both class and loadout.
    helos.classId = id::kHelicopter;
    struct Case {
        int kind;
        bool fighters, bombers, helos;
    } cases[] = {
        {StationRecord::kCap, true, true, false},  // the class's own pylons carry missiles
        {StationRecord::kDippingSonar, false, false, true},
        {StationRecord::kSonoBuoy, false, false, true},
        {StationRecord::kPlain, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(EntrySuitsStation(fighters, c.kind), c.fighters);
        EXPECT_EQ(EntrySuitsStation(bombers, c.kind), c.bombers);
        EXPECT_EQ(EntrySuitsStation(helos, c.kind), c.helos);
    }
    // The window in station mode lists the suitable entries alone.
    SetPendingStation(30001, StationRecord::kCap);
    // No form window numbered 30001 exists in this test. Filtering the entries needs the kind of
    // the pending station, not its window.
    ASSERT_TRUE(OpenAircraftSelection(kCarrier, {}, LaunchACWindow::kAssignStation));
    ASSERT_NE(FindLaunchWindow(), nullptr);
    std::vector<std::uint16_t> listed;
    for (PlaneRecRef* r = FindLaunchWindow()->List().First(); r; r = PlaneRecRefList::Next(r)) listed.push_back(r->entryId);
    EXPECT_EQ(listed, (std::vector<std::uint16_t>{1, 2})) << "not the helicopters";
    CloseAll();
    // The pending station is shared state outside the fixture, so it is cleared for the tests that
    // follow.
    SetPendingStation(0, 0);
}

TEST_F(LaunchACWindowTest, AStationLaunchTakesTheDrawnSectorRelativeToTheGroupsAxis)
{
    Group& group = AddGroup(60);
    FindUnit(kCarrier)->groupId = 60;
    group.axes[1].bearing = 80000000;  // past both drawn bearings: they wrap
    AddEntry(1, 2);
    auto* form = new Form_Window(0, 0, 250, 250, 0, 60);
    InterfaceWindowManager()->AddWindow(form);
    // The four numbers are the inner range, the outer range, the right bearing and the left
    // bearing, drawn for axis 1, whose bearing was set above.
    form->SetEditedStation(1, {2000, 9000, 1000, 88000000});
    // This kept order is there to be consumed: the station launch must empty the list. Entry 9
    // does not exist on the carrier, and nothing in the test depends on it.
    PendingStationOrders().push_back(std::make_unique<ReadyAircraftEvent>(9, 0, kCarrier));
    SetPendingStation(form->numberId, StationRecord::kCap);

    LaunchACWindow& w = Open(LaunchACWindow::kAssignStation);
    w.OrderSelected();
    w.ApplyCount(2, 0, false);
    w.Continue();
    EXPECT_EQ(PendingStationWindow(), 0) << "the station window is taken";
    EXPECT_TRUE(PendingStationOrders().empty()) << "the station took the kept order";
    std::vector<LaunchAircraftEvent*> launches;
    // A null start gives the first launch event in the queue, and passing an event gives the next
    // one after it, so the loop collects them all.
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        launches.push_back(static_cast<LaunchAircraftEvent*>(e));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->groupSize, 0) << "a station launch sends them one by one";
    // One launch event covers the entry of 2, yet the group gets two station records, one for each
    // aircraft.
    ASSERT_EQ(group.airStations.Count(), 2u) << "a launching station for each aircraft";
    const StationRecord* s = group.airStations.First();
    EXPECT_EQ(s->kind, StationRecord::kCap);
    EXPECT_EQ(s->state, StationRecord::kLaunching);
    EXPECT_EQ(s->outerRange, 9000);
    EXPECT_EQ(s->innerRange, 2000);
    // Bearings are stored relative to the axis. 1000 - 80000000 is below zero, so a full circle of
    // 88473600 is added, giving 8474600. The left bearing, 88000000 - 80000000 = 8000000, is
    // already in range and needs no wrap.
    EXPECT_EQ(s->rightBearing, 1000 - 80000000 + 88473600);
    EXPECT_EQ(s->leftBearing, 88000000 - 80000000);
    EXPECT_EQ(s->axisIndex, 1);
    const PlaneRec* entry = Entries().Find(launches[0]->entryId);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->Station(), nullptr) << "the entry keeps its own copy";

    // With the station window gone nothing launches and the list goes.
    CloseAll();
    // The launch above reset the pending station, so it is set again, and the form's number is
    // read before the form is deleted. The station then points to a window that is gone.
    SetPendingStation(form->numberId, StationRecord::kCap);
    InterfaceWindowManager()->RemoveWindow(form);
    delete form;
    PlaneRecRefList list;
    list.Insert(std::make_unique<PlaneRecRef>(list.NextFreeId(), *Entries().First()));
    // The mark makes this reference one that would launch, so the refusal below comes from the
    // missing window and not from an empty order.
    list.First()->removed = 1;
    EXPECT_FALSE(AssignAircraftToStation(list));
    EXPECT_EQ(list.Count(), 0u);
    SetPendingStation(0, 0);
    OpenFormWindows().clear();
}

TEST_F(LaunchACWindowTest, ContinueLaunchesOnlyTheMarkedAircraftAsOneGroup)
{
    AddEntry(1, 4);
    LaunchACWindow& w = Open();
    w.OrderSelected();
    w.ApplyCount(2, 0, false);
    w.Continue();
    std::vector<LaunchAircraftEvent*> launches;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        launches.push_back(static_cast<LaunchAircraftEvent*>(e));
    ASSERT_EQ(launches.size(), 1u);
    // An ordinary launch sends the marked aircraft as one group, so the size is 2, where a station
    // launch has 0.
    EXPECT_EQ(launches[0]->groupSize, 2);
    EXPECT_EQ(Entries().Count(), 2u) << "the two launched were split off their entry";
    PlaneRec* launched = Entries().Find(launches[0]->entryId);
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(launched->count, 2);
    CloseAll();
}

TEST_F(LaunchACWindowTest, EditModeCarriesShortagesToLargerSpacesAndDeleteFreesThem)
{
    struct Case {
        std::array<int, 4> capacity, used, free;
    };
    // The sizes run small, medium, large, very large, and free larger spaces also count for
    // smaller aircraft. In the second case one free large space gives 1 medium and 2 small, which
    // with the 2 own small ones makes 4. In the third, the very large space left gives 2 large, 2
    // medium and 4 small.
    const Case cases[] = {
        {{2, 0, 1, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}},  // short one small: a medium, then a large space go
        {{2, 0, 1, 0}, {0, 0, 0, 0}, {4, 1, 1, 0}},
        {{0, 0, 0, 2}, {0, 0, 1, 0}, {4, 2, 2, 1}},  // one large on two very large spaces: one is left
        {{0, 1, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 0}},  // more short than there is room: never below 0
    };
    for (const Case& c : cases) EXPECT_EQ(FreeAircraftCapacity(c.capacity, c.used), c.free);

    // The fighters are medium aircraft: 5 held of 6 medium spaces.
    AddEntry(1, 4);
    AddEntry(2, 1);
    std::vector<std::pair<std::uint16_t, std::size_t>> applied;
    std::vector<std::array<int, 4>> adds;
    // The first hook is called by Continue with the edited list and the unit, the second by
    // AddAircraft with the free spaces. Both lambdas hold references to locals of this test, so
    // the hooks must be cleared before it ends.
    SetEditAircraftHooks({[&](PlaneRecRefList& list, std::uint16_t unit) { applied.emplace_back(unit, list.Count()); },
                          [&](std::uint16_t, const std::array<int, 4>& free) { adds.push_back(free); }, {}, {}});
    LaunchACWindow& w = Open(LaunchACWindow::kEditUnit);
    ASSERT_NE(w.ButtonOf(LaunchACWindow::kClear), nullptr);
    EXPECT_STREQ(w.ButtonOf(LaunchACWindow::kClear)->GetText(), "&Delete");
    EXPECT_EQ(w.ButtonOf(LaunchACWindow::kOrder), nullptr) << "Add stands in the order button's place";
    // The capacity comes from the caller, and the used space from the window's list: 6 medium less
    // 4 + 1 held leaves 1, which also counts as 1 small.
    w.SetEditUnit(kCarrier, {0, 6, 0, 0});
    EXPECT_EQ(w.Title(), "Edit Aircraft - Ship50 : Free Cap = 1S, 1M, 0L, 0VL");
    w.AddAircraft();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0], (std::array<int, 4>{1, 1, 0, 0}));

    w.Select(w.List().First()->GetId());
    ASSERT_EQ(w.Selected()->count, 4);
    w.DeleteSelected();
    EXPECT_EQ(w.List().Count(), 1u);
    EXPECT_EQ(w.Selected(), nullptr);
    EXPECT_EQ(w.InformationText(), "No entry selected.");
    EXPECT_EQ(w.UsedSpace(), (std::array<int, 4>{0, 1, 0, 0}));
    // 6 - 1 = 5 medium spaces are free now, and they count as 7 small: one and a half each,
    // rounded down. The same rule made 1 medium count as 1 small before.
    EXPECT_EQ(w.Title(), "Edit Aircraft - Ship50 : Free Cap = 7S, 5M, 0L, 0VL");
    w.DeleteSelected();  // nothing selected: nothing goes
    EXPECT_EQ(w.List().Count(), 1u);
    EXPECT_EQ(Entries().Count(), 2u) << "the editor applies the edit; the window only changes its list";

    w.Continue();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (std::pair<std::uint16_t, std::size_t>{kCarrier, 1}));
    SetEditAircraftHooks({});
    CloseAll();
}

TEST_F(LaunchACWindowTest, AClientSendsItsLaunchToTheServerInsteadOfLaunching)
{
    AddEntry(1, 4);
    missions::SetBuild(missions::Build::Client);
    // Takes and throws away whatever earlier tests sent, so the block read below comes from this
    // launch.
    TakeSentLaunches();
    LaunchACWindow& w = Open();
    w.OrderSelected();
    w.ApplyCount(2, 0, false);
    w.Continue();
    // The build is a global setting, put back before the checks so that a failing ASSERT cannot
    // leave later tests running as a client.
    missions::SetBuild(missions::Build::Game);
    EXPECT_EQ(FindNextEvent(nullptr, Code(EventType::LaunchAircraft)), nullptr) << "the server launches them";
    EXPECT_EQ(Entries().Count(), 1u) << "the entry is split by the server, not here";
    const std::vector<std::string> sent = TakeSentLaunches();
    ASSERT_EQ(sent.size(), 1u);
    // The block reads back as the server's reader takes it: the marked reference, then no station.
    ByteReader r(sent[0]);
    PlaneRecRefList list;
    ASSERT_TRUE(list.Read(r));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.First()->hostId, kCarrier);
    EXPECT_EQ(list.First()->entryId, 1);
    // The block carries the 2 marked aircraft and names entry 1, which still holds 4 here; the
    // server needs both to make the split.
    EXPECT_EQ(list.First()->count, 2);
    EXPECT_EQ(r.u8(), 0) << "no station";
    EXPECT_TRUE(r.ok());
    // Nothing left over shows that the writer and the reader agree on the length of the block, not
    // just on the fields checked above.
    EXPECT_EQ(r.Left(), 0u);
    CloseAll();
}

TEST_F(LaunchACWindowTest, SyncReadiesAnEntryLongNotReadyUnlessItsReadyingIsQueued)
{
    // Game time 10000: entry 1 last changed 1801 s ago, entry 2 1799 s ago, entry 3 long ago but its
    // readying is queued (that event readies it).
    const std::uint32_t unready = PlaneRec::kReadyBits & ~0x1u;
    struct Case {
        std::uint16_t entry;
        std::uint32_t since;
        bool queued, ready;
    };
    // The waiting limit lies between 1799 and 1801 s, so the first two cases stand on either side
    // of it. The third is far past it and stays unready because of its queued event alone.
    const Case cases[] = {{1, 1801, false, true}, {2, 1799, false, false}, {3, 5000, true, false}};
    PlaneRecRefList list;
    for (const Case& c : cases) {
        PlaneRec& e = AddEntry(c.entry, 2, id::kAirToAir, unready);
        // For entry 1 this is 10000 - 1801 = 8199, for entry 2 it is 8201 and for entry 3 it is
        // 5000.
        e.readyingStart = 10000 - c.since;
        if (c.queued) ScheduleEvent(new ReadyAircraftEvent(c.entry, id::kAirToAir, kCarrier));
        list.Insert(std::make_unique<PlaneRecRef>(list.NextFreeId(), e));
    }
    SyncAircraftEntries(list);
    for (const Case& c : cases) EXPECT_EQ(Entries().Find(c.entry)->IsReady(), c.ready) << "entry " << c.entry;
}

TEST_F(LaunchACWindowTest, TheWindowHoldsTheClockWhileItIsOpen)
{
    AddEntry(1, 4);
    struct Case {
        const char* what;
        std::uint16_t realism;
        bool running, stoppedWhileOpen;
        std::uint16_t dialWhileOpen;
    };
    for (const Case& c : {Case{"running", 0, true, true, 60}, Case{"real time enforced", 0x100, true, false, 1},
                          Case{"stopped", 0, false, true, 60}}) {
        SCOPED_TRACE(c.what);
        ResetTimeCompression();
        // The argument is a position on the dial, not a rate: position 4 stands for 60.
        SelectDialValue(4);  // 60
        RequestTimeCompression(!c.running);
        CurrentSession()->realismLevel = c.realism;
        Open();
        // Opening the window normally stops the clock and leaves the dial at 60. With real time
        // enforced the clock runs on, but the dial drops to 1.
        EXPECT_EQ(static_cast<bool>(TimeCompression().stopped), c.stoppedWhileOpen);
        EXPECT_EQ(TimeCompression().dialValue, c.dialWhileOpen);
        CloseAll();
        // Closing brings back the state from before the opening: a running clock runs again at 60,
        // and one the player had stopped stays stopped.
        EXPECT_EQ(static_cast<bool>(TimeCompression().stopped), !c.running);
        EXPECT_EQ(TimeCompression().dialValue, 60);
    }
    CurrentSession()->realismLevel = 0;
    ResetTimeCompression();
}

TEST_F(LaunchACWindowTest, ASecondWindowIsRefusedAndAHostWithoutAircraftIsReported)
{
    AddEntry(1, 4);
    LaunchACWindow& w = Open();
    auto second = std::make_unique<PlaneRecRefList>();
    second->Insert(std::make_unique<PlaneRecRef>(1, *Entries().Find(1)));
    // The second list is handed over with the call, so the caller keeps nothing to free even
    // though no window opens for it.
    OpenLaunchWindow(std::move(second), LaunchACWindow::kLaunch);
    EXPECT_EQ(FindLaunchWindow(), &w);
    int windows = 0;
    // Each comparison adds 0 or 1, so the sum is the number of launch windows among everything the
    // manager holds.
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) windows += o->numberId == LaunchACWindow::kId;
    EXPECT_EQ(windows, 1);
    CloseAll();
    EXPECT_EQ(FindLaunchWindow(), nullptr);

    messages.clear();
    EXPECT_FALSE(OpenAircraftSelection(kDestroyer, {}, LaunchACWindow::kLaunch));
    EXPECT_EQ(messages, std::vector<std::string>{"No aircraft available to launch"});
    messages.clear();
    // The same empty host gives a different notice by mode: here the text speaks of the station,
    // not of launching.
    EXPECT_FALSE(OpenAircraftSelection(kDestroyer, {}, LaunchACWindow::kAssignStation));
    EXPECT_EQ(messages, std::vector<std::string>{"No aircraft available that are appropriate for the station"});
    // With aircraft alerts shown the staff window opens too; the interface sound plays either way.
    for (const std::uint32_t mask : {0x20u, 0x10u}) {
        SCOPED_TRACE(mask);
        Game().executiveOfficerBoxAppears = mask;
        int windows = 0, sounds = 0;
        // The listener counts through references to this pass's two counters, so it is taken off
        // again before they go out of scope.
        SetUICallListener([&](const UICallRecord& r) {
            windows += r.call == UICall::StaffWindow && r.text == "No aircraft available to launch";
            sounds += r.call == UICall::Sound && r.value == 0x7000B;
        });
        EXPECT_FALSE(OpenAircraftSelection(kDestroyer, {}, LaunchACWindow::kLaunch));
        SetUICallListener(nullptr);
        // The mask decides about the staff window alone: 0x20 opens it once and 0x10 does not,
        // while the sound is expected in both passes.
        EXPECT_EQ(windows, mask == 0x20u ? 1 : 0);
        EXPECT_EQ(sounds, 1);
    }
    Game().executiveOfficerBoxAppears = 0xFFFF;
}

TEST_F(LaunchACWindowTest, TheInterceptWindowSendsTheMarkedAircraftAgainstTheContact)
{
    TestUnit& plane = AddUnit('P', 60);
    plane.name = "Eagle 1";
    FindSide(1)->operations.AssignUnitToMission(60, 1);
    TestUnit& red = AddUnit('S', 70, 2, 7);
    auto c = std::make_unique<Contact>(red, 1);
    // The contact gets the red unit's id and goes to network 5, that of the player's ships, so
    // selecting 70 selects a contact the player's side holds.
    c->SetId(70);
    FindNetwork(5)->AddContact(std::move(c));
    SetSelectedUnitId(70);
    // The operation bar's aircraft button with the contact selected opens the choice and stays up.
    auto* bar = new UIW_WINDOW(0, 22, 200, 40);
    auto* aircraft = static_cast<Operation_Button*>(bar->AddObject(new Operation_Button(0, Operation_Button::kAircraft, 0, "Air")));
    InterfaceWindowManager()->AddWindow(bar);
    aircraft->Act();
    EXPECT_FALSE(aircraft->Pressed());
    InterceptACWindow* w = nullptr;
    // The manager also holds the operation bar, so the window is picked out by its type; the loop
    // ends at the first match.
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !w; o = UIW_WINDOW::Next(o))
        w = dynamic_cast<InterceptACWindow*>(o);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->numberId, InterceptACWindow::kId);
    ASSERT_EQ(w->Candidates(), 1u);
    EXPECT_TRUE(w->Marked(0)) << "the first candidate starts marked";
    EXPECT_NE(w->InformationText().find("Eagle 1"), std::string::npos) << w->InformationText();
    // The two toggles show that a mark can be taken off and put back. The second is needed for the
    // rest: Ok sends the marked aircraft, and this plane is the sole candidate.
    w->Toggle(0);
    EXPECT_FALSE(w->Marked(0));
    w->Toggle(0);
    w->Ok();
    // The plane started on mission 1, so a number above 2 shows that it was moved to a mission
    // made by Ok.
    const std::uint16_t mission = FindSide(1)->operations.MissionOf(60);
    EXPECT_GT(mission, 2) << "the plane joined a new intercept mission";
}

TEST_F(LaunchACWindowTest, MapPicksFreezeTheMapsInTheirModesOnly)
{
    for (int mode = 0; mode <= 30; ++mode) {
        // Every mode from 0 to 30 is tried, so the test also catches a mode that freezes the maps
        // without being in the list below.
        SetMapCommandMode(static_cast<std::uint16_t>(mode));
        const bool freezes = mode == 1 || mode == 7 || mode == 9 || mode == 10 || mode == 12 || mode == 13 || mode == 14 ||
                             mode == 16 || mode == 17 || mode == 18 || mode == 22 || mode == 23;
        EXPECT_EQ(IsMapPickInProgress(), freezes) << mode;
    }
    // The command mode is global; back at 0, the maps are not left frozen for later tests.
    SetMapCommandMode(0);
}

}  // namespace
}  // namespace g2ui

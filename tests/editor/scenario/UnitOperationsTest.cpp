// The scenario editor's unit operations on the fixture scenario with its forces: deleting, moving,
// side changes, the rebuild from the database and its parameter-file steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DataLinkEvents.h"
#include "Event/EventTypes.h"
#include "Event/UnitFateEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexShip.h"
#include "editor/scenario/AddUnit.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "editor/scenario/EditorVariants.h"
#include "Arena/EditorBuild.h"
#include "gameui/DialogWindow.h"
#include "scenario/ThreatManager.h"
#include "editor/scenario/UnitMaintenance.h"
#include "Arena/GameSettings.h"
#include "Event/NewUnitEvent.h"
#include "annex/AnnexPlane.h"
#include "editor/scenario/UnitRebuild.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"
#include "sensors/NewContactEvent.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "Map/Map.h"
#include "Arena/Session.h"
#include "support/ScenarioFixtureTest.h"

namespace {
using namespace fixture;

// Runs the editor's unit operations on a loaded scenario with forces and checks the world, the
// event queue, the open dialog, the messages and the rebuild log. Most tests start an operation by
// unit id or map position, answer its chain of lists through Choose, ChooseId or
// ConfirmOpenDialog, and then count events or read the unit again. Selections, annexes, the last
// added unit and the class restrictions are global, so SetUp fills what the scenario needs and
// TearDown puts it back. Adding a unit shows up as a queued NewUnit event, not as a unit in the
// world.
class UnitOperations : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    void SetUp() override
    {
        // The annexes come before the scenario is written and loaded, since its units refer to
        // their classes by annex id.
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        ASSERT_TRUE(LoadScenarioFile(forces));
        // Registered after loading, so messages holds only what the test itself causes. The lambda
        // captures this fixture, so TearDown has to remove it before the fixture is destroyed.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        oldDir = std::filesystem::current_path();
        // Log opens the rebuild log by its name with no folder put before it. Making the fixture's
        // directory current keeps the log there and apart from those of other runs.
        std::filesystem::current_path(dir.Dir());
    }
    void TearDown() override
    {
        // The working directory is restored first, so the fixture's directory is no longer the
        // current one when the base class tears down.
        std::filesystem::current_path(oldDir);
        while (CancelOpenDialog()) {}
        SetGameMessageListener(nullptr);
        SetSelectedUnitId(0);
        Game().classRestrictionByCountry = Game().classRestrictionByTime = false;
        LastAddedUnitRecord() = {};
        ScenarioFileTest::TearDown();
        // Reset last, after the scenario whose units refer to these records. It also discards
        // changes that tests make directly in annex records, such as a cut mount list or cleared
        // loadouts.
        annexdata::ResetAnnexes();
    }
    Arena& World() { return *CurrentWorld(); }
    // Counts the queued events of one type for one unit. A null start begins at the head of the
    // queue, and each event found is the starting point for the next search.
    int Queued(std::uint8_t type, std::uint16_t unit)
    {
        int n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, type); e; e = World().Events().FindNext(e, type))
            if (e->GetUnitId() == unit) ++n;
        return n;
    }
    bool Posted(const std::string& text) const
    {
        for (const std::string& m : messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    // Looks in the recorded errors first and then in the messages, so a test need not know by
    // which of the two ways a text was reported.
    bool Reported(const std::string& text) const
    {
        for (const std::string& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return Posted(text);
    }
    std::string WriteParameters(const std::string& text)
    {
        const std::string path = dir.Dir() + "params.ini";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the path is returned.
        std::ofstream(path) << text;
        return path;
    }
    // Reads the file anew at each call. If there is no log the result is empty, so a check that
    // some text is absent proves something only beside one that finds text.
    static std::string Log()
    {
        std::ifstream in(kRebuildLogName);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Returns only events whose path begins at the click's latitude, which keeps out NewUnit
    // events placed elsewhere. The pointers belong to the queue and are good only while the events
    // stay there.
    std::vector<NewUnitEvent*> NewUnits()
    {
        std::vector<NewUnitEvent*> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit)))
            if (auto* n = dynamic_cast<NewUnitEvent*>(e); n && n->path.First() &&
                n->path.First()->location.latitude == kClick.latitude)
                out.push_back(n);
        return out;
    }
    /// Marks the entry of that text (and only it) and confirms the open list.
    bool Choose(const std::string& text)
    {
        DialogSpec* spec = OpenDialog();
        if (!spec || spec->lists.empty()) return false;
        bool found = false;
        for (dialog_list_member& m : spec->lists[0]) {
            // Writes the state of each entry, not just the match, because lists open with an entry
            // such as "NONE" already marked. Entries with the same text would all be marked.
            m.state = m.text == text ? 1 : 0;
            found = found || m.state;
        }
        // Without a match the dialog is not confirmed: it stays open with nothing marked and the
        // caller gets false.
        return found && ConfirmOpenDialog();
    }
    // Like Choose, but by id, for lists whose text the test does not spell out. If several entries
    // share the id, only the first is marked.
    bool ChooseId(std::uint32_t id)
    {
        DialogSpec* spec = OpenDialog();
        if (!spec || spec->lists.empty()) return false;
        bool found = false;
        for (dialog_list_member& m : spec->lists[0]) {
            m.state = m.id == id && !found ? 1 : 0;
            found = found || m.state;
        }
        return found && ConfirmOpenDialog();
    }
    // An empty result can mean no dialog or a dialog without lists, so tests that expect
    // particular entries compare the whole vector.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        if (DialogSpec* spec = OpenDialog(); spec && !spec->lists.empty())
            for (const dialog_list_member& m : spec->lists[0]) t.push_back(m.text);
        return t;
    }
    std::string Title() { return OpenDialog() ? OpenDialog()->title : std::string(); }
    // A degree is 60 * 4096 = 245760 units, so the click lies at half a degree (122880) each way.
    // The extra 123 gives the latitude an uneven value by which NewUnits can recognise the event.
    const LatLonPoint kClick{60 * 4096 / 2 + 123, 60 * 4096 / 2};
    std::string forces;
    std::vector<std::string> messages;
    std::filesystem::path oldDir;
};

// The requirement sits in a bit field starting at bit 11. Values up to 4 are taken as they are and
// larger ones halved: 8 gives 4, 4 stays 4, and 0x1FF = 511 gives 255.
TEST_F(UnitOperations, RunwayRequirementHalvesFieldsAboveFour)
{
    struct Case {
        std::uint32_t field;
        int needed;
    };
    for (const Case c : {Case{8, 4}, Case{4, 4}, Case{3, 3}, Case{0, 0}, Case{0x1FF, 255}})
        EXPECT_EQ(RunwayRequirement(c.field << 11 | 0x1000000), c.needed) << c.field;
}

TEST_F(UnitOperations, DeletingAtOnceDropsContactsAndReportsButNotOtherEvents)
{
    Network* red = FindNetwork(kRedNetwork);
    Network* green = FindNetwork(kGreenNetwork);
    ASSERT_TRUE(red && green);
    Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    // Both networks get a contact on the ship and a queued report about it, so the deletion has to
    // go through all networks and not just one. That makes the two NewContact events asserted
    // below.
    for (Network* n : {red, green}) {
        n->AddContact(std::make_unique<Contact>(*ship, 1));
        ASSERT_NE(n->FindContact(kShip), nullptr);
        ScheduleEvent(new NewContactEvent(n->GetId(), std::make_unique<Contact>(*ship, 1)));
    }
    for (std::uint16_t id : {kShip, kDieselSub}) {
        auto* order = new UnitSetSideEvent(id, kBlue, 0);
        // Due 600 after the present game time, so both orders are still waiting when the ship is
        // deleted.
        order->SetTime(World().GameTime() + 600);
        World().Events().Schedule(order, false);
    }
    ASSERT_EQ(Queued(Code(EventType::NewContact), kShip), 2);

    // A null point means delete at once; the next test passes a waypoint instead.
    DeleteUnit(nullptr, kShip);
    EXPECT_EQ(FindUnit(kShip), nullptr);
    EXPECT_EQ(red->FindContact(kShip), nullptr);
    EXPECT_EQ(green->FindContact(kShip), nullptr);
    EXPECT_EQ(Queued(Code(EventType::NewContact), kShip), 0);
    // The world's removal takes the unit's own queued orders; any left would run on a gone unit.
    for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255)) EXPECT_NE(e->GetUnitId(), kShip);
    // An order made out to a unit that is gone must decline by returning false, without trying to
    // use the unit.
    UnitSetSideEvent stale(kShip, kBlue, 0);
    EXPECT_FALSE(stale.HandleEvent());
    EXPECT_EQ(Queued(Code(EventType::UnitSetSide), kDieselSub), 1);  // another unit's order stays
    DeleteUnit(nullptr, kShip);  // a gone id does nothing
}

// With a waypoint the deletion becomes an event on that point of the unit's path. The unit stays
// in the world and the main queue keeps its count; only the waypoint's own event list grows to 1.
TEST_F(UnitOperations, DeletingAtAWaypointQueuesNothing)
{
    Unit* ship = FindUnit(kShip);
    auto* point = new PathPoint;
    point->SetLocation(LatLonPoint{ship->location.latitude + 600, ship->location.longitude});
    ship->SetPath(point);
    const int before = Queued(Code(EventType::DeleteUnit), kShip);
    // A separate point with the same location, not part of the path, so the waypoint cannot be
    // found by its address.
    PathPoint at;
    at.SetLocation(point->location);
    DeleteUnit(&at, kShip);
    EXPECT_NE(FindUnit(kShip), nullptr);
    EXPECT_EQ(Queued(Code(EventType::DeleteUnit), kShip), before);
    ASSERT_NE(ship->path.First(), nullptr);
    EXPECT_EQ(ship->path.First()->events.Count(), 1u);
}

TEST_F(UnitOperations, RepositionMovesTheSelectedUnitAndClearsItsPath)
{
    // Id 0 stands for no selection. The call must report that and return before it looks for a
    // unit to move.
    SetSelectedUnitId(0);
    RepositionSelectedUnit(LatLonPoint{0, 0});
    EXPECT_TRUE(Reported("Tried to reposition an invalid unit!"));
    Unit* ship = FindUnit(kShip);
    auto* point = new PathPoint;
    point->SetLocation(LatLonPoint{ship->location.latitude + 600, ship->location.longitude});
    // The ship gets a waypoint first; otherwise the empty path expected at the end would prove
    // nothing.
    ship->SetPath(point);
    SetSelectedUnitId(kShip);
    const LatLonPoint to{ship->location.latitude + 60, ship->location.longitude + 60};
    RepositionSelectedUnit(to);
    EXPECT_EQ(ship->location.latitude, to.latitude);
    EXPECT_EQ(ship->location.longitude, to.longitude);
    EXPECT_EQ(ship->path.Count(), 0u);
}

TEST_F(UnitOperations, SetUnitSideListsTheSidesAndMovesTheUnitAtOnce)
{
    SetUnitSide(kDieselSub);
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->title, "Set Unit Side");
    ASSERT_EQ(spec->lists.size(), 1u);
    ASSERT_EQ(spec->lists[0].size(), 3u);
    EXPECT_TRUE(spec->lists[0][0].Selected());  // the first side preselected
    // The list opens with its first side marked, so that mark is taken off by hand before the
    // third is set; leaving it would give two selected sides.
    spec->lists[0][0].state = 0;
    spec->lists[0][2].state = 1;
    // Counted before confirming, so the later comparison shows whether the side change went into
    // the queue or was handled directly.
    const int queued = Queued(Code(EventType::UnitSetSide), kDieselSub);
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(FindUnit(kDieselSub)->sideId, kGreen);
    EXPECT_EQ(Queued(Code(EventType::UnitSetSide), kDieselSub), queued);  // handled, not queued
    SetUnitSide(999);  // a stale id opens nothing
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(UnitOperations, RebuildAllUnitsKeepsWhatTheAuthorSetAndDropsNetworkMerges)
{
    // Holds copies, not Unit pointers, since a rebuild may replace the objects. Units are compared
    // by their place in the list, so the rebuild has to keep their order and number too.
    struct Kept {
        std::string name;
        std::uint16_t side;
        std::int32_t lat, lon;
        std::size_t pathPoints;
        std::uint32_t emission;
    };
    std::vector<Kept> before;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u))
        before.push_back({u->name, u->sideId, u->location.latitude, u->location.longitude, u->path.Count(),
                          u->Flags() & 0x70000});
    // One merge joins two blue networks and the other red with green, so a rebuild that dropped
    // only merges within a side would be noticed.
    std::vector<GameEvent*> merges{new MergeNetworkEvent(kBlueSecondNetwork, kBlueNetwork),
                                   new MergeNetworkEvent(kRedNetwork, kGreenNetwork)};
    for (GameEvent* e : merges) {
        e->SetTime(World().GameTime() + 60);
        World().Events().Schedule(e, false);
    }
    const std::uint16_t current = World().Sides().GetCurrentSideId();

    RebuildUnitsFromDatabase(false);
    std::size_t i = 0;
    for (Unit* u = World().Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u), ++i) {
        // Stops before indexing past the snapshot if the rebuild added a unit; the count after the
        // loop catches units that were lost.
        ASSERT_LT(i, before.size());
        EXPECT_EQ(u->name, before[i].name);
        EXPECT_EQ(u->sideId, before[i].side) << u->name;
        EXPECT_EQ(u->location.latitude, before[i].lat) << u->name;
        EXPECT_EQ(u->location.longitude, before[i].lon) << u->name;
        EXPECT_EQ(u->path.Count(), before[i].pathPoints) << u->name;
        EXPECT_EQ(u->Flags() & 0x70000, before[i].emission) << u->name;
    }
    EXPECT_EQ(i, before.size());
    // The queued merges are gone. They are told by their due time, not their address (freed, it may be
    // reused), and not by kind: the networks the rebuild sets up may queue a merge of their own, due now.
    const std::uint32_t mergesDue = World().GameTime() + 60;
    for (GameEvent* e = FindNextEvent(nullptr, 255); e; e = FindNextEvent(e, 255))
        if (dynamic_cast<MergeNetworkEvent*>(e)) {
            EXPECT_NE(e->GetTime(), mergesDue);
        }
    EXPECT_EQ(World().Sides().GetCurrentSideId(), current);
}

TEST_F(UnitOperations, RebuildTakesTheChangedDatabaseClass)
{
    Unit* ship = FindUnit(kShip);
    ASSERT_GT(ship->mounts.Count(), 0u);
    // This is the live annex record, not a copy. The changes made to it below are what the rebuild
    // reads.
    AnnexShip* cls = ShipAnnex->Find(static_cast<std::uint16_t>(ship->databaseId));
    ASSERT_NE(cls, nullptr);
    // Answers two questions at once: whether the unit has the mount, and whether it has the
    // sensor, in that order.
    auto carries = [](Unit& u, std::uint16_t mount, std::uint16_t sensor) {
        bool m = false, s = false;
        for (Mount* x = u.mounts.First(); x; x = IDListOfFileMgr<Mount>::Next(x)) m = m || x->databaseId == mount;
        for (Sensor* x = u.sensors.First(); x; x = IDListOfFileMgr<Sensor>::Next(x)) s = s || x->annexId == sensor;
        return std::pair{m, s};
    };
    ASSERT_EQ(carries(*ship, annexdata::id::kTorpedoTubes, annexdata::id::kFighterRadar), std::pair(true, false));
    // The class now has a gun only and one other radar in place of its sensors.
    cls->mounts.resize(1);
    // resize(1) keeps the first entry, which is then overwritten, so the class ends with exactly
    // one mount and one sensor, neither of them from the ship as loaded.
    cls->mounts[0].id = annexdata::id::kGunMount;
    cls->sensors.resize(1);
    cls->sensors[0] = {annexdata::id::kFighterRadar, 0xFF};
    RebuildUnitsFromDatabase(true);
    // Looked up again by id, as the pointer from before the rebuild may no longer be valid.
    ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->mounts.Count(), 1u);
    EXPECT_EQ(ship->sensors.Count(), 1u);
    EXPECT_EQ(carries(*ship, annexdata::id::kGunMount, annexdata::id::kFighterRadar), std::pair(true, true));
    EXPECT_EQ(carries(*ship, annexdata::id::kTorpedoTubes, annexdata::id::kAirSearchRadar), std::pair(false, false));
}

TEST_F(UnitOperations, EmconEntriesSwitchEmittersOnByNameAndLogThem)
{
    Unit* sub = FindUnit(kDieselSub);
    const std::string name = sub->name;
    // The emission bits are cleared first, so that any bit found set afterwards comes from the
    // parameter file.
    sub->ClearFlags(0x70000);
    // Three units are announced: number 1 has no entry, number 2 names the submarine, and number 3
    // has a name of 120 characters. Only number 2 can be applied, and the other two must each be
    // logged without ending the run.
    const std::string path = WriteParameters("[RebuildUnits]\nTotalUnitNumber=3\nUnitNumber2=" + name +
                                             "\nUnitNumber3=" + std::string(120, 'x') + "\n[" + name +
                                             "_EMCON]\nSonar=off\n");
    ApplyRebuildEmconSettings(path);
    EXPECT_NE(sub->Flags() & 0x10000, 0u);  // present means on, whatever the text
    EXPECT_EQ(sub->Flags() & 0x60000, 0u);
    bool activeSonar = false, otherActive = false;
    for (Sensor* s = sub->sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const std::uint32_t k = s->GetSensorType();
        const bool sonar = k == 5 || k == 11 || k == 13 || k == 17;
        // Sensor types 5, 11, 13 and 17 count as sonar here. Only sonar was named in the file, so
        // an active sensor of another type would mean that the entry switched too much.
        if (s->state == sensor::kActive) (sonar ? activeSonar : otherActive) = true;
    }
    EXPECT_EQ(otherActive, false);
    // Conditional, because the submarine need not have a sonar that goes active; the detectable
    // flag is required only if one does.
    if (activeSonar) {
        EXPECT_NE(sub->Flags() & Unit::kFlagDetectable, 0u);  // emitting: it can be found
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Unit # 1 could not be found: "), std::string::npos);
    EXPECT_NE(log.find("UnitNumber2 Sonar EMCON state is: off"), std::string::npos);
    EXPECT_NE(log.find("Unit # 3 could not be found: "), std::string::npos);  // too long: refused
    EXPECT_EQ(log.find("No radar EMCON state"), std::string::npos);  // standard output only

    ApplyRebuildEmconSettings(dir.Dir() + "missing.ini");
    EXPECT_NE(Log().find("Rebuild Parameter file NOT found!!!\nUnit Rebuild parameter not not be found!"),
              std::string::npos);
}

TEST_F(UnitOperations, NameReportListsShipsSubsAndTheirDatabaseNames)
{
    WriteRebuildNameReport();
    const std::string log = Log();
    // rfind with position 0 can match only at the start, so this requires the log to begin with
    // the dashes and heading, with nothing older before them.
    EXPECT_EQ(log.rfind(std::string(57, '-') + "\nUnit name in Scenario ---> Vs <---  Unit name in Database\n", 0), 0u);
    Unit* ship = FindUnit(kShip);
    EXPECT_NE(log.find(ship->name + " ---- " + ShipAnnex->Find(static_cast<std::uint16_t>(ship->databaseId))->name),
              std::string::npos);
    // The group has a name too but is neither ship nor submarine, so no line may begin its entry.
    EXPECT_EQ(log.find(FindUnit(kGroup)->name + " ---- "), std::string::npos);
}

TEST_F(UnitOperations, UnitTypeButtonsFollowLandSeaAndIce)
{
    // Joins the button letters in their order, so one string checks both the choice and the
    // sequence. P, S and U are aircraft, ship and submarine; F and B are the two land entries.
    auto letters = [](bool land, bool ice) {
        std::string l;
        for (const UnitTypeButton& b : UnitTypeButtons(land, ice)) l += b.letter;
        return l;
    };
    EXPECT_EQ(letters(true, false), "PFB");
    EXPECT_EQ(letters(false, false), "PSU");
    EXPECT_EQ(letters(false, true), "PU");  // the submarine moves up to row 2
}

TEST_F(UnitOperations, AddChainMakesAShipAtTheClickAndNothingForNoneOrCancel)
{
    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    EXPECT_EQ(Title(), "Select Unit Type");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"&Aircraft", "&Ship", "S&ubmarine"}));  // the fixture's map is sea
    ASSERT_TRUE(Choose("&Ship"));
    EXPECT_EQ(Title(), "Ship Select");
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().front(), "NONE");
    EXPECT_TRUE(OpenDialog()->lists[0].front().Selected());
    // Nothing was marked by the test: "NONE" is preselected, so confirming the list as it opened
    // must add no unit.
    ASSERT_TRUE(ConfirmOpenDialog());  // "NONE"
    EXPECT_TRUE(NewUnits().empty());

    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Ship"));
    ASSERT_TRUE(CancelOpenDialog());
    EXPECT_TRUE(NewUnits().empty());
    EXPECT_EQ(OpenDialog(), nullptr);

    const AnnexShip* ddg = ShipAnnex->Find(annexdata::id::kDestroyer);
    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Ship"));
    // Entry 0 is "NONE", so 1 is the first class in the list, here the destroyer.
    const std::string entry = Texts()[1];
    // Only the first 31 characters of the class name are looked for, because a list entry may hold
    // the name cut short.
    EXPECT_NE(entry.find(ddg->name.substr(0, 31)), std::string::npos);
    ASSERT_TRUE(Choose(entry));
    ASSERT_EQ(NewUnits().size(), 1u);
    const NewUnitEvent& e = *NewUnits().front();
    EXPECT_EQ(e.kind, 'S');
    EXPECT_EQ(e.databaseId, ddg->id);
    EXPECT_EQ(e.side, World().Sides().GetCurrentSideId());
    // No hull was chosen on this route, so the unit is named after the list entry.
    EXPECT_EQ(e.name, entry);
    EXPECT_EQ(e.path.First()->location.longitude, kClick.longitude);
    EXPECT_EQ(LastAddedUnitRecord().classId, ddg->id);

    // Repeated at a second click; before any unit a repeat does nothing.
    PlaceAnotherUnit(kClick);
    EXPECT_EQ(NewUnits().size(), 2u);
    // An empty record means that no unit has been added yet; the repeat must then leave the count
    // at 2.
    LastAddedUnitRecord() = {};
    PlaceAnotherUnit(kClick);
    EXPECT_EQ(NewUnits().size(), 2u);
}

// The country restriction puts a country list before the classes and, for a named country, a list
// of hulls after them. The finished unit takes the hull's name, where the unrestricted route uses
// the class entry.
TEST_F(UnitOperations, ByCountryShipsAreChosenByHullAndAnyCountryListsEveryRecord)
{
    Game().classRestrictionByCountry = true;
    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Ship"));
    EXPECT_EQ(Title(), "Select Country");
    EXPECT_EQ(Texts().front(), " ANY COUNTRY");
    // Choose compares the whole text, so the leading space is needed.
    ASSERT_TRUE(Choose(" ANY COUNTRY"));
    // Compared with the annex's own count plus one for "NONE", so records added to the fixture
    // need no change here.
    EXPECT_EQ(Texts().size(), ShipAnnex->Count() + 1);  // every ship record and "NONE"
    ASSERT_TRUE(CancelOpenDialog());

    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Ship"));
    ASSERT_TRUE(Choose("Northland"));
    ASSERT_TRUE(ChooseId(annexdata::id::kDestroyer));
    EXPECT_EQ(Title(), "SelectShip");
    ASSERT_TRUE(Choose("Merlin"));
    ASSERT_EQ(NewUnits().size(), 1u);
    EXPECT_EQ(NewUnits().front()->name, "Merlin");
    EXPECT_EQ(NewUnits().front()->databaseId, annexdata::id::kDestroyer);
}

TEST_F(UnitOperations, ByTimeOnlyClassesAndHullsInServiceInTheStartYearAreOffered)
{
    Game().classRestrictionByCountry = true;
    StartDate start = World().GetStartDate();
    // The year is counted from 1900, hence 96 for 1996.
    start.year = 96;  // 1996: the destroyers serve, the carrier (2010) does not yet, nor the hull of 1997
    World().SetStartDate(start);
    auto ids = [this] {
        std::vector<std::uint32_t> out;
        if (DialogSpec* spec = OpenDialog(); spec && !spec->lists.empty())
            for (const dialog_list_member& m : spec->lists[0]) out.push_back(m.id);
        return out;
    };
    auto offered = [](const std::vector<std::uint32_t>& list, std::uint32_t id) { return std::count(list.begin(), list.end(), id) > 0; };
    // The pass without the time restriction is the control: it shows that the carrier and "Merlin"
    // are offered for this country, so their absence in the second pass comes from the year alone.
    for (bool byTime : {false, true}) {
        Game().classRestrictionByTime = byTime;
        PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
        ASSERT_TRUE(Choose("&Ship"));
        ASSERT_TRUE(Choose("Northland"));
        const std::vector<std::uint32_t> classes = ids();
        EXPECT_TRUE(offered(classes, annexdata::id::kDestroyer)) << byTime;
        EXPECT_EQ(offered(classes, annexdata::id::kCarrier), !byTime);
        ASSERT_TRUE(ChooseId(annexdata::id::kDestroyer));
        EXPECT_EQ(Title(), "SelectShip");
        const std::vector<std::string> hulls = Texts();
        EXPECT_EQ(std::count(hulls.begin(), hulls.end(), "Kestrel"), 1) << byTime;
        EXPECT_EQ(std::count(hulls.begin(), hulls.end(), "Merlin"), byTime ? 0 : 1);
        // Leaves the hull list unanswered, so neither pass adds a unit and the next starts with no
        // dialog open.
        while (CancelOpenDialog()) {}
    }
    EXPECT_TRUE(NewUnits().empty());
}

TEST_F(UnitOperations, AircraftOfferMinimalAndWithoutAClassAreCancelledWithAMessage)
{
    AnnexPlane* heli = PlaneAnnex->Find(annexdata::id::kHelicopter);
    ASSERT_NE(heli, nullptr);
    // With the loadouts cleared only the built-in "Minimal" entry remains, which is why the list
    // built below has a size of 1.
    heli->loadouts.clear();
    EXPECT_EQ(BuildLoadoutList(heli->id).size(), 1u);
    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Aircraft"));
    EXPECT_EQ(Title(), "Plane Select");
    ASSERT_TRUE(ConfirmOpenDialog());  // "NONE"
    EXPECT_TRUE(Posted("No Aircraft Type selected, Add Unit cancelled"));

    PlaceUnitAtPosition(kClick.latitude, kClick.longitude);
    ASSERT_TRUE(Choose("&Aircraft"));
    std::string entry;
    // Matches on the first 31 characters, as the entry may be longer or shortened. If no entry
    // matched, the text would stay empty and Choose would fail.
    for (const std::string& t : Texts())
        if (t.find(heli->name.substr(0, 31)) != std::string::npos) entry = t;
    ASSERT_TRUE(Choose(entry));
    EXPECT_EQ(Title(), "Select Loadout");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Minimal"});
    EXPECT_TRUE(OpenDialog()->lists[0].front().Selected());
    ASSERT_TRUE(ConfirmOpenDialog());
    ASSERT_EQ(NewUnits().size(), 1u);
    EXPECT_EQ(NewUnits().front()->kind, 'P');
    EXPECT_EQ(NewUnits().front()->databaseId, heli->id);
    EXPECT_EQ(NewUnits().front()->third, 0);
}

TEST_F(UnitOperations, InTheEditorChoosingASideLeavesThePlayerFlags)
{
    // Selects the editor build until the end of the test. The scope matters: this rule about
    // player flags is tested for the editor only.
    EditorBuildScope editor;
    SideManager& sides = World().Sides();
    std::vector<int> flags;
    for (Side* s = sides.Sides().First(); s; s = SideList::Next(s)) flags.push_back(s->playerFlag);
    // Two changes of side, so flags that moved with the current side would have to show up on red
    // or green.
    sides.SetCurrentSide(kRed);
    sides.SetCurrentSide(kGreen);
    EXPECT_EQ(sides.GetCurrentSideId(), kGreen);
    std::size_t i = 0;
    for (Side* s = sides.Sides().First(); s; s = SideList::Next(s), ++i) EXPECT_EQ(s->playerFlag, flags[i]) << s->name;
}

TEST_F(UnitOperations, ThreatPolygonsCopyToEveryOtherSide)
{
    World().Sides().SetCurrentSide(kBlue);
    std::vector<std::unique_ptr<PathPoint>> pts;
    // A triangle with legs of 4096 units, one minute of arc, as a degree has 60 * 4096.
    for (auto [lat, lon] : {std::pair{0, 0}, std::pair{4096, 0}, std::pair{4096, 4096}}) {
        auto p = std::make_unique<PathPoint>();
        p->SetLocation(LatLonPoint{kClick.latitude + lat, kClick.longitude + lon});
        // Links each point behind the one before, while pts goes on owning them all. AddThreatPoly
        // is given only the head and follows the chain from there.
        if (!pts.empty()) PathPoint::AppendChain(p.get(), pts.back().get());
        pts.push_back(std::move(p));
    }
    const std::uint16_t zone = FindSide(kBlue)->threats.AddThreatPoly(pts.front().get(), 0x10);
    ASSERT_NE(zone, 0);
    auto zones = [](std::uint16_t side) { return FindSide(side)->threats.Zones().Count(); };
    // Counts are taken after the zone was made, so blue's already includes it and must not change
    // when the others gain one each.
    const std::size_t red = zones(kRed), green = zones(kGreen), blue = zones(kBlue);
    SetSelectedPolyId(0);
    CopyThreatPoly();
    EXPECT_TRUE(Posted("CopyThreatPoly::No Threat Poly Selected"));
    SetSelectedPolyId(zone);
    CopyThreatPoly();
    EXPECT_EQ(zones(kRed), red + 1);
    EXPECT_EQ(zones(kGreen), green + 1);
    EXPECT_EQ(zones(kBlue), blue);
    // With one side there is nobody to copy to: nothing made, nothing said.
    ASSERT_TRUE(World().Sides().RemoveSide(kRed));
    ASSERT_TRUE(World().Sides().RemoveSide(kGreen));
    // The message about no selected polygon was recorded earlier and would spoil the check that
    // nothing is said.
    messages.clear();
    CopyThreatPoly();
    EXPECT_EQ(zones(kBlue), blue);
    EXPECT_TRUE(messages.empty());
    // TearDown does not clear the polygon selection, so the test does it.
    SetSelectedPolyId(0);
}

TEST_F(UnitOperations, AlternateStartsFollowTheSelectedReferencePoints)
{
    Side& red = *FindSide(kRed);
    const std::uint16_t a = red.AddReferencePoint(kClick)->GetId();
    const std::uint16_t b = red.AddReferencePoint(LatLonPoint{kClick.latitude + 99, kClick.longitude})->GetId();
    // 999 is no reference point of the side. It has to be skipped, leaving 2 positions from 3
    // selected ids.
    SetObjectSelection({a, b, 999});
    SetAlternateStartLocations(kDieselSub, kRed);
    ASSERT_NE(red.startLocations.Find(kDieselSub), nullptr);
    EXPECT_EQ(red.startLocations.Find(kDieselSub)->positions.Count(), 2u);
    SetReferencePointsLocked(kRed, true);
    EXPECT_TRUE(red.referencePoints.Find(a)->Locked());
    EXPECT_TRUE(red.referencePoints.Find(b)->Locked());
    // The submarine is red's, so asking for it under blue must neither give blue an entry nor
    // remove the one red holds.
    SetAlternateStartLocations(kDieselSub, kBlue);  // another side's unit: left alone
    SetAlternateStartLocations(kShip, kBlue);       // a group member: left alone
    EXPECT_EQ(FindSide(kBlue)->startLocations.Find(kShip), nullptr);
    EXPECT_NE(red.startLocations.Find(kDieselSub), nullptr);
    SetObjectSelection({});
    // An empty selection is not ignored: it removes the alternate starts set before.
    SetAlternateStartLocations(kDieselSub, kRed);  // none selected: none left
    EXPECT_EQ(red.startLocations.Find(kDieselSub), nullptr);
}

TEST_F(UnitOperations, AUnitOnAnUnnamedMissionEndsOnNoMission)
{
    for (std::uint16_t side : {kRed, kBlue}) {
        const std::uint16_t unit = side == kRed ? kDieselSub : kHelicopter;
        OperationsManager& ops = FindSide(side)->operations;
        // A MissionRec made without arguments has an empty display name, which is the condition
        // that CheckUnitMissionAfterRebuild acts on.
        const std::uint16_t unnamed = ops.InsertNewMission(std::make_unique<MissionRec>());
        ASSERT_NE(unnamed, 0);
        ASSERT_TRUE(ops.FindMission(unnamed)->GetDisplayNameForUnit(0).empty());
        ops.AssignUnit(unit, unnamed);
        ASSERT_EQ(ops.MissionOf(unit), unnamed);
        CheckUnitMissionAfterRebuild(unit);
        EXPECT_EQ(ops.MissionOf(unit), OperationsManager::kNoMission) << side;
    }
    CheckUnitMissionAfterRebuild(999);  // gone: nothing

    // A ship's aircraft on its unnamed mission go with it; those on a named mission stay there.
    OperationsManager& ops = FindSide(kBlue)->operations;
    const std::uint16_t unnamed = ops.InsertNewMission(std::make_unique<MissionRec>());
    const std::uint16_t named = ops.InsertNewMission(std::make_unique<MissionRec>(0, "Picket", FindSide(kBlue)));
    ASSERT_NE(named, 0);
    ASSERT_FALSE(ops.FindMission(named)->GetDisplayNameForUnit(0).empty());
    ops.AssignUnit(kShip, unnamed);
    Unit* ship = FindUnit(kShip);
    PlaneRecList* aircraft = AircraftListOf(*ship);
    ASSERT_NE(aircraft, nullptr);
    // Two records in the ship's aircraft list, one to follow the ship's unnamed mission and one
    // for the named mission. They are told apart by id afterwards, so the test does not rely on
    // the pointers once the records have been moved between missions.
    PlaneRec* idle = aircraft->AddAircraft(kShip, annexdata::id::kHelicopter, 2, 0, 0);
    PlaneRec* tasked = aircraft->AddAircraft(kShip, annexdata::id::kHelicopter, 1, 0, 0);
    ASSERT_TRUE(idle && tasked);
    const std::uint16_t idleId = idle->GetId(), taskedId = tasked->GetId();
    ops.MovePlaneRecRef(idleId, kShip, idle->missionId, unnamed);
    ops.MovePlaneRecRef(taskedId, kShip, tasked->missionId, named);
    ASSERT_EQ(aircraft->Find(idleId)->missionId, unnamed);
    ASSERT_EQ(aircraft->Find(taskedId)->missionId, named);
    // The ship alone is passed in; its aircraft have to be dealt with by the same call. Each
    // record is judged by its own mission, so the one on "Picket" keeps it although its ship loses
    // the other.
    CheckUnitMissionAfterRebuild(kShip);
    EXPECT_EQ(ops.MissionOf(kShip), OperationsManager::kNoMission);
    EXPECT_EQ(aircraft->Find(idleId)->missionId, OperationsManager::kNoMission);
    EXPECT_EQ(aircraft->Find(taskedId)->missionId, named);
}

TEST_F(UnitOperations, OnLandTheChoiceIsLandUnitsAndAShipIsNotRepeatedThere)
{
    // A two-degree map with an island round 1N 1E.
    MapTestData d(2, 0, 0, 2, 1, -300);
    // The outline is closed by repeating its first point: a square from 0.7 to 1.3 degrees round
    // the middle of the map.
    d.Add(MapKind::Coast, 2, 1, MapTestData::Outline({{1.3, 0.7}, {1.3, 1.3}, {0.7, 1.3}, {0.7, 0.7}, {1.3, 0.7}}));
    // and pack ice round 1.75N 1.75E.
    d.Add(MapKind::Ice, 2, 1, MapTestData::Outline({{1.9, 1.6}, {1.9, 1.9}, {1.6, 1.9}, {1.6, 1.6}, {1.9, 1.6}}));
    auto map = std::make_unique<Map>();
    std::filesystem::create_directories(dir.Dir() + "island/");
    ASSERT_TRUE(d.Load(*map, dir.Dir() + "island/"));
    // Takes the place of the fixture's map, which has sea at the click, so the type list and the
    // repeat now follow this island and ice.
    CurrentSession()->map = std::move(map);
    constexpr std::int32_t kDeg = 245760;
    // Land is the island's centre at 1 degree; sea is at 0.25 degrees, outside both outlines. The
    // asserts below confirm this before anything relies on it.
    const LatLonPoint land{kDeg, kDeg}, sea{kDeg / 4, kDeg / 4};
    ASSERT_TRUE(CurrentSession()->map->IsLand(land));
    ASSERT_FALSE(CurrentSession()->map->IsLand(sea));
    const LatLonPoint ice{kDeg * 7 / 4, kDeg * 7 / 4};
    ASSERT_TRUE(CurrentSession()->map->IsIce(ice));
    ASSERT_FALSE(CurrentSession()->map->IsIce(sea));

    PlaceUnitAtPosition(land.latitude, land.longitude);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"&Aircraft", "&Facility", "&Installation"}));
    ASSERT_TRUE(CancelOpenDialog());

    // Counts all NewUnit events, because the positions here differ from kClick, by which NewUnits
    // filters.
    auto count = [] {
        int n = 0;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit))) ++n;
        return n;
    };
    const int before = count();
    // Written directly, as if this destroyer had just been added, so the repeat is tested without
    // going through the dialogs. On land, at no position and in ice the count must stay; at sea it
    // rises by 1.
    LastAddedUnitRecord() = {"Kestrel", 'S', 1, annexdata::id::kDestroyer, 0};
    PlaceAnotherUnit(land);
    EXPECT_EQ(count(), before);
    PlaceAnotherUnit(LatLonPoint{});  // no position
    EXPECT_EQ(count(), before);
    PlaceAnotherUnit(ice);
    EXPECT_EQ(count(), before);
    PlaceAnotherUnit(sea);
    EXPECT_EQ(count(), before + 1);
    // In ice a submarine may go where a ship may not.
    PlaceUnitAtPosition(ice.latitude, ice.longitude);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"&Aircraft", "S&ubmarine"}));
    ASSERT_TRUE(CancelOpenDialog());
    LastAddedUnitRecord() = {"Grayling", 'U', 1, annexdata::id::kDieselSub, 0};
    PlaceAnotherUnit(ice);
    EXPECT_EQ(count(), before + 2);
    // A facility is the reverse of the ship: refused at sea, where the count stays at before + 2,
    // and accepted on the island, which makes it before + 3.
    LastAddedUnitRecord() = {"Airfield", 'F', 1, annexdata::id::kAirfield, 0};
    PlaceAnotherUnit(sea);
    EXPECT_EQ(count(), before + 2);
    PlaceAnotherUnit(land);
    EXPECT_EQ(count(), before + 3);
}

TEST_F(UnitOperations, ASideAboveAByteIsRefused)
{
    // 300 is above 255, the largest side id a byte can hold. The call must be turned down with a
    // message before any list opens; cut to a byte, it would name side 44.
    StartAddUnit(300, 'S', kClick);
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(Posted("Add Unit cancelled"));
}

}  // namespace

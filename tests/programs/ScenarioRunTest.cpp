// The sample scenario: loaded headless it holds both sides and every unit built from the sample
// database on the CARIB section; the game program runs it in auto-run mode under a private Xvfb to its
// end, leaving an after-action log, a numbered results file and a recording that plays back to the run's
// final state; damaged files fail the run. The skirmish's automatic run fights to a Blue win.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/FuelStorage.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "Math/NavMath.h"
#include "Map/Map.h"
#include "annex/AnnexLists.h"
#include "scenario/SideManager.h"
#include "scenario/Side.h"
#include "MISSION/OperationsManager.h"
#include "sensors/SonarData.h"
#include "scenario/Weather.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "gameui/Game2UIAccess.h"
#include "sensors/Sensor.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "Map/Uncertain_Poly.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleFixture.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/XvfbServer.h"

namespace {
namespace id = annexdata::id;

int RunGame(const std::string& folder, const std::string& args)
{
    const std::string command = "cd '" + folder + "' && timeout 120 '" + std::string(ORVANEL3_BINARY) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sample loaded headless as the game's start loads it.
using SampleScenarioLoad = SampleFixture;

TEST_F(SampleScenarioLoad, BothSidesAndEveryUnitFromTheSampleDatabaseOnTheCaribSection)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session& s = *CurrentSession();
    Arena& world = *s.arena;
    // The map: the CARIB section, the group's sea inside it.
    ASSERT_TRUE(s.map && s.map->IsLoaded());
    EXPECT_TRUE(s.map->Contains(DegPoint(15.5, -77.0)));
    EXPECT_FALSE(s.map->Contains(DegPoint(30.0, -77.0)));
    EXPECT_EQ(s.map->CoastFileName().substr(0, 5), "WORLD");
    // No ship, boat or facility bears its class's name: the game names a unit and its class side by side
    // ("Marline Receiver is awaiting orders.").
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->GroupType() == 0 && u->TypeLetter() != 'P' && u->TypeLetter() != 'W') {
            EXPECT_NE(u->name, ContactFacts().ClassName(*u)) << u->GetId();
        }
    // Two hostile sides with their points and zones.
    SideManager& sides = world.Sides();
    ASSERT_NE(sides.Find(sample::kBlue), nullptr);
    ASSERT_NE(sides.Find(sample::kRed), nullptr);
    EXPECT_EQ(sides.GetPosture(sample::kBlue, sample::kRed), Posture::Hostile);
    EXPECT_EQ(sides.GetPosture(sample::kRed, sample::kBlue), Posture::Hostile);
    // Blue's: Alpha, Bravo and Mona on the group's way, the barrier patrol's four; Red's: the boat's
    // patrol box and the airfield.
    for (auto [side, points] : {std::pair{sample::kBlue, 7u}, std::pair{sample::kRed, 5u}}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(sides.Find(side)->referencePoints.Count(), points);
        EXPECT_EQ(sides.Find(side)->threats.Zones().Count(), 1u);
    }
    // Green, the computer's third side: hostile to Blue, neutral to Red, closed to players, with its
    // nuclear boat of the sample database's attack-boat class.
    Side* green = sides.Find(sample::kGreen);
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->humanPlayable, 0);
    EXPECT_EQ(sides.GetPosture(sample::kBlue, sample::kGreen), Posture::Hostile);
    EXPECT_EQ(sides.GetPosture(sample::kGreen, sample::kBlue), Posture::Hostile);
    EXPECT_EQ(sides.GetPosture(sample::kRed, sample::kGreen), Posture::Neutral);
    auto* nuclear = dynamic_cast<Sub*>(world.Units().Find(sample::kNuclearBoat));
    ASSERT_NE(nuclear, nullptr);
    EXPECT_EQ(nuclear->databaseId, id::kAttackBoat);
    EXPECT_EQ(nuclear->sideId, sample::kGreen);
    EXPECT_TRUE(nuclear->flags2 & Unit::kFlags2Nuclear);
    const auto onPatrol = [&sides](std::uint16_t side, std::uint16_t unit) {
        const std::uint16_t m = sides.Find(side)->operations.MissionOf(unit);
        return m != 0 && m != OperationsManager::kNoMission;
    };
    EXPECT_TRUE(onPatrol(sample::kGreen, sample::kNuclearBoat)) << "patrolling its box, not a path";
    // Blue's second network: the picket alone on it, away from the group's network.
    auto* picket = dynamic_cast<Ship*>(world.Units().Find(sample::kPicket));
    ASSERT_NE(picket, nullptr);
    EXPECT_EQ(picket->sideId, sample::kBlue);
    EXPECT_EQ(picket->networkId, sample::kBluePicketNetwork);
    ASSERT_NE(world.Networks().Find(sample::kBluePicketNetwork), nullptr);
    EXPECT_TRUE(world.Networks().Find(sample::kBluePicketNetwork)->IsMember(sample::kPicket));
    EXPECT_FALSE(world.Networks().Find(sample::kBlueNetwork)->IsMember(sample::kPicket));
    // The surface group in formation, on its path east.
    auto* group = dynamic_cast<Group*>(world.Units().Find(sample::kSurfaceGroup));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->path.Count(), 3u);
    EXPECT_EQ(group->formation.stations.Count(), 3u);
    struct ShipCase {
        std::uint16_t unit, classId;
    };
    for (const ShipCase& c : {ShipCase{sample::kCarrier, id::kCarrier}, ShipCase{sample::kDestroyerNorth, id::kDestroyer},
                              ShipCase{sample::kDestroyerSouth, id::kDestroyer}}) {
        SCOPED_TRACE(c.unit);
        auto* ship = dynamic_cast<Ship*>(world.Units().Find(c.unit));
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->databaseId, c.classId);
        EXPECT_EQ(ship->sideId, sample::kBlue);
        EXPECT_NE(group->formation.FindStation(c.unit), nullptr);
        EXPECT_GT(ship->fuelStorages.Count(), 0u) << "the editors' scenario form of the storages reads back";
        // Radars on in the file, with their ranges after the load (the map's range rings draw them on
        // a stopped clock too).
        std::string sensed;
        for (Sensor* s = ship->sensors.First(); s; s = IDListOf<Sensor>::Next(s))
            sensed += " [type " + std::to_string(s->GetSensorType()) + " state " + std::to_string(s->state.Get()) + "]";
        EXPECT_GT(ship->airDetectionRange.Get(), 0u) << sensed;
        EXPECT_GT(ship->surfaceDetectionRange.Get(), 0u) << sensed;
    }
    // The submarine, dived on patrol.
    auto* boat = dynamic_cast<Sub*>(world.Units().Find(sample::kSubmarine));
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->databaseId, id::kDieselSub);
    EXPECT_EQ(boat->sideId, sample::kRed);
    EXPECT_LT(boat->GetAltitude(), 0.0);
    EXPECT_TRUE(onPatrol(sample::kRed, sample::kSubmarine)) << "patrolling across the group's track";
    // The airfield with its parked aircraft and their loadouts.
    auto* field = dynamic_cast<Facility*>(world.Units().Find(sample::kAirfield));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->databaseId, id::kAirfield);
    ASSERT_EQ(field->aircraft.Count(), 3u);
    for (PlaneRec* p = field->aircraft.First(); p; p = PlaneRecList::Next(p)) {
        EXPECT_NE(FindAnnexPlane(p->classId), nullptr);
        EXPECT_NE(p->loadoutId, 0);
    }
    // The fighter in the air, with its tanks (the storages' scenario form again).
    auto* patrol = dynamic_cast<Plane*>(world.Units().Find(sample::kPatrol));
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->databaseId, id::kFighter);
    EXPECT_EQ(patrol->loadoutId, id::kAirToAir);
    EXPECT_EQ(patrol->fuelStorages.Count(), 2u);
    EXPECT_EQ(patrol->path.Count(), 3u);
    EXPECT_EQ(world.GetTimeCompression(), 0);
    // Blue's network holds the boat as a hostile contact with its uncertainty area.
    Network* blueNet = world.Networks().Find(sample::kBlueNetwork);
    ASSERT_NE(blueNet, nullptr);
    Contact* contact = blueNet->FindContact(sample::kSubmarine);
    ASSERT_NE(contact, nullptr);
    EXPECT_NE(contact->markedHostile, 0);
    // Heard on a low band through the half hour before the start, not since.
    EXPECT_EQ(contact->historyBits.Get(), sample::kBoatHeardBeforeStart);
    EXPECT_TRUE(contact->HasFlags(Contact::kSonar, true));
    EXPECT_EQ(contact->classId, 0u) << "unclassified until Blue's own sonar holds it";
    ASSERT_NE(contact->Area(), nullptr);
    EXPECT_TRUE(contact->Area()->Contains(boat->location));
    // The weather grid covers the section, with wind over the sea.
    auto* grid = dynamic_cast<WeatherGrid*>(s.weather.weather.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(s.weather.present, 1);
    EXPECT_GT(grid->GetWeather(DegPoint(15.5, -77.0)).beaufort, 0);
    // The sonar conditions of Caribbean waters: equatorial zones, deep and wide.
    const SonarData& sonar = *world.Sonar();
    EXPECT_EQ(sonar.Ocean(), 1u);
    EXPECT_EQ(sonar.Season(), 0u);
    EXPECT_EQ(sonar.ZoneBand(), 2u);
    EXPECT_DOUBLE_EQ(sonar.BottomDepth(), -4270.0);
    EXPECT_GE(sonar.ZoneSpacing(), 63);
    EXPECT_LE(sonar.ZoneSpacing(), 77);
}

// The side choice offers every Blue unit off the shown network to the others in the forced mode, which
// links two comms at any range: the picket, a good 500 miles west of the carrier on Blue's second network,
// comes onto the group's network through the carrier. The screens that show Blue's units on the player's
// network rely on it.
TEST_F(SampleScenarioLoad, TheSideChoiceBringsEveryBlueUnitOntoTheShownNetworkWhateverTheRange)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Arena& world = *CurrentSession()->arena;
    Unit* carrier = world.Units().Find(sample::kCarrier);
    Unit* picket = world.Units().Find(sample::kPicket);
    ASSERT_NE(carrier, nullptr);
    ASSERT_NE(picket, nullptr);
    RangeBearing apart;
    NavMath::RangeAndBearing(carrier->location, picket->location, apart);
    EXPECT_GT(apart.range / 4096, 500);
    EXPECT_EQ(picket->networkId, sample::kBluePicketNetwork);
    Side* blue = world.Sides().Find(sample::kBlue);
    ASSERT_NE(blue, nullptr);
    world.Sides().SetCurrentSide(blue);
    blue->SetCurrent(1, 1);
    RefreshPlayerSideView();
    EXPECT_EQ(world.CurrentNetworkId(), sample::kBlueNetwork);
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->sideId == sample::kBlue) {
            EXPECT_EQ(u->networkId, sample::kBlueNetwork) << u->name;
        }
    EXPECT_EQ(picket->networkLinkUnitId, sample::kCarrier) << "joined through the first unit offered it";
}

TEST_F(SampleScenarioLoad, TheCarrierLaunchesItsCombatAirPatrolAndHelicopters)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    auto* group = dynamic_cast<Group*>(s->arena->Units().Find(sample::kSurfaceGroup));
    ASSERT_NE(group, nullptr);
    std::string states;
    for (const StationRecord* a = group->airStations.list.First(); a; a = IDListOf<StationRecord>::Next(a))
        states += static_cast<char>(a->state.Get());
    EXPECT_EQ(states, "LLL") << "every station launching from the carrier";
    s->arena->SetTimeCompression(60);
    std::uint32_t now = 1000;
    for (int i = 0; i < 200000 && s->arena->GameTime() < 600; ++i) s->Cycle(now += 250);
    int flying = 0;
    for (const StationRecord* a = group->airStations.list.First(); a; a = IDListOf<StationRecord>::Next(a)) {
        if (a->state != StationRecord::kFilled) continue;
        const Unit* plane = s->arena->Units().Find(a->GetId());
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(plane->sideId, sample::kBlue);
        EXPECT_EQ(plane->groupId, sample::kSurfaceGroup) << "flying its station in the group";
        ++flying;
    }
    EXPECT_EQ(flying, 3);

    // The strike pair launches two minutes apart and forms up as one air group over the carrier.
    for (int i = 0; i < 200000 && s->arena->GameTime() < sample::kStrikePairLaunch + 360; ++i) s->Cycle(now += 250);
    // (The barrier patrol's pair, air-to-air, flies as an air group of its own.)
    std::vector<AirGroup*> airGroups;
    for (Unit* u = s->arena->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (auto* a = dynamic_cast<AirGroup*>(u); a && a->sideId == sample::kBlue && !a->GroupMemberIds().empty())
            if (auto* lead = dynamic_cast<Plane*>(s->arena->Units().Find(a->GroupMemberIds().front()));
                lead && lead->loadoutId == id::kStrike)
                airGroups.push_back(a);
    ASSERT_EQ(airGroups.size(), 1u);
    EXPECT_EQ(airGroups[0]->GroupMemberIds().size(), 2u);
    EXPECT_FALSE(airGroups[0]->airFlags & AirGroup::kLaunching) << "formed: the pair flies off";

}

// The group's ships keep with it past the first point of its path (Alpha, some two hours in): each
// reached its station round that point before the group did, stopped there as its path ran out, and lay
// stopped until the group re-formed at the next point, hours on, so the group never brought a ship into
// the Mona box in time.
TEST_F(SampleScenarioLoad, TheGroupsShipsKeepWithItPastItsFirstPoint)
{
    std::string error;
    const std::string longer = sample::WriteSampleScenario(dir.Dir(), sample::DefaultMapDataFolder(), error, sample::Options{"Longer", 4 * 3600});
    ASSERT_FALSE(longer.empty()) << error;
    ASSERT_TRUE(LoadScenarioFile(longer)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    Arena& world = *s->arena;
    world.SetTimeCompression(60);
    std::uint32_t now = 1000;
    for (int i = 0; i < 400000 && world.GameTime() < 9000; ++i) s->Cycle(now += 250);
    ASSERT_GE(world.GameTime(), 9000u);
    const Unit* group = world.Units().Find(sample::kSurfaceGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_GT(NavMath::RangeFromTo(group->location, DegPoint(sample::kGroupStart[0], sample::kGroupStart[1])), 40 * 4096) << "the group steamed on";
    for (const std::uint16_t id : {sample::kCarrier, sample::kDestroyerNorth, sample::kDestroyerSouth}) {
        const auto* ship = dynamic_cast<const Ship*>(world.Units().Find(id));
        ASSERT_NE(ship, nullptr) << id;
        EXPECT_EQ(ship->groupId.Get(), sample::kSurfaceGroup) << ship->name;
        EXPECT_LT(NavMath::RangeFromTo(ship->location, group->location), 8 * 4096) << ship->name << " left astern";
        EXPECT_GT(ship->speed.Get(), 0) << ship->name << " stopped";
    }
}

TEST_F(SampleScenarioLoad, TheDestroyerSentToTheOilerTakesStationBesideItAndRefuels)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    Arena& world = *s->arena;
    auto* oiler = dynamic_cast<Ship*>(world.Units().Find(sample::kOiler));
    auto* dd = dynamic_cast<Ship*>(world.Units().Find(sample::kOilerCustomer));
    ASSERT_NE(oiler, nullptr);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(oiler->databaseId, id::kOiler);
    EXPECT_EQ(dd->sideId, sample::kBlue);
    const auto fuel = [&] {
        std::int64_t sum = 0;
        for (FuelStorage* f = dd->fuelStorages.First(); f; f = f->Next()) sum += f->amount;
        return sum;
    };
    const auto underway = [&] {
        for (GameEvent* e = world.Events().FindNextOfUnit(nullptr, Code(EventType::UnderwayReplenishment), sample::kOilerCustomer); e;
             e = world.Events().FindNextOfUnit(e, Code(EventType::UnderwayReplenishment), sample::kOilerCustomer))
            if (static_cast<UnderwayReplenishmentEvent*>(e)->flags & UnderwayReplenishmentEvent::kUnderway) return true;
        return false;
    };
    ASSERT_NE(world.Events().FindNextOfUnit(nullptr, Code(EventType::UnderwayReplenishment), sample::kOilerCustomer), nullptr)
        << "sent to the oiler by the scenario";
    const std::int64_t before = fuel();
    world.SetTimeCompression(60);
    std::uint32_t now = 1000;
    for (int i = 0; i < 400000 && world.GameTime() < 6000 && !underway(); ++i) s->Cycle(now += 250);
    ASSERT_TRUE(underway()) << "alongside within the first hour and a half";
    EXPECT_LT(NavMath::RangeFromTo(oiler->location, dd->location), 4096) << "beside the oiler";
    for (int i = 0; i < 400000 && world.GameTime() < 6600; ++i) s->Cycle(now += 250);
    EXPECT_GT(fuel(), before) << "fuel taken from the oiler";
}

/// What the recording carries of every unit, and the clock.
std::string RecordedState(Session& s)
{
    ByteWriter w;
    w.u32(s.arena->GameTime());
    for (Unit* u = s.arena->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        w.u16(u->GetId());
        w.u16(u->databaseId);
        w.u16(u->sideId);
        w.i32(u->location.latitude);
        w.i32(u->location.longitude);
        w.f64(u->GetAltitude());
    }
    return w.Data();
}

TEST_F(SampleScenarioLoad, AnAutomaticRunsRecordingReplaysToTheRunsFinalState)
{
    // The automatic run of the program: dial 1800, seed 42, recording on, until the scenario's end
    // closes the game; the state after each frame written is kept.
    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    settings.randomSeed = 42;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    const std::string vcr = s->replayPath;
    const std::string start = RecordedState(*s);
    s->arena->SetTimeCompression(1800);
    std::string lastFrame, finalState;
    std::uint32_t now = 1000;
    int frames = 0;
    for (int i = 0; i < 2000000 && s->arena; ++i) {
        s->Cycle(now += 1000);
        if (s->arena && s->arena->LastChangeFrame() != lastFrame) {
            lastFrame = s->arena->LastChangeFrame();
            finalState = RecordedState(*s);
            ++frames;
        }
    }
    ASSERT_EQ(s->arena, nullptr) << "the scenario's end closes the game";
    ASSERT_GT(frames, 100);
    CloseCurrentSession();

    settings.autoRun = false;
    settings.replayRecording = false;
    SetSessionSettings(settings);
    NewSession();
    std::string error;
    ASSERT_TRUE(CurrentSession()->OpenReplay(vcr, error)) << error;
    Session& r = *CurrentSession();
    EXPECT_EQ(RecordedState(r), start);
    int played = 0;
    while (r.StepReplay(true)) ++played;
    EXPECT_TRUE(r.PlaybackError().empty()) << r.PlaybackError();
    EXPECT_EQ(played, frames);
    EXPECT_EQ(RecordedState(r), finalState) << "the recording ends where the run ended";
    while (r.StepReplay(false)) --played;
    EXPECT_EQ(played, 0);
    EXPECT_EQ(RecordedState(r), start) << "and plays back to where it began";
}

class ScenarioRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        programdata::IniKeys keys;
        keys.extra = "VCROut=ON\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::filesystem::create_directories(folder.Path() / "options");
        std::ofstream(folder.File("options/AALog.opt"));
        std::string error;
        ASSERT_FALSE(sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty())
            << error;
    }
    std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    TempFolder folder{"scenariorun"};
};

TEST_F(ScenarioRunTest, TheSampleRunsToItsEndWithALogAndARecordingThatPlaysToTheSameEnd)
{
    // A new output folder, made by the run.
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -F42 -O" + folder.Dir() + "out/first Sample.scn"), 0);
    const auto out = folder.Path() / "out" / "first";
    const auto vcr = out / "Session.001.VCR";
    ASSERT_TRUE(std::filesystem::exists(vcr));
    EXPECT_GT(std::filesystem::file_size(vcr), 1000u);  // a header and a frame per 15-second step
    ASSERT_TRUE(std::filesystem::exists(out / "AALog_Sample.001.txt"));
    EXPECT_GT(std::filesystem::file_size(out / "AALog_Sample.001.txt"), 0u);

    // Played back in the same program the recording reaches the end the run reached: the scenario's end.
    sample::InstallSampleDatabase();
    SessionSettings settings;
    settings.scenarioDir = folder.Dir() + "SCENARIO/";
    SetSessionSettings(settings);
    NewSession();
    std::string error;
    ASSERT_TRUE(CurrentSession()->OpenReplay(vcr.string(), error)) << error;
    Session& r = *CurrentSession();
    int frames = 0;
    while (r.StepReplay(true)) ++frames;
    EXPECT_GT(frames, 100);
    // The last frame is the last 15-second step in which time moved before the end stopped the run.
    EXPECT_GE(r.arena->GameTime() + 30, sample::Options{}.endTime);
    EXPECT_LE(r.arena->GameTime(), sample::Options{}.endTime);
    EXPECT_NE(r.arena->Units().Find(sample::kSubmarine), nullptr);
    EXPECT_NE(r.arena->Units().Find(sample::kCarrier)->location, DegPoint(sample::kGroupStart[0], sample::kGroupStart[1]))
        << "the group steamed";
    sample::RemoveSample();
    SetSessionSettings(SessionSettings{});
}

/// The after-action log as (game second, entry text) pairs, in file order.
std::vector<std::pair<std::uint32_t, std::string>> ReadEntries(const std::filesystem::path& log)
{
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    std::istringstream lines(text);
    std::string line, body;
    bool blank = true;  // an entry's time stands on the line after an empty one
    std::uint32_t time = 0;
    bool open = false;
    while (std::getline(lines, line)) {
        if (blank && !line.empty() && line.find_first_not_of("0123456789") == std::string::npos && line.size() < 10) {
            if (open) entries.emplace_back(time, body);
            time = static_cast<std::uint32_t>(std::stoul(line));
            body.clear();
            open = true;
        } else if (!line.empty()) {
            body += line + "\n";
        }
        blank = line.empty();
    }
    if (open) entries.emplace_back(time, body);
    return entries;
}

/// An after-action log read whole, its entries checked to stand in time order.
struct AfterActionLog {
    explicit AfterActionLog(const std::filesystem::path& log) : entries(ReadEntries(log))
    {
        std::uint32_t last = 0;
        for (const auto& [time, text] : entries) {
            EXPECT_GE(time, last) << "an entry back in time: " << text;
            last = std::max(last, time);
            all += text;
        }
    }
    /// Whether one entry matches (an entry's lines end with '\n').
    bool Has(const std::string& pattern) const
    {
        const std::regex re(pattern);
        return std::any_of(entries.begin(), entries.end(), [&re](const auto& e) { return std::regex_search(e.second, re); });
    }
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    std::string all;
};

TEST_F(ScenarioRunTest, TheFirstBattlesAutomaticRunFightsAndLogsItInTimeOrder)
{
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -F42 -O" + folder.Dir() + "battle Sample.scn"), 0);
    const AfterActionLog log(folder.Path() / "battle" / "AALog_Sample.001.txt");
    ASSERT_GT(log.entries.size(), 10u);
    const std::string& all = log.all;
    const auto has = [&log](const std::string& pattern) { return log.Has(pattern); };
    // Blue's screen holds Red's boat: its contact Sierra-1, once classified named by its class
    // ("Grayling"), reported by a Blue ship or helicopter ("Grayling  Is Firing!" / "  Reported By: Halyard").
    EXPECT_TRUE(has("^(Sierra-1|Grayling) [^\n]*\n  Reported By: (Halyard|Bowline|Resolute|Seahawk)\n")) << all;
    // Blue's first report of the boat is its own sonar's, well inside the first hour and before the boat
    // shoots: the Seahawk's dipping sonar hears it and the contact sweep classifies the contact
    // ("Grayling Large Sub-Surface  Class Identified" / "  Reported By: Seahawk" / "  Sensors: Passive
    // Sonar"); the first shot ("S020  Moray firing 1 x anti-ship torpedo at Surface Contact 3.") comes later.
    const std::regex aboutTheBoat("^(Sierra-1|Grayling) "), shot("^S020  Moray firing ");
    const auto first = [&log](const std::regex& re) {
        for (const auto& e : log.entries)
            if (std::regex_search(e.second, re)) return &e;
        return static_cast<const std::pair<std::uint32_t, std::string>*>(nullptr);
    };
    const auto* report = first(aboutTheBoat);
    const auto* firstShot = first(shot);
    ASSERT_NE(report, nullptr) << all;
    ASSERT_NE(firstShot, nullptr) << all;
    EXPECT_TRUE(std::regex_search(report->second, std::regex("^Grayling [^\n]* Class Identified\n  Reported By: Seahawk\n  At: "
                                                             "[0-9:]+\n  Sensors: Passive Sonar\n")))
        << report->second;
    EXPECT_LT(report->first, 3600u) << report->second;
    EXPECT_LT(report->first, firstShot->first) << report->second << firstShot->second;
    // Both sides fire: Red's boat its torpedo ("S020  Moray firing 1 x anti-ship torpedo at Surface
    // Contact 3."), the fighters their missiles ("F037  Falcon firing 1 x air-to-air missile at Falcon 5.").
    EXPECT_TRUE(has("^S020  Moray firing [0-9]+ x anti-ship torpedo at ")) << all;
    EXPECT_TRUE(has("^F0[0-9]{2}  Falcon firing [0-9]+ x air-to-air missile at ")) << all;
    // An air-to-air engagement with a hit ("Weapon W046  air-to-air missile attacking F044  Falcon" ...
    // "Hit, warhead effectiveness 100%"), and a loss ("F044  Falcon lost." or a ship "sunk.").
    EXPECT_TRUE(has("^Weapon W[0-9]+  air-to-air missile attacking F0[0-9]{2}  Falcon\n(.*\n)*Hit, warhead effectiveness")) << all;
    EXPECT_TRUE(has("^[A-Z][0-9]{3}  [A-Za-z]+ (lost|sunk)\\.\n")) << all;
    // A fuel crash is a loss, never a kill: no aircraft is reported shot down.
    EXPECT_FALSE(has("shot down\\.")) << all;
    EXPECT_LT(std::count(all.begin(), all.end(), '\n'), 4000) << "refuelling is a few lines, not one a minute";
}

// The skirmish fought with nobody giving orders: Halyard's strike mission fires at Corvina and sinks it,
// Gonave Field's pair comes for Halyard and meets its SAMs (its lookouts tell the Falcons for hostile), and
// Blue has won.
TEST_F(ScenarioRunTest, TheSkirmishsAutomaticRunSinksCorvinaForABlueWin)
{
    std::string error;
    ASSERT_FALSE(sample::WriteSkirmishScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -F42 -O" + folder.Dir() + "skirmish Skirmish.scn"), 0);
    const AfterActionLog log(folder.Path() / "skirmish" / "AALog_Skirmish.001.txt");
    const std::string& all = log.all;
    const auto has = [&log](const std::string& pattern) { return log.Has(pattern); };
    std::uint32_t sunk = 0;
    for (const auto& [time, text] : log.entries)
        if (sunk == 0 && text == "F040  Corvina sunk.\n") sunk = time;
    // "D002  Halyard firing 3 x anti-ship missile at Corvina 1.", a missile's "Hit, warhead
    // effectiveness 100%" on Corvina, "F040  Corvina sunk." well inside the hour; then the pair's run on
    // Halyard: "Mission: Red:Gonave Strike waking up.", "D002  Halyard firing 2 x area SAM at Falcon 7.", a
    // SAM's hit on a Falcon and "F049  Falcon lost." (before the SAMs, the pair's bombs sank Halyard
    // unanswered: the Falcons stayed unidentified until they bombed).
    EXPECT_TRUE(has("^D002  Halyard firing [0-9]+ x anti-ship missile at Corvina")) << all;
    EXPECT_TRUE(has("^Weapon W[0-9]+  anti-ship missile attacking F040  Corvina\n(.*\n)*Hit, warhead effectiveness")) << all;
    EXPECT_GT(sunk, 0u) << all;
    EXPECT_LT(sunk, sample::kSkirmishEndTime / 2) << all;
    EXPECT_TRUE(has("^Mission: Red:Gonave Strike waking up\\.")) << all;
    EXPECT_TRUE(has("^D002  Halyard firing [0-9]+ x area SAM at Falcon")) << all;
    EXPECT_TRUE(has("^Weapon W[0-9]+  area SAM attacking F0[0-9]{2}  Falcon\n(.*\n)*Hit, warhead effectiveness")) << all;
    EXPECT_TRUE(has("^F0[0-9]{2}  Falcon lost\\.")) << all;

    std::ifstream in(folder.Path() / "skirmish" / "Skirmish001-Results.TXT", std::ios::binary);
    const std::string results((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto blue = results.find("Victory report for Blue:"), red = results.find("Victory report for Red:");
    ASSERT_NE(blue, std::string::npos) << results;
    ASSERT_LT(blue, red) << results;
    EXPECT_NE(results.substr(blue, red - blue).find("Your side has met its victory conditions."), std::string::npos) << results;
    EXPECT_NE(results.substr(red).find("Your side has not met its victory conditions."), std::string::npos) << results;
}

// Seed 1: Halyard's first four missiles all miss; her reloads make a second salvo, which sinks Corvina
// inside the hour (without them the hour was Red's).
TEST_F(ScenarioRunTest, TheSkirmishsSecondSalvoSinksCorvinaWhenTheFirstMisses)
{
    std::string error;
    ASSERT_FALSE(sample::WriteSkirmishScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) << error;
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -C1800 -F1 -O" + folder.Dir() + "skirmish Skirmish.scn"), 0);
    const AfterActionLog log(folder.Path() / "skirmish" / "AALog_Skirmish.001.txt");
    std::uint32_t sunk = 0;
    std::vector<std::uint32_t> salvos;
    const std::regex salvo("^D002  Halyard firing [0-9]+ x anti-ship missile at Corvina");
    for (const auto& [time, text] : log.entries) {
        if (sunk == 0 && text == "F040  Corvina sunk.\n") sunk = time;
        if (sunk == 0 && std::regex_search(text, salvo) && (salvos.empty() || time > salvos.back() + 60)) salvos.push_back(time);
    }
    EXPECT_GE(salvos.size(), 2u) << log.all;
    EXPECT_GT(sunk, 0u) << log.all;
    EXPECT_LT(sunk, sample::kSkirmishEndTime) << log.all;
}

TEST_F(ScenarioRunTest, EachAutomaticRunLeavesANumberedResultsFileWithEverySidesReport)
{
    // The -O folder without its closing separator, as players type it.
    const std::string args = "-T -R -C1800 -O" + folder.Dir() + "results Sample.scn";
    ASSERT_EQ(RunGame(folder.Dir(), args), 0);
    ASSERT_EQ(RunGame(folder.Dir(), args), 0);
    const auto results = folder.Path() / "results";
    for (const char* name : {"Sample001-Results.TXT", "Sample002-Results.TXT"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(results / name));
        std::ifstream in(results / name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Blue"), std::string::npos) << text;
        EXPECT_NE(text.find("Red"), std::string::npos) << text;
        EXPECT_NE(text.find("Green"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(results / "Sample003-Results.TXT"));
}

TEST_F(ScenarioRunTest, TheReplayOfARunPlaysThroughAndADamagedOneFails)
{
    ASSERT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out -C1800 Sample.scn"), 0);
    const auto scenarios = folder.Path() / "SCENARIO";
    std::filesystem::copy_file(folder.Path() / "out" / "Session.001.VCR", scenarios / "Run.VCR");
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out Run.VCR"), 0);
    std::filesystem::copy_file(scenarios / "Run.VCR", scenarios / "Cut.VCR");
    std::filesystem::resize_file(scenarios / "Cut.VCR", 10);
    EXPECT_NE(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out Cut.VCR"), 0);
}

TEST_F(ScenarioRunTest, ADamagedScenarioFailsTheRun)
{
    std::filesystem::resize_file(folder.Path() / "SCENARIO" / "Sample.SCN", 120);
    EXPECT_NE(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out -C1800 Sample.scn"), 0);
}

TEST_F(ScenarioRunTest, AnAutomaticRunWithoutAClockSaysSoAndFails)
{
    EXPECT_EQ(RunGame(folder.Dir(), "-T -R -O" + folder.Dir() + "out Sample.scn"), 7);
}
}  // namespace

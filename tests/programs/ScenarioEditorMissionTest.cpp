// The scenario editor end to end, second half, under a private Xvfb at 1024 x 768 driven with xdotool,
// in four legs, each on the open-water scenario (two hostile sides: Blue's two destroyers, Red's
// attack boat and facility) and saved as Made.SCN: the victory editor gives Blue a damage condition on
// Red's boat class, which the game's run of Made.SCN reports; three reference points are placed on the
// map; the mission dialogs give Blue's destroyers a patrol over three such points (written into the
// scenario); the duration becomes two hours. Read back, each
// file holds its change and the scenario it was made from. Writes screens/scenario-editor/mission-*.png.
#include "programs/ScenarioEditorScreens.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "MISSION/MissionRec.h"
#include "MISSION/ZonedMission.h"
#include "common/WorldIdSets.h"
#include "support/MapTestData.h"
#include "scenario/Side.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"

using namespace scenarioeditorscreens;

namespace {
class ScenarioEditorMission : public ScenarioEditorEndToEnd {
protected:
    /// The editor on the open-water scenario, its current side acting; with `points` (degrees north,
    /// east), Blue holds a reference point at each, written into the scenario here as the editor saves.
    void Start(const std::vector<std::pair<double, double>>& points = {})
    {
        ASSERT_TRUE(WriteEditorFolder());
        std::string error;
        const std::string open = sample::WriteOpenWaterScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(open.empty()) << error;
        if (!points.empty()) {
            annexdata::FillFixtureAnnexes();
            annexdata::AddSampleFixtureRecords();
            RegisterVesselClasses();
            ScenarioHeader::SetEditorRules(true);
            bool ok = LoadScenarioFile(open);
            for (const auto& [lat, lon] : points) ok = ok && CurrentWorld()->Sides().Find(sample::kBlue)->AddReferencePoint(DegPoint(lat, lon));
            ok = ok && SaveAsTheEditorDoes(open, "");
            ScenarioHeader::SetEditorRules(false);
            CloseCurrentSession();
            annexdata::ResetAnnexes();
            ASSERT_TRUE(ok) << (errors.empty() ? "" : errors.back());
        }
        window = StartEditor({"-T", "Open.scn"});
        ASSERT_NE(window, 0u) << folder.Read("stderr.txt");
        driver = std::make_unique<ScreenDriver>(*reader, window, kWidth, kHeight);
        driver->Focus();
        ASSERT_NO_FATAL_FAILURE(WaitForMap(*driver));
    }
    /// Made.SCN read back as the editors read it: the two hostile sides by name and the four units,
    /// each on its side, the classes they are built from in the usage lists. The world stays open.
    void ReadBackMade()
    {
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        RegisterVesselClasses();
        ScenarioHeader::SetEditorRules(true);
        const bool loaded = LoadScenarioFile(folder.Dir() + "SCENARIO/Made.SCN");
        ScenarioHeader::SetEditorRules(false);
        ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.back());
        Arena& world = *CurrentWorld();
        SideManager& sides = world.Sides();
        ASSERT_EQ(sides.Sides().Count(), 2u);
        blueSide = sides.Find(sample::kBlue);
        redSide = sides.Find(sample::kRed);
        ASSERT_NE(blueSide, nullptr);
        ASSERT_NE(redSide, nullptr);
        EXPECT_EQ(blueSide->name, "Blue");
        EXPECT_EQ(redSide->name, "Red");
        EXPECT_EQ(sides.GetPosture(sample::kBlue, sample::kRed), Posture::Hostile);
        EXPECT_EQ(sides.GetPosture(sample::kRed, sample::kBlue), Posture::Hostile);
        EXPECT_EQ(world.Units().Count(), 4u);
        for (const auto& [unit, side] : {std::pair{sample::kOpenBlueShips[0], sample::kBlue}, std::pair{sample::kOpenBlueShips[1], sample::kBlue},
                                        std::pair{sample::kOpenRedSub, sample::kRed}, std::pair{sample::kOpenRedFacility, sample::kRed}}) {
            const Unit* u = world.Units().Find(unit);
            ASSERT_NE(u, nullptr) << unit;
            EXPECT_EQ(u->sideId, side) << unit;
        }
        const auto holds = [](AnnexKind kind, std::uint16_t id) {
            IDRecList& set = TheWorldIdSets().Set(kind);
            for (IDRec* e = set.First(); e; e = IDRecList::Next(e))
                if (e->GetId() == id) return true;
            return false;
        };
        EXPECT_TRUE(holds(AnnexKind::Ship, annexdata::id::kDestroyer));
        EXPECT_TRUE(holds(AnnexKind::Sub, annexdata::id::kAttackBoat));
        EXPECT_TRUE(holds(AnnexKind::Facility, annexdata::id::kAirfield));
    }
    /// Where a point at sea stands on the main map, which shows the whole section: 5 degrees of
    /// longitude are 169 pixels from 80 W at x 342, of latitude 159 from 15 N at y 387.
    static std::pair<int, int> At(double lat, double lon)
    {
        return {342 + static_cast<int>((lon + 80.0) * 169.0 / 5.0), 387 - static_cast<int>((lat - 15.0) * 159.0 / 5.0)};
    }
    /// The three points of Blue's patrol: south and north of its destroyers (degrees north, east).
    static constexpr std::pair<double, double> kPatrolPoints[] = {{14.0, -78.0}, {14.0, -76.3}, {16.6, -77.2}};
    static std::vector<std::pair<int, int>> PatrolSpots()
    {
        std::vector<std::pair<int, int>> spots;
        for (const auto& [lat, lon] : kPatrolPoints) spots.push_back(At(lat, lon));
        return spots;
    }
    std::unique_ptr<ScreenDriver> driver;
    unsigned long window = 0;
    Side* blueSide = nullptr;
    Side* redSide = nullptr;
};
}  // namespace

// Blue's tree: damage Red's boat, named in the picker by its unit (the third unit: Moray). The game
// plays Made.SCN to its end: Blue's report shows its condition on the boat's class; Red's has none.
TEST_F(ScenarioEditorMission, ADamageConditionOnAClassMadeOnScreenIsWhatTheGameReports)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ScreenDriver& screen = *driver;
    EXPECT_TRUE(reader->SaveScreenshot(window, "scenario-editor/mission-0-loaded"));
    ASSERT_NO_FATAL_FAILURE(AddDamageOnClass(screen, window, 2, "Tideway"));
    ASSERT_NO_FATAL_FAILURE(SaveAs(screen, window, "Made"));
    CloseEditor(screen, window);

    const std::string results = PlayAndCheck("Made", {"Blue", "Red"});
    ASSERT_FALSE(results.empty());
    const auto blue = results.find("Victory report for Blue:"), red = results.find("Victory report for Red:");
    ASSERT_LT(blue, red) << results;
    const std::string blueReport = results.substr(blue, red - blue), redReport = results.substr(red);
    EXPECT_NE(blueReport.find("Destroy 1 enemy unit."), std::string::npos) << results;
    EXPECT_NE(blueReport.find("Any SSN Type 400 Tideway"), std::string::npos) << results;
    EXPECT_EQ(redReport.find("Expected State"), std::string::npos) << results;

    ASSERT_NO_FATAL_FAILURE(ReadBackMade());
    // Blue's tree: one damage condition on the boat's class; Red has none.
    VictoryCondition* root = blueSide->victory.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetKind(), 3);
    EXPECT_EQ(root->GetNumber(), 1);
    ASSERT_NE(root->GetThings(), nullptr);
    const SomeThing* thing = root->GetThings()->First();
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(ThingManager::Next(thing), nullptr);
    ASSERT_EQ(thing->GetKind(), SomeThing::kClassId);
    EXPECT_EQ(static_cast<const ClassIDThing*>(thing)->Letter(), 'U');
    EXPECT_EQ(static_cast<const ClassIDThing*>(thing)->classId.Get(), annexdata::id::kAttackBoat);
    EXPECT_EQ(redSide->victory.Root(), nullptr);
    CloseCurrentSession();
}

// Three reference points placed on the map south and north of Blue's destroyers. Read back: Blue's
// three points, each where it was clicked.
TEST_F(ScenarioEditorMission, ThreeReferencePointsPlacedOnScreenAreSaved)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ScreenDriver& screen = *driver;
    ASSERT_NO_FATAL_FAILURE(PlacePoints(screen, window, PatrolSpots()));
    ASSERT_NO_FATAL_FAILURE(SaveAs(screen, window, "Made"));
    CloseEditor(screen, window);

    ASSERT_NO_FATAL_FAILURE(ReadBackMade());
    ASSERT_EQ(blueSide->referencePoints.Count(), 3u);
    constexpr double kPerDegree = 4096.0 * 60.0;
    std::vector<std::pair<double, double>> unplaced(std::begin(kPatrolPoints), std::end(kPatrolPoints));
    for (ReferencePoint* p = blueSide->referencePoints.First(); p; p = IDListOf<ReferencePoint>::Next(p)) {
        const double lat = p->location.latitude / kPerDegree, lon = p->location.longitude / kPerDegree;
        // A pixel is some 0.03 degrees.
        const auto it = std::find_if(unplaced.begin(), unplaced.end(), [&](const auto& w) {
            return std::abs(w.first - lat) < 0.1 && std::abs(w.second - lon) < 0.1;
        });
        EXPECT_NE(it, unplaced.end()) << "a point at " << lat << ", " << lon;
        if (it != unplaced.end()) unplaced.erase(it);
    }
    CloseCurrentSession();
}

// Blue's destroyers on patrol round its three reference points south and north of them (written into
// the scenario). Read back: the patrol with both destroyers over the three points.
TEST_F(ScenarioEditorMission, APatrolOverThreeReferencePointsMadeOnScreenIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(Start({std::begin(kPatrolPoints), std::end(kPatrolPoints)}));
    ScreenDriver& screen = *driver;
    ASSERT_NO_FATAL_FAILURE(GivePatrol(screen, window, PatrolSpots(), {"Halyard", "Bowline"}));
    ASSERT_NO_FATAL_FAILURE(SaveAs(screen, window, "Made"));
    CloseEditor(screen, window);

    ASSERT_NO_FATAL_FAILURE(ReadBackMade());
    OperationsManager& ops = blueSide->operations;
    std::uint16_t patrol = 0;
    for (const std::uint16_t m : ops.MissionIds())
        if (ops.GetMissionKind(m) == static_cast<std::uint16_t>(MissionKind::Patrol)) patrol = m;
    ASSERT_NE(patrol, 0);
    std::vector<std::uint16_t> members = ops.UnitsOf(patrol);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::uint16_t>{sample::kOpenBlueShips[0], sample::kOpenBlueShips[1]}));
    auto* zoned = dynamic_cast<PatrolMissionRec*>(ops.FindMission(patrol));
    ASSERT_NE(zoned, nullptr);
    EXPECT_EQ(zoned->zonePoints.Count(), 3u);
    EXPECT_EQ(blueSide->referencePoints.Count(), 3u);
    CloseCurrentSession();
}

// Scenario Duration: two hours. Read back: one end, two hours in; the game plays it to that end.
TEST_F(ScenarioEditorMission, ADurationMadeOnScreenIsTheScenariosOneEnd)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ScreenDriver& screen = *driver;
    ASSERT_NO_FATAL_FAILURE(SetDuration(screen, window, 0, 2, 0));
    ASSERT_NO_FATAL_FAILURE(SaveAs(screen, window, "Made"));
    CloseEditor(screen, window);
    EXPECT_FALSE(PlayAndCheck("Made", {"Blue", "Red"}).empty());

    ASSERT_NO_FATAL_FAILURE(ReadBackMade());
    ExpectOneEndAt(2u * 3600u);
    CloseCurrentSession();
}

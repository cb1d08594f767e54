// The scenario at scale the writer makes for the program's figure: loaded headless it holds the
// thousand units of three hostile sides, built from the sample database, on the islands' map, with their
// networks and the end of the game; its world steps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Map/Map.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/LargeScenario.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

class LargeScenarioLoad : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = largescenario::WriteLargeScenario(dir.Dir(), error);
        ASSERT_FALSE(path.empty()) << error;
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
    }
    void TearDown() override
    {
        CloseCurrentSession();
        for (char c : {'S', 'U', 'P', 'W'}) RegisterUnitClass(c, {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    TempFolder dir{"largescenario"};
    std::string path;
};

TEST_F(LargeScenarioLoad, AThousandUnitsOfThreeSidesOnTheIslandsAndTheyStep)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session& s = *CurrentSession();
    Arena& world = *s.arena;
    ASSERT_TRUE(s.map && s.map->IsLoaded());
    EXPECT_TRUE(s.map->Contains(DegPoint(12.0, 12.0)));
    EXPECT_GT(s.map->GetElevation(DegPoint(4.5, 4.5)), 0) << "an island";
    EXPECT_EQ(world.Units().Count(), 1000u);
    std::map<char, int> kinds;
    std::map<std::uint16_t, int> sides;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        ++kinds[u->TypeLetter()];
        ++sides[u->sideId];
        EXPECT_NE(u->networkId.Get(), 0) << u->name;
        if (auto* plane = dynamic_cast<Plane*>(u)) {
            // Flying from a base of its own side: it does not look for one every step.
            const Unit* home = world.Units().Find(plane->homeBaseId);
            ASSERT_NE(home, nullptr) << u->name;
            EXPECT_EQ(home->sideId.Get(), u->sideId.Get()) << u->name;
            EXPECT_TRUE(home->TypeLetter() == 'F' || (home->TypeLetter() == 'S' && plane->IsHelicopter()) ||
                        home->databaseId == annexdata::id::kCarrier) << u->name;
        }
    }
    EXPECT_EQ(kinds['S'], 360);
    EXPECT_EQ(kinds['U'], 150);
    EXPECT_EQ(kinds['P'], 330);
    EXPECT_EQ(kinds['F'], 160);
    EXPECT_EQ(sides.size(), 3u);
    EXPECT_NE(dynamic_cast<Ship*>(world.Units().Find(1)), nullptr);
    EXPECT_NE(dynamic_cast<Sub*>(world.Units().Find(37)), nullptr);
    EXPECT_NE(dynamic_cast<Plane*>(world.Units().Find(52)), nullptr);
    EXPECT_NE(dynamic_cast<Facility*>(world.Units().Find(85)), nullptr);
    EXPECT_EQ(world.Networks().Count(), 6u);
    for (std::uint16_t a = 1; a <= 3; ++a)
        for (std::uint16_t b = 1; b <= 3; ++b)
            if (a != b) {
                EXPECT_FALSE(world.Sides().AreFriendly(a, b));
            }
    EXPECT_NE(world.Events().FindNext(nullptr, Code(EventType::TimesUp)), nullptr);

    // Started at the fastest dial, the world steps: the aircraft fly their paths.
    const LatLonPoint before = world.Units().Find(52)->location;
    world.SetTimeCompression(1800);
    std::uint32_t now_ms = 100000;
    while (world.GameTime() < 30) world.Tick(now_ms += 1000);
    const LatLonPoint after = world.Units().Find(52)->location;
    EXPECT_TRUE(after.latitude != before.latitude || after.longitude != before.longitude);
}

// The culling proof on the game's own classes (installations that link over land lines, aircraft on
// their paths from their bases, the sample database's sensors and radios): the world stepped with the
// pass's index and batches of pieces a call saves the same game after every minute as the world
// stepped with every pair looked at, one piece a call.
TEST_F(LargeScenarioLoad, TheIndexedPassStepsTheScenarioAsLookingAtEveryPairDoes)
{
    largescenario::Options options;
    options.units = 400;
    std::string error;
    const std::string smaller = largescenario::WriteLargeScenario(dir.Dir(), error, options);
    ASSERT_FALSE(smaller.empty()) << error;
    std::vector<std::string> saves[2];
    Arena::PairCounts counts[2];
    // One seed for both runs (the clock's would differ across a second).
    settings.randomSeed = 4004;
    SetSessionSettings(settings);
    for (int indexed = 0; indexed < 2; ++indexed) {
        ASSERT_TRUE(LoadScenarioFile(smaller)) << (errors.empty() ? "" : errors.back());
        Session& s = *CurrentSession();
        Arena& world = *s.arena;
        world.SetSpatialCulling(indexed != 0);
        world.SetPiecesPerCall(indexed ? 0 : 1);
        world.SetTimeCompression(1800);
        std::uint32_t now_ms = 100000;
        while (world.GameTime() < 300) {
            world.Tick(now_ms += 1000);
            if (world.GetPhase() == Arena::kMovement && world.GameTime() % 60 == 0 && saves[indexed].size() < world.GameTime() / 60) {
                ByteWriter w;
                EXPECT_TRUE(WriteGameFile(s, w, false));
                saves[indexed].push_back(w.Data());
            }
        }
        counts[indexed] = world.PassPairCounts();
        CloseCurrentSession();
    }
    ASSERT_EQ(saves[0].size(), 5u);
    ASSERT_EQ(saves[1].size(), saves[0].size());
    for (std::size_t i = 0; i < saves[0].size(); ++i) EXPECT_TRUE(saves[1][i] == saves[0][i]) << "minute " << i + 1;
    EXPECT_EQ(counts[1].pairs, counts[0].pairs);
    EXPECT_LT(counts[1].visited, counts[0].visited) << "the index looked at fewer pairs";
    EXPECT_GT(counts[1].worked + counts[1].fresh, 0u);
}

}  // namespace

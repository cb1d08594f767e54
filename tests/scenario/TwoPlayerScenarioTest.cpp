// The two-player scenario the multiplayer lobby offers, loaded and played headless: Blue and Red are
// both open to players, each holds a destroyer and a diesel boat on its own patrol mission, and the
// game's results come after one game hour.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "common/ByteReader.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "common/ByteWriter.h"
#include "MISSION/MissionRec.h"
#include "MPLR/Catalogue.h"
#include "gameui/SideSelection.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/UICallLog.h"
#include "support/WorldFixture.h"

namespace {

class TwoPlayerScenarioTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = sample::WriteTwoPlayerScenario(dir.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(path.empty()) << error;
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
    }
    void TearDown() override
    {
        CloseCurrentSession();
        SetCurrentSession(nullptr);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Arena& Game() { return *CurrentSession()->arena; }

    TempFolder dir{"twoplayer"};
    std::string path;
};

TEST_F(TwoPlayerScenarioTest, BlueAndRedEachHoldAShipAndASubmarineOnTheirPatrolForOneHour)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    struct Force {
        std::uint16_t side, ship, sub;
        const char* mission;
    };
    for (const Force f : {Force{sample::kBlue, sample::kTwoPlayerBlueShip, sample::kTwoPlayerBlueSub, sample::kTwoPlayerBlueMission},
                          Force{sample::kRed, sample::kTwoPlayerRedShip, sample::kTwoPlayerRedSub, sample::kTwoPlayerRedMission}}) {
        SCOPED_TRACE(f.mission);
        Side* side = Game().Sides().Find(f.side);
        ASSERT_NE(side, nullptr);
        EXPECT_EQ(side->humanPlayable.Get(), 1);
        const MissionRec* patrol = nullptr;
        for (const std::uint16_t id : side->operations.MissionIds())
            if (const std::string* name = side->operations.MissionName(id); name && *name == f.mission)
                patrol = side->operations.FindMission(id);
        ASSERT_NE(patrol, nullptr);
        EXPECT_EQ(patrol->kind, static_cast<std::uint16_t>(MissionKind::Patrol));
        for (const auto& [unit, type] : {std::pair{f.ship, 'S'}, std::pair{f.sub, 'U'}}) {
            Unit* u = Game().Units().Find(unit);
            ASSERT_NE(u, nullptr) << unit;
            EXPECT_EQ(u->sideId, f.side);
            EXPECT_EQ(u->TypeLetter(), type);
            EXPECT_EQ(side->operations.GetMissionOfUnit(unit), patrol) << unit;
            // Its own name, not its class's: the game names the two side by side.
            EXPECT_NE(u->name, ContactFacts().ClassName(*u)) << unit;
        }
    }
    std::size_t units = 0;
    for (Unit* u = Game().Units().First(); u; u = IDListOf<Unit>::Next(u)) ++units;
    EXPECT_EQ(units, 4u);
    // The hour ends the game with its results.
    std::vector<std::uint32_t> results;
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::ResultWindow) results.push_back(Game().GameTime());
    });
    Session* s = CurrentSession();
    s->arena->SetTimeCompression(60);
    std::uint32_t now_ms = 1000;
    for (int i = 0; i < 200000 && s->arena && !s->closing && results.empty() && s->arena->GameTime() < 2 * 3600; ++i)
        s->Cycle(now_ms += 250);
    SetUICallListener(nullptr);
    ASSERT_FALSE(results.empty()) << "no results by " << (s->arena ? s->arena->GameTime() : 0);
    EXPECT_GE(results.front(), sample::kTwoPlayerEndTime);
    EXPECT_LE(results.front(), sample::kTwoPlayerEndTime + 60);
}

// The lobby's battle set lists the scenario, and the sample's own battle set is left as it was.
TEST_F(TwoPlayerScenarioTest, ItsBattleSetListsItBesideTheSamplesUnchangedOne)
{
    ASSERT_TRUE(sample::WriteTwoPlayerBattleSet(dir.Dir()));
    ASSERT_TRUE(sample::WriteSampleBattleSet(dir.Dir()));
    BattlesetFile two, own;
    std::string error;
    ASSERT_TRUE(two.Read(dir.Read("TwoPlayer.dsd"), error)) << error;
    EXPECT_EQ(two.name, sample::kTwoPlayerBattleSetName);
    ASSERT_EQ(two.entries.size(), 1u);
    EXPECT_EQ(two.entries[0].fileName, "TwoPlayer.SCN");
    ASSERT_TRUE(own.Read(dir.Read("Sample.dsd"), error)) << error;
    ASSERT_EQ(own.entries.size(), 3u);
    EXPECT_EQ(own.entries[0].fileName, "Sample.SCN");
    EXPECT_EQ(own.entries[1].fileName, "Skirmish.SCN");
    EXPECT_EQ(own.entries[2].fileName, "Victory.SCN");
}

// Each side's boat makes a speed order at its patrol depth, and a saved game holds it with the clock's
// compression (the boats once had a reactor that gave speed only on the surface: a 4 kt order read 0).
TEST_F(TwoPlayerScenarioTest, EachBoatMakesItsSpeedOrderSubmergedAndASavedGameHoldsItWithTheCompression)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    s->arena->SetTimeCompression(15);
    std::uint32_t now_ms = 1000;
    // After the patrol's first manoeuvre, which gives the boats their own speed.
    for (int i = 0; i < 40; ++i) s->Cycle(now_ms += 250);
    for (const std::uint16_t id : {sample::kTwoPlayerBlueSub, sample::kTwoPlayerRedSub}) {
        auto* boat = dynamic_cast<Sub*>(Game().Units().Find(id));
        ASSERT_NE(boat, nullptr) << id;
        ASSERT_LT(boat->altitude.Get(), -20.0) << id;
        SetSpeedEvent order(id, 4);
        order.HandleEvent();
        EXPECT_EQ(boat->speed.Get(), 4u) << id;
        EXPECT_EQ(boat->orderedSpeed.Get(), 4u) << id;
    }
    for (int i = 0; i < 40; ++i) s->Cycle(now_ms += 250);
    ByteWriter w;
    ASSERT_TRUE(WriteGameFile(*s, w, false));
    auto game = std::make_unique<Session>();
    SetCurrentSession(game.get());
    ByteReader r(w.Data());
    std::string error;
    const bool read = ReadGameFile(*game, r, sample::DefaultMapDataFolder(), error);
    std::uint16_t ordered[2] = {};
    if (read)
        for (int i = 0; i < 2; ++i)
            if (auto* boat = dynamic_cast<Sub*>(game->arena->Units().Find(i == 0 ? sample::kTwoPlayerBlueSub : sample::kTwoPlayerRedSub)))
                ordered[i] = boat->orderedSpeed.Get();
    // A loaded game waits for the player's start: the stored compression becomes the dial's value.
    const std::uint16_t dial = TimeCompression().dialValue;
    const std::uint16_t running = read ? game->arena->GetTimeCompression() : 99;
    game.reset();
    SetCurrentSession(s);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(ordered[0], 4u);
    EXPECT_EQ(ordered[1], 4u);
    EXPECT_EQ(dial, 15u);
    EXPECT_EQ(running, 0u);
}

}  // namespace

// A side wins by fighting: left alone for the first half hour, neither has met its conditions, both
// destroyers still afloat (keeping one's own alone would be met at once).
TEST_F(TwoPlayerScenarioTest, NeitherSideWinsByDoingNothing)
{
    InstallUnitSensingHooks();
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    s->arena->SetTimeCompression(15);
    std::uint32_t now_ms = 1000;
    for (int i = 0; i < 200000 && s->arena && !s->closing && Game().GameTime() < 1800; ++i) s->Cycle(now_ms += 250);
    ASSERT_NE(s->arena, nullptr);
    EXPECT_GE(Game().GameTime(), 1800u);
    for (const std::uint16_t side : {sample::kBlue, sample::kRed}) {
        SCOPED_TRACE(side);
        Side* own = Game().Sides().Find(side);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(own->victory.Root(), nullptr);
        EXPECT_FALSE(own->victory.IsMet());
    }
    EXPECT_NE(Game().Units().Find(sample::kTwoPlayerBlueShip), nullptr);
    EXPECT_NE(Game().Units().Find(sample::kTwoPlayerRedShip), nullptr);
}

// The two find each other: within five game minutes each side's network holds the other's destroyer
// (the radars search the surface to the horizon, the ESMs hear the other's radar).
TEST_F(TwoPlayerScenarioTest, EachSideHoldsTheOthersDestroyerWithinFiveMinutes)
{
    InstallUnitSensingHooks();
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    s->arena->SetTimeCompression(15);
    const auto holds = [](std::uint16_t network, std::uint16_t unit) {
        const Network* n = FindNetwork(network);
        return n && const_cast<Network*>(n)->FindContact(unit) != nullptr;
    };
    std::uint32_t now_ms = 1000;
    for (int i = 0; i < 20000 && s->arena && Game().GameTime() < 300 &&
                    !(holds(sample::kBlueNetwork, sample::kTwoPlayerRedShip) && holds(sample::kRedNetwork, sample::kTwoPlayerBlueShip));
         ++i)
        s->Cycle(now_ms += 250);
    ASSERT_NE(s->arena, nullptr);
    EXPECT_TRUE(holds(sample::kBlueNetwork, sample::kTwoPlayerRedShip)) << "by " << Game().GameTime();
    EXPECT_TRUE(holds(sample::kRedNetwork, sample::kTwoPlayerBlueShip)) << "by " << Game().GameTime();
}

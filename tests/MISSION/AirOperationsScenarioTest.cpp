// Logistics played out in a world stepped by its own tick: a computer side's destroyer, half its fuel gone
// and with an empty missile launcher, is sent to an oiler; it closes, takes station, refuels and rearms, and
// the oiler's stations are free again at the end. A save taken with the transfer under way reloads to the
// same bytes and goes on to the same end: the same time, fuel, load and random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/RandomGen.h"
#include "gameui/GameErrors.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;

constexpr std::uint16_t kOiler = 1, kReceiver = 2;
constexpr std::uint16_t kComputerSide = 2;

class AirOperationsScenarioTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        annexdata::AddLogisticsFixtureRecords();
        RegisterVesselClasses();
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4242);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        LogisticsDestinationId() = 0;
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        FormationFixture::TearDown();
    }
    Ship& Put(std::uint16_t unitId, std::uint16_t cls, LatLonPoint at)
    {
        auto* s = static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(unitId, cls)));
        s->sideId = kComputerSide;
        s->SetLocation(at);
        s->navigationFlags = 0xF0000FFF;
        return *s;
    }
    /// The oiler hove to; the destroyer 8 miles east of it, its tanks half full and its SAM launcher
    /// empty.
    void Place()
    {
        Put(kOiler, id::kOiler, sea).speed.SetRaw(0);
        Ship& dd = Put(kReceiver, id::kRigReceiver, At(sea, 8 * kNm, 90 * kUnitsPerDegree));
        for (FuelStorage* f = dd.fuelStorages.First(); f; f = f->Next()) f->amount = f->capacity / 2;
        Mount* sam = SamLauncher();
        ASSERT_NE(sam, nullptr);
        ASSERT_FALSE(sam->weapons.empty());
        sam->weapons[0].count = 0;
        sam->RecalculateFreeCapacity();
        sam->state = Mount::kStateOperational;
    }
    Mount* SamLauncher()
    {
        Unit* dd = FindUnit(kReceiver);
        for (Mount* m = dd ? dd->mounts.First() : nullptr; m; m = IDListOf<Mount>::Next(m))
            if (!m->weapons.empty() && m->weapons[0].weaponId == id::kSam) return m;
        return nullptr;
    }
    std::uint16_t SamsLoaded()
    {
        Mount* m = SamLauncher();
        return m ? m->weapons[0].count : 0;
    }
    std::int64_t ReceiverFuel()
    {
        std::int64_t sum = 0;
        Unit* dd = FindUnit(kReceiver);
        for (FuelStorage* f = dd ? dd->fuelStorages.First() : nullptr; f; f = f->Next()) sum += f->amount;
        return sum;
    }
    bool Replenishing() { return !Queued(EventType::UnderwayReplenishment, kReceiver).empty(); }
    bool TransferUnderWay()
    {
        for (GameEvent* e : Queued(EventType::UnderwayReplenishment, kReceiver))
            if (static_cast<UnderwayReplenishmentEvent*>(e)->flags & UnderwayReplenishmentEvent::kUnderway) return true;
        return false;
    }
    /// Steps a minute at a time until the replenishment is over or `until`; answers the game time the
    /// transfer first got under way beside the oiler (0 if never).
    std::uint32_t Run(std::uint32_t until)
    {
        std::uint32_t alongside = 0;
        while (World().GameTime() < until && Replenishing()) {
            RunUntil(World().GameTime() + 60);
            if (alongside == 0 && TransferUnderWay()) alongside = World().GameTime();
            if (!Queued(EventType::Reload, kReceiver).empty()) reloadSeen = true;
        }
        return alongside;
    }
    bool reloadSeen = false;

};

TEST_F(AirOperationsScenarioTest, ADestroyerSentToAnOilerClosesRefuelsRearmsAndLeavesItsStationsFree)
{
    Place();
    const std::int64_t before = ReceiverFuel();
    LogisticsDestinationId() = kReceiver;
    ASSERT_EQ(ExecuteLogisticsRequest(kOiler), "");
    ASSERT_TRUE(Replenishing());

    const std::uint32_t start = World().GameTime();
    const std::uint32_t alongside = Run(start + 6 * 3600);
    EXPECT_FALSE(Replenishing()) << "ended within six hours";
    ASSERT_NE(alongside, 0u) << "the destroyer took station";
    EXPECT_GT(alongside, start + 10 * 60) << "eight miles closed first";
    EXPECT_TRUE(reloadSeen) << "the reload from the oiler's magazine was under way beside it";
    EXPECT_GT(ReceiverFuel(), before + before / 2) << "the tanks filled well past the half they held";
    EXPECT_GT(SamsLoaded(), 0u) << "the launcher was reloaded from the oiler's magazine";
    EXPECT_EQ(UnderwayReplenishmentEvent::StationWord(kOiler, nullptr), 0u) << "every station freed";
}

TEST_F(AirOperationsScenarioTest, ASaveWithTheTransferUnderWayGoesOnToTheSameEnd)
{
    Place();
    // The game starts from its saved form, as a player's does.
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Logistics");
    Restart(Save(*session));
    LogisticsDestinationId() = kReceiver;
    ASSERT_EQ(ExecuteLogisticsRequest(kOiler), "");

    const std::uint32_t end = World().GameTime() + 6 * 3600;
    // Until the transfer has been under way for a while.
    for (int i = 0; i < 600 && !TransferUnderWay() && Replenishing(); ++i) RunUntil(World().GameTime() + 60);
    RunUntil(World().GameTime() + 40 * 60);
    ASSERT_TRUE(TransferUnderWay());
    const std::string mid = Save(*session);

    Run(end);
    ASSERT_FALSE(Replenishing());
    const std::uint32_t endedAt = World().GameTime();
    const std::int64_t fuel = ReceiverFuel();
    const std::uint16_t sams = SamsLoaded();
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    Restart(mid);
    const std::string once = Save(*session);
    Restart(once);
    EXPECT_TRUE(Save(*session) == once) << "a saved game with a replenishment under way reloads to the same bytes";
    Run(end);
    EXPECT_FALSE(Replenishing());
    EXPECT_EQ(World().GameTime(), endedAt);
    EXPECT_EQ(ReceiverFuel(), fuel);
    EXPECT_EQ(SamsLoaded(), sams);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

}  // namespace

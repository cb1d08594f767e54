// Logistics and air operations played out in a world stepped by its own tick. A computer side's destroyer,
// half its fuel gone and with an empty missile launcher, is sent to an oiler; it closes, takes station,
// refuels and rearms, and the oiler's stations are free again at the end. A save taken with the transfer
// under way reloads to the same bytes and goes on to the same end: the same time, fuel, load and random
// draws. The same side's carrier group launches fighters to its air station, one refuels from a tanker by
// a refuel order filed for that side, at bingo fuel they land, are ready after the loadout's minutes and
// merge aboard; the recording of it plays frame by frame both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Mount.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/SessionSettings.h"
#include "Event/CreateEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/TankerEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "sensors/Network.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "support/ReplayBothWays.h"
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

    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "a saved game with a replenishment under way reloads to the same bytes";
    Run(end);
    EXPECT_FALSE(Replenishing());
    EXPECT_EQ(World().GameTime(), endedAt);
    EXPECT_EQ(ReceiverFuel(), fuel);
    EXPECT_EQ(SamsLoaded(), sams);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

// ---- the air half: a computer carrier group's fighters, a tanker and an airfield ----

constexpr std::uint16_t kGroup = 100, kCarrier = 50, kAirfield = 60, kTankerId = 70;
constexpr std::uint16_t kFighterEntry = 3;
constexpr std::uint32_t kAvFuel = TankerEvent::kAviationFuel;

class CarrierGroupScenarioTest : public AirOperationsScenarioTest {
protected:
    void SetUp() override
    {
        AirOperationsScenarioTest::SetUp();
        annexdata::AddAirOperationsFixtureRecords();
        InstallAircraftAndWeaponModels();
        for (std::uint16_t cls : {id::kFighter, id::kVtol}) {
            AnnexPlane& p = *FindAnnexPlane(cls);
            p.range_nm = ComputeRange(p, 0);
            for (auto& l : p.loadouts) l.range_nm = ComputeRange(p, l.id);
            ComputePerformanceTable(p);
        }
        World().SetGameTime(1000);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        AirOperationsScenarioTest::TearDown();
    }
    /// The carrier group of the computer side hove to at the sea point: three fighters aboard for one
    /// combat air patrol station 20-40 miles north; its airfield on the island; a buddy tanker of the
    /// airfield flying 30 miles north of the carrier at 12,000 ft, on the carrier's data link.
    void PlaceAir()
    {
        Group& g = AddGroup(kGroup, sea);
        g.sideId = kComputerSide;
        g.speed.SetRaw(0);
        Ship& cv = Put(kCarrier, id::kDeckCarrier, sea);
        cv.speed.SetRaw(0);
        cv.SetFlags(0x7000);
        Network* net = Network::CreateFor(cv);
        // The group stands in the side's standing mission, as a scenario's groups do.
        FindSide(kComputerSide)->operations.AssignUnit(kGroup, OperationsManager::kNoMission);
        g.AddMember(kCarrier, nullptr);
        cv.aircraftSpace.SetRaw(40);
        cv.RecomputeFreeAircraftSpace();
        auto e = std::make_unique<PlaneRec>(kFighterEntry);
        e->hostId = kCarrier;
        e->classId = id::kFighter;
        e->loadoutId = id::kAirToAir;
        e->count = 3;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = 1;
        cv.aircraft.Insert(std::move(e));
        auto s = StationRecord::Create(StationRecord::kCap);
        s->SetId(id::kFighter);
        s->state.SetRaw(StationRecord::kUnfilled);
        s->phase.SetRaw(id::kAirToAir);
        s->rightBearing.SetRaw(30 * kDeg);
        s->leftBearing.SetRaw(330 * kDeg);
        s->outerRange.SetRaw(40 * kNm);
        s->innerRange.SetRaw(20 * kNm);
        g.airStations.Append(std::move(s));

        auto af = std::make_unique<Facility>(id::kAirfield);
        af->SetId(kAirfield);
        af->sideId = kComputerSide;
        af->SetLocation(DegPoint(10.5, 3.5));
        World().Units().Insert(std::move(af));

        auto t = std::make_unique<Plane>(id::kVtol, kTankerId, id::kTanker);
        t->sideId = kComputerSide;
        t->name = "Texaco";
        t->homeBaseId = kAirfield;
        t->SetLocation(At(sea, 30 * kNm, 0));
        t->SetAltitude(12000.0);
        t->SetSpeed(200, 12000.0, true);
        Plane& tanker = *static_cast<Plane*>(World().Units().Insert(std::move(t)));
        ASSERT_NE(net, nullptr);
        net->AddMember(kTankerId);
        tanker.networkId = net->GetId();
        g.RequestAircraftForOpenStations();
    }
    Ship& Carrier() { return *static_cast<Ship*>(FindUnit(kCarrier)); }
    Group& CarrierGroup() { return *static_cast<Group*>(FindUnit(kGroup)); }
    std::vector<Plane*> Fighters()
    {
        std::vector<Plane*> out;
        for (Unit* u = CurrentWorld()->Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (auto* p = dynamic_cast<Plane*>(u); p && p->databaseId == id::kFighter && !p->IsRemoved()) out.push_back(p);
        return out;
    }
    /// The carrier's fighter entries as count/ready pairs, e.g. "3:2R 9:1r".
    std::string Entries()
    {
        std::string out;
        for (const PlaneRec* e = Carrier().aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->classId == id::kFighter)
                out += std::to_string(e->GetId()) + ":" + std::to_string(e->count) + (e->IsReady() ? "R " : "r ");
        return out;
    }
    std::uint32_t Aboard()
    {
        std::uint32_t n = 0;
        for (const PlaneRec* e = Carrier().aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->classId == id::kFighter) n += e->count;
        return n;
    }
    std::string States()
    {
        std::string out;
        for (const StationRecord* s = CarrierGroup().airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
            out += std::to_string(s->kind.Get()) + ":" + static_cast<char>(s->state.Get()) + std::to_string(s->GetId()) + " ";
        return out;
    }
    /// Steps the current world at compression `c` until `done` or `limit` game seconds; answers `done`.
    /// The fixture's own tick unless a test records through a session's cycle instead.
    bool Advance(std::uint32_t c, const std::function<bool()>& done, std::uint32_t limit)
    {
        if (advance) return advance(c, done, limit);
        const std::uint32_t end = World().GameTime() + limit;
        World().SetTimeCompression(c);
        for (int i = 0; i < 2000000 && World().GameTime() < end && !done(); ++i) {
            World().Tick(now_ms += 250);
            Nav().Step();
        }
        return done();
    }
    bool Wait(std::uint32_t seconds)
    {
        return Advance(60, [] { return false; }, seconds);
    }
    std::function<bool(std::uint32_t, const std::function<bool()>&, std::uint32_t)> advance;

    /// What a player of the recording sees of the air operations: the clock, every unit's id, kind,
    /// place, altitude and group, the carrier's entries and the group's air stations.
    static std::string AirState(Arena& world)
    {
        std::ostringstream out;
        out << world.GameTime() << "|";
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
            out << u->GetId() << u->TypeLetter() << "@" << u->location.latitude.Get() << "," << u->location.longitude.Get()
                << "^" << static_cast<std::int64_t>(u->altitude) << "g" << u->groupId.Get() << " ";
        if (auto* cv = dynamic_cast<Ship*>(world.Units().Find(kCarrier)))
            for (const PlaneRec* e = cv->aircraft.First(); e; e = PlaneRecList::Next(e))
                out << "e" << e->GetId() << "x" << int{e->count} << "s" << e->status.Get() << " ";
        if (auto* g = dynamic_cast<Group*>(world.Units().Find(kGroup)))
            for (const StationRecord* st = g->airStations.list.First(); st; st = IDListOf<StationRecord>::Next(st))
                out << st->kind.Get() << static_cast<char>(st->state.Get()) << st->GetId() << " ";
        return out.str();
    }

    /// Launch to the station, a refuel order filed for the computer side, bingo, the landing, the
    /// readying and the merge, in the current world.
    void PlayAirOperations()
    {
        // The launch fills the station; the fighter flies out to it.
        ASSERT_TRUE(Advance(60, [&] { return Fighters().size() == 1; }, 600)) << States() << Entries();
        Plane* f = Fighters().front();
        const std::uint16_t first = f->GetId();
        EXPECT_TRUE(CarrierGroup().IsMember(first));
        EXPECT_EQ(f->homeBaseId, kCarrier);
        EXPECT_EQ(Aboard(), 2u) << Entries();
        EXPECT_NE(States().find("4:F"), std::string::npos) << States();
        ASSERT_TRUE(Advance(60, [&] { return NavMath::RangeFromTo(sea, FindUnit(first)->location) > 20 * kNm; }, 3600))
            << "out to its station";

        // Half its fuel gone, a refuel order for the computer side sends it to the tanker, which it
        // leaves full and goes back to its station.
        f = static_cast<Plane*>(FindUnit(first));
        Drain(*f, Held(*f) / 2);
        const std::int32_t halfFull = Held(*f);
        Plane& tanker = *static_cast<Plane*>(FindUnit(kTankerId));
        tanker.SetLocation(At(f->location, 6 * kNm, 0));
        tanker.SetAltitude(f->altitude);
        tanker.orderedAltitude = f->altitude.Get();
        FileRefuelOrder(first, kTankerId);
        ASSERT_TRUE(Advance(60, [&] { return !Queued(EventType::Tanker, first).empty(); }, 120)) << "the order made a transfer";
        // At the player's usual compression: a tick of a quarter-minute would carry the receiver,
        // flying through the tanker's point, out of the mile the transfer needs before each handling.
        ASSERT_TRUE(Advance(4, [&] { return Queued(EventType::Tanker, first).empty(); }, 3600)) << "the transfer ended";
        f = static_cast<Plane*>(FindUnit(first));
        ASSERT_NE(f, nullptr);
        EXPECT_GT(Held(*f), halfFull) << "took fuel from the tanker";
        EXPECT_EQ(FindUnit(kTankerId)->fuelCommitted, 0) << "the promise taken off";
        ASSERT_NE(CarrierGroup().formation.Find(first), nullptr);
        EXPECT_EQ(CarrierGroup().formation.Find(first)->kind, StationRecord::kCap) << "back on its station";

        // Nearly dry, it turns home at bingo and lands on its carrier.
        Drain(*f, Held(*f) / 20);
        ASSERT_TRUE(Advance(60, [&] { return !Queued(EventType::LandAircraft, first).empty(); }, 600)) << "bingo";
        EXPECT_TRUE(f->Flags() & Unit::kFlagBingo);
        ASSERT_TRUE(Advance(60, [&] { return FindUnit(first) == nullptr; }, 3 * 3600)) << "landed";

        // Its air station asks again and the fighter left ready aboard goes; the one landed readies for
        // its loadout's minutes and then joins the ready entry of its kind.
        std::vector<std::uint16_t> landedEntries;
        for (const PlaneRec* e = Carrier().aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->classId == id::kFighter && e->planeUnitId == first) landedEntries.push_back(e->GetId());
        ASSERT_EQ(landedEntries.size(), 1u) << Entries();
        const std::uint16_t landed = landedEntries.front();
        Wait(60);
        const PlaneRec* e = Carrier().aircraft.Find(landed);
        ASSERT_NE(e, nullptr) << Entries();
        const std::uint32_t readyAt = e->readyingStart + FindAnnexLoadout(id::kAirToAir)->readyTime_min * 60u;
        EXPECT_EQ(e->readyTime, readyAt);
        Wait(readyAt - 60 - CurrentWorld()->GameTime());
        ASSERT_NE(Carrier().aircraft.Find(landed), nullptr) << Entries();
        EXPECT_FALSE(Carrier().aircraft.Find(landed)->IsReady()) << "still readying a minute before its time";
        EXPECT_EQ(Fighters().size(), 1u) << "the relief flies the station";
        Wait(120);
        EXPECT_EQ(Carrier().aircraft.Find(landed), nullptr) << "merged: " << Entries();
        ASSERT_NE(Carrier().aircraft.Find(kFighterEntry), nullptr);
        EXPECT_TRUE(Carrier().aircraft.Find(kFighterEntry)->IsReady());
        EXPECT_EQ(Carrier().aircraft.Find(kFighterEntry)->count, 2) << Entries();
        EXPECT_EQ(Aboard() + Fighters().size(), 3u) << "no aircraft lost or made on the way";
    }
    /// A refuel order of the computer side, as the player's refuel click files it.
    void FileRefuelOrder(std::uint16_t receiver, std::uint16_t tankerId)
    {
        auto* order = new AircraftActionEvent();
        order->actors.Insert(std::make_unique<IDRec>(receiver));
        order->destinations.Insert(std::make_unique<IDRec>(tankerId));
        order->side = kComputerSide;
        order->SetTime(World().GameTime());
        ScheduleEvent(order);
    }
    /// Takes all but `left` units of aviation fuel out of the plane.
    static void Drain(Plane& p, std::int32_t left)
    {
        const std::int32_t held = p.GetFuelCapacity(kAvFuel) - p.GetFuelSpace(kAvFuel);
        if (held > left) p.TakeFuel(held - left, kAvFuel, false);
    }
    static std::int32_t Held(Plane& p) { return p.GetFuelCapacity(kAvFuel) - p.GetFuelSpace(kAvFuel); }
};

TEST_F(CarrierGroupScenarioTest, LaunchesFillTheStationOneRefuelsByOrderAndAtBingoTheyLandReadyAndMerge)
{
    PlaceAir();
    PlayAirOperations();
}

TEST_F(CarrierGroupScenarioTest, TheRecordingOfTheAirOperationsPlaysFrameByFrameBothWays)
{
    PlaceAir();
    session->header.SetName("Air");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Air.scn"));
    SetCurrentSession(nullptr);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Air.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    Arena& world = *rs->arena;
    std::vector<std::string> states{AirState(world)};
    std::string last;
    std::uint32_t clock = 1000;
    advance = [&](std::uint32_t c, const std::function<bool()>& done, std::uint32_t limit) {
        world.SetTimeCompression(c);
        const std::uint32_t end = world.GameTime() + limit;
        for (int i = 0; i < 2000000 && world.GameTime() < end && !done(); ++i) {
            const std::uint8_t phase = world.GetPhase();
            rs->Cycle(clock += 250);
            if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
                last = world.LastChangeFrame();
                states.push_back(AirState(world));
            }
        }
        return done();
    };
    PlayAirOperations();
    advance = nullptr;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(states.size(), 20u);
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    // Stepped back too, each frame shows the air stations as they were there.
    EXPECT_TRUE(replaycheck::PlaysBothWays(vcr, states, [](Arena& a) { return AirState(a); }));
}

}  // namespace

// A side's missions in a saved game and a replay frame: 100 missions of 10 members and 10 aircraft
// references each written and read back, and the change record of a frame in which a given share of the
// members changed task; 1,000 aircraft entries readying at once in a full queue; the best of 20 loadouts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Ship.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftLoadouts.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexTypes.h"
#include "annex/WeaponRec.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint16_t kMissions = 100;
constexpr std::uint16_t kMembersEach = 10;

void Fill(Side& side)
{
    for (std::uint16_t m = 0; m < kMissions; ++m) {
        const std::uint16_t id = side.operations.RegisterMission(std::make_unique<PlottedMissionRec>("Screen", &side));
        for (std::uint16_t k = 0; k < kMembersEach; ++k) side.operations.AssignUnit(static_cast<std::uint16_t>(100 + m * kMembersEach + k), id);
        MissionRec* mission = side.operations.FindMission(id);
        for (std::uint16_t k = 1; k <= kMembersEach; ++k) {
            auto ref = std::make_unique<PlaneRecRef>(k);
            ref->hostId = static_cast<std::uint16_t>(5000 + m);
            ref->entryId = k;
            ref->count = 2;
            ref->status = 0x10F;
            ref->missionId = id;
            mission->aircraft.Insert(std::move(ref));
        }
    }
}

void BM_MissionsWriteRead(benchmark::State& state)
{
    Side side(1, "Blue");
    Fill(side);
    for (auto _ : state) {
        ByteWriter w;
        side.operations.Write(w);
        Side back(1, "Blue");
        ByteReader r(w.Data());
        benchmark::DoNotOptimize(back.operations.Read(r));
    }
}
BENCHMARK(BM_MissionsWriteRead)->Unit(benchmark::kMicrosecond);

/// One frame's change record with state.range(0) members (of 1,000) given a new task.
void BM_MissionsFrame(benchmark::State& state)
{
    Session session;
    session.state = Session::kStateLoaded;
    SetCurrentSession(&session);
    {
        Side side(1, "Blue");
        Fill(side);
        side.BindTracker(MemberChangeTracker::kReplayChannel);
        ByteWriter first;
        side.Record(first);
        std::vector<MissionUnitRec*> records;
        for (std::uint16_t k = 0; k < state.range(0); ++k)
            records.push_back(side.operations.FindUnitRec(static_cast<std::uint16_t>(100 + (k * 97) % (kMissions * kMembersEach))));
        std::uint16_t task = 1;
        for (auto _ : state) {
            ++task;
            for (MissionUnitRec* rec : records) rec->task = task;
            ByteWriter w;
            side.Record(w);
            benchmark::DoNotOptimize(w.Data().size());
        }
    }
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_MissionsFrame)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
}  // namespace

// ---- readying and loadout choice, on the tests' fixture database ----

namespace {
namespace id = annexdata::id;

/// Holds its place in the queue until a day has passed.
class FillerEvent : public GameEvent {
public:
    explicit FillerEvent(std::uint32_t t) { time = t; }
    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return 73; }
    void Read(ByteReader& r, const FormatVersion&) override { time = r.u32(); }
    void Write(ByteWriter& w) const override
    {
        w.u8(73);
        w.u32(time);
    }
};

struct CarrierWorld {
    std::unique_ptr<Session> session;
    Ship* carrier = nullptr;

    CarrierWorld()
    {
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        annexdata::FillFixtureAnnexes();
        session->fileVersion = testunit::CurrentFileVersion();
        session->arena->SetGameTime(1000);
        auto s = std::make_unique<Ship>(50, id::kCarrier);
        s->sideId = 1;
        carrier = static_cast<Ship*>(session->arena->Units().Insert(std::move(s)));
    }
    ~CarrierWorld()
    {
        SetCurrentSession(nullptr);
        session.reset();
        annexdata::ResetAnnexes();
    }
};

/// 1,000 entries of the carrier (each on a mission of its own, so none merges) change loadout at once
/// among state.range(0) other queued events; every readying is handled, first and second run. Items
/// are handlings: the cost of one should not grow with the queue.
void BM_ThousandEntriesReadying(benchmark::State& state)
{
    constexpr std::uint16_t kEntries = 1000;
    CarrierWorld w;
    Arena& world = *w.session->arena;
    for (auto _ : state) {
        state.PauseTiming();
        world.Events().Clear();
        world.SetGameTime(1000);
        w.carrier->aircraft.RemoveAll();
        for (std::int64_t k = 0; k < state.range(0); ++k)
            world.Events().Schedule(new FillerEvent(static_cast<std::uint32_t>(100000 + k)), false);
        for (std::uint16_t k = 1; k <= kEntries; ++k) {
            auto e = std::make_unique<PlaneRec>(k);
            e->hostId = 50;
            e->classId = id::kFighter;
            e->count = 2;
            e->spaceEach = 2;
            e->loadoutId = id::kAirToAir;
            e->missionId = static_cast<std::uint16_t>(1000 + k);
            w.carrier->aircraft.Insert(std::move(e))->ChangeLoadout(id::kStrike, false, 0, false);
        }
        state.ResumeTiming();
        std::size_t handled = 0;
        for (GameEvent* next = world.Events().First(); next && next->GetTime() < 100000; next = world.Events().First()) {
            const std::uint32_t now = std::max(world.GameTime(), next->GetTime());
            world.SetGameTime(now);
            while (!world.Events().ProcessNext(now)) ++handled;
        }
        benchmark::DoNotOptimize(handled);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * kEntries);
}
BENCHMARK(BM_ThousandEntriesReadying)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// The best of 20 loadouts against aircraft, each drawn from the carrier's magazines (logistics on).
void BM_SelectBestLoadoutOfTwenty(benchmark::State& state)
{
    CarrierWorld w;
    w.session->aircraftLogistics = 1;
    AnnexPlane* fighter = FindAnnexPlane(id::kFighter);
    const AnnexLoadout* base = FindAnnexLoadout(id::kAirToAir);
    const WeaponRec* aam = FindWeaponRec(id::kRecAam);
    if (!fighter || !base || !aam || !LoadoutAnnex) {
        state.SkipWithError("fixture records missing");
        return;
    }
    fighter->loadouts.clear();
    for (std::uint16_t k = 0; k < 20; ++k) {
        AnnexLoadout lo = *base;
        lo.id = static_cast<std::uint16_t>(200 + k);
        lo.weaponRecs = {id::kRecAam};
        LoadoutAnnex->Insert(std::make_unique<AnnexLoadout>(lo));
        fighter->loadouts.push_back({lo.id, 0});
    }
    auto mag = std::make_unique<Mount>(1);
    mag->weapons.push_back(testunit::MountEntry(1, 40, 0, aam->weaponId, 40, 0, 1));
    w.carrier->magazines.Insert(std::move(mag));
    std::uint16_t chosen = 0;
    for (auto _ : state) {
        chosen = SelectBestLoadout(kTargetAircraft, id::kFighter, w.carrier);
        benchmark::DoNotOptimize(chosen);
    }
    if (chosen == 0) state.SkipWithError("no loadout chosen");
}
BENCHMARK(BM_SelectBestLoadoutOfTwenty)->Unit(benchmark::kMicrosecond);
}  // namespace

// ---- which mission a unit is in ----

namespace {
/// GetMissionOfUnit over every member of state.range(0) missions of 10 members: flat per look-up when
/// the unit index answers, linear in missions when each look-up walked the list.
void BM_GetMissionOfUnit(benchmark::State& state)
{
    Side side(1, "Blue");
    const auto missions = static_cast<std::uint16_t>(state.range(0));
    for (std::uint16_t m = 0; m < missions; ++m) {
        const std::uint16_t id = side.operations.RegisterMission(std::make_unique<PlottedMissionRec>("Screen", &side));
        for (std::uint16_t k = 0; k < kMembersEach; ++k) side.operations.AssignUnit(static_cast<std::uint16_t>(100 + m * kMembersEach + k), id);
    }
    const std::uint16_t units = static_cast<std::uint16_t>(missions * kMembersEach);
    for (auto _ : state)
        for (std::uint16_t u = 0; u < units; ++u) benchmark::DoNotOptimize(side.operations.GetMissionOfUnit(static_cast<std::uint16_t>(100 + u)));
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_GetMissionOfUnit)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
}  // namespace

// A side's missions in a saved game and a replay frame: 100 missions of 10 members and 10 aircraft
// references each written and read back, and the change record of a frame in which a given share of the
// members changed task; 1,000 aircraft entries readying at once in a full queue; the best of 20 loadouts;
// the side's mission pass over 100 missions, their member aircraft and the network's contacts; a
// member's task change among thousands of queued events.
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
#include "Event/EventTypes.h"
#include "Event/MissionEvents.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/MissionUnitRec.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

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

// ---- the side's mission pass and a member's task change ----

namespace {
/// A session with two sides, network 5 and `padding` unrelated events far in the future.
std::unique_ptr<Session> PassWorld(std::int64_t padding)
{
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    session->fileVersion = testunit::CurrentFileVersion();
    Arena& world = *session->arena;
    world.Sides().AddSide(1);
    world.Sides().AddSide(2);
    world.Sides().SetCurrentSide(1);
    world.SetGameTime(1000);
    world.Networks().Insert(std::make_unique<Network>(5));
    for (std::int64_t i = 0; i < padding; ++i)
        world.Events().Schedule(new TimesUpEvent(static_cast<std::uint32_t>(100000 + i)), false);
    return session;
}

void ClosePassWorld(std::unique_ptr<Session>& session)
{
    session->arena->Events().Clear();
    SetCurrentSession(nullptr);
    session.reset();
}

testunit::TestUnit& PutUnit(Arena& world, char letter, std::uint16_t id, std::uint16_t sideId, LatLonPoint at)
{
    auto u = std::make_unique<testunit::TestUnit>(letter, id);
    u->sideId = sideId;
    u->networkId = 5;
    u->location = at;
    world.Networks().Find(5)->AddMember(id);
    return *static_cast<testunit::TestUnit*>(world.Units().Insert(std::move(u)));
}

/// One whole side mission pass (every mission, every network) over 100 missions of state.range(0) / 100
/// member aircraft each and state.range(1) hostile contacts of the members' network, every contact due
/// (changed) each pass. Items are member-contact pairs: the cost per item should stay flat.
void BM_SideMissionPass(benchmark::State& state)
{
    testunit::RegisterTestUnits();
    auto session = PassWorld(0);
    Arena& world = *session->arena;
    Side& side = *world.Sides().Find(1);
    side.SetPosture(2, 1);
    const auto members = static_cast<std::uint16_t>(state.range(0));
    const auto contacts = static_cast<std::uint16_t>(state.range(1));
    std::vector<std::uint16_t> missionIds;
    for (std::uint16_t m = 0; m < kMissions; ++m)
        missionIds.push_back(side.operations.RegisterMission(std::make_unique<PlottedMissionRec>("Screen", &side)));
    for (std::uint16_t k = 0; k < members; ++k) {
        const std::uint16_t id = static_cast<std::uint16_t>(100 + k);
        PutUnit(world, 'P', id, 1, LatLonPoint{k * 4096, 0});
        side.operations.AssignUnit(id, missionIds[k % kMissions]);
    }
    Network& net = *world.Networks().Find(5);
    std::vector<Contact*> seen;
    for (std::uint16_t k = 0; k < contacts; ++k) {
        testunit::TestUnit& foe = PutUnit(world, 'S', static_cast<std::uint16_t>(5000 + k), 2, LatLonPoint{k * 4096, 200 * 4096});
        auto c = std::make_unique<Contact>(foe, 0);
        c->category = 0x1;
        c->side = 2;
        c->markedHostile = 1;
        c->course = 270;
        c->SetFlags(Contact::kCourseKnown);
        seen.push_back(net.Contacts().Insert(std::move(c)));
    }
    for (auto _ : state) {
        for (Contact* c : seen) c->changeFlags = 1;
        int steps = 0;
        while (!side.Step() && ++steps < 100000) {}
        state.PauseTiming();
        world.Events().Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{members} * contacts);
    ClosePassWorld(session);
    testunit::UnregisterTestUnits();
}
BENCHMARK(BM_SideMissionPass)->Args({1000, 30})->Args({1000, 300})->Args({100, 300})->Unit(benchmark::kMillisecond);

/// A member's task change (its four kinds of pending orders removed) with its step queued, among
/// state.range(0) other queued events: flat when the queue finds a unit's events without a walk.
void BM_TaskChangeAmongQueuedEvents(benchmark::State& state)
{
    auto session = PassWorld(state.range(0));
    Arena& world = *session->arena;
    constexpr std::uint16_t kUnits = 1000;
    std::vector<std::unique_ptr<MissionUnitRec>> recs;
    for (std::uint16_t k = 0; k < kUnits; ++k) {
        recs.push_back(std::make_unique<MissionUnitRec>(static_cast<std::uint16_t>(100 + k)));
        recs.back()->task = 5;
    }
    for (auto _ : state) {
        for (auto& rec : recs) {
            auto* step = new MissionManeuverEvent(rec->UnitId());
            step->SetTime(2000);
            world.Events().Schedule(step, false);
            rec->ChangeTask(4, 0, 0);
        }
    }
    if (world.Events().FindNext(nullptr, Code(EventType::MissionManeuver))) state.SkipWithError("a step was left queued");
    state.SetItemsProcessed(state.iterations() * kUnits);
    ClosePassWorld(session);
}
BENCHMARK(BM_TaskChangeAmongQueuedEvents)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
}  // namespace

// A side's missions in a saved game and a replay frame: 100 missions of 10 members and 10 aircraft
// references each written and read back, and the change record of a frame in which a given share of the members changed task.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

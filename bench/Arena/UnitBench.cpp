// A thousand units: one movement step each (move toward a path point, fuel for the step drawn from
// the tank), and one recorded frame with a few members changed per unit, written and played back.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Arena/Entities/Unit.h"

namespace {

constexpr int kUnits = 1000;

// Gives the same ids, order and contents on each call. BM_PlayFrame depends on that: it records
// one set and plays the frame back into another.
std::vector<std::unique_ptr<Unit>> MakeUnits()
{
    std::vector<std::unique_ptr<Unit>> units;
    for (int i = 0; i < kUnits; ++i) {
        auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i + 1), 'S');
        auto p = std::make_unique<Propulsion>(engine::kDiesel);
        p->SetId(1);
        for (int s = 0; s < 4; ++s) {
            p->Band(s, 0).minAltitude.SetRaw(-10);
            p->Band(s, 0).maxAltitude.SetRaw(10);
            // Only altitude band 0 is filled, with speeds 8, 16, 24 and 32 for s = 0 to 3; the 20
            // ordered below falls between the second and third.
            p->Band(s, 0).bandSpeed.SetRaw(static_cast<std::uint16_t>(8 * s + 8));
        }
        p->fuelRate[0] = 2.5;
        u->propulsion.Insert(std::move(p));
        auto* tank = new FuelStorage;
        tank->capacity.SetRaw(4000000);
        tank->amount.SetRaw(4000000);
        u->fuelStorages.Append(tank);
        // Comes after the engine and the tank are attached, so that both are there to be counted.
        u->UpdateFuelAvailability();
        u->SetLocation(LatLonPoint(i * 4096, -i * 4096));
        u->SetSpeed(20, 0, false);
        units.push_back(std::move(u));
    }
    return units;
}

// Positions and tanks are not put back between passes: the units keep closing on the target and
// the fuel keeps falling from its 4,000,000 start.
void BM_MovementStep(benchmark::State& state)
{
    auto units = MakeUnits();
    const LatLonPoint target(4096 * 60 * 30, 4096 * 60 * 30);
    for (auto _ : state) {
        for (auto& u : units) {
            u->MoveToward(target, u->speed, 15, false);
            Propulsion* p = u->CurrentPropulsion();
            const std::uint32_t fuel = p->PrimaryFuelUse(15, u->altitude);
            u->fuelStorages.First()->Consume(fuel, false, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_MovementStep)->Unit(benchmark::kMicrosecond);

void BM_RecordFrame(benchmark::State& state)
{
    auto units = MakeUnits();
    for (auto& u : units) u->BindTracker(1);
    std::uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        // A new writer each pass keeps the buffer to one frame; its growth is part of the measured
        // time.
        ByteWriter w;
        for (auto& u : units) {
            // tick starts at 1 and rises each pass, so these members differ from the last frame
            // and there is something to record. The unsigned product wraps after about 17,000
            // passes, which is harmless here.
            u->course = tick * 245760;
            u->SetLocation(LatLonPoint(static_cast<std::int32_t>(tick), 0));
            u->fuelCommitted = tick;
            u->RecordChanges(w);
        }
        benchmark::DoNotOptimize(w.Data().data());
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayFrame(benchmark::State& state)
{
    auto units = MakeUnits();
    auto replay = MakeUnits();
    for (auto& u : units) u->BindTracker(1);
    for (auto& u : replay) u->BindTracker(0);
    // One frame is written before timing starts, and w must outlive the loop because each reader
    // is made over its data.
    ByteWriter w;
    for (auto& u : units) {
        u->course = 245760;
        u->SetLocation(LatLonPoint(77, 0));
        u->fuelCommitted = 5;
        u->RecordChanges(w);
    }
    bool forward = true;
    for (auto _ : state) {
        ByteReader r(w.Data());
        // The frame holds the units' changes one after another, so replay must be walked in the
        // order they were written. The direction flips each pass, so the result averages forward
        // and backward playback.
        for (auto& u : replay) u->PlaybackChanges(r, forward);
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

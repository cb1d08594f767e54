// Scheduling and handling many events through the queue.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Event/GameEventManager.h"

namespace {
class OneShotEvent : public GameEvent {
public:
    explicit OneShotEvent(std::uint32_t t) { time = t; }
    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return 73; }
    void Read(ByteReader& r, const FormatVersion&) override { time = r.u32(); }
    void Write(ByteWriter& w) const override
    {
        w.u8(73);
        w.u32(time);
    }
};

// n events at random times over a day (one in twenty at time 0), then every one handled in order.
void BM_ScheduleAndHandle(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937 gen(3);
    std::vector<std::uint32_t> times(n);
    for (auto& t : times) t = gen() % 20 == 0 ? 0 : 1 + gen() % 86400;
    Datatype<std::uint32_t> clock;
    for (auto _ : state) {
        GameEventManager queue(nullptr, &clock, false);
        clock = 0;
        for (std::uint32_t t : times) queue.Schedule(new OneShotEvent(t), false);
        std::size_t handled = 0;
        while (!queue.ProcessNext(86400)) ++handled;
        benchmark::DoNotOptimize(handled);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ScheduleAndHandle)->Arg(100000)->Unit(benchmark::kMillisecond);

// Producers schedule near "now" while the clock moves: the common case of a running game.
void BM_ScheduleNearNow(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937 gen(5);
    Datatype<std::uint32_t> clock;
    for (auto _ : state) {
        GameEventManager queue(nullptr, &clock, false);
        clock = 0;
        for (std::size_t i = 0; i < n; ++i) {
            clock = static_cast<std::uint32_t>(i / 10);
            queue.Schedule(new OneShotEvent(clock + 1 + gen() % 600), false);
            if (i % 2) queue.ProcessNext(clock);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ScheduleNearNow)->Arg(100000)->Unit(benchmark::kMillisecond);

class UnitEvent : public OneShotEvent {
public:
    UnitEvent(std::uint32_t t, std::uint16_t unit, std::uint8_t type) : OneShotEvent(t), m_unit(unit), m_type(type) {}
    std::uint16_t GetUnitId() const override { return m_unit; }
    std::uint8_t GetType() const override { return m_type; }

private:
    std::uint16_t m_unit;
    std::uint8_t m_type;
};

// Every unit of a world asks whether it has an event of a type queued, as the movement step does for
// its manoeuvre: a queue of four events a unit over 1,000 units (range 1: from the unit's own events;
// range 0: a walk of the queue by type, as before the unit index).
void BM_FindNextOfUnit(benchmark::State& state)
{
    constexpr std::uint16_t kUnits = 1000;
    const bool indexed = state.range(0) != 0;
    std::mt19937 gen(7);
    Datatype<std::uint32_t> clock;
    GameEventManager queue(nullptr, &clock, false);
    for (int i = 0; i < 4 * kUnits; ++i)
        queue.Schedule(new UnitEvent(1 + gen() % 3600, static_cast<std::uint16_t>(1 + gen() % kUnits), static_cast<std::uint8_t>(60 + gen() % 4)), false);
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::uint16_t unit = 1; unit <= kUnits; ++unit) {
            GameEvent* e = nullptr;
            if (indexed) {
                e = queue.FindNextOfUnit(nullptr, 61, unit);
            } else {
                for (e = queue.FindNext(nullptr, 61); e && e->GetUnitId() != unit; e = queue.FindNext(e, 61)) {}
            }
            found += e != nullptr;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kUnits));
}
BENCHMARK(BM_FindNextOfUnit)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

// The world tick called directly, unpaced (the clock passed in moves a second per call, so phase 10
// never waits), at compression 1800 (15-second steps).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Event/GameEvent.h"

namespace {
// A recurring stand-in event: requeues itself `period_s` later.
class RecurringEvent : public GameEvent {
public:
    RecurringEvent(std::uint32_t t, std::uint32_t period_s) : m_period_s(period_s) { time = t; }
    bool HandleEvent() override
    {
        time = time + m_period_s;
        return true;
    }
    std::uint8_t GetType() const override { return 74; }
    void Read(ByteReader& r, const FormatVersion&) override { time = r.u32(); }
    void Write(ByteWriter& w) const override
    {
        w.u8(74);
        w.u32(time);
    }

private:
    std::uint32_t m_period_s;
};

// units stand-in units on networks 1 and 2 (every tenth one senses, all can be seen) and a few
// thousand recurring events.
std::unique_ptr<Session> MakeWorld(int units, int events)
{
    ResetTimeCompression();
    SetSessionSettings(SessionSettings{});
    auto s = std::make_unique<Session>();
    SetCurrentSession(s.get());
    Arena& w = *s->arena;
    for (int i = 1; i <= units; ++i) {
        auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i), i % 10 == 0 ? 'S' : 'P');
        u->flags = i % 10 == 0 ? (Unit::kFlagSenses | Unit::kFlagDetectable) : Unit::kFlagDetectable;
        u->networkId = static_cast<std::uint16_t>(1 + i % 2);
        w.Units().Insert(std::move(u));
    }
    for (std::uint16_t n = 1; n <= 2; ++n) {
        auto net = std::make_unique<Network>(n);
        net->AddMember(n);
        w.Networks().Insert(std::move(net));
    }
    std::mt19937 gen(11);
    for (int e = 0; e < events; ++e) w.Events().Schedule(new RecurringEvent(1 + gen() % 3600, 60 + gen() % 3540), false);
    w.SetTimeCompression(1800);
    return s;
}

void BM_ArenaTick(benchmark::State& state)
{
    auto s = MakeWorld(static_cast<int>(state.range(0)), 5000);
    Arena& w = *s->arena;
    std::uint32_t now_ms = 0;
    std::int64_t calls = 0;
    const std::uint32_t start = w.GameTime();
    for (auto _ : state) {
        // One whole pass of the twelve phases: 15 game seconds.
        std::uint8_t phase;
        do {
            phase = w.GetPhase();
            w.Tick(now_ms += 1000);
            ++calls;
        } while (phase != Arena::kClock);
    }
    state.counters["game_s_per_s"] = benchmark::Counter(static_cast<double>(w.GameTime() - start), benchmark::Counter::kIsRate);
    state.counters["tick_calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_ArenaTick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

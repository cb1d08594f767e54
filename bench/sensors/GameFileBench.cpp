// The sonar loss-index search, and the world record of a saved game (5,000 queued events) written and
// read back, as an autosave stalls the tick.
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/MessageEvents.h"
#include "sensors/SonarData.h"

namespace {
void BM_FindLossIndex(benchmark::State& state)
{
    SonarData sonar;
    std::uint32_t range = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sonar.FindLossIndex(range, static_cast<int>(range % 5)));
        range = range * 1103515245u + 12345u;
        range %= 4000000;
    }
}
BENCHMARK(BM_FindLossIndex);

void BM_WorldRecordSaveLoad(benchmark::State& state)
{
    auto session = std::make_unique<Session>();
    SetCurrentSession(session.get());
    for (int i = 0; i < state.range(0); ++i)
        session->arena->Events().Schedule(new NotificationMessageEvent(1, "queued", static_cast<std::uint32_t>(i)), false);
    session->ioMode = Session::IoMode::ReadingOrSaving;
    for (auto _ : state) {
        ByteWriter w;
        session->arena->Write(w);
        auto other = std::make_unique<Session>();
        other->ioMode = Session::IoMode::ReadingOrSaving;
        SetCurrentSession(other.get());
        ByteReader r(w.Data());
        std::uint16_t stored = 0;
        benchmark::DoNotOptimize(other->arena->Read(r, ScenarioHeader::GameFormatVersion(), stored));
        SetCurrentSession(session.get());
    }
    session->ioMode = Session::IoMode::Idle;
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_WorldRecordSaveLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
}  // namespace

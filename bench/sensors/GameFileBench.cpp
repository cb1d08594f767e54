// Game files and replays: the sonar loss-index search; the world record of a saved game with 2,000
// units and 5,000 queued events written and read back (an autosave stalls the tick that long); one
// replay frame in which 1% of 2,000 units changed, written, and played forward and back.
#include <benchmark/benchmark.h>

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Event/MessageEvents.h"
#include "sensors/SonarData.h"

namespace {
// Times a sonar table search, a full save and load of a world, and the writing and playing of a
// change frame. MakeWorld supplies the filled session for the last three, and ChangeOnePercent the
// changes that a frame records. The current session is a plain pointer beside the unique_ptr that
// owns it, so each benchmark points it at the session being worked on and clears it before its
// sessions are destroyed. Full records are written and read with ioMode set to ReadingOrSaving,
// and change frames with it left or put back at Idle.
constexpr int kUnits = 2000;

void BM_FindLossIndex(benchmark::State& state)
{
    SonarData sonar;
    std::uint32_t range = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sonar.FindLossIndex(range, static_cast<int>(range % 5)));
        // A cheap pseudo-random step varies the range between searches; unsigned overflow simply
        // wraps. The remainder keeps the range below 4000000, and the second argument runs from 0
        // to 4. The first search uses 1000 and 0. This arithmetic is part of the measured time.
        range = range * 1103515245u + 12345u;
        range %= 4000000;
    }
}
BENCHMARK(BM_FindLossIndex);

/// A session (made current) whose world holds `units` units and `events` queued events.
std::unique_ptr<Session> MakeWorld(int units, int events, bool recording)
{
    RegisterUnitClass('S', [] { return std::make_unique<Unit>(0, 'S'); });
    auto session = std::make_unique<Session>();
    // Set before the world is filled, so the units are created in a session already marked as
    // recording or not.
    session->replayRecording = recording ? 1 : 0;
    SetCurrentSession(session.get());
    Arena& world = *session->arena;
    for (int i = 0; i < units; ++i) {
        auto u = std::make_unique<Unit>(static_cast<std::uint16_t>(i + 1), 'S');
        u->name = "Unit " + std::to_string(i + 1);
        u->fuelCommitted = static_cast<std::uint32_t>(i);
        world.Units().Insert(std::move(u));
    }
    for (int i = 0; i < events; ++i)
        world.Events().Schedule(new NotificationMessageEvent(1, "queued", static_cast<std::uint32_t>(i)), false);
    return session;
}

void BM_WorldRecordSaveLoad(benchmark::State& state)
{
    auto session = MakeWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    session->ioMode = Session::IoMode::ReadingOrSaving;
    std::size_t bytes = 0;
    for (auto _ : state) {
        ByteWriter w;
        session->arena->Write(w);
        bytes = w.Size();
        // A second session receives the data, so the source world stays unchanged for the next
        // write. Creating and destroying that session are inside the timing.
        auto other = std::make_unique<Session>();
        other->ioMode = Session::IoMode::ReadingOrSaving;
        SetCurrentSession(other.get());
        ByteReader r(w.Data());
        std::uint16_t stored = 0;
        benchmark::DoNotOptimize(other->arena->Read(r, ScenarioHeader::GameFormatVersion(), stored));
        other.reset();
        // The source session must be current again before the next iteration writes it, and the
        // pointer must not stay on the session just destroyed.
        SetCurrentSession(session.get());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    session->ioMode = Session::IoMode::Idle;
    SetCurrentSession(nullptr);
}
// The first run has events but no units, so the difference between the two runs shows what the
// units add.
BENCHMARK(BM_WorldRecordSaveLoad)->Args({0, 5000})->Args({kUnits, 5000})->Unit(benchmark::kMillisecond);

/// One unit in a hundred changes a few members.
void ChangeOnePercent(Arena& world, std::uint32_t tick)
{
    int n = 0;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n) {
        // Picks the units whose position in the list matches the tick modulo 100. Of 2000 units,
        // tick 0 changes positions 0, 100 and so on up to 1900, 20 in all; tick 1 changes 1, 101
        // and so on. After 100 ticks each unit has had one turn.
        if (n % 100 != static_cast<int>(tick % 100)) continue;
        u->fuelCommitted = u->fuelCommitted + 15;
        // Wraps from 99 to 0, so the new value always differs from the old one.
        u->speedPercent = static_cast<std::uint8_t>((u->speedPercent + 1) % 100);
        u->navigationFlags = u->navigationFlags ^ 1u;
    }
    world.SetGameTime(world.GameTime() + 15);
}

void BM_ReplayFrameOnePercentChanged(benchmark::State& state)
{
    auto session = MakeWorld(kUnits, 0, true);
    Arena& world = *session->arena;
    // Tracking is bound after the world is filled and before the first change is made.
    world.BindChangeTracking(1);
    std::uint32_t tick = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeOnePercent(world, tick++);
        state.ResumeTiming();
        ByteWriter w;
        world.WriteChangeFrame(w);
        bytes = w.Size();
        benchmark::DoNotOptimize(w.Data().data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_ReplayFrameOnePercentChanged)->Unit(benchmark::kMicrosecond);

void BM_PlayFrameOnePercentChangedForwardAndBack(benchmark::State& state)
{
    auto recorder = MakeWorld(kUnits, 0, true);
    recorder->ioMode = Session::IoMode::ReadingOrSaving;
    ByteWriter record;
    // The full record is written before the change, so the player starts from the very state the
    // frame was made against.
    recorder->arena->Write(record);
    recorder->ioMode = Session::IoMode::Idle;
    recorder->arena->BindChangeTracking(1);
    ChangeOnePercent(*recorder->arena, 0);
    ByteWriter frame;
    recorder->arena->WriteChangeFrame(frame);

    auto player = std::make_unique<Session>();
    SetCurrentSession(player.get());
    player->ioMode = Session::IoMode::ReadingOrSaving;
    ByteReader r(record.Data());
    std::uint16_t stored = 0;
    player->arena->Read(r, ScenarioHeader::GameFormatVersion(), stored);
    player->ioMode = Session::IoMode::Idle;
    player->replayPlayback = 1;
    player->replayFileVersion = ReplayFormatVersion();
    player->fileVersion = ScenarioHeader::GameFormatVersion();
    player->arena->PrepareForPlayback();
    std::uint32_t link = 0;
    ByteReader check(frame.Data());
    // Plays the frame once before timing, so that a frame that fails to play stops the benchmark
    // with its error instead of yielding a meaningless time.
    if (!player->arena->ReadChangeFrame(check, true, ScenarioHeader::GameFormatVersion(), link)) {
        state.SkipWithError(("the frame does not play: " + check.Error()).c_str());
        SetCurrentSession(nullptr);
        return;
    }
    // Takes the trial frame back, so the loop starts from the recorded state. A new reader is
    // needed for each pass because reading uses one up.
    ByteReader undo(frame.Data());
    player->arena->ReadChangeFrame(undo, false, ScenarioHeader::GameFormatVersion(), link);
    for (auto _ : state) {
        ByteReader forward(frame.Data());
        benchmark::DoNotOptimize(player->arena->ReadChangeFrame(forward, true, ScenarioHeader::GameFormatVersion(), link));
        // The same bytes are played backwards, which returns the world to its starting state, so
        // the next forward play meets the same conditions.
        ByteReader back(frame.Data());
        benchmark::DoNotOptimize(player->arena->ReadChangeFrame(back, false, ScenarioHeader::GameFormatVersion(), link));
    }
    SetCurrentSession(nullptr);
}
BENCHMARK(BM_PlayFrameOnePercentChangedForwardAndBack)->Unit(benchmark::kMicrosecond);
}  // namespace

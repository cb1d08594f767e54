/*
 * Measures a list of id-keyed records at two jobs: plain insertion and lookup at 10,000 and 60,000
 * records, and change frames at 10,000. For the frames, a fixture ties the list to a session and a
 * parent tracker, alters some records and has the list record itself into a byte buffer; playback
 * feeds such a buffer to a second list filled with the same ids. The random generators have fixed
 * seeds, so runs draw the same numbers.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/IDNumRecList.h"

namespace {
// Ids are 16 bits wide, so n must stay at or below 65,535 or they wrap round and repeat.
void FillList(IDNumRecList& list, int n)
{
    for (int i = 1; i <= n; ++i) list.Insert(new IDNumRec(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i)));
}

void BM_InsertById(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> ids(static_cast<std::size_t>(n));
    std::mt19937 rng(1);
    for (int i = 0; i < n; ++i) ids[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i + 1);
    std::shuffle(ids.begin(), ids.end(), rng);
    for (auto _ : state) {
        IDNumRecList list;
        for (auto id : ids) list.Insert(new IDNumRec(0, id));
        benchmark::DoNotOptimize(list.Count());
        // Emptying the list is kept off the clock; the destructor that runs after timing resumes
        // finds no records left.
        state.PauseTiming();
        list.RemoveAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InsertById)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_FindById(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    IDNumRecList list;
    FillList(list, n);
    std::mt19937 rng(2);
    std::vector<std::uint16_t> probes(4096);
    // Falls between 1 and n, so each probe finds a record. Drawing them beforehand keeps the
    // generator's cost out of the loop.
    for (auto& p : probes) p = static_cast<std::uint16_t>(1 + rng() % static_cast<unsigned>(n));
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index only because there are 4,096 probes, a power of two: 4,096 &
        // 4095 is 0.
        benchmark::DoNotOptimize(list.Find(probes[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindById)->Arg(10000)->Arg(60000);

// One frame of a 10,000-record list with 1% of the records changed.
struct FrameFixture {
    // Member order matters: the list is destroyed before the tracker and session it is attached
    // to, and the destructor has by then cleared the current session.
    Session session;
    MemberChangeTracker owner;
    IDNumRecList list;
    std::mt19937 rng{3};
    FrameFixture()
    {
        SetCurrentSession(&session);
        owner.Reset(1);
        FillList(list, 10000);
        list.Tracker().SetParent(&owner, 1, 0);
        list.ResetTracking(1);
        session.state = Session::kStateLoaded;
    }
    ~FrameFixture() { SetCurrentSession(nullptr); }
    void ChangeOnePercent()
    {
        // Draws may repeat, so 100 is the upper limit of changed records. Find's result is used
        // unchecked, which relies on ids 1 to 10,000 all being present.
        for (int k = 0; k < 100; ++k) list.Find(static_cast<std::uint16_t>(1 + rng() % 10000))->number.Add(1);
    }
};

void BM_RecordFrame(benchmark::State& state)
{
    FrameFixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.ChangeOnePercent();
        state.ResumeTiming();
        ByteWriter w;
        f.list.Record(w);
        benchmark::DoNotOptimize(w.Size());
    }
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kMicrosecond);

void BM_PlaybackFrame(benchmark::State& state)
{
    FrameFixture f;
    f.ChangeOnePercent();
    ByteWriter frame;
    f.list.Record(frame);
    IDNumRecList replica;
    FillList(replica, 10000);
    MemberChangeTracker replayOwner;
    replayOwner.Reset(1);
    replica.Tracker().SetParent(&replayOwner, 0, 0);
    replica.ResetTracking(0);
    bool forward = true;
    for (auto _ : state) {
        ByteReader r(frame.Data());
        benchmark::DoNotOptimize(replica.Playback(r, forward));
        // One recorded frame serves all passes, played with true, then false, then true again,
        // each time through a new reader that starts at its first byte.
        forward = !forward;
    }
}
BENCHMARK(BM_PlaybackFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

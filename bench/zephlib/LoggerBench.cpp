#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "zephlib/Logger.h"

namespace {
std::string BenchLog() { return (std::filesystem::temp_directory_path() / "orvanel_bench_log.txt").string(); }
}  // namespace

// What a statement costs its caller: compose and queue (the writer thread does the disk).
static void BM_LoggerStatement(benchmark::State& state)
{
    const std::string name = BenchLog();
    Logger& log = Logger::GetInstance(name);
    int k = 0;
    for (auto _ : state) {
        ++k;
        *log << "unit " << k << " moved to " << 12.5 * k << "\n";
    }
    state.SetItemsProcessed(state.iterations());
    // After the loop timing has stopped; every thread has left its loop once thread 0 gets here.
    if (state.thread_index() == 0) Logger::Release(name);
}
BENCHMARK(BM_LoggerStatement)->Threads(1)->Threads(4)->UseRealTime();

// Statements through to the file: a batch is written and the logger released (which drains it).
static void BM_LoggerStatementWritten(benchmark::State& state)
{
    const std::string name = BenchLog();
    constexpr int kBatch = 10000;
    for (auto _ : state) {
        Logger& log = Logger::GetInstance(name);
        for (int k = 0; k < kBatch; ++k) *log << "unit " << k << " moved to " << 12.5 * k << "\n";
        Logger::Release(name);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    std::filesystem::remove(name);
}
BENCHMARK(BM_LoggerStatementWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

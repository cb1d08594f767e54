/*
 * Times batches of publications on one channel up to the moment its subscriber's callback has run
 * for them. The callback only raises a shared atomic counter, and the publishing thread yields
 * until that counter reaches its target. The channel and subscriber are set up before the timed
 * loop and taken down after it, the subscriber first.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"

namespace {
std::atomic<std::uint64_t> g_delivered{0};
void Count(std::uint32_t, IDataPtr) { g_delivered.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// Publish on one channel until its callback subscriber has had every publication.
static void BM_PublishToDelivery(benchmark::State& state)
{
    const auto payload_bytes = static_cast<std::uint32_t>(state.range(0));
    const std::string payload(payload_bytes, 'p');
    IPublisher* channel = IPublisher::Create("bench channel");
    ISubscriber* s = channel->CreateSubscriber();
    s->SetCallback(&Count);
    s->Subscribe(1);
    s->Release(false);
    constexpr std::uint64_t kBatch = 10000;
    for (auto _ : state) {
        // The counter runs on across iterations and payload sizes, so the target starts from its
        // present value.
        const std::uint64_t target = g_delivered.load() + kBatch;
        for (std::uint64_t i = 0; i < kBatch; ++i) channel->Publish(1, payload.data(), payload_bytes, kNotSequenced);
        while (g_delivered.load(std::memory_order_relaxed) < target) std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
    delete s;
    IPublisher::Shutdown();
}
BENCHMARK(BM_PublishToDelivery)->Arg(16)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

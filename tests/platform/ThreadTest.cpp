/*
 * Checks plat::Thread from the creator's side: each test starts RecordId on one or more Probes,
 * joins, and looks at what the threads left there or returned.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
struct Probe {
    std::uint32_t seenId = 0;
    std::uint32_t value = 0;
};
std::uint32_t RecordId(void* arg)
{
    auto* p = static_cast<Probe*>(arg);
    p->seenId = plat::CurrentThreadId();
    return p->value * 2;
}
}  // namespace

TEST(Thread, RunsWithArgumentAndJoinsWithExitCode)
{
    // RecordId returns value * 2, so 21 comes back as exit code 42.
    Probe probe{0, 21};
    plat::Thread t = plat::Thread::Start(&RecordId, &probe);
    ASSERT_TRUE(t.Running());
    const std::uint32_t id = t.Id();
    EXPECT_EQ(t.Join(), 42u);
    EXPECT_EQ(probe.seenId, id);  // the creator knew the id before the thread ran
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Join(), 0u);
}

TEST(Thread, IdsAreStableNonZeroAndDistinct)
{
    const std::uint32_t mine = plat::CurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(plat::CurrentThreadId(), mine);
    std::vector<Probe> probes(8);
    std::vector<plat::Thread> threads;
    for (auto& p : probes) threads.push_back(plat::Thread::Start(&RecordId, &p));
    // The probes are read only after every join, when no thread still writes them.
    for (auto& t : threads) t.Join();
    std::set<std::uint32_t> ids{mine};
    for (const auto& p : probes) ids.insert(p.seenId);
    // Eight threads and the caller make nine ids; a duplicate would shrink the set.
    EXPECT_EQ(ids.size(), probes.size() + 1);
    EXPECT_EQ(ids.count(0u), 0u);
}

TEST(Thread, MovedHandleStillJoins)
{
    Probe probe{0, 5};
    plat::Thread a = plat::Thread::Start(&RecordId, &probe);
    plat::Thread b = std::move(a);
    EXPECT_FALSE(a.Running());
    EXPECT_EQ(b.Join(), 10u);
}

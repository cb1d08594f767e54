/*
 * Exercises a lock that one thread may enter repeatedly, both through direct Enter() and Leave()
 * calls and through the ThreadSafe guard, which holds it for a scope. Whether the lock is free is
 * tested from a second thread, because the owner could enter again anyway.
 */
#include "zephlib/MPCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

TEST(MPCriticalSection, RecursiveEntryFreesOnlyAfterLastLeave)
{
    MPCriticalSection lock;
    std::atomic<bool> entered{false};
    lock.Enter();
    lock.Enter();
    std::thread other([&] {
        lock.Enter();
        entered = true;
        lock.Leave();
    });
    lock.Leave();
    // Gives the other thread time to get in if one Leave() had wrongly undone both entries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(MPCriticalSection, ThreadSafeLeavesWhenExceptionUnwinds)
{
    MPCriticalSection lock;
    try {
        ThreadSafe hold(lock);
        throw std::runtime_error("leave the block");
    } catch (const std::runtime_error&) {
    }
    bool entered = false;
    std::thread other([&] {
        ThreadSafe hold(lock);
        entered = true;
    });
    // Returns only if unwinding released the lock; otherwise the other thread would wait forever.
    other.join();
    EXPECT_TRUE(entered);
}

TEST(MPCriticalSection, CountsExactlyUnderContention)
{
    MPCriticalSection lock;
    // A plain long, so an increment made outside the lock's protection could be lost and the total
    // fall short.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 1000000; ++i) {
            ThreadSafe hold(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2000000);
}

// A thread that holds the lock through nested guards and will never leave it gives every entry up at
// once; a thread that holds none gives up nothing.
TEST(MPCriticalSection, LeaveAllGivesUpEveryEntryOfTheCallingThreadOnly)
{
    MPCriticalSection lock;
    EXPECT_EQ(lock.LeaveAll(), 0);
    lock.Enter();
    lock.Enter();
    lock.Enter();
    std::thread other([&] { EXPECT_EQ(lock.LeaveAll(), 0); });
    other.join();
    // Still 3, so the other thread's call took nothing away.
    EXPECT_EQ(lock.LeaveAll(), 3);
    std::atomic<bool> taken{false};
    std::thread next([&] {
        ThreadSafe guard(lock);
        taken = true;
    });
    next.join();
    EXPECT_TRUE(taken.load());
}

/*
 * Checks events that threads wait on, singly or as a list. A manual event stays signalled until it
 * is reset, while an automatic one is used up by the wait it releases. WaitAny returns the list
 * position of the event that ended the wait, so the order of the list sets the priority.
 */
#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using plat::Event;

TEST(Event, ManualStaysSignalledAutoReleasesOneWait)
{
    Event manual(Event::Reset::Manual), automatic(Event::Reset::Auto);
    manual.Set();
    automatic.Set();
    automatic.Set();  // two signals still release one wait
    EXPECT_TRUE(plat::WaitOne(manual, 0));
    EXPECT_TRUE(plat::WaitOne(manual, 0));
    EXPECT_TRUE(plat::WaitOne(automatic, 0));
    // The signal does not count up: the second Set() found the event already signalled and added
    // nothing.
    EXPECT_FALSE(plat::WaitOne(automatic, 0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.IsSet());
    EXPECT_FALSE(plat::WaitOne(manual, 0));
}

TEST(Event, WaitAnyReportsLowestAndConsumesOnlyIt)
{
    Event stop(Event::Reset::Manual), a(Event::Reset::Auto), b(Event::Reset::Auto);
    a.Set();
    b.Set();
    // Both a and b are signalled; a wins as the lower position, 1, and loses its signal.
    EXPECT_EQ(plat::WaitAny({&stop, &a, &b}, 0), 1u);
    EXPECT_EQ(plat::WaitAny({&stop, &a, &b}, 0), 2u);  // b kept its signal
    EXPECT_EQ(plat::WaitAny({&stop, &a, &b}, 0), plat::kWaitTimeout);
    stop.Set();
    a.Set();
    EXPECT_EQ(plat::WaitAny({&stop, &a, &b}, 0), 0u);
    EXPECT_EQ(plat::WaitAny({&stop, &a, &b}, 0), 0u);  // manual: still there
    EXPECT_TRUE(a.IsSet());                              // and a was not consumed
}

TEST(Event, WaitAnyTimesOutAndRejectsBadLists)
{
    Event e(Event::Reset::Auto);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::WaitAny({&e}, 60), plat::kWaitTimeout);
    // The 60 ms wait is checked against 55 ms to leave some room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
    EXPECT_EQ(plat::WaitAny({}, 0), plat::kWaitFailed);
    // A null entry fails the whole call, even beside a valid event.
    EXPECT_EQ(plat::WaitAny({&e, nullptr}, 0), plat::kWaitFailed);
}

TEST(Event, SetOnAnotherThreadWakesUnlimitedWait)
{
    Event stop(Event::Reset::Manual), data(Event::Reset::Auto);
    // The delay makes it likely that the wait has begun, but the result does not depend on it,
    // since data keeps its signal until a wait takes it.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        data.Set();
    });
    EXPECT_EQ(plat::WaitAny({&stop, &data}), 1u);
    setter.join();
}

TEST(Event, OneAutoSignalReleasesExactlyOneOfTwoWaiters)
{
    Event e(Event::Reset::Auto), done(Event::Reset::Manual);
    std::atomic<int> woken{0};
    auto waiter = [&] {
        // A waiter let go by done gets 1 and is not counted, so woken counts releases through e
        // alone.
        if (plat::WaitAny({&e, &done}) == 0) ++woken;
    };
    std::thread t1(waiter), t2(waiter);
    e.Set();
    // The time limit turns a lost signal into a failed check instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (woken == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Give a wrongly released second waiter time to show itself, then let the other one go.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // One waiter is still blocked without a timeout, so this has to come before the joins.
    done.Set();
    t1.join();
    t2.join();
    EXPECT_EQ(woken.load(), 1);
}

/*
 * Tests message passing between threads: queues that belong to a thread id, and window targets
 * whose handlers run on the thread that created them. Posting queues a message and returns, while
 * sending waits for the handler's result. Several tests use an event to learn that the other
 * thread has its queue or window before they address it. What is still queued when a thread ends
 * goes to the drop callback given with the post, which g_dropped counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/ThreadMessage.h"
#include "platform/WindowTarget.h"

namespace {
std::atomic<int> g_dropped{0};
// Drop callback for messages that nobody read. lParam owns a block from NewBlock(), so it is
// released with the matching delete[].
void FreeBlock(std::uint32_t, std::uintptr_t, std::intptr_t lParam)
{
    delete[] reinterpret_cast<char*>(lParam);
    ++g_dropped;
}
std::intptr_t NewBlock() { return reinterpret_cast<std::intptr_t>(new char[8]); }
}  // namespace

TEST(ThreadMessage, PostingNeedsAQueueAndKeepsOrder)
{
    std::atomic<std::uint32_t> id{0};
    plat::Event ready(plat::Event::Reset::Manual);
    std::vector<std::uintptr_t> got;
    EXPECT_FALSE(plat::PostThreadMessage(0x7FFFFFF0u, plat::kUserMessage, 1, 0));  // nobody has that id
    std::thread receiver([&] {
        id = plat::CurrentThreadId();
        // The queue must exist before ready is set, because a post to a thread without one fails.
        plat::EnsureMessageQueue();
        ready.Set();
        plat::Message m;
        while (plat::GetMessage(m)) got.push_back(m.wParam);
    });
    plat::WaitOne(ready);
    for (std::uintptr_t i = 1; i <= 5; ++i) EXPECT_TRUE(plat::PostThreadMessage(id, plat::kUserMessage, i, 0));
    // The quit message makes GetMessage() return false, which ends the receiver's loop; without it
    // the join below would never return.
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kQuitMessage, 0, 0));
    receiver.join();
    // Reading got needs no lock, as the join has ended the thread that filled it.
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(plat::HasMessageQueue(id));
    EXPECT_FALSE(plat::PostThreadMessage(id, plat::kUserMessage, 1, 0));  // the queue went with its thread
}

TEST(ThreadMessage, PeekLeavesOrTakes)
{
    plat::Message m;
    EXPECT_FALSE(plat::PeekMessage(m));
    ASSERT_TRUE(plat::PostThreadMessage(plat::CurrentThreadId(), plat::kUserMessage + 1, 7, 9));
    // With false the message stays queued, so the next call sees the same one and takes it. The
    // last call finds the queue empty.
    ASSERT_TRUE(plat::PeekMessage(m, false));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(plat::PeekMessage(m, true));
    EXPECT_EQ(m.lParam, 9);
    EXPECT_FALSE(plat::PeekMessage(m));
}

TEST(ThreadMessage, UnreadPostsAreDroppedWhenTheThreadEnds)
{
    g_dropped = 0;
    std::atomic<std::uint32_t> id{0};
    plat::Event ready(plat::Event::Reset::Manual), posted(plat::Event::Reset::Manual);
    std::thread receiver([&] {
        id = plat::CurrentThreadId();
        plat::EnsureMessageQueue();
        ready.Set();
        // The receiver waits without reading its queue, so both messages are still there when it
        // ends.
        plat::WaitOne(posted);
    });
    plat::WaitOne(ready);
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kUserMessage, 0, NewBlock(), &FreeBlock));
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kUserMessage, 0, NewBlock(), &FreeBlock));
    posted.Set();
    receiver.join();
    // Both callbacks must have run by the time join() returns.
    EXPECT_EQ(g_dropped.load(), 2);
}

namespace {
/// A thread that owns one window and pumps until told to quit.
struct WindowThread {
    plat::Event ready{plat::Event::Reset::Manual};
    std::atomic<plat::WindowHandle> window{0};
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<std::uint32_t> handledOn{0};
    std::thread thread;
    explicit WindowThread(plat::WindowHandler handler)
    {
        // The thread starts in the constructor body, when all members it touches already exist.
        thread = std::thread([this, handler] {
            threadId = plat::CurrentThreadId();
            // Creating the window on this thread is what makes it the owner and the place where
            // the handler runs.
            window = plat::CreateWindowTarget([this, handler](const plat::Message& m) {
                handledOn = plat::CurrentThreadId();
                return handler(m);
            });
            ready.Set();
            plat::Message m;
            while (plat::GetMessage(m)) plat::DispatchMessage(m);
        });
        // Wait until window and threadId are filled in, so a test can use them as soon as the
        // object is built.
        plat::WaitOne(ready);
    }
    ~WindowThread()
    {
        // The quit message lines up behind earlier posts, so those are handled first. The join
        // must follow, since destroying a joinable std::thread ends the program.
        plat::PostThreadMessage(threadId, plat::kQuitMessage, 0, 0);
        thread.join();
    }
};
}  // namespace

TEST(WindowTarget, SendRunsOnOwnerThreadAndReturnsResult)
{
    WindowThread owner([](const plat::Message& m) { return static_cast<std::intptr_t>(m.wParam) + m.lParam; });
    bool ok = false;
    // The handler adds both parameters, 40 + 2, and the sum travels back to the sending thread.
    EXPECT_EQ(plat::SendMessage(owner.window, plat::kUserMessage, 40, 2, &ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(owner.handledOn.load(), owner.threadId.load());
}

TEST(WindowTarget, PostIsHandledByThePump)
{
    std::atomic<int> sum{0};
    {
        WindowThread owner([&](const plat::Message& m) {
            sum += static_cast<int>(m.wParam);
            return std::intptr_t{0};
        });
        for (int i = 1; i <= 4; ++i) EXPECT_TRUE(plat::PostMessage(owner.window, plat::kUserMessage, i, 0));
    }  // quit comes after the four posts
    // Leaving the inner block joined the pump thread, so all four posts are in: 1 + 2 + 3 + 4 =
    // 10.
    EXPECT_EQ(sum.load(), 10);
}

TEST(WindowTarget, BlockedSenderServesSendsToItsOwnWindows)
{
    // The test thread sends to B's window; B's handler sends back to a window of the test thread.
    std::atomic<int> mineRan{0};
    const plat::WindowHandle mine = plat::CreateWindowTarget([&](const plat::Message&) {
        ++mineRan;
        return std::intptr_t{5};
    });
    // This send arrives while the test thread is itself blocked sending to b. If a blocked sender
    // did not serve it, both threads would wait for each other. The result is 5 from mine plus 1,
    // so 6.
    WindowThread b([&](const plat::Message&) { return plat::SendMessage(mine, plat::kUserMessage, 0, 0) + 1; });
    EXPECT_EQ(plat::SendMessage(b.window, plat::kUserMessage, 0, 0), 6);
    EXPECT_EQ(mineRan.load(), 1);
    // The handler refers to mineRan, a local, so the window has to go before the test returns.
    EXPECT_TRUE(plat::DestroyWindowTarget(mine));
}

TEST(WindowTarget, MissingOrVanishingWindowFailsWithoutHanging)
{
    // Starts as true so that the check proves the failed send wrote false.
    bool ok = true;
    EXPECT_EQ(plat::SendMessage(0xDEAD, plat::kUserMessage, 0, 0, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(plat::PostMessage(0xDEAD, plat::kUserMessage, 0, 0));

    // A window whose thread never pumps: it ends, and a waiting sender is let go.
    g_dropped = 0;
    plat::Event ready(plat::Event::Reset::Manual), finish(plat::Event::Reset::Manual);
    std::atomic<plat::WindowHandle> w{0};
    std::thread silent([&] {
        w = plat::CreateWindowTarget([](const plat::Message&) { return std::intptr_t{1}; });
        ready.Set();
        plat::WaitOne(finish);
    });
    plat::WaitOne(ready);
    EXPECT_TRUE(plat::PostMessage(w, plat::kUserMessage, 0, NewBlock(), &FreeBlock));
    // A second thread is needed to end the silent one, because the test thread is blocked in
    // SendMessage() until that happens.
    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        finish.Set();
    });
    ok = true;
    EXPECT_EQ(plat::SendMessage(w, plat::kUserMessage, 0, 0, &ok), 0);
    EXPECT_FALSE(ok);
    ender.join();
    silent.join();
    // The posted block was never handled, so the end of the thread freed it through FreeBlock.
    EXPECT_EQ(g_dropped.load(), 1);
    EXPECT_FALSE(plat::IsWindowTarget(w));
}

TEST(WindowTarget, SendOnOwnThreadRunsAtOnce)
{
    const plat::WindowHandle w = plat::CreateWindowTarget([](const plat::Message& m) { return m.lParam * 2; });
    // Nothing pumps messages on this thread, so a send that merely queued would never finish. The
    // handler is called directly and returns 21 * 2.
    EXPECT_EQ(plat::SendMessage(w, plat::kUserMessage, 0, 21), 42);
    EXPECT_TRUE(plat::DestroyWindowTarget(w));
    // The handle is no longer valid after the first call, and a second destroy reports that with
    // false.
    EXPECT_FALSE(plat::DestroyWindowTarget(w));
}

/*
 * Tests channels that carry typed publications from any thread to subscribers, which receive them
 * through a client object, a callback, a thread's message queue or a window. Publishing only
 * queues; a channel's own dispatch thread delivers later, so tests wait for a count or call Settle
 * before they look at results. A subscriber starts out held and goes live on Release, which is why
 * targets and types are set first. Shutdown after each test removes the channels, so client
 * objects and gap listeners must stay valid until their subscriber is deleted or they are
 * detached.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/WindowTarget.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/ISubscriberClient.h"
#include "zephlib/SequenceGapListener.h"
#include "zephlib/src/Publisher.h"

using namespace std::chrono_literals;

namespace {

using Record = std::pair<std::uint32_t, std::string>;
constexpr std::uint32_t kMarker = 0x7FFF0001;  // Settle's own publications

/// Records what it receives; tests wait for a count.
class Collector : public ISubscriberClient {
public:
    explicit Collector(bool wantMarker = false) : m_wantMarker(wantMarker) {}
    void ProcessMessage(std::uint32_t type, IDataPtr data) override
    {
        // A subscription to all types would also pick up Settle's marker and upset the exact lists
        // the tests expect.
        if (type == kMarker && !m_wantMarker) return;
        std::lock_guard<std::mutex> g(m_lock);
        m_got.emplace_back(type, data.GetString());
        m_changed.notify_all();
    }
    std::vector<Record> WaitFor(std::size_t count, std::chrono::milliseconds limit = 30s)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // The predicate is tested under the lock before waiting, so a count reached earlier
        // returns at once. On timeout the caller gets what has arrived, and its comparison then
        // shows what is missing.
        m_changed.wait_for(g, limit, [&] { return m_got.size() >= count; });
        return m_got;
    }
    // Does not wait, so checking that something did not arrive means something only after Settle.
    std::vector<Record> Now()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_got;
    }

private:
    bool m_wantMarker;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Record> m_got;
};

/// Publishes a marker and waits for it, so everything published before has been dispatched.
void Settle(IPublisher* p)
{
    Collector c(true);
    ISubscriber* s = p->CreateSubscriber();
    s->SetClient(&c);
    s->Subscribe(kMarker);
    s->Release(false);
    // Publications leave the channel in the order they were queued, so once the marker arrives the
    // earlier ones have been through.
    p->Publish(kMarker, std::string("settle"));
    EXPECT_EQ(c.WaitFor(1).size(), 1u) << "the channel did not dispatch its marker";
    delete s;
}

class PublishSubscribe : public ::testing::Test {
protected:
    // Also ends channels whose test stopped early on a failed assertion.
    void TearDown() override { IPublisher::Shutdown(); }
    // The target and types are in place before Release, so the subscriber misses nothing published
    // after this returns. The caller deletes the result.
    ISubscriber* Live(IPublisher* p, ISubscriberClient& c, std::initializer_list<std::uint32_t> types)
    {
        ISubscriber* s = p->CreateSubscriber();
        s->SetClient(&c);
        for (auto t : types) s->Subscribe(t);
        s->Release(false);
        return s;
    }
};

}  // namespace

TEST_F(PublishSubscribe, ChannelsAreSharedByName)
{
    EXPECT_EQ(IPublisher::Get("never made"), nullptr);
    IPublisher* a = nullptr;
    IPublisher* b = nullptr;
    // Two threads race to create the same name; both must end up with the one channel.
    std::thread t1([&] { a = IPublisher::Create("shared"); });
    std::thread t2([&] { b = IPublisher::Create("shared"); });
    t1.join();
    t2.join();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(IPublisher::Get("shared"), a);
    EXPECT_NE(IPublisher::Create("Shared"), a);  // names are case-sensitive
}

TEST_F(PublishSubscribe, HeldPublicationsComeFirstAndInOrder)
{
    IPublisher* p = IPublisher::Create("held");
    Collector c;
    ISubscriber* s = p->CreateSubscriber();
    s->Subscribe(3);
    p->Publish(3, std::string("a"));
    p->Publish(3, std::string("b"));
    // Makes sure "a" and "b" have reached the held subscriber before Release is called, instead of
    // still waiting in the channel.
    Settle(p);
    s->Release(false);  // no target yet: nothing happens, nothing lost
    p->Publish(3, std::string("c"));
    Settle(p);
    s->SetClient(&c);
    // Setting a target does not deliver by itself; the held publications wait for the next
    // Release.
    EXPECT_TRUE(c.Now().empty());
    s->Release(false);
    // Published after the release, yet it must not overtake the three that were held.
    p->Publish(3, std::string("d"));
    EXPECT_EQ(c.WaitFor(4), (std::vector<Record>{{3, "a"}, {3, "b"}, {3, "c"}, {3, "d"}}));
    delete s;
}

TEST_F(PublishSubscribe, HoldWithoutKeepDropsAndDiscardEmpties)
{
    IPublisher* p = IPublisher::Create("drop");
    Collector c;
    ISubscriber* s = Live(p, c, {1});
    // With false, what arrives during the hold is dropped; with true, further down, it is kept
    // until Release decides.
    s->Hold(false);
    p->Publish(1, std::string("lost"));
    // Without this, "lost" might be dispatched only after the release and be delivered after all.
    Settle(p);
    s->Release(false);
    s->Hold(true);
    p->Publish(1, std::string("discarded"));
    Settle(p);
    // True throws away what was kept, so only "live" may arrive.
    s->Release(true);
    p->Publish(1, std::string("live"));
    EXPECT_EQ(c.WaitFor(1), (std::vector<Record>{{1, "live"}}));
    // WaitFor returns at the first record; settling and counting again shows that no late one
    // follows.
    Settle(p);
    EXPECT_EQ(c.Now().size(), 1u);
    delete s;
}

TEST_F(PublishSubscribe, AllTypesSubscriptionsDeliverAsOftenAsTheyMatch)
{
    IPublisher* p = IPublisher::Create("all");
    Collector onlyAll, sevenAndAll, sevenTwice;
    ISubscriber* s1 = Live(p, onlyAll, {kAllTypes});
    // A publication is delivered once for each matching subscription: type 7 matches both of these
    // and arrives twice, while type 8 matches only the second.
    ISubscriber* s2 = Live(p, sevenAndAll, {7, kAllTypes});
    ISubscriber* s3 = Live(p, sevenTwice, {7, 7});
    p->Publish(7, std::string("seven"));
    p->Publish(8, std::string("eight"));
    // Published under the all-types value itself, this reaches subscriptions to all types once and
    // does not reach those for 7.
    p->Publish(kAllTypes, std::string("every"));
    Settle(p);
    struct Case {
        const char* name;
        Collector& c;
        std::vector<Record> expected;
    };
    const std::uint32_t all = kAllTypes;
    const Case cases[] = {
        {"all", onlyAll, {{7, "seven"}, {8, "eight"}, {all, "every"}}},
        {"7 and all", sevenAndAll, {{7, "seven"}, {7, "seven"}, {8, "eight"}, {all, "every"}}},
        {"7 twice", sevenTwice, {{7, "seven"}, {7, "seven"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c.Now(), c.expected);
    }
    s2->Unsubscribe(kAllTypes);  // removes the type-7 subscription too
    s3->Unsubscribe(7);          // one of two
    p->Publish(7, std::string("again"));
    Settle(p);
    // The first subscriber has no subscriptions left and stays at 4 records; the other keeps one
    // of its two, so 2 + 1 = 3.
    EXPECT_EQ(sevenAndAll.Now().size(), 4u);
    EXPECT_EQ(sevenTwice.Now().size(), 3u);
    delete s1;
    delete s2;
    delete s3;
}

namespace {
// Notes the type and the number that was expected when a later one came. The lock is there because
// a report may come on a different thread from the test's.
struct GapRecorder : SequenceGapListener {
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
    void OnSequenceGap(std::uint32_t type, std::uint32_t expected) override
    {
        std::lock_guard<std::mutex> g(lock);
        gaps.emplace_back(type, expected);
    }
};
}  // namespace

TEST_F(PublishSubscribe, SequencedPublicationsGoOutInOrder)
{
    IPublisher* p = IPublisher::Create("sequence");
    GapRecorder gaps;
    p->SetGapListener(&gaps);
    Collector c;
    ISubscriber* s = Live(p, c, {4, 9});
    // After 5 the channel expects 6, so 7 is held and the gap (4, 6) reported. When 6 comes, both
    // go out and 8 is next. The repeated 5 lies below that and is dropped.
    p->Publish(4, std::string("5"), 5);  // first of its type: delivered whatever its number
    p->Publish(4, std::string("7"), 7);
    p->Publish(4, std::string("6"), 6);
    p->Publish(4, std::string("5 again"), 5);  // already delivered: dropped, not held
    p->Publish(4, std::string("plain"));       // not sequenced: straight through
    p->Publish(4, std::string("8"), 8);
    // Order is kept separately for each type. With 10 set as the first number, 11 waits and
    // reports the gap (9, 10), then follows 10 out.
    p->SetNextSequence(9, 10);
    p->Publish(9, std::string("11"), 11);
    p->Publish(9, std::string("10"), 10);
    Settle(p);
    EXPECT_EQ(c.Now(), (std::vector<Record>{
                           {4, "5"}, {4, "6"}, {4, "7"}, {4, "plain"}, {4, "8"}, {9, "10"}, {9, "11"}}));
    EXPECT_EQ(gaps.gaps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4, 6}, {9, 10}}));
    // The recorder is a local, while the channel lives until TearDown, so it has to be detached
    // first.
    p->SetGapListener(nullptr);
    delete s;
}

TEST_F(PublishSubscribe, SetNextSequenceCanMakeAHeldPublicationDue)
{
    IPublisher* p = IPublisher::Create("skip");
    Collector c;
    ISubscriber* s = Live(p, c, {2});
    p->SetNextSequence(2, 10);
    p->Publish(2, std::string("12"), 12);  // waits for 10
    Settle(p);
    EXPECT_TRUE(c.Now().empty());
    // Makes the held 12 due without it being published again; 13 then follows directly.
    p->SetNextSequence(2, 12);  // give up on 10 and 11
    p->Publish(2, std::string("13"), 13);
    EXPECT_EQ(c.WaitFor(2), (std::vector<Record>{{2, "12"}, {2, "13"}}));
    delete s;
}

namespace {
// The callback is a plain function and cannot capture, so the gate and the counter are globals
// that the test sets beforehand.
plat::Event* g_gate = nullptr;
std::atomic<int> g_calls{0};
void BlockingCallback(std::uint32_t, IDataPtr)
{
    ++g_calls;
    plat::WaitOne(*g_gate);
}
}  // namespace

TEST_F(PublishSubscribe, ShutdownLeavesQueuedPublicationsUndelivered)
{
    // Manual reset keeps the gate open once set, so any further callback would pass through and be
    // counted.
    plat::Event gate(plat::Event::Reset::Manual);
    g_gate = &gate;
    g_calls = 0;
    IPublisher* p = IPublisher::Create("shutdown");
    ISubscriber* s = p->CreateSubscriber();  // deleted by the shutdown
    s->SetCallback(&BlockingCallback);
    s->Subscribe(1);
    s->Release(false);
    // The dispatch thread blocks in the callback for the first of these, leaving the other 99
    // undelivered.
    for (int i = 0; i < 100; ++i) p->Publish(1, std::string(64, 'x'));
    while (g_calls == 0) std::this_thread::sleep_for(1ms);
    // Shutdown waits for the dispatch thread, which is stuck until the gate opens; called on this
    // thread it would never return.
    std::thread closer([] { IPublisher::Shutdown(); });
    // The publisher lives until its dispatch thread, held in the callback, has ended.
    const auto* publisher = static_cast<const Publisher*>(p);
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!publisher->Stopping() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
    // The stop must be seen before the gate opens. Otherwise the dispatch thread could return from
    // the callback and deliver a second publication, and the count below would not be 1.
    EXPECT_TRUE(publisher->Stopping());
    gate.Set();
    closer.join();
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(IPublisher::Get("shutdown"), nullptr);
}

TEST_F(PublishSubscribe, SubscribersMayGoWhileTheChannelDispatches)
{
    IPublisher* p = IPublisher::Create("churn");
    Collector steady;
    ISubscriber* keep = Live(p, steady, {1});
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        for (int i = 0; i < 2000; ++i) p->Publish(1, std::string("n"));
        done = true;
    });
    // Sized once, because a Collector holds a mutex and cannot be moved; the sinks also outlive
    // the subscribers that point to them.
    std::vector<Collector> sinks(50);
    for (auto& sink : sinks) {
        ISubscriber* s = Live(p, sink, {1, kAllTypes});
        // Gives the channel a moment to deliver, so that deletion is likely to fall in the middle
        // of dispatching.
        std::this_thread::sleep_for(100us);
        delete s;
    }
    publisher.join();
    // Other subscribers coming and going must not cost the steady one a single publication.
    EXPECT_EQ(steady.WaitFor(2000).size(), 2000u);
    delete keep;
}

namespace {
/// From inside a delivery, publishes on the same channel and deletes another subscriber that is due
/// to receive the same publication.
class Remover : public ISubscriberClient {
public:
    IPublisher* channel = nullptr;
    ISubscriber* victim = nullptr;
    std::atomic<int> calls{0};
    void ProcessMessage(std::uint32_t, IDataPtr) override
    {
        // Only the first call acts, so the victim is deleted once.
        if (++calls > 1) return;
        channel->Publish(2, std::string("from inside"));
        // This runs on the dispatch thread, so deleting must not wait for the delivery in progress
        // to finish.
        delete victim;
        victim = nullptr;
    }
};
}  // namespace

TEST_F(PublishSubscribe, TargetMayPublishAndDeleteAnotherSubscriberDuringDelivery)
{
    IPublisher* p = IPublisher::Create("reentrant");
    Remover remover;
    remover.channel = p;
    ISubscriber* first = Live(p, remover, {1});
    Collector victimSink, after;
    // Created between the other two: the remover is served first, so the victim is gone before its
    // turn comes.
    remover.victim = Live(p, victimSink, {1});
    ISubscriber* last = Live(p, after, {1, 2});
    p->Publish(1, std::string("go"));
    // A publication made during delivery is queued, not delivered on the spot, so "go" still
    // reaches the last subscriber first. Once "from inside" has arrived, the round for "go" is
    // over and the empty check below is conclusive.
    EXPECT_EQ(after.WaitFor(2), (std::vector<Record>{{1, "go"}, {2, "from inside"}}));
    EXPECT_TRUE(victimSink.Now().empty());
    EXPECT_EQ(remover.calls.load(), 1);
    delete first;
    delete last;
}

namespace {
std::atomic<int> g_first{0}, g_second{0};
void CountFirst(std::uint32_t, IDataPtr) { ++g_first; }
void CountSecond(std::uint32_t, IDataPtr) { ++g_second; }
}  // namespace

TEST_F(PublishSubscribe, SwitchingTargetsWhileLiveSendsEachPublicationOnce)
{
    g_first = g_second = 0;
    IPublisher* p = IPublisher::Create("switch");
    ISubscriber* s = p->CreateSubscriber();
    s->SetCallback(&CountFirst);
    s->Subscribe(1);
    s->Release(false);
    std::thread publisher([&] {
        for (int i = 0; i < 3000; ++i) p->Publish(1, std::string("x"));
    });
    // Alternates between two callbacks while publications flow: i = 0 sets CountSecond, i = 199
    // ends on CountFirst.
    for (int i = 0; i < 200; ++i) s->SetCallback(i % 2 ? &CountFirst : &CountSecond);
    publisher.join();
    Settle(p);
    // How the calls split between the two depends on timing; only the sum is fixed, and a lost or
    // doubled delivery would change it.
    EXPECT_EQ(g_first + g_second, 3000);
    delete s;
}

TEST_F(PublishSubscribe, ThreadTargetGetsTypeAndItsOwnBlock)
{
    IPublisher* p = IPublisher::Create("thread target");
    plat::Event ready(plat::Event::Reset::Manual);
    std::atomic<std::uint32_t> receiverId{0};
    std::vector<Record> got;
    std::thread receiver([&] {
        receiverId = plat::CurrentThreadId();
        // The queue is made before ready is set, so it exists by the time anything is posted to
        // this thread.
        plat::EnsureMessageQueue();
        ready.Set();
        plat::Message m;
        // The count is tested first, so the thread ends after the third message and does not block
        // waiting for a fourth.
        while (got.size() < 3 && plat::GetMessage(m)) {
            // The message carries a block that now belongs to the receiver, who frees it with
            // delete[]. A publication without data arrives as a null pointer.
            std::unique_ptr<char[]> block(reinterpret_cast<char*>(m.lParam));
            got.emplace_back(static_cast<std::uint32_t>(m.wParam), block ? std::string(block.get()) : "<null>");
            EXPECT_EQ(m.message, 2000u);
        }
    });
    plat::WaitOne(ready);
    ISubscriber* s = p->CreateSubscriber();
    s->SetThreadTarget(receiverId, 2000);
    s->Subscribe(kAllTypes);
    s->Release(false);
    p->Publish(5, std::string("hello"));
    p->Publish(6, nullptr, 0, kNotSequenced);
    p->Publish(7, std::string("bye"));
    receiver.join();
    // Read without a lock, because the join has already ended the only thread that writes it.
    EXPECT_EQ(got, (std::vector<Record>{{5, "hello"}, {6, "<null>"}, {7, "bye"}}));
    // The receiver has gone: its queue with it. Blocks for it are freed, not leaked (ASan checks).
    p->Publish(5, std::string("nobody"));
    Settle(p);
    delete s;
}

TEST_F(PublishSubscribe, WindowTargetsAreServedByTheOwningThread)
{
    IPublisher* p = IPublisher::Create("windows");
    plat::Event ready(plat::Event::Reset::Manual);
    std::atomic<plat::WindowHandle> window{0};
    std::atomic<std::uint32_t> ownerId{0};
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, std::string>> handled;  // (thread, text)
    std::thread owner([&] {
        ownerId = plat::CurrentThreadId();
        // The handler runs on the thread that created the window; recording the thread id lets the
        // test prove this for both send and post.
        window = plat::CreateWindowTarget([&](const plat::Message& m) {
            std::unique_ptr<char[]> block(reinterpret_cast<char*>(m.lParam));
            std::lock_guard<std::mutex> g(lock);
            handled.emplace_back(plat::CurrentThreadId(), std::string(block.get()));
            return std::intptr_t{0};
        });
        ready.Set();
        plat::Message m;
        while (plat::GetMessage(m)) plat::DispatchMessage(m);
    });
    plat::WaitOne(ready);
    ISubscriber* sender = p->CreateSubscriber();
    sender->SetSendWindow(window, 3000);
    sender->Subscribe(1);
    sender->Release(false);
    ISubscriber* poster = p->CreateSubscriber();
    poster->SetPostWindow(window, 3001);
    poster->Subscribe(2);
    poster->Release(false);
    p->Publish(1, std::string("sent"));
    p->Publish(2, std::string("posted"));
    // Both publications must have left the channel before the quit message is posted. The posted
    // one then lies ahead of it in the owner's queue and is handled before the loop ends.
    Settle(p);
    plat::PostThreadMessage(ownerId, plat::kQuitMessage, 0, 0);
    owner.join();
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], std::make_pair(ownerId.load(), std::string("sent")));
    EXPECT_EQ(handled[1], std::make_pair(ownerId.load(), std::string("posted")));
    // The window has gone with its thread: send and post fail and their blocks are freed.
    p->Publish(1, std::string("late"));
    p->Publish(2, std::string("late"));
    Settle(p);
    delete sender;
    delete poster;
}

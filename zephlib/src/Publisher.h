#pragma once
// The one channel implementation behind IPublisher.
// Lock order: publisher table, then subscription lock, then one subscriber's lock. The publisher lock
// (queue, sequencing, gap listener) is never held while publications go to subscribers.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "zephlib/IPublisher.h"

class Subscriber;

class Publisher final : public IPublisher {
public:
    Publisher();
    ~Publisher() override;

    ISubscriber* CreateSubscriber() override;
    void SetGapListener(SequenceGapListener* listener) override;
    void SetNextSequence(std::uint32_t type, std::uint32_t sequence) override;
    void Publish(std::uint32_t type, IDataPtr data, std::uint32_t sequence) override;
    void Publish(std::uint32_t type, const void* bytes, std::uint32_t count, std::uint32_t sequence) override;
    void Publish(std::uint32_t type, const std::string& text, std::uint32_t sequence) override;

    /// True once the publisher is being destroyed: its dispatch thread delivers nothing more.
    bool Stopping() const { return m_stopping.load(); }

    // Used by Subscriber.
    void AddSubscription(std::uint32_t type, Subscriber* subscriber);
    void RemoveSubscription(std::uint32_t type, Subscriber* subscriber);
    void Forget(Subscriber* subscriber);

private:
    struct SequenceEntry {
        std::uint32_t expected;
        std::map<std::uint32_t, IDataPtr> hold;
    };

    static std::uint32_t DispatchThread(void* self);
    /// Orders one publication against its type's sequence; fills `ready` with what may go out now.
    void Sequence(const Publication& p, std::vector<IDataPtr>& ready);
    void Deliver(std::uint32_t type, const IDataPtr& data);

    SequenceGapListener* m_gapListener = nullptr;
    MPCriticalSection m_publisherLock;
    std::map<std::uint32_t, SequenceEntry> m_sequences;
    std::multimap<std::uint32_t, Subscriber*> m_subscriptions;  // equal types in subscription order
    std::set<Subscriber*> m_subscribers;
    MPCriticalSection m_subscriptionLock;
    MPCriticalSection m_subscriberSetLock;
    std::atomic<bool> m_stopping{false};  // also ends a drain in progress: queued work is not delivered
    plat::Event m_stop{plat::Event::Reset::Manual};
    plat::Event m_data{plat::Event::Reset::Auto};
    std::deque<Publication> m_queue;
    plat::Thread m_thread;  // last: starts once everything above exists
};

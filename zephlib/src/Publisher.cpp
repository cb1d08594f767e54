#include "Publisher.h"

#include <atomic>
#include <optional>

#include "Subscriber.h"
#include "zephlib/SequenceGapListener.h"

namespace {
/// True when `number` lies behind `expected` in the circular order of sequence numbers.
bool IsBehind(std::uint32_t number, std::uint32_t expected)
{
    return static_cast<std::int32_t>(number - expected) < 0;
}
}  // namespace

Publisher::Publisher() { m_thread = plat::Thread::Start(&Publisher::DispatchThread, this); }

Publisher::~Publisher()
{
    m_stopping = true;
    m_stop.Set();
    m_thread.Join();
    ThreadSafe guard(m_subscriberSetLock);
    // Each subscriber's destructor takes itself out of the set.
    while (!m_subscribers.empty()) delete *m_subscribers.begin();
}

ISubscriber* Publisher::CreateSubscriber()
{
    ThreadSafe guard(m_publisherLock);
    auto* s = new Subscriber(*this);
    ThreadSafe setGuard(m_subscriberSetLock);
    m_subscribers.insert(s);
    return s;
}

void Publisher::SetGapListener(SequenceGapListener* listener)
{
    ThreadSafe guard(m_publisherLock);
    m_gapListener = listener;
}

void Publisher::SetNextSequence(std::uint32_t type, std::uint32_t sequence)
{
    ThreadSafe guard(m_publisherLock);
    m_sequences[type].expected = sequence;
}

void Publisher::Publish(std::uint32_t type, IDataPtr data, std::uint32_t sequence)
{
    ThreadSafe guard(m_publisherLock);
    // The dispatch thread empties the whole queue on every wake-up: only the first of a batch signals.
    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(Publication(type, data, sequence));
    if (wasEmpty) m_data.Set();
}

void Publisher::Publish(std::uint32_t type, const void* bytes, std::uint32_t count, std::uint32_t sequence)
{
    Publish(type, IDataPtr(bytes != nullptr ? count : 0, bytes), sequence);
}

void Publisher::Publish(std::uint32_t type, const std::string& text, std::uint32_t sequence)
{
    Publish(type, IDataPtr(text), sequence);
}

void Publisher::AddSubscription(std::uint32_t type, Subscriber* subscriber)
{
    ThreadSafe guard(m_subscriptionLock);
    m_subscriptions.emplace(type, subscriber);  // after any equal keys: subscription order
}

void Publisher::RemoveSubscription(std::uint32_t type, Subscriber* subscriber)
{
    ThreadSafe guard(m_subscriptionLock);
    auto [first, last] = m_subscriptions.equal_range(type);
    for (auto it = first; it != last; ++it) {
        if (it->second == subscriber) {
            m_subscriptions.erase(it);
            break;
        }
    }
    if (type != kAllTypes) return;
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        it = it->second == subscriber ? m_subscriptions.erase(it) : std::next(it);
    }
}

void Publisher::Forget(Subscriber* subscriber)
{
    ThreadSafe guard(m_subscriberSetLock);
    m_subscribers.erase(subscriber);
}

std::uint32_t Publisher::DispatchThread(void* self)
{
    auto* p = static_cast<Publisher*>(self);
    for (;;) {
        // Stop comes first: when both are signalled, queued publications are left undelivered.
        if (plat::WaitAny({&p->m_stop, &p->m_data}) != 1) return 0;
        while (!p->m_stopping) {
            std::optional<Publication> next;
            {
                ThreadSafe guard(p->m_publisherLock);
                if (p->m_queue.empty()) break;
                next.emplace(p->m_queue.front());
                p->m_queue.pop_front();
            }
            std::vector<IDataPtr> ready;
            p->Sequence(*next, ready);
            for (const IDataPtr& data : ready) p->Deliver(next->Type(), data);
        }
    }
}

void Publisher::Sequence(const Publication& p, std::vector<IDataPtr>& ready)
{
    ThreadSafe guard(m_publisherLock);
    auto it = m_sequences.find(p.Type());
    // Publications without a number are never held, even on a type that has a sequence.
    if (p.Sequence() == kNotSequenced) {
        ready.push_back(p.Data());
        return;
    }
    if (it == m_sequences.end()) {
        m_sequences[p.Type()].expected = p.Sequence() + 1;
        ready.push_back(p.Data());
        return;
    }
    SequenceEntry& entry = it->second;
    auto drainHold = [&] {
        for (auto h = entry.hold.find(entry.expected); h != entry.hold.end(); h = entry.hold.find(entry.expected)) {
            ready.push_back(h->second);
            entry.hold.erase(h);
            ++entry.expected;
        }
    };
    for (;;) {
        if (p.Sequence() == entry.expected) {
            ready.push_back(p.Data());
            ++entry.expected;
            drainHold();
            return;
        }
        // A number already passed can never come due again: drop it rather than hold it forever.
        if (IsBehind(p.Sequence(), entry.expected)) return;
        // SetNextSequence may have made a held publication due.
        if (entry.hold.count(entry.expected) != 0) {
            drainHold();
            continue;
        }
        entry.hold.emplace(p.Sequence(), p.Data());  // a number held already keeps the earlier one
        if (m_gapListener) m_gapListener->OnSequenceGap(p.Type(), entry.expected);
        return;
    }
}

void Publisher::Deliver(std::uint32_t type, const IDataPtr& data)
{
    ThreadSafe guard(m_subscriptionLock);
    // Targets on this thread may subscribe, unsubscribe or delete subscribers, so walk a copy and skip
    // subscribers that have gone meanwhile.
    std::vector<Subscriber*> targets;
    auto collect = [&](std::uint32_t t) {
        auto [first, last] = m_subscriptions.equal_range(t);
        for (auto it = first; it != last; ++it) targets.push_back(it->second);
    };
    collect(type);
    if (type != kAllTypes) collect(kAllTypes);
    for (Subscriber* s : targets) {
        {
            ThreadSafe setGuard(m_subscriberSetLock);
            if (m_subscribers.count(s) == 0) continue;
        }
        s->Deliver(type, data);
    }
}

/*
 * Passes publications from the publisher's dispatch thread on to one target: a client object, a
 * callback, a thread's message queue or a window. Deliver hands a publication over at once or,
 * during a hold, keeps or drops it; Release sends out what was kept. m_lock covers the target, the
 * held list and the handover itself, and must be re-entrant because Release calls Hold and itself
 * under it.
 */
#include "Subscriber.h"

#include "Publisher.h"
#include "platform/WindowTarget.h"
#include "zephlib/ISubscriberClient.h"

namespace {
/// Frees a message's block when its queue or window goes before anyone read it.
void FreeBlock(std::uint32_t, std::uintptr_t, std::intptr_t lParam) { delete[] reinterpret_cast<char*>(lParam); }
}  // namespace

Subscriber::Subscriber(Publisher& publisher) : m_publisher(publisher) {}

Subscriber::~Subscriber()
{
    // Holding first keeps late deliveries away from the target. The publisher calls then run
    // without m_lock, since the publisher's locks are taken before a subscriber's.
    Hold(true);
    Unsubscribe(kAllTypes);
    m_publisher.Forget(this);
    ThreadSafe guard(m_lock);
    m_held.clear();
}

// Subscribing twice to one type delivers each of its publications twice.
void Subscriber::Subscribe(std::uint32_t type) { m_publisher.AddSubscription(type, this); }

// Takes back one subscription to the type, but kAllTypes removes every subscription this
// subscriber has.
void Subscriber::Unsubscribe(std::uint32_t type) { m_publisher.RemoveSubscription(type, this); }

// With keep false, publications that arrive from now on are dropped; those already held stay.
void Subscriber::Hold(bool keep)
{
    ThreadSafe guard(m_lock);
    m_holding = true;
    m_keep = keep;
}

void Subscriber::Release(bool discard)
{
    ThreadSafe guard(m_lock);
    if (discard) {
        m_held.clear();
    } else if (m_target.mode != Mode::None) {
        // The lock stays held, so the dispatch thread's deliveries come after the held ones.
        Hold(true);
        while (!m_held.empty()) {
            // Taken off the list before delivery, because the target may call back in and change
            // m_held.
            auto entry = std::move(m_held.front());
            m_held.pop_front();
            DeliverToTarget(entry.first, entry.second);
        }
        Release(true);
    }
    // Without a target the hold goes on, even after a discard.
    if (m_target.mode != Mode::None) m_holding = false;
}

// Setting a target does not end a hold; held publications still wait for Release.
void Subscriber::SetThreadTarget(std::uint32_t threadId, std::uint32_t message)
{
    ThreadSafe guard(m_lock);
    m_target.threadId = threadId;
    m_target.message = message;
    m_target.mode = Mode::Thread;
}

void Subscriber::SetCallback(SubscriberCallback callback)
{
    ThreadSafe guard(m_lock);
    m_target.callback = callback;
    m_target.mode = Mode::Callback;
}

void Subscriber::SetClient(ISubscriberClient* client)
{
    ThreadSafe guard(m_lock);
    m_target.client = client;
    m_target.mode = Mode::Client;
}

void Subscriber::SetSendWindow(plat::WindowHandle window, std::uint32_t message)
{
    ThreadSafe guard(m_lock);
    m_target.window = window;
    m_target.message = message;
    m_target.mode = Mode::SendWindow;
}

void Subscriber::SetPostWindow(plat::WindowHandle window, std::uint32_t message)
{
    ThreadSafe guard(m_lock);
    m_target.window = window;
    m_target.message = message;
    m_target.mode = Mode::PostWindow;
}

// The target runs with m_lock held, so a setter called on another thread waits for a delivery in
// progress to finish.
void Subscriber::Deliver(std::uint32_t type, const IDataPtr& data)
{
    ThreadSafe guard(m_lock);
    if (m_holding) {
        if (m_keep) m_held.emplace_back(type, data);
        return;
    }
    DeliverToTarget(type, data);
}

void Subscriber::DeliverToTarget(std::uint32_t type, const IDataPtr& data)
{
    const Target& t = m_target;
    switch (t.mode) {
    case Mode::None:
        return;
    case Mode::Client:
        if (t.client) t.client->ProcessMessage(type, data);
        return;
    case Mode::Callback:
        if (t.callback) t.callback(type, data);
        return;
    case Mode::Thread:
    case Mode::SendWindow:
    case Mode::PostWindow:
        break;
    }
    // Checked before the copy is made, so an unset target leaves no block to free.
    if ((t.mode == Mode::Thread && t.threadId == 0) || (t.mode != Mode::Thread && t.window == 0)) return;
    // The receiver owns the block; when the message cannot be handed over it is still ours to free.
    char* block = data.GetCopy();
    const auto lParam = reinterpret_cast<std::intptr_t>(block);
    bool handedOver = false;
    if (t.mode == Mode::Thread) {
        handedOver = plat::PostThreadMessage(t.threadId, t.message, type, lParam, &FreeBlock);
    } else if (t.mode == Mode::PostWindow) {
        handedOver = plat::PostMessage(t.window, t.message, type, lParam, &FreeBlock);
    } else {
        // handedOver stays false unless this call sets it, and the block is then freed below.
        plat::SendMessage(t.window, t.message, type, lParam, &handedOver);
    }
    if (!handedOver) delete[] block;
}

/*
 * Declares a subscription endpoint that either queues publications or passes them to one
 * configured target. The dispatch thread enters through Deliver, while the setters choose the
 * target and Hold and Release control the queueing. Both sides share the state under m_lock. A new
 * object starts out holding, with no target set.
 */
#pragma once
// The one subscription implementation behind ISubscriber.
#include <cstdint>
#include <deque>
#include <utility>

#include "zephlib/ISubscriber.h"
#include "zephlib/MPCriticalSection.h"

class Publisher;

class Subscriber final : public ISubscriber {
public:
    explicit Subscriber(Publisher& publisher);
    ~Subscriber() override;

    void Subscribe(std::uint32_t type) override;
    void Unsubscribe(std::uint32_t type) override;
    void Hold(bool keep) override;
    void Release(bool discard) override;
    void SetThreadTarget(std::uint32_t threadId, std::uint32_t message) override;
    void SetCallback(SubscriberCallback callback) override;
    void SetClient(ISubscriberClient* client) override;
    void SetSendWindow(plat::WindowHandle window, std::uint32_t message) override;
    void SetPostWindow(plat::WindowHandle window, std::uint32_t message) override;

    /// One publication from the dispatch thread: held, dropped or handed to the target.
    void Deliver(std::uint32_t type, const IDataPtr& data);

private:
    enum class Mode : std::uint32_t { None = 0, Client = 1, Callback = 2, Thread = 3, SendWindow = 4, PostWindow = 5 };

    // One destination at a time: mode selects which of the other fields matter, and the default
    // None means no destination.
    struct Target {
        ISubscriberClient* client = nullptr;
        SubscriberCallback callback = nullptr;
        std::uint32_t threadId = 0;
        plat::WindowHandle window = 0;
        std::uint32_t message = 1024;
        Mode mode = Mode::None;
    };

    void DeliverToTarget(std::uint32_t type, const IDataPtr& data);

    // Not owned, so the publisher must outlive every use made of it here.
    Publisher& m_publisher;
    Target m_target;
    std::deque<std::pair<std::uint32_t, IDataPtr>> m_held;
    MPCriticalSection m_lock;  // guards the target, the held queue and the two flags
    bool m_holding = true;
    bool m_keep = true;
};

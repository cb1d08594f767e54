#pragma once
// A subscription to one publisher: which types it takes, where it delivers them, and whether it holds
// them back for now. Made by `IPublisher::CreateSubscriber`, holding and without a target; deleted by
// its owner (or by the publisher's shutdown).
//
//   ISubscriber* s = IPublisher::Create("Channel")->CreateSubscriber();
//   s->SetClient(&myClient);
//   s->Subscribe(7);
//   s->Release(false);   // delivers what arrived meanwhile, then live
#include <cstdint>

#include "platform/ThreadMessage.h"
#include "zephlib/IDataPtr.h"

class ISubscriberClient;

/// Function target: runs on the publisher's dispatch thread.
using SubscriberCallback = void (*)(std::uint32_t type, IDataPtr data);

class ISubscriber {
public:
    ISubscriber() = default;
    ISubscriber(const ISubscriber&) = default;
    ISubscriber& operator=(const ISubscriber&) = default;
    /// Unsubscribes from everything and drops what is held. Waits while its publisher is delivering
    /// a publication; so a target must not delete its own subscriber from inside a delivery (other
    /// subscribers of the channel it may delete).
    virtual ~ISubscriber() = default;

    /// Adds one subscription; 0xFFFFFFFF (kAllTypes) takes every type. Twice the same type: delivered twice.
    virtual void Subscribe(std::uint32_t type) = 0;
    /// Removes one subscription of the type; 0xFFFFFFFF removes all of this subscriber's subscriptions.
    virtual void Unsubscribe(std::uint32_t type) = 0;
    /// Holds publications back from now on: queued when `keep`, dropped otherwise.
    virtual void Hold(bool keep) = 0;
    /// `discard`: drops what is held. Otherwise, with a target set, delivers what is held (on this
    /// thread) and goes live. Without a target nothing changes except the discarding.
    virtual void Release(bool discard) = 0;

    // Targets. Each setter chooses the delivery mode; a null or zero target drops deliveries. The
    // setters take the subscriber's lock, so a thread that owns a send-window target must not call
    // them while it is supposed to be pumping that window's messages.

    /// Posts `message` to the thread (wParam = type, lParam = block from IDataPtr::GetCopy, which the
    /// receiver frees with delete[]).
    virtual void SetThreadTarget(std::uint32_t threadId, std::uint32_t message) = 0;
    virtual void SetCallback(SubscriberCallback callback) = 0;
    virtual void SetClient(ISubscriberClient* client) = 0;
    /// Sends to the window and waits until it is handled; parameters as for the thread target.
    virtual void SetSendWindow(plat::WindowHandle window, std::uint32_t message) = 0;
    /// Posts to the window; parameters as for the thread target.
    virtual void SetPostWindow(plat::WindowHandle window, std::uint32_t message) = 0;
};

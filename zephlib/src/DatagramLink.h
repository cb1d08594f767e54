#pragma once
// What the multicast and plain UDP links have in common: hooking onto a channel, sending one datagram,
// and the receive thread that publishes what arrives.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Socket.h"

class IPublisher;
class ISubscriber;
class ISubscriberClient;

namespace plat {
class SocketSignal;
}

/// A link's channel. The owner sets it while the link thread may already be publishing what arrives,
/// so the thread reads the channel and the type through atomics and never waits for the owner.
class LinkChannel {
public:
    LinkChannel() = default;
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;

    /// Stores the type; finds `channel` (it is not created) and subscribes `client` to it. A link keeps
    /// the first channel it gets.
    void Hook(const std::string& channel, std::uint32_t type, ISubscriberClient* client);
    /// Drops the subscription, if any; once this returns no delivery to the link is under way.
    void Unhook();
    void Subscribe(std::uint32_t type);
    void Unsubscribe(std::uint32_t type);
    /// Publishes received bytes under the link's type when the link has a channel.
    void Publish(const char* bytes, std::uint32_t size);

private:
    std::mutex m_hookLock;  // two SetPublisher calls cannot both subscribe
    std::atomic<IPublisher*> m_publisher{nullptr};
    std::atomic<std::uint32_t> m_type{0};
    std::atomic<ISubscriber*> m_subscriber{nullptr};
};

/// Sends one datagram, waiting a while for room when the socket would block; returns the last attempt.
plat::SocketIo SendDatagram(plat::Socket& socket, plat::SocketSignal& shutdown, const char* bytes, std::uint32_t size,
                            std::uint32_t to_be, std::uint16_t port);

/// One link's receive side.
struct DatagramFeed {
    const char* owner;  ///< log prefix
    plat::Socket& socket;
    plat::SocketSignal& shutdown;
    LinkChannel& channel;
    std::optional<std::uint32_t> onlyFrom_be;  ///< the one sender taken, when set
    bool logsErrno;                            ///< failed reads are logged with their errno
};

/// Publishes each datagram that arrives until `shutdown` is set. Then ends the link's subscription,
/// so no delivery is sending on the socket any more, and shuts the socket down and closes it.
void FeedChannel(const DatagramFeed& feed);

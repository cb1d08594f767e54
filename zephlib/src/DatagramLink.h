#pragma once
// What the multicast and plain UDP links have in common: hooking onto a channel, sending one datagram,
// and the receive thread that publishes what arrives.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Socket.h"

class IPublisher;
class ISubscriber;
class ISubscriberClient;

namespace plat {
class SocketSignal;
}

/// Finds `channel` (it is not created) and subscribes `client` to it; a link keeps the first channel it gets.
void HookChannel(const std::string& channel, ISubscriberClient* client, IPublisher*& publisher,
                 ISubscriber*& subscriber);
/// Drops the subscription, if any.
void UnhookChannel(ISubscriber*& subscriber);

/// Sends one datagram, waiting a while for room when the socket would block; returns the last attempt.
plat::SocketIo SendDatagram(plat::Socket& socket, plat::SocketSignal& shutdown, const char* bytes, std::uint32_t size,
                            std::uint32_t to_be, std::uint16_t port);

/// One link's receive side. `publisher` and `type` are read at every datagram: the channel may be set
/// after the thread has started.
struct DatagramFeed {
    const char* owner;  ///< log prefix
    plat::Socket& socket;
    plat::SocketSignal& shutdown;
    IPublisher* const& publisher;
    const std::uint32_t& type;
    std::optional<std::uint32_t> onlyFrom_be;  ///< the one sender taken, when set
    bool logsErrno;                            ///< failed reads are logged with their errno
};

/// Publishes each datagram that arrives until `shutdown` is set, then shuts the socket down and closes it.
void FeedChannel(const DatagramFeed& feed);

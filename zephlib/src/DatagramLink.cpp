/*
 * Ties a UDP link to a message channel in both directions and runs its receive loop. FeedChannel
 * waits on the socket, reads each datagram through ReadDatagram and hands it to LinkChannel, which
 * publishes it under the link's type. Outgoing messages reach the link through the subscriber made
 * in Hook, and SendDatagram puts them on the socket. When the loop ends, the channel is unhooked
 * before the socket is closed, and that order has to stay.
 */
#include "DatagramLink.h"

#include "DatagramReader.h"
#include "platform/SocketSignal.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"
#include "zephlib/Publication.h"

namespace {
constexpr int kSendStall_ms = 2000;
}

void LinkChannel::Hook(const std::string& channel, std::uint32_t type, ISubscriberClient* client)
{
    std::lock_guard<std::mutex> g(m_hookLock);
    m_type.store(type);
    // Unhook leaves m_publisher set, so a link that once had a channel cannot be hooked again; a
    // repeated call changes only the type.
    if (m_publisher.load() != nullptr) return;
    IPublisher* p = IPublisher::Get(channel);
    if (p == nullptr) return;
    ISubscriber* s = p->CreateSubscriber();
    s->SetClient(client);
    s->Release(false);
    m_subscriber.store(s);
    m_publisher.store(p);
}

void LinkChannel::Unhook()
{
    std::lock_guard<std::mutex> g(m_hookLock);
    ISubscriber* s = m_subscriber.exchange(nullptr);
    // The exchange makes a second call end here, which matters because Multicast unhooks in
    // FeedChannel and again in its destructor.
    if (s == nullptr) return;
    s->Unsubscribe(kAllTypes);
    delete s;  // waits for a delivery in progress
}

void LinkChannel::Subscribe(std::uint32_t type)
{
    if (ISubscriber* s = m_subscriber.load()) s->Subscribe(type);
}

void LinkChannel::Unsubscribe(std::uint32_t type)
{
    if (ISubscriber* s = m_subscriber.load()) s->Unsubscribe(type);
}

void LinkChannel::Publish(const char* bytes, std::uint32_t size)
{
    IPublisher* p = m_publisher.load();
    if (p != nullptr) p->Publish(m_type.load(), IDataPtr(size, bytes), kNotSequenced);
}

plat::SocketIo SendDatagram(plat::Socket& socket, plat::SocketSignal& shutdown, const char* bytes, std::uint32_t size,
                            std::uint32_t to_be, std::uint16_t port)
{
    // Only a would-block failure is retried, and only after the socket turned writable within 2000
    // ms. A shutdown signal or a timeout ends the wait, and the caller gets the would-block
    // failure.
    for (;;) {
        const plat::SocketIo io = socket.SendTo(bytes, size, to_be, port);
        if (!io.Failed() || !io.WouldBlock() ||
            socket.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), &shutdown, kSendStall_ms) !=
                plat::SocketWaitResult::Ready)
            return io;
    }
}

void FeedChannel(const DatagramFeed& feed)
{
    const auto read = static_cast<std::uint32_t>(plat::SocketInterest::Read);
    while (feed.socket.Wait(read, &feed.shutdown, -1) == plat::SocketWaitResult::Ready) {
        DatagramRead d = ReadDatagram(feed.socket);
        if (d.status == DatagramRead::Status::PeekFailed || d.status == DatagramRead::Status::ReadFailed) {
            const ThreadStreamPtr log = *Logger::GetInstance("");  // one statement
            log << feed.owner << ": A socket error ";
            if (feed.logsErrno) log << "(" << d.error << ") ";
            log << "occurred when " << (d.status == DatagramRead::Status::PeekFailed ? "peeking at" : "receiving")
                << " the message data\n";
            continue;
        }
        // A ready socket may still have nothing to read, for instance when Linux drops a datagram
        // with a bad checksum after reporting it.
        if (d.status != DatagramRead::Status::Got) continue;
        if (feed.onlyFrom_be && d.from_be != *feed.onlyFrom_be) continue;
        if (d.bytes.empty()) continue;
        feed.channel.Publish(d.bytes.data(), static_cast<std::uint32_t>(d.bytes.size()));
    }
    // A delivery still sending on the socket would otherwise race its closing.
    feed.channel.Unhook();
    if (!feed.socket.Shutdown())
        *Logger::GetInstance("") << feed.owner << ": An exception was thrown when the UDP socket shut down\n";
    else if (!feed.socket.Close())
        *Logger::GetInstance("") << feed.owner
                                 << ": An exception was thrown when closesocket was called on the UDP socket\n";
}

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

void HookChannel(const std::string& channel, ISubscriberClient* client, IPublisher*& publisher,
                 ISubscriber*& subscriber)
{
    if (publisher != nullptr) return;
    IPublisher* p = IPublisher::Get(channel);
    if (p == nullptr) return;
    ISubscriber* s = p->CreateSubscriber();
    s->SetClient(client);
    s->Release(false);
    subscriber = s;
    publisher = p;
}

void UnhookChannel(ISubscriber*& subscriber)
{
    if (subscriber == nullptr) return;
    subscriber->Unsubscribe(kAllTypes);
    delete subscriber;
    subscriber = nullptr;
}

plat::SocketIo SendDatagram(plat::Socket& socket, plat::SocketSignal& shutdown, const char* bytes, std::uint32_t size,
                            std::uint32_t to_be, std::uint16_t port)
{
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
        if (d.status != DatagramRead::Status::Got) continue;
        if (feed.onlyFrom_be && d.from_be != *feed.onlyFrom_be) continue;
        if (d.bytes.empty() || feed.publisher == nullptr) continue;
        feed.publisher->Publish(feed.type, IDataPtr(static_cast<std::uint32_t>(d.bytes.size()), d.bytes.data()),
                                kNotSequenced);
    }
    if (!feed.socket.Shutdown())
        *Logger::GetInstance("") << feed.owner << ": An exception was thrown when the UDP socket shut down\n";
    else if (!feed.socket.Close())
        *Logger::GetInstance("") << feed.owner
                                 << ": An exception was thrown when closesocket was called on the UDP socket\n";
}

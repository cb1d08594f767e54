/*
 * Joins a UDP socket to a multicast group and links it to a channel: messages from the channel go
 * out through ProcessMessage and Send, and a receive thread publishes incoming datagrams through
 * FeedChannel. The constructor sets the socket up fully before it starts that thread. The object
 * must be created with new, because the thread deletes it once the receive loop ends;
 * SignalShutdown ends that loop, and the object must not be used afterwards.
 */
#include "zephlib/Multicast.h"

#include <netinet/in.h>

#include "DatagramLink.h"
#include "platform/NetAddress.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

// Only the low byte of timeToLive is kept, so 300 becomes 44.
Multicast::Multicast(const std::string& port, const std::string& groupAddress, const std::string& interfaceAddress,
                     std::uint16_t timeToLive)
    : m_groupAddress(groupAddress),
      m_port(port),
      m_interfaceAddress(interfaceAddress),
      m_timeToLive(static_cast<std::uint8_t>(timeToLive & 0xFF)),
      m_channel(std::make_unique<LinkChannel>())
{
    CreateMulticastSocket(port);
    if (!m_shutdown.IsValid()) throw TCPexception("Could not create Socket");
    m_thread = plat::Thread::Start(&Multicast::ConnectionThread, this);
    if (!m_thread.Running()) throw TCPexception("Could not create Socket");
}

void Multicast::CreateMulticastSocket(const std::string& port)
{
    // Text that does not parse is not reported here; it surfaces below as the bind error.
    const auto portNumber = plat::ParsePort(port);
    const auto group = plat::ParseIPv4(m_groupAddress);
    const auto iface = plat::ParseIPv4(m_interfaceAddress);
    m_socket = plat::Socket::CreateDatagram();
    if (!m_socket.IsValid()) throw TCPexception("Could not create Socket");
    if (!m_socket.SetReuseAddress(true)) throw TCPexception("Could not set socket to be reusable (non-fatal)");
    // Bound to the group, not to the interface: on Linux a socket bound to a unicast interface
    // address receives no multicast. The interface is chosen through the membership and the sending
    // interface instead.
    if (!portNumber || !group || !iface || !m_socket.Bind(*group, *portNumber))
        throw TCPexception("Could not establish connection to address (bind)");
    if (!m_socket.SetMulticastLoop(m_loopback)) throw TCPexception("Could not set loopback status");
    if (!m_socket.SetMulticastTtl(m_timeToLive)) throw TCPexception("Could not set Multicast TTL threshhold");
    if (!m_socket.SetMulticastInterface(*iface) || !m_socket.JoinGroup(*group, *iface))
        throw TCPexception("Could not join Multicast leaf");
    m_group_be = *group;
    m_portNumber = *portNumber;
}

Multicast::~Multicast() { m_channel->Unhook(); }

void Multicast::SetPublisher(const std::string& channel, std::uint32_t type) { m_channel->Hook(channel, type, this); }

void Multicast::Subscribe(std::uint32_t type) { m_channel->Subscribe(type); }

void Multicast::Unsubscribe(std::uint32_t type) { m_channel->Unsubscribe(type); }

void Multicast::ProcessMessage(std::uint32_t, IDataPtr data)
{
    ThreadSafe guard(m_lock);
    // Send throws on a socket failure; it is caught here so that it does not reach the thread
    // delivering the message.
    try {
        Send(data);
    } catch (const TCPexception& e) {
        *Logger::GetInstance("") << "Multicast: datagram dropped: " << e.GetDescription() << "\n";
    }
}

void Multicast::Send(IDataPtr data)
{
    ThreadSafe guard(m_lock);
    std::uint32_t size = 0;
    const char* bytes = data.GetBuffer(size);
    // Text data has no byte buffer, so it is not sent, and neither is an empty buffer.
    if (bytes == nullptr) return;
    if (SendDatagram(m_socket, m_shutdown, bytes, size, m_group_be, m_portNumber).Failed())
        throw TCPexception("socket error in Send operation");
}

void Multicast::NameConnection(const std::string& name) { m_name = name; }

void Multicast::SignalShutdown()
{
    // The thread frees this object once the event is set: take the handle first.
    plat::Thread thread = std::move(m_thread);
    m_shutdown.Set();
    // Before it ends, the link thread unhooks the channel, which waits for a delivery in progress,
    // so a call from inside a delivery would wait for itself.
    thread.Join();
}

std::uint32_t Multicast::ConnectionThread(void* arg)
{
    auto* link = static_cast<Multicast*>(arg);
    FeedChannel({"Multicast", link->m_socket, link->m_shutdown, *link->m_channel, std::nullopt, false});
    delete link;
    return 0;
}

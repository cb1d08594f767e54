/*
 * Links a publish/subscribe channel to a UDP socket. Outgoing publications arrive in
 * ProcessMessage and leave through Send as datagrams to the fixed remote address and port. Unless
 * the link is send-only, a thread also feeds received datagrams into the channel until shutdown.
 * Ownership differs by mode: the receive thread deletes its own object, whereas a send-only object
 * has no thread and stays with its creator.
 */
#include "zephlib/UDPConnection.h"

#include <netinet/in.h>

#include "DatagramLink.h"
#include "platform/NetAddress.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

UDPConnection::UDPConnection(const std::string& port, const std::string& remoteAddress, const std::string& localAddress,
                             bool sendOnly)
    : m_remoteAddress(remoteAddress),
      m_port(port),
      m_localAddress(localAddress),
      m_channel(std::make_unique<LinkChannel>()),
      m_sendOnly(sendOnly)
{
    CreateUDPSocket(port);
    if (!m_shutdown.IsValid()) throw TCPexception("Could not create Socket");
    if (!m_sendOnly) {
        m_thread = plat::Thread::Start(&UDPConnection::ConnectionThread, this);
        if (!m_thread.Running()) throw TCPexception("Could not create Socket");
    }
}

void UDPConnection::CreateUDPSocket(const std::string& port)
{
    const auto portNumber = plat::ParsePort(port);
    const auto remote = plat::ParseIPv4(m_remoteAddress);
    m_socket = plat::Socket::CreateDatagram();
    if (!m_socket.IsValid()) throw TCPexception("Could not create Socket");
    m_socket.SetReuseAddress(true);
    // Checked only after the socket exists, so a failed socket is reported ahead of a bad port or
    // address.
    if (!portNumber || !remote) throw TCPexception("Could not establish connection to address");
    m_remote_be = *remote;
    m_portNumber = *portNumber;
    // A send-only link needs no local address: it is neither parsed nor bound, so a bad one goes
    // unnoticed.
    if (m_sendOnly) return;
    const auto local = plat::ParseIPv4(m_localAddress);
    if (!local || !m_socket.Bind(*local, *portNumber)) throw TCPexception("Could not establish connection to address");
}

UDPConnection::~UDPConnection() { m_channel->Unhook(); }

void UDPConnection::SetPublisher(const std::string& channel, std::uint32_t type) { m_channel->Hook(channel, type, this); }

void UDPConnection::Subscribe(std::uint32_t type) { m_channel->Subscribe(type); }

void UDPConnection::Unsubscribe(std::uint32_t type) { m_channel->Unsubscribe(type); }

void UDPConnection::ProcessMessage(std::uint32_t, IDataPtr data)
{
    // Send takes m_lock again on the same thread, so the lock has to be re-entrant. Its result is
    // dropped here: a failed datagram is logged but the publisher is not told.
    ThreadSafe guard(m_lock);
    Send(data);
}

bool UDPConnection::Send(IDataPtr data)
{
    ThreadSafe guard(m_lock);
    std::uint32_t size = 0;
    const char* bytes = data.GetBuffer(size);
    if (bytes == nullptr) return true;  // text-form data is not for the network
    const plat::SocketIo io = SendDatagram(m_socket, m_shutdown, bytes, size, m_remote_be, m_portNumber);
    if (!io.Failed()) return true;
    *Logger::GetInstance("") << "UDPConnection: socket error (" << io.error << ") in Send operation\n";
    return false;
}

void UDPConnection::NameConnection(const std::string& name) { m_name = name; }

void UDPConnection::SignalShutdown()
{
    if (m_sendOnly) {
        ThreadSafe guard(m_lock);
        // With the socket already invalid there is nothing to close, so the call returns quietly
        // instead of throwing.
        if (!m_socket.IsValid()) return;
        if (!m_socket.Shutdown()) throw TCPexception("An exception was thrown when the UDP socket shut down");
        if (!m_socket.Close()) throw TCPexception("An exception was thrown when closesocket was called on the UDP socket");
        return;
    }
    // The thread frees this object once the event is set: take the handle first.
    plat::Thread thread = std::move(m_thread);
    // From here on the object may already be deleted, so only the local handle is used; Join then
    // waits until the deletion is done.
    m_shutdown.Set();
    thread.Join();
}

std::uint32_t UDPConnection::ConnectionThread(void* arg)
{
    auto* link = static_cast<UDPConnection*>(arg);
    // Only the remote host of this link may feed its channel.
    FeedChannel({"UDPConnection", link->m_socket, link->m_shutdown, *link->m_channel, link->m_remote_be, true});
    // Runs the destructor on this thread, which unhooks the channel. A receiving link must
    // therefore be created with new and never deleted by its creator as well.
    delete link;
    return 0;
}

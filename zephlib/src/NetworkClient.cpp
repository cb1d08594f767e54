/*
 * Connects to a server under one name, then passes group changes and sends to that connection and
 * takes received data from the shared store. The connection's receive thread fills that store, so
 * the Receive calls read the tables and do not ask whether the connection still runs. Group
 * changes and sends return false once it has ended.
 */
#include "NetworkClient.h"

#include "NetworkShutdown.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"

NetworkClient::NetworkClient(const std::string& host, const std::string& ownName, const std::string& port,
                             NetworkSubscriber* subscriber)
    : m_tables(std::make_unique<NetworkTables>(subscriber)),
      m_subscriber(subscriber),
      m_ownName(ownName),
      m_host(host),
      m_port(port)
{
    // An empty or over-long name would go out as an announcement every server refuses.
    if (ownName.empty() || ownName.size() > NetworkConnection::kMaxAnnouncedName)
        throw TCPexception("Could not establish connection to address");
    // The connection keeps a reference to the tables, so they are built before it and freed after
    // it.
    m_connection = NetworkConnection::Connect(host, port, *m_tables);
    try {
        m_connection->TakeName(ownName);
    } catch (const TCPexception&) {
        // A constructor that throws gets no destructor call, so the same teardown is done here.
        m_connection.reset();
        CloseConnectionsAndFree(m_tables);
        throw;
    }
}

NetworkClient::~NetworkClient()
{
    m_connection.reset();
    CloseConnectionsAndFree(m_tables);
}

NetworkConnection::Ptr NetworkClient::Live() const
{
    if (m_connection && !m_connection->HasEnded()) return m_connection;
    return nullptr;
}

bool NetworkClient::AddToGroup(const std::string& group, const std::string&)
{
    return TryOn(Live(), [&](NetworkConnection& c) { c.JoinGroup(group); });
}

bool NetworkClient::RemoveFromGroup(const std::string& group, const std::string&)
{
    return TryOn(Live(), [&](NetworkConnection& c) { c.LeaveGroup(group); });
}

char* NetworkClient::Receive(std::uint32_t& size) { return m_tables->store.Pop("default", size); }

char* NetworkClient::Receive(std::uint32_t& size, const std::string& group) { return m_tables->store.Pop(group, size); }

char* NetworkClient::Receive(std::uint32_t& size, const std::string& group, std::string& sender)
{
    return m_tables->store.Pop(group, size, &sender);
}

bool NetworkClient::Send(std::uint32_t count, const void* bytes, const std::string& destination)
{
    // Checked before a frame exists; once made, the frame belongs to c.Send, which releases it on
    // failure too.
    if (!FrameSendable(count, bytes, destination)) return false;
    return TryOn(Live(), [&](NetworkConnection& c) { c.Send(new NetworkFrame(count, bytes, destination)); });
}

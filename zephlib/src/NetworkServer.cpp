/*
 * Accepts client connections on one listening socket and lets the program send to them and read
 * from them. The constructor binds, listens and starts a single accept thread, which hands each
 * admitted socket to NetworkConnection::Accept together with the shared tables. Calls from the
 * program reach connections, groups and received blocks through those same tables. The destructor
 * ends the accept thread before the connections, so none can join while they are being closed.
 */
#include "NetworkServer.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "NetworkConnection.h"
#include "NetworkShutdown.h"
#include "platform/NetAddress.h"
#include "zephlib/Logger.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"

std::uint32_t NetworkServer::s_listenAddress_be = htonl(INADDR_ANY);

NetworkServer::NetworkServer(const std::string& ownName, const std::string& port, NetworkSubscriber* subscriber,
                             const NetworkAdmission& admission)
    : m_tables(std::make_unique<NetworkTables>(subscriber, admission)), m_subscriber(subscriber), m_ownName(ownName)
{
    const auto portNumber = plat::ParsePort(port, true);
    m_listener = plat::Socket::CreateStream();
    if (!m_listener.IsValid()) throw TCPexception("Could not create listening socket");
    // A restarted server binds again while old connections linger in TIME_WAIT.
    m_listener.SetReuseAddress(true);
    // A port that did not parse is caught here, before it is dereferenced, and raises the same
    // exception as a failed bind.
    if (!portNumber || !m_listener.Bind(s_listenAddress_be, *portNumber))
        throw TCPexception("Could not bind socket to address");
    if (!m_listener.Listen(SOMAXCONN) || !m_listener.SetNonBlocking(true)) throw TCPexception("Socket listen attempt failed");
    if (!m_stop.IsValid()) throw TCPexception("Socket listen attempt failed");
    // Read back from the socket, since a request for port 0 leaves the choice to the system.
    m_port = m_listener.LocalPort();
    m_acceptThread = plat::Thread::Start(&NetworkServer::AcceptThread, this);
    if (!m_acceptThread.Running()) throw TCPexception("Socket listen attempt failed");
}

NetworkServer::~NetworkServer()
{
    m_stop.Set();
    m_acceptThread.Join();
    // Closed only after the join, because AcceptLoop waits on the listener until it sees the stop
    // signal.
    m_listener.Shutdown();
    m_listener.Close();
    CloseConnectionsAndFree(m_tables);
}

std::uint32_t NetworkServer::AcceptThread(void* arg)
{
    static_cast<NetworkServer*>(arg)->AcceptLoop();
    return 0;
}

void NetworkServer::AcceptLoop()
{
    const auto accept = static_cast<std::uint32_t>(plat::SocketInterest::Accept);
    for (;;) {
        const plat::SocketWaitResult w = m_listener.Wait(accept, &m_stop, -1);
        if (w != plat::SocketWaitResult::Ready) return;
        // One wake-up may stand for several waiting clients, so the backlog is emptied before
        // waiting again. This relies on the non-blocking listener: a blocking Accept would sit
        // here with m_stop unseen.
        for (;;) {
            plat::Socket s = m_listener.Accept();
            if (!s.IsValid()) break;
            // Past the cap a connection is closed before it costs a thread; the program hears of the
            // first of a run of them, and of how many there were once one is let in again.
            const std::size_t cap = m_tables->admission.maxConnections;
            // A cap of 0 means no limit.
            if (cap != 0 && m_tables->connections.LiveCount() >= cap) {
                s.Shutdown();
                s.Close();
                if (m_refusedAtCap++ == 0) {
                    const std::string what = "a connection was refused: " + std::to_string(cap) + " connections are open";
                    *Logger::GetInstance("") << "Network: " << what << "\n";
                    m_tables->groups.OnRefused(what);
                }
                continue;
            }
            // A single refusal was already reported when it happened, so only longer runs get a
            // total. With a cap of 100 and three refusals, the first is reported at once and the
            // next admitted connection reports 3.
            if (m_refusedAtCap > 1) {
                const std::string what = std::to_string(m_refusedAtCap) + " connections were refused at the cap of " +
                                         std::to_string(cap);
                *Logger::GetInstance("") << "Network: " << what << "\n";
                m_tables->groups.OnRefused(what);
            }
            m_refusedAtCap = 0;
            if (!NetworkConnection::Accept(std::move(s), *m_tables))
                *Logger::GetInstance("") << "Network: an accepted connection could not be served\n";
        }
    }
}

bool NetworkServer::AddToGroup(const std::string& group, const std::string& connection)
{
    return TryOn(m_tables->connections.Find(connection), [&](NetworkConnection& c) { c.JoinGroup(group); });
}

bool NetworkServer::RemoveFromGroup(const std::string& group, const std::string& connection)
{
    return TryOn(m_tables->connections.Find(connection), [&](NetworkConnection& c) { c.LeaveGroup(group); });
}

// Does not wait: an empty queue gives null and size 0. The caller owns the block and frees it with
// delete[].
char* NetworkServer::Receive(std::uint32_t& size) { return m_tables->store.Pop("default", size); }

char* NetworkServer::Receive(std::uint32_t& size, const std::string& group) { return m_tables->store.Pop(group, size); }

char* NetworkServer::Receive(std::uint32_t& size, const std::string& group, std::string& sender)
{
    return m_tables->store.Pop(group, size, &sender);
}

bool NetworkServer::Send(std::uint32_t count, const void* bytes, const std::string& destination)
{
    if (!FrameSendable(count, bytes, "")) return false;
    // The result is true however many connections there are, even none.
    if (destination == "default") {
        m_tables->connections.SendToAll(new NetworkFrame(count, bytes, "default"));
        return true;
    }
    // A connection's name takes the frame on its default group; any other name is a group.
    if (NetworkConnection::Ptr c = m_tables->connections.Find(destination))
        return TryOn(c, [&](NetworkConnection& to) { to.Send(new NetworkFrame(count, bytes, "default")); });
    // Checked again because this frame carries the group's name instead of "default".
    if (!FrameSendable(count, bytes, destination)) return false;
    return m_tables->groups.SendToGroup(new NetworkFrame(count, bytes, destination), destination);
}

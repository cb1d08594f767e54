#pragma once
// Server end of the network: listens on a port and serves every client that connects.
#include <cstdint>
#include <memory>
#include <string>

#include "NetworkTables.h"
#include "platform/Socket.h"
#include "platform/SocketSignal.h"
#include "platform/Thread.h"
#include "zephlib/INetwork.h"

class NetworkServer : public INetwork {
public:
    /// Address the server listens on, network byte order; all local addresses unless a caller narrows it.
    static std::uint32_t s_listenAddress_be;

    /// Binds and listens before returning; raises TCPexception when it cannot.
    NetworkServer(const std::string& ownName, const std::string& port, NetworkSubscriber* subscriber,
                  const NetworkAdmission& admission = {});
    ~NetworkServer() override;

    bool AddToGroup(const std::string& group, const std::string& connection) override;
    bool RemoveFromGroup(const std::string& group, const std::string& connection) override;
    char* Receive(std::uint32_t& size) override;
    char* Receive(std::uint32_t& size, const std::string& group) override;
    char* Receive(std::uint32_t& size, const std::string& group, std::string& sender) override;
    bool Send(std::uint32_t count, const void* bytes, const std::string& destination) override;

    /// The port actually listened on (useful when asked for port 0).
    std::uint16_t ListeningPort() const { return m_port; }
    NetworkTables& Tables() { return *m_tables; }

private:
    static std::uint32_t AcceptThread(void* arg);
    void AcceptLoop();

    std::unique_ptr<NetworkTables> m_tables;
    NetworkSubscriber* m_subscriber;
    plat::Thread m_acceptThread;
    plat::Socket m_listener;
    plat::SocketSignal m_stop;
    std::string m_ownName;
    std::uint16_t m_port = 0;
    /// Connections closed at the cap since the last one was let in (accept thread only).
    std::uint64_t m_refusedAtCap = 0;
};

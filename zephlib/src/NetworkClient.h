#pragma once
// Client end of the network: one connection to the server, announced under the client's own name.
#include <cstdint>
#include <memory>
#include <string>

#include "NetworkConnection.h"
#include "NetworkTables.h"
#include "zephlib/INetwork.h"

class NetworkClient : public INetwork {
public:
    /// Connects and announces `ownName`; raises TCPexception when either fails.
    NetworkClient(const std::string& host, const std::string& ownName, const std::string& port,
                  NetworkSubscriber* subscriber);
    ~NetworkClient() override;

    bool AddToGroup(const std::string& group, const std::string& connection) override;
    bool RemoveFromGroup(const std::string& group, const std::string& connection) override;
    char* Receive(std::uint32_t& size) override;
    char* Receive(std::uint32_t& size, const std::string& group) override;
    char* Receive(std::uint32_t& size, const std::string& group, std::string& sender) override;
    bool Send(std::uint32_t count, const void* bytes, const std::string& destination) override;
    std::string EndReason() const override { return m_connection ? m_connection->EndReason() : std::string(); }

    NetworkTables& Tables() { return *m_tables; }

private:
    /// The connection while it lasts; null once it has ended.
    NetworkConnection::Ptr Live() const;

    std::unique_ptr<NetworkTables> m_tables;
    NetworkSubscriber* m_subscriber;
    NetworkConnection::Ptr m_connection;
    std::string m_ownName;
    std::string m_host;
    std::string m_port;
};

#pragma once
// Joins a publish/subscribe channel to one remote host over plain UDP: publications of the subscribed
// types go to the remote host as datagrams of their bytes; datagrams from that host are published on
// the channel. A send-only link binds nothing and starts no thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Socket.h"
#include "platform/SocketSignal.h"
#include "platform/Thread.h"
#include "zephlib/IConnection.h"
#include "zephlib/IDataPtr.h"
#include "zephlib/ISubscriberClient.h"
#include "zephlib/MPCriticalSection.h"

class LinkChannel;

class UDPConnection : public IConnection, public ISubscriberClient {
public:
    /// Raises TCPexception when the socket cannot be set up.
    UDPConnection(const std::string& port, const std::string& remoteAddress, const std::string& localAddress,
                  bool sendOnly);
    /// For send-only links, after SignalShutdown; a receiving link is freed by its own thread.
    virtual ~UDPConnection();

    void ProcessMessage(std::uint32_t type, IDataPtr data) override;
    virtual void SetPublisher(const std::string& channel, std::uint32_t type);
    virtual void Subscribe(std::uint32_t type);
    virtual void Unsubscribe(std::uint32_t type);
    /// Send-only: closes the socket (raising TCPexception on failure), the object stays. Receiving:
    /// ends the link thread, which frees the link.
    virtual void SignalShutdown();

    /// Sends the bytes of `data` to the remote host; false (and a log line) when the send fails.
    bool Send(IDataPtr data);
    void NameConnection(const std::string& name);

private:
    void CreateUDPSocket(const std::string& port);
    static std::uint32_t ConnectionThread(void* arg);

    plat::Socket m_socket;
    plat::SocketSignal m_shutdown;
    plat::Thread m_thread;
    std::string m_name;
    std::string m_remoteAddress;
    std::string m_port;
    std::string m_localAddress;
    MPCriticalSection m_lock;
    std::unique_ptr<LinkChannel> m_channel;  // publisher, publication type and subscriber
    bool m_sendOnly;
    std::uint32_t m_remote_be = 0;
    std::uint16_t m_portNumber = 0;
};

#pragma once
// Joins a publish/subscribe channel to an IPv4 multicast group: publications of the subscribed types
// go out as datagrams of their bytes, and datagrams that arrive (own ones included) are published on
// the channel under one type. Ended only by SignalShutdown, after which the object is gone.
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

class Multicast : public IConnection, public ISubscriberClient {
public:
    /// Raises TCPexception when the socket cannot be set up; no thread is started then.
    Multicast(const std::string& port, const std::string& groupAddress, const std::string& interfaceAddress,
              std::uint16_t timeToLive);

    void ProcessMessage(std::uint32_t type, IDataPtr data) override;
    /// Finds the channel (it is not created) and subscribes this link to it; a link gets one channel.
    virtual void SetPublisher(const std::string& channel, std::uint32_t type);
    virtual void Subscribe(std::uint32_t type);
    virtual void Unsubscribe(std::uint32_t type);
    /// Ends the link thread, which frees the link; the caller must not use the link afterwards.
    virtual void SignalShutdown();

    /// Sends the bytes of `data` as one datagram (text-form data is not sent). Raises TCPexception.
    void Send(IDataPtr data);
    void NameConnection(const std::string& name);

private:
    virtual ~Multicast();
    void CreateMulticastSocket(const std::string& port);
    static std::uint32_t ConnectionThread(void* arg);

    plat::Socket m_socket;
    plat::SocketSignal m_shutdown;
    plat::Thread m_thread;
    std::string m_name;
    std::string m_groupAddress;
    std::string m_port;
    std::string m_interfaceAddress;
    std::uint8_t m_timeToLive;
    std::uint8_t m_loopback = 1;
    MPCriticalSection m_lock;
    std::unique_ptr<LinkChannel> m_channel;  // publisher, publication type and subscriber
    std::uint32_t m_group_be = 0;
    std::uint16_t m_portNumber = 0;
};

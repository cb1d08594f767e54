#pragma once
// The process's one TCP network endpoint: a server (empty host) that accepts clients, or a client
// connected to one server. Messages go to every connection ("default"), to one named connection or to
// the members of a group; received blocks are pulled from the "default" queue or a group's queue.
#include <cstdint>
#include <string>

class NetworkSubscriber;

class INetwork {
public:
    /// Makes the endpoint or shares the existing one. Raises TCPexception when a client cannot connect,
    /// a server cannot listen on its port, or an endpoint of another role, host or port exists.
    static INetwork* Create(const std::string& ownName, const std::string& port, NetworkSubscriber* subscriber,
                            const std::string& host);
    /// Drops one reference; the last one ends every connection and frees the endpoint.
    static void Release();

    /// Server: makes the named connection join `group`. Client: joins its own connection.
    virtual bool AddToGroup(const std::string& group, const std::string& connection) = 0;
    virtual bool RemoveFromGroup(const std::string& group, const std::string& connection) = 0;
    /// The first block of the "default" queue (the caller frees it with delete[]), or null and size 0.
    virtual char* Receive(std::uint32_t& size) = 0;
    virtual char* Receive(std::uint32_t& size, const std::string& group) = 0;
    /// As above, also naming the connection the block came from (empty for an unnamed connection's).
    virtual char* Receive(std::uint32_t& size, const std::string& group, std::string& sender) = 0;
    /// Copies `count` bytes into a data frame for "default", a connection name or a group.
    virtual bool Send(std::uint32_t count, const void* bytes, const std::string& destination) = 0;
    /// A client: why its end refused the server's data and ended the connection (empty when the server
    /// closed it, or while it lasts).
    virtual std::string EndReason() const { return {}; }

protected:
    INetwork() = default;
    INetwork(const INetwork&) = default;
    INetwork& operator=(const INetwork&) = default;
    virtual ~INetwork() = default;
};

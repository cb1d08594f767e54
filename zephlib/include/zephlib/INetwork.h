#pragma once
// The process's one TCP network endpoint: a server (empty host) that accepts clients, or a client
// connected to one server. Messages go to every connection ("default"), to one named connection or to
// the members of a group; received blocks are pulled from the "default" queue or a group's queue.
#include <cstddef>
#include <cstdint>
#include <string>

class NetworkSubscriber;

/// What a server end lets in. The defaults take any number of connections, wait for a name without
/// limit and make a taken name unique; a server facing strangers sets all three.
struct NetworkAdmission {
    /// Most live connections, named or not (0: no limit); one more is closed as soon as it is accepted.
    std::size_t maxConnections = 0;
    /// How long a connection may stay unnamed, ms (0: no limit); then it is closed.
    int nameTimeout_ms = 0;
    /// A connection is its first name for its life: until it has one it may send nothing else (a
    /// longer or other first frame, an empty name), a taken name or one the subscriber does not admit
    /// closes it, and so does a second name.
    bool strictNames = false;
};

class INetwork {
public:
    /// Makes the endpoint or shares the existing one. Raises TCPexception when a client cannot connect,
    /// a server cannot listen on its port, or an endpoint of another role, host or port exists. A
    /// server end lets connections in as `admission` says (a client's ignores it).
    static INetwork* Create(const std::string& ownName, const std::string& port, NetworkSubscriber* subscriber,
                            const std::string& host, const NetworkAdmission& admission = {});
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

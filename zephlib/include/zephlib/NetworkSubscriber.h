#pragma once
// What the program hears from the TCP network. Every call comes from a connection's receive thread,
// never with a library lock held; several receive threads may call at the same time.
#include <string>

class NetworkSubscriber {
public:
    /// A connection has a (new) name.
    virtual void OnJoined(const std::string& name) = 0;
    /// A named connection has ended; called once per connection.
    virtual void OnLeft(const std::string& name) = 0;
    virtual void OnRenamed(const std::string& oldName, const std::string& newName) = 0;
    /// A data frame has arrived (whether or not its group had a queue).
    virtual void OnMessage() = 0;
    virtual ~NetworkSubscriber() = default;
};

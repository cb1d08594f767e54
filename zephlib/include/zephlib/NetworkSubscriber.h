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
    /// A server end with strict names asks before a connection takes `name` (no other connection has
    /// it): false, with the reason in `why`, closes the connection unnamed, and OnJoined never comes.
    virtual bool AdmitName(const std::string& name, std::string& why)
    {
        (void)name, (void)why;
        return true;
    }
    /// A server end refused or closed a connection under its admission rules (`what` says which and
    /// why); from the accept thread or a receive thread.
    virtual void OnRefused(const std::string& what) { (void)what; }
    virtual ~NetworkSubscriber() = default;
};

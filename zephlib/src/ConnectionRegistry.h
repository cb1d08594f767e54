#pragma once
// The endpoint's connections: every live one (named or not), and the named ones by name.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zephlib/MPCriticalSection.h"

class NetworkConnection;
class NetworkFrame;

class ConnectionRegistry {
public:
    using Ptr = std::shared_ptr<NetworkConnection>;

    ConnectionRegistry() = default;
    ConnectionRegistry(const ConnectionRegistry&) = delete;
    ConnectionRegistry& operator=(const ConnectionRegistry&) = delete;

    /// Enters `who` under `name`; an existing entry of that name stays and the result is false.
    bool Add(const std::string& name, const Ptr& who);
    /// Removes the entry of `name` only when it is `who`.
    bool Remove(const std::string& name, const NetworkConnection* who);
    Ptr Find(const std::string& name);
    /// `name`, or `name` followed by 1, 2, 3 ... : the first that no connection has.
    std::string MakeUnique(const std::string& name);
    /// Under one lock: drops `who`'s entry under `oldName`, then enters it under `requested`, made
    /// unique when `unique` (otherwise a taken name is taken over). Returns the name entered.
    std::string Claim(const std::string& requested, const Ptr& who, const std::string& oldName, bool unique);
    /// Writes the frame on every named connection and releases one reference. The lock is not held
    /// while writing; a failure on one connection does not stop the others, and the first is raised
    /// at the end.
    void SendToAll(NetworkFrame* frame);
    /// Enters `who` under `name` when no connection has it; false (nothing entered) when one does.
    bool ClaimFree(const std::string& name, const Ptr& who);
    std::size_t NamedCount();

    /// Live connections, named or not, from the start of their receive thread to its end.
    void Track(const Ptr& who);
    void Untrack(const NetworkConnection* who);
    std::size_t LiveCount();
    /// Ends every live connection and waits up to `timeout_ms` for all of them to clean up.
    /// Waits up to `timeout_ms` in all for what live connections still have queued to be written.
    void FlushAll(int timeout_ms);
    bool CloseAllAndWait(int timeout_ms);

    /// Writes `frame` on each of `targets`, then releases one reference; see SendToAll.
    static void SendToEach(const std::vector<Ptr>& targets, NetworkFrame* frame);

private:
    MPCriticalSection m_lock;
    std::map<std::string, Ptr> m_named;
    std::map<const NetworkConnection*, std::weak_ptr<NetworkConnection>> m_live;
};

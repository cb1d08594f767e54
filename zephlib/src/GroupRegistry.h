#pragma once
// Named groups of connection names, and the program's subscriber. A group's receive queue lives
// exactly as long as the group. Lock order: this before the connection registry and the store.
#include <atomic>
#include <map>
#include <set>
#include <string>

#include "zephlib/MPCriticalSection.h"

class ConnectionRegistry;
class NetworkFrame;
class NetworkSubscriber;
class ReceiveStore;

class GroupRegistry {
public:
    GroupRegistry(NetworkSubscriber* subscriber, ReceiveStore& store, ConnectionRegistry& connections);
    GroupRegistry(const GroupRegistry&) = delete;
    GroupRegistry& operator=(const GroupRegistry&) = delete;

    void GetOrCreate(const std::string& group);
    void AddMember(const std::string& group, const std::string& member);
    /// Removes the member; a group left empty goes with its queue.
    void RemoveMember(const std::string& group, const std::string& member);
    /// A renamed connection stays a member of its groups under its new name.
    void RenameMember(const std::string& oldName, const std::string& newName);
    /// Removes the name from every group; returns whether it was a member of any.
    bool RemoveFromAll(const std::string& member);
    bool Exists(const std::string& group);
    bool IsMember(const std::string& group, const std::string& member);
    /// Writes the frame on every member's connection and releases one reference (also when the group
    /// does not exist); returns whether the group exists. Writes happen outside the locks; the first
    /// failure is raised after every member had its try.
    bool SendToGroup(NetworkFrame* frame, const std::string& group);

    void OnJoined(const std::string& name);
    void OnLeft(const std::string& name);
    void OnRenamed(const std::string& oldName, const std::string& newName);
    void OnMessage();
    /// The subscriber's admission of a name (true without a subscriber).
    bool AdmitName(const std::string& name, std::string& why);
    void OnRefused(const std::string& what);
    /// No further subscriber calls start after this.
    void DetachSubscriber() { m_subscriber.store(nullptr); }

private:
    void RemoveGroupLocked(std::map<std::string, std::set<std::string>>::iterator it);

    MPCriticalSection m_lock;
    std::map<std::string, std::set<std::string>> m_groups;
    std::atomic<NetworkSubscriber*> m_subscriber;
    ReceiveStore& m_store;
    ConnectionRegistry& m_connections;
};

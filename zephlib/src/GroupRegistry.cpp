/*
 * Keeps sets of connection names under group names, creates and removes each group's receive queue
 * along with it, and passes connection events on to the subscriber. Groups hold names rather than
 * connections, so SendToGroup looks the connections up at the moment of sending, and RenameMember
 * has to carry a new name over. Group data is read and changed under m_lock; the subscriber calls
 * go without it and read an atomic pointer that DetachSubscriber can clear.
 */
#include "GroupRegistry.h"

#include <vector>

#include "ConnectionRegistry.h"
#include "ReceiveStore.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/NetworkSubscriber.h"

GroupRegistry::GroupRegistry(NetworkSubscriber* subscriber, ReceiveStore& store, ConnectionRegistry& connections)
    : m_subscriber(subscriber), m_store(store), m_connections(connections)
{
}

void GroupRegistry::GetOrCreate(const std::string& group)
{
    ThreadSafe guard(m_lock);
    if (m_groups.count(group) != 0) return;
    m_groups.emplace(group, std::set<std::string>());
    m_store.CreateQueue(group);
}

void GroupRegistry::AddMember(const std::string& group, const std::string& member)
{
    ThreadSafe guard(m_lock);
    // GetOrCreate takes m_lock again, which works because MPCriticalSection lets its owner
    // re-enter.
    GetOrCreate(group);
    m_groups[group].insert(member);
}

void GroupRegistry::RemoveGroupLocked(std::map<std::string, std::set<std::string>>::iterator it)
{
    // The queue goes first because it->first dies with the map entry.
    m_store.RemoveQueue(it->first);
    m_groups.erase(it);
}

void GroupRegistry::RemoveMember(const std::string& group, const std::string& member)
{
    ThreadSafe guard(m_lock);
    auto it = m_groups.find(group);
    if (it == m_groups.end()) return;
    it->second.erase(member);
    // This also removes a group that GetOrCreate made and nobody joined, even when the name was
    // not in it; RemoveFromAll drops only groups the name was taken from.
    if (it->second.empty()) RemoveGroupLocked(it);
}

bool GroupRegistry::RemoveFromAll(const std::string& member)
{
    ThreadSafe guard(m_lock);
    bool wasMember = false;
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        // Taken before the group can be erased, which would invalidate the iterator.
        auto next = std::next(it);
        if (it->second.erase(member) != 0) {
            wasMember = true;
            if (it->second.empty()) RemoveGroupLocked(it);
        }
        it = next;
    }
    return wasMember;
}

void GroupRegistry::RenameMember(const std::string& oldName, const std::string& newName)
{
    ThreadSafe guard(m_lock);
    for (auto& [group, members] : m_groups)
        if (members.erase(oldName) != 0) members.insert(newName);
}

bool GroupRegistry::Exists(const std::string& group)
{
    ThreadSafe guard(m_lock);
    return m_groups.count(group) != 0;
}

bool GroupRegistry::IsMember(const std::string& group, const std::string& member)
{
    ThreadSafe guard(m_lock);
    auto it = m_groups.find(group);
    return it != m_groups.end() && it->second.count(member) != 0;
}

bool GroupRegistry::SendToGroup(NetworkFrame* frame, const std::string& group)
{
    std::vector<ConnectionRegistry::Ptr> targets;
    {
        ThreadSafe guard(m_lock);
        auto it = m_groups.find(group);
        if (it == m_groups.end()) {
            frame->Release();
            return false;
        }
        // A member without a connection is skipped: with three members and one not found, two
        // connections are written to.
        for (const std::string& member : it->second)
            if (auto c = m_connections.Find(member)) targets.push_back(std::move(c));
    }
    ConnectionRegistry::SendToEach(targets, frame);
    return true;
}

void GroupRegistry::OnJoined(const std::string& name)
{
    // The pointer is loaded once into a local, so a DetachSubscriber between the test and the call
    // cannot turn it into null.
    if (NetworkSubscriber* s = m_subscriber.load()) s->OnJoined(name);
}

void GroupRegistry::OnLeft(const std::string& name)
{
    if (NetworkSubscriber* s = m_subscriber.load()) s->OnLeft(name);
}

void GroupRegistry::OnRenamed(const std::string& oldName, const std::string& newName)
{
    if (NetworkSubscriber* s = m_subscriber.load()) s->OnRenamed(oldName, newName);
}

bool GroupRegistry::AdmitName(const std::string& name, std::string& why)
{
    NetworkSubscriber* s = m_subscriber.load();
    return s == nullptr || s->AdmitName(name, why);
}

void GroupRegistry::OnRefused(const std::string& what)
{
    if (NetworkSubscriber* s = m_subscriber.load()) s->OnRefused(what);
}

void GroupRegistry::OnMessage()
{
    if (NetworkSubscriber* s = m_subscriber.load()) s->OnMessage();
}

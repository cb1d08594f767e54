#pragma once
// A network endpoint in memory for the multiplayer tests: what the queue sends is recorded, what a
// test "receives" is queued per group with its sender, and sends can be made to fail.
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "zephlib/INetwork.h"
#include "zephlib/TCPexception.h"

namespace mptest {

struct Sent {
    std::string destination;
    std::string sender;
    std::uint32_t serial = 0;
    std::uint32_t type = 0;
    std::string body;
};

class FakeNetwork : public INetwork {
public:
    FakeNetwork() = default;
    ~FakeNetwork() override = default;

    bool AddToGroup(const std::string& group, const std::string& connection) override
    {
        std::lock_guard<std::mutex> g(lock);
        groups[group].insert(connection);
        return true;
    }
    bool RemoveFromGroup(const std::string& group, const std::string& connection) override
    {
        std::lock_guard<std::mutex> g(lock);
        groups[group].erase(connection);
        return true;
    }
    char* Receive(std::uint32_t& size) override { return Pop("default", size, nullptr); }
    char* Receive(std::uint32_t& size, const std::string& group) override { return Pop(group, size, nullptr); }
    char* Receive(std::uint32_t& size, const std::string& group, std::string& sender) override
    {
        return Pop(group, size, &sender);
    }
    bool Send(std::uint32_t count, const void* bytes, const std::string& destination) override
    {
        std::lock_guard<std::mutex> g(lock);
        ++attempts;
        if (failuresLeft > 0) {
            --failuresLeft;
            return false;
        }
        if (unreachable.count(destination) != 0) return false;
        if (broken.count(destination) != 0) throw TCPexception("connection reset by " + destination);
        ByteReader r(std::string_view(static_cast<const char*>(bytes), count));
        Sent s;
        s.destination = destination;
        s.sender = r.str16();
        s.serial = r.u32();
        s.type = r.u32();
        s.body = std::string(static_cast<const char*>(bytes) + r.Pos(), count - r.Pos());
        sent.push_back(s);
        return true;
    }

    /// A payload as connection `from` would deliver it to `group`.
    void Deliver(const std::string& from, const std::string& payload, const std::string& group = "default")
    {
        std::lock_guard<std::mutex> g(lock);
        inbox[group].push_back({from, payload});
    }
    std::vector<Sent> TakeSent()
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<Sent> out;
        out.swap(sent);
        return out;
    }
    /// What was sent to `destination` of that type so far (nothing is taken).
    std::vector<Sent> SentTo(const std::string& destination, std::uint32_t type)
    {
        std::lock_guard<std::mutex> g(lock);
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.destination == destination && s.type == type) out.push_back(s);
        return out;
    }
    std::size_t Count(const std::string& destination, std::uint32_t type) { return SentTo(destination, type).size(); }
    bool IsMember(const std::string& group, const std::string& who)
    {
        std::lock_guard<std::mutex> g(lock);
        return groups[group].count(who) != 0;
    }

    /// Whether everything sent to the group was taken (the session's thread takes it under the lock).
    bool Drained(const std::string& group)
    {
        std::lock_guard<std::mutex> g(lock);
        const auto it = inbox.find(group);
        return it == inbox.end() || it->second.empty();
    }

    std::mutex lock;
    std::map<std::string, std::deque<std::pair<std::string, std::string>>> inbox;
    std::map<std::string, std::set<std::string>> groups;
    std::vector<Sent> sent;
    std::set<std::string> unreachable;
    /// Sends to these throw, as a connection reset does.
    std::set<std::string> broken;
    int failuresLeft = 0;
    int attempts = 0;

private:
    char* Pop(const std::string& group, std::uint32_t& size, std::string* sender)
    {
        std::lock_guard<std::mutex> g(lock);
        size = 0;
        auto& q = inbox[group];
        if (q.empty()) return nullptr;
        auto [from, payload] = q.front();
        q.pop_front();
        if (sender != nullptr) *sender = from;
        char* block = new char[payload.size() + 1];
        std::memcpy(block, payload.data(), payload.size());
        size = static_cast<std::uint32_t>(payload.size());
        return block;
    }
};

/// An envelope as a client writes it.
inline std::string Envelope(const std::string& sender, std::uint32_t serial, const MessageBase& m)
{
    ByteWriter w;
    w.str16(sender);
    w.u32(serial);
    w.u32(static_cast<std::uint32_t>(m.GetType()));
    m.Write(w);
    return w.Data();
}

/// An envelope with a raw body.
inline std::string RawEnvelope(const std::string& sender, std::uint32_t type, const std::string& body)
{
    ByteWriter w;
    w.str16(sender);
    w.u32(0);
    w.u32(type);
    w.bytes(body);
    return w.Data();
}

/// The body of `m` as written.
inline std::string Body(const MessageBase& m)
{
    ByteWriter w;
    m.Write(w);
    return w.Data();
}

/// A message that runs a call on whichever thread pumps it (a session's own, in the hosted game tests).
class RunHere : public MessageBase {
public:
    explicit RunHere(std::function<void()> call) : m_call(std::move(call)) {}
    int GetType() const override { return 54; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue&) override { m_call(); }

private:
    std::function<void()> m_call;
};

}  // namespace mptest

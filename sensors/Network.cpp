#include "sensors/Network.h"

#include <algorithm>

Network::Network(std::uint16_t id) : TreeList<Network>(id) {}
Network::~Network() = default;

void Network::Step(std::uint8_t) {}
void Network::ProcessContactChanges() {}

void Network::AddMember(std::uint16_t unitId)
{
    if (std::find(m_members.begin(), m_members.end(), unitId) == m_members.end()) m_members.push_back(unitId);
}

void Network::RemoveMember(std::uint16_t unitId) { std::erase(m_members, unitId); }

void Network::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.count16(m_members.size(), "network members");
    for (std::uint16_t id : m_members) w.u16(id);
}

void Network::Read(ByteReader& r)
{
    SetId(r.u16());
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, "network members")) return;
    m_members.clear();
    for (std::uint16_t i = 0; i < n; ++i) m_members.push_back(r.u16());
}

void Network::RecordChanges(ByteWriter& w) { m_tracker.WriteChangedBits(w, MemberChangeTracker::kReplayChannel); }

int Network::PlaybackChanges(ByteReader& r, bool)
{
    return m_tracker.ReadChangedBits(r) ? 0 : -1;
}

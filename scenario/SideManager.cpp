#include "scenario/SideManager.h"

#include <algorithm>

void SideManager::AddSide(std::uint16_t sideId)
{
    if (HasSide(sideId)) return;
    m_sides.push_back(sideId);
    m_records[sideId].id = sideId;
}

Side* SideManager::Find(std::uint16_t sideId)
{
    const auto it = m_records.find(sideId);
    return it == m_records.end() ? nullptr : &it->second;
}

bool SideManager::HasSide(std::uint16_t sideId) const
{
    return std::find(m_sides.begin(), m_sides.end(), sideId) != m_sides.end();
}

bool SideManager::SetPosture(std::uint16_t side, std::uint16_t other, Posture posture)
{
    if (!HasSide(side) || !HasSide(other)) return false;
    m_postures[{side, other}] = posture;
    return true;
}

SideManager::Posture SideManager::GetPosture(std::uint16_t side, std::uint16_t other) const
{
    if (side == other) return Posture::Friendly;
    const auto it = m_postures.find({side, other});
    return it == m_postures.end() ? Posture::None : it->second;
}

bool SideManager::AreFriendly(std::uint16_t a, std::uint16_t b) const
{
    return a == b || GetPosture(a, b) == Posture::Friendly;
}

bool SideManager::Step(std::uint16_t step_s)
{
    if (!m_started) {
        m_started = true;
        m_stage = 0;
    }
    if (m_stage < m_sides.size() && step_s != 0) {
        ++m_sideSteps;
        ++m_stage;
        return false;
    }
    // Closing stage: the current network's member report joins with the sensors subsystem.
    m_started = false;
    return true;
}

void SideManager::Write(ByteWriter& w) const
{
    w.u16(0);
    w.u16(0);
    w.u16(0);
}

bool SideManager::Read(ByteReader& r)
{
    const std::uint16_t count = r.u16();
    const std::uint16_t current = r.u16();
    const std::uint16_t phase = r.u16();
    if (phase == 1) r.u16();
    if (!r.ok()) return false;
    if (count != 0) {
        r.Fail("side records cannot be read yet");
        return false;
    }
    m_currentSide = current;
    return true;
}

void SideManager::RecordChanges(ByteWriter& w) { w.u16(0); }

int SideManager::PlaybackChanges(ByteReader& r, bool)
{
    const std::uint16_t count = r.u16();
    if (!r.ok()) return -1;
    if (count != 0) {
        r.Fail("side changes cannot be played yet");
        return -1;
    }
    return 0;
}

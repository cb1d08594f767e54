#include "scenario/VictoryManager.h"

#include <string>

bool VictoryManager::Write(ByteWriter& w) const
{
    w.u16(m_sideId);
    for (int i = 0; i < 4; ++i) w.u16(0);
    w.u8(0);
    return w.ok();
}

bool VictoryManager::Read(ByteReader& r)
{
    const std::uint16_t side = r.u16();
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t n = r.u16();
        if (r.ok() && n != 0) {
            r.Fail("victory things cannot be read yet (list " + std::to_string(i) + " holds " + std::to_string(n) + ")");
            return false;
        }
    }
    const std::uint8_t kind = r.u8();
    if (r.ok() && kind != 0) {
        r.Fail("victory condition kind " + std::to_string(kind) + " cannot be read yet");
        return false;
    }
    if (!r.ok()) return false;
    m_sideId = side;
    return true;
}

void VictoryManager::SetChangeTracking(TrackSet mask)
{
    m_tracker.Clear(mask);
    m_tracker.Reset(1);
}

void VictoryManager::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, MemberChangeTracker::kReplayChannel);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
}

bool VictoryManager::Playback(ByteReader& r, bool)
{
    const bool ok = m_tracker.ReadChangedBits(r);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return ok;
}

void VictoryManager::WriteVictoryReport(std::ostream& out, const std::string& sideName, int interim) const
{
    out << "Side " << m_sideId << " (" << sideName << "): " << (interim ? "interim report" : "final report") << "\n";
    out << "No victory conditions decide this scenario.\n";
}

void VictoryManager::WriteConditionDetails(std::ostream& out) const { out << "Victory conditions: none\n"; }

// ---- per-client change write ----

void VictoryManager::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    m_tracker.WriteChangedBits(w, mask);
    m_tracker.Clear(mask);
}

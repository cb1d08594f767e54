#pragma once
// Least form of a side's victory bookkeeping as the side's record holds it: the side id, four empty
// thing lists and the root condition's kind byte 0. The victory subsystem grows it.
#include <cstdint>
#include <ostream>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"

class VictoryManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;

    explicit VictoryManager(std::uint16_t sideId = 0) : m_sideId(sideId) {}
    VictoryManager(const VictoryManager&) = delete;
    VictoryManager& operator=(const VictoryManager&) = delete;
    virtual ~VictoryManager() = default;

    std::uint16_t SideId() const { return m_sideId; }
    void SetSideId(std::uint16_t id) { m_sideId = id; }

    /// The side's victory report at the end of the scenario (`interim` 0), as the results report holds
    /// it; least form: the side and that no condition decides it.
    void WriteVictoryReport(std::ostream& out, const std::string& sideName, int interim) const;
    /// The details of the side's victory conditions; least form: that there are none.
    void WriteConditionDetails(std::ostream& out) const;

    /// u16 side id, four u16 counts of 0, kind byte 0.
    bool Write(ByteWriter& w) const;
    /// Things and conditions cannot be read yet: a non-empty list or a kind other than 0 is refused.
    bool Read(ByteReader& r);

    virtual void SetChangeTracking(TrackSet mask);
    MemberChangeTracker& Tracker() { return m_tracker; }
    /// The (empty) changed-member bitmap.
    void Record(ByteWriter& w);
    /// Per-client change write: its bitmap (no member carries bytes yet).
    void WriteClientChanges(ByteWriter& w, TrackSet mask);
    bool Playback(ByteReader& r, bool forward);

private:
    std::uint16_t m_sideId = 0;
    MemberChangeTracker m_tracker;
};

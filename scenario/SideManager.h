#pragma once
// Least form of the world's side manager: the sides' ids and postures, the player's current side and
// the per-tick step. The scenario subsystem grows it (side records, victory, reports, stream forms).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MISSION/OperationsManager.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

/// Least form of one side: what the unit model reads of it.
struct Side {
    std::uint16_t id = 0;
    std::string name;
    std::uint16_t currentUnitId = 0;  ///< the player's selected unit of this side, 0 = none
    OperationsManager operations;
};

class SideManager {
public:
    enum class Posture : std::uint8_t { None = 0, Hostile = 1, Friendly = 2, Neutral = 3 };

    void AddSide(std::uint16_t sideId);
    bool HasSide(std::uint16_t sideId) const;
    /// The side's record, null when there is no such side.
    Side* Find(std::uint16_t sideId);
    /// False when either side does not exist.
    bool SetPosture(std::uint16_t side, std::uint16_t other, Posture posture);
    Posture GetPosture(std::uint16_t side, std::uint16_t other) const;
    /// Same side, or a's posture towards b is friendly.
    bool AreFriendly(std::uint16_t a, std::uint16_t b) const;

    std::uint16_t CurrentSide() const { return m_currentSide; }
    void SetCurrentSide(std::uint16_t sideId) { m_currentSide = sideId; }

    /// One piece of the per-tick side work per call: one side per call while the step is non-zero,
    /// then the closing stage; true once the pass is done (the next call starts a new pass).
    bool Step(std::uint16_t step_s);
    /// Side list (u16 count, records), u16 current side, u16 step phase (u16 cursor side in phase 1).
    /// Side records are written by the sides subsystem; until then the list is empty.
    void Write(ByteWriter& w) const;
    /// False (reason in the reader) for a record holding sides: their reader is not built yet.
    bool Read(ByteReader& r);
    /// The side list's change record of a replay frame: u16 count of changed sides, then each side's
    /// changes. The sides subsystem writes side changes; until then the count is 0.
    void RecordChanges(ByteWriter& w);
    /// Reads what RecordChanges wrote; 0, or -1 with the reason in the reader for a damaged record
    /// (or one holding side changes, which cannot be played yet).
    int PlaybackChanges(ByteReader& r, bool forward);
    /// Sides stepped since construction (tests and diagnostics).
    std::uint32_t SideSteps() const { return m_sideSteps; }

private:
    std::vector<std::uint16_t> m_sides;
    std::map<std::uint16_t, Side> m_records;
    std::map<std::pair<std::uint16_t, std::uint16_t>, Posture> m_postures;
    std::uint16_t m_currentSide = 0;
    std::size_t m_stage = 0;  // index of the next side to step; sides.size() = closing stage
    bool m_started = false;
    std::uint32_t m_sideSteps = 0;
};

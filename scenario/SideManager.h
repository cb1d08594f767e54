#pragma once
// The world's sides: the list in id order, the side the human plays (the current side), the relation
// queries every subsystem asks about a pair of sides, and the side pass of the world tick, one slice of
// work per call.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "scenario/Side.h"

class SideManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    using Posture = ::Posture;

    SideManager() = default;
    /// A copy of every side (postures completed), the source's current side current; no step cursor.
    explicit SideManager(const SideManager& source);
    SideManager& operator=(const SideManager&) = delete;
    ~SideManager() = default;

    /// Side list (u16 count, side records in id order), u16 current side id (0 none), u16 step phase,
    /// and only in phase 1 the u16 id of the step cursor side.
    bool Write(ByteWriter& w);
    /// Removes every side, then reads that record. A phase above 2 is damage; a current or cursor id no
    /// side has gives none (phase 1 without a cursor side starts the pass again).
    bool Read(ByteReader& r);
    /// Restarts the side list's change tracking for mask.
    virtual void SetChangeTracking(TrackSet mask);
    /// The sides' changes since the last frame (the replay frame's side section).
    void RecordChanges(ByteWriter& w);
    /// Plays a side section forward or backward; 0, or -1 when it is damaged (reason in the reader).
    int PlaybackChanges(ByteReader& r, bool forward);
    /// The changed sides for the clients on mask (u16 count, then id and delta per side); clears the
    /// list's marks on mask.
    bool WriteClientChanges(ByteWriter& w, TrackSet mask);
    /// The client's read of it; false, with the reason in the reader, on a synchronisation loss.
    bool ReadClientChanges(ByteReader& r);

    SideList& Sides() { return m_sides; }
    Side* Find(std::uint16_t sideId) { return m_sides.Find(sideId); }
    bool HasSide(std::uint16_t sideId) { return Find(sideId) != nullptr; }
    /// Inserts a new side (its name given) and its postures; the existing side when the id is taken.
    Side* AddSide(std::uint16_t sideId, const std::string& name = {});
    /// Every other side and the new one get neutral elements toward each other where they lack one.
    void AddSidePostures(std::uint16_t sideId);
    /// Deletes the side's mission units, removes the side; the first remaining side becomes current.
    bool RemoveSide(std::uint16_t sideId);
    void RemovePosturesToward(std::uint16_t sideId);

    std::uint16_t GetCurrentSideId() const { return m_currentId; }
    std::uint16_t CurrentSide() const { return m_currentId; }
    Side* GetCurrentSide() { return m_currentId ? Find(m_currentId) : nullptr; }
    /// Player flags follow for sides that follow the current side; the shown network becomes the new
    /// side's current unit's.
    void SetCurrentSide(Side* side);
    /// The editors choose a current side without making it the player's (player flags stay).
    static void SetEditorRules(bool editor);
    static bool EditorRules();
    void SetCurrentSide(std::uint16_t sideId) { SetCurrentSide(Find(sideId)); }

    /// a's posture toward b (directional); an unknown a is reported and answers false.
    bool AreFriendly(std::uint16_t a, std::uint16_t b);
    bool AreHostile(std::uint16_t a, std::uint16_t b);
    bool AreNeutral(std::uint16_t a, std::uint16_t b);
    /// False when either side is missing or a holds no element toward b.
    bool SetPosture(std::uint16_t side, std::uint16_t other, Posture posture);
    Posture GetPosture(std::uint16_t side, std::uint16_t other);

    /// One slice of the side pass; true when the pass is complete. Without work the phases run through
    /// without side work.
    bool Step(bool work);
    std::uint16_t StepPhase() const { return m_phase; }
    std::uint16_t StepCursorId() const { return m_cursorId; }

private:
    /// a's posture toward b, 0 for none; reports an unknown a (ok := false).
    std::uint8_t Relation(std::uint16_t a, std::uint16_t b, bool& ok);

    SideList m_sides;
    std::uint16_t m_phase = 0;
    std::uint16_t m_currentId = 0;
    std::uint16_t m_cursorId = 0;  // the side the pass works on (phase 1)
};

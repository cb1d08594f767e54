/*
 * Owns the sides and the choice of the current one, answers how two sides stand to each other, and
 * spreads the sides' work over many calls of Step. AddSidePostures and RemovePosturesToward keep
 * the posture elements matched to the sides that exist, which SetPosture relies on, as it creates
 * none. The current side and the Step cursor are held as ids, with 0 for none, so both must be put
 * right when a side goes.
 */
#include "scenario/SideManager.h"

#include <atomic>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "scenario/SideTexts.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint16_t kLastPhase = 2;
}

// A copied side already brings its postures, so AddSidePostures only fills pairs the source
// lacked. Going through SetCurrentSide lets the player flags of the copies follow the choice; the
// step phase and cursor are not taken over.
SideManager::SideManager(const SideManager& source)
{
    for (const Side* s = source.m_sides.First(); s; s = SideList::Next(s)) {
        m_sides.Insert(std::make_unique<Side>(*s));
        AddSidePostures(s->GetId());
    }
    SetCurrentSide(Find(source.m_currentId));
}

bool SideManager::Write(ByteWriter& w)
{
    if (!m_sides.Write(w)) return false;
    w.u16(m_currentId);
    w.u16(m_phase);
    // The cursor means something only in the middle of a pass, so the record is two bytes longer
    // in phase 1, and Read must see the phase first.
    if (m_phase == 1) w.u16(m_cursorId);
    return w.ok();
}

bool SideManager::Read(ByteReader& r)
{
    m_sides.RemoveAll();
    // The old ids go with the old sides, so a failed read leaves none naming a side that was
    // removed.
    m_currentId = m_cursorId = 0;
    m_phase = 0;
    if (!m_sides.Read(r)) return false;
    const std::uint16_t current = r.u16();
    const std::uint16_t phase = r.u16();
    if (!r.ok()) return false;
    if (phase > kLastPhase) {
        r.Fail("side pass phase " + std::to_string(phase) + " out of range");
        return false;
    }
    std::uint16_t cursor = 0;
    if (phase == 1) cursor = r.u16();
    if (!r.ok()) return false;
    m_currentId = Find(current) ? current : 0;
    m_phase = phase;
    m_cursorId = Find(cursor) ? cursor : 0;
    if (m_phase == 1 && m_cursorId == 0) m_phase = 0;  // nothing to resume: start the pass again
    return true;
}

void SideManager::SetChangeTracking(TrackSet mask) { m_sides.ResetTracking(mask); }

void SideManager::RecordChanges(ByteWriter& w) { m_sides.Record(w); }

int SideManager::PlaybackChanges(ByteReader& r, bool forward) { return m_sides.Playback(r, forward) ? 0 : -1; }

Side* SideManager::AddSide(std::uint16_t sideId, const std::string& name)
{
    if (Side* s = Find(sideId)) return s;
    Side* s = m_sides.Insert(std::make_unique<Side>(sideId, name));
    AddSidePostures(sideId);
    return s;
}

// Works in both directions and keeps postures already there. Adding side 3 to sides 1 and 2 makes
// elements 1 to 3, 3 to 1, 2 to 3 and 3 to 2, each with code 3 for neutral.
void SideManager::AddSidePostures(std::uint16_t sideId)
{
    Side* added = Find(sideId);
    if (!added) return;
    for (Side* s = m_sides.First(); s; s = SideList::Next(s)) {
        if (s->GetId() == sideId) continue;
        if (!s->postures.Find(sideId)) s->postures.Insert(std::make_unique<PostureElement>(sideId, 3));
        if (!added->postures.Find(s->GetId())) added->postures.Insert(std::make_unique<PostureElement>(s->GetId(), 3));
    }
}

bool SideManager::RemoveSide(std::uint16_t sideId)
{
    Side* side = Find(sideId);
    if (!side) return false;
    side->operations.DeleteMissionUnits();
    // In the middle of a pass, cursor 0 makes the next Step find no side and start afresh.
    if (m_cursorId == sideId) m_cursorId = 0;
    const bool wasCurrent = m_currentId == sideId;
    m_sides.Erase(side);
    // The next side becomes current the ordinary way, so player flags follow it.
    if (wasCurrent) {
        // With the id cleared, SetCurrentSide does not look for the side just erased.
        m_currentId = 0;
        SetCurrentSide(m_sides.First());
    }
    RemovePosturesToward(sideId);
    return true;
}

void SideManager::RemovePosturesToward(std::uint16_t sideId)
{
    for (Side* s = m_sides.First(); s; s = SideList::Next(s))
        if (PostureElement* p = s->postures.Find(sideId)) s->postures.Erase(p);
}

namespace {
std::atomic<bool> g_editorRules{false};
}  // namespace

void SideManager::SetEditorRules(bool editor) { g_editorRules = editor; }
bool SideManager::EditorRules() { return g_editorRules; }

// Choosing the side that is already current does nothing. Otherwise the player flag moves from the
// old side to the new, but only for sides that follow the current side, and under the editor rules
// no flag moves. A null side stores id 0.
void SideManager::SetCurrentSide(Side* side)
{
    const std::uint16_t id = side ? side->GetId() : 0;
    if (id != m_currentId) {
        Side* old = GetCurrentSide();
        if (!g_editorRules) {
            if (old && old->followsCurrentSide) old->playerFlag = 0;
            if (side && side->followsCurrentSide) side->playerFlag = 1;
        }
        m_currentId = id;
        // Only the world's own sides choose the shown network (the chooser works on a copy).
        Arena* world = CurrentWorld();
        if (world && &world->Sides() == this) {
            const Unit* u = side ? FindUnit(side->operations.CurrentUnit()) : nullptr;
            // The editors show a side chosen without a current unit through its first unit's network
            // (otherwise none of its units would show or take orders there).
            if (g_editorRules && side && (!u || !FindNetwork(u->networkId)))
                for (Unit* other = world->Units().First(); other; other = IDListOfFileMgr<Unit>::Next(other))
                    if (other->sideId == id && FindNetwork(other->networkId)) {
                        u = other;
                        break;
                    }
            SetCurrentNetwork(u ? FindNetwork(u->networkId) : nullptr);
        }
    }
    // The main map's selection list is emptied here once the map window exists.
}

// One-way: this is the posture of a towards b, which may differ from that of b towards a. An
// unknown a is reported and gives 0, which matches none of the three questions below; an unknown b
// gives 0 without a report.
std::uint8_t SideManager::Relation(std::uint16_t a, std::uint16_t b, bool& ok)
{
    Side* side = Find(a);
    ok = side != nullptr;
    if (!side) {
        ReportNonfatalError(ResourceLoader::Load(sidetext::kUnknownSide) + " (" + std::to_string(a) + ")");
        return 0;
    }
    if (a == b) return static_cast<std::uint8_t>(Posture::Friendly);
    const PostureElement* p = side->postures.Find(b);
    return p ? p->Get() : 0;
}

bool SideManager::AreFriendly(std::uint16_t a, std::uint16_t b)
{
    bool ok = false;
    return Relation(a, b, ok) == static_cast<std::uint8_t>(Posture::Friendly);
}

bool SideManager::AreHostile(std::uint16_t a, std::uint16_t b)
{
    bool ok = false;
    return a != b && Relation(a, b, ok) == static_cast<std::uint8_t>(Posture::Hostile);
}

bool SideManager::AreNeutral(std::uint16_t a, std::uint16_t b)
{
    bool ok = false;
    return a != b && Relation(a, b, ok) == static_cast<std::uint8_t>(Posture::Neutral);
}

// Changes only how the first side sees the other; a mutual change takes two calls.
bool SideManager::SetPosture(std::uint16_t side, std::uint16_t other, Posture posture)
{
    Side* s = Find(side);
    return s && HasSide(other) && s->SetPosture(other, static_cast<std::uint8_t>(posture));
}

SideManager::Posture SideManager::GetPosture(std::uint16_t side, std::uint16_t other)
{
    Side* s = Find(side);
    return s ? static_cast<Posture>(s->GetPosture(other)) : Posture::None;
}

// Phase 0 sets the cursor to the first side, phase 1 serves one side at a time, and phase 2 closes
// the pass and answers true. Without work the sides are walked but not stepped, so two sides take
// four calls: one to start, one for each side, one to close.
bool SideManager::Step(bool work)
{
    switch (m_phase) {
    case 0: {
        const Side* first = m_sides.First();
        m_cursorId = first ? first->GetId() : 0;
        m_phase = first ? 1 : 2;
        return false;
    }
    case 1: {
        Side* side = Find(m_cursorId);
        if (!side) {  // removed during the pass
            m_phase = 0;
            return false;
        }
        // An unfinished side keeps the cursor, so the next call goes on with it.
        if (work && !side->Step()) return false;
        const Side* next = SideList::Next(side);
        m_cursorId = next ? next->GetId() : 0;
        if (!next) m_phase = 2;
        return false;
    }
    case 2:
        if (work) {
            if (Network* n = GetCurrentNetwork()) n->ReportToSide(m_currentId);
        }
        m_phase = 0;
        return true;
    default:
        return false;
    }
}

// ---- per-client change write ----

bool SideManager::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // The changed-only form never sends a side whole: parts the clients never had (those of the bind
    // among them) go as 'N' under their side's word in this update.
    for (Side* s = m_sides.First(); s; s = SideList::Next(s)) {
        auto mark = [&](MemberChangeTracker& t, std::uint32_t word) { ClientDeltaWriter::MarkForReceivers(t, mask, word); };
        if (s->threats.Zones().HoldsNewFor(mask)) mark(s->Tracker(), Side::kThreats);
        if (s->postures.HoldsNewFor(mask)) mark(s->Tracker(), Side::kPostures);
        if (s->referencePoints.HoldsNewFor(mask)) mark(s->Tracker(), Side::kRefPoints);
        // Missions are marked on the operations part's own tracker, which Side::BindTracker hangs
        // under the side's.
        if (s->operations.Missions().HoldsNewFor(mask)) mark(s->operations.Tracker(), OperationsManager::kMissionList);
    }
    const bool ok = m_sides.WriteClientChanges(w, mask);
    m_sides.Tracker().Clear(mask);
    return ok;
}

bool SideManager::ReadClientChanges(ByteReader& r) { return m_sides.ReadClientChanges(r); }

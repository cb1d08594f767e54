/*
 * Saves and loads a whole side, records and replays changes to its parts, and advances its mission
 * work in slices. Write and Read share one field order, so a change to one needs the same change
 * in the other. BindTracker hangs five parts under the side's tracker, and the member numbers
 * given there select the parts in Record, PlaybackChecked and the client updates. Names, flags and
 * the doctrine are outside those five members and travel in the full record alone.
 */
#include "scenario/Side.h"

#include <algorithm>

#include "common/PropertySetManager.h"
#include "common/ClientDelta.h"

namespace {
constexpr TreeListBase::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

/// u16 length counting the terminating zero, then the bytes with the zero (0 = no text).
void WriteText(ByteWriter& w, const std::string& text, bool zeroLengthWhenEmpty)
{
    // An empty text is either length 0 or, without the flag, length 1 and a lone zero; ReadText
    // turns both into an empty string.
    if (zeroLengthWhenEmpty && text.empty()) {
        w.u16(0);
        return;
    }
    if (text.size() + 1 > 0xFFFF) {
        w.Fail("side text longer than 65534 bytes");
        return;
    }
    w.u16(static_cast<std::uint16_t>(text.size() + 1));
    w.bytes(text);
    w.u8(0);
}

/// The text up to its first zero (a text without its zero is cut to its length); longer than the
/// limit fails the reader.
bool ReadText(ByteReader& r, std::string& out, const char* what)
{
    const std::uint16_t n = r.u16();
    if (!r.ok()) return false;
    if (n > Side::kMaxTextBytes) {
        r.Fail(std::string("side ") + what + " longer than " + std::to_string(Side::kMaxTextBytes) + " bytes");
        return false;
    }
    const std::string_view bytes = r.bytes(n);
    if (!r.ok()) return false;
    out.assign(bytes.substr(0, bytes.find('\0')));
    return true;
}
}  // namespace

Side::Side() = default;

Side::Side(std::uint16_t id, const std::string& sideName)
    : TreeList<Side>(id), name(sideName), briefing(sideName), victory(id), doctrine(kDefaultDoctrine)
{
    doctrine.Load();
}

// Reference points, start locations, the doctrine and the runtime lists are not copied and begin
// as in a default side. The operations part is given this side as its owner, not the source, and
// the postures are rebuilt one by one because the list takes ownership of each element.
Side::Side(const Side& source)
    : TreeList<Side>(source.GetId()),
      name(source.name),
      briefing(source.briefing),
      playerFlag(source.playerFlag.Get()),
      followsCurrentSide(source.followsCurrentSide.Get()),
      humanPlayable(source.humanPlayable.Get()),
      threats(source.threats),
      victory(source.GetId()),
      operations(source.operations, this)
{
    for (const PostureElement* p = source.postures.First(); p; p = PostureList::Next(p))
        postures.Insert(std::make_unique<PostureElement>(p->GetId(), p->Get()));
}

bool Side::Write(ByteWriter& w)
{
    w.u16(GetId());
    if (!threats.Zones().Write(w) || !victory.Write(w)) return false;
    WriteText(w, name, false);
    WriteText(w, briefing, false);
    w.u16(spare);
    if (!postures.Write(w) || !operations.Write(w)) return false;
    w.u16(stepPhase);
    if (!referencePoints.Write(w)) return false;
    WriteText(w, doctrine.FileName(), true);
    w.u8(playerFlag);
    w.u8(humanPlayable);
    w.u8(followsCurrentSide);
    return startLocations.Write(w);
}

// Parts are filled as they are read, so a false result can leave the side half replaced; the flags
// and the doctrine wait until the start locations have been read.
bool Side::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    if (!r.ok()) return false;
    SetId(id);
    if (!threats.Zones().Read(r) || !victory.Read(r)) return false;
    if (!ReadText(r, name, "name") || !ReadText(r, briefing, "briefing")) return false;
    spare.SetRaw(r.u16());
    if (!r.ok() || !postures.Read(r) || !operations.Read(r)) return false;
    stepPhase.SetRaw(r.u16());
    if (!r.ok() || !referencePoints.Read(r)) return false;
    // Zones not saved with a box rebuild it from the reference points, which are only read now.
    for (MissionRec* m = operations.Missions().First(); m; m = MissionRecList::Next(m)) m->AfterLoad();
    std::string doctrineName;
    if (!ReadText(r, doctrineName, "doctrine table name")) return false;
    const std::uint8_t player = r.u8(), playable = r.u8(), follows = r.u8();
    if (!r.ok() || !startLocations.Read(r)) return false;
    playerFlag.SetRaw(player);
    humanPlayable.SetRaw(playable);
    // A missing or damaged doctrine file keeps the curves the side had.
    doctrine.SetFileName(doctrineName);
    doctrine.Load();
    followsCurrentSide.SetRaw(follows);
    SmartPointer<PropertySet> roe;
    // If the rules cannot be loaded, the side keeps the ones it had and the read still succeeds.
    if (LoadPropertySet("RulesOfEngagement", roe, false)) {
        operations.SetRulesOfEngagement(roe);
        rulesOfEngagement = operations.RulesOfEngagement();  // the side's own, not the file's shared set
    }
    return true;
}

void Side::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // The tracker is sized for the five members first, then each part is attached under its own
    // number.
    m_tracker.Reset(kMembers);
    threats.Zones().Tracker().SetParent(&m_tracker, mask, kThreats);
    threats.ResetTracking(mask);
    victory.Tracker().SetParent(&m_tracker, mask, kVictory);
    victory.SetChangeTracking(mask);
    operations.Tracker().SetParent(&m_tracker, mask, kOperations);
    operations.SetChangeTracking(mask);
    AttachList(postures, m_tracker, mask, kPostures);
    AttachList(referencePoints, m_tracker, mask, kRefPoints);
}

void Side::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kThreats)) threats.Zones().Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kVictory)) victory.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kOperations)) operations.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kPostures)) postures.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kRefPoints)) referencePoints.Record(w);
    m_tracker.Clear(kReplay);
}

// The parts must be read in the order Record wrote them. The first failure skips all later parts,
// since the reader's place in the data is then unknown, but the replay bits are still cleared. An
// error is raised here only when the reader holds none, which keeps a more exact message from
// deeper down.
bool Side::PlaybackChecked(ByteReader& r, bool forward)
{
    bool ok = m_tracker.ReadChangedBits(r);
    if (ok && m_tracker.IsReceived(kThreats)) ok = threats.Zones().Playback(r, forward);
    if (ok && m_tracker.IsReceived(kVictory)) ok = victory.Playback(r, forward);
    if (ok && m_tracker.IsReceived(kOperations)) ok = operations.Playback(r, forward);
    if (ok && m_tracker.IsReceived(kPostures)) ok = postures.Playback(r, forward);
    if (ok && m_tracker.IsReceived(kRefPoints)) ok = referencePoints.Playback(r, forward);
    m_tracker.Clear(kReplay);
    if (!ok && r.ok()) r.Fail("side " + std::to_string(GetId()) + ": damaged change record");
    return ok && r.ok();
}

int Side::Playback(ByteReader& r, bool forward)
{
    PlaybackChecked(r, forward);
    return 0;
}

// Phase 0 runs the first pass, 1 the second, and other values end the round; a pass method
// answering false has finished. A side with no mission unit goes from 0 to 2 and so needs two
// calls, the first answering false and the second true. The phase is part of the saved record, so
// a loaded side goes on in the middle of a round.
bool Side::Step()
{
    switch (stepPhase) {
    case 0:
        if (operations.GetFirstMissionUnit() == 0) stepPhase = 2;
        else if (!operations.StepMissionPass1()) stepPhase = 1;
        return false;
    case 1:
        if (!operations.StepMissionPass2()) stepPhase = 2;
        return false;
    default:
        stepPhase = 0;
        return true;
    }
}

std::uint8_t Side::GetPosture(std::uint16_t otherSideId)
{
    // SideManager makes no element for a side's own id, so that case is answered before the
    // search.
    if (otherSideId == GetId()) return static_cast<std::uint8_t>(Posture::Friendly);
    const PostureElement* p = postures.Find(otherSideId);
    return p ? p->Get() : static_cast<std::uint8_t>(Posture::None);
}

bool Side::SetPosture(std::uint16_t otherSideId, std::uint8_t posture)
{
    PostureElement* p = postures.Find(otherSideId);
    if (!p) return false;
    p->Set(posture);
    return true;
}

bool Side::IsBoardedUnit(std::uint16_t unitId) const
{
    auto holds = [unitId](const std::vector<std::uint16_t>& v) { return std::find(v.begin(), v.end(), unitId) != v.end(); };
    return holds(takenOver) || holds(beingBoarded);
}

// ---- per-client change write ----

template <class Io>
void ClientSideMembers(Io& io, Side& s)
{
    // Writer and reader both run through this one list, so their member order cannot drift apart;
    // the two lambdas of a Part serve one direction each.
    io.List(Side::kThreats, s.threats.Zones());
    io.Part(
        Side::kVictory, [&](ByteWriter& out, std::uint32_t m) { s.victory.WriteClientChanges(out, m); },
        [&](ByteReader& r) { s.victory.ReadClientChanges(r); });
    io.Part(
        Side::kOperations, [&](ByteWriter& out, std::uint32_t m) { s.operations.WriteClientChanges(out, m); },
        [&](ByteReader& r) { s.operations.ReadClientChanges(r); });
    io.List(Side::kPostures, s.postures);
    io.List(Side::kRefPoints, s.referencePoints);
}

void Side::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientSideMembers(io, *this);
    io.Clear();
}

void Side::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientSideMembers(io, *this);
}

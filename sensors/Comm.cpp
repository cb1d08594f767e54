/*
 * Links the comms of two units symmetrically: each side stores the other unit's id, so the link
 * methods add both ids together and a failed check removes both. UpdateLink searches under range
 * and height limits, LinkWithUnit without them, and CanCommunicate tests a link that already
 * exists. Both searches take only comms in state 3 and stop at the first matching pair. State,
 * link count and linked ids also travel as deltas for replay and clients.
 */
#include "sensors/Comm.h"

#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "common/IDListOf.h"
#include "sensors/DetectionAttempt.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

// Looks only at a's type because both callers have already matched the types. Bands 0x3000 and
// 0x1000 share 0x1000 and pass; 0x1000 and 0x2000 share nothing.
bool SharesRadioBand(const Comm& a, const Comm& b)
{
    return a.commType != Comm::kRadio || (a.flags & b.flags & Comm::kRadioBands) != 0;
}

bool HeightsAllow(const Unit& s, const Unit& t) { return s.GetSensorHeight() >= 0 && t.GetSensorHeight() >= 0; }
}  // namespace

std::unique_ptr<Comm> Comm::FromDatabase(std::uint16_t recordId)
{
    auto c = std::make_unique<Comm>();
    c->annexId.SetRaw(recordId);
    if (const AnnexComm* rec = FindAnnexComm(recordId)) {
        c->commType.SetRaw(rec->commType);
        c->flags.SetRaw(rec->commFlags);
        c->range.SetRaw(rec->range);
        c->channels.SetRaw(rec->channels);
    }
    return c;
}

std::unique_ptr<Comm> Comm::LandLine()
{
    auto c = std::make_unique<Comm>(1);
    c->commType.SetRaw(kLandLine);
    return c;
}

Comm* Comm::NextComm() const { return static_cast<Comm*>(Next()); }

void Comm::SetState(std::uint32_t s)
{
    state = s;
    // The count is reset with the list because Read rejects a record whose count differs from its
    // list. AddLink ignores a repeated id for the same reason.
    if (s != 2 && s != 3) {
        linkedUnits.RemoveAll();
        linkCount = 0;
    }
}

void Comm::AddLink(std::uint16_t unitId)
{
    if (IsLinkedTo(unitId)) return;
    linkedUnits.Insert(std::make_unique<IDRec>(unitId));
    linkCount = static_cast<std::uint8_t>(linkCount + 1);
    // With channels 2, the second link gives state 2: the links stay, but both searches now pass
    // this comm over.
    if (linkCount == channels) SetState(2);
    if (flags & kBroadcast) flags.SetBits(kLinked);
}

void Comm::RemoveLink(std::uint16_t unitId)
{
    IDRec* rec = linkedUnits.Find(unitId);
    if (!rec) return;
    linkedUnits.Erase(rec);
    linkCount = static_cast<std::uint8_t>(linkCount - 1);
    if ((flags & kBroadcast) && linkCount == 0) {
        flags.ClearBits(~kLinked);
        SetState(3);
    }
}

bool Comm::UsableFor(const Unit& u) const { return !(flags & kBroadcast) || (u.Flags() & Unit::kFlagCommsOn); }

bool Comm::UpdateLink(DetectionAttempt& a, bool force)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    Comm* theirs = t.comms.First();
    // A forced link ties the first comm of each side without checking type, range or state. A comm
    // left in state 2 goes back to 3 so that it stays open to further links.
    if (force) {
        if (!theirs) return false;
        AddLink(t.GetId());
        theirs->AddLink(s.GetId());
        if (state == 2) SetState(3);
        if (theirs->state == 2) theirs->SetState(3);
        return true;
    }
    const std::int32_t nm = a.RangeNm();
    for (Comm* x = this; x; x = x->NextComm()) {
        if (x->state != 3 || !x->UsableFor(s) || nm > x->range) continue;
        if (t.TypeLetter() != 'W' && !HeightsAllow(s, t)) continue;
        for (Comm* c = theirs; c; c = c->NextComm()) {
            if (c->commType != x->commType || nm >= c->range || !SharesRadioBand(*x, *c)) continue;
            if (c->state != 3 || !c->UsableFor(t)) continue;
            x->AddLink(t.GetId());
            c->AddLink(s.GetId());
            return true;
        }
    }
    return false;
}

bool Comm::CanCommunicate(DetectionAttempt& a, bool existsOnly)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    // The exits down to existsOnly change nothing; only a failed check of state, use, range or
    // height drops the link.
    if (t.GetId() != s.networkLinkUnitId) return false;
    Comm* x = this;
    while (x && !x->IsLinkedTo(t.GetId())) x = x->NextComm();
    if (!x) return false;
    Comm* c = t.comms.First();
    while (c && !c->IsLinkedTo(s.GetId())) c = c->NextComm();
    if (!c) return false;
    if (existsOnly) return true;
    const auto working = [](const Comm& k) { return k.state == 2 || k.state == 3; };
    if (working(*x) && working(*c) && x->UsableFor(s) && c->UsableFor(t) && a.RangeNm() <= x->range &&
        (s.TypeLetter() == 'W' || HeightsAllow(s, t)))
        return true;
    c->RemoveLink(s.GetId());
    x->RemoveLink(t.GetId());
    return false;
}

bool Comm::LinkWithUnit(Unit& a, Unit& b)
{
    for (Comm* n = this; n; n = n->NextComm()) {
        if (n->state != 3 || !n->UsableFor(a)) continue;
        for (Comm* c = b.comms.First(); c; c = c->NextComm()) {
            if (c->commType != n->commType || !SharesRadioBand(*n, *c)) continue;
            const std::uint32_t both = n->flags & c->flags;
            // Only a restriction common to both ends rules a pair out: two receive-only comms
            // share 0x4 and are skipped, while receive-only 0x4 with send-only 0x8 gives 0 and may
            // link.
            if (both & (kReceiveOnly | kSendOnly)) continue;
            if (c->state != 3 || !c->UsableFor(b)) continue;
            n->AddLink(b.GetId());
            c->AddLink(a.GetId());
            return true;
        }
    }
    return false;
}

void Comm::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    state.Bind(&m_tracker, mask, kState);
    linkCount.Bind(&m_tracker, mask, kLinkCount);
    // The list has its own tracker, which reports to this one as kLinkedUnits. Members not bound
    // here, such as flags and range, are absent from Record and the client deltas.
    linkedUnits.Tracker().SetParent(&m_tracker, mask, kLinkedUnits);
    linkedUnits.ResetTracking(mask);
}

void Comm::Record(ByteWriter& w)
{
    // The bits go first because Playback needs them to know which values follow, in this same
    // order.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kState)) state.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kLinkCount)) linkCount.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kLinkedUnits)) linkedUnits.Record(w);
    m_tracker.Clear(kReplay);
}

int Comm::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    if (m_tracker.IsReceived(kState)) state.ReadChange(r, forward);
    if (m_tracker.IsReceived(kLinkCount)) linkCount.ReadChange(r, forward);
    if (m_tracker.IsReceived(kLinkedUnits)) linkedUnits.Playback(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

void Comm::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(state);
    w.u16(commType);
    w.u16(annexId);
    w.u16(range);
    w.u8(channels);
    w.u8(linkCount);
    // 14 bytes precede the list and 4 follow it, which leaves 2 of the traits' 20-byte minimum for
    // the list itself.
    const_cast<IDRecList&>(linkedUnits).Write(w);
    w.u32(flags);
}

bool Comm::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint32_t s = r.u32();
    const std::uint16_t type = r.u16(), annex = r.u16(), reach = r.u16();
    const std::uint8_t ch = r.u8(), links = r.u8();
    if (!r.ok()) return false;
    // Everything is read into locals and checked before any member is set, so a bad record leaves
    // this comm as it was.
    IDRecList read;
    if (!read.Read(r)) return false;
    const std::uint32_t f = r.u32();
    if (!r.ok()) return false;
    if (s < 1 || s > 7) {
        r.Fail("comm state " + std::to_string(s) + " out of range");
        return false;
    }
    if (read.Count() != links) {
        r.Fail("comm link count " + std::to_string(links) + " unlike its list of " + std::to_string(read.Count()));
        return false;
    }
    SetId(id);
    state.SetRaw(s);
    commType.SetRaw(type);
    annexId.SetRaw(annex);
    range.SetRaw(reach);
    channels.SetRaw(ch);
    linkCount.SetRaw(links);
    linkedUnits.RemoveAll();
    while (IDRec* e = read.First()) {
        // The entry must leave the local list before the unique_ptr takes it, or two owners would
        // hold it.
        read.Remove(e);
        linkedUnits.Insert(std::unique_ptr<IDRec>(e));
    }
    flags.SetRaw(f);
    return true;
}

// ---- per-client change write ----

template <class Io>
void Comm::ClientMembers(Io& io)
{
    // One member order serves both writer and reader, so the two sides stay in step.
    io.Value(kState, state);
    io.Value(kLinkCount, linkCount);
    io.List(kLinkedUnits, linkedUnits);
}

void Comm::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void Comm::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}

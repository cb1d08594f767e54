/*
 * Builds, evaluates and stores a tree of victory conditions. Create makes a node for a kind byte,
 * which the tree readers take from the stream before the node reads its own record. Evaluate and
 * ReportLoss run from a composite down to its children; the leaves set their state, and the
 * composite then works out its own from theirs. Bound members mark their changes in the node's
 * tracker, from which client updates and replay records take what changed, so BindTracker has to
 * come first. Readers and writers of the same data must keep the same member order.
 */
#include "scenario/VictoryConditions.h"

#include "common/ClientDelta.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "common/GameErrors.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kSideZeroText = 8061315;
constexpr std::uint32_t kPercentTooHighText = 8061334;

// Ties a list to one member index of its owner, so that the owner's changed bits can tell whether
// the list has anything to send or record.
void BindList(ThingManager& m, MemberChangeTracker& owner, MemberChangeTracker::TrackSet mask, std::uint32_t index)
{
    m.Tracker().SetParent(&owner, mask, index);
    m.ResetTracking(mask);
}

/// The legacy record's hostile byte at `offset`, without moving the reader.
std::uint8_t PeekByte(const ByteReader& r, std::size_t offset)
{
    // Reading goes on in a copy, so the record can afterwards be read from its start by the class
    // this byte selects.
    ByteReader copy = r;
    copy.bytes(offset);
    return copy.u8();
}
}  // namespace

// Null when there is no session or no arena, so callers have to test the result before asking
// about sides.
SideManager* VictorySides()
{
    Session* s = CurrentSession();
    return s && s->arena ? &s->arena->Sides() : nullptr;
}

// ---- the tree ----

std::unique_ptr<VictoryCondition> VictoryCondition::Create(std::uint8_t kind)
{
    switch (kind) {
    case kDamage: return std::make_unique<VictoryConditionDamage>();
    case kProtect: return std::make_unique<VictoryConditionProtect>();
    case kOnStation: return std::make_unique<VictoryConditionOnStation>();
    case kDeny: return std::make_unique<VictoryConditionDeny>();
    case kComposite: return std::make_unique<VictoryConditionComposite>();
    default: return nullptr;
    }
}

std::unique_ptr<VictoryCondition> victory::CreateCondition(std::uint8_t kind) { return VictoryCondition::Create(kind); }

std::unique_ptr<VictoryCondition> VictoryCondition::ReadTree(ByteReader& r, bool& ok)
{
    ok = false;
    const std::uint8_t kind = r.u8();
    if (!r.ok()) return nullptr;
    // Kind 0 stands for no condition and is valid. Null is therefore returned both here and on
    // failure, and ok is what tells the two apart.
    if (kind == 0) {
        ok = true;
        return nullptr;
    }
    auto c = Create(kind);
    if (!c) {
        r.Fail("victory condition kind " + std::to_string(kind) + " is not one of 3-7");
        return nullptr;
    }
    if (!c->Read(r) || !r.ok()) return nullptr;
    ok = true;
    return c;
}

bool VictoryCondition::WriteTree(VictoryCondition* c, ByteWriter& w)
{
    if (!c) {
        w.u8(0);
        return w.ok();
    }
    // The kind goes in front of the record and is not part of it: Write leaves it out, and
    // ReadTree needs it to choose the class.
    w.u8(c->GetKind());
    return c->Write(w);
}

// Turns the old flat layout into a two-level tree: a root composite with one composite per group.
// A group's members follow one another until a kind byte of 0, and an error anywhere drops the
// whole tree.
std::unique_ptr<VictoryCondition> VictoryCondition::ReadLegacyTree(ByteReader& r, std::uint8_t groupCount)
{
    auto root = std::make_unique<VictoryConditionComposite>();
    for (std::uint8_t g = 0; g < groupCount; ++g) {
        auto group = std::make_unique<VictoryConditionComposite>();
        std::uint16_t members = 0;
        for (;;) {
            std::uint8_t kind = r.u8();
            if (!r.ok()) return nullptr;
            if (kind == 0) break;
            ++members;
            // Raised with each member read, so a group asks for all of them: after three members,
            // required is 3.
            group->required.SetRaw(members);
            // Old kinds 1 and 2 each cover two classes, told apart by the hostile byte. For kind
            // 1, three 2-byte values and the state byte come before it, giving offset 7. For kind
            // 2 it is 1 for state, 16 for the box, 12 for the times and 2 for N, giving 31.
            if (kind == 1) kind = PeekByte(r, 7) ? kDamage : kProtect;       // N, percent, counted, state
            else if (kind == 2) kind = PeekByte(r, 31) ? kDeny : kOnStation;  // state, box, 3 times, N
            if (!r.ok()) return nullptr;
            auto c = Create(kind);
            if (!c) {
                r.Fail("legacy victory condition kind " + std::to_string(kind) + " is not one of 1-7");
                return nullptr;
            }
            if (!c->ReadLegacy(r) || !r.ok()) return nullptr;
            group->AddChild(std::move(c));
        }
        root->AddChild(std::move(group));
    }
    return root;
}

bool VictoryCondition::ReadLegacy(ByteReader& r)
{
    // Old records hold no id. AddChild gives the node one when it joins its group.
    state.SetRaw(r.u8());
    return r.ok();
}

bool VictoryCondition::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u8(state);
    w.u8(expectedState);
    return w.ok();
}

bool VictoryCondition::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint8_t s = r.u8();
    const std::uint8_t expected = victory::ReadVersion() >= FormatVersion(3, 7, 2, 5) ? r.u8() : 0;
    if (!r.ok()) return false;
    SetId(id);
    state.SetRaw(s);
    expectedState.SetRaw(expected);
    return true;
}

std::unique_ptr<VictoryCondition> VictoryCondition::Clone() const
{
    // The record carries every setting; the copy reads it back in the newest layout.
    ByteWriter w;
    // Write is not const, hence the cast.
    const_cast<VictoryCondition*>(this)->Write(w);
    const std::string bytes = w.Data();
    ByteReader r(bytes);
    // Read looks at the current read version to decide which fields exist. The bytes were just
    // written in the newest layout, so an older version still in force would make it skip fields
    // and misread the rest.
    victory::VersionOverride newest(FormatVersion(3, 10, 0, 28));
    auto c = Create(GetKind());
    if (!c || !c->Read(r)) return nullptr;
    // The id belongs to the original's place in its list. The copy gets its own when AddChild
    // takes it.
    c->SetId(0);
    return c;
}

void VictoryCondition::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // The tracker is sized to the member count before state and the subclass members are bound to
    // their indexes in it.
    m_tracker.Reset(MemberCount());
    state.Bind(&m_tracker, mask, kState);
    BindMembers(mask);
}

void VictoryCondition::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter d(w, m_tracker, mask);
    // The bitmap comes first, because ReadClientChanges needs it to know which values follow. The
    // marks are cleared last, once the members have been written from them.
    d.Bitmap();
    d.Value(kState, state);
    WriteClientMembers(d);
    d.Clear();
}

void VictoryCondition::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader d(r, m_tracker);
    // Without a bitmap there is nothing to apply, and the members stay as they are.
    if (!d.Bitmap()) return;
    d.Value(kState, state);
    ReadClientMembers(d);
}

void VictoryCondition::Record(ByteWriter& w)
{
    // The changed bits lead the record and Playback reads them first. Clearing the replay marks at
    // the end makes the next record hold just later changes.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, kState)) state.WriteChange(w);
    RecordMembers(w);
    m_tracker.Clear(kReplay);
}

int VictoryCondition::Playback(ByteReader& r, bool forward)
{
    // Returns 0 on success and -1 on failure. The replay marks are cleared even when a member
    // could not be read.
    if (!m_tracker.ReadChangedBits(r)) return -1;
    if (m_tracker.IsReceived(kState)) state.ReadChange(r, forward);
    const bool ok = PlaybackMembers(r, forward) && r.ok();
    m_tracker.Clear(kReplay);
    return ok ? 0 : -1;
}

void VictoryCondition::DescribeBase(std::ostream& out, const std::string& prefix) const
{
    out << prefix << victory::Stripped(state ? 8061316 : 8061317);
    // The expected state is shown in automatic runs only, when either the program or the session
    // asks for one.
    if (Program().autoRunMode || GetSessionSettings().autoRun) out << " (Expected State: " << (expectedState ? "Complete)" : "Failure)");
    out << "\n" << prefix << "\n";
}

void VictoryCondition::Describe(std::ostream& out, const std::string& prefix) const { DescribeBase(out, prefix); }

// ---- concrete ----

bool VictoryConditionConcrete::WriteConcrete(ByteWriter& w)
{
    if (!VictoryCondition::Write(w)) return false;
    w.u16(number);
    return subjects.Write(w) && counted.Write(w);
}

bool VictoryConditionConcrete::ReadConcrete(ByteReader& r)
{
    if (!VictoryCondition::Read(r)) return false;
    number.SetRaw(r.u16());
    return r.ok() && subjects.Read(r) && counted.Read(r);
}

bool VictoryConditionConcrete::Write(ByteWriter& w) { return WriteConcrete(w); }
bool VictoryConditionConcrete::Read(ByteReader& r) { return ReadConcrete(r); }

void VictoryConditionConcrete::RefreshNames(std::uint16_t unitId)
{
    subjects.RefreshNames(unitId);
    counted.RefreshNames(unitId);
}

bool VictoryConditionConcrete::Count(Unit& unit)
{
    // True is returned just for a newly listed unit. TakeUnit relies on this to add a unit to its
    // total once, however often it is evaluated.
    if (IsCounted(unit)) return false;
    counted.Add(std::make_unique<UniqueIDThing>(unit.GetId(), unit.name));
    return true;
}

void VictoryConditionConcrete::BindMembers(TrackSet mask)
{
    // number is not bound, so changes to it are not carried by client updates or replay.
    BindList(subjects, m_tracker, mask, kSubjects);
    BindList(counted, m_tracker, mask, kCounted);
}

void VictoryConditionConcrete::WriteClientMembers(ClientDeltaWriter& d)
{
    d.Part(kSubjects, [this](ByteWriter& w, TrackSet mask) { subjects.WriteClientChanges(w, mask); });
    d.Part(kCounted, [this](ByteWriter& w, TrackSet mask) { counted.WriteClientChanges(w, mask); });
}

void VictoryConditionConcrete::ReadClientMembers(ClientDeltaReader& d)
{
    if (d.Has(kSubjects)) subjects.ReadClientChanges(d.In());
    if (d.Has(kCounted)) counted.ReadClientChanges(d.In());
}

bool VictoryConditionConcrete::RecordMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(kReplay, kSubjects)) subjects.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kCounted)) counted.Record(w);
    return w.ok();
}

bool VictoryConditionConcrete::PlaybackMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(kSubjects) && subjects.Playback(r, forward) != 0) return false;
    if (m_tracker.IsReceived(kCounted) && counted.Playback(r, forward) != 0) return false;
    return true;
}

// ---- unit damage ----

bool VictoryConditionUnitDamage::ReadLegacy(ByteReader& r)
{
    // The numbers wait in locals until both lists have been read, so a failure leaves them unset.
    const std::uint16_t n = r.u16(), p = r.u16(), c = r.u16();
    const std::uint8_t s = r.u8();
    r.u8();  // hostile: chose the kind
    if (!r.ok() || !subjects.ReadLegacy(r) || !counted.ReadLegacy(r)) return false;
    number.SetRaw(n);
    percent.SetRaw(p);
    countedNumber.SetRaw(c);
    state.SetRaw(s);
    return true;
}

bool VictoryConditionUnitDamage::Write(ByteWriter& w)
{
    if (!WriteConcrete(w)) return false;
    w.u16(percent);
    w.u16(countedNumber);
    return w.ok();
}

bool VictoryConditionUnitDamage::Read(ByteReader& r)
{
    if (!ReadConcrete(r)) return false;
    percent.SetRaw(r.u16());
    countedNumber.SetRaw(r.u16());
    return r.ok();
}

void VictoryConditionUnitDamage::SetPercentDamage(std::uint16_t p)
{
    // 100 is still accepted. Anything above is refused with a message, and the old value stays.
    if (p > 100) {
        PostGameMessage(victory::Text(kPercentTooHighText));
        return;
    }
    percent = p;
}

void VictoryConditionUnitDamage::BindMembers(TrackSet mask)
{
    VictoryConditionConcrete::BindMembers(mask);
    percent.Bind(&m_tracker, mask, kPercent);
    countedNumber.Bind(&m_tracker, mask, kCountedNumber);
}

void VictoryConditionUnitDamage::WriteClientMembers(ClientDeltaWriter& d)
{
    VictoryConditionConcrete::WriteClientMembers(d);
    d.Value(kPercent, percent);
    d.Value(kCountedNumber, countedNumber);
}

void VictoryConditionUnitDamage::ReadClientMembers(ClientDeltaReader& d)
{
    VictoryConditionConcrete::ReadClientMembers(d);
    d.Value(kPercent, percent);
    d.Value(kCountedNumber, countedNumber);
}

bool VictoryConditionUnitDamage::RecordMembers(ByteWriter& w)
{
    VictoryConditionConcrete::RecordMembers(w);
    if (m_tracker.IsMemberChanged(kReplay, kPercent)) percent.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kCountedNumber)) countedNumber.WriteChange(w);
    return w.ok();
}

bool VictoryConditionUnitDamage::PlaybackMembers(ByteReader& r, bool forward)
{
    if (!VictoryConditionConcrete::PlaybackMembers(r, forward)) return false;
    if (m_tracker.IsReceived(kPercent)) percent.ReadChange(r, forward);
    if (m_tracker.IsReceived(kCountedNumber)) countedNumber.ReadChange(r, forward);
    return r.ok();
}

// Adds the unit to the total if it is among the subjects, stands in the wanted relation to side
// and is damaged enough, and returns true when this brings the total to number. Damage and Protect
// share it and differ in the relation they ask for and the state they set.
bool VictoryConditionUnitDamage::TakeUnit(Unit* unit, std::uint16_t side, bool friendly)
{
    if (side == 0) {
        ReportNonfatalError(victory::Text(kSideZeroText));
        return false;
    }
    if (!unit || !subjects.AnyMatches(*unit)) return false;
    SideManager* sides = VictorySides();
    if (!sides) return false;
    const bool related = friendly ? sides->AreFriendly(side, unit->sideId) : sides->AreHostile(side, unit->sideId);
    // The threshold itself counts: with percent 50, a unit at 49 is passed over and one at 50 is
    // taken.
    if (!related || unit->GetDamagePercent() < percent) return false;
    if (!Count(*unit)) return false;
    // Kept apart from the counted list because TakeLoss adds losses to it that have no unit to
    // list.
    countedNumber.Add(1);
    return countedNumber >= number;
}

void VictoryConditionUnitDamage::TakeLoss(std::uint16_t classId, char letter, std::uint32_t count)
{
    const ClassIDThing probe(classId, letter);
    // Losses come by class and letter, not by unit, so they count only if subjects holds an equal
    // class entry.
    if (!subjects.ContainsEqual(probe)) return;
    countedNumber = static_cast<std::uint16_t>(countedNumber + count);
}

void VictoryConditionDamage::Evaluate(Unit* unit, std::uint16_t side)
{
    // Once met, the condition stays met. Side 0 goes on regardless, so that TakeUnit can report
    // the error.
    if (side != 0 && state == 1) return;
    if (TakeUnit(unit, side, false)) state = 1;
}

void VictoryConditionDamage::ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side,
                                        std::uint16_t lostSide)
{
    SideManager* sides = VictorySides();
    // Losses of sides that are not hostile are ignored, as are those that come after the condition
    // is met.
    if (state == 1 || !sides || !sides->AreHostile(side, lostSide)) return;
    TakeLoss(classId, letter, count);
    if (countedNumber >= number) state = 1;
}

void VictoryConditionProtect::Evaluate(Unit* unit, std::uint16_t side)
{
    // The reverse of Damage: state 0 is the final one, reached when enough friendly units have
    // been hurt.
    if (side != 0 && state == 0) return;
    if (TakeUnit(unit, side, true)) state = 0;
}

void VictoryConditionProtect::ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side,
                                         std::uint16_t lostSide)
{
    SideManager* sides = VictorySides();
    if (state == 0 || !sides || !sides->AreFriendly(side, lostSide)) return;
    TakeLoss(classId, letter, count);
    if (countedNumber >= number) state = 0;
}

void VictoryConditionDamage::Describe(std::ostream& out, const std::string& prefix) const
{
    DescribeBase(out, prefix);
    // From 100 percent on, a different text is chosen and the percentage is left out below.
    out << prefix << victory::Stripped(percent >= 100 ? 8061319 : 8061318) << number.Get()
        << victory::Text(number < 2 ? 8061321 : 8061320);
    if (percent < 100) out << " " << percent.Get() << victory::Text(8061322);
    out << victory::Text(8061323) << "\n";
    out << prefix << victory::Stripped(8061324) << "\n";
    subjects.Print(out, prefix + "    ");
}

void VictoryConditionProtect::Describe(std::ostream& out, const std::string& prefix) const
{
    DescribeBase(out, prefix);
    out << prefix << victory::Stripped(8061325) << number.Get() << victory::Text(number < 2 ? 8061327 : 8061326)
        << percent.Get() << victory::Text(8061328) << "\n";
    out << prefix << victory::Stripped(8061329) << "\n";
    subjects.Print(out, prefix + "    ");
}

// ---- composite ----

bool VictoryConditionComposite::Write(ByteWriter& w)
{
    if (!VictoryCondition::Write(w)) return false;
    w.u16(required);
    return children.Write(w);
}

bool VictoryConditionComposite::Read(ByteReader& r)
{
    if (!VictoryCondition::Read(r)) return false;
    required.SetRaw(r.u16());
    if (!r.ok()) return false;
    // Children are read into a temporary list first, so a bad record does not destroy the present
    // ones. Each is then taken out of it before being inserted, and so is never in both.
    ConditionList read;
    if (!read.Read(r)) return false;
    children.RemoveAll();
    while (VictoryCondition* c = read.First()) {
        read.Remove(c);
        children.Insert(c);
    }
    return true;
}

void VictoryConditionComposite::AddChild(std::unique_ptr<VictoryCondition> c)
{
    if (!c) return;
    const std::uint16_t id = children.NextFreeId();
    // An id of 0 means that none is free. The child is then not added and is destroyed with the
    // parameter.
    if (id == 0) return;
    c->SetId(id);
    children.Insert(std::move(c));
}

void VictoryConditionComposite::RefreshNames(std::uint16_t unitId)
{
    for (VictoryCondition* c = children.First(); c; c = ConditionList::Next(c)) c->RefreshNames(unitId);
}

void VictoryConditionComposite::Tally()
{
    std::uint32_t met = 0;
    for (VictoryCondition* c = children.First(); c; c = ConditionList::Next(c)) met += c->IsMet() ? 1 : 0;
    // Worked out anew each time, so a composite can also go back to unmet. With required 2 and
    // three children, two met ones give 1; required 0 is met even without children.
    state = met >= required ? 1 : 0;
}

void VictoryConditionComposite::ReportLoss(std::uint16_t classId, char letter, std::uint32_t count, std::uint16_t side,
                                           std::uint16_t lostSide)
{
    for (VictoryCondition* c = children.First(); c; c = ConditionList::Next(c))
        c->ReportLoss(classId, letter, count, side, lostSide);
    Tally();
}

void VictoryConditionComposite::Evaluate(Unit* unit, std::uint16_t side)
{
    // The children are not cut short once enough are met, since each keeps its own count, and the
    // tally must come after them.
    for (VictoryCondition* c = children.First(); c; c = ConditionList::Next(c)) c->Evaluate(unit, side);
    Tally();
}

void VictoryConditionComposite::Describe(std::ostream& out, const std::string& prefix) const
{
    const std::uint32_t n = required, count = children.Count();
    // When required equals the number of children, the heading says all of them. A lone child with
    // required 1 gets no heading or rules and prints as if the composite were not there, while 1
    // of 3 gets both.
    const bool allOf = n == count;
    if (allOf) {
        if (n > 1) {
            DescribeBase(out, prefix);
            out << prefix << "All Of:\n";
        }
    } else {
        DescribeBase(out, prefix);
        out << prefix << n << " of:\n";
    }
    const bool ruled = n > 1 || !allOf;
    const std::string childPrefix = ruled ? prefix + "|    " : prefix;
    if (ruled) out << prefix << "-----------------\n";
    for (VictoryCondition* c = children.First(); c; c = ConditionList::Next(c)) {
        // The joining text stands between children, not before the first, and depends on whether
        // all are needed.
        if (c != children.First()) out << prefix << victory::Stripped(allOf ? 8061261 : 8061270) << "\n";
        c->Describe(out, childPrefix);
    }
    if (ruled) out << prefix << "-----------------\n";
}

void VictoryConditionComposite::BindMembers(TrackSet mask)
{
    children.Tracker().SetParent(&m_tracker, mask, kChildren);
    children.ResetTracking(mask);
}

void VictoryConditionComposite::WriteClientMembers(ClientDeltaWriter& d)
{
    d.List(kChildren, children);
    // The list has a tracker of its own, so its marks for these channels are cleared here, after
    // it has been written.
    children.Tracker().Clear(d.Mask());
}

void VictoryConditionComposite::ReadClientMembers(ClientDeltaReader& d) { d.List(kChildren, children); }

bool VictoryConditionComposite::RecordMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(kReplay, kChildren)) children.Record(w);
    // The children's list leaves its marks to this owner.
    children.Tracker().Clear(kReplay);
    return w.ok();
}

bool VictoryConditionComposite::PlaybackMembers(ByteReader& r, bool forward)
{
    // This list's Playback returns true on success, unlike that of subjects and counted, where
    // success is 0.
    if (m_tracker.IsReceived(kChildren) && !children.Playback(r, forward)) return false;
    return true;
}

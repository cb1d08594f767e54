/*
 * Keeps account of attacks: records waiting to fire, weapons in flight at a target, and an
 * estimate of the damage that target takes. Lists are stored in a fixed field order, with older
 * file and replay layouts told apart by the session's versions, and are parsed into a temporary so
 * that a failed list read keeps the old one. PendingAttack and ActualAttack each hold two
 * snapshots, the state last recorded for replay and the state last sent to clients. Differences
 * from a snapshot are marked in the tracker, and a write on that channel brings the snapshot up to
 * date.
 */
#include "Arena/Components/Attacks.h"

#include <algorithm>
#include <cstdio>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/ResourceLoader.h"
#include "common/ClientDelta.h"

namespace {
// Without a session the answer is yes, so data read outside one is taken to have the newest
// layout.
bool FileAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= v;
}
bool Replaying()
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback;
}
// Unlike FileAtLeast, this is false without a session or outside playback. Code that negates it
// has to ask Replaying() too, as ActualAttack::Playback does.
bool ReplayAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback && s->replayFileVersion >= v;
}
bool SessionLoaded()
{
    const Session* s = CurrentSession();
    return !s || s->state == Session::kStateLoaded;
}
// The text up to its closing zero (the entry's bytes hold it), which would otherwise end the label there.
std::string Resource(std::uint32_t id) { return ResourceLoader::Load(id); }
// Clamps instead of wrapping: 70000 becomes 65535, where a plain cast would give 4464.
std::uint16_t Sat16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }
}  // namespace

namespace AttackStatus {
// Row order is the order in which FirstReason searches, not bit order, so moving a row changes
// which reason is named when several apply. Row 0 masks all the reason bits together.
const Row* Table()
{
    static const Row rows[kRows] = {
        {0x7FFF, "Attack OK"},
        {0x0001, "No Ammo Ready"},
        {0x0002, "Weapon Not Capable"},
        {0x0004, "Nuclear Release Not Granted"},
        {0x0008, "Target Altitude too high"},
        {0x0010, "Target Altitude too low"},
        {0x0200, "Not BOL Capable"},
        {0x0040, "Altitude too low"},
        {0x0020, "Altitude too high"},
        {0x0080, "Speed too high"},
        {0x0100, "Speed too low"},
        {0x1000, "Target Not Illuminated"},
        {0x2000, "Weapon Cannot Acquire Target"},
        {0x4000, "Firing location invalid"},
        {0x0800, "Target Too Close"},
        {0x0400, "Out Of Range"},
    };
    return rows;
}

const char* FirstReason(std::uint16_t status)
{
    // Starts at 1 because row 0 would match any reason. Status 0x0401 yields "No Ammo Ready",
    // whose row stands before the range row; a status with no listed bit yields null.
    for (int i = 1; i < kRows; ++i)
        if (status & Table()[i].bit) return Table()[i].name;
    return nullptr;
}
}  // namespace AttackStatus

// Order and widths are the format, 43 bytes a record, and Read has to follow them step by step.
// The pool pointer is left out, as an address means nothing to a reader.
void AttackRec::Write(ByteWriter& w) const
{
    w.u32(timeToImpact);
    w.u32(readyDelay);
    w.u16(attackerId);
    w.u16(guidingUnitId);
    w.u16(targetSensorId);
    w.u16(targetId);
    w.i32(aimLatitude);
    w.i32(aimLongitude);
    w.u16(mountId);
    w.u16(weaponEntryId);
    w.u16(weaponId);
    w.u8(quantity);
    w.u16(status);
    w.u16(damageValue);
    w.u32(weaponType);
    w.u16(interceptSpeed);
    w.u16(shotInterval);
}

void AttackRec::Read(ByteReader& r)
{
    timeToImpact = r.u32();
    readyDelay = r.u32();
    attackerId = r.u16();
    guidingUnitId = r.u16();
    targetSensorId = r.u16();
    targetId = r.u16();
    aimLatitude = r.i32();
    aimLongitude = r.i32();
    mountId = r.u16();
    weaponEntryId = r.u16();
    weaponId = r.u16();
    quantity = r.u8();
    status = r.u16();
    damageValue = r.u16();
    weaponType = r.u32();
    interceptSpeed = r.u16();
    // While a file older than 3.7 is still loading, a record ends after interceptSpeed, at 41
    // bytes. Taking two more would shift everything read after it.
    shotInterval = (FileAtLeast(FormatVersion(3, 7, 0, 0)) || SessionLoaded()) ? r.u16() : 0;
}

// Change detection rests on this comparison: a field added to Write but not here could change
// without being marked for replay or clients.
bool AttackRec::SameValues(const AttackRec& o) const
{
    return timeToImpact == o.timeToImpact && readyDelay == o.readyDelay && attackerId == o.attackerId &&
           guidingUnitId == o.guidingUnitId && targetSensorId == o.targetSensorId && targetId == o.targetId &&
           aimLatitude == o.aimLatitude && aimLongitude == o.aimLongitude && mountId == o.mountId &&
           weaponEntryId == o.weaponEntryId && weaponId == o.weaponId && quantity == o.quantity && status == o.status &&
           damageValue == o.damageValue && weaponType == o.weaponType && interceptSpeed == o.interceptSpeed &&
           shotInterval == o.shotInterval;
}

std::string AttackRec::Label() const
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w) return Resource(8061534).substr(0, 63);
    std::string prefix;
    // A clear status shows the quantity, such as "4 x ", or a resource text when it is 0; any
    // other shows its first reason. A status with no listed bit leaves the title alone.
    if (status == 0) {
        prefix = quantity > 0 ? std::to_string(quantity) + " x " : Resource(8061342);
    } else if (const char* reason = AttackStatus::FirstReason(status)) {
        prefix = std::string(reason) + " : ";
    }
    std::string s = prefix + w->FullTitle();
    if (s.size() > 63) s.resize(63);
    return s;
}

void WriteAttackRecList(ByteWriter& w, const std::vector<AttackRec>& list)
{
    if (!w.count16(list.size(), "attack records")) return;
    for (const AttackRec& a : list) a.Write(w);
}

bool ReadAttackRecList(ByteReader& r, std::vector<AttackRec>& list)
{
    const std::uint16_t n = r.u16();
    // The count is checked against the smallest record size before memory is taken for that many
    // records.
    if (!r.CheckCount(n, kAttackRecMinBytes, "attack records")) return false;
    std::vector<AttackRec> read(n);
    for (AttackRec& a : read) a.Read(r);
    if (!r.ok()) return false;
    list = std::move(read);
    return true;
}

PendingAttack::Totals PendingAttack::GetTotals() const
{
    Totals t;
    for (const AttackRec& a : attacks) {
        // Damage is per weapon: 4 missiles of value 45 add 180 points and 4 to the count. Other
        // weapons add points only.
        const std::uint32_t points = std::uint32_t{a.damageValue} * a.quantity;
        if (a.weaponType == WeaponKind::kMissile) {
            t.missileDamage += points;
            t.missileCount += a.quantity;
        } else {
            t.otherDamage += points;
        }
    }
    return t;
}

// Mount, entry and quantity identify the record; the target is not compared. The quantity passed
// has to be the one still in the list, and of equal records only the first goes.
bool PendingAttack::RemoveRecord(const AttackRec& rec)
{
    const auto it = std::find_if(attacks.begin(), attacks.end(), [&](const AttackRec& a) {
        return a.mountId == rec.mountId && a.weaponEntryId == rec.weaponEntryId && a.quantity == rec.quantity;
    });
    if (it == attacks.end()) return false;
    attacks.erase(it);
    return true;
}

std::uint32_t PendingAttack::WeaponsAllocated() const
{
    std::uint32_t n = 0;
    for (const AttackRec& a : attacks) n += a.quantity;
    return n;
}

void PendingAttack::Write(ByteWriter& w) const
{
    w.u16(GetId());
    WriteAttackRecList(w, attacks);
    w.u8(flag);
}

void PendingAttack::Read(ByteReader& r)
{
    const bool current = FileAtLeast(FormatVersion(3, 7, 0, 0));
    // Files before 3.7 hold no id here, so the object keeps its own; replays hold one whatever
    // their version.
    const std::uint16_t id = (current || Replaying()) ? r.u16() : GetId();
    std::vector<AttackRec> read;
    if (!ReadAttackRecList(r, read)) return;
    const std::uint8_t f = (current || ReplayAtLeast(FormatVersion(1, 0, 4, 0))) ? r.u8() : 0;
    if (!r.ok()) return;
    // Assigned only after the whole entry has been read, so a failure leaves id, attacks and flag
    // together in their old state.
    SetId(id);
    attacks = std::move(read);
    flag = f;
}

// A weapon already listed is returned as it is and not counted twice. The reference points into
// the vector, so it holds only until attackers next changes.
ActualAttackRec& ActualAttack::AddAttacker(std::uint16_t weaponId, const WeaponInfo& info)
{
    for (ActualAttackRec& a : attackers)
        if (a.id == weaponId) return a;
    ActualAttackRec a;
    a.id = weaponId;
    // Against an air target a weapon counts as 1 instead of its rating.
    a.value = airTarget ? 1 : info.rating;
    a.missile = info.missile;
    if (a.missile) {
        ++missileCount;
        missileDamage += a.value;
    } else {
        otherDamage += a.value;
    }
    attackers.push_back(a);
    return attackers.back();
}

void ActualAttack::RemoveAttacker(std::uint16_t weaponId)
{
    const auto it = std::find_if(attackers.begin(), attackers.end(), [&](const ActualAttackRec& a) { return a.id == weaponId; });
    if (it == attackers.end()) return;
    if (it->missile) {
        // The totals can be lower than the list implies, for instance after Read, which leaves
        // otherDamage at 0 until a recount. The clamps keep the unsigned totals from wrapping.
        missileDamage -= std::min<std::uint32_t>(missileDamage, it->value);
        missileCount -= std::min<std::uint32_t>(missileCount, 1);
    } else {
        otherDamage -= std::min<std::uint32_t>(otherDamage, it->value);
    }
    attackers.erase(it);
}

// Rebuilds the totals from the list and refreshes the missile marks. airTarget is set here but not
// cleared, and the values stored with the attackers stay as they are.
void ActualAttack::Recount(const WeaponLookup& lookup, bool airTargetNow)
{
    otherDamage = missileDamage = missileCount = 0;
    needsRecount = 0;
    if (airTargetNow) airTarget = 1;
    for (ActualAttackRec& a : attackers) {
        const WeaponInfo info = lookup ? lookup(a.id) : WeaponInfo{};
        if (!info.exists) {
            // A weapon that is not found counts as other damage for now, and the raised flag asks
            // for another recount.
            otherDamage += a.value;
            needsRecount = 1;
            continue;
        }
        a.missile = info.missile;
        if (a.missile) {
            ++missileCount;
            missileDamage += a.value;
        } else {
            otherDamage += a.value;
        }
    }
}

// Totals and missile marks are not written; Read raises needsRecount to have them rebuilt.
void ActualAttack::Write(ByteWriter& w) const
{
    w.u16(GetId());
    if (!w.count16(attackers.size(), "weapons in flight")) return;
    for (const ActualAttackRec& a : attackers) {
        w.u16(a.id);
        w.u16(a.value);
    }
    w.u8(airTarget);
}

void ActualAttack::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 4, "weapons in flight")) return;
    std::vector<ActualAttackRec> read(n);
    for (ActualAttackRec& a : read) {
        a.id = r.u16();
        a.value = r.u16();
    }
    std::uint8_t air = 0;
    std::uint32_t md = 0, mc = 0;
    // Newer data holds an air-target byte, files from 2.1.2 two 32-bit totals instead, and older
    // ones neither. The totals have to be consumed to stay in step with the stream, although a
    // recount replaces them.
    if (FileAtLeast(FormatVersion(3, 7, 0, 0)) || ReplayAtLeast(FormatVersion(1, 0, 4, 0))) {
        air = r.u8();
    } else if (FileAtLeast(FormatVersion(2, 1, 2, 0))) {
        md = r.u32();
        mc = r.u32();
    }
    if (!r.ok()) return;
    SetId(id);
    attackers = std::move(read);
    airTarget = air;
    missileDamage = md;
    missileCount = mc;
    otherDamage = 0;
    needsRecount = 1;
}

TargetRec::TargetRec(const ContactFacts& c)
{
    targetId = c.id;
    missilesAllocated = c.missilesEngaging;
    pointsAllocated = c.otherPointsEngaging;
    missilePoints = c.missilePointsEngaging;
    airTarget = c.category & 0x200C;
    underwaterTarget = c.category & 0x802;
    if (airTarget) {
        // An air target is done here, with pointsNeeded left at its default.
        missileThreshold = 2;
        return;
    }
    missileThreshold = std::max<std::uint16_t>(c.missileDefence, 1);
    std::uint32_t need = 0;
    if (c.identified) {
        // An identified contact without a damage capacity takes 500 if its category is 0.
        // Otherwise need stays 0 and the estimate by detection type or size takes over.
        need = c.damageCapacity != 0 ? c.damageCapacity : (c.category == 0 ? 500 : 0);
    } else if (c.category & 0x400) {
        need = 1000;
        missileThreshold = 8;
    }
    if (need == 0) {
        struct BySize {
            std::uint8_t size;
            std::uint16_t threshold, points;
        };
        static const BySize table[] = {{1, 0, 30}, {2, 1, 90}, {0, 2, 180}, {4, 2, 180}, {8, 4, 250}, {16, 8, 750}};
        if (c.detectionType == 4 || c.detectionType == 6) {
            missileThreshold = 2;
            need = 180;
        } else {
            // A match also replaces the missile threshold set above, even with 0 for size 1. A
            // size not in the table leaves need at 0.
            for (const BySize& b : table)
                if (b.size == c.size) {
                    missileThreshold = b.threshold;
                    need = b.points;
                }
        }
    }
    // Observed damage lowers the need: 250 becomes 187 for values 1 and 3, and 125 for 4 and 6.
    if (c.battleDamage == 1 || c.battleDamage == 3) need = need * 3 / 4;
    else if (c.battleDamage == 4 || c.battleDamage == 6) need /= 2;
    pointsNeeded = Sat16(need);
}

std::uint32_t TargetRec::EffectiveDamage() const
{
    // Missiles up to the threshold count for nothing and the rest at the average value: 400 points
    // over 10 missiles with a threshold of 4 give 400 / 10 * 6 = 240. Having more missiles than
    // the threshold also rules out a zero divisor.
    std::uint32_t e = pointsAllocated;
    if (missilesAllocated > missileThreshold)
        e += std::uint32_t{missilePoints} / missilesAllocated * (missilesAllocated - missileThreshold);
    return e;
}

void PoolAttackRecords(std::vector<VirtualMount>& pools, std::vector<AttackRec>& records)
{
    // Records keep pointers into pools, and each adds at most one pool, so reserving first means
    // no push_back below moves the elements. The pointers stop being valid if pools is reallocated
    // later.
    pools.reserve(pools.size() + records.size());
    for (AttackRec& a : records) {
        auto it = std::find_if(pools.begin(), pools.end(), [&](const VirtualMount& v) { return v.Matches(a); });
        if (it == pools.end()) {
            VirtualMount v;
            v.unitId = a.attackerId;
            v.mountId = a.mountId;
            v.weaponId = a.weaponId;
            // The record that opens a pool sets its count; later matches share it and add nothing.
            // Two matching records of 4 give a pool of 4, not 8.
            v.count = a.quantity;
            pools.push_back(v);
            it = pools.end() - 1;
        }
        a.quantity = 0;
        a.pool = &*it;
    }
}

// --- Change records ---------------------------------------------------------------------------------

namespace {
constexpr MemberChangeTracker::TrackSet kReplayChannel = MemberChangeTracker::kReplayChannel;

// Order matters: the same records in another order count as a difference.
bool SameRecords(const std::vector<AttackRec>& a, const std::vector<AttackRec>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].SameValues(b[i])) return false;
    return true;
}

void WriteInFlight(ByteWriter& w, const std::vector<ActualAttackRec>& list)
{
    if (!w.count16(list.size(), "weapons in flight")) return;
    for (const ActualAttackRec& a : list) {
        w.u16(a.id);
        w.u16(a.value);
    }
}

bool ReadInFlight(ByteReader& r, std::vector<ActualAttackRec>& list)
{
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 4, "weapons in flight")) return false;
    std::vector<ActualAttackRec> read(n);
    for (ActualAttackRec& a : read) {
        a.id = r.u16();
        a.value = r.u16();
    }
    if (!r.ok()) return false;
    list = std::move(read);
    return true;
}
}  // namespace

void PendingAttack::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    if (m_tracker.WordCount() < 1) m_tracker.Reset(1);
    m_trackMask |= mask;
    // Both snapshots start from the present list, so only later changes are marked.
    m_recorded = attacks;
    m_clientSent = attacks;
}

bool PendingAttack::DiffersFromRecorded() const { return !SameRecords(attacks, m_recorded); }

void PendingAttack::NoteChanges()
{
    if ((m_trackMask & kReplayChannel) && DiffersFromRecorded()) m_tracker.MarkChanged(kReplayChannel, 0);
}

void PendingAttack::NoteClientChanges(TrackSet mask)
{
    // The replay channel is masked out because it is compared with m_recorded, not with what the
    // clients last got.
    const TrackSet channels = m_trackMask & mask & ~kReplayChannel;
    if (channels && !SameRecords(attacks, m_clientSent)) ClientDeltaWriter::MarkForReceivers(m_tracker, channels, 0);
}

// Compares the lists as well as asking the tracker, because a difference is marked only once a
// Note method has run.
bool PendingAttack::IsChanged(TrackSet mask)
{
    return TreeListBase::IsChanged(mask) || ((mask & kReplayChannel) && m_trackMask != 0 && DiffersFromRecorded()) ||
           ((mask & m_trackMask & ~kReplayChannel) && !SameRecords(attacks, m_clientSent));
}

void PendingAttack::Record(ByteWriter& w)
{
    NoteChanges();
    m_tracker.WriteChangedBits(w, kReplayChannel);
    if (m_tracker.IsMemberChanged(kReplayChannel, 0)) {
        // The new and the old list both go out, so that playback can step forward or back.
        WriteAttackRecList(w, attacks);
        WriteAttackRecList(w, m_recorded);
        m_recorded = attacks;
    }
    m_tracker.Clear(kReplayChannel);
}

int PendingAttack::Playback(ByteReader& r, bool forward)
{
    if (m_tracker.WordCount() < 1) m_tracker.Reset(1);
    if (!m_tracker.ReadChangedBits(r)) return 0;
    if (m_tracker.IsReceived(0)) {
        std::vector<AttackRec> now, before;
        // Both lists are read although one is used; otherwise the next reader would start in the
        // middle of this record.
        if (!ReadAttackRecList(r, now) || !ReadAttackRecList(r, before)) return 0;
        attacks = forward ? std::move(now) : std::move(before);
    }
    m_tracker.Clear(kReplayChannel);
    // The snapshot follows the played state, or the step just played would show up as a fresh
    // change.
    m_recorded = attacks;
    return 0;
}

void ActualAttack::TakeValues(Recorded& r) const
{
    r.otherDamage = otherDamage;
    r.missileDamage = missileDamage;
    r.missileCount = missileCount;
    r.attackers = attackers;
}

// The missile mark is left out: a recount can change it, and the change records do not carry it.
bool ActualAttack::SameAttackers(const Recorded& r) const
{
    if (attackers.size() != r.attackers.size()) return false;
    for (std::size_t i = 0; i < attackers.size(); ++i)
        if (attackers[i].id != r.attackers[i].id || attackers[i].value != r.attackers[i].value) return false;
    return true;
}

void ActualAttack::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // Four members are tracked: 0 missile damage, 1 missile count, 2 the attackers, 3 other
    // damage. Marking, recording, playback and the client functions all rely on these numbers.
    if (m_tracker.WordCount() < 4) m_tracker.Reset(4);
    m_trackMask |= mask;
    TakeRecorded();
    TakeValues(m_clientSent);
}

void ActualAttack::NoteChanges() { MarkDifferences(m_recorded, m_trackMask & kReplayChannel); }

void ActualAttack::NoteClientChanges(TrackSet mask) { MarkDifferences(m_clientSent, m_trackMask & mask & ~kReplayChannel); }

void ActualAttack::MarkDifferences(const Recorded& r, TrackSet channels)
{
    if (channels == 0) return;
    // A client-only mark must not reach the replay channel of the words above.
    auto mark = [this, channels](std::uint32_t member) {
        if (channels & kReplayChannel) m_tracker.MarkChanged(channels, member);
        else ClientDeltaWriter::MarkForReceivers(m_tracker, channels, member);
    };
    if (missileDamage != r.missileDamage) mark(0);
    if (missileCount != r.missileCount) mark(1);
    if (!SameAttackers(r)) mark(2);
    if (otherDamage != r.otherDamage) mark(3);
}

bool ActualAttack::IsChanged(TrackSet mask)
{
    if (TreeListBase::IsChanged(mask)) return true;
    auto differs = [this](const Recorded& r) {
        return missileDamage != r.missileDamage || missileCount != r.missileCount || otherDamage != r.otherDamage ||
               !SameAttackers(r);
    };
    if ((mask & kReplayChannel) && m_trackMask != 0 && differs(m_recorded)) return true;
    return (mask & m_trackMask & ~kReplayChannel) && differs(m_clientSent);
}

void ActualAttack::Record(ByteWriter& w)
{
    NoteChanges();
    m_tracker.WriteChangedBits(w, kReplayChannel);
    auto changed = [this](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplayChannel, m); };
    Recorded& k = m_recorded;
    // The attackers go first, then members 0, 1 and 3; Playback takes them in the same order.
    if (changed(2)) {
        WriteInFlight(w, attackers);
        WriteInFlight(w, k.attackers);
    }
    // Writes the current total, then the last recorded one, and only then moves the snapshot on,
    // since the old value is needed for stepping back.
    auto pair = [&w](std::uint32_t now, std::uint32_t& last) {
        w.u32(now);
        w.u32(last);
        last = now;
    };
    if (changed(0)) pair(missileDamage, k.missileDamage);
    if (changed(1)) pair(missileCount, k.missileCount);
    if (changed(3)) pair(otherDamage, k.otherDamage);
    k.attackers = attackers;
    m_tracker.Clear(kReplayChannel);
}

int ActualAttack::Playback(ByteReader& r, bool forward)
{
    if (m_tracker.WordCount() < 4) m_tracker.Reset(4);
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [this](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(2)) {
        std::vector<ActualAttackRec> now, before;
        if (!ReadInFlight(r, now) || !ReadInFlight(r, before)) return 0;
        attackers = forward ? std::move(now) : std::move(before);
        // The missile marks are not stored: the totals are counted again on first use.
        needsRecount = 1;
    }
    auto pair = [&r, forward](std::uint32_t& value) {
        // Declarators are evaluated left to right, so the new value is read first, as Record wrote
        // it. A failed read leaves the total alone.
        const std::uint32_t now = r.u32(), before = r.u32();
        if (r.ok()) value = forward ? now : before;
    };
    if (received(0)) pair(missileDamage);
    if (received(1)) pair(missileCount);
    // Recordings before 1.0.4.0 carry no other damage.
    if (received(3) && !(Replaying() && !ReplayAtLeast(FormatVersion(1, 0, 4, 0)))) pair(otherDamage);
    m_tracker.Clear(kReplayChannel);
    TakeRecorded();
    return 0;
}

// ---- per-client change write ----

void PendingAttack::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // No bitmap: the attack records whole.
    WriteAttackRecList(w, attacks);
    // Only the channels in mask have been served, so only their marks are cleared.
    m_tracker.Clear(mask);
    // A write for no channel of ours (a replica image) sends nothing to the clients.
    if (mask & m_trackMask) m_clientSent = attacks;
}

void PendingAttack::ReadClientChanges(ByteReader& r)
{
    std::vector<AttackRec> read;
    // The stream holds the full list, which replaces the old one outright; if the read fails, the
    // old one stays.
    if (!ReadAttackRecList(r, read)) return;
    attacks = std::move(read);
}

void ActualAttack::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    if (io.Has(2)) {
        if (!ReadInFlight(r, attackers)) return;
        needsRecount = 1;
    }
    // The totals follow the attackers in the order WriteClientChanges uses: 0, 1, then 3.
    io.Value(0, missileDamage);
    io.Value(1, missileCount);
    io.Value(3, otherDamage);
}

void ActualAttack::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // Differences have to be marked before the bitmap goes out, since it tells the receiver which
    // parts follow.
    NoteClientChanges(mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    io.Part(2, [&](ByteWriter& out, std::uint32_t) { WriteInFlight(out, attackers); });
    io.Value(0, missileDamage);
    io.Value(1, missileCount);
    io.Value(3, otherDamage);
    io.Clear();
    // If mask names no bound channel, the snapshot stays, so the next write to the clients still
    // finds the difference.
    if (mask & m_trackMask) TakeValues(m_clientSent);
}

// The mission's attack cycle over one network: its free members plan attacks against the candidate
// targets, the weapons are allocated, and the allocated attacks leave in one launch order. Targets that
// could not be attacked are kept for closing in, or dropped.
#include <algorithm>
#include <utility>

#include "Arena/Arena.h"
#include "Arena/Components/Allocation.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/AttackEvents.h"
#include "MISSION/MissionRec.h"
#include "Map/Uncertain_Poly.h"
#include "Math/NavMath.h"
#include "navigation/Navigate.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;

// Falls back to the contact's location when the aim point is not valid.
LatLonPoint Where(const Contact& c)
{
    LatLonPoint p;
    c.GetAimPoint(p);
    if (!p.IsValid()) p = c.location;
    return p;
}

bool Holds(const std::vector<std::uint16_t>& ids, std::uint16_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
}  // namespace

// A mask of attack status bits that rule an attack out. Category bit 0x800 adds one more, giving
// 0x441f instead of 0x401f.
std::uint16_t MissionRec::PlanningOptions(std::uint32_t category)
{
    return static_cast<std::uint16_t>((category & 0x800) ? 0x401f | 0x0400 : 0x401f);
}

// Attacks with a non-zero status can still pass if none of their bits are in options: status
// 0x0400 passes a mask of 0x401f but not 0x441f. FilterAttack deals with those afterwards.
void MissionRec::PlanUnitAttacks(Unit& u, std::uint32_t category, std::uint16_t targetId, std::int32_t range, std::int32_t bearing,
                                 std::vector<AttackRec>& out, std::uint16_t options)
{
    AttackTarget t;
    t.targetType = category;
    t.contactId = targetId;
    t.range = range;
    t.bearing = bearing;
    std::vector<AttackRec> planned;
    u.CollectMountAttacks(t, planned);
    // The options name the reasons the mission will not accept.
    for (AttackRec& a : planned)
        if ((a.status & options) == 0) out.push_back(std::move(a));
}

// Runs one whole cycle on lists that are members of the mission: ReviewTargets fills attackList
// from candidateTargets, AssignFromAllocation settles it, and what remains leaves as one launch
// event. The order matters, since each step uses up what the one before it left.
void MissionRec::RunAttackCycle(Network& network)
{
    if (candidateTargets.empty()) return;
    // Units are appended without clearing first, so the cycle relies on the previous one having
    // emptied freeUnits at its end.
    for (IDRec* m = network.Members().First(); m; m = IDRecList::Next(m)) {
        const Rec* rec = units.Find(m->GetId());
        if (rec && !rec->isGroup) freeUnits.push_back(m->GetId());
    }
    ReviewTargets(network);
    attackMounts.clear();
    AssignFromAllocation(network);
    // The pools die with the cycle; the launch order keeps only the records.
    for (AttackRec& a : attackList) a.pool = nullptr;
    if (!attackList.empty()) ScheduleEvent(new LaunchAttackEvent(std::move(attackList)));
    // A vector that was moved from has no guaranteed content, so it is emptied explicitly.
    attackList.clear();
    candidateTargets.clear();
    attackMounts.clear();
    freeUnits.clear();
}

// Sorts the candidates three ways. Those being boarded, or with a unit in range, stay for
// allocation; attackable ones out of everybody's reach go to engagedTargets; lost, saturated or
// unattackable ones are dropped.
void MissionRec::ReviewTargets(Network& network)
{
    std::vector<TargetUnitRec> kept;
    for (TargetUnitRec& record : candidateTargets) {
        Contact* contact = network.FindContact(record.targetId);
        if (!contact) continue;
        const std::uint32_t c = contact->category;
        const std::uint16_t options = PlanningOptions(c);
        if (IsTargetSaturated(record, c)) continue;
        // A target this mission boards, or one this side is boarding or has taken, stays as it is.
        bool handled = false;
        if (parameters && parameters->HasProperty("Mission_Board") && ShouldBoard(record, c, handled, nullptr)) {
            LatLonPoint where = contact->location;
            // A contact known only as an area is measured from the area's reference point instead
            // of its location.
            if (const Uncertain_Poly* area = contact->Area()) where = area->ReferencePoint();
            IDRecList free;
            for (const std::uint16_t id : freeUnits) free.Insert(std::make_unique<IDRec>(id));
            // An id of 0 means no unit was found. The target then counts as handled only if
            // ShouldBoard set the flag itself.
            if (const std::uint16_t boarder = Nav2Game::GetNearestUnit(free, where)) {
                BeginBoarding(boarder, record.targetId, c);
                handled = true;
            }
        } else if (side && (Holds(side->beingBoarded, record.targetId) || Holds(side->takenOver, record.targetId))) {
            handled = true;
        }
        if (handled) {
            // Kept without any attack being planned against it.
            kept.push_back(std::move(record));
            continue;
        }
        const LatLonPoint at = Where(*contact);
        bool planned = false;
        for (const std::uint16_t unitId : freeUnits) {
            Unit* u = FindUnit(unitId);
            if (!u) continue;
            // The range grows to the farthest corner of the contact's area, so a unit qualifies
            // only if its weapons reach all the corners as well as the aim point.
            std::int32_t r = NavMath::RangeFromTo(at, u->location);
            if (const Uncertain_Poly* area = contact->Area())
                for (const LatLonPoint& p : area->VertexCopy()) r = std::max(r, NavMath::RangeFromTo(p, u->location));
            // A weapon range of 100 becomes 40900, so a target at 45000 is passed over for this
            // unit.
            if (static_cast<std::int32_t>(u->GetWeaponRange(c, 0)) * 409 < r) continue;
            std::vector<AttackRec> found;
            PlanUnitAttacks(*u, c, record.targetId, r, NavMath::BearingFromTo(u->location, at), found, options);
            // Set as soon as one unit is in range, even if it finds no attack. The target then
            // goes on to ResolveTargetAttacks, which has its own case for a record without
            // attacks.
            planned = true;
            for (AttackRec& a : found)
                if (FilterAttack(a, record)) attackList.push_back(std::move(a));
        }
        if (planned) kept.push_back(std::move(record));
        else if (IsAttackableType(*contact)) InsertTargetByPriority(std::move(record), engagedTargets);
    }
    candidateTargets = std::move(kept);
}

// Only a status of 0 lets the attack into the list. Attacks that can never work here, not capable
// or nuclear, are forgotten; others are stored with the target, so that ResolveTargetAttacks can
// act on the reason.
bool MissionRec::FilterAttack(AttackRec& attack, TargetUnitRec& target)
{
    if (attack.status == 0) return true;
    if (attack.status & (AttackStatus::kNotCapable | AttackStatus::kNuclear)) return false;
    target.attacks.push_back(attack);
    return false;
}

bool MissionRec::IsTargetSaturated(const TargetUnitRec& record, std::uint32_t category)
{
    // Bit 0x10 is ignored and the rest must match exactly, so 0x810 is treated as 0x800. With a
    // missileDefence of 2, targets of 0x8, 0x4 or 0x2000 are full at 4 missiles. Others are full
    // at 3, or once otherPoints covers damageCapacity.
    const std::uint32_t t = category & ~0x10u;
    if (t == 0x800 || t == 0x2) return record.missilesEngaging != 0;
    if (t == 0x8 || t == 0x4 || t == 0x2000) return record.missilesEngaging > record.missileDefence + 1;
    if (record.otherPoints >= record.damageCapacity) return true;
    return record.missilesEngaging > record.missileDefence;
}

// Applies the limits of IsTargetSaturated to a record filled afresh from the contact, with one
// exception further down. A null contact counts as saturated.
bool MissionRec::IsContactSaturated(Contact* contact)
{
    if (!contact) return true;
    TargetUnitRec record(contact->GetId());
    FillTargetRecord(contact->category, *contact, record);
    const std::uint32_t t = contact->category & ~0x10u;
    if (t == 0x800 || t == 0x2) return record.missilesEngaging >= 1;
    if (t == 0x8 || t == 0x4 || t == 0x2000) return record.missilesEngaging >= record.missileDefence + 2;
    const std::int32_t d = static_cast<std::int32_t>(record.damageCapacity) - record.otherPoints;
    if (d <= 0) return true;
    // With a capacity of 10 and 9 points already committed, the contact stays open however many
    // missiles are on their way.
    if (d == 1) return false;
    return record.missilesEngaging >= record.missileDefence + 1;
}

bool MissionRec::AllocateAttacks() { return AllocateWeaponsToTargets(attackList, attackMounts, true, AllowsRedundantAttacks()); }

// Splits the allocator's result: attacks that got weapons stay in attackList for launch, the rest
// return to their targets as material for ResolveTargetAttacks. If allocation fails, all attacks
// are taken off the list and nothing is launched; if there was nothing to allocate, a new plan is
// requested.
void MissionRec::AssignFromAllocation(Network& network)
{
    // Returns a pointer into candidateTargets, which therefore must not change size until the last
    // lookup is done.
    const auto candidate = [&](std::uint16_t id) -> TargetUnitRec* {
        for (TargetUnitRec& r : candidateTargets)
            if (r.targetId == id) return &r;
        return nullptr;
    };
    const bool ok = AllocateAttacks();
    if (ok) {
        std::vector<AttackRec> stay;
        for (AttackRec& a : attackList) {
            TargetUnitRec* target = candidate(a.targetId);
            if (!target) {
                stay.push_back(std::move(a));
                continue;
            }
            // No weapon was given to this attack, so it goes back to its target instead of into
            // the launch.
            if (a.quantity == 0) {
                target->attacks.push_back(std::move(a));
                continue;
            }
            target->missilesEngaging = static_cast<std::uint16_t>(target->missilesEngaging + a.quantity);
            target->allocated = 1;
            if (Contact* contact = network.FindContact(a.targetId)) {
                OnAttackAssigned(a.attackerId, true, contact, false);
                contact->engagementTallyA = static_cast<std::uint16_t>(contact->engagementTallyA + a.quantity);
                contact->engagementTallyC = static_cast<std::uint16_t>(contact->engagementTallyC + a.quantity * a.damageValue);
                // The contact is looked at again when the first weapon should arrive.
                if (a.timeToImpact != 0) {
                    const Arena* world = CurrentWorld();
                    const std::uint32_t now = world ? world->GameTime() : 0;
                    std::uint32_t& due = contactDue[contact->GetId()];
                    const std::uint32_t delay = due > now ? due - now : 0;
                    // Only an earlier arrival moves the time forward. At 1000 with a look due at
                    // 1300, an impact in 200 s makes it 1200, while one in 400 s leaves it at
                    // 1300. An entry just created holds 0 and is always set.
                    if (delay == 0 || delay > a.timeToImpact) due = now + a.timeToImpact;
                }
            }
            stay.push_back(std::move(a));
        }
        attackList = std::move(stay);
    } else if (!attackList.empty()) {
        for (AttackRec& a : attackList)
            if (TargetUnitRec* target = candidate(a.targetId)) target->attacks.push_back(std::move(a));
        attackList.clear();
    } else {
        flags.SetBits(kReplan);
    }
    // The candidate list ends here: each record either moves to engagedTargets in
    // ResolveTargetAttacks or is discarded with this local vector.
    std::vector<TargetUnitRec> records = std::move(candidateTargets);
    candidateTargets.clear();
    for (TargetUnitRec& record : records) {
        Contact* contact = network.FindContact(record.targetId);
        if (!contact) continue;
        contact->engagementTallyC = record.missilePoints;
        contact->engagementTallyB = record.otherPoints;
        ResolveTargetAttacks(record, contact->category, contact);
    }
}

// Turns the reasons why attacks failed into orders: close in, switch on radar, change altitude or
// wait. The record may be moved into engagedTargets, so the caller must not use it afterwards.
void MissionRec::ResolveTargetAttacks(TargetUnitRec& record, std::uint32_t category, Contact* contact)
{
    if (!contact) return;
    const bool hasParameters = static_cast<bool>(parameters);
    bool closeIn = false, waiting = false;
    for (const AttackRec& a : record.attacks) {
        if (a.status != 0) {
            // A contact whose category has no bits outside 0x2008 is never closed in on. For
            // others, closing in is allowed unless the parameters forbid it, and a mission without
            // parameters does not forbid it.
            if ((a.status & 0x2c00) && (category & ~0x2008u)) {
                if (!hasParameters || !parameters->HasProperty("Mission_DoNotCloseToAttack")) closeIn = IsAttackableType(*contact);
            }
            if (a.status & AttackStatus::kNotIlluminated) SetRadarActive(a.attackerId);
            if (a.status & (AttackStatus::kTooLow | AttackStatus::kTooHigh)) {
                if (Unit* attacker = FindUnit(a.attackerId)) {
                    double low = 0, high = 0;
                    attacker->GetAttackAltitudeRange(*contact, low, high);
                    // A unit that is too low climbs just to the lower edge of the attack band, one
                    // too high descends to the upper edge. If both bits are set, too low wins.
                    const double wanted = (a.status & AttackStatus::kTooLow) ? low : high;
                    // Skips the order when that altitude is already ordered, so repeated cycles
                    // don't issue it again.
                    if (wanted != attacker->GetOrderedAltitude()) SetUnitAltitude(*attacker, wanted);
                }
            }
        } else if (hasParameters && parameters->HasProperty("Mission_AttackWait") && !IsWaiting() && (category & targetTypes)) {
            // The attack itself is possible but the mission is told to hold; this also stops
            // closing in below.
            waiting = true;
            Rec* own = units.Find(a.attackerId);
            if (own && own->taskTarget == a.targetId) {
                // A grouped unit's task is changed on its group's record. One already at task 11
                // is left alone.
                Rec* changed = own->groupId != 0 ? units.Find(own->groupId) : own;
                if (changed && changed->task != 11) changed->SetTask(11, changed->taskTarget, changed->taskData);
            }
        }
    }
    // A target nobody could plan against is still followed if the mission asks for it, and a new
    // plan is requested.
    if (record.attacks.empty() && hasParameters && parameters->HasProperty("Mission_TrackUnengageableTarget")) {
        InsertTargetByPriority(std::move(record), engagedTargets);
        flags.SetBits(kReplan);
    } else if (closeIn && !record.allocated && contact->engaged == 0 && !waiting) {
        InsertTargetByPriority(std::move(record), engagedTargets);
    }
}

// Moves a unit that was joining or awaiting to the firing task and starts its emissions; a unit on
// another task only starts emissions, and a group record on another task is left as it is. Nothing
// happens while the mission is waiting.
void MissionRec::OnAttackAssigned(std::uint16_t unitId, bool clearReady, Contact* contact, bool airLaunch)
{
    if (IsWaiting()) return;
    Rec* rec = units.Find(unitId);
    Unit* u = FindUnit(unitId);
    if (!rec || !u) return;
    // Clears every flag except kEmissionsApplied. The cast is needed because ~ widens the value to
    // int.
    if (clearReady) rec->flags.ClearBits(static_cast<std::uint8_t>(~Rec::kEmissionsApplied));
    airLaunch = airLaunch && (u->TypeLetter() == 'P' || u->TypeLetter() == 'A');
    if (rec->task == Rec::kTaskJoin || rec->task == Rec::kTaskAwaiting) {
        // An aircraft launching for itself keeps its joining or awaiting task.
        if (airLaunch) return;
        rec->SetTask(Rec::kTaskFiring, contact ? contact->GetId() : 0, contact ? static_cast<std::uint32_t>(contact->category) : 0);
        rec->CancelPendingOrders();
        SetAircraftTargetRole(*u, contact ? static_cast<std::uint32_t>(contact->category) : 0);
        StartUnitEmissions(*rec);
    } else if (!rec->isGroup) {
        StartUnitEmissions(*rec);
    }
}

void MissionRec::SetAircraftTargetRole(Unit& u, std::uint32_t category)
{
    if (u.TypeLetter() != 'P' && u.TypeLetter() != 'A') return;
    // The first match decides, so the order counts: 0x200c includes bit 0x4, but that bit is
    // caught one step earlier and gives 8, leaving only 0x8 and 0x2000 to give 16. A category of 0
    // keeps the default.
    std::uint32_t role = 0x40000000;
    if (category & 0x1) role = 1;
    else if (category & 0x2) role = 2;
    else if (category & 0x4) role = 8;
    else if (category & 0x200c) role = 16;
    else if (category & 0x7e0) role = 4;
    u.SetAttackRole(role);
}

// ---- direct assignment of the attack list to one target (the kinds that commit without allocating) ----

namespace {
/// The attack records of the list that may still take a weapon for the target.
bool Usable(const AttackRec& a, std::uint16_t targetId) { return a.targetId == targetId && a.pool && a.pool->count > 0; }
}  // namespace

// Commits one weapon of the attack. The caller must have checked Usable, since the pool is reduced
// without a test, and must update the record's missile or damage totals itself. The returned time
// to impact lets callers keep the latest one.
std::uint32_t MissionRec::PickAttack(AttackRec& a, TargetUnitRec& record, Contact* contact, bool clearReady)
{
    --a.pool->count;
    ++a.quantity;
    record.allocated = 1;
    OnAttackAssigned(a.attackerId, clearReady, contact, a.attackerId == a.guidingUnitId);
    return a.timeToImpact;
}

// Assigns by shortest time to impact, missiles in the first pass and other weapons in the second,
// and returns the latest impact, or 0 if nothing was assigned.
std::uint32_t MissionRec::AssignAttacksByTime(TargetUnitRec& record, Contact* contact)
{
    if (attackList.empty()) return 0;
    // The most that may be picked: a defence of 1 with nothing engaging gives 3, and with 3
    // already engaging gives 0, which ends the call.
    std::int32_t n = static_cast<std::int32_t>(record.missileDefence) - record.missilesEngaging + 2;
    if (n < 1) return 0;
    std::uint32_t limit = 0x7fffffff, latest = 0;
    // Against an incoming weapon nothing slower than the weapon itself is any use.
    if (contact && (contact->category & 0x2008))
        if (Unit* u = FindUnit(contact->GetId()); u && u->TypeLetter() == 'W')
            if (const auto* w = dynamic_cast<Weapon*>(u); w && w->timeToGo != 0) limit = w->timeToGo;
    for (const bool missiles : {true, false}) {
        while (n > 0) {
            AttackRec* best = nullptr;
            for (AttackRec& a : attackList) {
                if (!Usable(a, record.targetId)) continue;
                const bool isMissile = (a.weaponType & WeaponKind::kMissile) != 0;
                // The second pass takes any record with a type bit besides the missile bit, so a
                // weapon with both kinds of bit is eligible in both passes.
                if (missiles ? !isMissile : (a.weaponType & ~WeaponKind::kMissile) == 0) continue;
                if (a.timeToImpact < limit && (!best || a.timeToImpact < best->timeToImpact)) best = &a;
            }
            if (!best) break;
            limit = best->timeToImpact;
            latest = std::max(latest, PickAttack(*best, record, contact, true));
            ++record.missilesEngaging;
            --n;
        }
    }
    return latest;
}

// Works by damage in three stages: bombs, rockets and guns first, missiles if those fall short,
// and torpedoes only if no missile is engaging. Returns the latest time to impact among the picks,
// or 0 without any.
std::uint32_t MissionRec::AssignAttacksByWeight(TargetUnitRec& record, Contact* contact)
{
    if (attackList.empty()) return 0;
    std::int32_t need = static_cast<std::int32_t>(record.damageCapacity) - record.otherPoints;
    if (need < 1) return 0;
    std::uint32_t latest = 0;
    const auto pick = [&](AttackRec& a) { latest = std::max(latest, PickAttack(a, record, contact, false)); };
    // Bombs, rockets and guns: the heaviest first until the target's capacity is met.
    std::int32_t sum = 0;
    // The same record can win repeatedly while its pool lasts. With a need of 6 and a heaviest
    // weapon of 4, two of them are taken, for a sum of 8.
    while (sum < need) {
        AttackRec* best = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & 0xe) && a.damageValue > 0 && (!best || a.damageValue > best->damageValue)) best = &a;
        if (!best) break;
        sum += best->damageValue;
        pick(*best);
    }
    // Held at 0xFFFF because the field has 16 bits and a larger sum would wrap to a small one.
    record.otherPoints = static_cast<std::uint16_t>(std::min<std::int32_t>(record.otherPoints + sum, 0xFFFF));
    if (sum >= need) return latest;
    // Missiles: the lightest that still reaches the threshold, which halves while none does.
    std::int32_t picks = static_cast<std::int32_t>(record.missileDefence) - record.missilesEngaging + 1;
    // For a capacity of 100 and missiles worth 30, the threshold falls from 100 to 50 to 25 before
    // one qualifies. It then stays at 25 for the remaining picks.
    std::uint32_t threshold = record.damageCapacity;
    while (picks > 0) {
        AttackRec* best = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & WeaponKind::kMissile) && a.damageValue >= threshold && a.damageValue < 15000 &&
                (!best || a.damageValue < best->damageValue))
                best = &a;
        if (!best) {
            // Zero gets a round of its own, which admits even weightless missiles; only after that
            // does the search give up.
            if (threshold == 0) break;
            threshold /= 2;
            continue;
        }
        pick(*best);
        ++record.missilesEngaging;
        --picks;
    }
    // This includes missiles that were engaging before the call, not just those picked above.
    if (record.missilesEngaging != 0) return latest;
    // Torpedoes, in list order.
    need = static_cast<std::int32_t>(record.damageCapacity) - record.otherPoints;
    // The need was worked out again because the first stage may have raised otherPoints.
    if (need < 1) return latest;
    sum = 0;
    while (sum < need) {
        AttackRec* first = nullptr;
        for (AttackRec& a : attackList)
            if (Usable(a, record.targetId) && (a.weaponType & WeaponKind::kTorpedo)) {
                first = &a;
                break;
            }
        if (!first) break;
        sum += first->damageValue;
        pick(*first);  // pools run dry, so weightless torpedoes end the loop too
    }
    record.otherPoints = static_cast<std::uint16_t>(std::min<std::int32_t>(record.otherPoints + sum, 0xFFFF));
    return latest;
}

// Commits the single fastest attack of any weapon kind. It is counted in missilesEngaging whatever
// the weapon, so a second call with the same record assigns nothing. Returns 0 if the target is
// already engaged or no attack is usable.
std::uint32_t MissionRec::AssignOneAttack(TargetUnitRec& record, Contact* contact)
{
    if (record.missilesEngaging != 0) return 0;
    AttackRec* best = nullptr;
    for (AttackRec& a : attackList)
        if (Usable(a, record.targetId) && a.timeToImpact < 0x7fffffff && (!best || a.timeToImpact < best->timeToImpact)) best = &a;
    if (!best) return 0;
    ++record.missilesEngaging;
    return PickAttack(*best, record, contact, true);
}

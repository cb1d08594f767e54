// Unit's attack operations: choosing stores (sonobuoys), firing pending attacks, point defence, the
// engagement bookkeeping with the network and the altitude band a unit can attack in.
#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>

#include "Arena/AfterActionLog.h"
#include "Arena/Components/AttackEvaluation.h"
#include "Arena/Components/MountFire.h"
#include "Arena/Components/Weapon.h"
#include "Arena/UserOptions.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitMovement.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Math/NavMath.h"
#include "common/DiagnosticHandlers.h"
#include "common/ResourceLoader.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"

namespace {
/// A sonobuoy's sensor level: the last sensor the weapon lists decides.
int SonobuoyLevel(const AnnexWeapon& w, std::uint32_t mode)
{
    // Each pass overwrites the level, so an unknown sensor id late in the list puts it back to 0.
    int level = 0;
    for (const AnnexArcEntry& e : w.sensors) {
        const AnnexSensor* s = FindAnnexSensor(e.id);
        const std::uint32_t kind = s ? s->sensorType : 0;
        // Possible results are 0, 2 or 15, plus one when searchType has 0x20. An active-only sonar
        // gives 2 when mode has 0x2 and 15 without it, hence 3 or 16 with the extra step.
        if (kind == static_cast<std::uint32_t>(SensorType::ActivePassiveSonar)) level = 2;
        else if (kind == static_cast<std::uint32_t>(SensorType::ActiveOnlySonar)) level = (mode & 0x2) ? 2 : 15;
        else level = 0;
        if (s && (s->searchType & 0x20)) ++level;
    }
    return level;
}
}  // namespace

// A yes/no answer: 1 as soon as CountWeapons finds anything for the target class, however many
// there are.
std::uint32_t Unit::GetSubmarineSearchMeans(std::uint32_t targetClass) const { return CountWeapons(targetClass) != 0 ? 1 : 0; }

// Walks the loaded sonobuoy entries of the mounts and keeps the best by level, then by count.
// Returns its weapon id, or 0 when none fits. The out pointers may be null and are written just on
// success, so test the return value before using them.
std::uint16_t Unit::FindSonobuoy(std::uint32_t mode, Unit** unit, Mount** mount, Mount::WeaponEntry** entry)
{
    const bool mostCapable = (mode & 0x20) != 0;
    const int least = static_cast<int>(mode & 0xF);
    // The starting level is also a bound, since a candidate must equal or beat it. With mode 0x2,
    // least is 2 and the bound 3, so levels 2 and 3 both qualify and 2 is preferred. With mode
    // 0x22 the comparison turns round: 3 can win, 2 cannot.
    int bestLevel = static_cast<int>(mode & 0xE) | 1;
    // The extreme start lets the first entry at the bound level win its tie. The most-capable
    // search then prefers the entry with the fewest left, the other search the one with the most.
    std::int64_t bestCount = mostCapable ? INT_MAX : INT_MIN;
    Mount* bestMount = nullptr;
    Mount::WeaponEntry* best = nullptr;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (Mount::WeaponEntry& e : m->weapons) {
            if (e.count == 0) continue;
            const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
            if (!w || w->weaponType != static_cast<std::uint32_t>(WeaponType::Sonobuoy)) continue;
            const int level = SonobuoyLevel(*w, mode);
            if (level < least) continue;
            bool wins;
            if (mostCapable) {
                // Bit 0x2 of the level must match the same bit of mode. With mode 0x20, level 15
                // has the bit and is skipped, while 16 lacks it and passes.
                if ((static_cast<std::uint32_t>(level) ^ mode) & 0x2) continue;
                wins = level > bestLevel || (level == bestLevel && e.count < bestCount);
            } else {
                wins = level < bestLevel || (level == bestLevel && e.count > bestCount);
            }
            if (!wins) continue;
            bestLevel = level;
            bestCount = e.count;
            bestMount = m;
            best = &e;
        }
    }
    if (!best) return 0;
    if (unit) *unit = this;
    if (mount) *mount = bestMount;
    if (entry) *entry = best;
    return best->weaponId;
}

namespace {
// 360 degrees at 245760 units each, the same factor that turns whole-degree courses into bearing
// units below.
constexpr std::int64_t kFullCircle = 88473600;

// A hook that is set here (checkLaunch, launch, plan or defend) replaces the built-in path for its
// step; an unset one leaves the built-in path in force.
const MountFiring& Firing() { return GetMountFiring(); }


/// The mount's engagement test: every entry of an operational mount offers its attack record, with the
/// reasons against it as status bits; records sharing a bit with the engagement mask are left out.
void PlanFromEntries(Unit& owner, Mount& m, const AttackTarget& t, std::vector<PendingAttack::AttackRec>& out)
{
    if (m.state != Mount::kStateOperational) return;
    EvaluationTarget target;
    target.mask = t.targetType;
    target.range = t.range;
    target.targetId = t.contactId;
    // Whole degrees become bearing units, so 90 turns into 22118400. A negative course or speed is
    // passed on as 0.
    target.course = t.course >= 0 ? t.course * 245760 : 0;
    target.speed = t.speed >= 0 ? t.speed : 0;
    target.position = LatLonPoint(t.latitude, t.longitude);
    for (const Mount::WeaponEntry& e : m.weapons) EvaluateAttack(e, target, out, m, owner.GetId(), t.mask);
}

/// The target a waiting record is checked against when it comes to fire.
struct LaunchTarget {
    std::uint32_t mask = 3;
    std::int64_t range = 0;
    std::int32_t course = 0;
    std::int32_t speed = 0;
};

/// Whether the record may fire now: the weapon still reaches and can engage the target, and the shooter
/// can launch it (its quantity may be cut to what the entry has free).
bool CheckLaunch(Unit& owner, Mount& m, PendingAttack::AttackRec& r, LaunchTarget t)
{
    if (Firing().checkLaunch) return Firing().checkLaunch(owner, m, r);
    const Mount::WeaponEntry* e = m.FindWeapon(r.weaponEntryId);
    if (!e || e->count == 0) return false;
    const std::uint32_t flags = RecheckAttack(*e, t.mask, t.range, r, t.course, t.speed, m);
    // Both bits must be set and no others, so a single extra flag holds the shot back. The
    // quantity is tested last because the recheck may have cut it to 0.
    return flags == (kRecheckReach | kRecheckLaunch) && r.quantity > 0;
}

/// Weapons that left the mount; `finished` when nothing more can come of the record (an installed
/// launch that fires nothing is finished).
std::uint16_t Launch(Unit& owner, Mount& m, PendingAttack::AttackRec& r, bool& finished)
{
    if (Firing().launch) {
        const std::uint16_t n = Firing().launch(owner, m, r);
        finished = n == 0;
        return n;
    }
    // A torpedo that cannot run ends its record without firing: only what left the entry counts.
    const Mount::WeaponEntry* e = m.FindWeapon(r.weaponEntryId);
    // Count and quantity are noted before firing, because the result is worked out from how far
    // each has fallen afterwards.
    const std::uint32_t countBefore = e ? e->count : 0;
    const std::uint8_t before = r.quantity;
    finished = m.FireAttack(r);
    // Looked up afresh, so nothing depends on the earlier pointer surviving FireAttack.
    e = m.FindWeapon(r.weaponEntryId);
    if (!e || e->count >= countBefore) return 0;
    // The number fired is the drop in the record's quantity: 4 before and 1 after gives 3.
    return static_cast<std::uint16_t>(before - r.quantity);
}

// A unit that is not a Weapon, or has no class record, still counts as existing, but as a
// non-missile with rating 0.
ActualAttack::WeaponInfo WeaponFacts(const Unit& weapon)
{
    ActualAttack::WeaponInfo info;
    info.exists = true;
    const auto* wu = dynamic_cast<const Weapon*>(&weapon);
    const AnnexWeapon* rec = wu ? wu->ClassRecord() : nullptr;
    info.missile = rec && rec->weaponType == WeaponKind::kMissile;
    info.rating = rec ? rec->GetWarheadRating() : 0;
    return info;
}

/// A weapon unit in flight as the attack totals count it; a gone one answers `exists` false.
ActualAttack::WeaponInfo WeaponFacts(std::uint16_t id)
{
    const Unit* u = FindUnit(id);
    return u ? WeaponFacts(*u) : ActualAttack::WeaponInfo{};
}

std::string Label(Unit& u)
{
    std::string s = u.GetDataBlockLabel();
    return s + " " + u.name.substr(0, 32) + ".";
}
}  // namespace

// Takes over the caller's records, tries to fire each one, and hands back those that still wait.
// Each record ends in one of three ways: fully fired, put back with what is left, or dropped with
// its directors released. Without a network it returns at once and the records stay as they were.
void Unit::ProcessPendingAttacks(std::vector<PendingAttack::AttackRec>& records)
{
    Network* net = FindNetwork(networkId);
    if (!net) return;
    std::vector<PendingAttack::AttackRec> returned;
    std::vector<PendingAttack::AttackRec> work;
    work.swap(records);
    // Grouped by target, each group in list order.
    std::vector<std::uint16_t> targets;
    for (const PendingAttack::AttackRec& r : work)
        if (std::find(targets.begin(), targets.end(), r.targetId) == targets.end()) targets.push_back(r.targetId);
    for (std::uint16_t target : targets) {
        Contact* c = net->FindContact(target);
        LatLonPoint aim;
        std::uint32_t targetType = 3;
        if (c) aim = c->location;
        if (c) targetType = c->category;
        for (PendingAttack::AttackRec& r : work) {
            if (r.targetId != target) continue;
            if (c) {
                r.aimLatitude = aim.latitude;
                r.aimLongitude = aim.longitude;
            } else {
                // With no contact to follow, the record's own stored aim point is used. It is read
                // again for each record, so records in one group may aim at different points.
                aim = LatLonPoint(r.aimLatitude, r.aimLongitude);
            }
            RangeBearing rb;
            NavMath::RangeAndBearing(location, aim, rb);
            Mount* m = mounts.Find(r.mountId);
            const AnnexWeapon* w = nullptr;
            if (m) {
                if (const Mount::WeaponEntry* e = m->FindWeapon(r.weaponEntryId)) w = FindAnnexWeapon(e->weaponId);
            }
            // A negative launch course means none has been chosen yet. It is filled with the
            // direct bearing for target types with 0x4 and for weapon type 16; a course already
            // set is kept.
            if (r.launchCourse < 0 && ((targetType & 0x4) || (w && w->weaponType == 16))) r.launchCourse = rb.bearing;
            const PendingAttack::AttackRec held = r;
            // The record leaves the pending list before any launch attempt, and what must wait is
            // added again below. Skipping this would leave the old record beside the re-added
            // remainder.
            RemovePendingAttack(held);
            // A record whose target has left the world (sunk, shot down) is dropped, not fired again
            // at the contact it left behind.
            const Unit* aimed = r.targetId != 0 ? FindUnit(r.targetId) : nullptr;
            // Target id 0 means the record has no target unit, so it cannot count as gone.
            const bool targetGone = r.targetId != 0 && (!aimed || aimed->IsRemoved());
            const bool fireable = (!c || !(c->damageFlags & 0x18)) && !targetGone;
            LaunchTarget lt;
            lt.mask = targetType;
            lt.range = rb.range;
            if (c) {
                // The contact holds whole degrees while the launch check takes bearing units.
                // Without a contact, course and speed stay 0.
                lt.course = static_cast<std::int32_t>(c->course.Get()) * 245760;
                lt.speed = c->speed.Get();
            }
            if (m && fireable && CheckLaunch(*this, *m, r, lt)) {
                // Launch works on a copy, so r.quantity keeps the amount the check allowed and can
                // be compared with the number fired.
                PendingAttack::AttackRec left = r;
                bool finished = false;
                const std::uint16_t n = Launch(*this, *m, left, finished);
                if (n >= r.quantity) {
                    net->RecountEngagements(target);
                    // A mount whose whole capacity is free again has nothing left loaded, so it is
                    // reloaded now. Mounts with capacity 0 are left out.
                    if (m->capacity > 0 && m->freeCapacity == m->capacity) ReloadMount(*m);
                    continue;
                }
                // A record waiting for ready shots or an intercept stays; one whose contact is gone does not.
                if (n > 0 || (!finished && (c || r.targetId == 0))) {
                    // The remainder is computed here rather than taken from what Launch left in
                    // the copy: 4 ordered and 1 fired puts back 3, and none fired puts back all 4.
                    left.quantity = static_cast<std::uint8_t>(r.quantity - n);
                    if (AddPendingAttack(left)) {
                        returned.push_back(left);
                    } else {
                        ReportError("Failed to re-add a Pending Attack that was incompletely launched!");
                    }
                    continue;
                }
            }
            // Reached by records that are given up, never by those fired or put back. One director
            // count is released per weapon in the record, so a quantity of 3 releases three.
            if (r.sensorId != 0) {
                if (Sensor* s = sensors.Find(r.sensorId))
                    for (std::uint16_t i = 0; i < r.quantity; ++i) s->ReleaseDirectorCount(target);
            }
        }
    }
    // The caller ends up with exactly the records that were accepted back into the pending list.
    records = std::move(returned);
    SetWeaponDisplayRing(2);
    SetWeaponDisplayRing(4);
    SetWeaponDisplayRing(8);
    SetWeaponDisplayRing(1);
}

// Completes the target's data, then lets each mount append its attack records to out. The target
// is taken by value, so filling it in does not touch the caller's copy. Without a network nothing
// is appended.
void Unit::CollectMountAttacks(AttackTarget t, std::vector<PendingAttack::AttackRec>& out)
{
    Network* net = FindNetwork(networkId);
    if (!net) return;
    Contact* c = t.contactId != 0 ? net->FindContact(t.contactId) : nullptr;
    if (c) {
        t.latitude = c->location.latitude;
        t.longitude = c->location.longitude;
        t.course = c->course;
        t.speed = c->speed;
        RangeBearing rb;
        NavMath::RangeAndBearing(location, c->location, rb);
        // Range and bearing from the caller are overwritten when a contact is known, so they
        // matter just for targets without one.
        t.range = rb.range;
        t.bearing = rb.bearing;
    } else {
        // Without a contact the position is derived the other way round, from the caller's range
        // and bearing measured from this unit.
        LatLonPoint p;
        NavMath::PointAtRangeBearing(t.range, p, location, t.bearing);
        t.latitude = p.latitude;
        t.longitude = p.longitude;
    }
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (Firing().plan) Firing().plan(*this, *m, t, out);
        else PlanFromEntries(*this, *m, t, out);
    }
}

// Tries the mounts in turn until one scores, and returns that number. If none does, it looks for
// the strongest decoy instead. The three decoy levels are both input and output: a mount's
// engagement can change them, and a sensor can only raise them.
std::uint32_t Unit::PointDefense(Unit& weapon, std::uint32_t& ecm, std::uint32_t& acoustic, std::uint32_t& ircm)
{
    // Logging needs the side's AALog option and ShowPointDefense together; verbose and brief
    // merely change how much is written.
    const bool logging = UserOptionOnForSide(UserOptionId::AALog, sideId) && UserOptionOn(UserOptionId::ShowPointDefense);
    const bool verbose = UserOptionOn(UserOptionId::ExtraVerbosePointDefense);
    const bool brief = UserOptionOn(UserOptionId::ExtraShortPointDefense);
    std::ostringstream log;
    if (logging) {
        log << "++++++++\n";
        if (verbose) {
            log << "+ Starting Point Defense Calculations.\n+ Defending Unit is " << Label(*this) << "\n+ Target weapon is "
                << Label(weapon) << "\n";
        } else if (brief) {
            log << "+ Point Defense\n";
        }
    }
    // The weapon as seen from the unit (the reverse of the bearing from the weapon would put the
    // point and the arc on the far side of the ship).
    RangeBearing rb;
    NavMath::RangeAndBearing(location, weapon.location, rb);
    AttackTarget t;
    t.targetType = static_cast<std::uint32_t>(weapon.GetTargetType());
    t.contactId = weapon.GetId();
    t.range = rb.range;
    t.bearing = rb.bearing;
    // 31 covers the five lowest status bits, so records carrying any of those reasons are left out
    // by the built-in planning.
    t.mask = 31;
    std::vector<PendingAttack::AttackRec> engagements;
    CollectMountAttacks(t, engagements);
    std::uint32_t result = 0, total = 0;
    int arc = -1;
    Network* net = FindNetwork(networkId);
    for (const PendingAttack::AttackRec& r : engagements) {
        // Once a mount has scored, the remaining records are skipped. Of the low sixteen bits,
        // 0xDBFF leaves out 0x0400 and 0x2000, so a record with just those may still fire.
        if (result != 0 || ((r.status | r.attackFlags) & 0xDBFF)) continue;
        Mount* m = mounts.Find(r.mountId);
        // The incoming weapon must be a contact on the network, unless the mount has flag 0x4 and
        // can act without one.
        if (!m || !((net && net->FindContact(weapon.GetId())) || (m->mountFlags & 0x4))) continue;
        // The arc is the same for all mounts, so it is worked out once, when the first usable
        // record turns up; -1 means not yet done.
        if (arc < 0) {
            // The bearing from the weapon, seen from the bow.
            const std::int64_t rel = static_cast<std::int64_t>(rb.bearing) - static_cast<std::int64_t>(GetCourse());
            arc = ArcOfRelativeBearing(static_cast<std::int32_t>(rel % kFullCircle));
        }
        std::uint32_t n = 0;
        if (Firing().defend) {
            n = Firing().defend(*this, *m, weapon, static_cast<std::uint16_t>(arc));
        } else {
            // The engagement works on its own copy of the record and on signed decoy levels. They
            // are read back afterwards, with anything below zero becoming 0. The hook path leaves
            // the caller's levels alone.
            PointDefenceEngagement g;
            g.record = r;
            g.record.targetId = weapon.GetId();
            g.emDecoy = static_cast<int>(ecm);
            g.acousticDecoy = static_cast<int>(acoustic);
            g.irDecoy = static_cast<int>(ircm);
            m->FirePointDefense(g, static_cast<std::uint16_t>(arc));
            n = g.hits;
            ecm = static_cast<std::uint32_t>(std::max(g.emDecoy, 0));
            acoustic = static_cast<std::uint32_t>(std::max(g.acousticDecoy, 0));
            ircm = static_cast<std::uint32_t>(std::max(g.irDecoy, 0));
            if (logging) log << g.log;
        }
        result = n;
        total += n;
        if (logging && verbose) log << "+ Number Shot Down by Mount " << m->GetId() << " was " << n << "\n";
    }
    // Decoys are considered just when no mount shot the weapon down.
    if (result == 0) {
        // Missiles (1) meet jammers and flares, torpedoes (16) acoustic countermeasures.
        const auto* w = dynamic_cast<const Weapon*>(&weapon);
        const std::uint32_t guidance = w ? w->weaponType : weapon.GetWeaponType();
        struct Band { std::uint32_t mask; std::uint32_t* out; const char* intro; std::uint32_t text; const char* missing; };
        const Band bands[] = {
            {0xFFF, &ecm, "+ (Defensive ECM Effective at -", 8061482, "--Unable to load UNIT_POINT_DEFENSE_ECM_MSG_END resource"},
            {0x300000, &ircm, "+ (Defensive IRCM Effective at -", 8061483, "--Unable to load UNIT_POINT_DEFENSE_IRCM_MSG_END resource"},
            {0x1F000000, &acoustic, "+ (Acoustic CM Effective at -", 8061484, "--Unable to load UNIT_POINT_DEFENSE_ACM_MSG_END resource"},
        };
        for (const Band& b : bands) {
            // The acoustic band answers guidance 16, the other two answer guidance 1, so any other
            // weapon type meets no decoy here.
            const bool applies = b.mask == 0x1F000000 ? guidance == 16 : guidance == 1;
            if (!applies) continue;
            for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
                // A sensor counts when its type code is 7, it is undamaged enough, and its
                // frequency shares a bit with the band.
                if (s->typeCode != 7 || s->IsDamagedOrWorse() || !(s->illuminateFrequency & b.mask)) continue;
                const std::uint32_t level = s->illuminateSignal;
                // Keeps the highest level below 100: starting from 20, sensors of 35, 30 and 120
                // leave 35. Equal or weaker ones are skipped and so are not logged either.
                if (level >= 100 || level <= *b.out) continue;
                *b.out = level;
                if (!logging) continue;
                const AnnexSensor* rec = FindAnnexSensor(s->annexId);
                const std::string name = rec ? rec->name : std::string();
                if (brief) log << b.intro << level << "% ) : " << name << "\n";
                // The text up to its zero byte; Load takes no reference that would need a Free.
                const std::string text = ResourceLoader::Load(b.text);
                log << "+ " << (!text.empty() ? (name + " " + text).substr(0, 64) : std::string(b.missing)) << "\n";
            }
        }
    }
    if (logging) {
        log << "+ Total shot down: " << total << "\n+++++++++\n";
        LogAfterActionStream(log);
    }
    return result;
}

// The base answer ignores weapon and flags and clears reasons, so a caller never reads a stale
// value.
std::int32_t Unit::GetEvasion(std::uint32_t, bool, std::uint32_t& reasons)
{
    reasons = 0;
    return GetBaseEvasion();
}

// Adds a bonus for each condition met and records it as a bit in reasons. From 0, speed 1200, a
// low band without flag 0x4000 and radar signature -150 give 10 + 40 + 10 = 60, with reasons 1 | 4
// | 8 = 13.
std::int32_t Unit::AddEvasionModifiers(std::int32_t value, std::uint32_t attackFlags, std::uint32_t& reasons)
{
    reasons = 0;
    if (speed.Get() >= 1000) {
        value += 10;
        reasons |= 1;
    }
    // The position's band (below 31 m over water, 101 m over land), not the engine band plug-ins see.
    if (Q7Position::GetAltitudeBand() < 8) {
        // Skimming the sea: a weapon made for low targets is fooled less.
        const bool capable = (attackFlags & 0x4000) != 0;
        value += capable ? 10 : 40;
        reasons |= capable ? 2 : 4;
    }
    const std::int16_t radar = GetRadarSignature(0, 0);
    // The stronger limit is tested first, so a signature of -250 earns 20 and not 20 plus 10.
    if (radar <= -200) {
        value += 20;
        reasons |= 16;
    } else if (radar <= -100) {
        value += 10;
        reasons |= 8;
    }
    return value;
}

// Books a weapon in flight under its target, creating the entry for the first attacker. The
// contact's engagement figures are recounted last, when the new attacker is already included.
void Unit::AddActualAttack(Unit& weapon)
{
    const std::uint16_t target = weapon.targetId;
    ActualAttack* a = actualAttacks.Find(target);
    if (!a) {
        a = actualAttacks.Insert(std::make_unique<ActualAttack>(target));
        // Set once, when the entry is created; a target that cannot be found leaves the default.
        if (Unit* t = FindUnit(target)) a->airTarget = (t->GetCategory() & 0x200C) ? 1 : 0;
    }
    a->AddAttacker(weapon.GetId(), WeaponFacts(weapon));
    if (Network* net = FindNetwork(networkId)) net->RecountEngagements(target);
}

// Finds the entry by the weapon's present targetId, so call it before that id changes, or the
// weapon stays booked under the old target.
void Unit::RemoveActualAttack(Unit& weapon)
{
    const std::uint16_t target = weapon.targetId;
    ActualAttack* a = actualAttacks.Find(target);
    if (!a) return;
    a->RemoveAttacker(weapon.GetId());
    // An entry without attackers is removed before the recount, so the recount no longer sees it.
    if (a->attackers.empty()) actualAttacks.Erase(a);
    if (Network* net = FindNetwork(networkId)) net->RecountEngagements(target);
}

// Adds this unit's pending and in-flight weapons to the tallies the contact already holds. Nothing
// is reset here, so several units can add up on one contact, and a second call for the same unit
// counts it twice.
void Unit::CountEngagements(Contact& c)
{
    // Missiles engaging, their damage points and every other weapon's points: what the next allocation
    // starts from, so a second order does not repeat the first.
    std::uint32_t missiles = 0, missileDamage = 0, otherDamage = 0;
    if (const PendingAttack* p = pendingAttacks.Find(c.GetId())) {
        const PendingAttack::Totals t = p->GetTotals();
        missiles += t.missileCount;
        missileDamage += t.missileDamage;
        otherDamage += t.otherDamage;
    }
    if (ActualAttack* a = actualAttacks.Find(c.GetId())) {
        // The stored totals are refreshed on demand, looking up each attacker by id so that
        // weapons already gone can be recognised.
        if (a->needsRecount) {
            Unit* target = FindUnit(a->GetId());
            a->Recount([](std::uint16_t id) { return WeaponFacts(id); }, target && (target->GetCategory() & 0x200C));
        }
        missiles += a->missileCount;
        missileDamage += a->missileDamage;
        otherDamage += a->otherDamage;
    }
    auto add = [](Datatype<std::uint16_t>& d, std::uint32_t n) {
        // Tallies stop at 65535 instead of wrapping: 65000 plus 1000 gives 65535.
        d = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, d + n));
    };
    add(c.engagementTallyA, missiles);
    add(c.engagementTallyB, missileDamage);
    add(c.engagementTallyC, otherDamage);
    // Missiles count here by number and other weapons by damage points. The flag is set but not
    // cleared.
    if (!c.engaged && otherDamage + missiles > 0) c.engaged = 1;
}

// Appends one item per weapon entry in the magazines, not the mounts, and includes entries whose
// count is 0. Items hold ids and copied numbers rather than pointers.
void Unit::CollectVirtualMounts(std::vector<VirtualMount>& list)
{
    for (Mount* m = magazines.First(); m; m = IDListOf<Mount>::Next(m))
        for (const Mount::WeaponEntry& e : m->weapons)
        {
            VirtualMount v;
            v.unitId = GetId();
            v.mountId = m->GetId();
            v.weaponId = e.weaponId;
            v.count = e.count;
            v.allocated = e.reservedCount;
            list.push_back(v);
        }
}

// Tells whether the target altitude limits are measured from the launcher. With valid intercept
// data flag 0x800000 decides; otherwise weapon types 32 and 64 are the exceptions.
bool Unit::HasRelativeTargetAltitudes(const AnnexWeapon& w)
{
    if (w.intercept.valid) return (w.weaponFlags & 0x800000) != 0;
    return w.weaponType != 32 && w.weaponType != 64;
}

namespace {
/// The loaded weapon with the highest attack priority against the types, null when none.
const AnnexWeapon* BestAttackWeapon(Unit& u, std::uint32_t types)
{
    const AnnexWeapon* best = nullptr;
    std::uint16_t bestRating = 0;
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        for (const Mount::WeaponEntry& e : m->weapons) {
            if (e.count == 0) continue;
            const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
            if (!w) continue;
            // Weapon type 2048 is treated as legal against type 16 even if its own list lacks that
            // bit.
            const std::uint32_t legal = w->legalTargets | (w->weaponType == 2048 ? 16u : 0u);
            if (!(legal & types)) continue;
            const std::uint16_t rating = w->GetTargetRating(types);
            // The first legal weapon is accepted even with rating 0; after that a higher rating is
            // needed, so ties keep the earlier one.
            if (!best || rating > bestRating) {
                best = w;
                bestRating = rating;
            }
        }
    }
    return best;
}

// Limits are stored in tens of metres, and a maximum of 0 sets no ceiling. A range of 0 to 12000
// with limits 30 and 900 becomes 300 to 9000. If the two ranges do not overlap, low ends up above
// high.
void Narrow(const AnnexWeapon& w, double& low, double& high)
{
    const double top = w.maxLaunchAltitude_10m * 10 > 0 ? w.maxLaunchAltitude_10m * 10 : high;
    const double bottom = w.minLaunchAltitude_10m * 10;
    low = std::max(low, bottom);
    high = std::min(high, top);
}
}  // namespace

// With no suitable loaded weapon the unit's own performance range stands unchanged.
void Unit::GetAttackAltitudeRangeFor(std::uint32_t types, double& low, double& high)
{
    GetPerformanceRange(1, low, high);
    if (const AnnexWeapon* w = BestAttackWeapon(*this, types)) Narrow(*w, low, high);
}

void Unit::GetAttackAltitudeRange(Contact& c, double& low, double& high)
{
    GetPerformanceRange(1, low, high);
    const AnnexWeapon* w = BestAttackWeapon(*this, c.category);
    if (!w) return;
    Narrow(*w, low, high);
    // Limits relative to the launcher become altitudes for this unit. For a target at 8000 with
    // limits 100 and 300, the unit must be between 5000 and 7000.
    if (HasRelativeTargetAltitudes(*w)) {
        // The target's altitude less the weapon's launch-height limits.
        low = std::max(low, c.altitude - w->maxTargetAltitude_10m * 10);
        // A minimum of 0 means no limit, so the ceiling is left as it is.
        if (w->minTargetAltitude_10m != 0) high = std::min(high, c.altitude - w->minTargetAltitude_10m * 10);
    }
}

/*
 * Advances a unit by one time step and keeps its mounts and pending attacks in order.
 * UpdateMovement drives the step: it follows the path or asks for a new manoeuvre, then charges
 * the battery, draws fuel and orders the speed again when fuel fails, and finally runs the mounts,
 * which happens even without propulsion. Requests to other parts go to an installed sink,
 * otherwise to the real events. Pending attacks reserve weapons in the mounts, and those
 * reservations in turn decide which mounts are run and reloaded.
 */
#include "Arena/Entities/UnitMovement.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "Event/MissionEvents.h"
#include "navigation/PathOrderEvents.h"
#include "sensors/SensorStateEvent.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexLists.h"
#include "sensors/Network.h"

namespace {
// 360 degrees, which makes one degree 245,760 units.
constexpr std::int64_t kFullCircle = 88473600;
constexpr std::uint32_t kFuelBattery = 4;

std::mutex& SinkLock()
{
    static std::mutex m;
    return m;
}
MovementSinks& Sinks()
{
    static MovementSinks s;
    return s;
}

/// Fold into -180..+180 degrees.
std::int64_t Fold(std::int64_t a)
{
    // The remainder keeps its sign and lies within one circle either way, so a single correction
    // is enough: 350 degrees becomes -10.
    a %= kFullCircle;
    if (a > kFullCircle / 2) a -= kFullCircle;
    if (a < -kFullCircle / 2) a += kFullCircle;
    return a;
}
}  // namespace

void SetMovementSinks(MovementSinks sinks)
{
    std::lock_guard hold(SinkLock());
    Sinks() = std::move(sinks);
}

const MovementSinks& GetMovementSinks() { return Sinks(); }

// The courses are widened before subtracting so the unsigned difference cannot wrap. From 358 to 4
// degrees gives -354, which folds to 6 and counts as a turn.
bool IsTowedArrayTurn(std::uint32_t from, std::uint32_t to)
{
    // 1,228,800 units are 5 degrees: a turn of that much reschedules the towed-array event.
    return std::llabs(Fold(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from))) >= 1228800;
}

std::uint16_t ArcOfRelativeBearing(std::int32_t relative)
{
    // Brings negative bearings into 0 to 360 degrees: -10 becomes 350, which is octant 7 and arc
    // 0x10.
    std::int64_t b = relative % kFullCircle;
    if (b < 0) b += kFullCircle;
    const int octant = static_cast<int>(b / (kFullCircle / 8));
    static constexpr std::uint16_t kArcs[8] = {0x1, 0x2, 0x4, 0x8, 0x80, 0x40, 0x20, 0x10};
    return kArcs[std::clamp(octant, 0, 7)];
}

void Unit::RequestManeuver()
{
    // Copied under the lock and called after it is released, so a sink may itself install other
    // sinks without a deadlock.
    MovementSinks sinks;
    {
        std::lock_guard hold(SinkLock());
        sinks = Sinks();
    }
    const Unit* group = groupId ? FindUnit(groupId) : nullptr;
    const bool inGroup = group && group->GroupType() != 0;
    // This flag holds back requests to the unit's own mission only; station keeping in a group is
    // still asked for.
    if (!inGroup && (flags & 0x80000000u)) return;
    if (sinks.maneuverRequest) {
        sinks.maneuverRequest(*this, inGroup);
    } else if (inGroup) {
        // Searching first keeps a single event queued per unit, however many steps ask for one.
        if (!FindNextUnitEvent(Code(EventType::OSM), nullptr, GetId())) ScheduleEvent(new OSMEvent(GetId(), 0));
    } else if (!FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, GetId())) {
        ScheduleEvent(new MissionManeuverEvent(GetId()));
    }
}

// False means the unit could not try to move: no path, no propulsion, or no speed band at this
// altitude. A blocked leg still returns true.
bool Unit::StepAlongPath(std::uint32_t step)
{
    PathPoint* target = path.First();
    const Propulsion* e = CurrentPropulsion();
    if (!target || !e || !e->CurrentBand(PlantAltitude(*e))) return false;
    MovementSinks sinks;
    {
        std::lock_guard hold(SinkLock());
        sinks = Sinks();
    }
    bool courseChanged = false;
    // On top of the point there is no meaningful bearing, so the course is kept.
    if (target->location != location) {
        // The second modulo turns a negative bearing positive: -90 degrees becomes 270.
        const auto bearing = static_cast<std::uint32_t>((BearingTo(*target) % kFullCircle + kFullCircle) % kFullCircle);
        if (bearing != course) {
            // Must come before the course is overwritten, since it compares old with new.
            if (IsTowedArrayTurn(course, bearing)) {
                if (sinks.towedArrayTurn) {
                    sinks.towedArrayTurn(*this);
                } else {
                    RemoveUnitEvents(Code(EventType::TowedArrayStatus), GetId());
                    ScheduleEvent(new TowedArrayStatusEvent(GetId()));
                }
            }
            course = bearing;
            courseChanged = true;
        }
    }
    const std::uint16_t v = std::min<std::uint16_t>(speed, e->MaxSpeed(PlantAltitude(*e)));
    const LatLonPoint from = location;
    const bool reached = MoveToward(target->location, v, static_cast<std::uint16_t>(step), false);
    // The leg tested is the one actually moved this step, so a blocked unit is put back where it
    // started and its path is dropped before a new one is requested.
    if (LegBlocked(from, location)) {
        SetLocation(from);
        ClearPath();
        RequestManeuver();
        return true;
    }
    if (reached) {
        path.Remove(target);
        // The events are taken off the point before it is deleted and pass to the queue, each told
        // first that its point was reached.
        while (GameEvent* ev = target->events.First()) {
            target->events.Remove(ev);
            ev->OnPathPointReached();
            ScheduleEvent(ev);
        }
        delete target;
        // A unit below altitude 1.0 stops as soon as its path ends; a higher one keeps its speed
        // until a later step still finds the path empty.
        if (path.Count() == 0 && altitude < 1.0) SetSpeed(0, altitude, true);
        PathsChanged() = true;
        UpdateDataBlock();
    } else if (courseChanged) {
        UpdateDataBlock();
    }
    return true;
}

bool Unit::LegBlocked(const LatLonPoint& from, const LatLonPoint& to)
{
    const Map* m = CurrentSession() ? CurrentMap() : nullptr;
    return m && FindCrossing(*m, from, to, 5);
    // Threat zones of the side (navigationFlags) are tested once the sides' threat polygons exist.
}

// False only when a storage could not supply its share and no other could be selected. An index
// without a storage counts as supplied, and the secondary fuel is drawn even if the primary
// failed.
bool Unit::DrawFuelForStep(const Propulsion& e, std::uint32_t step)
{
    bool ok = true;
    const double x = PlantAltitude(e);
    const std::uint32_t u = e.PrimaryFuelUse(step, x);
    if (u > 0) {
        if (FuelStorage* f = FuelStorageAt(primaryFuelIndex); f && !f->Consume(u, false, false) && !SelectFuelStorages(&e))
            ok = false;
    }
    const std::uint32_t w = e.SecondaryFuelUse(step, x);
    if (w > 0) {
        if (FuelStorage* f = FuelStorageAt(secondaryFuelIndex); f && !f->Consume(w, false, false) && !SelectFuelStorages(&e))
            ok = false;
    }
    return ok;
}

void Unit::UpdateMovement(std::uint32_t step)
{
    Propulsion* e = CurrentPropulsion();
    if (!e) {
        UpdateMountsForStep(step);
        return;
    }
    // Kept because the move can change the speed; the battery is charged for the speed at the
    // start of the step. At 10 knots, 30 seconds add 60.
    const std::uint16_t v0 = speed;
    if (path.Count() == 0) {
        SetSpeed(0, altitude, true);
        if (!(flags & kFlagPathPending)) RequestManeuver();
    } else {
        StepAlongPath(step);
    }
    // Read again so that fuel is drawn for the propulsion in use after the move.
    e = CurrentPropulsion();
    if (e) {
        if (e->primaryKind != engine::kElectric && e->primaryKind != engine::kTorpedoEngine) {
            const std::int32_t charge = static_cast<std::int32_t>(std::uint32_t{v0} * step / 5);
            if (charge > 0) AddFuel(charge, kFuelBattery);
        }
        if (!DrawFuelForStep(*e, step)) {
            // Comes before the speed order, which has to work with the fuel that is left.
            UpdateFuelAvailability();
            MovementSinks sinks;
            {
                std::lock_guard hold(SinkLock());
                sinks = Sinks();
            }
            if (sinks.speedOrder) {
                sinks.speedOrder(*this, speed);
            } else {
                // Handled at once, not queued: the speed is set again with the fuel that remains.
                SetSpeedEvent order(GetId(), speed);
                order.HandleEvent();
            }
        }
    }
    UpdateMountsForStep(step);
}

void Unit::UpdateMountsForStep(std::uint32_t seconds)
{
    // Clocks run for containers with work (shots queued, weapons in transfer) and for a mount that has
    // no shot ready yet: an idle gun must come to hold a ready shot, or it could never defend its unit.
    // Once ready, an idle mount's clock would only repeat the same values, so it stays as it is.
    for (IDListOfFileMgr<Mount>* list : {&mounts, &magazines})
        for (Mount* m = list->First(); m; m = IDListOf<Mount>::Next(m))
            if (m->allocated > 0 || m->inTransfer > 0 || m->readyShots <= 0) m->AdvanceCycle(seconds);
    bool busy = false, partly = false;
    // Sorts the mounts: with a capacity of 8, one with 8 free is empty and reloads at once, while
    // one with 3 free only counts as partly empty and waits for the quiet moment tested below.
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->state == Mount::kStateReloading || m->allocated > 0) {
            busy = true;
        } else if (m->capacity > 0 && m->freeCapacity == m->capacity) {
            ReloadMount(*m);
        } else if (m->freeCapacity > 0) {
            partly = true;
        }
    }
    if (!busy && partly && pendingAttacks.Count() == 0 && actualAttacks.Count() == 0 && !(flags2 & 0x8)) {
        for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
            if (m->state == Mount::kStateReloading || m->freeCapacity == 0) continue;
            ReloadMount(*m);
            // One started top-up per step is enough; a mount that could not start lets the next
            // one try.
            if (m->state == Mount::kStateReloading) break;
        }
    }
    SetWeaponDisplayRing(2);
    SetWeaponDisplayRing(4);
    SetWeaponDisplayRing(8);
    SetWeaponDisplayRing(1);
}

void Unit::ReloadMount(Mount& m)
{
    // A timed reload from the unit's own magazines; the reload event moves the weapons step by step.
    m.StartReload(*this, magazines, 0, 0);
}

bool Unit::AddPendingAttack(const PendingAttack::AttackRec& rec)
{
    if (IsRemoved()) return false;
    Mount* m = mounts.Find(rec.mountId);
    Mount::WeaponEntry* entry = m ? m->FindWeapon(rec.weaponEntryId) : nullptr;
    if (!entry) return false;
    // Only weapons not yet reserved can be promised: with 8 held, 6 reserved and 4 asked for, 2
    // are taken and the record is marked changed.
    const std::uint32_t free = entry->count > entry->reservedCount ? entry->count - entry->reservedCount : 0;
    PendingAttack::AttackRec r = rec;
    r.quantity = static_cast<std::uint8_t>(std::min<std::uint32_t>(r.quantity, free));
    if (r.quantity == 0) return false;
    if (r.quantity < rec.quantity) r.changed = true;
    PendingAttack* p = pendingAttacks.Find(r.targetId);
    if (!p) p = pendingAttacks.Insert(std::make_unique<PendingAttack>(r.targetId));
    p->attacks.push_back(r);
    // Mount and entry rise by the same quantity, and RemovePendingAttack must take both back.
    // Until then the allocation also keeps the mount's clock running and holds off top-up reloads.
    m->allocated += r.quantity;
    entry->reservedCount = static_cast<std::uint16_t>(entry->reservedCount + r.quantity);
    if (Network* net = FindNetwork(networkId)) net->RecountEngagements(r.targetId);
    return true;
}

void Unit::RemovePendingAttack(const PendingAttack::AttackRec& rec)
{
    PendingAttack* p = pendingAttacks.Find(rec.targetId);
    if (!p) return;
    // The quantity must be the one stored, after any cut by AddPendingAttack; if 4 were asked for
    // and 2 stored, a record with 4 finds nothing and releases nothing.
    const auto it = std::find_if(p->attacks.begin(), p->attacks.end(), [&](const PendingAttack::AttackRec& a) {
        return a.mountId == rec.mountId && a.weaponEntryId == rec.weaponEntryId && a.quantity == rec.quantity;
    });
    if (it == p->attacks.end()) return;
    if (Mount* m = mounts.Find(it->mountId)) {
        // Limited to what is there, because the unsigned counter would wrap below zero.
        m->allocated -= std::min<std::uint32_t>(m->allocated, it->quantity);
        if (Mount::WeaponEntry* e = m->FindWeapon(it->weaponEntryId)) e->reservedCount = static_cast<std::uint16_t>(e->reservedCount - std::min<std::uint32_t>(e->reservedCount, it->quantity));
    }
    // Copied first, since `rec` may refer to the very record erased next.
    const std::uint16_t target = rec.targetId;
    p->attacks.erase(it);
    if (p->attacks.empty()) pendingAttacks.Erase(p);
    if (Network* net = FindNetwork(networkId)) net->RecountEngagements(target);
}

bool Unit::IsAttackingTarget(std::uint16_t id) { return pendingAttacks.Find(id) || actualAttacks.Find(id); }

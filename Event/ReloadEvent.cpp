/*
 * Moves weapons between two containers in timed steps while keeping the reservations on both sides
 * in line with what is still owed. HandleEvent returns true after setting a new time when another
 * step is due, and false once the reload is finished or given up. The debt is held in remaining,
 * and is mirrored in inTransfer of both containers and reserveValue of both entries. Both
 * containers must already be in the reloading state when a step runs. The destructor releases
 * whatever remaining still holds, so a path that settles the debt itself has to zero it.
 */
#include "Event/ReloadEvent.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"

namespace {

// A missing unit gives null, so callers need to test only the container.
Mount* Container(Unit* u, bool magazine, std::uint16_t id)
{
    if (!u) return nullptr;
    return magazine ? u->magazines.Find(id) : u->mounts.Find(id);
}

// Stops at zero: Less(3, 5) is 0, where a plain 16-bit subtraction would wrap to 65534.
std::uint16_t Less(std::uint16_t v, std::uint32_t n) { return static_cast<std::uint16_t>(v - std::min<std::uint32_t>(v, n)); }

// Does nothing while rounds are still in transfer, as another reload may be using the container. A
// down or destroyed mount keeps its state but still has its ready shots cleared.
void BackToOperational(Mount& m, Unit& u)
{
    if (m.inTransfer != 0) return;
    if (m.state != Mount::kStateDown && m.state != Mount::kStateDestroyed) m.state = Mount::kStateOperational;
    m.readyShots = 0;
    u.SetAllWeaponDisplayRings();
}

/// Seconds of a rate taken as a step time (30 s units when negative), at least 1.
std::uint32_t StepTime(std::int8_t rate)
{
    // A rate of -2 gives 60 seconds and 0 gives 1, so a repeated step is never due at the current
    // time.
    const std::int32_t t = rate >= 0 ? rate : -30 * rate;
    return static_cast<std::uint32_t>(std::max(t, 1));
}

}  // namespace

// Only stores the request. Nothing is reserved here, although the destructor will release this
// quantity if it is still owed.
ReloadEvent::ReloadEvent(std::uint16_t srcUnit, std::uint16_t quantity, std::uint16_t tgtContainer, std::uint16_t tgtEntry,
                         std::uint16_t tgtUnit, bool tgtMagazine, std::uint16_t srcContainer, std::uint16_t srcEntry, bool srcMagazine)
{
    sourceUnit = srcUnit;
    remaining = quantity;
    targetContainer = tgtContainer;
    targetEntry = tgtEntry;
    targetUnit = tgtUnit;
    targetIsMagazine = tgtMagazine ? 1 : 0;
    sourceContainer = srcContainer;
    sourceEntry = srcEntry;
    sourceIsMagazine = srcMagazine ? 1 : 0;
}

ReloadEvent::~ReloadEvent()
{
    const Session* s = CurrentSession();
    // Steps that stop early on a failed check leave remaining set, and their reservations are
    // handed back here.
    if (remaining != 0 && !(s && s->replayPlayback)) Release(remaining);
}

// Finds both units again by id and treats each side alone, so a lost container does not keep the
// other reserved. It leaves remaining unchanged; the caller zeroes it.
void ReloadEvent::Release(std::uint16_t n)
{
    Unit* tu = FindUnit(targetUnit);
    Unit* su = sourceUnit != 0 ? FindUnit(sourceUnit) : tu;
    Mount* tm = Container(tu, targetIsMagazine, targetContainer);
    Mount* sm = Container(su, sourceIsMagazine, sourceContainer);
    for (auto [m, entryId, u] : {std::tuple{tm, std::uint16_t(targetEntry), tu}, std::tuple{sm, std::uint16_t(sourceEntry), su}}) {
        if (!m) continue;
        m->inTransfer = Less(m->inTransfer, n);
        if (Mount::WeaponEntry* e = m->FindWeapon(entryId)) e->reserveValue = Less(e->reserveValue, n);
        if (m->inTransfer == 0 && m->state != Mount::kStateDown && m->state != Mount::kStateDestroyed) m->state = Mount::kStateOperational;
    }
}

bool ReloadEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    Unit* tu = FindUnit(targetUnit);
    Unit* su = sourceUnit != 0 ? FindUnit(sourceUnit) : tu;
    Mount* tm = Container(tu, targetIsMagazine, targetContainer);
    Mount* sm = Container(su, sourceIsMagazine, sourceContainer);
    // Checked again at every step, since units and containers can change in between.
    if (!world || !tm || !sm || tm->state != Mount::kStateReloading || sm->state != Mount::kStateReloading) return false;
    Mount::WeaponEntry* te = tm->FindWeapon(targetEntry);
    Mount::WeaponEntry* se = sm->FindWeapon(sourceEntry);
    if (!te || !se || se->count == 0) return false;
    Mount::WeaponEntry& readyFrom = sourceIsMagazine ? *se : *te;
    // The smallest limit wins: 4 ready, 10 in stock, 6 owed and room for 3 moves 3. The ready
    // count is read as signed, so a negative one ends as 0 below.
    std::int32_t m = static_cast<std::int8_t>(readyFrom.roundsReady);
    m = std::min<std::int32_t>(m, se->count);
    m = std::min<std::int32_t>(m, remaining);
    m = std::min<std::int32_t>(m, std::int32_t{te->maxCount} - te->count);
    // A mount is also bound by its free capacity in loads: 2 free with a load size of 4 allows 8
    // rounds.
    if (!targetIsMagazine) m = std::min<std::int32_t>(m, std::min<std::int32_t>(std::int32_t{tm->freeCapacity} * static_cast<std::int32_t>(te->LoadSize()), 0x7FFF));
    m = std::max(m, 0);
    if (m > 0) {
        readyFrom.roundsReady = static_cast<std::uint8_t>(static_cast<std::int8_t>(readyFrom.roundsReady) - m);
        se->count = static_cast<std::uint16_t>(se->count - m);
        se->reserveValue = Less(se->reserveValue, static_cast<std::uint32_t>(m));
        sm->RecalculateFreeCapacity();
        sm->inTransfer = Less(sm->inTransfer, static_cast<std::uint32_t>(m));
        te->count = static_cast<std::uint16_t>(te->count + m);
        te->reserveValue = Less(te->reserveValue, static_cast<std::uint32_t>(m));
        tm->RecalculateFreeCapacity();
        tm->inTransfer = Less(tm->inTransfer, static_cast<std::uint32_t>(m));
    } else if (!targetIsMagazine && tm->freeCapacity == 0) {
        // Waits for an unload of this mount under way; with none the reload is abandoned.
        for (GameEvent* e = world->Events().FindNext(nullptr, Code(EventType::Reload)); e; e = world->Events().FindNext(e, Code(EventType::Reload))) {
            auto* other = static_cast<ReloadEvent*>(e);
            if (other != this && other->targetIsMagazine && other->sourceUnit == targetUnit && other->sourceContainer == targetContainer &&
                other->remaining != 0) {
                // Nothing has moved, so the debt and reservations stand and the same step is tried
                // again later.
                SetTime(world->GameTime() + StepTime(se->rateOfFire));
                return true;
            }
        }
        Release(remaining);
        remaining = 0;
        return false;
    } else {
        // A step that moves nothing while the target has room would come back for ever: the reload
        // is abandoned and its reservations released.
        Release(remaining);
        remaining = 0;
        return false;
    }
    // With 10 owed and 4 moved, 6 stay owed and the event comes back, provided the source still
    // has stock.
    if (m < remaining && se->count > 0) {
        remaining = static_cast<std::uint16_t>(remaining - m);
        SetTime(world->GameTime() + StepTime(se->rateOfFire));
        return true;
    }
    // Nonzero only when the source ran dry: 10 owed with the last 4 moved leaves 6.
    const std::uint16_t left = static_cast<std::uint16_t>(remaining - std::min<std::int32_t>(m, remaining));
    // Zeroed so that the destructor does not release again what is handed back below.
    remaining = 0;
    if (left) {
        // What the source could not give is no longer on its way.
        tm->inTransfer = Less(tm->inTransfer, left);
        te->reserveValue = Less(te->reserveValue, left);
        sm->inTransfer = Less(sm->inTransfer, left);
        se->reserveValue = Less(se->reserveValue, left);
    }
    // Must follow the deductions above, because a container with rounds still in transfer is not
    // reset.
    BackToOperational(*tm, *tu);
    BackToOperational(*sm, *su);
    return false;
}

void ReloadEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    sourceUnit = r.u16();
    sourceContainer = r.u16();
    sourceEntry = r.u16();
    targetUnit = r.u16();
    targetContainer = r.u16();
    targetEntry = r.u16();
    // Held in a local until the whole record has been read.
    const std::uint16_t left = r.u16();
    sourceIsMagazine = r.u8();
    targetIsMagazine = r.u8();
    // A damaged record owes nothing: its destructor must not hand back what it never reserved.
    remaining = r.ok() ? left : std::uint16_t{0};
}

void ReloadEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(sourceUnit);
    w.u16(sourceContainer);
    w.u16(sourceEntry);
    w.u16(targetUnit);
    w.u16(targetContainer);
    w.u16(targetEntry);
    w.u16(remaining);
    w.u8(sourceIsMagazine);
    w.u8(targetIsMagazine);
}

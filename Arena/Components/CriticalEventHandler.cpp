// What a critical hit does to a unit: weapon mounts and sensors go down or are destroyed and come back
// after their repair time, fires grow, shrink and may get out of control, flooding is fought by the
// pumps, the bridge and machinery are knocked out, hull hits sink the unit or start flooding, and the
// aviation side loses air facilities, runway surface, flight deck, hangar and parked aircraft.
#include "Arena/Components/CriticalEvent.h"

#include <algorithm>
#include <bit>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexWeapon.h"
#include "annex/EnumerationNames.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"

namespace {
constexpr std::uint32_t kRes = ResourceLoader::kMessageBase;
// The damage amount and kind handed to TakeDamage when the unit is to be lost outright, by a hull
// hit or a conflagration.
constexpr std::uint32_t kDestroy = 0xEFFF, kDestroyKind = 0x80000000u;

std::uint32_t Now()
{
    const Arena* w = CurrentWorld();
    return w ? w->GameTime() : 0;
}

/// A unit's critical messages go to the message log when the player's network holds it.
void Post(Unit& u, const std::string& text)
{
    if (!IsPlayerView(u.sideId, u.networkId)) return;
    PostGameMessage(u.name.substr(0, 32) + ResourceLoader::Load(kRes + 0x1BB) + text);
}

void PostResource(Unit& u, std::uint32_t id, const std::string& detail = {})
{
    Post(u, ResourceLoader::Load(id) + (detail.empty() ? std::string() : "\n" + detail));
}

// The number each repair roll must stay below. Only type letters 'S' and 'U' use their damage
// percentage; other units have a flat 50.
std::uint32_t RepairRating(Unit& u)
{
    return (u.TypeLetter() == 'S' || u.TypeLetter() == 'U') ? u.GetDamagePercent() : 50;
}

/// Seconds to the repair, 0 when every roll failed (the system is destroyed).
std::uint32_t RepairRoll(Unit& u, int firstRoll = 0)
{
    // Rolls run from the shortest time to the longest against the same rating, and the first
    // success decides: 1, 12, 24 or 48 hours. With rating 50 and even rolls that is 50, 25, 12.5
    // and 6.25 percent, leaving 6.25 percent for 0. A firstRoll of 1 leaves out the one-hour
    // repair.
    static constexpr std::uint32_t kTimes[4] = {3600, 43200, 86400, 172800};
    const std::uint32_t rating = RepairRating(u);
    for (int i = firstRoll; i < 4; ++i)
        if (RandomRoll(100) < rating) return kTimes[i];
    return 0;
}

std::string MountWeaponName(const Mount& m)
{
    // The first entry whose weapon is found in the annex names the whole mount.
    for (const Mount::WeaponEntry& e : m.weapons)
        if (const AnnexWeapon* w = FindAnnexWeapon(e.weaponId)) return w->name;
    return "ERROR:UNKNOWN WEAPON MOUNT";
}

std::string SensorName(const Sensor& s)
{
    const AnnexSensor* rec = FindAnnexSensor(s.annexId);
    return rec ? rec->name : std::string();
}

void TakeDamage(Unit& u, std::uint32_t amount, std::uint32_t kind) { u.TakeDamage(amount, kind); }

// Removes the pending repairs (phase 1) of one kind, so that an older repair cannot bring back a
// system that has just been hit again. Parameter 0 matches every repair of the kind; any other
// value must equal the event's first parameter. The event being handled is passed as self and is
// left alone.
void CancelRepairs(Unit& u, std::uint32_t kind, std::uint16_t parameter, const CriticalEvent* self)
{
    GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, u.GetId());
    while (e) {
        // The successor is fetched before the event is deleted, because the search continues from
        // a live event.
        GameEvent* next = FindNextUnitEvent(Code(EventType::Critical), e, u.GetId());
        auto* c = static_cast<CriticalEvent*>(e);
        if (c != self && c->kind == kind && c->phase == 1 && (parameter == 0 || c->first == parameter)) {
            CancelEvent(c);
            delete c;
        }
        e = next;
    }
}

// The kind counts only for critical events; for another type any queued event but self is a match,
// which is why callers pass 0 there.
bool OtherQueued(Unit& u, std::uint8_t type, std::uint32_t kind, const GameEvent* self)
{
    for (GameEvent* e = FindNextUnitEvent(type, nullptr, u.GetId()); e; e = FindNextUnitEvent(type, e, u.GetId()))
        if (e != self && (type != Code(EventType::Critical) || static_cast<CriticalEvent*>(e)->kind == kind)) return true;
    return false;
}

// The word becomes the fire's first parameter, replacing the preset 4. With bit 0x4 set HandleFire
// first rolls the size; without it the two low bits are already the level, so 0x1002 burns at
// level 2 from its first handling. The mount id matters only together with bit 0x2000.
void StartFire(Unit& u, std::uint16_t word, std::uint16_t mountId = 0)
{
    auto* fire = new CriticalEvent(u.GetId(), 8);
    fire->first = word;
    fire->second = mountId;
    ScheduleEvent(fire);
}

/// The sensor the event names, or one picked among those still working (the unit's, then its mounts').
Sensor* PickSensor(Unit& u, std::uint16_t sensorId, std::uint16_t mountId)
{
    // A named sensor is returned even when it is destroyed, so callers check its state. If the id
    // or its mount is not found, the choice falls through to a random working sensor.
    if (sensorId != 0) {
        IDListOfFileMgr<Sensor>* list = &u.sensors;
        if (mountId != 0) {
            Mount* m = u.mounts.Find(mountId);
            list = m ? &m->sensors : nullptr;
        }
        if (list)
            if (Sensor* s = list->Find(sensorId)) return s;
    }
    std::vector<Sensor*> live;
    for (Sensor* s = u.sensors.First(); s; s = IDListOf<Sensor>::Next(s))
        if (s->state != sensor::kDestroyed) live.push_back(s);
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->state != 7)
            for (Sensor* s = m->sensors.First(); s; s = IDListOf<Sensor>::Next(s))
                if (s->state != sensor::kDestroyed) live.push_back(s);
    if (live.empty()) return nullptr;
    // The roll takes 16 bits, so the size is capped before the cast, and the result is held to the
    // last index.
    return live[std::min<std::size_t>(RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(live.size(), 0xFFFF))), live.size() - 1)];
}

std::uint16_t MountOfSensor(Unit& u, const Sensor* s)
{
    // Finds the owner by comparing pointers. The 0 for a sensor on the unit itself is the value
    // PickSensor takes as the unit's own list.
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (Sensor* t = m->sensors.First(); t; t = IDListOf<Sensor>::Next(t))
            if (t == s) return m->GetId();
    return 0;
}

// ---- aviation ----

IDListOfFileMgr<AirFacility>* AirFacilitiesOf(Unit& u)
{
    if (auto* s = dynamic_cast<Ship*>(&u)) return &s->airFacilities;
    if (auto* f = dynamic_cast<Facility*>(&u)) return &f->airFacilities;
    return nullptr;
}

// Units that are neither vessel nor facility give 0, which CriticalGetsThrough lets every hit
// pass.
std::uint32_t GeneralArmourOf(Unit& u)
{
    if (auto* v = dynamic_cast<Vessel*>(&u)) return v->generalArmour;
    if (auto* f = dynamic_cast<Facility*>(&u)) return f->generalArmour;
    return 0;
}

/// Carriers (aviation class 3) protect their parked aircraft and expose only catapults and elevators.
bool IsCarrier(Unit& u)
{
    auto* s = dynamic_cast<Ship*>(&u);
    return s && s->shipType == 3;
}

std::string AirFacilityName(const AirFacility& f)
{
    char buffer[64] = {};
    AirFacilityTypeName(buffer, static_cast<std::int32_t>(f.type));
    return buffer;
}

/// The facility the event names; else, with types given, the first (or with random, any) of them.
AirFacility* PickAirFacility(Unit& u, std::uint16_t id, std::uint32_t lowType, std::uint32_t highType, bool random)
{
    IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(u);
    if (!list) return nullptr;
    // A facility found by id is returned without looking at its type; the type range limits only
    // the choice made when there is no id or it is not found.
    if (id != 0)
        if (AirFacility* f = list->Find(id)) return f;
    std::vector<AirFacility*> fits;
    for (AirFacility* f = list->First(); f; f = IDListOf<AirFacility>::Next(f))
        if (f->type >= lowType && f->type <= highType) fits.push_back(f);
    if (fits.empty()) return nullptr;
    if (!random) return fits.front();
    return fits[std::min<std::size_t>(RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(fits.size(), 0xFFFF))), fits.size() - 1)];
}

void SetFlagIf(Unit& u, std::uint32_t flag, bool on)
{
    if (on) u.SetFlags(flag);
    else u.ClearFlags(flag);
}

void RecheckAirFacilityFlag(Unit& u)
{
    // Worked out afresh from all facilities, because one repair must not clear the flag while
    // another facility is still down or destroyed.
    bool damaged = false;
    if (IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(u))
        for (AirFacility* f = list->First(); f && !damaged; f = IDListOf<AirFacility>::Next(f))
            damaged = f->state == AirFacility::kDown || f->state == AirFacility::kDestroyed;
    SetFlagIf(u, 0x2000000, damaged);
}

/// Runway flag (0x200000) or flight-deck flag (0x100000): some runway or pad still has a cut.
void RecheckCutFlag(Unit& u, std::uint32_t flag)
{
    bool cut = false;
    if (IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(u))
        for (AirFacility* f = list->First(); f && !cut; f = IDListOf<AirFacility>::Next(f))
            cut = f->type >= 1 && f->type <= 4 && f->cuts > 0;
    // Both flags are derived from the same cut counts, those of facility types 1 to 4.
    SetFlagIf(u, flag, cut);
}

/// Each aircraft of the chosen entries is hit with chance percent; an entry with hits gets a kind-4 event.
void HitParkedAircraft(Unit& u, std::uint32_t chance, int which)  // which: 0 all, 1 on deck, 2 in the hangar
{
    PlaneRecList* list = AircraftListOf(u);
    if (!list) return;
    for (PlaneRec* p = list->First(); p; p = PlaneRecList::Next(p)) {
        // All four bits of 0x107 must be set for an entry to be on deck; every other status counts
        // as the hangar.
        const bool onDeck = (p->status & 0x107) == 0x107;
        if ((which == 1 && !onDeck) || (which == 2 && onDeck)) continue;
        // Each aircraft rolls on its own, so an entry of 6 may yield anything from 0 to 6 hits.
        // Which of them are destroyed or only damaged is decided later, by the kind-4 event.
        std::uint16_t hit = 0;
        for (std::uint8_t i = 0; i < p->count; ++i)
            if (RandomRoll(100) < chance) ++hit;
        if (hit == 0) continue;
        auto* e = new CriticalEvent(u.GetId(), 4);
        e->first = p->GetId();
        e->second = hit;
        ScheduleEvent(e);
    }
}

// Sizes are single bits of a mask, so the largest class is the highest set bit: 0x34 gives 0x20.
std::uint32_t LargestClass(std::uint32_t mask) { return mask ? std::bit_floor(mask) : 0; }

/// The accepted sizes with c as the largest (the whole undamaged set when c is the original one): a
/// shortened runway still takes the aircraft a shorter one would.
std::uint32_t SizesUpTo(std::uint32_t mask, std::uint32_t c)
{
    if (c >= LargestClass(mask)) return mask;
    // Keeps the bits up to c and adds c itself, even if the mask lacked it. Mask 0x34 with c 8
    // gives (0x34 & 0x0F) | 8 = 0x0C.
    return c == 0 ? 0 : (mask & ((c << 1) - 1)) | c;
}
}  // namespace

// The space is turned into a number of aircraft, and the class falls one step when the cuts reach
// that number and another each time they double. For c 64 and b 8 there is room for 2 aircraft: 1
// cut leaves 64, 2 cuts give 32, 4 give 16 and 8 give 8.
std::uint32_t RunwaySizeUnderCuts(std::uint32_t c, std::uint32_t b, std::uint32_t n)
{
    std::uint32_t perAircraft = 1;
    switch (c) {
    case 1: case 8: case 16: perAircraft = 2; break;
    case 2: case 32: perAircraft = 3; break;
    case 4: case 64: perAircraft = 4; break;
    case 128: perAircraft = 8; break;
    default: break;
    }
    const std::uint32_t aircraft = std::max<std::uint32_t>(1, b / perAircraft);
    const std::uint32_t shifted = c >> std::bit_width(n / aircraft);
    // A cut never makes a small pad serve larger aircraft: the floor of 4 holds only above it.
    return std::max(shifted, std::min<std::uint32_t>(c, 4));
}

// Cuts are spent against the space one class at a time, and every class used up halves c. For c
// 32, b 12 and n 5, m starts at 4: 12 / 4 = 3 is less than 5, so n falls to 2 and c to 16. Then 12
// / 3 = 4 covers the 2 cuts, so usable is 16 and remaining is 12 - 2 = 10.
void FlightDeckUnderCuts(std::uint32_t c, std::uint32_t b, std::uint32_t n, std::uint32_t& usable, std::uint32_t& remaining)
{
    std::uint32_t m = static_cast<std::uint32_t>(std::bit_width(c / 4));
    while (c > 4 && m > 0 && b / m < n) {
        n -= b / m;
        c /= 2;
        --m;
    }
    // Once the first loop has stopped, each further step down costs the whole space: c 4, b 2 and
    // n 3 give class 2 with 1 space left. The class never falls below 1 here.
    while (b < n && c > 1) {
        n -= b;
        c /= 2;
    }
    usable = c;
    remaining = b > n ? b - n : 0;
}

namespace {
// Always starts from the undamaged sizeClass and the current cuts, never from the last usable
// value, so the same call serves a new cut and a repair.
void RecomputeRunway(AirFacility& f)
{
    const std::uint32_t c = LargestClass(f.sizeClass);
    f.usableSizeClass = SizesUpTo(f.sizeClass, RunwaySizeUnderCuts(c, f.capacity[1], f.cuts));
}

void RecomputeFlightDeck(AirFacility& f)
{
    std::uint32_t usable = 0, remaining = 0;
    FlightDeckUnderCuts(LargestClass(f.sizeClass), f.capacity[1], f.cuts, usable, remaining);
    f.usableSizeClass = SizesUpTo(f.sizeClass, usable);
    // capacity[1] is the full space and stays untouched; capacity[0] receives what the cuts leave,
    // held to one byte.
    f.capacity[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(remaining, 0xFF));
}
}  // namespace

bool CriticalEvent::HandleEvent()
{
    Unit* found = FindUnit(unitId);
    // A unit that no longer exists ends its criticals, pending repairs included.
    if (!found) return false;
    Unit& u = *found;
    const std::uint32_t now = Now();
    switch (kind) {
    // The event does no damage itself. It picks a target, rewrites its own kind and parameters,
    // and returns true with its time unmoved, so that it is handled again as the specific
    // critical.
    case 1: {  // general hit: a weapon mount, an air facility or a parked aircraft at random, else a fire
        const bool carrier = IsCarrier(u);
        std::vector<Mount*> mounts;
        for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
            if (m->state != 7) mounts.push_back(m);
        std::vector<AirFacility*> facilities;
        if (IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(u))
            for (AirFacility* f = list->First(); f; f = IDListOf<AirFacility>::Next(f))
                if (!carrier || f->type == AirFacility::kCatapult || f->type == AirFacility::kElevator) facilities.push_back(f);
        std::vector<PlaneRec*> planes;  // one slot per aircraft
        if (!carrier)
            if (PlaneRecList* list = AircraftListOf(u))
                for (PlaneRec* p = list->First(); p; p = PlaneRecList::Next(p))
                    planes.insert(planes.end(), p->count, p);
        const std::size_t total = mounts.size() + facilities.size() + planes.size();
        bool again = false;
        // With nothing to hit, the event turns into a new fire whose size is still to be rolled.
        if (total == 0) {
            kind = 8;
            first = 4;
            second = 0;
            again = true;
        } else {
            // One roll covers the three lists laid end to end. With 5 mounts, 3 facilities and 4
            // aircraft, a roll of 9 becomes 4 past the mounts, then 1 past the facilities: the
            // second aircraft slot.
            std::size_t r = std::min<std::size_t>(RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(total, 0xFFFF))), total - 1);
            // For this kind the parameters carry the severity and the damage kind. Both must be
            // read before the branches below reuse the fields for the target's id.
            const auto severity = static_cast<std::uint8_t>(second.Get());
            const std::uint32_t damageKind = first;
            if (r < mounts.size()) {
                // The mount's armour is the unit's general armour until mounts carry their own.
                if (!CriticalGetsThrough(severity, damageKind, 0)) {
                    Post(u, "Mount Critical Hit prevented by Mount Armor");
                } else {
                    kind = 2;
                    first = mounts[r]->GetId();
                    second = 0;
                    again = true;
                }
            } else if ((r -= mounts.size()) < facilities.size()) {
                if (!CriticalGetsThrough(severity, damageKind, facilities[r]->armour)) {
                    Post(u, "Aviation Critical Hit prevented by Air Facility armor");
                } else {
                    kind = 3;
                    first = facilities[r]->GetId();
                    second = 0;
                    again = true;
                }
            } else {
                r -= facilities.size();
                if (!CriticalGetsThrough(severity, damageKind, GeneralArmourOf(u))) {
                    Post(u, "Landed Plane Critical Hit prevented by General armor");
                } else {
                    kind = 4;
                    first = planes[r]->GetId();
                    // One slot stands for one aircraft, so a single aircraft of the entry is hit.
                    second = 1;
                    again = true;
                }
            }
        }
        for (std::uint32_t t : {2u, 4u, 8u, 1u}) u.SetWeaponDisplayRing(t);
        return again;
    }
    case 2: {  // weapon mount
        Mount* m = u.mounts.Find(first);
        if (!m) return false;
        if (phase == 1) {
            // The mount may have been destroyed while its repair was pending; state 7 is final for
            // this step, so the repair then lapses.
            if (m->state != 7) {
                PostResource(u, kRes + 0x1E5, MountWeaponName(*m) + " back online");
                m->state = 2;
                u.UpdateWeaponDamageFlag();
            }
            return false;
        }
        // The new roll replaces any earlier repair of this mount; otherwise the older one would
        // put it back online too soon.
        CancelRepairs(u, 2, m->GetId(), this);
        const std::uint32_t t = RepairRoll(u);
        bool keep = false;
        if (t == 0) {
            m->state = 7;
            PostResource(u, kRes + 0x1E7, MountWeaponName(*m) + " destroyed");
        } else {
            m->state = 6;
            PostResource(u, kRes + 0x1E6, MountWeaponName(*m) + " down");
            // The same event becomes the repair: it stays queued at the new time and comes back
            // through the phase 1 branch.
            phase = 1;
            time = now + t;
            keep = true;
        }
        u.SetFlags(0x1000000);
        if (RandomRoll(10) == 0) {
            // 0x2004 is a new fire (0x4) on a mount (0x2000), with the mount's id to name it.
            StartFire(u, 0x2004, m->GetId());
            PostResource(u, kRes + 0x1E8);
        }
        return keep;
    }
    case 3: {  // air facility
        IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(u);
        AirFacility* f = list ? list->Find(first) : nullptr;
        if (!f) return false;
        if (phase == 1) {
            if (f->state != AirFacility::kDestroyed) {
                PostResource(u, kRes + 0x1BC, AirFacilityName(*f) + " operational");
                f->state = AirFacility::kOperational;
                RecheckAirFacilityFlag(u);
            }
            return false;
        }
        // Old repairs go before the new roll, as for mounts, so only the latest hit decides when
        // the facility returns.
        CancelRepairs(u, 3, f->GetId(), this);
        bool keep = false;
        // A destroyed facility stays destroyed: a later hit neither repairs nor brings it back.
        if (f->state != AirFacility::kDestroyed) {
            const std::uint32_t t = RepairRoll(u);
            if (t == 0) {
                f->state = AirFacility::kDestroyed;
                PostResource(u, kRes + 0x1BE, AirFacilityName(*f) + " destroyed");
            } else {
                f->state = AirFacility::kDown;
                PostResource(u, kRes + 0x1BD, AirFacilityName(*f) + " inoperative");
                phase = 1;
                time = now + t;
                keep = true;
            }
        }
        u.SetFlags(0x2000000);
        // Rolls of 0 to 9 give a chance of 2 to 20 percent for each aircraft, for instance 10
        // percent on a 4. This also happens when the facility was already destroyed.
        HitParkedAircraft(u, 2u * RandomRoll(10) + 2, 0);
        return keep;
    }
    case 4: {  // parked aircraft
        PlaneRecList* list = AircraftListOf(u);
        PlaneRec* p = list ? list->Find(first) : nullptr;
        if (!p) return false;
        // The entry may hold fewer aircraft now than when the hits were counted, so the number is
        // cut to what is left.
        const std::uint8_t n = static_cast<std::uint8_t>(std::min<std::uint32_t>(second, p->count));
        std::uint8_t destroyed = 0, damaged = 0;
        for (std::uint8_t i = 0; i < n; ++i) {
            if (RandomRoll(100) < 50) ++destroyed;
            else ++damaged;
            // Every hit, destroying or not, can also start a fire: 7 and 8 a small one, 9 a large
            // one. Their words lack bit 0x4, so they burn at that level without a size roll.
            const std::uint16_t r = RandomRoll(10);
            if (r == 7 || r == 8) StartFire(u, 0x1001);
            else if (r == 9) StartFire(u, 0x1002);
        }
        // When DestroyAircraft returns true the entry is not touched again, and the damaged count
        // is dropped.
        if (destroyed == 0 || !p->DestroyAircraft(destroyed)) p->DamageAircraft(damaged);
        return false;
    }
    case 5: {  // sensor
        Sensor* s = PickSensor(u, first, second);
        if (!s) return false;
        if (phase == 1) {
            if (s->state != sensor::kDestroyed) {
                PostResource(u, kRes + 0x1DF, SensorName(*s) + " back online");
                s->SetState(sensor::kFollowUnit);
                u.UpdateSensorDamageFlag();
            }
            return false;
        }
        const std::uint32_t t = RepairRoll(u);
        u.SetFlags(0x400000);
        if (t == 0) {
            s->SetState(sensor::kDestroyed);
            PostResource(u, kRes + 0x1E1, SensorName(*s) + " destroyed");
            return false;
        }
        s->SetState(sensor::kDamaged);
        PostResource(u, kRes + 0x1E0, SensorName(*s) + " down");
        // The picked sensor and its mount are stored so that the repair finds the same sensor
        // rather than drawing another.
        first = s->GetId();
        second = MountOfSensor(u, s);
        phase = 1;
        time = now + t;
        return true;
    }
    case 7: {  // flooding
        if (u.GetDamagePercent() >= 100 && u.damageModel) return false;
        // One fortieth of the capacity, rounded up: 400 gives 439 / 40 = 10. Both the damage per
        // step and the pumping rate come from it.
        const std::uint32_t d = (u.GetDamageCapacity() + 39) / 40;
        if (phase == 0) {
            // The flooding is brought under control only below speed 20 and no deeper than 20,
            // with a 4 percent chance at each one-minute step.
            if (u.speed < 20 && u.altitude >= -20.0 && RandomRoll(100) < 4) {
                phase = 1;
                time = now + 60;
                PostResource(u, kRes + 0x1CE);
                return true;
            }
            std::uint32_t amount = d;
            // Depth raises the inflow: with d 10 a unit at -100 takes 20 and one at -600 takes 40.
            if (u.altitude < -500.0) amount *= 4;
            else if (u.altitude < -50.0) amount *= 2;
            TakeDamage(u, amount, 256);
            // Half of the damage just done is added to first, the amount the pumps may later
            // repair; the other half stays. The sum is capped because the field has 16 bits.
            first = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, first + amount / 2));
            time = now + 60;
            PostResource(u, kRes + 0x1CF);
            u.SetFlags(0x800000);
            return true;
        }
        const std::uint32_t pump = d / 5;
        // For capacity 400 the pumps repair 10 / 5 = 2 a minute and take the same from first. When
        // no more than one step's worth is left, the rest is repaired at once and the flooding
        // flag cleared.
        if (pump < first) {
            u.RepairDamage(pump);
            first = static_cast<std::uint16_t>(first - pump);
            time = now + 60;
            PostResource(u, kRes + 0x1CD);
            return true;
        }
        u.RepairDamage(first);
        PostResource(u, kRes + 0x1CC);
        u.ClearFlags(0x800000);
        return false;
    }
    case 8:
        return HandleFire(u, now);
    case 12: {  // engineering
        if (phase == 1) {
            PostResource(u, kRes + 0x1C2);
            if (auto* v = dynamic_cast<Vessel*>(&u)) v->SetPropulsionDamage(false);
            return false;
        }
        const std::uint32_t t = RepairRoll(u);
        // Only vessels have propulsion to lose. The damage is set whatever the roll gave, and when
        // no repair is scheduled it stays.
        if (auto* v = dynamic_cast<Vessel*>(&u)) v->SetPropulsionDamage(true);
        StartFire(u, 4);
        if (t == 0) {
            PostResource(u, kRes + 0x1C4);
            PostResource(u, kRes + 0x1C5);
            return false;
        }
        phase = 1;
        time = now + t;
        PostResource(u, kRes + 0x1C3);
        PostResource(u, kRes + 0x1C5);
        return true;
    }
    case 13: {  // bridge / CIC
        // The first pass sets flag 0x8 and stays due at once. The second finds that flag,
        // exchanges it for 0x4 and rolls for the repair. The last finds 0x8 gone and clears 0x4.
        if (phase == 0) {
            CancelRepairs(u, 13, 0, this);
            time = now;
            phase = 1;
            PostResource(u, kRes + 0x1C0);
            StartFire(u, 4);
            PostResource(u, kRes + 0x1C1);
            u.SetFlags(0x8);
            return true;
        }
        // Both later passes run in phase 1, so flag 0x8 is what tells them apart.
        if (!(u.Flags() & 0x8)) {
            u.ClearFlags(0x4);
            return false;
        }
        PostResource(u, kRes + 0x1BF);
        u.ClearFlags(0x8);
        u.SetFlags(0x4);
        if (const std::uint32_t t = RepairRoll(u, 1)) time = now + t;
        return true;
    }
    case 14: {  // a unit system
        if (phase == 1) {
            PostResource(u, kRes + 0x1DD);
            u.ClearFlags(0x10);
            return false;
        }
        // Parameter 0 drops every pending repair of this kind, since flag 0x10 is a single state
        // for the whole unit.
        CancelRepairs(u, 14, 0, this);
        const std::uint32_t t = RepairRoll(u);
        PostResource(u, kRes + 0x1DE);
        u.SetFlags(0x10);
        // Without a repair time the event ends here and leaves the flag set.
        if (t == 0) return false;
        phase = 1;
        time = now + t;
        return true;
    }
    case 15: {  // runway cut
        AirFacility* f = PickAirFacility(u, first, AirFacility::kRunway, AirFacility::kPadHaulDown, true);
        if (!f) return false;
        bool keep = false;
        if (phase == 0) {
            std::uint32_t t = 3600;
            // One hour, plus one more for each roll of 33 or higher, up to 72 hours in all. Rolls
            // of 50, 80 and 10 add two hours and then stop: 10800 seconds.
            for (int extra = 0; extra < 71 && RandomRoll(100) >= 33; ++extra) t += 3600;
            PostResource(u, kRes + 0x1DC);
            f->cuts = f->cuts + 1;
            u.SetFlags(0x200000);
            // Keeps the random choice, so that the repair takes its cut from the same runway. Each
            // cut has an event of its own, which is why earlier repairs are not cancelled.
            first = f->GetId();
            phase = 1;
            time = now + t;
            keep = true;
        } else {
            PostResource(u, kRes + 0x1DB);
            if (f->cuts > 0) f->cuts = f->cuts - 1;
            RecheckCutFlag(u, 0x200000);
        }
        // Needed in both phases, since the usable size follows the cut count up and down.
        RecomputeRunway(*f);
        return keep;
    }
    case 16: {  // flight deck
        AirFacility* f = PickAirFacility(u, first, AirFacility::kRunway, AirFacility::kPadHaulDown, false);
        if (!f) return false;
        bool keep = false;
        if (phase == 1) {
            if (f->cuts > 0) f->cuts = f->cuts - 1;
            if (f->state != AirFacility::kDestroyed) f->state = AirFacility::kOperational;
            RecheckCutFlag(u, 0x100000);
            PostResource(u, kRes + 0x1D0);
        } else {
            std::uint32_t t = 0;
            const std::uint32_t rating = RepairRating(u);
            // The same rolls as RepairRoll without the one-hour chance, so a repaired deck is out
            // for at least 12 hours.
            for (std::uint32_t candidate : {43200u, 86400u, 172800u})
                if (RandomRoll(100) < rating) {
                    t = candidate;
                    break;
                }
            f->cuts = f->cuts + 1;
            u.SetFlags(0x100000);
            if (t != 0) {
                PostResource(u, kRes + 0x1D1);
                first = f->GetId();
                phase = 1;
                time = now + t;
                keep = true;
            } else {
                // No repair is queued, so this cut stays counted against the deck.
                PostResource(u, kRes + 0x1D2);
            }
            HitParkedAircraft(u, 2u * RandomRoll(10) + 2, 1);
        }
        RecomputeFlightDeck(*f);
        return keep;
    }
    case 17: {  // hangar
        AirFacility* f = PickAirFacility(u, first, AirFacility::kHangar, AirFacility::kHangar, false);
        if (!f) return false;
        if (phase == 1) {
            PostResource(u, kRes + 0x1D3);
            u.ClearFlags(0x80000);
            return false;
        }
        PostResource(u, kRes + 0x1D5);
        u.SetFlags(0x80000);
        // Rolls of 0 to 9 give 30 to 75 percent in steps of 5, far more than the at most 20
        // percent of a facility or deck hit.
        HitParkedAircraft(u, (RandomRoll(10) + 6u) * 5u, 2);
        return false;
    }
    case 19:
    case 20: {  // hull hit
        // Any hull hit below -50 is fatal, whatever the type or capacity.
        if (u.altitude < -50.0) {
            PostResource(u, kRes + 0x1E4);
            TakeDamage(u, kDestroy, kDestroyKind);
            return false;
        }
        if (u.TypeLetter() != 'S') {
            TakeDamage(u, kDestroy, kDestroyKind);
            return false;
        }
        const std::uint32_t capacity = u.GetDamageCapacity();
        const auto* ship = dynamic_cast<Ship*>(&u);
        const bool civilian = ship && ship->classRecord && (ship->classRecord->shipFlags2 & 0x1);
        // A ship outlives the hit only if it is not civilian, has a capacity of at least 41 and
        // the second parameter is under a third of it. At capacity 300, a value of 99 floods and
        // 100 sinks.
        if (!civilian && capacity >= 41 && second < capacity / 3) {
            // The event carries on as flooding in its first phase. first starts at a quarter of
            // the capacity but at least 20, so 300 gives 75 and 60 gives 20.
            kind = 7;
            phase = 0;
            first = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, std::max<std::uint32_t>(capacity / 4, 20)));
            PostResource(u, kRes + 0x1E3);
            return true;
        }
        PostResource(u, kRes + 0x1E2);
        TakeDamage(u, kDestroy, kDestroyKind);
        return false;
    }
    default:
        return false;
    }
}

bool CriticalEvent::HandleFire(Unit& u, std::uint32_t now)
{
    // All changes go to this copy, and first is written back near the end. Bits 0 and 1 are the
    // level (0 out, 3 serious), 0x4 a fire still to be sized, 0x1000 landed aircraft, 0x2000 a
    // mount, 0x4000 a missile, 0x8000 the conflagration.
    std::uint16_t word = first;
    if (u.TypeLetter() == 'F') {
        first = 0;
        return false;
    }
    u.SetFlags(0x20);
    const auto level = [&] { return word & 0x3; };
    const auto setLevel = [&](std::uint16_t l) { word = static_cast<std::uint16_t>((word & ~0x3) | l); };
    Mount* mount = (word & 0x2000) ? u.mounts.Find(second) : nullptr;
    if (word & 0x4) {
        // Cleared so that the size is rolled once only. This first pass does no damage; burning
        // starts at the next one.
        word &= ~0x4;
        const std::uint16_t r = RandomRoll(10);
        // Over rolls of 0 to 9 a missile's fire fails to start on three, is small on three and
        // large on four. Other fires always start: small on three, large on five, serious on two.
        if (word & 0x4000) setLevel(r <= 2 ? 0 : r <= 5 ? 1 : 2);
        else setLevel(r <= 2 ? 1 : r <= 7 ? 2 : 3);
        if (level() != 0) {
            static const char* const kSize[4] = {"", "Small ", "Large ", "Serious "};
            std::string text = std::string(kSize[level()]) + "fire started";
            if (word & 0x1000) text += " by landed aircraft hit";
            else if (word & 0x2000) text += " on " + (mount ? MountWeaponName(*mount) : std::string("ERROR:UNKNOWN WEAPON MOUNT"));
            else if (word & 0x4000) text += " by impacting missile";
            Post(u, text);
        }
    } else if (level() != 0) {
        const std::uint32_t capacity = u.GetDamageCapacity();
        // The level is a percentage of the capacity: 250 at level 3 loses 7. Small units would
        // round down to nothing, so at least 1 is taken.
        TakeDamage(u, std::max<std::uint32_t>(1, capacity * level() / 100), 512);
        const std::uint16_t r = RandomRoll(10);
        // Below 5 the fire drops one level, on 9 it may grow, and from 5 to 8 it burns on
        // unchanged.
        if (r < 5) {
            if (level() == 1) {
                setLevel(0);
                PostResource(u, kRes + 0x1C6);
            } else if (level() == 2) {
                setLevel(1);
                PostResource(u, kRes + 0x1C7);
            } else {
                setLevel(2);
                Post(u, "Serious Fire Reduced!");
            }
        } else if (r == 9) {
            if (level() == 1) {
                setLevel(2);
                PostResource(u, kRes + 0x1C9);
            } else if (level() == 2 && (word & 0x2000)) {
                Post(u, "Mount Explosion on " + (mount ? MountWeaponName(*mount) : std::string("ERROR:UNKNOWN WEAPON MOUNT")));
                if (mount && mount->state != 6 && mount->state != 7) mount->state = 7;
                // The explosion takes the place of growth and happens once: without the mount bit,
                // a later 9 can spread this fire to level 3. Fires from landed aircraft never pass
                // level 2 here.
                word &= ~0x2000;
            } else if (level() == 2 && !(word & 0x1000)) {
                setLevel(3);
                Post(u, "Major Fire Spreads!");
            }
        }
    }
    // Conflagration: the unit's fires together.
    std::uint32_t sum = level();
    // Only one fire speaks for the conflagration. If another one already carries 0x8000, this
    // event leaves the matter to it.
    bool counted = true;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, u.GetId()); e && counted;
         e = FindNextUnitEvent(Code(EventType::Critical), e, u.GetId())) {
        auto* c = static_cast<CriticalEvent*>(e);
        if (c == this || c->kind != 8) continue;
        if (c->first & 0x8000) counted = false;
        else sum += c->first & 0x3;
    }
    if (counted && (level() != 0 || (word & 0x8000))) {
        // Levels are added over the unit's fires: three serious ones make 9 and start a
        // conflagration, while two serious and a small one make 7 and do not.
        if (sum > 7) {
            // The first time over the limit only marks the fire and the unit. If the marked fire
            // finds the sum still above 7 at its next handling, the unit is lost.
            if ((word & 0x8000) && (u.Flags() & 0x20000000)) {
                Post(u, u.TypeLetter() == 'S' ? "Conflagration spreading!  Abandoning Ship!" : "Conflagration spreading!  Evacuating!");
                word = 0;
                first = 0;
                TakeDamage(u, kDestroy, kDestroyKind);
            } else {
                word |= 0x8000;
                Post(u, "Conflagration: Fires out of control!");
                u.SetFlags(0x20000000);
            }
        } else if (u.Flags() & 0x20000000) {
            word &= ~0x8000;
            PostResource(u, kRes + 0x1C8);
            u.ClearFlags(0x20000000);
        }
    }
    first = word;
    // A marked fire stays queued even at level 0, because it must keep watching the others. Fires
    // are handled every 1800 seconds, half an hour.
    if ((word & 0x8000) || level() != 0) {
        time = now + 1800;
        return true;
    }
    // The flags may go only when no other fire is queued and no pending damage event could still
    // start one. 0x20000020 clears the burning flag and the conflagration flag together.
    if (!OtherQueued(u, Code(EventType::Critical), 8, this) && !OtherQueued(u, Code(EventType::CriticalDamage), 0, this)) {
        Post(u, "All fires extinguished");
        u.ClearFlags(0x20000020);
    }
    return false;
}

bool CriticalDamageEvent::HandleEvent()
{
    Unit* u = FindUnit(static_cast<std::uint16_t>(unitId.Get()));
    if (!u) return false;
    // The severity is a byte, so an amount of 300 is applied as 255. Counting down in the field
    // leaves it at 0.
    for (; count > 0; count = count - 1) u->ApplyCriticalHit(static_cast<std::uint8_t>(std::min<std::uint32_t>(amount, 0xFF)), damageType);
    // The last fire may have gone out while this event was pending and left the flags alone
    // because of it, so the same check is made here, after the hits.
    if ((u->Flags() & 0x20000020u) && !OtherQueued(*u, Code(EventType::CriticalDamage), 0, this) &&
        !OtherQueued(*u, Code(EventType::Critical), 8, this)) {
        Post(*u, "All fires extinguished");
        u->ClearFlags(0x20000020);
    }
    return false;
}

// What a critical hit does to a unit: weapon mounts and sensors go down or are destroyed and come back
// after their repair time, fires grow, shrink and may get out of control, flooding is fought by the
// pumps, the bridge and machinery are knocked out, and hull hits sink the unit or start flooding.
// Hits on air facilities, runways, decks, hangars and parked aircraft wait for the air facilities'
// damage states and are dropped until then.
#include "Arena/Components/CriticalEvent.h"

#include <algorithm>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "gameui/GameErrors.h"
#include "gameui/PlayerMessages.h"
#include "gameui/ResourceLoader.h"

namespace {
constexpr std::uint32_t kRes = ResourceLoader::kMessageBase;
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

std::uint32_t RepairRating(Unit& u)
{
    return (u.TypeLetter() == 'S' || u.TypeLetter() == 'U') ? u.GetDamagePercent() : 50;
}

/// Seconds to the repair, 0 when every roll failed (the system is destroyed).
std::uint32_t RepairRoll(Unit& u, int firstRoll = 0)
{
    static constexpr std::uint32_t kTimes[4] = {3600, 43200, 86400, 172800};
    const std::uint32_t rating = RepairRating(u);
    for (int i = firstRoll; i < 4; ++i)
        if (RandomRoll(100) < rating) return kTimes[i];
    return 0;
}

std::string MountWeaponName(const Mount& m)
{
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

void CancelRepairs(Unit& u, std::uint32_t kind, std::uint16_t parameter, const CriticalEvent* self)
{
    GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, u.GetId());
    while (e) {
        GameEvent* next = FindNextUnitEvent(Code(EventType::Critical), e, u.GetId());
        auto* c = static_cast<CriticalEvent*>(e);
        if (c != self && c->kind == kind && c->phase == 1 && (parameter == 0 || c->first == parameter)) {
            CancelEvent(c);
            delete c;
        }
        e = next;
    }
}

bool OtherQueued(Unit& u, std::uint8_t type, std::uint32_t kind, const GameEvent* self)
{
    for (GameEvent* e = FindNextUnitEvent(type, nullptr, u.GetId()); e; e = FindNextUnitEvent(type, e, u.GetId()))
        if (e != self && (type != Code(EventType::Critical) || static_cast<CriticalEvent*>(e)->kind == kind)) return true;
    return false;
}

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
    return live[std::min<std::size_t>(RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(live.size(), 0xFFFF))), live.size() - 1)];
}

std::uint16_t MountOfSensor(Unit& u, const Sensor* s)
{
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        for (Sensor* t = m->sensors.First(); t; t = IDListOf<Sensor>::Next(t))
            if (t == s) return m->GetId();
    return 0;
}
}  // namespace

bool CriticalEvent::HandleEvent()
{
    Unit* found = FindUnit(unitId);
    if (!found) return false;
    Unit& u = *found;
    const std::uint32_t now = Now();
    switch (kind) {
    case 1: {  // general hit: a weapon mount at random, else a fire
        std::vector<Mount*> candidates;
        for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m))
            if (m->state != 7) candidates.push_back(m);
        bool again = false;
        if (candidates.empty()) {
            kind = 8;
            first = 4;
            second = 0;
            again = true;
        } else {
            Mount* m = candidates[std::min<std::size_t>(RandomRoll(static_cast<std::uint16_t>(std::min<std::size_t>(candidates.size(), 0xFFFF))),
                                                        candidates.size() - 1)];
            // The mount's armour is the unit's general armour until mounts carry their own.
            if (!CriticalGetsThrough(static_cast<std::uint8_t>(second.Get()), first, 0)) {
                Post(u, "Mount Critical Hit prevented by Mount Armor");
            } else {
                kind = 2;
                first = m->GetId();
                second = 0;
                again = true;
            }
        }
        for (std::uint32_t t : {2u, 4u, 8u, 1u}) u.SetWeaponDisplayRing(t);
        return again;
    }
    case 2: {  // weapon mount
        Mount* m = u.mounts.Find(first);
        if (!m) return false;
        if (phase == 1) {
            if (m->state != 7) {
                PostResource(u, kRes + 0x1E5, MountWeaponName(*m) + " back online");
                m->state = 2;
                u.UpdateWeaponDamageFlag();
            }
            return false;
        }
        CancelRepairs(u, 2, m->GetId(), this);
        const std::uint32_t t = RepairRoll(u);
        bool keep = false;
        if (t == 0) {
            m->state = 7;
            PostResource(u, kRes + 0x1E7, MountWeaponName(*m) + " destroyed");
        } else {
            m->state = 6;
            PostResource(u, kRes + 0x1E6, MountWeaponName(*m) + " down");
            phase = 1;
            time = now + t;
            keep = true;
        }
        u.SetFlags(0x1000000);
        if (RandomRoll(10) == 0) {
            StartFire(u, 0x2004, m->GetId());
            PostResource(u, kRes + 0x1E8);
        }
        return keep;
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
        first = s->GetId();
        second = MountOfSensor(u, s);
        phase = 1;
        time = now + t;
        return true;
    }
    case 7: {  // flooding
        if (u.GetDamagePercent() >= 100 && u.damageModel) return false;
        const std::uint32_t d = (u.GetDamageCapacity() + 39) / 40;
        if (phase == 0) {
            if (u.speed < 20 && u.altitude >= -20.0 && RandomRoll(100) < 4) {
                phase = 1;
                time = now + 60;
                PostResource(u, kRes + 0x1CE);
                return true;
            }
            std::uint32_t amount = d;
            if (u.altitude < -500.0) amount *= 4;
            else if (u.altitude < -50.0) amount *= 2;
            TakeDamage(u, amount, 256);
            first = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, first + amount / 2));
            time = now + 60;
            PostResource(u, kRes + 0x1CF);
            u.SetFlags(0x800000);
            return true;
        }
        const std::uint32_t pump = d / 5;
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
            return false;
        }
        // The machinery's own damage state waits for the vessels' propulsion damage; the fire is real.
        const std::uint32_t t = RepairRoll(u);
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
        CancelRepairs(u, 14, 0, this);
        const std::uint32_t t = RepairRoll(u);
        PostResource(u, kRes + 0x1DE);
        u.SetFlags(0x10);
        if (t == 0) return false;
        phase = 1;
        time = now + t;
        return true;
    }
    case 19:
    case 20: {  // hull hit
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
        if (capacity >= 41 && second < capacity / 3) {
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
        word &= ~0x4;
        const std::uint16_t r = RandomRoll(10);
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
        TakeDamage(u, std::max<std::uint32_t>(1, capacity * level() / 100), 512);
        const std::uint16_t r = RandomRoll(10);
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
                word &= ~0x2000;
            } else if (level() == 2 && !(word & 0x1000)) {
                setLevel(3);
                Post(u, "Major Fire Spreads!");
            }
        }
    }
    // Conflagration: the unit's fires together.
    std::uint32_t sum = level();
    bool counted = true;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, u.GetId()); e && counted;
         e = FindNextUnitEvent(Code(EventType::Critical), e, u.GetId())) {
        auto* c = static_cast<CriticalEvent*>(e);
        if (c == this || c->kind != 8) continue;
        if (c->first & 0x8000) counted = false;
        else sum += c->first & 0x3;
    }
    if (counted && (level() != 0 || (word & 0x8000))) {
        if (sum > 7) {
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
    if ((word & 0x8000) || level() != 0) {
        time = now + 1800;
        return true;
    }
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
    for (; count > 0; count = count - 1) u->ApplyCriticalHit(static_cast<std::uint8_t>(std::min<std::uint32_t>(amount, 0xFF)), damageType);
    if ((u->Flags() & 0x20000020u) && !OtherQueued(*u, Code(EventType::CriticalDamage), 0, this) &&
        !OtherQueued(*u, Code(EventType::Critical), 8, this)) {
        Post(*u, "All fires extinguished");
        u->ClearFlags(0x20000020);
    }
    return false;
}

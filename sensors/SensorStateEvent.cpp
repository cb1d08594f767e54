/*
 * Carries out queued sensor orders for a unit and keeps its emission flags in step. Scheduling an
 * order first removes or splits the queued orders it overrides. Handling it sets the sensor
 * states, and an intermittent order then flips its own state, sets a new time and returns true.
 * The group index from EmitterGroup ties together a set of sensors, a unit flag and an emission
 * schedule. UpdateSummaries runs after the states are set, because it derives the unit's active
 * and jamming marks from them. A second event holds towed arrays off until the unit is fast
 * enough.
 */
#include "sensors/SensorStateEvent.h"

#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "annex/AnnexLists.h"
#include "sensors/Sensor.h"
#include "sensors/SensorServices.h"

namespace {
// One code to stand for each emitter group, in the order of the group indexes 0, 1 and 2.
constexpr std::uint32_t kGroupCodes[3] = {1, 5, 7};

// The type-name table in its stored order (the first match wins).
struct TypeName {
    std::uint32_t code;
    const char* name;
};
constexpr TypeName kTypeNames[] = {
    {0, "None"}, {1, "Radar"}, {2, "Visual"}, {3, "Infrared"}, {4, "Passive Sonar"}, {5, "Active/Passive Sonar"},
    {17, "Active-Only Sonar"}, {12, "Ranging Sonar"}, {6, "ESM"}, {7, "ECM"}, {8, "Semi-Active"}, {9, "MAD"},
    {10, "Radar Suite"}, {11, "Sonar Suite"}, {12, "Ranging Array Sonar"}, {13, "Active VDS"}, {14, "Passive VDS"},
    {15, "Towed Array Sonar"}, {16, "Laser Designator"},
};

/// Every type an order can name: a diving submarine orders its masts' types (eyes, infra-red, ESM) as
/// well as the three emitter groups, and a saved game must load what was queued.
bool KnownSensorType(std::uint32_t code)
{
    for (const TypeName& t : kTypeNames)
        if (t.code == code) return true;
    return false;
}

// A template so that the loop is discarded at compile time for a mount type without a sensors
// list, instead of failing to compile.
template <class M>
void ForMountSensors(M& mount, const std::function<void(Sensor&)>& fn)
{
    if constexpr (requires { mount.sensors.First(); }) {
        for (Sensor* s = mount.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) fn(*s);
    }
}
}  // namespace

// Listening types such as 4, 12 and 14 give -1, so the result must be tested before it is used as
// an index.
int sensor::EmitterGroup(std::uint32_t code)
{
    switch (code) {
    case 1: case 10: return 0;
    case 5: case 11: case 13: case 15: case 17: return 1;
    case 7: return 2;
    default: return -1;
    }
}

// Groups out of range give 0, so the -1 of EmitterGroup can be passed in without a test.
std::uint32_t sensor::GroupFlag(int group)
{
    static constexpr std::uint32_t kFlags[3] = {kUnitRadarEmitting, kUnitSonarEmitting, kUnitJammerEmitting};
    return group >= 0 && group < 3 ? kFlags[group] : 0;
}

// Next is read after fn returns, so fn must not remove or delete the sensor it is given.
void sensor::ForEachSensor(Unit& u, const std::function<void(Sensor&)>& fn)
{
    for (Sensor* s = u.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) fn(*s);
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m)) ForMountSensors(*m, fn);
}

// p is a percentage rate and must not be 0: a spell of 60 lasts 40 at p 150 and 120 at p 50. The
// product fits 32 bits even for d 65535.
std::uint32_t sensor::NextSpell(std::uint32_t now, std::uint16_t d, std::uint32_t p)
{
    return now + static_cast<std::uint32_t>(d) * 100u / p;
}

// ---- SensorStateEvent ----

GameEvent* SensorStateEvent::Clone() const
{
    // The time is copied too, so the orders OnSchedule splits from one order stay due together.
    auto* e = new SensorStateEvent;
    e->time = time.Get();
    e->requestedState = requestedState;
    e->sensorType = sensorType;
    e->unitId = unitId.Get();
    e->sensorId = sensorId.Get();
    e->passiveTime = passiveTime.Get();
    e->passiveVariation = passiveVariation.Get();
    e->activeTime = activeTime.Get();
    e->activeVariation = activeVariation.Get();
    return e;
}

void SensorStateEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    requestedState = r.u32();
    sensorType = r.u32();
    passiveTime = r.u16();
    passiveVariation = static_cast<std::int8_t>(r.u8());
    activeTime = r.u16();
    activeVariation = static_cast<std::int8_t>(r.u8());
    unitId = r.u16();
    sensorId = r.u16();
    // A short read is left to the reader's own failure, so the checks below judge complete values
    // only.
    if (!r.ok()) return;
    if (requestedState < 1 || requestedState > 8) r.Fail("sensor order state " + std::to_string(requestedState) + " out of range");
    else if (!KnownSensorType(sensorType))
        r.Fail("sensor order for sensor type " + std::to_string(sensorType));
}

void SensorStateEvent::Write(ByteWriter& w) const
{
    // Read starts at the time, so this type byte must already be consumed when Read is called.
    w.u8(GetType());
    w.u32(time);
    w.u32(requestedState);
    w.u32(sensorType);
    w.u16(passiveTime);
    w.u8(static_cast<std::uint8_t>(passiveVariation.Get()));
    w.u16(activeTime);
    w.u8(static_cast<std::uint8_t>(activeVariation.Get()));
    w.u16(unitId);
    w.u16(sensorId);
}

bool SensorStateEvent::Describe(char* text, std::uint16_t length) const
{
    std::string s;
    if (sensorType != 0) {
        const char* name = "";
        // Code 12 is in the table twice; stopping at the first match names it "Ranging Sonar".
        for (const TypeName& t : kTypeNames) {
            if (t.code == sensorType) {
                name = t.name;
                break;
            }
        }
        s = std::string("Set ") + name + " ";
    } else if (sensorId != 0) {
        Unit* u = FindUnit(unitId);
        Sensor* sensor = u ? u->sensors.Find(sensorId) : nullptr;
        if (!sensor) return false;
        const AnnexSensor* rec = FindAnnexSensor(sensor->annexId);
        s = "Set " + (rec ? rec->name.substr(0, 32) : std::string()) + " ";
    } else {
        s = "Set all sensors ";
    }
    // A nonzero passive time marks an intermittent order and takes the place of the state; states
    // other than 2 and 3 add no word.
    if (passiveTime != 0) s += " intermittant.";
    else if (requestedState == 2) s += "Active.";
    else if (requestedState == 3) s += "Passive.";
    return DescribeText(s.c_str(), text, length);
}

void SensorStateEvent::OnSchedule()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    // Collected before anything changes, because the search continues from the previous event,
    // which the loop below may cancel and delete.
    std::vector<SensorStateEvent*> queued;
    for (GameEvent* e = FindNextUnitEvent(GetType(), nullptr, unitId); e; e = FindNextUnitEvent(GetType(), e, unitId))
        if (e != this) queued.push_back(static_cast<SensorStateEvent*>(e));
    for (SensorStateEvent* e : queued) {
        if (sensorType == 0 || e->sensorType == sensorType) {
            CancelEvent(e);
            delete e;
            continue;
        }
        if (e->sensorType != 0) continue;
        // An all-sensors order split into the groups this order leaves alone.
        CancelEvent(e);
        bool reused = false;
        // A radar order (1) against a queued all-sensors order turns that order into code 5 and
        // adds a clone with code 7. An order for type 2 matches no group code, so all three are
        // queued.
        for (std::uint32_t code : kGroupCodes) {
            if (code == sensorType) continue;
            SensorStateEvent* copy = reused ? static_cast<SensorStateEvent*>(e->Clone()) : e;
            reused = true;
            copy->sensorType = code;
            ScheduleEvent(copy);
        }
        if (!reused) delete e;
    }
}

bool SensorStateEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u) return false;
    // A unit with a nonzero group type hands the order on and records only the group's timing; its
    // own sensor lists and summaries are not touched here.
    if (u->GroupType() != 0) {
        u->PassSensorOrder(*this);
        const int group = sensor::EmitterGroup(sensorType);
        if (group >= 0) {
            u->emissionSchedules[static_cast<std::size_t>(group)].intermittent = passiveTime != 0;
            if (passiveTime != 0) u->SetIntermittentTiming(group, activeTime, activeVariation, passiveTime, passiveVariation);
        }
        return false;
    }
    bool keep = false;
    if (sensorType == 0) {
        if (sensorId != 0) {
            if (Sensor* s = u->sensors.Find(sensorId)) s->SetState(requestedState);
        } else {
            if (requestedState != 2) u->ClearFlags(0x70000);
            for (Sensor* s = u->sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
                s->SetState(requestedState);
                // SetState has to come first: a sonar reports type 5 only while active and 4
                // otherwise, and 4 has no group flag.
                if (requestedState == 2) u->SetFlags(sensor::GroupFlag(sensor::EmitterGroup(s->GetSensorType())));
            }
            for (Mount* m = u->mounts.First(); m; m = IDListOf<Mount>::Next(m))
                ForMountSensors(*m, [this](Sensor& s) { s.SetState(requestedState); });
        }
    } else if (sensor::EmitterGroup(sensorType) < 0) {
        // Eyes, infra-red, ESM and the other listening kinds: the sensors of that type take the state;
        // they are no emitter group, so no group flag and no intermittence.
        sensor::ForEachSensor(*u, [this](Sensor& s) {
            if (s.typeCode == sensorType) s.SetState(requestedState);
        });
    } else {
        const int group = sensor::EmitterGroup(sensorType);
        if (group >= 0) {
            if (requestedState == 2) u->SetFlags(sensor::GroupFlag(group));
            else u->ClearFlags(sensor::GroupFlag(group));
            bool has = false;
            sensor::ForEachSensor(*u, [&](Sensor& s) {
                // Compares the stored typeCode, because GetSensorType gives 4 for a sonar that is
                // not active, which belongs to no group. An order for 5 thus also reaches types
                // 11, 13, 15 and 17.
                if (sensor::EmitterGroup(s.typeCode) != group) return;
                has = true;
                s.SetState(requestedState);
            });
            // Without a sensor of the group there is nothing to alternate, so the order ends after
            // this run.
            const bool intermittent = passiveTime != 0 && has;
            u->emissionSchedules[static_cast<std::size_t>(group)].intermittent = intermittent;
            if (intermittent) {
                u->SetIntermittentTiming(group, activeTime, activeVariation, passiveTime, passiveVariation);
                std::uint16_t d;
                std::int8_t v;
                // The spell length belongs to the state just applied, while requestedState becomes
                // the one to apply next. With active time 60, passive time 120 and no variation,
                // an Active order runs again after 60 seconds as Passive, then after 120 more as
                // Active.
                if (requestedState == 2) {
                    requestedState = 3;
                    d = activeTime;
                    v = activeVariation;
                } else {
                    requestedState = 2;
                    d = passiveTime;
                    v = passiveVariation;
                }
                // With variation 20, a roll of 5 gives 100 + 20 - 10 = 110, so a spell of 60
                // becomes 6000 / 110 = 54 seconds.
                std::uint32_t p = 100u + static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) -
                                  2u * RandomRoll(static_cast<std::uint16_t>(v));
                // The lower bound keeps NextSpell from dividing by zero; the upper one stops a
                // spell from shrinking much below half its length.
                if (p == 0) p = 1;
                else if (p >= 199) p = 199;
                time = sensor::NextSpell(SensorGameTime(), d, p);
                keep = true;
            }
        }
    }
    UpdateSummaries(*u);
    return keep;
}

// Looks at all the unit's sensors again, since an order for one group says nothing about whether
// another is still active.
void SensorStateEvent::UpdateSummaries(Unit& u)
{
    bool active = false, jamming = false;
    sensor::ForEachSensor(u, [&](Sensor& s) {
        if (s.state != sensor::kActive) return;
        active = true;
        if (s.GetSensorType() == 7) jamming = true;
    });
    if (active) {
        u.SetDisplayFlags(0x100, true);
        u.SetFlags(Unit::kFlagDetectable);
    } else {
        u.SetDisplayFlags(0x100, false);
        // Falling silent withdraws the detectable flag only from a weapon of type 256; other units
        // keep it.
        if (u.TypeLetter() == 'W' && u.GetWeaponType() == 256) u.ClearFlags(Unit::kFlagDetectable);
    }
    if (u.TypeLetter() == 'W') u.SetFlags(Unit::kFlagSenses);
    u.jammerOn = jamming ? 1 : 0;
    u.SetDisplayFlags(Unit::kDisplayJammer, jamming);
    if (!jamming) {
        if (Arena* world = CurrentWorld()) {
            for (Unit* other = world->Units().First(); other; other = IDListOf<Unit>::Next(other)) {
                // A unit that is not jamming must stand in no unit's ECM list. The display flag is
                // taken from IsJammed after the erase, as another jammer may remain in the list.
                if (ECMRec* e = other->ecmList.Find(u.GetId())) {
                    other->ecmList.Erase(e);
                    other->SetDisplayFlags(0x40, other->IsJammed());
                }
            }
        }
    }
    u.RefreshSensorValues();
}

// ---- TowedArrayStatusEvent ----

bool TowedArrayStatusEvent::HandleEvent()
{
    Unit* u = FindUnit(unitId);
    if (!u) {
        arraysOff = 0;
        return false;
    }
    // The first run switches the arrays off without testing the speed. If the unit has no type 15
    // sensor, arraysOff stays 0 and the event ends.
    if (arraysOff == 0) {
        for (Sensor* s = u->sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
            if (s->typeCode != 15) continue;
            s->SetState(sensor::kOff);
            arraysOff = 1;
        }
    } else if (u->speed >= 5) {
        // From speed 5 up, the type 15 sensors are set to Passive, whatever state they had before
        // the switch-off, and the event ends.
        for (Sensor* s = u->sensors.First(); s; s = IDListOf<Sensor>::Next(s))
            if (s->typeCode == 15) s->SetState(sensor::kPassive);
        arraysOff = 0;
        u->RefreshSensorValues();
    }
    if (arraysOff == 0) return false;
    u->RefreshSensorValues();
    // Still off: at speed 4, say, the arrays wait and the speed is tested again 300 game seconds
    // later.
    time = SensorGameTime() + 300;
    return true;
}

void TowedArrayStatusEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    arraysOff = r.u8();
    unitId = r.u16();
}

void TowedArrayStatusEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    // Saved so that a loaded event goes on waiting for speed instead of starting with a new
    // switch-off.
    w.u8(arraysOff);
    w.u16(unitId);
}

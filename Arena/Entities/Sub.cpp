/*
 * Runs a submarine on top of Vessel: its plants, depth, battery and air-independent endurance, and
 * the changes that come with crossing the snorkel line. Altitudes are negative below the surface,
 * so a deeper boat has the smaller number. UpdateMovement drives a step: it moves the boat,
 * charges the battery, changes depth through SetAltitude and draws fuel. SetAltitude calls
 * SetSpeed when the snorkel line is crossed, and SetSpeed picks the plant by the recharging
 * switch. The battery and endurance totals come from the fuel storages, so they are recomputed
 * after those are built or read.
 */
#include "Arena/Entities/Sub.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/PathOrderEvents.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "Arena/CurrentSession.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "scenario/Side.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "annex/AnnexLists.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kFuelBattery = 4, kFuelAirIndependent = 5, kFuelDiesel = 1;

// Hold this lock around each use of Sink(). Both statics are created at first call, so they work
// whatever the order in which other static objects start.
std::mutex& SinkLock()
{
    static std::mutex m;
    return m;
}
Sub::SensorStateSink& Sink()
{
    static Sub::SensorStateSink sink;
    return sink;
}
}  // namespace

// Setting an empty sink brings back the direct switching of sensors in SetAltitude.
void Sub::SetSensorStateSink(SensorStateSink sink)
{
    std::lock_guard hold(SinkLock());
    Sink() = std::move(sink);
}

Sub::Sub() : Vessel(0, 'U'), maxDepth(0.0), orderedAltitude(0.0) {}

Sub::Sub(std::uint16_t unitId, std::uint16_t recordId) : Vessel(unitId, 'U'), maxDepth(0.0), orderedAltitude(0.0)
{
    BuildFromDatabase(recordId);
    SettleAsRead();
}

// Unlike a ship, the boat keeps the class id even when the class is not found; the rest then stays
// unchanged.
void Sub::BuildFromDatabase(std::uint16_t r)
{
    databaseId = r;
    const AnnexSub* rec = SubAnnex ? SubAnnex->Find(r) : nullptr;
    if (!rec) return;
    // The record counts in tens: -30 becomes -300.0.
    maxDepth = 10.0 * rec->maxDepth_10m;
    typeCode = TypeCodeText(rec->typeCode).substr(0, 5);
    generalArmour = engineeringArmour = bridgeArmour = 0;
    sensorArmour = 0;
    passiveSonarSignature = rec->passiveSonar;
    activeSonarSignature = rec->activeSonar;
    name = rec->name;
    // The class's flag word: without it the propulsor and hull bits would count only after an old-format
    // reload.
    subFlags = rec->subFlags;
    BuildVesselEquipment(*rec);
    visualSignature = rec->visual;
    infraredSignature = rec->infrared;
    radarSignature = rec->radar;
    // Must follow BuildVesselEquipment, because it adds up the fuel storages and reads the plants'
    // rates.
    RecomputeBatteryFigures();
    SetDamageModel(new DamageModel_Sub(static_cast<IUnitInfo*>(this), rec->damagePoints, 0));
    CreateSignatureExtension();
}

void Sub::RebuildFromDatabase()
{
    RebuildVessel(false);
}

void Sub::RebuildMagazines()
{
    magazines.RemoveAll();
    if (const AnnexSub* rec = SubAnnex ? SubAnnex->Find(databaseId) : nullptr) BuildMagazines(magazines, rec->magazines);
}

// With negative depths the larger number is the shallower limit: a plant good to -600 in a hull
// good to -300 gives -300.
void Sub::GetPerformanceRange(int setting, double& lowest, double& highest) const
{
    Vessel::GetPerformanceRange(setting, lowest, highest);
    lowest = std::max(lowest, maxDepth.Get());
}

// When the base evasion fails, a threat known to the boat's network as a contact with category bit
// 0x8 makes it order -50. The result stays false even then, so the caller still sees a threat not
// evaded.
bool Sub::EvadeThreat(Unit* threat)
{
    const bool evaded = Vessel::EvadeThreat(threat);
    if (evaded || !threat) return evaded;
    Network* net = FindNetwork(networkId);
    const Contact* c = net ? net->FindContact(threat->GetId()) : nullptr;
    if (c && (c->category & 0x8)) ScheduleEvent(new SetAltEvent(GetId(), -50.0));
    return false;
}

void Sub::UpdateNoiseLevels()
{
    Vessel::UpdateNoiseLevels();
    if (GetSensorHeight() > 0.0) radiatedNoise = static_cast<std::int16_t>(radiatedNoise + 5);
}

// Capacity 151 gives 16, 150 gives 8 and 39 gives 2.
std::uint8_t Sub::GetSizeClass()
{
    const std::uint32_t d = GetDamageCapacity();
    return d > 150 ? 16 : d > 39 ? 8 : 2;
}

// The flag is kept by UpdateMovement, which sets it while an air-breathing plant is current; such
// a plant makes the boat 10 louder.
std::int16_t Sub::GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation)
{
    const std::int16_t n = Vessel::GetNoiseSignatureAt(bearing, elevation);
    return static_cast<std::int16_t>((flags2 & 0x20000000) ? n + 10 : n);
}

// Three cases: surfaced gives the full signature, not surfaced but with a sensor height of 0 or
// more gives -100, and deeper gives -32000. The infrared version uses 0 for the middle case.
std::int16_t Sub::GetRadarSignature(std::int32_t bearing, std::int32_t elevation)
{
    if (IsSurfaced()) return Vessel::GetRadarSignature(bearing, elevation);
    return GetSensorHeight() >= 0 ? -100 : -32000;
}

std::int16_t Sub::GetVisualSignature(std::int32_t bearing, std::int32_t elevation)
{
    if (IsSurfaced()) return Vessel::GetVisualSignature(bearing, elevation);
    return GetSensorHeight() >= 0 ? -100 : -32000;
}

std::int16_t Sub::GetInfraredSignature(std::int32_t bearing, std::int32_t elevation)
{
    if (IsSurfaced()) return Vessel::GetInfraredSignature(bearing, elevation);
    return GetSensorHeight() >= 0 ? 0 : -32000;
}

// Depth allows more speed before noise rises. At -320 the first limit above the boat is -300, so b
// is 4; for class 75 at speed 30 that gives 30 - 16 - 12 = 2 and an increment of 3. At the surface
// b is 0, the result is 18, and the increment is 10.
std::uint16_t Sub::GetRadiatedNoiseIncrement()
{
    if (subFlags & kAdvancedPropulsor) return 0;
    const double a = altitude;
    static constexpr double kLimits[] = {-1200, -1050, -900, -750, -600, -500, -400, -300, -200, -100, -50};
    std::int32_t b = 0;
    // The limits run from deepest to shallowest, so the first match is the deepest one that
    // applies and the loop must stop there.
    for (int i = 0; i < 11; ++i)
        if (a < kLimits[i]) {
            b = 11 - i;
            break;
        }
    const std::uint16_t cls = GetNoiseClass();
    const std::int32_t v = speed;
    const std::int32_t e = cls == 75 ? v - 4 * b - 12 : cls == 89 ? v - 4 * b - 10 : cls == 99 ? v - 4 * b - 8
                         : cls == 109 ? v - 3 * b - 6 : v - 3 * b - 4;
    return e > 4 ? 10 : e >= 0 ? 3 : 0;
}

// UpdateMovement uses this as the change of depth per unit of time, with the same rate up and
// down. At speed 15 the base is 3.0, giving 1.65 in bands 2 and 3 and 2.49 in the default case;
// bands 4 and 5 ignore the speed.
double Sub::GetTurnRate(bool)
{
    const double base = speed <= 10 ? 2.0 : speed < 20 ? 3.0 : speed < 30 ? 5.0 : 8.0;
    switch (Q7Position::GetAltitudeBand()) {  // the position's band, not the engine band plug-ins see
    case 2: case 3: return base * 0.55;
    case 4: case 5: return 0.25;
    default: return base * 0.83;
    }
}

void Sub::SetOrderedAltitude(double x)
{
    double low = 0, high = 0;
    GetPerformanceRange(1, low, high);
    // The bounds are put in order first, because std::clamp is undefined when the lower one is
    // greater, and raising the lowest depth to the hull limit can turn the range round.
    orderedAltitude = std::clamp(x, std::min(low, high), std::max(low, high));
}

// ---- speed and depth ----

namespace {
// Works by exclusion, so a plant of kind 0 also counts as air-breathing.
bool AirBreathing(std::uint32_t kind)
{
    return kind != engine::kElectric && kind != engine::kAirIndependent && kind != engine::kNuclear;
}
}  // namespace

// From the snorkel depth up to the surface an air-breathing plant is treated as if at altitude 0,
// so its surface bands apply. Deeper down it gets the true depth.
double Sub::PlantAltitudeAt(const Propulsion& e, double x)
{
    return AirBreathing(e.primaryKind) && x >= kSnorkelDepth && x < 0.0 ? 0.0 : x;
}

double Sub::PlantAltitude(const Propulsion& e) const { return PlantAltitudeAt(e, altitude); }

// Without recharging, the base class picks the plant. While recharging, the loop below prefers a
// plant other than the electric one, and the value returned is the capped order, not the speed
// made.
std::uint16_t Sub::SetSpeed(std::uint16_t requested, double x, bool refresh)
{
    const std::uint16_t limit = GetDamageSpeedLimit();
    const std::uint16_t v = std::min(requested, limit);
    if (!recharging) {
        const std::uint16_t given = Unit::SetSpeed(v, x, refresh);
        // A stop clears the order: reading a saved game and crossing the snorkel line both start the
        // boat at its ordered speed again.
        if (v == 0) orderedSpeed = 0;
        return given;
    }
    // Cleared first, so that no plant stays current if the loop finds none that can run.
    propulsionId = 0;
    Propulsion* chosen = nullptr;
    int best = 0;
    for (Propulsion* e = propulsion.First(); e; e = IDListOf<Propulsion>::Next(e)) {
        const bool electric = e->primaryKind == engine::kElectric;
        // The electric plant is asked for the ordered speed at the true depth, the others for the
        // highest speed damage allows, with snorkelling taken into account.
        const int s = e->SelectSetting(electric ? v : limit, electric ? x : PlantAltitudeAt(*e, x));
        auto take = [&] {
            // The plant chosen before is asked for speed 0, so two plants do not run at once.
            if (chosen) chosen->SelectSetting(0, x);
            best = s;
            propulsionId = e->GetId();
            chosen = e;
        };
        if (s == limit) {
            take();
            // An electric plant that reaches the limit does not end the search, since a later
            // plant may still charge the battery.
            if (!electric) break;
        } else if (s > best && (!chosen || !electric)) {
            take();
        } else if (s == 0) {
            e->SelectSetting(0, x);
        } else if (chosen && chosen->primaryKind == engine::kElectric) {
            // An electric choice gives way even to a slower plant: with a limit of 20, an electric
            // plant making 8 is replaced by a later diesel making 5.
            take();
        }
    }
    if (chosen) SelectFuelStorages(chosen);
    speed = static_cast<std::uint16_t>(best);
    // The air-breathing plant charges at the hull's full speed while the boat makes only the order.
    if (chosen && chosen->primaryKind != engine::kElectric && speed > v) speed = v;
    // The order is the speed made, not the charging plant's: a reload or a snorkel crossing re-applies it.
    if (speed > 0 || path.Count() != 0 || v == 0) orderedSpeed = speed.Get();
    SensorsChanged();
    return v;
}

void Sub::SetAltitude(double x)
{
    if (x == altitude) return;
    // Must be taken before the base call, which changes the altitude it is compared with.
    const bool wasDeep = altitude < kSnorkelDepth;
    Vessel::SetAltitude(x);
    if (m_reading) return;
    if ((x < kSnorkelDepth) != wasDeep) {
        // Plants differ in the depths they can work at, so a crossing in either direction drops
        // the current one and orders the same speed afresh.
        propulsionId = 0;
        SetSpeed(orderedSpeed, x, false);
        const bool masts = GetSensorHeight() >= 0.0;
        SensorStateSink sink;
        {
            // The sink is copied under the lock and called after it is released, so a sink may
            // itself call SetSensorStateSink without deadlock.
            std::lock_guard hold(SinkLock());
            sink = Sink();
        }
        // Pairs of sensor type and state. Type 1 gets state 3 on both sides of the line; the
        // others get 5 when the sensor height is below 0.
        const std::pair<std::uint16_t, std::uint8_t> orders[] = {
            {1, 3}, {2, masts ? 3 : 5}, {3, masts ? 3 : 5}, {6, masts ? 3 : 5}};
        for (const auto& [type, state] : orders) {
            if (sink) {
                sink(*this, type, state);
                continue;
            }
            // Sensors in state 6 or above keep their state.
            for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s))
                if (s->typeCode == type && s->state < 6) s->SetState(state);
        }
        SensorsChanged();
    }
    UpdateDataBlock();
}

// ---- movement ----

void Sub::UpdateMovement(std::uint32_t t)
{
    // The depth at the start of the step, used for the plant and snorkel tests even after
    // SetAltitude has moved the boat.
    const double a0 = altitude;
    bool cannotRun = false;
    Propulsion* e = CurrentPropulsion();
    if (!e) flags2 = flags2 & ~0x20000000u;
    if (e) {
        if (path.Count() == 0) {
            RequestManeuver();
        } else if (!e->CurrentBand(PlantAltitudeAt(*e, a0))) {
            cannotRun = true;
        } else {
            StepAlongPath(t);
        }
        // Looked up again, so the rest of the step works with the plant that is current after the
        // move.
        e = CurrentPropulsion();
    }
    if (e) {
        const std::uint32_t kind = e->primaryKind;
        const bool airBreathing = AirBreathing(kind);
        flags2 = airBreathing ? (flags2 | 0x20000000u) : (flags2 & ~0x20000000u);
        std::uint32_t b = 0;
        if (kind == engine::kAirIndependent) {
            // The lowest setting that works at this depth and reaches the speed decides the
            // charge: setting 0 gives 2, setting 1 gives 1, higher ones nothing. If setting 0
            // suffices, a step of 10 adds 20.
            for (int s = 0; s < 4; ++s) {
                const int band = e->FindBand(s, a0);
                if (band < 0) continue;
                if (e->Band(s, band).bandSpeed >= speed) {
                    b = s == 0 ? 2 : s == 1 ? 1 : 0;
                    break;
                }
            }
        } else if (airBreathing) {
            // Above 70 percent charge the rate is halved: with a capacity of 1000, a charge of 700
            // still gets the full rate and 701 does not. Multiplying in 64 bits avoids both
            // rounding and overflow.
            b = e->setting < 2 ? 20 : 10;
            if (static_cast<std::uint64_t>(GetBatteryCharge()) * 10 > std::uint64_t{batteryCapacity} * 7) b /= 2;
        }
        if (t * b > 0) {
            AddFuel(static_cast<std::int32_t>(t * b), kFuelBattery);
            UpdateFuelAvailability();
        }
    }
    // Depth: toward the ordered depth at the vertical rate, never below the sea floor.
    const Map* m = CurrentSession() ? CurrentMap() : nullptr;
    // Without a map the floor lies so deep that it never limits the boat.
    const double floor = m ? GetElevation(*m, location) * 10.0 : -1.0e9;
    double n = a0;
    // A boat found below the sea floor is put on it at once, without regard to the vertical rate.
    if (a0 < floor) {
        n = floor;
    } else {
        const double target = orderedAltitude > floor ? orderedAltitude.Get() : floor;
        const double d = target - altitude;
        // Differences under 0.1 are left alone. Otherwise the step ends at the target instead of
        // passing it: a rate of 1.65 over 10 moves 16.5 toward a target 40 away, but just 10
        // toward one 10 away.
        if (std::fabs(d) >= 0.1) {
            const double r = GetTurnRate(d > 0) * t;
            n = r < std::fabs(d) ? altitude + (d > 0 ? r : -r) : target;
            n = std::max(n, floor);
        }
    }
    if (n != a0) SetAltitude(n);
    // SetAltitude may have switched plants, but e is still the one that drove this step, so the
    // fuel is charged to it.
    if (e && !DrawFuelForStep(*e, t)) cannotRun = true;
    // With no fuel or no working band, the same speed is ordered again so that another plant can
    // take over. The event is handled on the spot, because the test below needs the resulting
    // speed.
    if (cannotRun && orderedSpeed > 0) {
        UpdateFuelAvailability();
        SetSpeedEvent order(GetId(), orderedSpeed);
        order.HandleEvent();
        // If nothing runs and the boat began the step below the snorkel line, it is sent up to
        // that depth with recharging on. On crossing the line, SetAltitude applies the ordered
        // speed of 5 and SetSpeed then looks for a charging plant.
        if (speed == 0 && a0 < kSnorkelDepth) {
            ScheduleEvent(new SetAltEvent(GetId(), kSnorkelDepth));
            orderedSpeed = 5;
            StartBatteryRecharge();
        }
    }
    UpdateMountsForStep(t);
}

// ---- damage ----

void Sub::ApplyCriticalHit(std::uint8_t severity, std::uint32_t damageKind)
{
    // No armour is tested here. When damageKind has bit 0x8, rolls 2 to 6 and 8 come to nothing.
    // The severity goes into the event's first figure for results 19, 12 and 13, into the second
    // for result 1, and is left out for 14, 7 and 8.
    const std::uint16_t c = RandomRoll(10);
    if (c > 9) return;
    const bool shell = (damageKind & 0x8) != 0;
    std::uint32_t kind = 0;
    bool toFirst = false, toSecond = false;
    switch (c) {
    case 0: kind = 14; break;
    case 1: kind = 1, toSecond = true; break;
    case 2: case 3: kind = shell ? 0 : 19, toFirst = true; break;
    case 4: case 5: case 6: kind = shell ? 0 : 7; break;
    case 7: kind = 8; break;
    case 8: kind = shell ? 0 : 12, toFirst = true; break;
    default: kind = 13, toFirst = true; break;
    }
    if (kind == 0) return;
    auto* e = new CriticalEvent(GetId(), kind);
    if (toFirst) e->first = severity;
    if (toSecond) e->second = severity;
    ScheduleEvent(e);
}

// ---- status ----

void Sub::GetStatus(UnitStatusInfo& r)
{
    Vessel::GetStatus(r);
    char band[32] = {};
    Q7Position::GetAltitudeBandText(band);
    r.Set(UnitStatusInfo::kAltitude, std::to_string(static_cast<long long>(std::llround(altitude.Get()))) + "m (" + band + ")");
    // An endurance of -1 replaces the plant text with a fixed message and leaves out the battery
    // and air-independent lines.
    if (GetEndurance() == -1) {
        r.Set(UnitStatusInfo::kEngine, ResourceLoader::Load(ResourceLoader::kMessageBase + 0x20E));
        return;
    }
    const Propulsion* e = CurrentPropulsion();
    std::string plant;
    if (e && e->primaryKind == engine::kElectric) plant = "Electric";
    else if (e && e->primaryKind == engine::kAirIndependent) plant = "AIP";
    if (recharging) plant += plant.empty() ? "Charging Battery" : ", Charging Battery";
    r.Set(UnitStatusInfo::kEngine, plant.substr(0, 31));
    // A capacity of 0 would be a division by zero below. The percentage is worked out in 64 bits,
    // because charge times 100 can exceed 32.
    if (batteryCapacity != 0) {
        const std::uint32_t charge = GetBatteryCharge();
        r.Set(UnitStatusInfo::kBattery, StatusTimeText(charge) + " (" + std::to_string(std::uint64_t{charge} * 100 / batteryCapacity) + "%)");
    }
    if (aipEndurance != 0) {
        const std::uint32_t left = GetAIPEndurance();
        r.Set(UnitStatusInfo::kAipTime, StatusTimeText(left) + " (" + std::to_string(std::uint64_t{left} * 100 / aipEndurance) + "%)");
    }
}

// ---- battery ----

std::uint32_t Sub::AirIndependentRate()
{
    // Finds the lowest rate at setting 0 among the air-independent plants, cut to a whole number:
    // 120.7 and 90.2 give 90. It is 0 without such a plant, so test it before dividing.
    std::uint32_t r = 0;
    for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) {
        if (p->primaryKind != engine::kAirIndependent) continue;
        const auto v = static_cast<std::uint16_t>(static_cast<std::int64_t>(p->fuelRate[0]));
        if (r == 0 || v < r) r = v;
    }
    return r;
}

void Sub::RecomputeBatteryFigures()
{
    std::uint64_t battery = 0, aip = 0;
    for (FuelStorage* f = fuelStorages.First(); f; f = f->Next()) {
        if (f->fuelKind == kFuelBattery) battery += f->capacity;
        if (f->fuelKind == kFuelAirIndependent) aip += f->capacity;
    }
    batteryCapacity = static_cast<std::uint32_t>(battery);
    const std::uint32_t r = aip ? AirIndependentRate() : 0;
    // Storage 50 at rate 90 gives 50 * 36000 / 90 = 20000. The product is formed in 64 bits and
    // cut to 32 after the division.
    aipEndurance = r ? static_cast<std::uint32_t>(aip * 36000 / r) : 0;
}

std::uint32_t Sub::GetBatteryCharge()
{
    std::uint64_t n = 0;
    for (FuelStorage* f = fuelStorages.First(); f; f = f->Next())
        if (f->fuelKind == kFuelBattery) n += f->amount;
    return static_cast<std::uint32_t>(n);
}

std::uint32_t Sub::GetAIPEndurance()
{
    std::uint64_t diesel = 0, a = 0, fraction = 0;
    for (FuelStorage* f = fuelStorages.First(); f; f = f->Next()) {
        if (f->fuelKind == kFuelDiesel) diesel += f->amount;
        if (f->fuelKind == kFuelAirIndependent) {
            a += f->amount;
            fraction += f->fraction;
        }
    }
    // The air-independent plant needs diesel as well, so the smaller stock sets the limit: 50 with
    // 30 of diesel at rate 90 lasts 12000.
    a = std::min(a, diesel);
    if (a == 0) return 0;
    // The fraction is added after the scaling, so it counts in parts of 1/36000 of a fuel unit.
    const std::uint64_t n = a * 36000 + fraction;
    const std::uint32_t r = AirIndependentRate();
    return static_cast<std::uint32_t>(r ? n / r : n);
}

// Two thirds of the endurance must cover the missing charge: 12000 covers 8000 but not 8001. A
// charge above capacity counts as nothing missing.
bool Sub::CanRechargeSubmerged()
{
    const std::uint32_t charge = GetBatteryCharge();
    const std::uint32_t missing = batteryCapacity > charge ? batteryCapacity - charge : 0;
    return static_cast<std::uint64_t>(GetAIPEndurance()) * 2 / 3 >= missing;
}

namespace {
/// The submarine's mission follows its recharge switch (task 27 while it charges).
void TellMissionOfRecharge(Sub& sub, bool on)
{
    // A boat without a side or a mission has nobody to tell.
    Side* side = FindSide(sub.sideId);
    if (MissionRec* mission = side ? side->operations.GetMissionOfUnit(sub.GetId()) : nullptr)
        mission->OnRechargeChanged(on, sub.GetId());
}
}  // namespace

void Sub::StartBatteryRecharge()
{
    // The plant is not changed here; the charging choice is made at the next SetSpeed.
    recharging = 1;
    TellMissionOfRecharge(*this, true);
}

void Sub::StopBatteryRecharge()
{
    // Must be cleared before SetSpeed, which would otherwise pick a charging plant again.
    recharging = 0;
    rechargeNoticeShown = 0;
    SetSpeed(speed, altitude, false);
    TellMissionOfRecharge(*this, false);
}

// ---- record ----

void Sub::Write(ByteWriter& w)
{
    // The letter is for whoever creates the unit; Read starts at the class id.
    w.u8('U');
    w.u16(databaseId);
    w.f64(maxDepth);
    w.f64(orderedAltitude);
    w.u8(recharging);
    w.u32(subFlags);
    WriteVessel(w);
}

bool Sub::Read(ByteReader& r)
{
    databaseId.SetRaw(r.u16());
    if (FileAtLeast(FormatVersion(3, 7, 1, 1))) maxDepth.SetRaw(ReadAltitude(r, "sub: maximum depth"));
    else maxDepth = r.i16() * 10.0;
    // Replay streams carry their own version number, so that decides during playback and the file
    // version decides otherwise.
    const bool ordered = ReplayPlayback() ? StreamAtLeast(FormatVersion(1, 0, 8, 0)) : FileAtLeast(FormatVersion(3, 7, 0, 0));
    if (ordered) {
        if (FileAtLeast(FormatVersion(3, 7, 2, 0))) orderedAltitude.SetRaw(ReadAltitude(r, "sub: ordered depth"));
        else orderedAltitude = r.i16() * 10.0;
    } else {
        // A value above 0 stands for no ordered depth; after the vessel part is read it is
        // replaced by the boat's actual altitude.
        orderedAltitude.SetRaw(101.0);
    }
    if (FileAtLeast(FormatVersion(3, 7, 2, 14))) {
        recharging.SetRaw(r.u8());
        if (FileAtLeast(FormatVersion(3, 10, 0, 0))) {
            subFlags.SetRaw(r.u32());
        } else if (const AnnexSub* rec = SubAnnex ? SubAnnex->Find(databaseId) : nullptr) {
            subFlags = rec->subFlags;
        }
    }
    // A load puts the boat back where it was: its depth is no dive past the snorkel line.
    m_reading = true;
    const bool read = r.ok() && ReadVessel(r);
    // Reset before the result is tested, so a failed read does not leave SetAltitude ignoring
    // snorkel crossings.
    m_reading = false;
    if (!read) return false;
    RecomputeBatteryFigures();
    if (orderedAltitude > 0.0) orderedAltitude = altitude.Get();
    CreateSignatureExtension();
    return true;
}

bool Sub::CreateDamageModel(ByteReader& r)
{
    return ReadDamageModelBlock(r, VesselDamageModel::Kind::Sub, "Sub", 0);
}

// ---- change tracking ----

void Sub::BindTracker(TrackSet mask)
{
    Vessel::BindTracker(mask);
    m_tracker.Reset(kSubMembers);
    recharging.Bind(&m_tracker, mask, kRecharging);
}

void Sub::RecordChanges(ByteWriter& w)
{
    Vessel::RecordChanges(w);
    if (m_tracker.IsMemberChanged(kReplay, kRecharging)) recharging.WriteChange(w);
    m_tracker.Clear(kReplay, kRecharging, kRecharging);
}

int Sub::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Vessel::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    // The base result shifts the index for this stream, and a negative index means the member is
    // not in it.
    const int index = static_cast<int>(kRecharging) + k;
    if (index >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(index))) {
        recharging.ReadChange(r, forward);
        m_tracker.Clear(kReplay, index, index);
    }
    return k;
}

// ---- per-client change write ----

template <class Io>
void Sub::ClientMembers(Io& io)
{
    // Shared by writer and reader, so a member added here reaches both; the range cleared in
    // WriteClientChanges must then grow with it.
    io.Value(kRecharging, recharging);
}

void Sub::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Vessel::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    io.Clear(kRecharging, kRecharging);
}

void Sub::ReadClientChanges(ByteReader& r)
{
    Vessel::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}

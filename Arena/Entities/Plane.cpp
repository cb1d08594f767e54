/*
 * Builds an aircraft from its database record and then runs it step by step: flight along a path
 * or in a holding circle, altitude, fuel, and the decision to turn home. UpdateMovement drives
 * each step, moving first, burning fuel next and checking the return last, so that the check sees
 * the fuel left. The range figures are computed lazily: whatever changes fuel, position or home
 * base sets fuelFiguresStale, and SpareRange and ReturnDistance recompute when they find it set.
 * Large consequences such as destruction, landing and new manoeuvres are scheduled as events, not
 * carried out on the spot.
 */
#include "Arena/Entities/Plane.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Arena/Arena.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/UnitFateEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "Math/NavMath.h"
#include "annex/AnnexFormat.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "common/WeatherAtPosition.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "Event/MissionEvents.h"
#include "navigation/Navigate.h"
#include "navigation/PathOrderEvents.h"
#include "Arena/Components/Weapon.h"
#include "sensors/Network.h"

namespace {

// Courses are whole numbers of these units. A full circle is 88,473,600, which fits in 32 bits.
constexpr std::int32_t kUnitsPerDegree = 245760;  // course units
constexpr std::int32_t kFullCircle = 360 * kUnitsPerDegree;
bool g_editorBuild = false;

/// Range between two points in whole nautical miles.
std::uint32_t RangeNm(const LatLonPoint& a, const LatLonPoint& b)
{
    std::int32_t range = NavMath::GreatCircleRange(a, b);
    // Range units are 4096 to the nautical mile, so the limit is 60 miles: anything shorter is
    // worked out again on the flat. The result is cut to whole miles, so 4095 units give 0.
    if (range < 0x3c000) {
        RangeBearing rb;
        range = NavMath::FlatRangeBearing(rb, a, b);
    }
    return range < 0 ? 0 : static_cast<std::uint32_t>(range) / 4096;
}

// The id alone is not enough: the world must return this very object for it. An aircraft built
// only for its figures may carry an id without being in the world.
bool InWorld(const Unit& u) { return u.GetId() != 0 && FindUnit(u.GetId()) == &u; }

}  // namespace

void SetPlaneEditorBuild(bool editor) { g_editorBuild = editor; }

Plane::Plane() : Unit(0, 'P') { ComputeCruiseFigures(); }

// Both ids are set before the build, because BuildFromDatabase looks up the record by one and
// checks the other against the record's loadouts.
Plane::Plane(std::uint16_t recordId, std::uint16_t unitId, std::uint16_t loadout) : Unit(unitId, 'P')
{
    databaseId.SetRaw(recordId);
    loadoutId.SetRaw(loadout);
    BuildFromDatabase();
    ClassifyOrdnance();
}

Plane::~Plane() = default;

Mount* Plane::LoadoutMount()
{
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->mountFlags & Mount::kFlagLoadout) return m;
    return nullptr;
}

std::string Plane::LabelAndName() const
{
    std::string text = dataBlockLabel;
    if (!text.empty()) text += ' ';
    return text + name;
}

void Plane::Alert(const std::string& text, std::uint16_t category)
{
    // Aircraft flown for the database's figures are in no world and tell nobody.
    if (!InWorld(*this)) return;
    ShowStaffAlert(text, networkId, sideId, 80, category, 'P');
}

// ---- building ----

void Plane::BuildFromDatabase()
{
    planeRecord = FindAnnexPlane(databaseId);
    const Propulsion* current = CurrentPropulsion();
    // Read before the propulsion is built, because the last line of the build needs the former
    // throttle setting to choose a speed.
    const int setting = current ? current->setting.Get() : -1;
    fuelFiguresStale = true;
    if (!planeRecord) {
        databaseId = 0;
        return;
    }
    const AnnexPlane& rec = *planeRecord;
    InstallPlaneDamageModel(*this, rec.externalDamageModel);
    if (GetId() != 0) CreateSignatureExtension();
    if (name.empty()) name = rec.name;
    typeCode = TypeCodeText(rec.typeCode).substr(0, 5);
    planeFlags = rec.planeFlags;

    BuildPropulsion(propulsion, rec.propulsion);
    BuildPlatformSensors(sensors, rec.sensors, this);
    BuildMounts(mounts, rec.mounts, this);
    // The loadout must be listed in this aircraft's record. Otherwise the id is reset to 0 and no
    // loadout mount is added.
    const bool carried = std::any_of(rec.loadouts.begin(), rec.loadouts.end(),
                                     [this](const LoadoutRange& l) { return l.id == loadoutId && l.id != 0; });
    if (carried) AddLoadoutMount(*this, loadoutId);
    else loadoutId = 0;

    // Gun-armed only: guns and no missile, bomb, rocket, torpedo, depth charge or ASW weapon.
    bool gunMark = false, walk = true;
    // A gun only sets the mark. The first weapon of a disqualifying type clears it and ends both
    // loops, so a gun on a later mount cannot set it again.
    for (Mount* m = mounts.First(); m && walk; m = IDListOf<Mount>::Next(m)) {
        for (const Mount::WeaponEntry& e : m->weapons) {
            const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
            if (!w) continue;
            if (w->weaponType == 8) gunMark = true;
            if (w->weaponType == 1 || w->weaponType == 2 || w->weaponType == 4 || w->weaponType == 16 ||
                w->weaponType == 32 || w->weaponType == 64) {
                gunMark = false;
                walk = false;
                break;
            }
        }
    }
    if (gunMark) planeFlags = planeFlags | kGunOnly;

    BuildComms(comms, rec.comms);
    maxCommRange = LargestCommRange(comms, false);
    maxCommRangeFree = LargestCommRange(comms, true);

    BuildFuelStorages(fuelStorages, rec.fuelStorage);
    UpdateFuelAvailability();
    if (CanHover())
        for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) p->canHover = 1;

    ComputeCruiseFigures();
    // With the reserve at zero, ComputeReturnFigures leaves the full range in spareRange, and a
    // tenth of it, rounded up, becomes the reserve. A full range of 1234 miles gives (1234 + 9) /
    // 10 = 124. The figures are then marked stale, so the next reading gives 1234 - 124 = 1110.
    reserveRange = 0;
    ComputeReturnFigures();
    fuelReserve = static_cast<std::uint32_t>(std::max(0, GetSpareFuel(7))) / 10;
    reserveRange = static_cast<std::uint16_t>((spareRange + 9) / 10);
    fuelFiguresStale = true;

    sensorArmour = 0;
    visualSignature = rec.visual;
    infraredSignature = rec.infrared;
    radarSignature = rec.radar;
    climbRate = rec.climbRate_mps;
    SetSpeed(GetMaxSpeedAtAltitude(setting, altitude, false), altitude, true);
}

void Plane::RebuildFromDatabase()
{
    propulsion.RemoveAll();
    sensors.RemoveAll();
    mounts.RemoveAll();
    comms.RemoveAll();
    fuelStorages.RemoveAll();
    // Kept aside because BuildFromDatabase ends by setting a speed of its own from the throttle
    // setting.
    const std::uint16_t v = speed;
    BuildFromDatabase();
    SetSpeed(v, altitude, true);
}

// ---- flight ----

std::uint16_t Plane::GetMaxSpeedAtAltitude(int setting, double x, bool applyPercents)
{
    std::uint16_t s = Unit::GetMaxSpeedAtAltitude(setting, x, applyPercents);
    const std::uint16_t s0 = Unit::GetMaxSpeedAtAltitude(setting, x, false);
    // An aircraft other than a helicopter gets no speed at all once the percents take it below a
    // fifth of the plain figure: with 500 plain, 99 becomes 0 while 100 stands.
    if (s < s0 / 5 && !IsHelicopter()) s = 0;
    // Below 101 m the speed is capped at 650, whatever the setting.
    if (x < 101.0) s = std::min<std::uint16_t>(s, 650);
    return s;
}

// The floor is a fifth of the best speed at any setting, so a best of 600 gives 120. The percents
// are left out, so a loss of power does not lower the floor with it. Helicopters have none.
std::uint16_t Plane::MinimumAirspeed(double x)
{
    if (IsHelicopter()) return 0;
    std::uint16_t top = 0;
    for (int s = 0; s < Propulsion::kSettings; ++s) top = std::max(top, GetMaxSpeedAtAltitude(s, x, false));
    return static_cast<std::uint16_t>(top / 5);
}

std::uint16_t Plane::SetSpeed(std::uint16_t requested, double x, bool refresh)
{
    std::uint16_t minimum = MinimumAirspeed(x);
    // Too low a request is raised to the minimum, except for a VTOL aircraft, whose minimum is
    // dropped to 0 so that the slow speed is accepted.
    if (requested < minimum) {
        if (planeFlags & kVtol) minimum = 0;
        else requested = minimum;
    }
    std::uint16_t reached = Unit::SetSpeed(requested, x, refresh);
    // The platform could not reach the minimum even though it was asked for. While the annexes
    // load this just returns 0. In a loaded map the aircraft is lost, by way of an event, so the
    // object stays usable for the lines below.
    if (reached < minimum && !IsHelicopter()) {
        if (AnnexesLoading) {
            reached = 0;
        } else if (IsMapLoaded() && InWorld(*this)) {
            Alert("Unit " + std::to_string(GetId()) + " - " + name + " can no longer maintain minimum airspeed", 16);
            ScheduleEvent(new UnitDestroyedEvent(GetId(), 0));
        }
    }
    // The ordered altitude is applied again because its limits depend on the current throttle
    // setting, which the new speed may have changed.
    SetOrderedAltitude(orderedAltitude);
    SetWeaponDisplayRing(1);
    return reached;
}

// Raises the lower limit to the minimum altitude. This can leave it above the upper one, so
// callers must check the order, as SetOrderedAltitude does.
void Plane::GetPerformanceRange(int setting, double& lowest, double& highest) const
{
    Platform::GetPerformanceRange(setting, lowest, highest);
    const double floor = const_cast<Plane*>(this)->MinimumAltitude();
    if (floor > lowest) lowest = floor;
}

// Over land the minimum is 31 m for helicopters and for aircraft with terrain avoidance or
// following, and 101 m for others. Over water it is 11 m for helicopters and 31 m for the rest.
double Plane::MinimumAltitude()
{
    const bool low = (planeFlags & (kTerrainAvoidance | kTerrainFollowing)) != 0 || IsHelicopter();
    if (IsOverLand()) return low ? 31.0 : 101.0;
    return IsHelicopter() ? 11.0 : 31.0;
}

void Plane::SetOrderedAltitude(double x)
{
    const Propulsion* p = CurrentPropulsion();
    double low = 0, high = 0;
    GetPerformanceRange(p ? p->setting.Get() : -1, low, high);
    // If the limits cross, there is no valid range and the order is kept as given; std::clamp
    // requires low not to exceed high.
    if (low <= high) x = std::clamp(x, low, high);
    orderedAltitude = x;
    // The flag changes how UpdateAltitude reads the order: with it set, the height is taken above
    // the ground instead of above sea level.
    if (x < kLowLevelCeiling_m) SetFlags(kFlagLowLevel);
    else ClearFlags(kFlagLowLevel);
    if (g_editorBuild && IsMapLoaded()) SetAltitude(x);
}

void Plane::SetAltitude(double x)
{
    x = std::max(x, 11.0);
    if (IsMapLoaded()) {
        GetAltitudeAGL();  // refreshes the terrain under the aircraft
        // The terrain must be refreshed before it is read here, or the limit would belong to an
        // earlier position. Ground below sea level counts as 0.
        x = std::max(x, std::max(0.0, terrainElevation.Get()));
    }
    Q7Position::SetAltitude(x);
    SetWeaponDisplayRing(1);
}

// The climb rate in metres per second, doubled for a descent. It is at least 1, so an aircraft
// with a zero rate still reaches its ordered altitude.
double Plane::GetTurnRate(bool climbing) const
{
    const double rate = std::max<std::uint16_t>(climbRate, 1);
    return climbing ? rate : 2 * rate;
}

// Seconds of flight left at the present throttle and altitude, from the storages whose fuel the
// engine burns. Fuel is counted in hundredths: an amount of 500 is 50,000, and at 200 used per 60
// seconds it lasts 15,000 seconds. The sum is capped at the 32-bit maximum.
std::int32_t Plane::GetEndurance()
{
    const Propulsion* p = CurrentPropulsion();
    if (!p) return 0;
    const std::uint64_t r = p->PrimaryFuelUse(60, altitude);
    std::uint64_t total = 0;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (!Propulsion::BurnsFuel(p->primaryKind, s->fuelKind)) continue;
        const std::uint64_t h = static_cast<std::uint64_t>(s->amount) * 100 + s->fraction;
        total += r ? h * 60 / r : h;
    }
    return static_cast<std::int32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

void Plane::SensorsChanged()
{
    // Standing still at 31 m or lower counts as grounded, so a helicopter in a low hover does too.
    const bool grounded = speed == 0 && altitude <= 31.0;
    const bool sonarOn = (flags & 0x10000) != 0;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const auto kind = s->GetSensorType();
        if (kind == 4 || kind == 5 || kind == 13 || kind == 14) s->SetState(grounded ? (sonarOn ? 2 : 3) : 5);
        else if (kind == 17) s->SetState(grounded ? 2 : 5);
    }
    // Called after the loop so that the general handling sees the states just set.
    Unit::SensorsChanged();
}

void Plane::UpdateMovement(std::uint32_t step)
{
    if (IsRemoved()) {
        UpdateDataBlock();
        return;
    }
    if (Propulsion* p = CurrentPropulsion()) {
        // With no performance band at this altitude the aircraft neither moves nor changes height,
        // but it still burns fuel.
        if (p->CurrentBand(altitude)) {
            if (!(flags & kFlagPathPaused)) FlyPathOrHold(step);
            UpdateAltitude(step);
        }
        BurnFuel(step);
    }
    CheckReturn();
    // Without the mounts' clocks no shot would ever come ready, and a missile would never leave its rail.
    UpdateMountsForStep(step);
    CheckOrdnance();
    GetWeatherAtPosition(location, weather);
    UpdateDataBlock();
}

void Plane::FlyPathOrHold(std::uint32_t step)
{
    const Propulsion* p = CurrentPropulsion();
    const int setting = p ? p->setting.Get() : -1;
    bool idle = true;
    // At a setting below 1 a path is followed only by a member of a group other than an air group,
    // or by a helicopter already moving. Any other aircraft at that throttle leaves its path
    // alone.
    if (groupId != 0)
        if (Unit* g = FindUnit(groupId); g && g->GroupType() != 0 && g->GroupType() != 'A') idle = false;
    if (IsHelicopter() && speed != 0) idle = false;

    if (PathPoint* point = path.First(); point && (setting >= 1 || !idle)) {
        // There is no bearing to a point the aircraft is already on, so the course is then left as
        // it was.
        if (NavMath::GreatCircleRange(location, point->location) != 0) course = static_cast<std::uint32_t>(BearingTo(*point));
        fuelFiguresStale = true;
        if (MoveToward(point->location, speed, static_cast<std::uint16_t>(step), false)) {
            // The point leaves the path before its events run, so events that replace the path
            // cannot touch it, and it is deleted only after they are done.
            path.Remove(point);
            point->TriggerEvents();
            delete point;
            PathsChanged() = true;
        }
        return;
    }
    if (InWorld(*this)) RequestNextStep();
    if (setting >= 1) {
        // With nothing left to follow, the aircraft slows to a hover if it can, else to the top
        // speed of setting 0. HoldingTurn then keeps it circling.
        SetSpeed(p && p->canHover ? 0 : GetMaxSpeedAtAltitude(0, altitude, true), altitude, true);
        SensorsChanged();
    }
    if (p && !p->canHover) HoldingTurn(step);
    if (course >= static_cast<std::uint32_t>(kFullCircle)) course = course - kFullCircle;
}

namespace {

/// A step request that holds the asking aircraft's token while it exists, so the aircraft knows its
/// request is still queued without walking the queue.
template <class Step>
class TokenStep final : public Step {
public:
    template <class... Args>
    explicit TokenStep(std::shared_ptr<void> token, Args... args) : Step(args...), m_token(std::move(token))
    {
    }

private:
    // Nothing reads it. When the event is destroyed, its share of the token goes too, and the
    // aircraft's m_stepToken expires.
    std::shared_ptr<void> m_token;
};

}  // namespace

// Asks for the next order once the path has run out: a group order for a grouped aircraft, else a
// mission manoeuvre. It runs on each step without a path, so it must not queue a second request.
// kFlagNoManeuver stops only ungrouped aircraft.
void Plane::RequestNextStep()
{
    Unit* group = groupId ? FindUnit(groupId) : nullptr;
    const bool grouped = group && group->GroupType() != 0;
    if (!grouped && (flags & kFlagNoManeuver)) return;
    // An outstanding request counts only if it is of the kind needed now. After joining or leaving
    // a group the aircraft asks again.
    if (!m_stepToken.expired() && m_stepGrouped == grouped) return;
    // Someone else may have asked for this aircraft's step already.
    if (FindNextUnitEvent(Code(grouped ? EventType::OSM : EventType::MissionManeuver), nullptr, GetId())) return;
    auto token = std::make_shared<char>(0);
    // The event must hold the only lasting share. If the aircraft owned the token as well, it
    // would never expire and no further request would be made.
    m_stepToken = token;
    m_stepGrouped = grouped;
    if (grouped) ScheduleEvent(new TokenStep<OSMEvent>(token, GetId(), std::uint32_t{0}));
    else ScheduleEvent(new TokenStep<MissionManeuverEvent>(token, GetId()));
}

void Plane::HoldingTurn(std::uint32_t step)
{
    // Knots times seconds, turned into range units: 360 knots for 10 seconds is one mile, or 4096.
    const std::int32_t distance = static_cast<std::int32_t>(static_cast<std::uint64_t>(speed) * step * 4096 / 3600);
    std::int64_t heading = course;
    // Tries the present heading, then others 30 degrees apart, until a leg is legal. Twelve tries
    // cover the circle; if all fail, the aircraft keeps its place and course.
    for (int turn = 0; turn < 12; ++turn) {
        LatLonPoint ahead;
        NavMath::PointAtRangeBearing(distance, ahead, location, static_cast<std::int32_t>(heading % kFullCircle));
        if (Navigate::IsLegForUnitLegal(GetId(), location, ahead)) {
            SetLocation(ahead);
            mapPointStale = 1;
            // Each second turns the course by 2 degrees, so a full circle takes 180 seconds when
            // no leg is refused.
            course = static_cast<std::uint32_t>((heading + static_cast<std::int64_t>(step) * 2 * kUnitsPerDegree) % kFullCircle);
            return;
        }
        heading += 30 * kUnitsPerDegree;
    }
}

void Plane::UpdateAltitude(std::uint32_t step)
{
    // Saved first, because the next call refreshes the terrain and the comparison below needs the
    // old value.
    const double groundBefore = terrainElevation;
    const double agl = GetAltitudeAGL();
    const double ground = std::max(0.0, terrainElevation.Get());
    double target = (flags & kFlagLowLevel) ? ground + orderedAltitude : orderedAltitude.Get();
    bool raised = false;
    // Rising ground overrides the order. With ground at 200 m, a minimum of 101 m and an order of
    // 250 m, the target becomes 301 m. The climb towards it still keeps to the climb rate.
    if (terrainElevation != groundBefore && agl < MinimumAltitude()) {
        const double lifted = ground + MinimumAltitude();
        if (lifted > target) {
            target = lifted;
            raised = true;
        }
    }
    double x = altitude;
    if (std::fabs(target - x) < 1e-6) {
        if (raised) SetAltitude(target);
    } else {
        // The limits stop the aircraft at the target instead of overshooting it: at 10 m/s over 5
        // seconds it climbs 50 m or whatever is left, if less.
        if (target > x) x = std::min(target, x + GetTurnRate(true) * step);
        else x = std::max(target, x - GetTurnRate(false) * step);
        SetAltitude(x);
    }
    if (speed != 0) {
        const Propulsion* p = CurrentPropulsion();
        const int band = p ? p->FindBand(p->setting, altitude) : -1;
        if (band >= 0) {
            // Speed follows the altitude: the throttle setting stays, and the band at the new
            // height gives its speed.
            speed = p->Band(p->setting, band).bandSpeed;
        } else if (InWorld(*this)) {
            ReportNonfatalError("Invalid throttle/altitude combination for " + name + " : alt = " +
                                std::to_string(altitude.Get()) + " speed = " + std::to_string(speed.Get()) + "\n");
        }
    }
    SetSpeed(speed, altitude, true);
    SensorsChanged();
    UpdateDataBlock();
}

void Plane::BurnFuel(std::uint32_t step)
{
    Propulsion* p = CurrentPropulsion();
    if (!p) return;
    bool out = false;
    // A storage that cannot supply the amount does not mean the fuel is out. Other storages are
    // selected first, and only when that fails is the aircraft marked as dry.
    auto draw = [&](std::uint32_t use, std::uint16_t index) {
        if (use == 0) return;
        FuelStorage* s = FuelStorageAt(index);
        if (s && s->Consume(use, false, true)) return;
        if (!SelectFuelStorages(p)) out = true;
    };
    draw(p->PrimaryFuelUse(step, altitude), primaryFuelIndex);
    draw(p->SecondaryFuelUse(step, altitude), secondaryFuelIndex);
    fuelFiguresStale = true;
    if (!out) return;
    UpdateFuelAvailability();
    speed = SetSpeed(speed, altitude, true);
    // Fetched again because the fuel and speed updates may have changed which propulsion is
    // current. If one still runs, the aircraft flies on; otherwise it takes damage and its
    // destruction is scheduled.
    p = CurrentPropulsion();
    if (!p || p->setting == throttle::kOff) {
        if (damageModel && damageModel->ApplyDamage(1, 0x100, 0, 0)) DamageModelChanged();
        if (InWorld(*this)) ScheduleEvent(new UnitDestroyedEvent(GetId(), 0));
        Alert(LabelAndName() + " has run out of fuel", 16);
    }
}

void Plane::SetPath(PathPoint* first)
{
    Unit::SetPath(first);
    // Leading points at the aircraft's own position are already reached, so their events run at
    // once and they are deleted. Several in a row are handled the same way.
    while (PathPoint* head = path.First()) {
        if (!(head->location == location)) break;
        path.Remove(head);
        head->TriggerEvents();
        delete head;
    }
    const Propulsion* p = CurrentPropulsion();
    // An idle aircraft is brought up to the speed of setting 1, since FlyPathOrHold would mostly
    // ignore the path at a lower one. An empty path slows it to setting 0.
    if (path.First() && p && p->setting == throttle::kIdle) SetSpeed(GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);
    else if (!path.First()) SetSpeed(GetMaxSpeedAtAltitude(0, altitude, true), altitude, true);
}

// Dives, and for a launcher other than an aircraft also flees at top speed. True is returned only
// when a flight path was set; both altitude orders are scheduled either way. Grouped aircraft do
// not evade on their own.
bool Plane::EvadeThreat(Unit* threat)
{
    // Only missiles are evaded: the weapon's map symbol tells them apart.
    if (!threat || groupId != 0 || (threat->displayFlags & weapon::kSymbolMask) != weapon::kSymbolMissile) return false;
    const std::uint32_t now = CurrentWorld() ? CurrentWorld()->GameTime() : 0;
    const double altitudeBefore = altitude;
    ScheduleEvent(new SetAltEvent(GetId(), 11.0));
    bool evading = false;
    const auto* w = dynamic_cast<Weapon*>(threat);
    Unit* launcher = w && w->shooterId ? FindUnit(w->shooterId) : nullptr;
    if (launcher && launcher->TypeLetter() != 'P') {
        RangeBearing rb;
        NavMath::RangeAndBearing(launcher->location, location, rb);
        auto* point = new PathPoint;
        LatLonPoint away;
        // Five miles (20480 / 4096) further along the line from the launcher through the aircraft,
        // so it flies straight away from the launcher.
        NavMath::PointAtRangeBearing(20480, away, location, rb.bearing);
        point->SetLocation(away);
        if (Navigate::IsLegForUnitLegal(GetId(), location, away)) {
            std::uint16_t top = 0;
            for (int s = 0; s < Propulsion::kSettings; ++s) top = std::max(top, GetMaxSpeedAtAltitude(s, altitude, true));
            ScheduleEvent(new SetSpeedEvent(GetId(), top));
            // The present speed is stored in the point's events, to be restored on arrival before
            // a new manoeuvre is asked for.
            point->events.Append(new SetSpeedEvent(GetId(), speed));
            point->events.Append(new MissionManeuverEvent(GetId()));
            SetPath(point);
            evading = true;
        } else {
            delete point;
        }
    }
    // Returns to the altitude held when the evasion began, 120 seconds later.
    auto* back = new SetAltEvent(GetId(), altitudeBefore);
    back->SetTime(now + 120);
    ScheduleEvent(back);
    return evading;
}

// ---- fuel and return figures ----

void Plane::ComputeCruiseFigures()
{
    // Picks the altitude band with the best speed for its fuel at cruise throttle. 400 knots at a
    // rate of 50 scores 800 and beats 420 knots at 60, which scores 700. Bands without speed or
    // fuel use are skipped, and without a usable band the figures stay unchanged.
    const Propulsion* p = propulsion.First();
    if (!p) return;
    std::uint32_t best = 0;
    bool found = false;
    for (int b = 0; b < Propulsion::kBands; ++b) {
        const PropulsionBand& band = p->Band(throttle::kCruise, b);
        const std::uint32_t v = band.bandSpeed;
        // A record may hold any fuel figure: negative or not a number counts as none, huge ones saturate.
        const double rate = std::trunc(p->fuelRate[b]);
        const std::uint32_t f = !(rate > 0) ? 0 : rate < 4294967295.0 ? static_cast<std::uint32_t>(rate) : 0xFFFFFFFFu;
        if (v == 0 || f == 0) continue;
        const std::uint32_t r = v * 100 / f;
        if (!found || r > best) {
            found = true;
            best = r;
            cruiseSpeed = static_cast<std::uint16_t>(v);
            cruiseAltitudeLow = band.minAltitude + 1;
            cruiseAltitudeHigh = band.maxAltitude;
            cruiseConsumption = f * 60;
        } else if (r == best) {
            // A band with an equal score only extends the cruise altitudes upward. Speed and
            // consumption remain those of the first.
            cruiseAltitudeHigh = band.maxAltitude;
        }
    }
}

std::uint32_t Plane::ComputeFullRange()
{
    const Propulsion* p = propulsion.First();
    if (!p) return 0;
    std::uint64_t endurance = 0;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (!Propulsion::BurnsFuel(p->primaryKind, s->fuelKind)) continue;
        const std::uint64_t h = static_cast<std::uint64_t>(s->amount) * 100 + s->fraction;
        // Seconds of cruise from this storage. An amount of 1000 is 100,000 hundredths; at a
        // consumption of 3000 a minute it lasts 2000 seconds, which at 450 knots makes 250 miles.
        endurance += cruiseConsumption ? h * 60 / cruiseConsumption : h;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(endurance * cruiseSpeed / 3600, 0xFFFFFFFFu));
}

// Stores the full range less the reserve in spareRange, not below zero and capped at 16 bits, and
// hands out the cruise figures as well. Without propulsion the former spareRange stands.
std::uint16_t Plane::ComputeFuelReserve(double& low, double& high, std::uint16_t& spare)
{
    low = cruiseAltitudeLow;
    high = cruiseAltitudeHigh;
    if (propulsion.First()) {
        const std::uint32_t r = ComputeFullRange();
        spareRange = static_cast<std::uint16_t>(std::min<std::uint32_t>(r > reserveRange ? r - reserveRange : 0, 0xFFFF));
    }
    spare = spareRange;
    return cruiseSpeed;
}

void Plane::ComputeReturnFigures()
{
    fuelFiguresStale = false;
    returnDistance = 0;
    if (Unit* base = homeBaseId ? FindUnit(homeBaseId) : nullptr) {
        const std::uint32_t d = RangeNm(base->location, location);
        // Half the reserve may be spent on the way home. With a reserve of 124 and the base 300
        // miles off, the distance to cover is 300 - 62 = 238.
        const std::uint32_t half = reserveRange / 2u;
        returnDistance = static_cast<std::uint16_t>(std::min<std::uint32_t>(half < d ? d - half : 0, 0xFFFF));
    }
    double low = 0, high = 0;
    std::uint16_t spare = 0;
    ComputeFuelReserve(low, high, spare);
}

std::uint16_t Plane::SpareRange()
{
    if (fuelFiguresStale) ComputeReturnFigures();
    return spareRange;
}

std::uint16_t Plane::ReturnDistance()
{
    if (fuelFiguresStale) ComputeReturnFigures();
    return returnDistance;
}

std::uint16_t Plane::ReturnMargin()
{
    const std::uint16_t x = SpareRange(), y = ReturnDistance();
    return x > y ? static_cast<std::uint16_t>(x - y) : 0;
}

void Plane::CheckReturn()
{
    // A home base that no longer exists is replaced before anything is measured against it.
    if (homeBaseId == 0 || !FindUnit(homeBaseId)) FindNearestFriendlyBase();
    Unit* base = homeBaseId ? FindUnit(homeBaseId) : nullptr;
    // The bingo flag makes the turn for home happen once, and a zero cruise speed would be a
    // division by zero below.
    if (!base || (flags & (kFlagBingo | kFlagPathPaused)) || cruiseSpeed == 0) return;
    const std::uint16_t x = SpareRange(), y = ReturnDistance();
    // Fuel per minute times minutes home: a consumption of 3000 gives 30, and 238 miles at 450
    // knots gives 31 whole minutes, so 930.
    fuelToReturn = (cruiseConsumption / 100) * (static_cast<std::uint32_t>(y) * 60 / cruiseSpeed);
    // Close to needing to turn home: the mission may launch a relief.
    if (ReturnMargin() <= RangeNm(base->location, location) + 65)
        ClearMissionFlagsOfUnit(GetId(), OperationsManager::kMissionLaunchHold);
    if (x > y) return;
    SetFlags(kFlagBingo);
    SetSpeed(cruiseSpeed, altitude, false);
    // A landing already queued is kept and no second one is added. The alert goes out only with a
    // new order.
    if (!FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, GetId())) {
        auto* land = new LandAircraftEvent;
        land->SetUnitId(GetId());
        land->SetHost(homeBaseId);
        ScheduleEvent(land);
        Alert(LabelAndName() + " is at bingo fuel and returning to base", 32);
    }
}

void Plane::FindNearestFriendlyBase()
{
    if (fuelFiguresStale) ComputeReturnFigures();
    Arena* world = CurrentWorld();
    if (!world) return;
    // Nine bits of the plane flags hold the aircraft's size, compared below with what each unit
    // can take.
    const std::uint32_t size = (planeFlags >> 11) & 0x1FF;
    const bool shipsToo = (planeFlags & (kHelicopter | kCarrierCapable)) != 0;
    // Reserve and spare together, so the search may spend the reserve to find a place to land.
    const std::uint64_t reach = (static_cast<std::uint64_t>(reserveRange) + spareRange) * 4096;
    Network* net = networkId ? FindNetwork(networkId) : nullptr;
    SideManager& sides = world->Sides();

    // No range is shorter than the latitude difference: a unit further north or south than the reach
    // (and two miles for the great circle's rounding) is out of it, so its range is never worked out.
    const std::int64_t latitudeCull = static_cast<std::int64_t>(reach) + 2 * 4096;
    std::array<Unit*, 4> best{};
    std::array<std::uint64_t, 4> bestRange{};
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u == this || u->IsRemoved()) continue;
        const std::int64_t dLat = std::int64_t{u->location.latitude.Get()} - location.latitude.Get();
        if (dLat > latitudeCull || -dLat > latitudeCull) continue;
        const char letter = u->TypeLetter();
        // Bases as such are passed over. Ships and groups are considered only for helicopters and
        // carrier-capable aircraft.
        if (letter == 'B' || u->GroupType() == 'B') continue;
        if ((letter == 'S' || letter == 'G' || u->GroupType() == 'G') && !shipsToo) continue;
        if (u->GetAircraftCapacity(1, 0) < size || u->GetFreeAircraftSpace(planeFlags) == 0) continue;
        std::int64_t r = NavMath::GreatCircleRange(location, u->location);
        if (r < 0 || static_cast<std::uint64_t>(r) > reach) continue;
        const bool held = net && net->IsMember(u->GetId());
        const bool own = u->sideId == sideId;
        // A lower kind is preferred: own side in the aircraft's network, other sides in it, own
        // side outside it, then friendly sides. Range decides only within a kind, so a unit of
        // kind 0 at 200 miles beats one of kind 2 at 20.
        int kind;
        if (held) kind = own ? 0 : 1;
        else if (own) kind = 2;
        else if (sides.AreFriendly(sideId, u->sideId)) kind = 3;
        else continue;
        if (!best[kind] || static_cast<std::uint64_t>(r) < bestRange[kind]) {
            best[kind] = u;
            bestRange[kind] = static_cast<std::uint64_t>(r);
        }
    }
    for (Unit* candidate : best)
        if (candidate) {
            homeBaseId = candidate->GetId();
            // The return distance was measured to the former home base and must be computed again.
            fuelFiguresStale = true;
            return;
        }
    homeBaseId = 0;
    if (!(flags & kFlagNoBaseAlert)) {
        // The flag keeps the alert from being repeated on every step without a base.
        SetFlags(kFlagNoBaseAlert);
        Alert(LabelAndName() + " cannot reach any friendly base!", 32);
    }
}

namespace {

/// Altitude band of the plane record's table for x; -1 above the table.
int TableBand(const AnnexPlane& rec, double x)
{
    // The table holds the upper limit of each of four bands, so an altitude equal to a limit
    // belongs to the lower band.
    if (x <= rec.tableAltitude_m[0]) return 0;
    for (int i = 1; i < 4; ++i)
        if (x <= rec.tableAltitude_m[i]) return i;
    return -1;
}

}  // namespace

bool Plane::CanReach(const LatLonPoint& target, std::uint16_t v, double x, bool fromBase)
{
    if (!planeRecord || planeRecord->range_nm == 0) return false;
    const AnnexPlane& rec = *planeRecord;
    if (loadoutId != 0 && std::none_of(rec.loadouts.begin(), rec.loadouts.end(),
                                       [this](const LoadoutRange& l) { return l.id == loadoutId; }))
        return false;
    const int i = TableBand(rec, x);
    if (i < 0) return false;
    std::uint32_t c = 0;
    // Takes the first setting from 1 up that is fast enough in this altitude band. The table has
    // four bands per setting, hence 4 * s + i, and a zero range ends the search.
    for (int s = 1; s <= 3; ++s) {
        const int k = 4 * s + i;
        if (rec.tableRange_nm[k] == 0) break;
        if (rec.tableSpeed_kt[k] >= v) {
            c = rec.tableRange_nm[k];
            break;
        }
    }
    if (c == 0) return false;
    const std::uint64_t d = RangeNm(location, target);
    // Scales the distance to what it costs in terms of the record's range. With 1000 miles in the
    // record and 800 at this speed, 400 miles count as 500.
    const std::uint16_t n = static_cast<std::uint16_t>(d * rec.range_nm / c);
    // Without a return leg the whole fuel may be used. With one, the way from the target to the
    // base, less half the reserve, is added and the reserve is left out.
    if (!fromBase) return ComputeFullRange() >= n;
    std::uint32_t b = 0;
    if (Unit* base = homeBaseId ? FindUnit(homeBaseId) : nullptr) {
        const std::uint32_t db = RangeNm(base->location, target), half = reserveRange / 2u;
        b = db > half ? db - half : 0;
    }
    return b + n < SpareRange();
}

bool Plane::CanReachWithFlags(const LatLonPoint& target, std::uint16_t v, double x)
{
    if (!planeRecord || planeRecord->range_nm == 0) return false;
    const AnnexPlane& rec = *planeRecord;
    const int i = TableBand(rec, x);
    if (i < 0) return false;
    std::uint32_t c = 0;
    // Setting 0 is searched too, and a zero range at the first setting fast enough makes the
    // target unreachable.
    for (int s = 0; s <= 3; ++s)
        if (rec.tableSpeed_kt[4 * s + i] >= v) {
            c = rec.tableRange_nm[4 * s + i];
            break;
        }
    const std::uint32_t c1 = rec.tableRange_nm[4 + i];
    if (c == 0 || c1 == 0) return false;
    // Half the way is charged at the range of setting 1 and half at that of the chosen setting.
    // With 1000 miles in the record, 400 to fly and table ranges of 1000 and 800, the halves cost
    // 200 and 250, so 450 before the return leg.
    const std::uint64_t h = (static_cast<std::uint64_t>(RangeNm(location, target)) / 2) * rec.range_nm;
    std::uint32_t b = 0;
    if (Unit* base = homeBaseId ? FindUnit(homeBaseId) : nullptr) {
        const std::uint32_t db = RangeNm(base->location, target), half = reserveRange / 2u;
        b = db > half ? db - half : 0;
    }
    const std::uint32_t need = b + static_cast<std::uint16_t>(h / c1) + static_cast<std::uint16_t>(h / c);
    return need < SpareRange();
}

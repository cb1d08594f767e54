// Where a member goes when the mission sends it at a contact: an aim point, a throttle level, an
// altitude and the time it takes. A contact with known course and speed is met where it will be; any
// other is approached on the direct line. Both planners try the member's throttle levels and, while it
// cannot reach the point, climb through fixed altitude bands.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "Map/Uncertain_Poly.h"
#include "Math/NavMath.h"
#include "navigation/Navigate.h"
#include "sensors/Contact.h"

namespace {
using Rec = MissionUnitRec;
// Bearing units in one degree. The moving planner multiplies the contact's whole-degree course by
// it, and turns a bearing round by adding 180 * 245760 = 44236800.
constexpr std::int32_t kPerDegree = 0x3C000;
// Must stay in ascending order: NextAltitudeBand takes the first entry above the current altitude,
// so an entry out of order would make the climb skip bands.
constexpr double kClimbBands[] = {2001, 7501, 20001, 50001};
/// The contact kinds that move on a course of their own (surface, submarine, aircraft, missiles,
/// torpedoes, mines, air-to-air missiles).
constexpr std::uint32_t kMovingKinds = 0x380f;
/// Categories with a bit outside the land-target bits are approached a quarter of the way per leg.
constexpr std::uint32_t kLandTargets = 0x7f0;
/// About 449.9 position units per tenth of a nautical mile: 1.1 times the range, in 2^-34 steps.
constexpr std::uint64_t kInnerFactor = 7729223148581ULL;

// Letter 'A' gets the same throttle rules as 'P': step down from the base level, and stop changing
// below level 1.
bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }

/// The unit's speed at a level (above flank: its highest setting); 0 for none.
std::uint16_t BandSpeed(Unit& u, std::int32_t level, double altitude)
{
    // A negative level is what stepping down from 0 produces. Reporting speed 0 for it makes the
    // planners' loops treat it as an attempt that fails, not as a setting to look up.
    if (level < 0) return 0;
    return u.GetMaxSpeedAtAltitude(level > 3 ? 3 : level, altitude, false);
}

/// The lowest of the levels below that still gives the same speed.
std::int32_t LowestSameSpeedLevel(Unit& u, std::int32_t level, std::uint16_t speed, double altitude)
{
    // Levels past 3 read the same speed as level 3 in BandSpeed, so without this exit the loop
    // would turn the top level into 3 or lower.
    if (level > 3) return level;
    while (level > 0 && BandSpeed(u, level - 1, altitude) == speed) --level;
    // With speeds 5, 10, 20 and 20 for levels 0 to 3, level 3 comes back as 2. The speed is
    // unchanged, so the reachability result obtained with it still applies.
    return level;
}

// Sets the two distances that shape the approach: outside standoff the member closes to it, and
// within inner it backs away. When keepOutside is false both are 0, so the planners head for the
// contact's own position.
void StandoffAndInner(MissionRec& m, Unit& u, std::uint32_t category, bool keepOutside, std::int32_t& standoff, std::int32_t& inner)
{
    standoff = 0;
    inner = 0;
    if (!keepOutside) return;
    standoff = m.GetStandoffRange(u, category);
    // The product is formed in 64 bits and then shifted down. A minimum range of 50 gives 50 *
    // 449.9 = 22495 position units, about 5.5 nautical miles at 4096 units each.
    inner = static_cast<std::int32_t>((static_cast<std::uint64_t>(u.GetMinWeaponRange(category)) * kInnerFactor) >> 34);
}
}  // namespace

// Travel time by fixed-point hours with 23 fraction bits, where a speed of 1 covers 4096 units an
// hour. Range 40960 at speed 20 gives q = 4194304, half an hour, so time_s becomes 1800. A
// negative range counts as 0. On failure time_s is left untouched, so a caller must set its own
// fallback value.
bool MissionRec::TimeAtSpeed(std::int32_t range, std::uint16_t speed, std::uint32_t& time_s)
{
    if (speed == 0) return false;
    const std::uint64_t q = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::max(range, 0))) << 23) /
                            (static_cast<std::uint64_t>(speed) * 4096);
    // Caps the trip just below 256 hours. Longer ones are reported as failure, not as a huge time.
    if (q > 0x7fffffffULL) return false;
    time_s = static_cast<std::uint32_t>((q * 3600) >> 23);
    return true;
}

// Distance covered in one execution interval, used as the shortest leg by the planners for units.
// With an interval of 60 and speed 20, perHour is 60 and the step is 81920 / 60 = 1365 units.
std::int32_t MissionRec::ExecutionStep(std::uint16_t speed)
{
    // The inner bounds keep both divisions valid: an interval of 0 is taken as 1, and one above
    // 3600 is taken as 3600 so that perHour cannot drop to 0.
    const std::uint32_t perHour = 3600 / std::max<std::uint32_t>(1, std::min<std::uint32_t>(ExecutionUnit(), 3600));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(speed) * 4096 / perHour);
}

// The comparison is strict, so repeated calls climb and finally fail: 5000 becomes 7501, 7501
// becomes 20001, and from 50001 upward the altitude stays as it is and the result is false. The
// planners' loops end because of this.
bool MissionRec::NextAltitudeBand(double& altitude)
{
    for (const double band : kClimbBands) {
        if (band > altitude) {
            altitude = band;
            return true;
        }
    }
    return false;
}

// Walks 3, 2, 1, 0, -1 and then stays at -1. A level outside -1 to 3 maps to kTopThrottle.
std::int32_t MissionRec::StepDownThrottleLevel(std::int32_t level)
{
    if (level >= 0 && level <= 3) return level - 1;
    return level == -1 ? -1 : kTopThrottle;
}

// Chooses the direction of the search. Aircraft go down from their base level; type 'U', or a
// category with bit 0x2, goes up; the rest go down. Returning the same level tells the planner
// that this altitude has no further setting to try, as at 3 on the way up.
std::int32_t MissionRec::NextThrottleLevel(std::int32_t level, std::uint32_t category, Unit& u)
{
    if (IsAir(u)) return StepDownThrottleLevel(level);
    if (u.TypeLetter() == 'U' || (category & 0x2)) {
        if (level >= -1 && level <= 2) return level + 1;
        return level == 3 ? 3 : kTopThrottle;
    }
    return StepDownThrottleLevel(level);
}

// Tells the planners whether another level may be tried before climbing. An aircraft may leave
// level 1 but not level 0.
bool MissionRec::CanChangeThrottle(Unit& u, std::int32_t level)
{
    // Under tasks 21 and 22 a level above 1 is held, so the planner can then vary the altitude and
    // not the throttle.
    if (const Rec* rec = units.Find(u.GetId()); rec && level > 1 && (rec->task == 21 || rec->task == 22)) return false;
    if (IsAir(u)) return level != kTopThrottle && level >= 1;
    // The unsigned cast turns -1 into a very large number, so one comparison refuses both negative
    // levels and levels from 3 up. The next return does the same with 4 as its limit.
    if (u.TypeLetter() == 'U') return static_cast<std::uint32_t>(level) < 3;
    return static_cast<std::uint32_t>(level) < 4;
}

// Picks one candidate, removes it from the caller's list and returns its plan, so that the next
// call picks another. Without a usable candidate the result is an empty choice and the list is
// unchanged.
MissionRec::InterceptorChoice MissionRec::TakeQuickestInterceptor(std::vector<std::uint16_t>& candidates, Contact& contact,
                                                                  bool keepOutside, bool legalLegOnly)
{
    InterceptorChoice choice;
    std::size_t best = candidates.size();
    std::int32_t bestTime = 0x7FFFFFFF;
    std::uint32_t bestCount = 1000;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Rec* rec = units.Find(candidates[i]);
        Unit* u = FindUnit(candidates[i]);
        // A later candidate replaces the best one only if its count is no higher and its time is
        // strictly shorter, so list order matters. After one with count 2 and 100 seconds, count 3
        // with 50 seconds is passed over, and so is count 1 with 200 seconds.
        if (!rec || !u || !CanUnitAttack(*rec, *u, contact) || rec->count > bestCount) continue;
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = u->altitude;
        std::uint32_t time_s = 0;
        if (!ComputeInterceptPoint(aim, &contact, *u, *rec, level, altitude, time_s, keepOutside)) continue;
        // Compared in 64 bits so that the planners' markers for an unknown time, 0x7fffffff and
        // 0x80000000, fail against the starting bestTime and are not chosen.
        if (static_cast<std::int64_t>(time_s) >= bestTime) continue;
        // Tested last, for a candidate that would otherwise win. The aim may be just the first
        // part of the route, so it is that leg which is tested.
        if (legalLegOnly && !Navigate::IsLegForUnitLegal(u->GetId(), u->location, aim)) continue;
        best = i;
        bestTime = static_cast<std::int32_t>(std::min<std::uint32_t>(time_s, 0x7FFFFFFE));
        bestCount = rec->count;
        choice = {candidates[i], aim, level, altitude};
    }
    if (best == candidates.size()) return {};
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    return choice;
}

// Seeds aim and altitude, then hands over to one of the two planners, which read both as their
// starting values. A null contact returns before any output is written. After a failure aim, level
// and altitude may hold values from an abandoned attempt, so use them only when the result is
// true.
bool MissionRec::ComputeInterceptPoint(LatLonPoint& aim, Contact* contact, Unit& u, Rec& rec, std::int32_t& level, double& altitude,
                                       std::uint32_t& time_s, bool keepOutside)
{
    if (!contact) return false;
    aim = contact->location;
    altitude = GetInterceptAltitudeFor(u, rec, contact);
    const std::uint32_t category = contact->category;
    const bool ok = (category & kMovingKinds) ? PlanMovingIntercept(*contact, u, level, altitude, time_s, aim, category, keepOutside)
                                              : PlanFixedApproach(*contact, u, level, altitude, time_s, aim, category, keepOutside);
    if (!ok) time_s = 0;
    return ok;
}

// Plans a direct approach in three steps: choose a distance and bearing from standoff and inner,
// search throttle levels and altitude bands until the point is reachable, then shorten the leg for
// some categories. time_s describes the distance before that shortening.
bool MissionRec::PlanFixedApproach(Contact& contact, Unit& u, std::int32_t& level, double& altitude, std::uint32_t& time_s,
                                   LatLonPoint& aim, std::uint32_t category, bool keepOutside)
{
    level = GetInterceptBaseThrottle(u.TypeLetter(), category);
    // Kept because each new altitude band starts the throttle search again from the base level.
    const std::int32_t firstLevel = level;
    std::uint16_t speed = BandSpeed(u, level, altitude);
    if (speed == 0) {
        time_s = 0;
        return false;
    }
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, aim, rb);
    std::int32_t standoff = 0, inner = 0;
    StandoffAndInner(*this, u, category, keepOutside, standoff, inner);
    std::int32_t bearing = rb.bearing;
    std::int32_t d;
    // With range 10000 and standoff 6000 the member goes 4000 units closer. With range 5000 and
    // the same standoff it moves one step closer if inner is 2000, but 500 units away from the
    // contact if inner is 5500.
    if (standoff < rb.range) {
        d = rb.range - standoff;
    } else {
        d = ExecutionStep(speed);
        if (inner >= rb.range) {
            // Must be computed while aim is still the contact's position, because
            // PointAtRangeBearing below overwrites aim. The bearing from contact to member points
            // away from the contact.
            bearing = NavMath::BearingFromTo(aim, u.location);
            d = inner - rb.range;
        }
    }
    NavMath::PointAtRangeBearing(d, aim, u.location, bearing);
    if (!TimeAtSpeed(d, speed, time_s)) {
        time_s = 0x7fffffff;
        return false;
    }
    double low = 0, high = 0;
    u.GetAttackAltitudeRange(contact, low, high);
    // Tries the levels at one altitude, then climbs and begins again. It ends because the level
    // search reaches a level that does not change and the bands run out.
    for (;;) {
        if (speed != 0 && u.CanReachWithFlags(aim, speed, altitude)) break;
        const std::int32_t next = CanChangeThrottle(u, level) ? NextThrottleLevel(level, category, u) : level;
        if (next != level) {
            level = next;
            speed = BandSpeed(u, level, altitude);
            if (speed != 0 && !TimeAtSpeed(d, speed, time_s)) time_s = 0x7fffffff;
            continue;
        }
        level = firstLevel;
        // Altitude is already raised when this returns false. A band exactly equal to high is
        // still tried here, whereas the moving planner stops at equality.
        if (!NextAltitudeBand(altitude) || high < altitude) return false;
        speed = BandSpeed(u, level, altitude);
    }
    level = LowestSameSpeedLevel(u, level, speed, altitude);
    // Shortens the leg to a quarter, but to no less than one execution step. With a step of 1365,
    // d = 40000 gives 10000 and d = 4000 gives 1365. Pure land-target categories keep the full
    // point.
    if (category & ~kLandTargets) NavMath::PointAtRangeBearing(std::max(d / 4, ExecutionStep(speed)), aim, u.location, bearing);
    return true;
}

// Plans a meeting with a contact on a known track. The standoff offset is applied first, then each
// throttle level and altitude band is tried with Intercept until a meeting point is reachable.
// Every successful plan is then cut to a first leg, whatever the category, while time_s covers the
// whole way to the meeting point.
bool MissionRec::PlanMovingIntercept(Contact& contact, Unit& u, std::int32_t& level, double& altitude, std::uint32_t& time_s,
                                     LatLonPoint& aim, std::uint32_t category, bool keepOutside)
{
    // Both flags have to be set, hence the comparison with the full pair: a contact with known
    // speed but unknown course still goes to the fixed planner.
    if ((contact.detectionFlags & Contact::kSpecialState) ||
        (contact.detectionFlags & (Contact::kSpeedKnown | Contact::kCourseKnown)) != (Contact::kSpeedKnown | Contact::kCourseKnown))
        return PlanFixedApproach(contact, u, level, altitude, time_s, aim, category, keepOutside);
    level = GetInterceptBaseThrottle(u.TypeLetter(), category);
    const std::int32_t firstLevel = level;
    std::uint16_t speed = BandSpeed(u, level, altitude);
    if (speed == 0) {
        time_s = 0;
        return false;
    }
    // Marks the time as unknown. It lies above anything TimeAtSpeed can produce, so a plan that
    // keeps it loses in TakeQuickestInterceptor.
    time_s = 0x80000000u;
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, aim, rb);
    std::int32_t standoff = 0, inner = 0;
    StandoffAndInner(*this, u, category, keepOutside, standoff, inner);
    const std::int32_t step = ExecutionStep(speed);
    std::int32_t bearing = rb.bearing;
    std::int32_t d;
    // Between inner and standoff this closes to the inner distance, where the fixed planner moves
    // a single step. At or inside inner it turns round: range 5000, inner 6000 and step 1365 give
    // max(1000, 1365) = 1365 units away from the contact.
    if (standoff < rb.range) {
        d = std::max(rb.range - standoff, step);
    } else if (inner < rb.range) {
        d = rb.range - inner;
        if (d < 1) {
            bearing += 180 * kPerDegree;
            d = step;
        }
    } else {
        bearing += 180 * kPerDegree;
        d = std::max(inner - rb.range, step);
    }
    // From here on aim is the offset point. Intercept receives it with the contact's course and
    // speed, so the chosen offset travels along with the contact.
    NavMath::PointAtRangeBearing(d, aim, u.location, bearing);
    double low = 0, high = 0;
    u.GetAttackAltitudeRange(contact, low, high);
    const std::int32_t course = static_cast<std::int32_t>(contact.course.Get()) * kPerDegree;
    LatLonPoint meet = aim;
    for (;;) {
        // Read again on each pass, because either the level or the altitude has changed since the
        // last one.
        speed = BandSpeed(u, level, altitude);
        if (speed != 0) {
            std::int32_t heading = 0, t = 0;
            // A fresh copy per attempt, so a meeting point that turns out to be unreachable does
            // not disturb aim, the starting point of the next attempt.
            LatLonPoint at = aim;
            if (Intercept(speed, aim, course, contact.speed.Get(), u.location, heading, t, at) &&
                u.CanReachWithFlags(at, speed, altitude)) {
                meet = at;
                break;
            }
        }
        const std::int32_t next = CanChangeThrottle(u, level) ? NextThrottleLevel(level, category, u) : level;
        if (next != level) {
            level = next;
            continue;
        }
        level = firstLevel;
        if (!NextAltitudeBand(altitude) || !(high > altitude)) return false;
    }
    aim = meet;
    level = LowestSameSpeedLevel(u, level, speed, altitude);
    // The range is measured to the meeting point, and the time is worked out from it; the heading
    // and time that Intercept returned are not used.
    NavMath::RangeAndBearing(u.location, aim, rb);
    if (!TimeAtSpeed(rb.range, speed, time_s)) time_s = 0x80000000u;
    // Under 31 seconds the member goes straight to the meeting point. Otherwise it gets a quarter
    // of the way, at least one step: a range of 40000 normally gives a leg of 10000.
    const std::int32_t leg = time_s < 31 ? rb.range : std::max(rb.range / 4, ExecutionStep(speed));
    NavMath::PointAtRangeBearing(leg, aim, u.location, rb.bearing);
    return true;
}

// The same kind of plan for an aircraft entry still on its host. Altitude is passed by value, so a
// climb made here is not reported to the caller; level, time_s and position are.
bool MissionRec::PlanAircraftApproach(std::int32_t& level, const PlaneRec& entry, Unit& host, std::uint32_t& time_s, LatLonPoint& position,
                                      std::uint32_t category, double altitude)
{
    level = 1;
    std::uint16_t speed = entry.GetSpeedAtAltitude(1, altitude);
    if (speed == 0) {
        time_s = 0;
        return false;
    }
    RangeBearing rb;
    NavMath::RangeAndBearing(host.location, position, rb);
    const std::int32_t s = GetStandoffRangeFor(entry, category);
    std::int32_t r = rb.range - s;
    // Without a standoff, position stays exactly as the caller gave it.
    if (s != 0) NavMath::PointAtRangeBearing(r, position, host.location, rb.bearing);
    double ceiling = 0, floor = 0;
    entry.GetAltitudeRange(1, ceiling, floor);
    // A failed attempt at level 1 drops level to 0, which the top of the loop turns into the next
    // altitude band at level 1. Level 0 itself is therefore not tried.
    for (;;) {
        if (level < 1) {
            level = 1;
            // On this failure time_s has not been written and still holds the caller's value.
            if (!NextAltitudeBand(altitude) || altitude >= ceiling) return false;
        }
        speed = entry.GetSpeedAtAltitude(level, altitude);
        if (entry.CanReachAndReturn(position, speed, altitude)) break;
        --level;
    }
    // Stays in place if TimeAtSpeed refuses the trip. A negative r, from a host already inside the
    // standoff distance, gives a time of 0.
    time_s = 0x80000000u;
    if (speed == 0) time_s = 0;
    else TimeAtSpeed(r, speed, time_s);
    if (category & ~kLandTargets) NavMath::PointAtRangeBearing(r / 4, position, host.location, rb.bearing);
    return true;
}

// The division drops the remainder before scaling. An attack range of 155 counts as 15, giving 15
// * 2045 = 30675 units (about 7.5 nautical miles) for kinds 4 and 0x2000, and 15 * 3272 = 49080
// (about 12) for the others. Values under 10 give 0.
std::int32_t MissionRec::GetStandoffRangeFor(const PlaneRec& entry, std::uint32_t categoryBits)
{
    // Bit 0x10 is ignored when choosing the rule, but GetAttackRange still receives the full
    // category.
    const std::uint32_t k = categoryBits & ~0x10u;
    if (k == 2) return 0;
    const std::uint16_t range = entry.GetAttackRange(categoryBits);
    return (k == 4 || k == 0x2000) ? (range / 10) * 2045 : (range / 10) * 3272;
}

// Places out at a percent of the way from one point to the other, plus a random extra limited by
// b. The limit given to the roll also respects what is left to 100: a = 80 with b = 50 rolls up to
// 20, not 50.
void MissionRec::PointPartway(std::int32_t a, std::int32_t b, const LatLonPoint& toward, const LatLonPoint& from, LatLonPoint& out)
{
    a = std::min(a, 100);
    const std::int32_t c = RandomRoll(static_cast<std::uint16_t>(std::clamp(std::min(b, 100 - a), 0, 0xFFFF)));
    RangeBearing rb;
    NavMath::RangeAndBearing(from, toward, rb);
    // Needs 64 bits: a range of 43000000 times 100 does not fit in 32.
    const std::int64_t d = static_cast<std::int64_t>(rb.range) * (a + c) / 100;
    NavMath::PointAtRangeBearing(d > INT_MAX ? INT_MAX : static_cast<std::int32_t>(d), out, from, rb.bearing);
}

// Falls back to the contact's plain position when there is no area, no outline points or no valid
// box.
LatLonPoint MissionRec::RandomPointOfContact(const Contact& contact)
{
    const Uncertain_Poly* area = contact.Area();
    if (!area || area->Count() == 0 || !area->GeoBox().IsValid()) return contact.location;
    const Q7Rect& box = area->GeoBox();
    const std::int64_t latSpan = static_cast<std::int64_t>(box.corner1.latitude.Get()) - box.corner2.latitude.Get();
    const std::int64_t lonSpan = static_cast<std::int64_t>(box.corner2.longitude.Get()) - box.corner1.longitude.Get();
    // A few draws in the box; a point inside the outline wins, else the area's centre.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Offsets are counted from corner2's latitude and corner1's longitude, matching the way
        // the spans were subtracted. The 64-bit product keeps span times roll from overflowing.
        const std::int64_t dLat = latSpan * RandomRoll(0xFFFF) / 0xFFFF;
        const std::int64_t dLon = lonSpan * RandomRoll(0xFFFF) / 0xFFFF;
        const LatLonPoint p(static_cast<std::int32_t>(box.corner2.latitude.Get() + dLat),
                            static_cast<std::int32_t>(box.corner1.longitude.Get() + dLon));
        if (area->Contains(p)) return p;
    }
    return area->Centre().IsValid() ? area->Centre() : contact.location;
}

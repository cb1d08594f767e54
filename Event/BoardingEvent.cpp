/*
 * Runs a boarding as a series of visits to one event, with the stage kept in boardingFlags and
 * true returned to be run again at time. HandleEvent calls Intercept to steer the boarder until it
 * is alongside, then StartBoarding to draw the outcome and, after a delay, BoardingResult to
 * announce it and start a take-over if one was asked for. Between those stages Intercept keeps the
 * boarder with the target. When no stage is left, TellMission reports success or failure.
 */
#include "Event/BoardingEvent.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Event/UnitFateEvents.h"
#include "MISSION/MissionNotices.h"
#include "MISSION/MissionRec.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "common/ClearUnitPathState.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"
#include "scenario/Side.h"

namespace {
constexpr std::int32_t kOneDegree = 245760;
constexpr std::int32_t kHalfTurn = 180 * kOneDegree;
constexpr std::int32_t kOneMile = 4096;

double Draw()
{
    RandomGen* g = GetArenaRandomGen();
    return g ? g->Uniform(100.0) : 0.0;
}

bool IsHelicopter(const Unit& u)
{
    const auto* p = dynamic_cast<const Plane*>(&u);
    return p && p->IsHelicopter();
}

// Heading difference folded into -180..180 degrees (359 against 1 is two degrees apart).
std::int32_t HeadingDifference(std::uint32_t a, std::uint32_t b)
{
    // Worked in 64 bits because the unsigned difference would wrap. For 359 against 1 degree, 358
    // is over 180 and becomes -2.
    std::int64_t d = (static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b)) % (2 * std::int64_t{kHalfTurn});
    if (d > kHalfTurn) d -= 2 * std::int64_t{kHalfTurn};
    if (d < -kHalfTurn) d += 2 * std::int64_t{kHalfTurn};
    return static_cast<std::int32_t>(d);
}

std::string Tag(Unit& u) { return std::string(u.GetDataBlockLabel()) + " " + u.name; }
}  // namespace

void BoardingEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    targetId = r.u32();
    boarderId = r.u32();
    takeOver = r.u8();
    boardingFlags = r.u32();
    reserved = r.u32();
    captureMissionId = 0;
}

void BoardingEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(targetId);
    w.u32(boarderId);
    w.u8(takeOver);
    w.u32(boardingFlags);
    w.u32(reserved);
}

void BoardingEvent::Announce(Unit& boarder, Unit& target, const char* middle)
{
    PostGameMessage(Tag(boarder) + middle + Tag(target));
}

// A boarder without a side gets no report. The value is the target's category when boarding
// succeeds and 1 or 0 at the end.
void BoardingEvent::TellMission(Unit& boarder, bool finished, std::uint32_t value)
{
    Side* side = boarder.sideId != 0 ? FindSide(boarder.sideId) : nullptr;
    if (!side) return;
    MissionNotice n;
    n.kind = finished ? MissionNotice::kBoardingFinished : MissionNotice::kBoarded;
    n.missionId = side->operations.MissionOf(boarder.GetId());
    n.unitId = boarder.GetId();
    n.targetId = static_cast<std::uint16_t>(targetId.Get());
    n.value = value;
    NotifyMission(n);
    if (finished)
        if (MissionRec* mission = side->operations.FindMission(n.missionId)) mission->EndBoarding(n.unitId, n.targetId, value != 0);
}

bool BoardingEvent::HandleEvent()
{
    if (targetId == boarderId) return false;
    // Ids are stored in 32 bits; larger ones are refused, as cutting them to 16 bits could name
    // some other unit.
    Unit* target = targetId <= 0xFFFF ? FindUnit(static_cast<std::uint16_t>(targetId.Get())) : nullptr;
    Unit* boarder = boarderId <= 0xFFFF ? FindUnit(static_cast<std::uint16_t>(boarderId.Get())) : nullptr;
    if (!target || !boarder) return false;
    boarder->ClearPath();
    if (boarder == target || boarder->GroupType() == 'B' || boarder->TypeLetter() == 'F') return false;
    if (!(boardingFlags & kAlongside)) return Intercept(*boarder, *target, false);

    // A stopped target is matched at any heading and speed, so just the range counts. A moving one
    // needs a heading within one degree, the same speed and less than a mile.
    const bool still = target->speed == 0;
    const bool heading = still || std::abs(HeadingDifference(boarder->course, target->course)) < kOneDegree;
    const bool speed = still || boarder->speed == target->speed;
    const bool near = NavMath::RangeFromTo(boarder->location, target->location) < kOneMile;
    if (!heading || !speed || !near) {
        boardingFlags.ClearBits(~(kTakingOver | kRolled | kAlongside));
        return Intercept(*boarder, *target, false);
    }
    bool again = false;
    if (!(boardingFlags & kRolled)) again = StartBoarding(*target);
    else if (boardingFlags & kBoarded) again = BoardingResult(*boarder, *target);
    else if (boardingFlags & kFailed) Announce(*boarder, *target, " failed to board ");
    // StartBoarding and BoardingResult have set the time of the next stage; passing true keeps
    // Intercept from replacing it.
    if (again) return Intercept(*boarder, *target, true);
    boarder->ClearPath();
    const bool success = (boardingFlags & (takeOver == 1 ? kTakenOver : kBoarded)) != 0;
    TellMission(*boarder, true, success ? 1u : 0u);
    return false;
}

// The outcome is drawn at once but stays in the flags until the event returns, 60 seconds later
// per step of sea state: 180 seconds at sea state 3. Draws up to 50 of 100 succeed.
bool BoardingEvent::StartBoarding(Unit& target)
{
    const double x = Draw();
    const Arena* world = CurrentWorld();
    time = (world ? world->GameTime() : 0) + 60u * target.weather.seaState;
    boardingFlags.SetBits(kRolled | (x <= 50.0 ? kBoarded : kFailed));
    return true;
}

// Runs once or twice. The first visit reports the boarding and, for a take-over, sets its outcome
// and a 600 second wait; the second, marked by kTakingOver, announces it and changes the side.
// False means no stage is left.
bool BoardingEvent::BoardingResult(Unit& boarder, Unit& target)
{
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    if (boardingFlags & kTakingOver) {
        if (boardingFlags & kTakenOver) {
            Announce(boarder, target, " successfully took over ");
            ScheduleEvent(new UnitSetSideEvent(targetId, static_cast<std::int16_t>(boarder.sideId.Get()), captureMissionId));
            if (sensing::GetBuild() == sensing::Build::Server)
                SendUnitSetSideToClients(static_cast<std::uint16_t>(targetId.Get()), static_cast<std::int16_t>(boarder.sideId.Get()), captureMissionId);
            boardingFlags.ClearBits(~(kTakingOver | kRolled));
            boardingFlags.ClearBits(~((boardingFlags & kClearA) ? kClearA : kClearB));
        } else if (boardingFlags & kTakeOverFailed) {
            Announce(boarder, target, " failed to take over ");
        }
        return false;
    }
    Announce(boarder, target, " successfully boarded ");
    TellMission(boarder, false, target.GetCategory());
    if (takeOver != 1) return false;
    const double x = Draw();  // always below 100: the take-over succeeds
    time = now + 600;
    boardingFlags.SetBits(kTakingOver | (x <= 100.0 ? kTakenOver : kTakeOverFailed));
    return true;
}

// After a boarding stage speed and t stay 0, so the search is skipped and the code falls into the
// alongside branch, which matches the target's speed.
bool BoardingEvent::Intercept(Unit& boarder, Unit& target, bool justBoarded)
{
    Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    const bool helicopter = IsHelicopter(boarder);
    const double altitude = target.altitude + (helicopter ? 10.0 : 0.0);
    std::int32_t speed = 0, t = 0;
    LatLonPoint meet = target.location;
    const auto targetCourse = static_cast<std::int32_t>(target.course / kOneDegree);
    if (!justBoarded) {
        const std::int32_t range = NavMath::RangeFromTo(boarder.location, target.location);
        bool found = false;
        // Tries n from 3 down to 0 until a meeting point is found that the boarder can reach; n
        // affects the speed in the last branch alone. Near the target a helicopter's speed follows
        // the target's: for a target at 12 it is 20 inside two miles and 60 inside five.
        for (int n = 3; n >= 0 && !found; --n) {
            if (helicopter && range < 2 * kOneMile) {
                speed = std::max<std::int32_t>(target.speed, 20);
                boarder.SetOrderedAltitude(altitude);
            } else if (helicopter && range < 5 * kOneMile) {
                if (boarder.groupId != 0) DetachUnitFromGroup(boarder.GetId(), boarder.groupId);
                speed = std::max<std::int32_t>(2 * target.speed, 60);
            } else {
                speed = boarder.GetMaxSpeedAtAltitude(n, altitude, true);
            }
            std::int32_t course = 0;
            found = ::Intercept(speed, target.location, targetCourse, target.speed, boarder.location, course, t, meet) &&
                    boarder.CanReach(meet, static_cast<std::uint16_t>(speed), altitude, false);
        }
        if (!found) {
            PostGameMessage(boarder.name + " cannot intercept target unit " + target.name + "\n");
            return false;
        }
    }
    LatLonPoint order = meet;
    // Far off, the event returns halfway to correct the course: 20 times 300 is 6000, over 4096,
    // so it comes back after 150. With t at 200 the product is 4000 and the boarder counts as
    // coming alongside.
    if (static_cast<std::int64_t>(speed) * t > kOneMile) {
        if (target.TypeLetter() != 'F') t /= 2;
        t = std::clamp(t, 1, 900);
    } else {
        boardingFlags.SetBits(kAlongside);
        speed = target.speed;
        if (helicopter) ScheduleEvent(new SetSpeedEvent(boarder.GetId(), static_cast<std::uint16_t>(speed)));
        // Aims ahead of the boarder along the target's course; at speed 10 the point lies 4090
        // units off, just under a mile.
        NavMath::PointAtRangeBearing(speed * 409, order, boarder.location, static_cast<std::int32_t>(target.course.Get()));
    }
    auto* setSpeed = new SetSpeedEvent(boarder.GetId(), static_cast<std::uint16_t>(speed));
    setSpeed->SetTime(now);
    ScheduleEvent(setSpeed);
    auto* request = new RequestNavigationEvent(boarder.location, order, boarder.GetId(), boarder.TypeLetter() == 'P' ? 1 : 2,
                                               static_cast<std::uint8_t>(boarder.sideId.Get()));
    ClearUnitPathState(boarder.GetId());
    boarder.ClearPath();
    ScheduleEvent(request);
    // Negative times are raised to 0 before the cast, which would turn them into huge ones.
    if (!justBoarded) time = now + static_cast<std::uint32_t>(std::max(t, 0));
    return true;
}

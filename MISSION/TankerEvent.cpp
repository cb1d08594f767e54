/*
 * Runs one air-to-air refuelling as an event that reschedules itself: it steers the receiver to
 * the tanker and, once within a mile and level with it, passes fuel in slices until the amount is
 * used up, the tanker is dry or the receiver is full. The tanker's fuelCommitted is shared by its
 * refuellings, so this one's part is added once, guarded by promised, and taken off as fuel flows
 * or in Release. The bound flag decides whether deleting the event still has something to undo.
 * Loaded events need BindLoaded before that applies to them.
 */
#include "MISSION/TankerEvent.h"

#include <algorithm>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/EventQueueState.h"
#include "Math/NavMath.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint32_t kStaffBit = 0x10;
constexpr std::int32_t kOneMile = 4096;

std::string NameOf(Unit& u) { return u.name.substr(0, 31); }
std::string ClassOf(Unit& u) { return ContactFacts().ClassName(u); }

void Tell(Unit& receiver, const std::string& text) { ShowUnitMessage(text, receiver.sideId, receiver.networkId, kStaffBit); }

/// The unit and, for an air group, each member that still exists.
template <class F>
void ForUnitAndMembers(Unit& u, F f)
{
    f(u);
    if (u.GroupType() == 'A')
        for (const std::uint16_t id : u.GroupMemberIds())
            if (Unit* m = FindUnit(id)) f(*m);
}

void SetSpeedIfOther(Unit& u, std::uint16_t v)
{
    // HandleEvent runs again and again, so an order is queued only when the speed would really
    // change.
    if (v != u.speed) ScheduleEvent(new SetSpeedEvent(u.GetId(), v));
}

// Unsigned subtraction that stops at zero: 300 less 500 gives 0, where a plain one would wrap to
// 4294967096 and lock up the tanker's fuel.
std::uint32_t Less(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

bool ReplayPlayback()
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback;
}
}  // namespace

// Sets the fuel aside when the event is created, before the two have met. An amount of zero leaves
// the event unbound and both units untouched.
TankerEvent::TankerEvent(std::uint32_t amountToGive, std::uint16_t receiver, std::uint16_t tanker)
    : receiverId(receiver), tankerId(tanker), amount(amountToGive)
{
    if (amountToGive == 0) return;
    bound = true;
    if (Unit* t = FindUnit(tanker)) {
        if (Side* s = FindSide(t->sideId)) s->BeginUnitReplenishing(tanker);
        t->fuelCommitted = t->fuelCommitted + amountToGive;
        promised = 1;
        // A landing still queued for the receiver would compete with the trip to the tanker.
        RemoveUnitEvents(Code(EventType::LandAircraft), receiver);
    }
    Unit* r = FindUnit(receiver);
    if (Side* s = r ? FindSide(r->sideId) : nullptr) s->BeginUnitReplenishing(receiver);
}

TankerEvent::~TankerEvent()
{
    // Releasing schedules events and changes units and missions, so it is skipped in replay
    // playback, while the queue is being cleared and when there is no world.
    if (bound && !ReplayPlayback() && !EventQueueClearing() && CurrentWorld()) Release();
}

void TankerEvent::Release()
{
    if (amount != 0 && promised) {
        // The amount has already shrunk with each slice: after 2000 of 5000 is delivered, only the
        // remaining 3000 is taken back.
        if (Unit* t = FindUnit(tankerId)) t->fuelCommitted = Less(t->fuelCommitted, amount);
    }
    promised = 0;
    // A tanker still owing fuel to another receiver stays on station.
    if (Unit* t = FindUnit(tankerId); t && t->fuelCommitted == 0) {
        ForUnitAndMembers(*t, [](Unit& u) { u.ClearFlags(kFlagRefuelling); });
        if (Side* s = FindSide(t->sideId)) s->EndUnitReplenishing(tankerId);
        // The mission's end of replenishing may have removed the tanker itself.
        if (Unit* still = FindUnit(tankerId)) ScheduleEvent(new SetSpeedEvent(tankerId, still->GetMaxSpeedAtAltitude(1, still->altitude, true)));
    }
    if (Unit* r = FindUnit(receiverId)) {
        ForUnitAndMembers(*r, [](Unit& u) { u.ClearFlags(kFlagRefuelling); });
        if (Side* s = FindSide(r->sideId)) s->EndUnitReplenishing(receiverId);
    }
}

void TankerEvent::OnSchedule()
{
    // Also binds an event that came in without the constructor's work, as long as it has fuel to
    // give.
    bound = bound || amount != 0;
    Arena* world = CurrentWorld();
    if (!world) return;
    const bool replacing = FindNextUnitEvent(Code(EventType::Tanker), nullptr, receiverId) ||
                           FindNextUnitEvent(Code(EventType::UnderwayReplenishment), nullptr, receiverId);
    if (!replacing) return;
    world->Events().RemoveUnitEvents(receiverId, Code(EventType::Tanker));
    world->Events().RemoveUnitEvents(receiverId, Code(EventType::UnderwayReplenishment));
    // The refuelling replaced ended the receiver's replenishing task; this one keeps it on it.
    Unit* r = amount != 0 ? FindUnit(receiverId) : nullptr;
    if (Side* s = r ? FindSide(r->sideId) : nullptr) s->BeginUnitReplenishing(receiverId);
}

bool TankerEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    Unit* receiver = FindUnit(receiverId);
    Unit* tanker = FindUnit(tankerId);
    if (!world || !receiver || !tanker) return false;
    bound = true;
    const std::uint32_t now = world->GameTime();
    // Never below one: zero would give an empty slice and leave the next time at now. At a
    // compression of 8, the event returns 8 seconds later with 8 seconds' worth of fuel.
    const std::uint32_t c = std::max<std::uint32_t>(1, world->GetTimeCompression());
    const std::uint32_t perStep = kRatePerSecond * c;

    if (!interceptReported) {
        Tell(*receiver, ClassOf(*receiver) + " " + NameOf(*receiver) + " is now attempting to intercept " + ClassOf(*tanker) + " " +
                            NameOf(*tanker) + " for refueling.\n");
        interceptReported = 1;
    }
    const double h = tanker->altitude;
    const LatLonPoint meet = tanker->location;
    // Both speeds are worked out at the tanker's altitude, since that is where they meet.
    const std::uint16_t v = receiver->GetMaxSpeedAtAltitude(1, h, true);
    SetSpeedIfOther(*receiver, v);
    if (tanker->GetPropulsionSetting() != 0) SetSpeedIfOther(*tanker, tanker->GetMaxSpeedAtAltitude(0, h, true));
    ForUnitAndMembers(*tanker, [](Unit& u) { u.SetFlags(kFlagRefuelling); });
    // Catches an event whose promise was not made at construction because the tanker was not found
    // then.
    if (!promised && amount != 0) {
        tanker->fuelCommitted = tanker->fuelCommitted + amount;
        promised = 1;
    }
    if (!receiver->CanReach(meet, v, h, false)) {
        Tell(*receiver, NameOf(*receiver) + " " + ClassOf(*receiver) + ResourceLoader::Load(0x7B0266) + NameOf(*tanker) + " " +
                            ClassOf(*tanker) + ".");
        // Giving up leaves bound set, so the event's deletion takes back the promise and frees
        // both units.
        return false;
    }
    bool level = true;
    if (receiver->altitude != h) {
        ScheduleEvent(new SetAltEvent(receiverId, h));
        level = false;
    }
    // The short-range form: the great-circle cosine formula is miles out within a mile or two away
    // from the equator, and the receiver would never be found alongside.
    const std::int32_t range = NavMath::RangeFromTo(meet, receiver->location);
    // The speed divides the range below, so zero must leave here first.
    if (v == 0) {
        ReportNonfatalError("TankerEvent::HandleEvent:  bestSpeed == 0 but CanIntercept was true?  please report this");
        return false;
    }
    // Range 40960, ten miles, at speed 300 gives 40960 * 3600 / (4096 * 300) = 120 seconds. The
    // product needs 64 bits: it passes 32 beyond about 291 miles.
    const std::uint64_t seconds = static_cast<std::uint64_t>(std::max(range, 0)) * 3600u / (static_cast<std::uint64_t>(kOneMile) * v);
    // Adding more than this would wrap the 32-bit game time into the past.
    if (seconds > 0xFFFFFFFFull - now) return false;

    bool complete = false;
    // The path leads to where the tanker is now; when the event fires again, the leg is laid
    // afresh if the tanker has moved away.
    if (range > kOneMile) {
        auto* point = new PathPoint();
        point->SetLocation(meet);
        point->altitude = h;
        receiver->SetPath(point);
        time = now + static_cast<std::uint32_t>(seconds);
    } else if (!level) {
        // Alongside but not yet at the tanker's height: look again one step later, with no fuel
        // passed.
        time = now + c;
    } else {
        if (!startReported) {
            Tell(*receiver, ClassOf(*receiver) + " " + NameOf(*receiver) + " is now starting to refuel from " + ClassOf(*tanker) + " " +
                                NameOf(*tanker) + ".\n");
            startReported = 1;
        }
        ForUnitAndMembers(*receiver, [](Unit& u) { u.SetFlags(kFlagRefuelling); });
        const std::uint32_t a = std::min(perStep, amount.Get());
        const auto b = static_cast<std::uint32_t>(std::max(0, tanker->TakeFuel(static_cast<std::int32_t>(a), kAviationFuel, false)));
        const auto d = static_cast<std::uint32_t>(std::max(0, receiver->AddFuel(static_cast<std::int32_t>(b), kAviationFuel)));
        // Asked for 500 and given 200, the tanker has nothing left, so its whole commitment is
        // cleared, other receivers' shares included.
        if (b < a) {  // the tanker is dry
            tanker->fuelCommitted = 0;
            amount = 0;
        } else if (d < a) {  // the receiver is full
            // With 500 drawn and only 300 taken in, 200 goes back to the tanker. The whole
            // remaining amount then leaves the commitment, not just what was delivered.
            if (b > d) tanker->AddFuel(static_cast<std::int32_t>(b - d), kAviationFuel);
            tanker->fuelCommitted = Less(tanker->fuelCommitted, amount);
            amount = 0;
        } else {
            tanker->fuelCommitted = Less(tanker->fuelCommitted, a);
            amount = amount - a;
        }
        if (amount == 0) {
            complete = true;
            Tell(*receiver, ClassOf(*tanker) + " " + NameOf(*tanker) + " has finished refueling " + ClassOf(*receiver) + " " +
                                NameOf(*receiver) + ".\n");
            ForUnitAndMembers(*receiver, [](Unit& u) { u.ClearFlags(kFlagRefuelling | kFlagEndsWith); });
            // Copied now because the side calls below may remove the receiver.
            const std::uint16_t side = receiver->sideId;
            if (Side* s = FindSide(side)) {
                ForUnitAndMembers(*receiver, [s](Unit& u) { s->ClearUnitTask(u.GetId()); });
                s->ClearUnitTask(tankerId);
            }
            if (tanker->fuelCommitted == 0) {
                if (Side* s = FindSide(side)) s->EndUnitReplenishing(tankerId);
                if (Unit* t = FindUnit(tankerId)) {
                    ForUnitAndMembers(*t, [](Unit& u) { u.ClearFlags(kFlagRefuelling); });
                    SetSpeedIfOther(*t, t->GetMaxSpeedAtAltitude(1, h, true));
                }
            }
            // The deletion releases nothing once settled, so the receiver goes back to its task here as
            // a release would send it: a station it held while refuelling is flown again.
            if (FindUnit(receiverId))
                if (Side* s = FindSide(side)) s->EndUnitReplenishing(receiverId);
        }
        time = now + c;
        if (complete) {
            // Everything is settled: the deletion has nothing left to release.
            bound = false;
            return false;
        }
    }
    // A refuelling in which the tanker itself would receive waits no longer.
    world->Events().RemoveUnitEvents(tankerId, Code(EventType::Tanker));
    // True keeps the event running at the time set above.
    return true;
}

// The order of fields must match Write. Write puts the type byte first, which is not read here, so
// the stream must already be past it.
void TankerEvent::Read(ByteReader& r, const FormatVersion&)
{
    time.SetRaw(r.u32());
    receiverId.SetRaw(r.u16());
    tankerId.SetRaw(r.u16());
    amount.SetRaw(r.u32());
    // The tanker's stored promise already holds the amount: adding it again would lock fuel away.
    promised = amount != 0 ? 1 : 0;
    // The message flags are not saved, so the intercept and start messages appear again after
    // loading.
    startReported = interceptReported = 0;
}

void TankerEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(receiverId);
    w.u16(tankerId);
    w.u32(amount);
}

void TankerEvent::BindLoaded(Arena& world)
{
    const std::uint8_t type = Code(EventType::Tanker);
    // Read leaves bound unset; setting it here lets the deletion of a loaded event release its
    // promise.
    for (GameEvent* e = world.Events().FindNext(nullptr, type); e; e = world.Events().FindNext(e, type))
        static_cast<TankerEvent*>(e)->bound = true;
}

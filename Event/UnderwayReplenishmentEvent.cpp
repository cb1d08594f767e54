/*
 * Moves weapons and fuel from one unit to another, or from a unit's own magazines to its mounts. A
 * request is checked first and then becomes an event that runs again and again: it closes on the
 * source, holds position beside it, plans the work, and then transfers fuel by the minute while
 * reloads finish. The phase lives in the event's flags, and losing position sends it back to
 * closing in. Events that share a source find out which of its stations are taken by scanning the
 * queue. Weapons move through separate reload events, started either directly or from a dialog the
 * player accepts.
 */
#include "Event/UnderwayReplenishmentEvent.h"

#include <algorithm>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Event/ReloadEvent.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "MISSION/MissionRec.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexWeapon.h"
#include "Arena/Components/Attacks.h"
#include "common/DialogSpec.h"
#include "gameui/Game2UI.h"
#include "annex/EnumerationNames.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint32_t kStaffBit = 0x20;
constexpr std::uint32_t kFullCircle = 88473600;  // 360 degrees
// One 360th of the circle: 88473600 / 360 = 245760, which is 0x3C000.
constexpr std::uint32_t kOneDegree = 0x3C000;
// Inclusive: PlanRefuel tries types 0 to 10.
constexpr int kLastFuelType = 10;

// The text follows the name directly, so callers begin it with a space.
void Staff(Unit& u, const std::string& text) { ShowUnitMessage(u.name + text, u.sideId, u.networkId, kStaffBit); }

Ship* AsShip(Unit* u) { return dynamic_cast<Ship*>(u); }

// What each kind of unit may give and take at sea: ships by their rigs, subs take anything offered,
// aircraft only fuel through their own gear.
bool TakesReplenishment(Unit& u)
{
    if (Ship* s = AsShip(&u)) return s->CanReplenishOthers();
    return u.TypeLetter() == 'U';
}

bool GivesReplenishment(Unit& u)
{
    Ship* s = AsShip(&u);
    return s && s->CanReplenishAtSea();
}

bool TakesFuelFrom(Unit& u, char letter)
{
    if (Ship* s = AsShip(&u)) return s->CanReceiveFuel(letter);
    if (u.TypeLetter() == 'U') return true;
    // An aircraft takes fuel from a 'P' unit if it can receive fuel, and from an 'S' unit only
    // with this planeFlags bit set; other letters give false.
    if (auto* p = dynamic_cast<Plane*>(&u)) return letter == 'P' ? p->CanReceiveFuel() : letter == 'S' && (p->planeFlags & 0x200000);
    return false;
}

bool GivesFuelTo(Unit& u, char letter)
{
    if (Ship* s = AsShip(&u)) return s->CanSupplyFuel(letter);
    if (auto* p = dynamic_cast<Plane*>(&u)) return letter == 'P' && p->CanSupplyFuel();
    return false;
}

// A unit that is no ship, or a ship without a class record, yields 0, which PlanRefuel reads as no
// fuel stations at all.
std::uint32_t CapabilityWord(Unit& u)
{
    const Ship* s = AsShip(&u);
    return s && s->classRecord ? s->classRecord->shipFlags : 0;
}

MissionRec* MissionHolding(Unit& u)
{
    // Groups, and units that belong to no group, have no mission to tell.
    if (u.GroupType() != 0 || u.groupId == 0) return nullptr;
    Side* side = FindSide(u.sideId);
    return side ? side->operations.GetMissionOfUnit(u.GetId()) : nullptr;
}

std::uint32_t Now()
{
    const Arena* w = CurrentWorld();
    return w ? w->GameTime() : 0;
}


// Marks a magazine in a dialog entry id, since mounts and magazines share one list: magazine 5 is
// listed as 0x1005, mount 5 as 5. Store ids must stay below 0x1000, or a mount would be looked up
// as a magazine.
constexpr std::uint32_t kMagazineBit = 0x1000;

std::string Cut31(std::string s) { return s.size() > 31 ? s.substr(0, 31) : s; }

std::string WeaponText(const AnnexWeapon& w)
{
    if (w.name.empty()) return Cut31(w.modelNumber);
    return Cut31(w.modelNumber.empty() ? w.name : w.name + " " + w.modelNumber);
}

/// A store entry with its weapon loads under it, each carrying its VirtualMount.
dialog_list_member StoreEntry(std::uint16_t unitId, Mount& store, bool magazine)
{
    const AnnexMount* rec = magazine ? FindAnnexMagazine(store.databaseId) : FindAnnexMount(store.databaseId);
    dialog_list_member entry;
    entry.text = Cut31(rec ? rec->name : std::string());
    entry.id = store.GetId() + (magazine ? kMagazineBit : 0u);
    auto vm = std::make_shared<VirtualMount>();
    vm->unitId = unitId;
    vm->mountId = static_cast<std::uint16_t>(entry.id);
    vm->capacity = store.capacity;
    // Here count is the room left, unlike in the weapon entries below, where it is the number
    // loaded. A store filled past its capacity shows 0 instead of wrapping: capacity 20 with 25
    // used gives 0.
    vm->count = static_cast<std::uint16_t>(store.capacity > store.LoadUnitsUsed() ? store.capacity - store.LoadUnitsUsed() : 0);
    // ReplenishmentReloadAccepted casts weapon entry data back to VirtualMount without a check, so
    // the entries must carry no other type.
    entry.data = vm;
    for (const Mount::WeaponEntry& load : store.weapons) {
        const AnnexWeapon* w = FindAnnexWeapon(load.weaponId);
        // A load whose weapon has no annex record is left out, so the dialog cannot change it.
        if (!w) continue;
        dialog_list_member sub;
        sub.text = WeaponText(*w);
        sub.id = load.id;
        auto wm = std::make_shared<VirtualMount>();
        wm->unitId = unitId;
        wm->mountId = static_cast<std::uint16_t>(entry.id);
        wm->weaponId = load.weaponId;
        wm->count = load.count;
        wm->capacity = load.maxCount;
        sub.data = wm;
        entry.sub.push_back(std::move(sub));
    }
    return entry;
}

// Reverses the id made in StoreEntry: 0x1005 looks for 5 among the magazines, 5 looks among the
// mounts.
Mount* StoreOf(Unit& u, std::uint32_t entryId)
{
    const auto id = static_cast<std::uint16_t>(entryId & ~kMagazineBit);
    return (entryId & kMagazineBit) ? u.magazines.Find(id) : u.mounts.Find(id);
}

Mount::WeaponEntry* LoadOf(Mount& store, std::uint16_t weaponId)
{
    for (Mount::WeaponEntry& load : store.weapons)
        if (load.weaponId == weaponId) return &load;
    return nullptr;
}

bool Listed(const Mount& store) { return store.state == Mount::kStateOperational || store.state == Mount::kStateReloading; }

std::string FuelName(std::uint8_t type)
{
    char buffer[160] = {};
    FuelTypeName(buffer, type);
    return buffer;
}
}  // namespace

// The receiver for the next logistics request, returned by reference so it can be set from
// outside. ExecuteLogisticsRequest is given only the source and reads the receiver here, so this
// must be set first; 0 is the starting value.
std::uint16_t& LogisticsDestinationId()
{
    static std::uint16_t id = 0;
    return id;
}

// Returns an empty string once the event is scheduled, otherwise the reason for refusal, which is
// also posted as a message. The checks run in order and the first failure decides; both units must
// be known to exist before their group type or letter is read.
std::string ExecuteLogisticsRequest(std::uint16_t s)
{
    const std::uint16_t d = LogisticsDestinationId();
    Unit* source = FindUnit(s);
    Unit* receiver = FindUnit(d);
    std::string reason;
    // Source and receiver being the same unit means rearming from its own magazines, so the pair
    // checks below do not apply.
    if (s == d) {
        if (!source) reason = "No Unit(s) selected";
    } else if (!source) {
        reason = "No Source Unit Selected";
    } else if (!receiver) {
        reason = "No Destination Unit Selected";
    } else if (source->GroupType() != 0 || receiver->GroupType() != 0) {
        reason = "UNREP/Aerial Refueling not supported for groups";
    } else if (receiver->TypeLetter() == 'P' || source->TypeLetter() == 'P') {
        reason = "UNREP not supported for transfer between aircraft.  Use the Air Operations command (F6).";
    } else {
        // Either kind of transfer is enough. Both ends must agree on it: the receiver has to be
        // able to take what the source can give.
        const bool stores = TakesReplenishment(*receiver) && GivesReplenishment(*source);
        const bool fuel = TakesFuelFrom(*receiver, source->TypeLetter()) && GivesFuelTo(*source, receiver->TypeLetter());
        if (!stores && !fuel) reason = "No Transfer Possible";
    }
    if (!reason.empty()) {
        PostGameMessage("Unable to execute Logistics Request : " + reason);
        return reason;
    }
    // End undoes this with EndReplenishing.
    if (receiver)
        if (MissionRec* m = MissionHolding(*receiver)) m->BeginReplenishing(d);
    ScheduleEvent(new UnderwayReplenishmentEvent(s, d));
    return {};
}

// A unit that supplies itself has no distance to close and starts out on station.
UnderwayReplenishmentEvent::UnderwayReplenishmentEvent(std::uint16_t source, std::uint16_t receiver)
    : flags(source == receiver ? kOnStation : 0), sourceId(source), receiverId(receiver)
{
}

// Collects the stations of a source that queued events hold, leaving out `except` so that an event
// does not see its own hold as taken. Nothing is stored on the source, so an event that has left
// the queue no longer blocks a station. A source id of 0 gives an empty word.
std::uint32_t UnderwayReplenishmentEvent::StationWord(std::uint16_t source, const UnderwayReplenishmentEvent* except)
{
    std::uint32_t word = 0;
    const std::uint8_t type = Code(EventType::UnderwayReplenishment);
    for (GameEvent* e = FindNextEvent(nullptr, type); e; e = FindNextEvent(e, type)) {
        const auto* u = static_cast<const UnderwayReplenishmentEvent*>(e);
        if (u == except || u->sourceId != source || source == 0) continue;
        if (u->flags & kAsternHeld) word |= kStationAstern;
        if (u->flags & kPortHeld) word |= kStationPort;
        if (u->flags & kStarboardHeld) word |= kStationStarboard;
    }
    return word;
}

bool UnderwayReplenishmentEvent::HeadingsMatch(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t d = (a > b ? a - b : b - a) % kFullCircle;
    return std::min(d, kFullCircle - d) < kOneDegree;
}

// Always returns false, so that HandleEvent and KeepStation can finish the event with `return
// End(...)`. A null receiver skips the mission.
bool UnderwayReplenishmentEvent::End(Unit* receiver)
{
    FreeStation();
    if (receiver)
        if (MissionRec* m = MissionHolding(*receiver)) m->EndReplenishing(receiver->GetId());
    return false;
}

// One run does the work of the current phase. Without kOnStation it steers for the source; with
// kOnStation alone it plans the rearm and the refuelling; with kUnderway as well it moves a
// minute's fuel and watches the reloads. True means `time` holds the moment of the next run, false
// that the event is finished.
bool UnderwayReplenishmentEvent::HandleEvent()
{
    Unit* receiver = FindUnit(receiverId);
    // A source id of 0 stands for the receiver itself.
    Unit* source = sourceId == 0 ? receiver : FindUnit(sourceId);
    if (!receiver) return false;
    if (!source) return End(receiver);
    // Supplying itself takes a single run: the reloads are started or the dialog is shown, and
    // nothing is left to keep station on.
    if (source == receiver) {
        Rearm(*receiver, *receiver);
        return End(receiver);
    }
    for (const Unit* u : {source, receiver})
        if (u->TypeLetter() == 'B' || u->TypeLetter() == 'F') return false;
    const std::uint32_t now = Now();

    if (flags & kOnStation) {
        RangeBearing rb;
        NavMath::RangeAndBearing(receiver->location, source->location, rb);
        // A stopped source has no heading worth matching, so only speed and range count then.
        const bool heading = source->speed == 0 || HeadingsMatch(source->GetCourse(), receiver->GetCourse());
        // Speeds must be equal, not merely close; KeepStation orders exactly the source's speed
        // for this reason.
        if (!heading || source->speed != receiver->speed || rb.range >= kStationRange) {
            Staff(*receiver, " has lost replenishment position.");
            FreeStation();
            // Clearing both bits lets this same run fall through to KeepStation and close in
            // again, with a new plan after arrival. kRearmDone is not cleared here, so regaining
            // position does not by itself start a second rearm.
            flags = flags & ~(kUnderway | kOnStation);
        }
    }
    if ((flags & kOnStation) && !(flags & kUnderway)) {
        std::uint32_t rearm = 0;
        const std::uint32_t word = StationWord(sourceId, this);
        // Rearming needs a side station, so it is skipped when other events hold both port and
        // starboard; one of them free is enough.
        if (!(flags & kRearmDone) && (word & (kStationPort | kStationStarboard)) != (kStationPort | kStationStarboard)) {
            // Set before the attempt, so a rearm that comes to nothing is not tried again at the
            // next planning.
            flags = flags | kRearmDone;
            SetAttackPointerState();  // the wait pointer while the rearm is worked out
            rearm = Rearm(*receiver, *source);
        }
        const std::uint32_t refuel = PlanRefuel(*source, *receiver);
        // Both jobs run side by side, so the longer one sets the wait: 12 minutes to rearm and 20
        // to refuel give 20.
        const std::uint32_t m = std::max(rearm, refuel);
        // Neither job is possible, so the receiver's path is dropped along with the event instead
        // of following the source for nothing.
        if (m == 0) {
            receiver->ClearPath();
            return End(receiver);
        }
        flags = flags | kUnderway;
        const std::uint32_t held = StationWord(sourceId, this);
        // PlanRefuel may already have taken a side station, which then serves for both jobs. An
        // astern hold does not count as one, so such an event can hold a side as well.
        if (!(flags & (kPortHeld | kStarboardHeld)) && (held & (kStationPort | kStationStarboard)) != (kStationPort | kStationStarboard)) {
            // A side station for the rearm; with both held by others the astern refuelling goes on alone.
            Staff(*receiver, " positioning to rearm.");
            if (held & kStationStarboard) flags = flags | kPortHeld;
            else flags = flags | kStarboardHeld;
        }
        // Set before KeepStation, which leaves a later time than its own in place.
        time = now + 60 * m;
        return KeepStation(*source, *receiver, now);
    }
    if (flags & kOnStation) {
        bool reloading = false;
        const std::uint8_t reloadType = Code(EventType::Reload);
        // A reload is filed under the unit it loads: the receiver's own events, not the whole queue.
        const std::uint16_t rid = receiver->GetId();
        for (GameEvent* e = FindNextUnitEvent(reloadType, nullptr, rid); e && !reloading; e = FindNextUnitEvent(reloadType, e, rid)) {
            const auto* r = static_cast<const ReloadEvent*>(e);
            // Only reloads coming from this source keep the event alive; the receiver may have
            // others queued from elsewhere.
            reloading = r->targetUnit == rid && r->sourceUnit == source->GetId();
        }
        if (reloading && !(flags & kRearmReported)) {
            flags = flags | kRearmReported;
            Staff(*receiver, " rearming started.");
        }
        // TransferFuel must stay on the left: with the operands swapped, a pending reload would
        // short-circuit the test and no fuel would move that minute.
        if (TransferFuel(*source, *receiver) || reloading) {
            time = now + 60;
            return KeepStation(*source, *receiver, now);
        }
        // Fuel and reloads are both finished, so the event ends here.
        flags = flags & ~(kRearmReported | kRefuelReported);
        receiver->ClearPath();
        return End(receiver);
    }
    return KeepStation(*source, *receiver, now);
}

// Orders the receiver's speed and route for the next stretch and sets the time of the next run.
// Off station it aims at an intercept point; on station it copies the source's speed and course.
// Returns true to go on, or the false of End when no intercept is possible.
bool UnderwayReplenishmentEvent::KeepStation(Unit& source, Unit& receiver, std::uint32_t now)
{
    const bool onStation = (flags & kOnStation) != 0;
    std::uint16_t speed = 0;
    std::int32_t course = 0, t = 0;
    LatLonPoint meet = source.location;
    if (!onStation) {
        bool found = false;
        // Bands are tried from 3 down to 1 and the first that works is used, so speed, course and
        // t are those of the winning band afterwards.
        for (int band = 3; band >= 1 && !found; --band) {
            speed = receiver.GetMaxSpeedAtAltitude(band, receiver.altitude, true);
            LatLonPoint m = source.location;
            // The order matters: a speed of 0 is ruled out first, and CanReach needs the meeting
            // point that Intercept has just worked out.
            if (speed != 0 &&
                Intercept(speed, source.location, static_cast<std::int32_t>(source.GetCourse()), source.speed, receiver.location, course, t, m) &&
                receiver.CanReach(m, speed, 0.0, false)) {
                meet = m;
                found = true;
            }
        }
        if (!found) {
            Staff(receiver, " cannot intercept replenishment source unit " + source.name + "\n");
            return End(&receiver);
        }
    }
    LatLonPoint goal = meet;
    std::uint32_t wait = 0;
    // Speed times seconds left measures the distance still to run. At speed 20, 20 seconds make
    // 400 and count as arrived, while 21 make 420 and do not. The 64-bit product keeps a long
    // intercept from overflowing.
    if (onStation || static_cast<std::int64_t>(speed) * t < 409) {
        speed = source.speed;
        wait = 60;
        flags = flags | kOnStation;
        // Aims along the source's course from where the receiver is now, so the two run parallel.
        // The range grows with speed: 10 gives 4090, and a stopped source gives 0.
        NavMath::PointAtRangeBearing(static_cast<std::int32_t>(source.speed) * 409, goal, receiver.location,
                                     static_cast<std::int32_t>(source.GetCourse()));
    } else {
        // Looks again halfway there, so a source that turns is noticed: with 600 seconds to go the
        // next run is in 300, and the checks draw closer together as the gap shrinks.
        wait = static_cast<std::uint32_t>(t / 2);
    }
    auto* order = new SetSpeedEvent(receiver.GetId(), speed);
    order->SetTime(now);
    ScheduleEvent(order);
    auto* route = new RequestNavigationEvent(receiver.location, goal, receiver.GetId(), receiver.TypeLetter() == 'P' ? 1 : 2,
                                             static_cast<std::uint8_t>(receiver.sideId.Get()));
    // The old path goes at once; the new one comes from the route request queued on the next line.
    receiver.ClearPath();
    ScheduleEvent(route);
    // The first step on station set its own (longer) time already.
    if (!(onStation && (flags & kUnderway) && time > now + wait)) time = now + wait;
    return true;
}

namespace {
// Optional hook that Rearm asks first. When it returns true, the reload is in its hands and Rearm
// reports 0 minutes; null leaves the choice to Rearm.
ReloadDialogRoute g_reloadDialogRoute = nullptr;
}

void SetReloadDialogRoute(ReloadDialogRoute route) { g_reloadDialogRoute = route; }

// Returns the minutes to wait for the rearm, or 0 when there is nothing to wait for. For a
// player's unit it only opens the dialog and returns before any choice is made; the reloads are
// booked later by ReplenishmentReloadAccepted. Other units have their mounts reloaded directly.
std::uint32_t UnderwayReplenishmentEvent::Rearm(Unit& receiver, Unit& source)
{
    // Every way out puts the pointer back (the caller may have shown the wait pointer).
    struct PointerBack {
        ~PointerBack() { ResetUIState(); }
    } pointerBack;
    // Rolled before the first return, so every call uses up one roll whichever way it ends.
    std::uint32_t minutes = static_cast<std::uint32_t>(RandomRoll(15)) + 10;
    if (g_reloadDialogRoute && g_reloadDialogRoute(receiver.GetId(), source.GetId(), receiver.sideId)) return 0;
    if (IsPlayerUnit(receiver)) {
        // The player chooses: the receiver's stores (its magazines only from another unit), then the
        // source's magazines.
        DialogList stores, supplies;
        for (Mount* m = receiver.mounts.First(); m; m = IDListOf<Mount>::Next(m))
            if (Listed(*m)) stores.push_back(StoreEntry(receiver.GetId(), *m, false));
        // When a unit supplies itself its magazines are the supply side, so they are not offered
        // as stores to fill too.
        if (&source != &receiver)
            for (Mount* m = receiver.magazines.First(); m; m = IDListOf<Mount>::Next(m))
                if (Listed(*m)) stores.push_back(StoreEntry(receiver.GetId(), *m, true));
        if (stores.empty()) return 0;
        // Unlike the stores above, source magazines are listed whatever their state.
        for (Mount* m = source.magazines.First(); m; m = IDListOf<Mount>::Next(m))
            supplies.push_back(StoreEntry(source.GetId(), *m, true));
        auto spec = NewDialogSpec(0, nullptr, receiver.GetId(), ReplenishmentReloadAccepted, ReplenishmentReloadClosed);
        spec->data = source.GetId();
        // ReplenishmentReloadAccepted tells the lists apart by position: stores must be added
        // first, supplies second.
        AddListItem(*spec, std::move(stores));
        AddListItem(*spec, std::move(supplies));
        ShowDialog(std::move(spec), 0, 0, "Reload");
        return minutes;
    }
    bool started = false;
    // Mounts already allocated are passed over. StartReload is given seconds, so 12 minutes become
    // 720.
    for (Mount* m = receiver.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->allocated == 0 && m->StartReload(receiver, source.magazines, source.GetId(), minutes * 60)) started = true;
    if (!started) minutes = 0;
    return minutes;
}

// Chooses a fuel station, the rate and the order of fuel types, and returns the minutes until the
// first transfer. 0 means no refuelling. Only ship to ship is handled; an accepted plan leaves its
// results in flags, rate and fuelTypes for TransferFuel.
std::uint32_t UnderwayReplenishmentEvent::PlanRefuel(Unit& source, Unit& receiver)
{
    Ship* from = AsShip(&source);
    Ship* to = AsShip(&receiver);
    if (&source == &receiver || !from || !to) return 0;
    if (!from->CanSupplyFuel('S') || !to->CanReceiveFuel('S')) return 0;
    const std::uint32_t s = CapabilityWord(source), r = CapabilityWord(receiver);
    const std::uint32_t word = StationWord(sourceId, this);
    // Each position is worth the smaller of what the receiver can take and the source can give
    // there, cut from their capability words. For port, r = 0x4000 holds 2 and s = 0x30 holds 3,
    // so it counts 2. A position held by another event counts 0, and so do the other positions
    // once this event holds a side.
    const std::uint32_t astern =
        (flags & (kPortHeld | kStarboardHeld)) || (word & kStationAstern) ? 0 : std::min((r >> 2) & 3, s & 3);
    const std::uint32_t port = (flags & kStarboardHeld) || (word & kStationPort) ? 0 : std::min((r >> 13) & 7, (s >> 4) & 7);
    const std::uint32_t starboard = (flags & kPortHeld) || (word & kStationStarboard) ? 0 : std::min((r >> 10) & 7, (s >> 7) & 7);
    std::uint32_t hold = 0;
    // Astern wins only when it beats both sides, and port only when it beats starboard. So astern
    // 2, port 2, starboard 1 goes to port, and equal sides go to starboard.
    if (astern > port && astern > starboard) rate = astern, hold = kAsternHeld;
    else if (port > starboard) rate = port, hold = kPortHeld;
    else if (starboard != 0) rate = starboard, hold = kStarboardHeld;
    else rate = 0;
    if (rate == 0) return 0;
    const std::uint32_t perStation = from->classRecord ? from->classRecord->fuelTransferRate_tpm : 0;
    // A missing or zero class rate counts as 1, so a usable station never gives a rate of 0. Two
    // at the station with a class rate of 3 make 6 per step.
    rate = rate * std::max<std::uint32_t>(1, perStation);
    // Most-needed type first among those the source can give; the others wait behind them.
    fuelTypes.clear();
    std::size_t givable = 0;
    // Each pass takes the unlisted type with the most space. Types the source can give go in at
    // `givable`, behind earlier ones of their kind; the rest go to the end. With space 80, 50 and
    // 30 for types 2, 1 and 3 and no type 2 to give, the list grows as 2, then 1 2, then 1 3 2. It
    // stops when no unlisted type has space.
    for (;;) {
        int best = -1;
        std::int32_t bestSpace = 0;
        for (int type = 0; type <= kLastFuelType; ++type) {
            if (std::find(fuelTypes.begin(), fuelTypes.end(), type) != fuelTypes.end()) continue;
            const std::int32_t space = receiver.GetFuelSpace(static_cast<std::uint32_t>(type));
            if (space > bestSpace) best = type, bestSpace = space;
        }
        if (best < 0) break;
        if (std::min(bestSpace, source.GetSpareFuel(static_cast<std::uint32_t>(best))) > 0)
            fuelTypes.insert(fuelTypes.begin() + static_cast<std::ptrdiff_t>(givable++), static_cast<std::uint8_t>(best));
        else
            fuelTypes.push_back(static_cast<std::uint8_t>(best));
    }
    // Rigs but nothing the receiver takes: no station is held and nothing is planned.
    if (fuelTypes.empty()) {
        rate = 0;
        return 0;
    }
    // The station is taken only now that there is fuel to plan for, so the early returns above
    // leave the flags as they were.
    flags = flags | hold;
    const std::uint32_t minutes = static_cast<std::uint32_t>(RandomRoll(15)) + 10;
    Staff(receiver, " positioning to refuel.");
    return minutes;
}

// Moves one step's worth of the first fuel type and returns true while types remain in the list.
// An empty list returns false without a message.
bool UnderwayReplenishmentEvent::TransferFuel(Unit& source, Unit& receiver)
{
    if (fuelTypes.empty()) return false;
    if (!(flags & kRefuelReported)) {
        flags = flags | kRefuelReported;
        Staff(receiver, " refuelling started.");
    }
    const std::uint8_t type = fuelTypes.front();
    const auto want = static_cast<std::int32_t>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
    // Fuel is drawn before it is delivered, and what the receiver cannot take goes back. With 10
    // wanted and drawn but 6 taken, 4 return to the source, and since 6 is short of 10 the type is
    // dropped.
    const std::int32_t drawn = std::max(0, source.TakeFuel(want, type, false));
    const std::int32_t taken = std::max(0, receiver.AddFuel(drawn, type));
    const Arena* world = CurrentWorld();
    if (world && receiver.networkId == world->CurrentNetworkId())
        PostGameMessage(std::to_string(taken) + " tons of " + FuelName(type) + " transferred from " + source.name + " to " +
                        receiver.name + "\n");
    if (taken < drawn) source.AddFuel(drawn - taken, type);
    // A short delivery means that the source ran low or the receiver is full; either way the next
    // type gets its turn in the next step.
    if (taken < want) fuelTypes.erase(fuelTypes.begin());
    if (fuelTypes.empty()) PostGameMessage(receiver.name + " refuelling complete.");
    return !fuelTypes.empty();
}

void UnderwayReplenishmentEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    time.SetRaw(r.u32());
    fuelTypes.clear();
    if (fileVersion < FormatVersion(3, 7, 2, 18)) {
        flags.SetRaw(r.u8() ? kUnderway : 0);
        sourceId.SetRaw(r.u16());
        receiverId.SetRaw(r.u16());
        return;
    }
    sourceId.SetRaw(r.u16());
    receiverId.SetRaw(r.u16());
    flags.SetRaw(r.u32());
    rate.SetRaw(r.u32());
    const std::uint8_t n = r.u8();
    // A stream that has already failed gives no usable count, so the list is left empty.
    if (!r.ok()) return;
    // Checked before reading, so a count larger than the rest of the record fails with a clear
    // message and no types are added.
    if (n > r.Left()) {
        r.Fail("replenishment event: " + std::to_string(n) + " fuel types, " + std::to_string(r.Left()) + " bytes left");
        return;
    }
    for (std::uint8_t i = 0; i < n; ++i) fuelTypes.push_back(r.u8());
}

void UnderwayReplenishmentEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(sourceId);
    w.u16(receiverId);
    w.u32(flags);
    w.u32(rate);
    // The count is one byte, so it stops at 255, and the loop below stops at the same limit to
    // keep count and bytes in step.
    w.u8(static_cast<std::uint8_t>(std::min<std::size_t>(fuelTypes.size(), 0xFF)));
    for (std::size_t i = 0; i < fuelTypes.size() && i < 0xFF; ++i) w.u8(fuelTypes[i]);
}

// Compares the amounts chosen in the dialog with what the receiver's stores hold now, and turns
// each difference into a transfer to or from the source's magazines. The lists hold copies, so
// units, stores and loads are looked up again by id, and those that have gone are skipped.
void ReplenishmentReloadAccepted(DialogSpec& spec)
{
    Unit* receiver = FindUnit(static_cast<std::uint16_t>(spec.value));
    Unit* source = FindUnit(static_cast<std::uint16_t>(spec.data));
    if (!receiver || !source || spec.lists.size() < 2) return;
    // Stays 0 for a unit supplying itself or when no matching event is queued. Otherwise the
    // reloads take the time of the replenishment event, so they do not come due before its next
    // run.
    std::uint32_t due = 0;
    if (receiver != source) {
        const std::uint8_t type = Code(EventType::UnderwayReplenishment);
        for (GameEvent* e = FindNextEvent(nullptr, type); e; e = FindNextEvent(e, type)) {
            const auto* u = static_cast<const UnderwayReplenishmentEvent*>(e);
            if (u->sourceId == source->GetId() && u->receiverId == receiver->GetId()) {
                due = u->GetTime();
                break;
            }
        }
    }
    for (const dialog_list_member& storeEntry : spec.lists[0]) {
        Mount* store = StoreOf(*receiver, storeEntry.id);
        if (!store) continue;
        for (const dialog_list_member& weaponEntry : storeEntry.sub) {
            const auto* wanted = static_cast<const VirtualMount*>(weaponEntry.data.get());
            Mount::WeaponEntry* load = wanted ? LoadOf(*store, wanted->weaponId) : nullptr;
            if (!load || wanted->count == load->count) continue;
            Mount* magazine = nullptr;
            Mount::WeaponEntry* supply = nullptr;
            // The first listed source magazine with this weapon serves the whole change, in either
            // direction; a transfer is not split over several.
            for (const dialog_list_member& supplyEntry : spec.lists[1]) {
                for (const dialog_list_member& s : supplyEntry.sub) {
                    const auto* vm = static_cast<const VirtualMount*>(s.data.get());
                    if (!vm || vm->weaponId != wanted->weaponId) continue;
                    magazine = StoreOf(*source, supplyEntry.id);
                    supply = magazine ? LoadOf(*magazine, wanted->weaponId) : nullptr;
                    break;
                }
                if (magazine) break;
            }
            // No source magazine lists this weapon, so there is nowhere to draw from or return to.
            if (!magazine || !supply) continue;
            // The sign gives the direction: 8 wanted with 5 loaded is +3 from the source, 2 wanted
            // is -3, and the same 3 go back.
            const std::int32_t diff = std::int32_t{wanted->count} - std::int32_t{load->count};
            const auto quantity = static_cast<std::uint16_t>(std::min(std::abs(diff), 0xFFFF));
            const bool storeIsMagazine = (storeEntry.id & kMagazineBit) != 0;
            if (missions::GetBuild() == missions::Build::Client) {
                // The server books the transfer; the client's stores change with its updates.
                SendReloadMount(static_cast<std::int16_t>(std::clamp(diff, -32767, 32767)), store->GetId(), load->id, receiver->GetId(),
                                magazine->GetId(), supply->id, source->GetId(), storeIsMagazine);
                continue;
            }
            // A return swaps the two ends: the receiver becomes the giver and the source's
            // magazine the store to fill.
            ReloadEvent* e = diff > 0 ? new ReloadEvent(source->GetId(), quantity, store->GetId(), load->id, receiver->GetId(), storeIsMagazine,
                                                        magazine->GetId(), supply->id, true)
                                      : new ReloadEvent(receiver->GetId(), quantity, magazine->GetId(), supply->id, source->GetId(), true,
                                                        store->GetId(), load->id, storeIsMagazine);
            e->SetTime(due);
            // Both ends are booked with the quantity whichever way it travels, before the event is
            // queued.
            store->inTransfer = static_cast<std::uint16_t>(store->inTransfer + quantity);
            magazine->inTransfer = static_cast<std::uint16_t>(magazine->inTransfer + quantity);
            load->reserveValue = static_cast<std::uint16_t>(load->reserveValue + quantity);
            supply->reserveValue = static_cast<std::uint16_t>(supply->reserveValue + quantity);
            ScheduleEvent(e);
        }
    }
}

void ReplenishmentReloadClosed(DialogSpec&)
{
    // The lists go with the spec; nothing moves.
}

// The air stations a group keeps for aircraft that are not members yet (waiting, launching, flying),
// and the hand-over of aircraft that a group or base holds itself to the members that can take them.
#include <algorithm>
#include <memory>

#include "Arena/Arena.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"

namespace {
std::uint32_t GameNow()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

// The function-local static is built on first use, so a request can be installed at any point of
// start-up. While none is installed the std::function is empty and tests false, which is how
// RequestAircraftForOpenStations chooses its fallback.
OpenAirStationRequest& Request()
{
    static OpenAirStationRequest request;
    return request;
}

std::uint32_t PlaneFlagsOf(std::uint16_t classId)
{
    const AnnexPlane* p = FindAnnexPlane(classId);
    return p ? p->planeFlags : 0;
}

/// Changes an air station's state and id (the list is keyed by id).
void Reassign(Station& stations, StationRecord* s, std::uint8_t state, std::uint16_t id)
{
    // The record leaves the list under its old id before the id changes. Changing it in place
    // would leave the record filed under the wrong key.
    stations.list.Remove(s);
    s->state = state;
    s->SetId(id);
    stations.list.Insert(s);
}

/// Queued launches of `entry` from `from` now launch `to` from `host`; only the first when `firstOnly`.
void RedirectLaunches(std::uint16_t from, const PlaneRec& entry, std::uint16_t host, const PlaneRec& to, bool firstOnly)
{
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, from); e;) {
        // The next launch is looked up while this one still names the old host and entry, because
        // both are rewritten below.
        GameEvent* next = FindNextUnitEvent(Code(EventType::LaunchAircraft), e, from);
        auto* launch = static_cast<LaunchAircraftEvent*>(e);
        if (launch->entryId == entry.GetId()) {
            launch->hostId = host;
            launch->entryId = to.GetId();
            if (firstOnly) return;
        }
        e = next;
    }
}

/// The group's entry goes to the host with its station and its queued launches (only the first when
/// `firstLaunchOnly`), and leaves the group; false, nothing changed, when the host holds no aircraft.
bool HandOver(Group& group, PlaneRec& e, Unit& host, bool firstLaunchOnly)
{
    PlaneRec* added = AddAircraftEntry(host, e);
    if (!added) return false;
    if (e.Station()) {
        RedirectLaunches(group.GetId(), e, host.GetId(), *added, firstLaunchOnly);
        added->SetStation(e.Station());
    }
    // The entry goes last, since its station and id are read up to here. Callers must not use it
    // afterwards.
    group.aircraft.Erase(&e);
    return true;
}
}  // namespace

void SetOpenAirStationRequest(OpenAirStationRequest request) { Request() = std::move(request); }

PlaneRec* AddAircraftEntry(Unit& host, const PlaneRec& from)
{
    PlaneRecList* list = AircraftListOf(host);
    if (!list) return nullptr;
    PlaneRec* p = list->AddAircraft(host.GetId(), from.classId, from.count, from.loadoutId, 0);
    if (!p) return nullptr;
    p->ClearStatusFlags(PlaneRec::kAllStatusBits);
    p->SetMission(from.missionId, true);
    // The loadout goes on again, readying with what was left of its ready time.
    const std::uint32_t now = GameNow();
    // The comparison keeps the unsigned subtraction from wrapping: ready at 5000 with the time at
    // 4400 leaves 600, and a ready time already past leaves 0.
    const std::uint32_t left = from.readyTime > now ? from.readyTime - now : 0;
    // The cap comes before the narrowing to 16 bits. Without it 70000 seconds left would turn into
    // 4464.
    p->ChangeLoadout(from.loadoutId, true, static_cast<std::uint16_t>(std::min<std::uint32_t>(left, 0xFFFE)), true);
    return p;
}

void Group::UpdateAircraft()
{
    // Each hand-over removes the first entry, which is what moves the loop on. The first entry
    // that finds no taker ends the pass, and those behind it stay with the group too.
    while (PlaneRec* e = aircraft.First()) {
        const std::uint32_t flags = PlaneFlagsOf(e->classId);
        std::uint32_t k = (flags >> 11) & 0x1FF;
        // Values above 4 are halved with the remainder dropped, so 8 asks for a capacity of 4 and
        // 5 for 2.
        if (k > 4) k /= 2;
        const std::uint32_t wanted = std::uint32_t{e->spaceEach} * e->count;
        Unit* chosen = nullptr;
        Unit* roomiest = nullptr;
        std::uint16_t most = 0;
        for (Unit* m : MemberUnits()) {
            if (m->GroupType() || m->GetAircraftCapacity(1, 0) < k) continue;
            const std::uint16_t free = m->GetFreeAircraftSpace(flags);
            if (free >= wanted) {
                chosen = m;
                break;
            }
            // Kept in case no member has room for the whole entry: the one with the most free
            // space then takes it, the earlier one on a tie, even if that space is 0.
            if (!roomiest || free > most) {
                roomiest = m;
                most = free;
            }
        }
        if (!chosen) chosen = roomiest;
        if (!chosen || !HandOver(*this, *e, *chosen, false)) return;
    }
}

void Base::UpdateAircraft()
{
    while (PlaneRec* e = aircraft.First()) {
        const std::uint16_t id = ChooseFacilityForAircraft(PlaneFlagsOf(e->classId));
        Unit* facility = id ? FindUnit(id) : nullptr;
        // Returning is needed here, as a failed hand-over leaves the same entry first and the loop
        // would never end. Unlike in a plain group, only the first queued launch of the entry
        // moves to the facility.
        if (!facility || !HandOver(*this, *e, *facility, true)) return;
    }
}

void Group::CreateLaunchStations(PlaneRec& entry, const StationRecord& templ)
{
    for (std::uint16_t i = 0; i < entry.launchCount; ++i) {
        std::unique_ptr<StationRecord> s = StationRecord::Create(templ.kind);
        if (!s) s = std::make_unique<StationRecord>();
        s->CopyFrom(templ);
        // Set after the copy so that the template's values don't overwrite them. While a station
        // is launching, its id is the host and its value the entry, the pair MarkLaunchedAircraft
        // searches for.
        s->state.SetRaw(StationRecord::kLaunching);
        s->SetId(entry.hostId);
        s->value.SetRaw(entry.GetId());
        airStations.Append(std::move(s));
    }
    entry.SetStation(&templ);
}

void Group::MarkLaunchedAircraft(const PlaneRec& entry, std::uint16_t unitId)
{
    for (StationRecord* s = airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        if (s->state == StationRecord::kLaunching && s->GetId() == entry.hostId && s->value == entry.GetId()) {
            // Stations of one launch carry the same pair, so each aircraft uses up one. With two
            // stations for host 120 and entry 7, the first aircraft takes one under its own id and
            // the second finds the other.
            Reassign(airStations, s, StationRecord::kFlying, unitId);
            return;
        }
}

void Group::RequestAircraftForOpenStations()
{
    // Gathered before anything is requested, because filling a station can change its state and
    // its place in the list being walked.
    std::vector<StationRecord*> open;
    for (StationRecord* s = airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        if (s->state == StationRecord::kUnassigned) open.push_back(s);
    for (StationRecord* s : open) {
        const auto loadout = static_cast<std::uint32_t>(s->value.Get());
        if (Request()) Request()(*s, s->GetId(), loadout, GetId());
        else s->AssignAircraft(s->GetId(), static_cast<std::uint16_t>(loadout), GetId());
    }
}

void Group::AssignAirStations()
{
    RequestAircraftForOpenStations();
    // Read after the requests have run, so a station filled at once no longer counts as waiting.
    std::uint8_t waiting = 0;
    for (const StationRecord* s = airStations.list.First(); s && !waiting; s = IDListOf<StationRecord>::Next(s))
        waiting = s->state == StationRecord::kUnassigned ? 1 : 0;
    airStationShortage = waiting;
}

void Group::RemoveAirStationsOf(std::uint16_t unitId)
{
    while (StationRecord* s = airStations.list.Find(unitId)) airStations.list.Erase(s);
}

void Group::RemoveFlyingStationOf(std::uint16_t aircraftId)
{
    // The state is tested as well as the id, since a waiting station holds a class number there
    // that may equal an aircraft's id.
    for (StationRecord* s = airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        if (s->state == StationRecord::kFlying && s->GetId() == aircraftId) {
            airStations.list.Erase(s);
            return;
        }
}

StationRecord* Group::RelaunchFromStation(std::uint16_t unitId, PlaneRec* entry)
{
    StationRecord* s = formation.Find(unitId);
    if (!s || !s->active || s->kind != StationRecord::kAssigned || !entry) return s;
    // An assigned station keeps in its value the kind it was made from, and the copy is created as
    // that kind again.
    std::unique_ptr<StationRecord> copy = StationRecord::Create(static_cast<std::uint16_t>(s->value.Get()));
    if (!copy) return s;  // no kind held to go back to
    copy->CopyFrom(*s);
    entry->SetStation(copy.get());
    auto* launch = new LaunchAircraftEvent(entry->hostId, entry->GetId());
    launch->SetTime(GameNow() + 30);
    ScheduleEvent(launch);
    // Null is also the answer for a unit without a station, so the caller can't tell the two cases
    // apart.
    return nullptr;
}

/*
 * Launches the aircraft of one host entry one at a time and takes back those still waiting to
 * appear. The constructor marks the entry as launching; each HandleEvent takes one aircraft out of
 * the entry, frees its space on the host, schedules its new-unit event and asks to be run again.
 * CancelLaunch reverses the count and the space for every plane event still queued, so a change to
 * the bookkeeping in one must be matched in the other.
 */
#include "MISSION/LaunchAircraftEvent.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"

namespace {
constexpr std::int32_t kAirGroupOffset = 8192;  // 2 arc-minutes north of the host
constexpr std::int32_t kPlaneOffset = 4096;     // 1 arc-minute north
// One second less than the interval between launches, so each aircraft is due before the next one
// is handled.
constexpr std::uint32_t kEntryDelay_s = 119;

// The host is handed out even when the entry is not found, and may then be null. A non-null entry
// implies a non-null host, which is why callers test only the entry before using *host.
PlaneRec* EntryOf(std::uint16_t hostId, std::uint16_t entryId, Unit** hostOut = nullptr)
{
    Unit* host = hostId ? FindUnit(hostId) : nullptr;
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    if (hostOut) *hostOut = host;
    return list ? list->Find(entryId) : nullptr;
}

PathPoint* TwoPointPath(const Unit& host, std::int32_t north)
{
    auto* a = new PathPoint();
    a->SetLocation(host.location);
    auto* b = new PathPoint();
    b->SetLocation(LatLonPoint{host.location.latitude.Get() + north, host.location.longitude.Get()});
    LinkedList<PathPoint>::AppendChain(b, a);
    return a;
}
}  // namespace

LaunchAircraftEvent::LaunchAircraftEvent() { time = 15; }

LaunchAircraftEvent::LaunchAircraftEvent(std::uint16_t host, std::uint16_t entry) : LaunchAircraftEvent()
{
    hostId = host;
    entryId = entry;
    if (PlaneRec* e = EntryOf(host, entry)) {
        // A second order for the same entry gets host 0: it then finds no entry, so it neither
        // launches anything nor undoes the first order's launches.
        if (e->IsLaunching()) hostId = 0;
        else e->SetLaunching(true);
    }
}

bool LaunchAircraftEvent::HandleEvent()
{
    Unit* host = nullptr;
    PlaneRec* entry = EntryOf(hostId, entryId, &host);
    Arena* world = CurrentWorld();
    if (!entry || !world) return false;
    if (LargestLaunchRunwayClass(*host) < entry->GetRunwayClass()) return false;
    if (entry->count == 0) return false;
    // An entry being readied is tried again one second after its ready event: due at 500, retried
    // at 501. With no such event queued the order ends.
    if (!entry->IsReady()) {
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::ReadyAircraft)); e;
             e = FindNextEvent(e, Code(EventType::ReadyAircraft))) {
            auto* ready = static_cast<ReadyAircraftEvent*>(e);
            if (ready->hostId == hostId && ready->entryId == entryId) {
                time = ready->GetTime() + 1;
                return true;
            }
        }
        return false;
    }
    // Starts a batch. With 5 aircraft and groupSize 2, groups are formed before the first and
    // third launch; the fifth aircraft is the last one left and flies without a group.
    if (entry->count > 1 && groupSize > 1 && groupCounter == 0 && !entry->Station()) {
        auto* group = new NewUnitEvent("AirG", 'A', static_cast<std::uint8_t>(host->sideId.Get()), 0, 0,
                                       TwoPointPath(*host, kAirGroupOffset), hostId, entryId, entry->loadoutId, 0);
        ScheduleEvent(group);
    }
    entry->SetCount(static_cast<std::uint16_t>(entry->count - 1));
    const AnnexPlane* rec = FindAnnexPlane(entry->classId);
    if (!rec) return false;
    auto* plane = new NewUnitEvent(rec->name.substr(0, 31), 'P', static_cast<std::uint8_t>(host->sideId.Get()), entry->classId,
                                   0, TwoPointPath(*host, kPlaneOffset), hostId, entryId, entry->loadoutId, 0);
    plane->SetTime(world->GameTime() + kEntryDelay_s);
    // A groupSize of 0 means no batches, and the counter is left alone.
    if (groupSize != 0 && ++groupCounter >= groupSize) groupCounter = 0;
    ScheduleEvent(plane);
    ReleaseAircraftSpaceOf(*host, entry->spaceEach);
    time = world->GameTime() + kInterval_s;
    return true;
}

void LaunchAircraftEvent::CancelLaunch()
{
    const Session* s = CurrentSession();
    if (s && s->replayPlayback) return;
    Unit* host = nullptr;
    PlaneRec* entry = EntryOf(hostId, entryId, &host);
    if (!entry) return;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::NewUnit), nullptr, hostId); e;) {
        // Fetched before the current event can be deleted.
        GameEvent* next = FindNextUnitEvent(Code(EventType::NewUnit), e, hostId);
        auto* pending = static_cast<NewUnitEvent*>(e);
        // Group events stay queued: they took no aircraft out of the entry, so there is nothing to
        // give back for them.
        if (pending->second == entryId && pending->kind == 'P') {
            CancelEvent(pending);
            pending->databaseId = 0;
            delete pending;
            entry->SetCount(static_cast<std::uint16_t>(entry->count + 1));
            UseAircraftSpaceOf(*host, entry->spaceEach);
        }
        e = next;
    }
    // An entry with nothing left keeps its launching mark; otherwise the ready bits are set and
    // other status bits survive.
    if (entry->count != 0) {
        entry->SetLaunching(false);
        entry->status = (entry->status & ~PlaneRec::kLaunchPending) | PlaneRec::kReadyBits;
        EndForming(*entry);
    }
    hostId = 0;  // undone once
}

void CancelAircraftLaunch(LaunchAircraftEvent* event)
{
    if (!event) return;
    CancelEvent(event);
    event->CancelLaunch();
    delete event;
}

void ReleaseAircraftSpaceOf(Unit& host, std::uint16_t n)
{
    if (auto* ship = dynamic_cast<Ship*>(&host)) ship->ReleaseAircraftSpace(n);
    else if (auto* f = dynamic_cast<Facility*>(&host)) f->ReleaseAircraftSpace(n);
}

void UseAircraftSpaceOf(Unit& host, std::uint16_t n)
{
    if (auto* ship = dynamic_cast<Ship*>(&host)) ship->UseAircraftSpace(n);
    else if (auto* f = dynamic_cast<Facility*>(&host)) f->UseAircraftSpace(n);
}

// Capped because the result has 8 bits: a capacity of 300 becomes 255, where a plain cast would
// give 44. Other kinds of host get 0xFF, the highest value.
std::uint8_t LargestLaunchRunwayClass(Unit& host)
{
    // Ships and facilities (with their base's) launch from their runways, pads and catapults; a
    // group from its members'.
    if (dynamic_cast<Ship*>(&host) || dynamic_cast<Facility*>(&host) || host.GroupType() != 0)
        return static_cast<std::uint8_t>(std::min<std::uint16_t>(0xFF, host.GetAircraftCapacity(0, 1)));
    return 0xFF;
}

void LaunchAircraftEvent::Read(ByteReader& r, const FormatVersion&)
{
    time.SetRaw(r.u32());
    if (!r.ok() || !path.Read(r)) return;
    hostId.SetRaw(r.u16());
    entryId.SetRaw(r.u16());
    spare[0] = r.u16();
    spare[1] = r.u16();
    const std::uint16_t n = r.u16();
    if (!r.ok()) return;
    // Checked before the list is touched: 500 ids need 1000 bytes. On failure ids and the group
    // fields keep their former values.
    if (std::size_t{n} * 2 > r.Left()) {
        r.Fail("launch event: " + std::to_string(n) + " ids beyond the bytes left");
        return;
    }
    ids.clear();
    for (std::uint16_t i = 0; i < n; ++i) ids.push_back(r.u16());
    groupSize = r.u16();
    groupCounter = r.u16();
}

void LaunchAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    // The cast lets a const method call the list's Write.
    const_cast<ListOfFileMgr<PathPoint>&>(path).Write(w);
    w.u16(hostId);
    w.u16(entryId);
    w.u16(spare[0]);
    w.u16(spare[1]);
    w.u16(static_cast<std::uint16_t>(ids.size()));
    for (std::uint16_t id : ids) w.u16(id);
    w.u16(groupSize);
    w.u16(groupCounter);
}

/*
 * Runs the readying of one aircraft entry as an event that is handled twice. In phase 0 it marks
 * the entry, works out the ready time, stores that time as its own and returns true to be run
 * again. In phase 1 it marks the entry ready, reports it, tries to merge it into a matching entry
 * and returns false. Host and entry are looked up by id on each run, so either may have gone in
 * between. The phase is saved and cloned with the event, because it decides which half runs next.
 */
#include "MISSION/ReadyAircraftEvent.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/GameEventManager.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"

namespace {
/// Files are judged by their own version; a recording being played by the recording's.
bool StreamAtLeast(const FormatVersion& v, const FormatVersion& file, const FormatVersion& recording)
{
    // While a replay plays, only the session's replay file version counts and v is ignored; with
    // no session v decides.
    const Session* s = CurrentSession();
    if (s && s->replayPlayback) return s->replayFileVersion >= recording;
    return v >= file;
}

/// Takes the queued readying of the same host and entry out of the queue; its time, 0 when none.
std::uint32_t TakeQueuedReadying(Arena& world, const ReadyAircraftEvent& self)
{
    GameEventManager& events = world.Events();
    const auto type = Code(EventType::ReadyAircraft);
    for (GameEvent* e = events.FindNext(nullptr, type); e; e = events.FindNext(e, type)) {
        auto* other = static_cast<ReadyAircraftEvent*>(e);
        // The running event is skipped so that it can't remove and delete itself.
        if (other == &self || other->hostId != self.hostId || other->entryId != self.entryId) continue;
        const std::uint32_t t = other->GetTime();
        events.Remove(other, true);
        delete other;
        // Returns at once because the loop would otherwise step on from a deleted event; so at
        // most one queued readying is taken out.
        return t;
    }
    return 0;
}
}  // namespace

bool ReadyAircraftEvent::HandleEvent()
{
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = list ? list->Find(entryId) : nullptr;
    Arena* world = CurrentWorld();
    // Without the entry or the world the event ends here, before any status is changed.
    if (!entry || !world) return false;
    const std::uint32_t now = world->GameTime();
    entry->status.ClearBits(~0xDFFFu);
    if (phase == 0) {
        const std::uint32_t replaced = TakeQueuedReadying(*world, *this);
        entry->status.ClearBits(~0x210Fu);
        entry->status.SetBits(kReadying);
        const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadout) : nullptr;
        // A loadout time of 45 at now = 10000 gives 12700; an unknown loadout or a time of 0 gives
        // 11800 through the default.
        std::uint32_t ready = now + (lo && lo->readyTime_min ? std::uint32_t{lo->readyTime_min} * 60 : kDefaultReady_s);
        // Reordering can't shorten a wait: if the replaced event was due at 13000, 13000 stands
        // against 12700.
        if (replaced > ready) ready = replaced;
        time = ready;
        entry->readyingStart = now;
        entry->readyTime = ready;
        phase = 1;
        return true;
    }
    entry->status.ClearBits(~PlaneRec::kReadyingGroup);
    entry->SetStatusFlags(PlaneRec::kReadyBits);
    entry->airGroupId = 0;
    // Reported before the merge, which may erase the entry; the message also gives this entry's
    // own count, not the merged one.
    ReportReady(*entry);

    // Merge into an identical ready entry of the host; an entry a launch owns stays (its queued launch
    // names it).
    for (PlaneRec* other = entry->IsLaunching() ? nullptr : list->First(); other; other = PlaneRecList::Next(other)) {
        // The merged aircraft keep just one class, loadout and mission, so all three must match.
        if (other == entry || other->classId != entry->classId || !other->IsReady() || other->IsLaunching() ||
            other->loadoutId != entry->loadoutId || other->missionId != entry->missionId || other->Station() || entry->Station())
            continue;
        // Counts are 8-bit: no merge past 255.
        if (std::uint32_t{other->count} + entry->count > 255) continue;
        // The cast loses nothing: 200 + 55 gives 255, while 200 + 56 was skipped above.
        other->count = static_cast<std::uint8_t>(other->count + entry->count);
        other->airGroupId = 0;
        // Must come before the erase, since both entry ids and the mission id are read from live
        // entries.
        if (Side* side = FindSide(host->sideId))
            if (MissionRec* m = side->operations.FindMission(entry->missionId)) m->PlaneEntriesMerged(hostId, other->GetId(), entry->GetId());
        // The entry pointer is dead from here on, so the loop has to stop.
        list->Erase(entry);
        break;
    }
    entryId = 0;
    return false;
}

void ReadyAircraftEvent::ReportReady(const PlaneRec& entry) const
{
    Unit* host = FindUnit(hostId);
    if (!host) return;
    const AnnexPlane* rec = FindAnnexPlane(entry.classId);
    std::string text = std::to_string(entry.count) + " " + (rec ? rec->name : std::string("UNKNOWN"));
    if (dynamic_cast<Ship*>(host)) {
        text += " ready on the " + host->name + ".";
    } else {
        // A host that is no ship is reported under its group's name when it has a group; if that
        // group can't be found, the text stays without a place.
        std::uint16_t groupId = host->groupId;
        if (groupId == 0) {
            text += " ready at " + host->name + ".";
        } else if (Unit* g = FindUnit(groupId)) {
            text += " ready at " + g->name + ".";
        }
    }
    if (text.size() > kMessageLimit) text.resize(kMessageLimit);
    ShowUnitMessage(text, host->sideId, host->networkId, 0x20);
}

// Starts at the phase although Write puts the type first, so the type byte must already have been
// consumed.
void ReadyAircraftEvent::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    phase = r.u8();
    entryId = r.u16();
    loadout = r.u16();
    hostId = r.u16();
    carried1 = r.u16();
    carried2 = r.u16();
    spare = r.u16();
    time = r.u32();
    if (StreamAtLeast(fileVersion, FormatVersion(3, 7, 0, 0), FormatVersion(1, 0, 4, 0))) {
        requestedDelay = r.u16();
    } else {
        const Arena* world = CurrentWorld();
        // Rounds up to whole minutes: 300 seconds left give 5, 301 give 6. The signed 64-bit sum
        // lets an overdue time go below zero, which then counts as 0.
        const std::int64_t left = std::int64_t{time} - (world ? world->GameTime() : 0) + 59;
        requestedDelay = static_cast<std::uint16_t>(left > 0 ? left / 60 : 0);
    }
}

void ReadyAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u8(phase);
    w.u16(entryId);
    w.u16(loadout);
    w.u16(hostId);
    w.u16(carried1);
    w.u16(carried2);
    w.u16(spare);
    w.u32(time);
    w.u16(requestedDelay);
}

GameEvent* ReadyAircraftEvent::Clone() const
{
    auto* e = new ReadyAircraftEvent(entryId, loadout, hostId, requestedDelay, carried1, carried2);
    // The constructor starts at phase 0 without a time, so both are copied by hand; otherwise a
    // clone of a half-done readying would start over.
    e->time = time.Get();
    e->phase = phase;
    return e;
}

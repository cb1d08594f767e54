/*
 * Keeps the aircraft that sit on a host as entries, each a count of one class with one loadout,
 * and carries them through landing, readying, splitting, merging, damage and launch. Entries live
 * in a PlaneRecList; a side's missions refer to them by host and entry id, so operations that
 * split, merge or remove an entry can also tell the mission. State goes to bytes in three forms:
 * whole records, replay changes that play both ways, and changes for clients. The change forms
 * rest on the trackers set up by BindTracker, and each reader takes the members in the order its
 * writer put them.
 */
#include "MISSION/AirFacility.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Components/WeaponStores.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Math/NavMath.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "MISSION/AircraftLaunchOrders.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "common/ClientDelta.h"

namespace {
// Record and Playback work on this channel alone; the client functions get their channels from the
// caller as a mask.
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

bool LogisticsOn()
{
    const Session* s = CurrentSession();
    return s && s->aircraftLogistics;
}

/// The mission of a host's side with that id; null when host, side or mission is missing.
MissionRec* SideMission(std::uint16_t hostId, std::uint16_t missionId)
{
    Unit* host = FindUnit(hostId);
    Side* side = host ? FindSide(host->sideId) : nullptr;
    return side ? side->operations.FindMission(missionId) : nullptr;
}

// Converts the loadout's minutes to seconds, widened to 32 bits before multiplying: 30 minutes
// give 1800, so an entry whose readying began at 1000 is ready at 2800. An unknown loadout, or one
// with a ready time of zero, falls back to the default.
std::uint32_t ReadySeconds(std::uint16_t loadoutId)
{
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    return lo && lo->readyTime_min ? std::uint32_t{lo->readyTime_min} * 60 : PlaneRec::kDefaultReady_s;
}

// A lone zero byte stands for no station, and ReadStation resets its target when it meets one.
void WriteStation(ByteWriter& w, StationRecord* s)
{
    if (!s) {
        w.u8(0);
        return;
    }
    w.u8(s->kind);
    s->Write(w);
}

/// Kind byte, then the station's record; false (reader failed) on an unknown kind or damage.
bool ReadStation(ByteReader& r, std::unique_ptr<StationRecord>& out)
{
    const std::uint8_t kind = r.u8();
    if (!r.ok()) return false;
    if (kind == 0) {
        out.reset();
        return true;
    }
    // The record's length depends on its kind, so an unknown kind cannot be skipped; the reader is
    // failed instead of reading the following fields from the wrong place.
    auto s = StationRecord::Create(kind);
    if (!s) {
        r.Fail("aircraft entry: unknown station kind " + std::to_string(kind));
        return false;
    }
    if (!s->Read(r) || !r.ok()) {
        if (r.ok()) r.Fail("aircraft entry: station record damaged");
        return false;
    }
    out = std::move(s);
    return true;
}

// Deep copy, since each entry owns its station. A kind that Create does not know still yields a
// plain StationRecord, so the result is null only for a null source.
std::unique_ptr<StationRecord> CopyStation(const StationRecord* s)
{
    if (!s) return nullptr;
    std::unique_ptr<StationRecord> copy = StationRecord::Create(s->kind);
    if (!copy) copy = std::make_unique<StationRecord>();
    copy->SetId(s->GetId());
    copy->CopyFrom(*s);
    copy->state.SetRaw(s->state);
    copy->value.SetRaw(s->value);
    return copy;
}

// A substitution's id is the weapon the loadout names and its number the weapon carried instead,
// with 0 for none. The constructor takes the number first, then the id.
void CopySubstitutions(const IDNumRecList& from, IDNumRecList& to)
{
    for (const IDNumRec* p = from.First(); p; p = IDNumRecList::Next(p))
        to.Insert(std::make_unique<IDNumRec>(p->number.Get(), p->GetId()));
}

/// The first queued launch of the host for the entry is taken out and deleted.
void RemoveQueuedLaunch(std::uint16_t hostId, std::uint16_t entryId)
{
    const auto type = Code(EventType::LaunchAircraft);
    for (GameEvent* e = FindNextUnitEvent(type, nullptr, hostId); e; e = FindNextUnitEvent(type, e, hostId)) {
        if (static_cast<LaunchAircraftEvent*>(e)->entryId == entryId) {
            // The event must leave the queue before it is deleted, and the return must follow at
            // once because the loop would otherwise go on searching from a deleted event. Later
            // launches of the same entry stay queued.
            CancelEvent(e);
            delete e;
            return;
        }
    }
}

/// The queued readying of the host's entry, null when none.
ReadyAircraftEvent* QueuedReadying(std::uint16_t hostId, std::uint16_t entryId)
{
    const auto type = Code(EventType::ReadyAircraft);
    // This search runs over the readyings of all hosts, so the host has to be compared as well:
    // entry ids are handed out by each list and can repeat between hosts.
    for (GameEvent* e = FindNextEvent(nullptr, type); e; e = FindNextEvent(e, type)) {
        auto* ready = static_cast<ReadyAircraftEvent*>(e);
        if (ready->hostId == hostId && ready->entryId == entryId) return ready;
    }
    return nullptr;
}

// Builds the line from the entry's class and host, so it has to run while the entry still exists;
// DestroyAircraft calls it before erasing. A class without an annex record gives no message.
void PostLossMessage(const PlaneRec& e, std::uint8_t n, const char* what)
{
    const AnnexPlane* rec = FindAnnexPlane(e.classId);
    if (!rec) return;
    std::string line = std::to_string(n) + " ";
    if (!rec->modelNumber.empty()) line += rec->modelNumber + " ";
    if (!rec->name.empty()) line += rec->name + " ";
    line += what;
    const Unit* host = e.Host();
    PostGameMessage(ResourceLoader::Load(0x7B01DA) + (host ? " " + host->name : std::string()) + ": " + line);
}
}  // namespace

// ---- AirFacility ----------------------------------------------------------------------------------

std::uint32_t AirFacility::SizeSpace(std::uint32_t s)
{
    // The argument is matched whole, so only a single size bit has a space; zero or a mask of
    // several bits gives 0. The results use the same scale as PlaneRec::SizeOfClass, which is what
    // an aircraft of the class takes up.
    switch (s) {
    case 0x1: case 0x8: case 0x10: return 2;
    case 0x2: case 0x20: return 3;
    case 0x4: case 0x40: return 4;
    case 0x80: return 8;
    default: return 0;
    }
}

std::unique_ptr<AirFacility> AirFacility::FromDatabase(std::uint16_t recordId)
{
    auto f = std::make_unique<AirFacility>();
    const AnnexAirFacility* rec = AirFacilityAnnex ? AirFacilityAnnex->Find(recordId) : nullptr;
    // The caller gets a facility even when the record is unknown; it then keeps its default values
    // and databaseId is not set to the id asked for.
    if (!rec) return f;
    f->type = rec->type;
    f->databaseId = recordId;
    const std::uint32_t s = rec->AcceptedSizes();
    f->sizeClass = s;
    f->usableSizeClass.SetRaw(s);
    // Places times space per place, held to what a byte can carry: 6 places of size 0x4 give 6 * 4
    // = 24, while 40 of size 0x80 give 320 and are cut to 255. Every capacity element starts with
    // this same figure.
    const auto c = static_cast<std::uint8_t>(std::min<std::uint32_t>(rec->Capacity() * SizeSpace(s), 255));
    for (auto& cap : f->capacity) cap.SetRaw(c);
    return f;
}

// The order and widths here are the stored format; Read has to mirror any change made to them.
void AirFacility::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u32(type);
    w.u32(state);
    w.u32(armour);
    w.u16(databaseId);
    w.u16(spareWord);
    for (const auto& c : capacity) w.u8(c);
    w.u32(sizeClass);
    w.u32(usableSizeClass);
    w.u32(cuts);
    aircraftList.Write(w);
}

bool AirFacility::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    type = r.u32();
    state.SetRaw(r.u32());
    armour = r.u32();
    databaseId = r.u16();
    spareWord.SetRaw(r.u16());
    for (auto& c : capacity) c.SetRaw(r.u8());
    sizeClass = r.u32();
    usableSizeClass.SetRaw(r.u32());
    cuts.SetRaw(r.u32());
    if (!r.ok() || !aircraftList.Read(r)) return false;
    // A facility already in a list keeps the id it is filed under. The stored id is read in either
    // case, so that the fields after it stay aligned.
    if (!InList()) SetId(id);
    return true;
}

void AirFacility::BindTracker(TrackSet mask)
{
    // The base class and the tracker are set up before the members are bound to it. Type, armour,
    // databaseId and sizeClass are not bound, so a change to them travels only in the full record,
    // not in replay or client changes.
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    state.Bind(&m_tracker, mask, kState);
    spareWord.Bind(&m_tracker, mask, kSpareWord);
    for (std::uint32_t i = 0; i < 4; ++i) capacity[i].Bind(&m_tracker, mask, kCapacity + i);
    usableSizeClass.Bind(&m_tracker, mask, kUsableSize);
    cuts.Bind(&m_tracker, mask, kCuts);
    // The list reports to this tracker under kAircraftList, the member that Record tests before it
    // writes the list's own changes.
    aircraftList.Tracker().SetParent(&m_tracker, mask, kAircraftList);
    aircraftList.ResetTracking(mask);
}

// Writes which members changed, then those members in a fixed order that Playback repeats.
// Clearing the replay marks at the end makes the next record start from this point.
void AirFacility::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    const auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kState)) state.WriteChange(w);
    if (changed(kSpareWord)) spareWord.WriteChange(w);
    for (std::uint32_t i = 0; i < 4; ++i)
        if (changed(kCapacity + i)) capacity[i].WriteChange(w);
    if (changed(kUsableSize)) usableSizeClass.WriteChange(w);
    if (changed(kCuts)) cuts.WriteChange(w);
    if (changed(kAircraftList)) aircraftList.Record(w);
    m_tracker.Clear(kReplay);
}

int AirFacility::Playback(ByteReader& r, bool forward)
{
    // Without a readable set of changed bits nothing is known about what follows, so no member is
    // touched.
    if (!m_tracker.ReadChangedBits(r)) return 0;
    const auto received = [&](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(kState)) state.ReadChange(r, forward);
    if (received(kSpareWord)) spareWord.ReadChange(r, forward);
    for (std::uint32_t i = 0; i < 4; ++i)
        if (received(kCapacity + i)) capacity[i].ReadChange(r, forward);
    if (received(kUsableSize)) usableSizeClass.ReadChange(r, forward);
    if (received(kCuts)) cuts.ReadChange(r, forward);
    if (received(kAircraftList)) aircraftList.Playback(r, forward);
    // Marks left on the replay channel are dropped, so that played-back changes are not recorded
    // again as new ones.
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- PlaneRec: record -----------------------------------------------------------------------------

std::unique_ptr<PlaneRec> PlaneRec::SplitCopy(std::uint16_t newId) const
{
    // The count is left for the caller: SplitPlaneRec and DamageAircraft both set it before
    // inserting the copy. Station and substitutions are duplicated, so the two entries can change
    // them independently afterwards.
    auto e = std::make_unique<PlaneRec>(newId);
    e->status.SetRaw(status);
    e->readyingStart.SetRaw(readyingStart);
    e->classId = classId;
    e->hostId.SetRaw(hostId);
    e->spareWord.SetRaw(spareWord);
    e->loadoutId.SetRaw(loadoutId);
    e->spaceEach = spaceEach;
    e->missionId.SetRaw(missionId);
    e->station = CopyStation(station.get());
    e->launchPending.SetRaw(launchPending);
    CopySubstitutions(substitutions, e->substitutions);
    return e;
}

void PlaneRec::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(status);
    w.u16(classId);
    w.u16(hostId);
    w.u16(spareWord);
    w.u8(count);
    w.u16(loadoutId);
    w.u8(spaceEach);
    w.u8(launchPending);
    w.u16(missionId);
    w.u16(airGroupId);
    WriteStation(w, station.get());
    w.u32(readyingStart);
    w.u32(spareLong);
    // Write is const here while the list's Write is not, hence the cast.
    const_cast<IDNumRecList&>(substitutions).Write(w);
    w.u32(readyTime);
    // Six zero bytes close each record, and Read consumes them; dropping them on one side only
    // would shift everything stored after this entry.
    for (int i = 0; i < 6; ++i) w.u8(0);
}

bool PlaneRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    status.SetRaw(r.u32());
    classId = r.u16();
    hostId.SetRaw(r.u16());
    spareWord.SetRaw(r.u16());
    count.SetRaw(r.u8());
    loadoutId.SetRaw(r.u16());
    spaceEach = r.u8();
    launchPending.SetRaw(r.u8());
    missionId.SetRaw(r.u16());
    airGroupId.SetRaw(r.u16());
    // The reader is checked before the station, because its kind byte decides how many bytes
    // follow.
    if (!r.ok() || !ReadStation(r, station)) return false;
    readyingStart.SetRaw(r.u32());
    spareLong.SetRaw(r.u32());
    if (!r.ok() || !substitutions.Read(r)) return false;
    readyTime.SetRaw(r.u32());
    r.bytes(6);
    if (!r.ok()) return false;
    if (!InList()) SetId(id);
    // Entries stored without their ready time or size get them back.
    if (readyTime == 0 && !IsReady()) readyTime.SetRaw(readyingStart + ReadySeconds(loadoutId));
    if (spaceEach == 0) spaceEach = SizeOfClass(classId);
    return true;
}

void PlaneRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    // The station is a plain pointer that cannot be bound like the other members. SetStation and
    // SetLaunching mark it by hand with this mask, and a mask of zero means tracking has not been
    // set up, so they mark nothing.
    m_bindMask = mask;
    status.Bind(&m_tracker, mask, kStatus);
    hostId.Bind(&m_tracker, mask, kHost);
    spareWord.Bind(&m_tracker, mask, kSpareWord);
    count.Bind(&m_tracker, mask, kCount);
    loadoutId.Bind(&m_tracker, mask, kLoadout);
    launchPending.Bind(&m_tracker, mask, kLaunchPendingMember);
    missionId.Bind(&m_tracker, mask, kMission);
    airGroupId.Bind(&m_tracker, mask, kAirGroup);
    readyingStart.Bind(&m_tracker, mask, kReadyingStart);
    spareLong.Bind(&m_tracker, mask, kSpareLong);
    substitutions.Tracker().SetParent(&m_tracker, mask, kSubstitutions);
    substitutions.ResetTracking(mask);
    readyTime.Bind(&m_tracker, mask, kReadyTime);
    // Starting point for the next replay record: the station as it was before any change.
    m_recordedStation = CopyStation(station.get());
}

void PlaneRec::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    const auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kStatus)) status.WriteChange(w);
    if (changed(kHost)) hostId.WriteChange(w);
    if (changed(kSpareWord)) spareWord.WriteChange(w);
    if (changed(kCount)) count.WriteChange(w);
    if (changed(kLoadout)) loadoutId.WriteChange(w);
    if (changed(kLaunchPendingMember)) launchPending.WriteChange(w);
    if (changed(kMission)) missionId.WriteChange(w);
    if (changed(kAirGroup)) airGroupId.WriteChange(w);
    // The tracker holds no old value for the station, so both states are written, the new one
    // first and the last recorded one second. The snapshot then moves on, which makes the next
    // change start from the state just written.
    if (changed(kStation)) {
        WriteStation(w, station.get());
        WriteStation(w, m_recordedStation.get());
        m_recordedStation = CopyStation(station.get());
    }
    if (changed(kReadyingStart)) readyingStart.WriteChange(w);
    if (changed(kSpareLong)) spareLong.WriteChange(w);
    if (changed(kSubstitutions)) substitutions.Record(w);
    if (changed(kReadyTime)) readyTime.WriteChange(w);
    m_tracker.Clear(kReplay);
}

int PlaneRec::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    const auto received = [&](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(kStatus)) status.ReadChange(r, forward);
    if (received(kHost)) hostId.ReadChange(r, forward);
    if (received(kSpareWord)) spareWord.ReadChange(r, forward);
    if (received(kCount)) count.ReadChange(r, forward);
    if (received(kLoadout)) loadoutId.ReadChange(r, forward);
    if (received(kLaunchPendingMember)) launchPending.ReadChange(r, forward);
    if (received(kMission)) missionId.ReadChange(r, forward);
    if (received(kAirGroup)) airGroupId.ReadChange(r, forward);
    if (received(kStation)) {
        std::unique_ptr<StationRecord> now, before;
        // Both states are read whichever way the replay runs, otherwise the reader would stop in
        // the middle of the pair. Forward takes the first, backward the second.
        if (!ReadStation(r, now) || !ReadStation(r, before)) return 0;
        station = forward ? std::move(now) : std::move(before);
        // Recording may go on from here, so the snapshot has to match the station just put in
        // place.
        m_recordedStation = CopyStation(station.get());
    }
    if (received(kReadyingStart)) readyingStart.ReadChange(r, forward);
    if (received(kSpareLong)) spareLong.ReadChange(r, forward);
    if (received(kSubstitutions) && !substitutions.Playback(r, forward)) return 0;
    if (received(kReadyTime)) readyTime.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- PlaneRec: operations -------------------------------------------------------------------------

Unit* PlaneRec::Host() const { return FindUnit(hostId); }

// The mission keeps its own copy of the status in its reference to the entry. SetStatusFlags and
// ClearStatusFlags refresh it through here; without a host, side or mission there is nothing to
// refresh.
void PlaneRec::ReportStatus()
{
    if (MissionRec* m = SideMission(hostId, missionId)) m->SetPlaneRefStatus(GetId(), hostId, status);
}

void PlaneRec::SetStatusFlags(std::uint32_t bits)
{
    status.SetBits(bits);
    ReportStatus();
}

void PlaneRec::ClearStatusFlags(std::uint32_t bits)
{
    // ClearBits takes the mask of bits to keep, so the bits to drop are passed inverted: dropping
    // 0x4 passes 0xFFFFFFFB.
    status.ClearBits(~bits);
    ReportStatus();
}

void PlaneRec::SetCount(std::uint8_t n)
{
    count = n;
    // An entry with no aircraft left cannot be ready.
    if (n == 0) status.ClearBits(~kReadyBits);
}

void PlaneRec::SetLaunching(bool on)
{
    launchPending = on ? 1 : 0;
    if (on) {
        status.SetBits(kLaunchPending);
        return;
    }
    status.ClearBits(~kLaunchPending);
    // Once the launch is over, aircraft that stayed behind lose the station meant for the launch.
    // An entry emptied by it keeps the station.
    if (station && count != 0) {
        station.reset();
        if (m_bindMask) m_tracker.MarkChanged(m_bindMask, kStation);
    }
}

void PlaneRec::SetMission(std::uint16_t id, bool move)
{
    // The reference moves before missionId is overwritten, because the operations manager is told
    // both the mission it leaves and the one it joins. With move false, or without a host or side,
    // only the field changes.
    if (move && id != missionId) {
        Unit* host = Host();
        if (Side* side = host ? FindSide(host->sideId) : nullptr)
            side->operations.MovePlaneRecRef(GetId(), hostId, missionId, id);
    }
    missionId = id;
}

void PlaneRec::SetStation(const StationRecord* s)
{
    // The entry takes its own copy, and a null argument removes the station.
    station = CopyStation(s);
    if (m_bindMask) m_tracker.MarkChanged(m_bindMask, kStation);
}

void PlaneRec::ChangeLoadout(std::uint16_t newLoadout, bool tellMission, std::uint16_t readyDelay, bool logistics)
{
    // Nothing to do when the loadout is the same and the aircraft are ready or already have a
    // ready time. The same loadout on an entry with neither goes on, so that its readying gets
    // scheduled.
    if (newLoadout == loadoutId && (readyTime != 0 || IsReady())) return;
    // Weapons change hands only when the caller asks for it, the session has aircraft logistics on
    // and the loadout really differs; otherwise the loadout is swapped without touching the host's
    // stores.
    if (logistics && LogisticsOn() && newLoadout != loadoutId) {
        WeaponStoreList stores = CollectWeaponStores({hostId.Get()});
        // Weapons for the whole entry, held to 16 bits: a record of 4 on an entry of 6 aircraft
        // needs 24.
        const auto quantity = [&](const WeaponRec& w) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{w.count} * count, 0xFFFF)); };
        // The old loadout's payload goes back to the magazines.
        if (const AnnexLoadout* old = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr) {
            for (auto recId : old->weaponRecs) {
                const WeaponRec* w = FindWeaponRec(recId);
                if (!w) continue;
                // What goes back is what was really carried. A substitution of 0 means the
                // aircraft went without that weapon, so nothing is returned for it and the
                // magazines do not gain weapons they never gave out.
                std::uint16_t carried = w->weaponId;
                if (IDNumRec* sub = substitutions.Find(w->weaponId)) carried = sub->number;
                const AnnexWeapon* weapon = FindAnnexWeapon(carried);
                if (carried && weapon && weapon->IsPayloadWeapon())
                    AllocateWeaponsToVirtualMounts(quantity(*w), stores, hostId, carried, true);
            }
        }
        // The old substitutions are needed by the loop above and would be wrong for the new
        // loadout, so they go exactly between the two.
        substitutions.RemoveAll();
        // The new loadout's payload is drawn from them.
        if (const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(newLoadout) : nullptr) {
            for (auto recId : lo->weaponRecs) {
                const WeaponRec* w = FindWeaponRec(recId);
                if (!w || w->weaponId == 0) continue;
                const AnnexWeapon* weapon = FindAnnexWeapon(w->weaponId);
                if (!weapon) {
                    // A weapon without an annex record cannot be drawn; it is noted once as
                    // carried by none.
                    if (!substitutions.Find(w->weaponId)) substitutions.Insert(std::make_unique<IDNumRec>(0, w->weaponId));
                } else if (weapon->IsPayloadWeapon()) {
                    const std::uint16_t n = quantity(*w);
                    // The stock is counted before drawing, so the entry gets the full number or
                    // none: with 24 needed and 20 in store, nothing is drawn and the weapon is
                    // marked as missing for all its aircraft.
                    if (CountAllocatedWeapons(stores, hostId, w->weaponId) < n ||
                        !DrawWeaponsFromVirtualMounts(n, stores, hostId, w->weaponId, true)) {
                        // None to be had: the aircraft fly without them.
                        if (!substitutions.Find(w->weaponId)) substitutions.Insert(std::make_unique<IDNumRec>(0, w->weaponId));
                    }
                }
            }
        }
    }
    loadoutId = newLoadout;
    if (tellMission)
        if (MissionRec* m = SideMission(hostId, missionId)) m->SetPlaneRefLoadout(GetId(), hostId, newLoadout);
    // Neither the status nor the ready time is set here. The event carries the entry, loadout,
    // host and delay, and is queued at the present game time.
    auto* ready = new ReadyAircraftEvent(GetId(), newLoadout, hostId, readyDelay);
    ready->SetTime(Now());
    ScheduleEvent(ready);
}

// Returns true when the last aircraft is gone and the entry has been erased; the caller must not
// use it after that.
bool PlaneRec::DestroyAircraft(std::uint8_t n)
{
    // Losses are held to what is there: 10 hits on an entry of 8 count as 8, and the result 0
    // covers an entry that is already empty.
    n = std::min<std::uint8_t>(n, count);
    if (n == 0) return false;
    Unit* host = Host();
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    if (!list) {
        ReportNonfatalError(ResourceLoader::Load(0x7B024E) + " (aircraft entry " + std::to_string(GetId()) + " of unit " +
                            std::to_string(hostId.Get()) + ")");
        return false;
    }
    // Uses the capped number, so victory conditions are told of no more aircraft than the entry
    // held.
    CheckVictoryConditions2(classId, host->sideId, 'P', n);
    count = static_cast<std::uint8_t>(count - n);
    PostLossMessage(*this, n, "destroyed");
    if (count != 0) return false;
    const std::uint16_t entryId = GetId();
    // A queued launch and the mission's reference both name this entry by id, so they are removed
    // with it. Erase comes last because the steps before it still read hostId and missionId.
    RemoveQueuedLaunch(hostId, entryId);
    if (MissionRec* m = SideMission(hostId, missionId)) m->RemovePlaneRef(hostId, entryId);
    list->Erase(this);
    return true;
}

bool PlaneRec::DamageAircraft(std::uint8_t n)
{
    if (n == 0) return false;
    // Aircraft that are already unserviceable are lost when damaged again. True is returned only
    // on this path, and means that the entry no longer exists.
    if (!(status & kServiceable)) return DestroyAircraft(n);
    Unit* host = Host();
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    // With only part of the entry hit, the damaged aircraft move to an entry of their own: 2 hits
    // on 6 leave 4 serviceable here and 2 unserviceable, without a station, in the new one.
    if (n < count && list) {
        auto copy = SplitCopy(list->NextFreeId());
        copy->status.SetRaw(copy->status & ~kServiceable);
        copy->count.SetRaw(n);
        copy->station.reset();
        const std::uint16_t newId = copy->GetId();
        if (list->Insert(std::move(copy))) {
            // Reduced only after the insert has succeeded, so a failed insert does not make
            // aircraft vanish.
            count = static_cast<std::uint8_t>(count - n);
            if (MissionRec* m = SideMission(hostId, missionId)) m->PlaneEntrySplit(hostId, GetId(), newId, n);
        }
    } else {
        // All aircraft are hit, or there is no list to split into: the entry itself becomes
        // unserviceable and its queued launch is dropped.
        status.ClearBits(~kServiceable);
        RemoveQueuedLaunch(hostId, GetId());
    }
    PostLossMessage(*this, n, "damaged");
    return false;
}

std::uint8_t PlaneRec::SizeOfClass(std::uint16_t classId)
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec) return 0;
    const std::uint32_t f = rec->planeFlags;
    // Tested from the smallest size up, and a known class with none of the three flags takes 8. An
    // unknown class gave 0 above, the value PlaneRec::Read takes as a size still to be looked up.
    return (f & 0x1000000) ? 2 : (f & 0x2000000) ? 3 : (f & 0x4000000) ? 4 : 8;
}

std::uint8_t PlaneRec::GetRunwayClass() const
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec) return 0;
    static constexpr std::pair<std::uint32_t, std::uint8_t> kFlags[] = {
        {0x800, 1}, {0x1000, 2}, {0x2000, 4}, {0x4000, 4}, {0x8000, 8}, {0x10000, 16}, {0x20000, 32}, {0x40000, 64}, {0x80000, 128}};
    // The table's order decides when a class has several flags: with 0x1000 and 0x8000 both set,
    // the result is 2, not 8. Two flags share class 4; no match gives 0, the same as an unknown
    // class.
    for (const auto& [flag, cls] : kFlags)
        if (rec->planeFlags & flag) return cls;
    return 0;
}

namespace {
bool IsSonar(std::uint16_t sensorId)
{
    const AnnexSensor* s = FindAnnexSensor(sensorId);
    // A sensor without an annex record does not count as a sonar.
    if (!s) return false;
    switch (static_cast<SensorType>(s->sensorType)) {
    case SensorType::PassiveSonar: case SensorType::ActivePassiveSonar: case SensorType::SonarSuite:
    case SensorType::RangingSonar: case SensorType::ActiveVds: case SensorType::PassiveVds:
    case SensorType::TowedArray: case SensorType::ActiveOnlySonar: return true;
    default: return false;
    }
}
}  // namespace

std::uint32_t PlaneRec::GetAswCapabilities() const
{
    std::uint32_t bits = 0;
    if (const AnnexPlane* rec = FindAnnexPlane(classId))
        for (const AnnexArcEntry& s : rec->sensors)
            if (IsSonar(s.id)) bits |= kAswSonar;
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    // The sensors built into the class count even when there is no loadout to look at.
    if (!lo) return bits;
    for (auto id : lo->sensors)
        if (IsSonar(id)) bits |= kAswSonar;
    for (auto recId : lo->weaponRecs) {
        const WeaponRec* w = FindWeaponRec(recId);
        const AnnexWeapon* weapon = w ? FindAnnexWeapon(w->weaponId) : nullptr;
        if (weapon && weapon->weaponType == 256) bits |= kAswSonobuoys;
    }
    return bits;
}

namespace {
// The range is written only on a match, so callers first fill it with the class's own range and
// keep that when the loadout is not listed.
bool ClassListsLoadout(const AnnexPlane& rec, std::uint16_t loadoutId, std::uint16_t* range = nullptr)
{
    for (const LoadoutRange& l : rec.loadouts)
        if (l.id == loadoutId) {
            if (range) *range = l.range_nm;
            return true;
        }
    return false;
}

/// Whole nautical miles from a to b (the flat form close in), cut to 16 bits.
std::int32_t LegNm(const LatLonPoint& a, const LatLonPoint& b)
{
    std::int32_t range = NavMath::GreatCircleRange(a, b);
    // Ranges are in 1/4096 of a nautical mile, so 0x3C000 is 245760 / 4096 = 60 miles; legs
    // shorter than that are measured again with the flat form. A negative range becomes 0, and
    // fractions of a mile are dropped.
    if (range < 0x3C000) {
        RangeBearing rb;
        range = NavMath::FlatRangeBearing(rb, a, b);
    }
    return static_cast<std::uint16_t>(std::max(range, 0) / 4096);
}
}  // namespace

std::uint16_t PlaneRec::GetRange() const
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec) return 0;
    std::uint16_t range = rec->range_nm;
    // A listed loadout replaces the class's range. One that is not listed keeps the class's figure
    // here, whereas ReachFigures refuses such an entry.
    if (loadoutId != 0) ClassListsLoadout(*rec, loadoutId, &range);
    return range;
}

std::uint16_t PlaneRec::GetAttackRange(std::uint32_t targetMask) const
{
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    if (!lo) return 0;
    std::uint32_t best = 0;
    for (auto recId : lo->weaponRecs) {
        const WeaponRec* w = FindWeaponRec(recId);
        const AnnexWeapon* weapon = w ? FindAnnexWeapon(w->weaponId) : nullptr;
        if (!weapon || !weapon->CanTarget(targetMask)) continue;
        // Types 1, 4 and 16 reach as far as their own launch range, types 2 and 8 a fixed 20 in
        // the same unit, and other types add nothing. The longest reach among weapons able to hit
        // the target is the result.
        std::uint32_t reach = 0;
        switch (weapon->weaponType) {
        case 1: case 4: case 16: reach = weapon->maxLaunchRange_dnm; break;
        case 2: case 8: reach = 20; break;
        default: break;
        }
        best = std::max(best, reach);
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(best, 0xFFFF));
}

std::uint32_t PlaneRec::CountAttackWeapons(std::uint32_t targetMask) const
{
    // Adds the class's mounts to the loadout's weapons for one aircraft. The entry's count is not
    // multiplied in, so LaunchBestArmedAircraft compares how well aircraft are armed and not how
    // many there are.
    std::uint32_t n = 0;
    if (const AnnexPlane* rec = FindAnnexPlane(classId))
        for (const AnnexArcEntry& m : rec->mounts)
            if (const AnnexMount* mount = FindAnnexMount(m.id)) n += mount->CountEffectiveWeapons(targetMask, (targetMask & 4) != 0);
    if (const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr)
        for (auto recId : lo->weaponRecs)
            if (const WeaponRec* w = FindWeaponRec(recId)) n += w->GetEffectiveCount(targetMask, false);
    return n;
}

std::uint16_t PlaneRec::GetSpeedAtAltitude(int throttleRow, double altitude_m) const
{
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec || throttleRow < 0 || throttleRow > 3) return 0;
    // The tables hold four columns for each throttle row, so row 2, column 1 is element 9. The
    // first column searched that reaches the altitude gives the speed, and 0 means none does.
    for (int col = 0; col < 3; ++col)
        if (rec->tableAltitude_m[4 * throttleRow + col] >= altitude_m) return rec->tableSpeed_kt[4 * throttleRow + col];
    return 0;
}

void PlaneRec::GetAltitudeRange(int throttleRow, double& ceiling_m, double& floor_m) const
{
    // These values remain when the class or throttle row is unknown. The ceiling then lies below
    // the floor, so no altitude fits the range.
    ceiling_m = -20;
    floor_m = 0;
    const AnnexPlane* rec = FindAnnexPlane(classId);
    if (!rec || throttleRow < 0 || throttleRow > 3) return;
    for (int col = 0; col < 4; ++col) ceiling_m = std::max(ceiling_m, rec->tableAltitude_m[4 * throttleRow + col]);
    // The floor depends on the class flags alone, not on the throttle row; the 20 metre case wins
    // when flags of both kinds are set.
    floor_m = (rec->planeFlags & 0x20000040) ? 20 : (rec->planeFlags & 0x20) ? 31 : 101;
}

namespace {
/// The two ranges a reach test weighs: R the entry's (loadout's) range, G the table's range at the
/// speed and altitude, and h the leg from the host; false when any is missing.
bool ReachFigures(const PlaneRec& e, const LatLonPoint& position, std::uint16_t speed_kt, double altitude_m,
                  std::int32_t& h, std::int32_t& R, std::int32_t& G)
{
    const AnnexPlane* rec = FindAnnexPlane(e.classId);
    const Unit* host = e.Host();
    if (!rec || !host) return false;
    std::uint16_t range = rec->range_nm;
    if (e.loadoutId != 0 && !ClassListsLoadout(*rec, e.loadoutId, &range)) return false;
    if (range == 0) return false;
    // The column is chosen by the altitudes of row 1, then the row by the first speed in that
    // column that is at least the one asked for. Column 2 and row 3 lead to element 4 * 3 + 2 =
    // 14.
    int col = -1;
    for (int c = 0; c < 4 && col < 0; ++c)
        if (rec->tableAltitude_m[4 + c] >= altitude_m) col = c;
    if (col < 0) return false;
    int row = -1;
    for (int r = 0; r < 4 && row < 0; ++r)
        if (rec->tableSpeed_kt[4 * r + col] >= speed_kt) row = r;
    // Both callers divide by R and G, so a zero in the table is refused here, as a zero range was
    // above.
    if (row < 0 || rec->tableRange_nm[4 * row + col] == 0) return false;
    h = LegNm(host->location, position);
    R = range;
    G = rec->tableRange_nm[4 * row + col];
    return true;
}
}  // namespace

bool PlaneRec::CanReachAndReturn(const LatLonPoint& position, std::uint16_t speed_kt, double altitude_m) const
{
    std::int32_t h = 0, R = 0, G = 0;
    if (!ReachFigures(*this, position, speed_kt, altitude_m, h, R, G)) return false;
    // Each leg is turned into a whole percentage, one of R and one of G, and together they must
    // stay below 80. With h 200, R 800 and G 1000 this is -25 - 20 = -45, which passes; with h 400
    // it is -50 - 40 = -90, which fails. Exactly 80 fails too.
    return (-100 * h / R) - (100 * h / G) > -80;
}

bool PlaneRec::CanStrikeAndReturn(const LatLonPoint& position, std::uint16_t speed_kt, double altitude_m) const
{
    std::int32_t h = 0, R = 0, G = 0;
    if (!ReachFigures(*this, position, speed_kt, altitude_m, h, R, G)) return false;
    // Charges one and a half legs against R and the rest against G, so the total is still two
    // legs: an odd h of 201 splits into 301 and 101. With h 200, R 800 and G 1000 it is -37 - 10 =
    // -47, which passes.
    return (-100 * (h + h / 2) / R) - (100 * (h - h / 2) / G) > -80;
}

bool LaunchBestArmedAircraft(PlaneRecRefList& refs, const StationRecord* target, std::uint32_t targetMask)
{
    PlaneRecRef* best = nullptr;
    PlaneRec* bestEntry = nullptr;
    std::uint32_t most = 0;
    for (PlaneRecRef* ref = refs.First(); ref; ref = IDListOf<PlaneRecRef>::Next(ref)) {
        // A reference that already has a launch target is taken and does not compete.
        if (ref->launchTarget != 0) continue;
        PlaneRec* entry = ref->GetPlaneRec();
        if (!entry) continue;
        const std::uint32_t n = entry->CountAttackWeapons(targetMask);
        // Equal counts go to the later reference. The first candidate is accepted whatever it
        // carries, so an entry with no suitable weapon can still be chosen when no other has one.
        if (!best || n >= most) {
            best = ref;
            bestEntry = entry;
            most = n;
        }
    }
    if (!best) return false;
    PlaneRecRefList one;
    // The launch works on a copy in a list of its own, leaving the caller's reference as it was.
    // Count and loadout come from the entry itself, so all its aircraft are offered with what they
    // carry now, and the copied launch fields are cleared.
    auto copy = std::make_unique<PlaneRecRef>(*best);
    copy->SetId(1);
    copy->count = bestEntry->count;
    copy->loadoutId = bestEntry->loadoutId;
    copy->launchTask = 0;
    copy->launchTarget = 0;
    copy->launchData = 0;
    one.Insert(std::move(copy));
    return LaunchAircraftFromList(one, target);
}

// ---- PlaneRecList ---------------------------------------------------------------------------------

PlaneRec* PlaneRecList::AddAircraft(std::uint16_t hostId, std::uint16_t classId, std::uint8_t n, std::uint16_t loadout,
                                    std::uint16_t fromUnitId)
{
    if (!FindAnnexPlane(classId)) {
        ReportNonfatalError("Aircraft with no annex entry landed.  Since this is illegal no record has been made and the plane is gone.");
        return nullptr;
    }
    auto e = std::make_unique<PlaneRec>(NextFreeId());
    e->hostId.SetRaw(hostId);
    e->count.SetRaw(n);
    e->classId = classId;
    e->loadoutId.SetRaw(loadout);
    e->spaceEach = PlaneRec::SizeOfClass(classId);
    e->planeUnitId = fromUnitId;
    e->readyingStart.SetRaw(Now());
    Unit* host = FindUnit(hostId);
    // Takes the room for the whole entry on the host: 3 aircraft of size 4 use 12.
    if (host) UseAircraftSpaceOf(*host, static_cast<std::uint16_t>(std::uint32_t{n} * e->spaceEach));
    Side* side = host ? FindSide(host->sideId) : nullptr;
    // Aircraft that come from a unit stay with that unit's mission and do not get the ready bits
    // here. Aircraft placed without one start ready and take the host's own mission.
    if (fromUnitId != 0) {
        e->missionId.SetRaw(side ? side->operations.MissionOf(fromUnitId) : 0);
    } else {
        e->status.SetRaw((e->status & ~PlaneRec::kReadyingGroup) | PlaneRec::kReadyBits);
        e->missionId.SetRaw(side ? side->operations.MissionOf(hostId) : 0);
    }
    PlaneRec* added = Insert(std::move(e));
    if (!added) return nullptr;
    // The status was set without looking at the number, so an empty entry has its ready bits taken
    // away again through SetCount.
    if (n == 0) added->SetCount(0);
    // A host in a group skips the mission registration. Elsewhere a failure is reported only for
    // placed aircraft that do have a mission, not for landed ones.
    const bool grouped = host && host->GroupType() != 0;
    if (side && !grouped && !side->operations.AddPlaneRecID(*added, fromUnitId) && fromUnitId == 0 &&
        added->missionId != 0)
        PostGameMessage("AddPlaneRecID Failed");
    return added;
}

bool PlaneRecList::SplitPlaneRec(PlaneRecRef& ref, bool tellMission, std::uint16_t readyDelay)
{
    PlaneRec* entry = Find(ref.entryId);
    if (!entry) {
        // The zeroed entry id shows the caller that the reference points at nothing.
        ref.entryId = 0;
        return false;
    }
    ref.classId = entry->classId;
    // Only a request for fewer aircraft than the entry holds splits it: 3 out of 8 leaves 5 and
    // makes a new entry of 3. A request for as many or more takes the entry whole.
    if (ref.count < entry->count) {
        auto copy = entry->SplitCopy(NextFreeId());
        copy->count.SetRaw(ref.count);
        const std::uint16_t oldId = entry->GetId(), newId = copy->GetId();
        PlaneRec* made = Insert(std::move(copy));
        // The old count has not been touched yet, so a failed insert leaves the entry as it was.
        if (!made) return false;
        entry->count = static_cast<std::uint8_t>(entry->count - ref.count);
        // A queued readying names one entry by id. The split-off part needs its own copy of the
        // event, or only the old entry would be readied.
        if (ReadyAircraftEvent* ready = QueuedReadying(entry->hostId, oldId)) {
            auto* clone = static_cast<ReadyAircraftEvent*>(ready->Clone());
            clone->entryId = newId;
            ScheduleEvent(clone);
        }
        if (tellMission)
            if (MissionRec* m = SideMission(entry->hostId, entry->missionId)) m->PlaneEntrySplit(entry->hostId, oldId, newId, ref.count);
        entry = made;
    }
    // A delay of 0xFFFF means that none was asked for, so an unchanged loadout leaves the readying
    // alone. By now entry is the split-off part, and the aircraft left behind keep their loadout.
    if (ref.loadoutId != entry->loadoutId || readyDelay != 0xFFFF) entry->ChangeLoadout(ref.loadoutId, true, readyDelay, true);
    ref.entryId = entry->GetId();
    return true;
}

std::uint16_t PlaneRecList::MergePlaneRecs(const std::vector<PlaneRecRef*>& refs)
{
    PlaneRec* kept = nullptr;
    for (PlaneRecRef* ref : refs) {
        PlaneRec* e = ref ? Find(ref->entryId) : nullptr;
        // The entry whose readying began last is kept, so merging does not give its aircraft an
        // earlier start. On a tie the first one stays.
        if (e && (!kept || e->readyingStart > kept->readyingStart)) kept = e;
    }
    if (!kept) return 0;
    for (PlaneRecRef* ref : refs) {
        // Looked up again by id because entries are erased during this loop: a second reference to
        // an entry already merged finds nothing and is skipped.
        PlaneRec* e = ref ? Find(ref->entryId) : nullptr;
        if (!e || e == kept) continue;
        // Counts are 8-bit: an entry that would overflow stays apart.
        if (std::uint32_t{kept->count} + e->count > 255) continue;
        kept->count = static_cast<std::uint8_t>(kept->count + e->count);
        // The mission hears of the merge while the absorbed entry still exists to give its id.
        if (MissionRec* m = SideMission(kept->hostId, kept->missionId)) m->PlaneEntriesMerged(kept->hostId, kept->GetId(), e->GetId());
        Erase(e);
    }
    return kept->GetId();
}

void PlaneRecList::WriteHighestId(ByteWriter& w) const { w.u16(HighestId()); }

bool PlaneRecList::ReadHighestId(ByteReader& r)
{
    // Files before 3.10.0.29 lack it: the highest entry read stands for it, as it always did.
    const Session* s = CurrentSession();
    // Returning true without reading leaves the reader in place for whatever follows in the older
    // layout. The version is not tested during replay playback or without a session.
    if (s && !s->replayPlayback && s->fileVersion < FormatVersion(3, 10, 0, 29)) return true;
    const std::uint16_t highest = r.u16();
    if (!r.ok()) return false;
    // The mark is only ever raised, so an id held by an entry already read cannot be given out
    // again.
    if (highest > HighestId()) SetHighestId(highest);
    return true;
}

void PlaneRecList::ValidateLoadouts(Unit& host)
{
    for (PlaneRec* e = First(); e;) {
        // Fetched first, since the entry may be erased below.
        PlaneRec* next = Next(e);
        const AnnexPlane* rec = FindAnnexPlane(e->classId);
        const std::string unit = std::to_string(host.GetId()) + " " + host.name;
        if (!rec) {
            PostGameMessage("Illegal landed aircraft (no annex entry) found on Unit " + unit + ", removing.");
            Erase(e);
        } else if (e->loadoutId != 0 &&
                   std::none_of(rec->loadouts.begin(), rec->loadouts.end(), [&](const LoadoutRange& l) { return l.id == e->loadoutId; })) {
            const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(e->loadoutId) : nullptr;
            PostGameMessage(rec->modelNumber + " " + rec->name + " on Unit " + unit + " has illegal loadout " +
                            (lo ? lo->name : std::string("<Loadout Missing from Annex>")) + " assigned, clearing loadout");
            e->loadoutId = 0;
            // Substitutions refer to weapons of the loadout just cleared, so they go with it.
            e->substitutions.RemoveAll();
        }
        e = next;
    }
}

void ValidateAircraftLoadouts(IDListOfFileMgr<Unit>& units)
{
    // Units without an aircraft list are passed over.
    for (Unit* u = units.First(); u; u = IDListOf<Unit>::Next(u))
        if (PlaneRecList* list = AircraftListOf(*u)) list->ValidateLoadouts(*u);
}

// ---- per-client change write ----

template <class Io>
void AirFacility::ClientMembers(Io& io)
{
    // Writer and reader both run through this one list, which keeps their member order the same. A
    // new member needs adding only here, besides its binding.
    io.Value(kState, state);
    io.Value(kSpareWord, spareWord);
    for (std::uint32_t i = 0; i < 4; ++i) io.Value(kCapacity + i, capacity[i]);
    io.Value(kUsableSize, usableSizeClass);
    io.Value(kCuts, cuts);
    io.List(kAircraftList, aircraftList);
}

void AirFacility::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    // The set of changed members goes first, because the reader uses it to tell which values
    // follow. Clear comes last, as the members in between are still chosen by those marks.
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void AirFacility::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}

void PlaneRec::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    // Unlike the facility, an entry spells out its members separately for reading and writing; the
    // order here has to stay the same as in WriteClientChanges.
    io.Value(kStatus, status);
    io.Value(kHost, hostId);
    io.Value(kSpareWord, spareWord);
    io.Value(kCount, count);
    io.Value(kLoadout, loadoutId);
    io.Value(kLaunchPendingMember, launchPending);
    io.Value(kMission, missionId);
    io.Value(kAirGroup, airGroupId);
    // Clients only move forward, so a single station is sent, not the new and old pair of the
    // replay form.
    if (io.Has(kStation)) ReadStation(r, station);
    io.Value(kReadyingStart, readyingStart);
    io.Value(kSpareLong, spareLong);
    io.List(kSubstitutions, substitutions);
    io.Value(kReadyTime, readyTime);
}

void PlaneRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    io.Value(kStatus, status);
    io.Value(kHost, hostId);
    io.Value(kSpareWord, spareWord);
    io.Value(kCount, count);
    io.Value(kLoadout, loadoutId);
    io.Value(kLaunchPendingMember, launchPending);
    io.Value(kMission, missionId);
    io.Value(kAirGroup, airGroupId);
    // The station is not a tracked value, so it is written whole through WriteStation whenever it
    // is marked as changed.
    io.Part(kStation, [&](ByteWriter& out, std::uint32_t) { WriteStation(out, station.get()); });
    io.Value(kReadyingStart, readyingStart);
    io.Value(kSpareLong, spareLong);
    io.List(kSubstitutions, substitutions);
    io.Value(kReadyTime, readyTime);
    io.Clear();
}

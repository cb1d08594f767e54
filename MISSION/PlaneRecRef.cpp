/*
 * Refers to an aircraft entry on a host unit by host and entry id, with its own copy of the
 * entry's count, loadout, status and launch orders. Eleven members travel by three routes: Write
 * and Read for saved data, Record and Playback for replay, and ClientMembers for client changes.
 * BindTracker links each member to the tracker bit that the last two routes test. The ready
 * minutes, class id and substitutions go by none of them. Order is the format in each route, so
 * writer and reader must change together.
 */
#include "MISSION/PlaneRecRef.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

void CopySubstitutions(const IDNumRecList& from, IDNumRecList& to)
{
    for (const IDNumRec* p = from.First(); p; p = IDNumRecList::Next(p))
        to.Insert(std::make_unique<IDNumRec>(p->number.Get(), p->GetId()));
}
}  // namespace

PlaneRecRef::PlaneRecRef(std::uint16_t id) : TreeList<PlaneRecRef>(id) {}

PlaneRecRef::PlaneRecRef(std::uint16_t id, const PlaneRec& entry)
    : TreeList<PlaneRecRef>(id),
      hostId(entry.hostId.Get()),
      entryId(entry.GetId()),
      count(entry.count.Get()),
      loadoutId(entry.loadoutId.Get()),
      status(entry.status & 0x0FFFFFFFu),
      missionId(entry.missionId.Get()),
      classId(entry.classId)
{
    CopySubstitutions(entry.substitutions, substitutions);
    if (!entry.IsReady()) {
        const Arena* world = CurrentWorld();
        const std::uint32_t now = world ? world->GameTime() : 0;
        // The test above keeps the unsigned difference from wrapping. Part minutes are cut off:
        // 150 s to go gives 2.
        if (entry.readyTime > now) minutesToReady = static_cast<std::uint16_t>((entry.readyTime - now) / 60);
    }
}

// Copies id and values, but not the tracker or the place in a list, so the new ref starts unbound.
PlaneRecRef::PlaneRecRef(const PlaneRecRef& other)
    : TreeList<PlaneRecRef>(other.GetId()),
      hostId(other.hostId.Get()),
      entryId(other.entryId.Get()),
      count(other.count.Get()),
      loadoutId(other.loadoutId.Get()),
      removed(other.removed.Get()),
      status(other.status.Get()),
      launchTask(other.launchTask.Get()),
      launchTarget(other.launchTarget.Get()),
      launchData(other.launchData.Get()),
      launchState(other.launchState.Get()),
      missionId(other.missionId.Get()),
      classId(other.classId),
      minutesToReady(other.minutesToReady)
{
    CopySubstitutions(other.substitutions, substitutions);
}

// Takes other's aircraft out of this ref and returns them as a copy of other, owned by the caller.
// With 6 here and 2 in other, 4 remain; if other asks for more than there are, the result is null
// and nothing changes. An equal count leaves this ref at 0.
std::unique_ptr<PlaneRecRef> PlaneRecRef::SplitOff(const PlaneRecRef& other)
{
    if (count < other.count) return nullptr;
    auto copy = std::make_unique<PlaneRecRef>(other);
    count = static_cast<std::uint8_t>(count - other.count);
    return copy;
}

void PlaneRecRef::SetLaunchTask(std::uint32_t data, std::uint16_t task, std::uint16_t target)
{
    launchTask = task;
    launchTarget = target;
    launchData = data;
}

// Looked up afresh on each call, so a host or entry that has gone gives null rather than a stale
// pointer.
PlaneRec* PlaneRecRef::GetPlaneRec() const
{
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    return list ? list->Find(entryId) : nullptr;
}

// Without aircraft logistics, a different loadout costs time: its own ready time if it has one,
// else at least 30 minutes, so 10 becomes 30 and 45 stays. With logistics on, or the same loadout,
// the minutes are untouched.
void PlaneRecRef::ChangeLoadout(std::uint16_t newLoadout)
{
    const Session* s = CurrentSession();
    const bool logistics = s && s->aircraftLogistics;
    if (!logistics && newLoadout != loadoutId) {
        const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(newLoadout) : nullptr;
        if (lo && lo->readyTime_min != 0) minutesToReady = lo->readyTime_min;
        else if (minutesToReady < 30) minutesToReady = 30;
    }
    loadoutId = newLoadout;
}

void PlaneRecRef::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u16(hostId);
    w.u16(entryId);
    w.u8(count);
    w.u16(loadoutId);
    w.u8(removed);
    w.u32(status);
    w.u16(launchTask);
    w.u16(launchTarget);
    w.u32(launchData);
    w.u16(launchState);
    w.u16(missionId);
}

bool PlaneRecRef::Read(ByteReader& r, const FormatVersion& fileVersion)
{
    // Everything is read into locals first, so input that ends early leaves the ref unchanged.
    const std::uint16_t id = r.u16();
    const std::uint16_t host = r.u16(), entry = r.u16();
    const std::uint8_t n = r.u8();
    const std::uint16_t loadout = r.u16();
    const std::uint8_t gone = r.u8();
    const std::uint32_t st = r.u32();
    const std::uint16_t task = r.u16(), target = r.u16();
    const std::uint32_t data = r.u32();
    const std::uint16_t state = r.u16();
    // Older files have no mission field; reading one would eat into the data that follows.
    const std::uint16_t mission = fileVersion >= FormatVersion(3, 10, 0, 26) ? r.u16() : 0;
    if (!r.ok()) return false;
    // A ref already in a list keeps its id there.
    if (!InList()) SetId(id);
    hostId.SetRaw(host);
    entryId.SetRaw(entry);
    count.SetRaw(n);
    loadoutId.SetRaw(loadout);
    removed.SetRaw(gone);
    status.SetRaw(st);
    launchTask.SetRaw(task);
    launchTarget.SetRaw(target);
    launchData.SetRaw(data);
    launchState.SetRaw(state);
    missionId.SetRaw(mission);
    return true;
}

// A new tracked member needs a bit here and a line in Record, Playback and ClientMembers.
void PlaneRecRef::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    hostId.Bind(&m_tracker, mask, kHost);
    entryId.Bind(&m_tracker, mask, kEntry);
    count.Bind(&m_tracker, mask, kCount);
    loadoutId.Bind(&m_tracker, mask, kLoadout);
    removed.Bind(&m_tracker, mask, kRemoved);
    status.Bind(&m_tracker, mask, kStatus);
    launchTask.Bind(&m_tracker, mask, kLaunchTask);
    launchTarget.Bind(&m_tracker, mask, kLaunchTarget);
    launchData.Bind(&m_tracker, mask, kLaunchData);
    launchState.Bind(&m_tracker, mask, kLaunchState);
    missionId.Bind(&m_tracker, mask, kMission);
}

void PlaneRecRef::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    const auto changed = [&](Member m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kHost)) hostId.WriteChange(w);
    if (changed(kEntry)) entryId.WriteChange(w);
    if (changed(kCount)) count.WriteChange(w);
    if (changed(kLoadout)) loadoutId.WriteChange(w);
    if (changed(kRemoved)) removed.WriteChange(w);
    if (changed(kStatus)) status.WriteChange(w);
    if (changed(kLaunchTask)) launchTask.WriteChange(w);
    if (changed(kLaunchTarget)) launchTarget.WriteChange(w);
    if (changed(kLaunchData)) launchData.WriteChange(w);
    if (changed(kLaunchState)) launchState.WriteChange(w);
    if (changed(kMission)) missionId.WriteChange(w);
    // Cleared last, because the tests above still read these marks.
    m_tracker.Clear(kReplay);
}

// Reads in Record's order, taking only the members whose bits arrived; forward is handed to each
// for the direction of play.
int PlaneRecRef::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    const auto received = [&](Member m) { return m_tracker.IsReceived(m); };
    if (received(kHost)) hostId.ReadChange(r, forward);
    if (received(kEntry)) entryId.ReadChange(r, forward);
    if (received(kCount)) count.ReadChange(r, forward);
    if (received(kLoadout)) loadoutId.ReadChange(r, forward);
    if (received(kRemoved)) removed.ReadChange(r, forward);
    if (received(kStatus)) status.ReadChange(r, forward);
    if (received(kLaunchTask)) launchTask.ReadChange(r, forward);
    if (received(kLaunchTarget)) launchTarget.ReadChange(r, forward);
    if (received(kLaunchData)) launchData.ReadChange(r, forward);
    if (received(kLaunchState)) launchState.ReadChange(r, forward);
    if (received(kMission)) missionId.ReadChange(r, forward);
    // Drops replay marks, so values set by playback are not recorded as new changes.
    m_tracker.Clear(kReplay);
    return 0;
}

// Matches on both ids, since an entry id is looked up within one host's list.
PlaneRecRef* PlaneRecRefList::FindRef(std::uint16_t host, std::uint16_t entry)
{
    for (PlaneRecRef* p = First(); p; p = Next(p))
        if (p->hostId == host && p->entryId == entry) return p;
    return nullptr;
}

// ---- per-client change write ----

template <class Io>
void PlaneRecRef::ClientMembers(Io& io)
{
    // One list serves writer and reader, which keeps their order the same.
    io.Value(kHost, hostId);
    io.Value(kEntry, entryId);
    io.Value(kCount, count);
    io.Value(kLoadout, loadoutId);
    io.Value(kRemoved, removed);
    io.Value(kStatus, status);
    io.Value(kLaunchTask, launchTask);
    io.Value(kLaunchTarget, launchTarget);
    io.Value(kLaunchData, launchData);
    io.Value(kLaunchState, launchState);
    io.Value(kMission, missionId);
}

// The bitmap goes first so the reader knows which values follow, and the marks are cleared only
// after the values are out.
void PlaneRecRef::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void PlaneRecRef::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Without a readable bitmap no member is touched.
    if (!io.Bitmap()) return;
    ClientMembers(io);
}

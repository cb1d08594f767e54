// Ferry: aircraft set off whole for the target base when it can take them and they can reach it, fly
// half way under the mission, then take the base as host and land there.
#include "MISSION/FerryMission.h"

#include <string>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MPLR/GameEventSender.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/ClientDelta.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"

namespace {
using Rec = MissionUnitRec;

// An empty resource text counts as missing, so messages do not lose their wording.
std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }
}  // namespace

FerryMissionRec::FerryMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    targetBaseId.SetRaw(0);
    AttachDefaultParameters();
}

FerryMissionRec::FerryMissionRec(std::uint16_t code, const char* missionName, Side* owner, std::uint16_t targetBase)
    : MissionRec(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Ferry);
    // Of the flags the base constructor set, just weapons-free survives; the rest are replaced by
    // the ferry set.
    flags.SetRaw((flags & kWeaponsFree) | kFerryFlags);
    targetBaseId.SetRaw(targetBase);
    AttachDefaultParameters();
    // With no target types, a contact gets the priority of its category and not that of a target
    // match.
    targetTypes = 0;
    // Comes after the target base is set, because the text is built from it.
    BuildDescription();
}

void FerryMissionRec::BindTracker(TrackSet mask)
{
    MissionRec::BindTracker(mask);
    // The ferry's own member has a tracker apart from the base class's, and it is sized before the
    // member is bound to it.
    m_tracker.Reset(kFerryMembers);
    targetBaseId.Bind(&m_tracker, mask, kTargetBase);
}

void FerryMissionRec::RecordKindMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, kTargetBase)) targetBaseId.WriteChange(w);
}

bool FerryMissionRec::PlaybackKindMembers(ByteReader& r, bool forward)
{
    // Read under the received mark of the same member that RecordKindMembers tests for change; the
    // two must stay in step or the stream shifts.
    if (m_tracker.IsReceived(kTargetBase)) targetBaseId.ReadChange(r, forward);
    return r.ok();
}

void FerryMissionRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // Base changes go first, as ReadClientChanges expects them.
    MissionRec::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Value(kTargetBase, targetBaseId);
    // Cleared after writing, so the same change is not sent to these clients again.
    io.Clear(kTargetBase, kFerryMembers - 1);
}

void FerryMissionRec::ReadClientChanges(ByteReader& r)
{
    MissionRec::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    io.Value(kTargetBase, targetBaseId);
}

bool FerryMissionRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r)) return false;
    // Read into a local first, so a record that ends early leaves the target base as it was.
    const std::uint16_t base = r.u16();
    if (!r.ok()) return false;
    targetBaseId.SetRaw(base);
    return true;
}

void FerryMissionRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    w.u16(targetBaseId);
}

Unit* FerryMissionRec::TargetBase() const { return targetBaseId != 0 ? FindUnit(targetBaseId) : nullptr; }

// A server has the alert shown by its clients; other builds show it themselves.
void FerryMissionRec::PostStaffMessage(const std::string& text)
{
    if (missions::GetBuild() == missions::Build::Server) {
        SendStaffAlertToClients(text, SideId(), currentNetwork, staffcat::kAlways, 0);
        return;
    }
    ShowStaffAlert(text, currentNetwork, SideId(), 0, staffcat::kAlways, 0);
}

// Failing has a side effect: the staff message is posted on each failed call. The base must exist,
// be in the player's network and belong to the very same side, so an ally's base does not pass.
bool FerryMissionRec::IsValid()
{
    const Unit* base = TargetBase();
    if (base && IsInPlayerNetwork(targetBaseId) && base->sideId == SideId()) return true;
    PostStaffMessage(Text(kInvalidStartText, "Ferry mission ") + Name() + Text(kInvalidMiddleText, ": ") +
                     Text(kInvalidEndText, "The target base must be a friendly unit in your network."));
    return false;
}

void FerryMissionRec::BuildDescription()
{
    if (targetBaseId == 0) {
        description = Text(kNoBaseText, "Ferry: no target base");
        return;
    }
    std::string text = Text(kDescriptionText, "Ferry to ");
    // The base's name is cut to 31 characters.
    if (const Unit* base = TargetBase()) text += base->name.substr(0, 31);
    else text += Text(kNoBaseNameText, "(target base gone)");
    description = text;
}

void FerryMissionRec::ReturnAircraft(std::uint16_t unitId)
{
    if (Rec* rec = units.Find(unitId)) rec->task = Rec::kTaskReturnToBase;
}

// Tests whether the reference can go as a whole: host and entry exist, the status bits are
// complete, and the base has the room, the runway and lies within range. It changes nothing, so it
// can be asked again.
bool FerryMissionRec::MayFerry(const PlaneRecRef& ref)
{
    Unit* base = TargetBase();
    if (!base) return false;
    // A host that is a member of this mission inside a group moves with its group.
    const Rec* hostRec = units.Find(ref.hostId);
    if (hostRec && hostRec->groupId != 0) return false;
    Unit* host = FindUnit(ref.hostId);
    if (!host || ref.hostId == targetBaseId) return false;
    PlaneRecList* list = AircraftListOf(*host);
    const PlaneRec* entry = list ? list->Find(ref.entryId) : nullptr;
    // All five bits of 0x10F must be set; a single missing one keeps the aircraft at home.
    if (!entry || (ref.status & 0x10F) != 0x10F) return false;
    const AnnexPlane* cls = FindAnnexPlane(entry->classId);
    const std::uint32_t classFlags = cls ? cls->planeFlags : 0;
    // A reference is never split: an entry larger than the base's room stays.
    if (entry->count > base->GetFreeAircraftSpace(classFlags)) return false;
    if (base->GetAircraftCapacity(1, 0) < entry->GetRunwaySize()) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(host->location, base->location, rb);
    // Widened to 64 bits because a range of 524288 times 4096 already exceeds a signed 32-bit
    // number.
    if (static_cast<std::int64_t>(rb.range) > static_cast<std::int64_t>(entry->GetRange()) * 4096) return false;
    // A host that belongs to the target base's group counts as already there.
    return host->groupId != targetBaseId;
}

void FerryMissionRec::LaunchAircraft()
{
    if (flags & kLaunchHold) return;
    // Set before the base is looked up, so while the hold stands a missing base is reported once
    // and the launch is not repeated.
    flags.SetBits(kLaunchHold);
    if (!TargetBase()) {
        PostGameMessage("Ferry mission " + Name() + " can not complete because the target base does not exist.");
        return;
    }
    // References are picked first and launched afterwards, so launching cannot disturb the walk
    // over the list.
    std::vector<PlaneRecRef*> going;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        if (ref->launchState != PlaneRecRef::kIdle || !MayFerry(*ref)) continue;
        if ((ref->status & 0x10F) == 0x10F && (ref->status & 0x2000) == 0) going.push_back(ref);
    }
    for (PlaneRecRef* ref : going) LaunchPlanes(*ref, ref->count, static_cast<std::uint32_t>(GetAirGroupSize()));
}

// First leg: aircraft are sent to the midpoint towards the base and set waiting. Members that are
// not aircraft are handed back to no mission.
void FerryMissionRec::StepJoinMission(Unit& u, Rec& rec)
{
    if (!IsAir(u)) {
        if (side) side->operations.ReturnUnitToNoMission(Id(), u.GetId());
        return;
    }
    if (u.Flags() & Unit::kFlagPathPending) return;
    const double altitude = GetStandardAltitude(u, rec);
    // A unit that still has a path keeps it: it gets throttle and a maneuver event on its first
    // point, and the midpoint is left for a later step.
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    StartUnitEmissions(rec);
    Unit* base = TargetBase();
    if (!base) {
        ReleaseUnits();
        return;
    }
    // Set before the path is ordered, so later steps run StepAwaitTask and do not plan a second
    // midpoint.
    rec.task = Rec::kTaskAwaiting;
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, base->location, rb);
    LatLonPoint midpoint;
    // At a range of 819200 the point lies 409600 along the bearing to the base.
    NavMath::PointAtRangeBearing(rb.range / 2, midpoint, u.location, rb.bearing);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    auto* point = new PathPoint();
    point->SetLocation(midpoint);
    SetUnitPath(point, u.GetId());
}

// Second leg: while a path remains the unit flies on with a maneuver event on its first point.
// Once the path is used up, the base becomes the host and the landing is ordered.
void FerryMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    if (u.Flags() & Unit::kFlagPathPending) return;
    if (PathPoint* point = u.path.First()) {
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    StartUnitEmissions(rec);
    const double altitude = GetStandardAltitude(u, rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    if (u.TypeLetter() == 'A') {
        // The planes of the group land at the base as their new host.
        for (Rec* member = units.First(); member; member = MissionUnitRecList::Next(member)) {
            if (member->groupId != u.GetId()) continue;
            if (auto* plane = dynamic_cast<Plane*>(FindUnit(member->UnitId())); plane && plane->TypeLetter() == 'P')
                plane->homeBaseId = targetBaseId.Get();
        }
        ScheduleEvent(new AircraftActionEvent(u.GetId(), targetBaseId));
    } else if (u.TypeLetter() == 'P') {
        if (auto* plane = dynamic_cast<Plane*>(&u)) plane->homeBaseId = targetBaseId.Get();
        ScheduleEvent(new AircraftActionEvent(u.GetId(), targetBaseId));
    }
}

void FerryMissionRec::RefreshTargets(void*)
{
    // A mission whose units or aircraft are being edited is left alone, even if its base is gone.
    if (editUnits.Count() != 0 || editAircraft.Count() != 0) return;
    Unit* base = TargetBase();
    if (!base) {
        Disband();
        return;
    }
    // Members still assigned keep the mission alive until they are done.
    if (units.Count() != 0) return;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        const Unit* host = FindUnit(ref->hostId);
        // One existing host that is neither the base nor in its group means aircraft are still to
        // be moved, so the mission stays. With none left it disbands.
        if (ref->hostId != targetBaseId && host && host->groupId != targetBaseId) return;
    }
    Disband();
}

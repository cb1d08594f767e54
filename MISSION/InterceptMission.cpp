// Intercept: the mission's record and target list, its acceptance of units, its description, the end
// when its targets or members are gone, and the hand-back of aircraft references it never launches.
#include "MISSION/InterceptMission.h"

#include <string>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MPLR/GameEventSenderLeast.h"
#include "common/ClientDelta.h"
#include "gameui/PlayerMessages.h"
#include "gameui/ResourceLoader.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

InterceptMissionRec::InterceptMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    flags.SetRaw(kInterceptFlags);
    AttachDefaultParameters();
}

InterceptMissionRec::InterceptMissionRec(const char* missionName, std::vector<std::uint16_t>* given, Side* owner)
    : MissionRec(8, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Intercept);
    flags.SetRaw(kInterceptFlags);
    if (given)
        for (const std::uint16_t id : *given)
            if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
    targetTypes = 0;
    AttachDefaultParameters();
    Network* shown = GetCurrentNetwork();
    if (!shown || !given) return;
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t id : *given) {
        const Contact* contact = shown->FindContact(id);
        if (!contact || (contact->category & 0x800)) continue;
        kept.push_back(id);
        targetTypes = targetTypes | contact->category;
    }
    *given = kept;
}

void InterceptMissionRec::BindTracker(TrackSet mask)
{
    MissionRec::BindTracker(mask);
    m_tracker.Reset(kInterceptMembers);
    targets.Tracker().SetParent(&m_tracker, mask, kTargets);
    targets.ResetTracking(mask);
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) e->SetNewFlags(0);
}

void InterceptMissionRec::RecordKindMembers(ByteWriter& w)
{
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, kTargets)) targets.Record(w);
}

bool InterceptMissionRec::PlaybackKindMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(kTargets) && !targets.Playback(r, forward)) return false;
    return r.ok();
}

void InterceptMissionRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    MissionRec::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.List(kTargets, targets);
    io.Clear(kTargets, kInterceptMembers - 1);
}

void InterceptMissionRec::ReadClientChanges(ByteReader& r)
{
    MissionRec::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    io.List(kTargets, targets);
}

bool InterceptMissionRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r)) return false;
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, "intercept targets")) return false;
    std::vector<std::uint16_t> ids(n);
    for (auto& id : ids) id = r.u16();
    if (!r.ok()) return false;
    targets.RemoveAll();
    for (const std::uint16_t id : ids)
        if (!targets.Find(id)) targets.Insert(std::make_unique<IDRec>(id));
    return true;
}

void InterceptMissionRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    w.u16(static_cast<std::uint16_t>(targets.Count()));
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) w.u16(e->GetId());
}

std::vector<std::uint16_t> InterceptMissionRec::TargetIds() const
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

bool InterceptMissionRec::IsValid()
{
    if (units.Count() > 0) return true;
    const std::string text = Text(kInvalidStartText, "Intercept ") + Name() + Text(kInvalidMiddleText, ": ") +
                             Text(kInvalidEndText, "No units were assigned to this mission.");
    if (missions::GetBuild() == missions::Build::Server) SendStaffAlertToClients(text, SideId(), currentNetwork, staffcat::kAlways, 0);
    else ShowStaffAlert(text, currentNetwork, SideId(), 0, staffcat::kAlways, 0);
    return false;
}

bool InterceptMissionRec::AcceptsUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u || (targetTypes & 0x200C) == 0) return true;
    switch (u->TypeLetter()) {
    case 'B': case 'F': case 'G': case 'L': case 'S': case 'U': case 'g': return false;
    default: return true;
    }
}

void InterceptMissionRec::BuildDescription()
{
    Network* shown = GetCurrentNetwork();
    if (!shown) return;
    std::string text = Text(kDescriptionText, "Intercept: ");
    bool first = true;
    for (IDRec* e = targets.First(); e; e = IDRecList::Next(e)) {
        const Contact* contact = shown->FindContact(e->GetId());
        if (!contact) continue;
        if (!first) text += Text(kNextTargetText, ", ");
        text += contact->name.Get().substr(0, 31) + std::to_string(contact->contactNumber.Get());
        first = false;
    }
    description = text;
}

bool InterceptMissionRec::IsAttackableType(Contact& contact) { return targets.Find(contact.GetId()) != nullptr; }

void InterceptMissionRec::ReturnAircraft(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec || rec->task == Rec::kTaskReturnToBase) return;
    rec->task = Rec::kTaskReturnToBase;
    if (rec->homeMission > 2 && side) side->MoveUnitToMission(unitId, rec->homeMission, false);
}

void InterceptMissionRec::RefreshTargets(void* arg)
{
    if (editUnits.Count() != 0 || editAircraft.Count() != 0) return;
    if (units.Count() == 0) {
        Disband();
        return;
    }
    auto* network = static_cast<Network*>(arg);
    if (!network) return;
    for (const std::uint16_t id : TargetIds()) {
        const Contact* contact = network->FindContact(id);
        if ((contact && IsContactDestroyed(*contact)) || (!contact && !FindUnit(id))) targets.Erase(targets.Find(id));
    }
    if (targets.Count() == 0) Disband();
}

void InterceptMissionRec::LaunchAircraft()
{
    if (flags & kLaunchHold) return;
    flags.SetBits(kLaunchHold);
    while (PlaneRecRef* ref = aircraft.First()) {
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        PlaneRec* entry = list ? list->Find(ref->entryId) : nullptr;
        // A reference whose host or entry is gone still leaves, or the loop would never end.
        if (!entry || !side || Id() == OperationsManager::kNoMission) {
            aircraft.Erase(ref);
            continue;
        }
        entry->missionId = OperationsManager::kNoMission;
        side->operations.MovePlaneRecRef(ref->entryId, ref->hostId, Id(), OperationsManager::kNoMission);
        if (aircraft.First() == ref) aircraft.Erase(ref);  // the move found nothing to take
    }
}

/*
 * Turns references to parked aircraft entries into scheduled launch events. A reference is
 * resolved to its host and entry, the entry is split when part of it is wanted, station copies are
 * handed to the host's group, and then one event is scheduled for what the reference names. A
 * reference that fails on the way is skipped and the rest go on. Both the client and the local
 * path empty the caller's list.
 */
#include "MISSION/AircraftLaunchOrders.h"

#include <memory>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "common/ByteWriter.h"
#include "MISSION/PlaneRecRef.h"
#include "MPLR/Messages.h"
#include "gameui/Game2UI.h"

bool LaunchAircraftFromList(PlaneRecRefList& list, const StationRecord* station)
{
    if (missions::GetBuild() == missions::Build::Client) {
        // The server launches them; the list handed over is freed here.
        SendLaunchAircraft(mplr::LaunchBlock(list, station));
        list.RemoveAll();
        return true;
    }
    bool queued = false;
    for (PlaneRecRef* ref = list.First(); ref; ref = IDListOf<PlaneRecRef>::Next(ref)) {
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
        PlaneRec* entry = entries ? entries->Find(ref->entryId) : nullptr;
        if (!entry) continue;
        // With 2 wanted of an entry of 6, the split comes first and the entry is looked up again,
        // so the count, station and event below concern the 2 split off.
        if (ref->count < entry->count) {
            if (!entries->SplitPlaneRec(*ref, true, 0xFFFF)) continue;
            entry = entries->Find(ref->entryId);
            if (!entry) continue;
        }
        std::uint16_t groupSize = entry->count;
        Group* parent = host->groupId != 0 ? FindGroup(host->groupId) : nullptr;
        if (station && parent) {
            for (std::uint8_t k = 0; k < entry->count; ++k) {
                std::unique_ptr<StationRecord> copy = StationRecord::Create(station->kind);
                if (!copy) break;
                copy->CopyFrom(*station);
                copy->state = StationRecord::kLaunching;
                copy->SetId(host->GetId());
                // While the copy is in the launching state its id is the host's and its phase
                // carries the entry's id.
                copy->phase = entry->GetId();
                parent->airStations.Append(std::move(copy));
            }
            entry->SetStation(station);
            entry->SetMission(GetUnitMissionId(host->GetId()), true);
            groupSize = 0;
        }
        auto* launch = new LaunchAircraftEvent(host->GetId(), entry->GetId());
        launch->groupSize = groupSize;
        ScheduleEvent(launch);
        queued = true;
    }
    list.RemoveAll();
    return queued;
}

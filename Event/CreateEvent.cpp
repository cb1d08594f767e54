/*
 * Turns the one-byte type code at the head of a stored event into a new object of the matching
 * class. Write methods such as UnitAbortEvent's put that byte first and the matching Read starts
 * just after it, so a reader takes the byte, calls CreateEvent and then calls Read on the result.
 * The class chosen here decides how many bytes Read consumes and in what order: SensorOutEvent
 * takes time, unit id, value and a flag byte, while DeleteUnitEvent takes a 16-bit id and then the
 * time. A code mapped to the wrong class would therefore shift the reading of whatever follows in
 * the stream.
 */
#include "Event/CreateEvent.h"

#include <string>

#include "Arena/Components/CriticalEvent.h"
#include "Event/DamageEffectEvents.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/MessageEvents.h"
#include "Event/RemoteUnitEvents.h"
#include "Event/SpeedEvents.h"
#include "Event/UnitFateEvents.h"
#include "Event/AttackEvents.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/ReloadEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Event/WeaponAttackEvent.h"
#include "Event/SetTargetEvent.h"
#include "Event/BoardingEvent.h"
#include "Event/NewUnitEvent.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Arena/Formation/StationEvents.h"
#include "Event/TimeControlEvents.h"
#include "common/DiagnosticHandlers.h"
#include "scenario/VictoryTimerEvent.h"
#include "scenario/Weather.h"
#include "sensors/SensorStateEvent.h"
#include "Event/DataLinkEvents.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Event/FixNetworkEvent.h"
#include "Event/NetworkEngageCountEvent.h"
#include "sensors/CommStateEvent.h"
#include "sensors/NewContactEvent.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "Event/MissionEvents.h"
#include "MISSION/TankerEvent.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathRequestEvents.h"

// The caller owns the result and nothing is kept between calls. Null alone does not tell code 0
// from an unknown code, so a reader that treats them differently must look at the code itself.
std::unique_ptr<GameEvent> CreateEvent(std::uint8_t code)
{
    // The cast does not check the byte against the enumerators; a value without a case of its own
    // ends in the default branch.
    switch (static_cast<EventType>(code)) {
    case EventType::None: return nullptr;
    // Calling make_unique without arguments needs a constructor that can run with none, so a class
    // listed here must keep one. Default arguments serve as well: GroupCheckNetEvent starts with
    // group 0 and time 0 that way.
    case EventType::SetTimeCompression: return std::make_unique<SetTimeCompressionEvent>();
    case EventType::Alarm: return std::make_unique<AlarmEvent>();
    case EventType::TimesUp: return std::make_unique<TimesUpEvent>();
    case EventType::VictoryTimer: return std::make_unique<VictoryTimerEvent>();
    case EventType::WeatherCell: return std::make_unique<WeatherCellEvent>();
    // The default constructor leaves the time untouched, while the constructor taking an id stamps
    // the current game time. For an event from a stream, Read supplies both.
    case EventType::DeleteNetwork: return std::make_unique<DeleteNetworkEvent>();
    case EventType::FixNetwork: return std::make_unique<FixNetworkEvent>();
    case EventType::DropSonoBuoy: return std::make_unique<DropSonoBuoyEvent>();
    case EventType::DeleteUnit: return std::make_unique<DeleteUnitEvent>();
    case EventType::NewUnit: return std::make_unique<NewUnitEvent>();
    case EventType::Attack: return std::make_unique<AttackEvent>();
    case EventType::LaunchAttack: return std::make_unique<LaunchAttackEvent>();
    case EventType::Reload: return std::make_unique<ReloadEvent>();
    case EventType::ARMAttack: return std::make_unique<ARMAttackEvent>();
    case EventType::GunFire: return std::make_unique<GunFireEvent>();
    case EventType::DropTarget: return std::make_unique<DropTargetEvent>();
    case EventType::Fire: return std::make_unique<FireEvent>();
    case EventType::WeaponAttack: return std::make_unique<WeaponAttackEvent>();
    case EventType::Boarding: return std::make_unique<BoardingEvent>();
    case EventType::WeaponDetonation: return std::make_unique<WeaponDetonationEvent>();
    case EventType::CriticalDamage: return std::make_unique<CriticalDamageEvent>();
    case EventType::SetTarget: return std::make_unique<SetTargetEvent>();
    case EventType::GroupAxisEval: return std::make_unique<GroupAxisEvalEvent>();
    case EventType::Station: return std::make_unique<StationEvent>();
    case EventType::KeepStation: return std::make_unique<KeepStationEvent>();
    case EventType::StartResume: return std::make_unique<StartResumeEvent>();
    case EventType::StopFreeze: return std::make_unique<StopFreezeEvent>();
    // Two codes share one class and so one stream layout. GetType of that class returns
    // UnitDamageEffect, so an event read under the old code is written back under the newer one.
    case EventType::UnitDamageEffectOld:
    case EventType::UnitDamageEffect: return std::make_unique<UnitDamageEffectEvent>();
    case EventType::Critical: return std::make_unique<CriticalEvent>();
    case EventType::SpeedHit: return std::make_unique<SpeedHitEvent>();
    case EventType::SpeedRepair: return std::make_unique<SpeedRepairEvent>();
    // This class inherits Read and Write from UnitDamageEffectBase, as SpeedModifierEvent does.
    // Their stored fields look the same, and only the code tells which effect is meant.
    case EventType::SensorOut: return std::make_unique<SensorOutEvent>();
    case EventType::PayloadOut: return std::make_unique<PayloadOutEvent>();
    case EventType::ReadyAircraft: return std::make_unique<ReadyAircraftEvent>();
    case EventType::LaunchAircraft: return std::make_unique<LaunchAircraftEvent>();
    case EventType::LandAircraft: return std::make_unique<LandAircraftEvent>();
    case EventType::AircraftAction: return std::make_unique<AircraftActionEvent>();
    case EventType::SpeedModifier: return std::make_unique<SpeedModifierEvent>();
    case EventType::MaxSpeedModifier: return std::make_unique<MaxSpeedModifierEvent>();
    // Unlike the value-carrying effects, this one stores only time and unit id, so it must not be
    // swapped for a class built on UnitDamageEffectBase.
    case EventType::UnitAbort: return std::make_unique<UnitAbortEvent>();
    case EventType::UnitDamaged: return std::make_unique<UnitDamagedEvent>();
    case EventType::UnitDestroyed: return std::make_unique<UnitDestroyedEvent>();
    case EventType::UnitSetSide: return std::make_unique<UnitSetSideEvent>();
    case EventType::StaffNote: return std::make_unique<StaffNoteEvent>();
    case EventType::StaffMessage: return std::make_unique<StaffMessageEvent>();
    case EventType::NotificationMessage: return std::make_unique<NotificationMessageEvent>();
    case EventType::DamageModelMessage: return std::make_unique<DamageModelMessageEvent>();
    case EventType::UserSensorSet: return std::make_unique<UserSensorSetEvent>();
    case EventType::RemoteUnitUpdate: return std::make_unique<RemoteUnitUpdateEvent>();
    case EventType::SensorState: return std::make_unique<SensorStateEvent>();
    case EventType::GroupCheckNet: return std::make_unique<GroupCheckNetEvent>();
    case EventType::MergeNetwork: return std::make_unique<MergeNetworkEvent>();
    // The constructor sets a due time 300 seconds after the current sensor time; Read then
    // replaces it with the stored one.
    case EventType::NavigateSide: return std::make_unique<NavigateSideEvent>();
    case EventType::BroadcastNetwork: return std::make_unique<BroadcastNetworkEvent>();
    case EventType::TowedArrayStatus: return std::make_unique<TowedArrayStatusEvent>();
    case EventType::NewContact: return std::make_unique<NewContactEvent>();
    case EventType::NetworkEngageCount: return std::make_unique<NetworkEngageCountEvent>();
    case EventType::CommState: return std::make_unique<CommStateEvent>();
    case EventType::RequestNavigation: return std::make_unique<RequestNavigationEvent>();
    case EventType::ReturnPath: return std::make_unique<ReturnPathEvent>();
    case EventType::ProcessUnitPath: return std::make_unique<ProcessUnitPathEvent>();
    case EventType::SetSpeed: return std::make_unique<SetSpeedEvent>();
    case EventType::SetAlt: return std::make_unique<SetAltEvent>();
    case EventType::OSM: return std::make_unique<OSMEvent>();
    case EventType::MissionManeuver: return std::make_unique<MissionManeuverEvent>();
    case EventType::MissionAction: return std::make_unique<MissionActionEvent>();
    case EventType::Tanker: return std::make_unique<TankerEvent>();
    case EventType::UnderwayReplenishment: return std::make_unique<UnderwayReplenishmentEvent>();
    // Because of this default, a compiler will usually not warn about an enumerator that has no
    // case. A type added to EventType but forgotten here shows up only at run time, through the
    // report below.
    default: break;  // the other classes join as their subsystems are built
    }
    // The code is promoted to int for to_string, so the message shows a number, such as 200, and
    // not a character.
    ReportError("Attempted to create an event of unknown type: " + std::to_string(code) + "\n");
    return nullptr;
}

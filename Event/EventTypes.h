#pragma once
// The one-byte type codes of the game events, as they are stored in files, replay blocks and
// publications. Codes 0, 11, 23 to 59 and 65 have no class; never renumber or reuse a code.
#include <cstdint>

enum class EventType : std::uint8_t {
    None = 0,
    RequestNavigation = 1,
    NewContact = 2,
    SetTimeCompression = 3,
    ReturnPath = 4,
    MergeNetwork = 5,
    NewUnit = 6,
    ProcessUnitPath = 7,
    SensorState = 8,
    WeaponAttack = 9,
    Critical = 10,
    Attack = 12,
    LaunchAttack = 13,
    ReadyAircraft = 14,
    LaunchAircraft = 15,
    LandAircraft = 16,
    AircraftAction = 17,
    Reload = 18,
    Tanker = 19,
    ARMAttack = 20,
    UnderwayReplenishment = 21,
    TowedArrayStatus = 22,
    Station = 60,
    SetSpeed = 61,
    SetAlt = 62,
    OSM = 63,
    KeepStation = 64,
    GroupCheckNet = 66,
    DeleteUnit = 67,
    NavigateSide = 68,
    DropSonoBuoy = 69,
    Alarm = 70,
    MissionManeuver = 71,
    GunFire = 72,
    TimesUp = 73,
    VictoryTimer = 74,
    WeatherCell = 75,
    SetTarget = 76,
    DropTarget = 77,
    GroupAxisEval = 78,
    CommState = 79,
    DeleteNetwork = 80,
    FixNetwork = 81,
    StaffNote = 82,
    BroadcastNetwork = 83,
    MissionAction = 84,
    NetworkEngageCount = 85,
    UserSensorSet = 86,
    RemoteUnitUpdate = 87,
    StartResume = 88,
    StopFreeze = 89,
    Fire = 90,
    WeaponDetonation = 91,
    UnitDestroyed = 92,
    CriticalDamage = 93,
    SpeedHit = 94,
    SpeedRepair = 95,
    DamageModelMessage = 96,
    NotificationMessage = 97,
    UnitDamaged = 98,
    UnitDamageEffectOld = 99,  ///< read as UnitDamageEffect, never written
    UnitDamageEffect = 100,
    UnitAbort = 101,
    SensorOut = 102,
    PayloadOut = 103,
    SpeedModifier = 104,
    MaxSpeedModifier = 105,
    UnitSetSide = 106,
    Boarding = 107,
    StaffMessage = 108,
};

constexpr std::uint8_t kLastEventTypeCode = 108;
/// FindNext's "any type".
constexpr std::uint8_t kAnyEventType = 255;

constexpr std::uint8_t Code(EventType t) { return static_cast<std::uint8_t>(t); }

/// True for the codes that name an event class (whether or not this build can read it yet).
constexpr bool IsDefinedEventCode(std::uint8_t code)
{
    return code != 0 && code != 11 && !(code >= 23 && code <= 59) && code != 65 && code <= kLastEventTypeCode;
}

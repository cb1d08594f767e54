#pragma once
// The message type ids of the multiplayer protocol. Ids without a class (51, 52, 56, 65, 66, 0 and
// above 68) are invalid on the wire.
#include <cstdint>

enum class MessageType : std::uint32_t {
    SimCycleComplete = 1, Chat = 2, BeginSimulation = 3, ClientStatusChange = 4, GameEvent = 5,
    ClientAddEventToPathPoint = 6, NewPlayer = 7, ClientSetUnitPath = 8, RemovePlayer = 9, GameOver = 10,
    SetFormationSensorMode = 11, ClientSetFormationCommMode = 12, StaffMessage = 13, UnitGivenOrders = 14,
    RemoveUnitEvents = 15, DetachUnit = 16, ShipPatrolSet = 17, CreateMission = 18, DropContact = 19,
    MissionsEdited = 20, ClientAck = 21, AirStrike = 22, ReloadMount = 23, AddRefPoint = 24,
    LaunchReloadDialog = 25, Intercept = 26, GetBattlesets = 27, SelectScenario = 28, BeginScenario = 29,
    BattlesetList = 30, ScenarioSides = 31, SelectBattleset = 32, ClientControllerMode = 33,
    MarkContactHostile = 34, AddUnitToGroup = 35, LaunchAircraft = 36, ForceUnassigned = 37,
    ChangeUnitThreats = 38, SetThreatPoly = 39, SessionInfo = 40, CreateSession = 41, ClientJoinSession = 42,
    GetScenarioSides = 43, ServerAnnexes = 44, ShowUnitHit = 45, GISData = 46, SendAnnexChunk = 47,
    SendScenarioChunk = 48, SendUpdateChunk = 49, SessionPlayback = 50, Playback = 53, SaveGame = 54,
    AddSaveGame = 55, DeleteRefPoint = 57, MoveRefPoint = 58, MarkContactAsProbableKill = 59,
    ToggleBatteryRecharge = 60, ChangeFlagship = 61, CreateSonobuoyLeg = 62, SetRulesOfEngagement = 63,
    WeaponRetarget = 64, UnitSetSide = 67, Rename = 68,
};

constexpr std::uint32_t kHighestMessageType = 68;

/// Whether the id names a message class.
constexpr bool IsValidMessageType(std::uint32_t id)
{
    return id >= 1 && id <= kHighestMessageType && id != 51 && id != 52 && id != 56 && id != 65 && id != 66;
}

/// Types only the server sends: a client's copy is refused.
constexpr bool IsServerOnlyMessageType(std::uint32_t id)
{
    switch (id) {
    case 1: case 3: case 7: case 9: case 10: case 13: case 25: case 30: case 31: case 33: case 40: case 44:
    case 45: case 46: case 53: case 55: case 67:
        return true;
    default:
        return false;
    }
}

/// Types only clients send: the server never sends them, and a client refuses one that arrives.
constexpr bool IsClientOnlyMessageType(std::uint32_t id)
{
    switch (id) {
    case 5: case 6: case 8: case 11: case 12: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
    case 21: case 22: case 23: case 24: case 26: case 27: case 29: case 34: case 35: case 36: case 37: case 38:
    case 39: case 41: case 42: case 43: case 47: case 48: case 49: case 50: case 54: case 57: case 58: case 59:
    case 60: case 62: case 63: case 64: case 68:
        return true;
    default:
        return false;
    }
}

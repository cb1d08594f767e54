#pragma once
// The client program's way to the server for what its shared code would do to the world: the events it
// would queue, the queued events it would remove, and the dedicated orders. In the client each builds
// its message, posts it through the client's queue and frees it; every body also goes to a sink that
// tests read (without a client queue only the sink sees it).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameEvent;
class MessageBase;

/// A body the client sent (or would have, without a queue), oldest first.
struct SentBody {
    int type = 0;
    std::string body;
};
std::vector<SentBody> TakeSentBodies();
/// Posts the message to the client's session: false, nothing sent and the player told, when a block is
/// longer than its u16 length can say; false too when the send failed (the queue then disconnects).
/// Nothing goes while the server's world is being read (ReadingServersWorld).
bool SendClientMessage(const MessageBase& message);

/// While one lives, the client is reading the world the server sent (its start data, an update): what
/// the shared code does on the way (a boat's sensors as it takes its depth) is the server world's own
/// doing, not the player's order, and is not sent. Main thread only.
class ReadingServersWorld {
public:
    ReadingServersWorld();
    ~ReadingServersWorld();
    ReadingServersWorld(const ReadingServersWorld&) = delete;
    ReadingServersWorld& operator=(const ReadingServersWorld&) = delete;
    static bool Now();
};

/// Takes the event (null is ignored). An order event goes out as message 5 and is deleted; any other is
/// the world's own, so it is dropped and logged. Without a client queue an order event is kept for
/// `TakeSentGameEvents` instead.
void SendGameEvent(GameEvent* event);
/// The events kept since the last call, oldest first; the sender is empty afterwards.
std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents();
/// The types of the events dropped since the last call.
std::vector<std::uint8_t> TakeDroppedGameEventTypes();
/// The unit's queued events of that type (0: every type) are the server's to remove: message 15.
void SendRemoveUnitEvents(std::uint16_t unitId, std::uint8_t eventType);

class LatLonPoint;
class PathPoint;

// The client's forms of the shared commands that change the world (each sends after the command's
// own checks; nothing changes locally).
/// Message 8 with the chain from its first point (null: no path); the chain is freed here.
void SendClientSetUnitPath(PathPoint* path, std::uint16_t unitId);
/// Messages 24, 58 and 57: the server numbers a new point; moves and deletions name an existing,
/// unlocked point (the command checked).
void SendAddReferencePoint(std::uint16_t sideId, const LatLonPoint& at);
void SendMoveReferencePoint(std::uint16_t sideId, std::uint16_t pointId, const LatLonPoint& at);
void SendDeleteReferencePoint(std::uint16_t sideId, std::uint16_t pointId);
/// The own record with the compression asked for (0: pause); the server settles the session's.
void SendRequestedTimeCompression(std::uint16_t compression);
/// Message 6: the order event on the unit's path point (the caller keeps and frees the event); any
/// other event is dropped as `SendGameEvent` drops it.
void SendEventToPathPoint(std::uint16_t unitId, const PathPoint& point, const GameEvent& event);
/// A formation member's station order: a sensor state as message 11, a communication state as 12; any
/// other event is dropped as `SendGameEvent` drops it (the caller keeps and frees the event).
void SendStationEvent(std::uint16_t unitId, const GameEvent& event);
/// Message 50 for a playback control button (the session's command index: back step, reverse, rewind,
/// forward step, play, fast forward, pause): direction 0 forward / 1 back, mode 1 step, 2 play, 3 fast,
/// 0 stop. The eighth button (end) is the client's own and sends nothing.
void SendSessionPlayback(int command);
/// Message 35 (the command checked the two units); the station is copied.
class StationRecord;
void SendAddUnitToGroup(const StationRecord* station, std::uint16_t groupId, std::uint16_t unitId);

struct MissionSettings;
/// A client's new mission (18): targeted with a target, zoned without; the world is left as it is.
void SendCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode, const MissionSettings& settings,
                       std::uint16_t targetId, const std::vector<std::uint16_t>& unitIds);
void SendCreateZonedMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode,
                            const MissionSettings& settings, const std::vector<std::uint16_t>& unitIds);
/// An air strike of the chosen aircraft on the targets (22); nothing when either list is empty.
void SendAirStrike(std::uint16_t sideId, const std::vector<std::uint16_t>& targets, const std::vector<std::uint16_t>& aircraft);
/// The side's missions as the player edited them (20).
void SendMissionsEdited(std::uint16_t sideId);
/// The unit and the further ones leave their missions (37).
void SendForceUnassigned(std::uint16_t sideId, std::uint16_t unitId, const std::vector<std::uint16_t>& others);
/// A weapon in flight takes the attack's target position (64).
void SendWeaponRetarget(std::uint16_t a, std::uint16_t b, const LatLonPoint& at);
/// One changed line of the reload dialog (23): `change` into mount A (receiver) from B's magazine, or
/// out of A into it when negative; the server books and runs the transfer.
void SendReloadMount(std::int16_t change, std::uint16_t mountA, std::uint16_t entryA, std::uint16_t unitA, std::uint16_t mountB,
                     std::uint16_t entryB, std::uint16_t unitB, bool aIsMagazine);
/// The client's save (54): the server saves the session's game under its own name. A name typed in the
/// save dialog is kept as the last save name; the direct save (no name) is the controller's only.
void SendSaveGame(const std::string& typedName);
/// The name last typed into the client's save dialog (empty when none).
std::string LastSaveName();
/// This client's player watches without a side: its own record carries 0x10 (false while the server
/// has not listed it, and without a client queue).
bool IsLocalSpectator();
/// The threat dialog's client sender: 38 for a unit that exists, 39 with the outline.
struct ThreatDialogSender;
ThreatDialogSender ClientThreatDialogSender();

/// A staff alert the server hands to the clients of a side or network: sent through the staff alert
/// route when one is set (the server build), else kept, like the events.
struct SentStaffAlert {
    std::string text;
    std::uint16_t sideId = 0, networkId = 0, category = 0;
    std::uint32_t value = 0;
};
void SendStaffAlertToClients(const std::string& text, std::uint16_t sideId, std::uint16_t networkId,
                             std::uint16_t category, std::uint32_t value);
std::vector<SentStaffAlert> TakeSentStaffAlerts();

/// A unit taken over changes side: the server tells the calling thread's session (message 67: the unit,
/// its new side, the mission it joins); elsewhere the change is kept for whoever takes it.
struct SentSideChange {
    std::uint16_t unitId = 0;
    std::int16_t sideId = 0;
    std::uint16_t missionId = 0;
};
/// A hit unit: the server tells the calling thread's session (message 45, the unit id) and true; elsewhere
/// false, and the caller marks its own maps.
bool SendUnitHitToClients(std::uint16_t unitId);
void SendUnitSetSideToClients(std::uint16_t unitId, std::int16_t sideId, std::uint16_t missionId);
/// The hosted game's time is up: the server tells the calling thread's session (message 10) and true;
/// elsewhere false, and the caller shows the results itself.
bool SendGameOverToClients();
std::vector<SentSideChange> TakeSentSideChanges();

/// A client's patrol choice for the edited group member (message 17, and kept): the editor's axis, the
/// member's sector bearings, the chosen station kind, the sector ranges and the member (0: the side's
/// current unit, the member the formation editor shows).
struct SentShipPatrolSet {
    std::uint16_t axis = 0;
    std::int32_t innerBearing = 0, outerBearing = 0;
    std::uint8_t kind = 0;
    std::int32_t innerRange = 0, outerRange = 0;
    std::uint16_t memberId = 0;
};
void SendShipPatrolSet(const SentShipPatrolSet& message);
std::vector<SentShipPatrolSet> TakeSentShipPatrolSets();

/// A client's order that a plane leave its group (message 16; the server detaches it), kept too.
struct SentGroupDetach {
    std::uint16_t unitId = 0, groupId = 0;
};
void SendGroupDetach(std::uint16_t unitId, std::uint16_t groupId);
std::vector<SentGroupDetach> TakeSentGroupDetaches();

/// A client's launch (message 36's block: the aircraft list, the station's kind byte, 0 for none, and the
/// station), sent as message 36 and kept.
void SendLaunchAircraft(std::string block);
std::vector<std::string> TakeSentLaunches();

/// A client's intercept order (message 26's block: the interceptor ids, then the target ids, each list a
/// u16 count and the ids) for the player's side, sent as message 26 and kept.
struct SentIntercept {
    std::uint16_t sideId = 0;
    std::string block;
};
void SendIntercept(std::uint16_t sideId, std::string block);
std::vector<SentIntercept> TakeSentIntercepts();

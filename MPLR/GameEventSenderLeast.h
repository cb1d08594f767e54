#pragma once
// Least form of the multiplayer client's way to the server for game events: the unit code of the client
// program hands over the events it would otherwise queue. Until the client's message layer exists the
// events are kept, in order, for whoever takes them (that layer, or a test).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameEvent;

/// Takes the event (null is ignored).
void SendGameEvent(GameEvent* event);
/// The events sent since the last call, oldest first; the sender is empty afterwards.
std::vector<std::unique_ptr<GameEvent>> TakeSentGameEvents();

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
std::vector<SentSideChange> TakeSentSideChanges();

/// A client's patrol choice for the edited group member (kept, like the events): the editor's axis,
/// the member's two sector bearings and the chosen station kind.
struct SentShipPatrolSet {
    std::uint16_t axis = 0;
    std::int32_t innerBearing = 0, outerBearing = 0;
    std::uint8_t kind = 0;
};
void SendShipPatrolSet(const SentShipPatrolSet& message);
std::vector<SentShipPatrolSet> TakeSentShipPatrolSets();

/// A client's order that a plane leave its group (the server detaches it; kept, like the events).
struct SentGroupDetach {
    std::uint16_t unitId = 0, groupId = 0;
};
void SendGroupDetach(std::uint16_t unitId, std::uint16_t groupId);
std::vector<SentGroupDetach> TakeSentGroupDetaches();

/// A client's launch (message 36's block: the aircraft list, the station's kind byte, 0 for none, and the
/// station), kept like the events.
void SendLaunchAircraft(std::string block);
std::vector<std::string> TakeSentLaunches();

/// A client's intercept order (message 26's block: the interceptor ids, then the target ids, each list a
/// u16 count and the ids) for the player's side, kept like the events.
struct SentIntercept {
    std::uint16_t sideId = 0;
    std::string block;
};
void SendIntercept(std::uint16_t sideId, std::string block);
std::vector<SentIntercept> TakeSentIntercepts();

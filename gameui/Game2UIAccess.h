#pragma once
// The windows' way into the world: lookups by 16-bit id, the player's view (side, network, Show All),
// the control pre-checks of the order dialogs with their refusals, and the small commands that act on
// the selected unit or contact. Every call reads the world anew; none keeps a pointer across calls.
// Refusals are one message-log line each, posted once; a refused command queues nothing.
#include <cstdint>
#include <vector>

#include "gameui/Game2UI.h"

class Contact;
class Side;
class Sub;
class ThreatManager;

/// The unit's side; null when the unit or its side is missing.
Side* GetUnitSide(std::uint16_t unitId);
/// The player's current side id, 0 when there is none.
std::uint16_t GetPlayerSideId();
bool UnitExists(std::uint16_t unitId);
/// The side's threat manager (side 0 = the player's); null when the side is missing.
ThreatManager* GetThreatManager(std::uint16_t sideId);
/// The unit is the current unit of its side's operations manager.
bool IsSideCurrentUnit(std::uint16_t unitId);
/// Zeroes the 32 bytes; a unit of the player's network gives its name (31 characters at most), any
/// other id the current network's contact's name. True when a name was written.
bool GetUnitNameForPlayer(std::uint16_t id, char (&name)[32]);
/// Side relations of the ordered pair; without a world the program stops (a caller's fault).
bool AreFriendly(std::uint16_t sideA, std::uint16_t sideB);
bool AreHostile(std::uint16_t sideA, std::uint16_t sideB);
/// In the player's network, or a contact of the current network whose class is identified.
bool IsKnownToPlayer(std::uint16_t id);

// Pre-checks of the order dialogs, for the selected unit: true when the order may be given, else the
// refusal is posted.
bool CanEditFormation();
bool CanSetSpeed();
bool CanNavigate();

/// Detaches a controlled member from its group (refusals: non-unit, group itself, control, no group).
void OrderDetachUnit(std::uint16_t unitId);
/// Starts or stops the selected conventional submarine's battery recharge.
void ToggleBatteryRecharge();
/// The same for that submarine, the caller having checked who orders it: the lines to tell the player,
/// or none with the refusal set (a nuclear boat).
std::vector<const char*> ToggleBatteryRecharge(Sub& sub, const char*& refusal);
/// The selected aircraft drops its load above its light-load limit / all of it.
void JettisonExcessLoad();
void JettisonAllLoad();
/// Queues the unit's removal now; only for a unit the player controls.
void DeleteUnit(std::uint16_t unitId);

// Contacts of a network, the selected id or the selection.
/// Drops the network's contact with the selected id, posting which.
void DropContactTrack(std::uint16_t networkId);
/// Adds the selected id to the selection; unidentified contacts of it are designated hostile, for
/// identified ones every member of the network on another, not friendly side turns hostile to theirs.
void DeclareContactsHostile(std::uint16_t networkId);
/// The same for the listed contact ids (the server's form: a client names them).
void DeclareContactsHostile(std::uint16_t networkId, const std::vector<std::uint16_t>& ids);
/// The network's contact with the selected id is known to have stopped.
void MarkContactStopped(std::uint16_t networkId);
/// Once only: the contact is designated hostile (drawn with the hostile symbol whatever its side).
void MarkContactHostile(Contact& contact);

// Keeping the view and the selection in step with the side.
/// Units of the player's side outside the shown network are offered to it (forced), every group's data
/// block is brought up to date and the screen refreshed; after the side or network changed or a load.
void RefreshPlayerSideView();
/// The world's part of it, without the screen (a hosted game on the server has none).
void OfferSideUnitsToShownNetwork();
/// With a map window open: no reference point stays selected (the side choice changed).
void ClearMapSelection();
/// The edited path or zone outline goes; no zone is being edited.
void ClearPathEditSelection();

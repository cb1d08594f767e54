#pragma once
// The bridge from unit events to the sides' victory bookkeeping: damage and destruction, bulk losses,
// attacks on friends and neutrals, the periodic check and the question when all the player's units are
// gone.
#include <cstdint>

#include "Arena/GameDateTime.h"

class ReferencePoint;
class Unit;
class VictoryManager;

/// Every side's manager looks at the damaged or destroyed unit; then the all-units-lost question.
void CheckVictoryConditions(Unit& unit);
/// The periodic check (no unit): every side's manager, then the all-units-lost question.
void CheckVictoryConditions(Unit* unit);
/// An old scenario's unit (before 3.9.0.0): its name is refreshed in every side's tree.
void RegisterUnitForVictory(Unit& unit);
/// How many checks and registrations ran (tests).
unsigned VictoryChecks();
unsigned VictoryRegistrations();

/// A bulk loss: count units of one class and letter that belonged to lostSide. Count 0 does nothing.
void CheckVictoryConditions2(std::uint16_t classId, std::uint16_t lostSide, char letter, std::uint32_t count);
/// The firing side's unit (firerId; 0 unknown) hit a friendly unit.
void RecordFriendlyFire(std::uint16_t sideId, std::uint16_t targetId, std::uint16_t firerId = 0);
/// The firing side's unit attacked a neutral one; weaponClassId 0 for an attack without a weapon unit;
/// flag: the victim's side regards the firing side as hostile.
void RecordNeutralAttack(std::uint16_t sideId, std::uint16_t targetId, std::uint16_t firerId = 0,
                         std::uint16_t weaponClassId = 0, std::uint8_t flag = 0);
struct VictoryRecorderCounts {
    std::uint32_t weaponsSpent = 0;
    unsigned reports = 0, friendlyFire = 0, neutralAttacks = 0;
};
/// Tallies of the calls above (tests).
VictoryRecorderCounts& VictoryRecorders();

/// The side's manager; null (reported) without a world or such a side.
VictoryManager* GetVictoryManager(std::uint16_t sideId);
/// Asks once per program run, when none of the player's units is left, whether to go on.
void AskContinueAfterAllUnitsLost();
/// Tests: the question may be asked again.
void ResetAllUnitsLostQuestion();

/// The unit's size class from its radar signature on the beam: 16, 8, 4, 2 or 1; 0 for no such unit.
std::uint8_t GetSignatureClass(std::uint16_t unitId);
/// The calendar stamp of a game time: the world's start date advanced by it (the epoch without a world).
GameDateTime GameTimeToDateStamp(std::uint32_t gameTime);
/// The player's side's reference point the program has selected; null without world, side or point.
ReferencePoint* GetSelectedReferencePoint();

/// The entry's station copy goes and every queued launch of that entry from the host is taken out.
void CancelAircraftLaunch(std::uint16_t hostId, std::uint16_t entryId);
/// A unit's launches not yet flown are called off (a group: its members', then its air stations):
/// launching entries cancelled, aircraft waiting to appear put back aboard. A put-back finding its
/// entry full (255 aircraft) forms a new entry of one.
void AbortPendingLaunches(std::uint16_t unitId);

#pragma once
// Free functions through which unit, sensor, weapon, mission and interface code reach the world of the
// running game (the current session's Arena) without holding a pointer to it, and the stream form of
// event lists. Nothing here should be called while no world exists; lookups then answer none.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"
#include "common/ListOf.h"

class Arena;
class GameEvent;
class Network;
class RandomGen;
class Unit;
struct StartDate;
class Side;

/// The current session's world, or null.
Arena* CurrentWorld();

Unit* FindUnit(std::uint16_t unitId);
/// The world's ships and aircraft take their class records from the database lists again (none when
/// the record is gone): after the editor replaced the lists or deleted an entry.
void RefindUnitDatabaseRecords();
Network* FindNetwork(std::uint16_t networkId);
/// The network the world holds as the player's current one, or null.
Network* GetCurrentNetwork();
/// With a network: its id becomes the current network id. With null: the network of the player
/// side's current unit, 0 when there is none.
void SetCurrentNetwork(Network* network);
Side* FindSide(std::uint16_t sideId);
/// The player's side, null without one.
Side* GetCurrentSide();
/// The side's name, null when there is no such side.
const char* GetSideName(std::uint16_t sideId);
/// The world's generator, null when no session exists.
RandomGen* GetArenaRandomGen();
/// 0..n-1 from the world's generator: one 32-bit draw times 2^-32 times n, truncated; 0 for n = 0 or
/// without a world.
std::uint16_t RandomRoll(std::uint16_t n);

/// Hands the event to the world's queue with recording on; without a world the event is deleted.
void ScheduleEvent(GameEvent* event);
/// Takes a queued event out of the world's queue with recording on; the caller deletes it.
void CancelEvent(GameEvent* event);
/// Next queued event after `previous` (from the head when null) of that type; 255 = any.
GameEvent* FindNextEvent(GameEvent* previous, std::uint8_t type);
/// Next queued event of that type after `previous` whose unit id is `unitId`.
GameEvent* FindNextUnitEvent(std::uint8_t type, GameEvent* previous, std::uint16_t unitId);
/// Removes and deletes the unit's queued events of that type (0: every type), recorded.
void RemoveUnitEvents(std::uint8_t type, std::uint16_t unitId);
/// Whether a unit-destroyed event (92) for the unit is queued.
bool HasUnitEventOfType92(std::uint16_t unitId);
/// The world's clock-offset word and its game date and time (month 1-12); false without a world.
bool GetGameDateTime(StartDate& out);
/// Appends a copy of every event of `from` that can be copied to `to`; a null list is a program error.
void CopyEventList(const ListOf<GameEvent>* from, ListOf<GameEvent>* to);

/// u16 count, then each event's Write in list order; more than 65535 events fail the writer.
bool WriteEventList(const ListOf<GameEvent>& list, ByteWriter& w);
/// u16 count, then per event its type byte and fields, appended to `list` in stream order. A
/// SetTimeCompressionEvent is dropped, and so is a FixNetworkEvent while a scenario file is read. A
/// truncated event, an unknown type or a count beyond the bytes present refuses the list whole: false,
/// nothing appended, `r` failed.
bool ReadEventList(ByteReader& r, ListOf<GameEvent>& list, const FormatVersion& fileVersion, bool readingScenario);
/// As above with the current session's file version and file mode.
bool ReadEventList(ByteReader& r, ListOf<GameEvent>& list);

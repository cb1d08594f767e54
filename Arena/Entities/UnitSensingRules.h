#pragma once
// The small rules of a sensing step, shared by the sensing and link code and by the tests.
#include <cstdint>
#include <memory>

class Contact;
class DetectionAttempt;
class ECMRec;
class GameEvent;
class Unit;

namespace sensing {
/// The session's realism option word for a unit of a player side, 0 for any other unit.
std::uint16_t RealismOptions(const Unit& u);
/// Whole side ids are compared (side 1 and side 257 are two sides).
bool SameSide(const Unit& a, const Unit& b);
/// Side friendship; a missing side manager (no world) is fatal.
bool AreFriendly(std::uint16_t a, std::uint16_t b);
/// What a sensing step of A against B does while B lies beyond every range gate of the step and the step
/// has no range-free work: a usable facility identified again once its contact has aged (the pairwise
/// pass's freshness-only path).
void RefreshKnown(Unit& a, Unit& b);
/// A network's contact of a usable facility, identified no longer ago than the step's refresh age at
/// game time `now`: no unit of that network identifies the facility again.
bool KnownStillFresh(const Contact* c, std::uint32_t now);
/// A report of B as it is, made without a detection attempt (the realism option that reveals all).
std::unique_ptr<Contact> PerfectReport(Unit& b);
/// Sensor capability bits that can find the target's kind.
std::uint32_t TargetMask(Unit& target);
/// The jammer reaches the attempt's range and a band one of the unit's sensors searches.
bool JammingReaches(const ECMRec& rec, Unit& a, DetectionAttempt& at);

/// The program sensing and links run in, chosen once at start-up (the game by default). The game and
/// the server queue the events they raise (the server in the world of the calling thread's session);
/// the multiplayer client sends them to the server instead and leaves a destroyed unit's network
/// bookkeeping to the server.
enum class Build { Game, Server, Client };
void SetBuild(Build build);
Build GetBuild();
/// An event raised by sensing or links: queued with recording, or sent to the server by the client.
void RaiseEvent(GameEvent* event);
}  // namespace sensing

/// Installs the unit model's data-link check and the submarine's sensor orders as real events.
void InstallUnitSensingHooks();

#pragma once
// The small rules of a sensing step, shared by the sensing and link code and by the tests.
#include <cstdint>

class DetectionAttempt;
class ECMRec;
class Unit;

namespace sensing {
/// The session's realism option word for a unit of a player side, 0 for any other unit.
std::uint16_t RealismOptions(const Unit& u);
/// Whole side ids are compared (side 1 and side 257 are two sides).
bool SameSide(const Unit& a, const Unit& b);
/// Side friendship; a missing side manager (no world) is fatal.
bool AreFriendly(std::uint16_t a, std::uint16_t b);
/// Sensor capability bits that can find the target's kind.
std::uint32_t TargetMask(Unit& target);
/// The jammer reaches the attempt's range and a band one of the unit's sensors searches.
bool JammingReaches(const ECMRec& rec, Unit& a, DetectionAttempt& at);
}  // namespace sensing

/// Installs the unit model's data-link check and the submarine's sensor orders as real events.
void InstallUnitSensingHooks();

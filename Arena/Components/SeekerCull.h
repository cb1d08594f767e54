#pragma once
// The seeker's cheap first look at a candidate: one further north or south than the seeker's longest
// reach cannot be within it, whatever its altitude band, so the search skips it before the range is
// worked out.
#include <cstdint>

class Unit;
class Weapon;

/// Latitude difference (map units) beyond which the searching weapon's seeker cannot reach a
/// candidate; 0 when every candidate must be looked at (no sensors, a sonobuoy, a seeker that hears
/// jammers, a straight-running or wake-following torpedo: these act on candidates out of reach).
std::int64_t SeekerCullLatitude(const Weapon& weapon);
/// The candidate lies beyond `cull` (as SeekerCullLatitude answers) of the weapon.
bool BeyondSeekerCull(const Weapon& weapon, const Unit& candidate, std::int64_t cull);

#pragma once
// A generated platform database of any size for the editor's tools and their benchmarks: every one of
// the sixteen lists holds `records` entries (ids 1 to records) whose references all resolve, with
// repeated and shared references, sensor and weapon warheads (chains of carried weapons two deep),
// and countries with classes and units in service over the years 1950 to 2030.
#include <cstdint>

namespace annexdata {

/// Resets the database lists, then fills them. `records` from 1 to 65535.
void FillGeneratedAnnexes(std::uint16_t records);

}  // namespace annexdata

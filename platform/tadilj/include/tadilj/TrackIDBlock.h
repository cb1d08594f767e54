#pragma once
// The one walk over a block of track numbers that units, networks and new aircraft share.
#include <cstdint>
#include <set>

namespace TADIL_J {

/// The lowest number from first to last that is not in used; 0 when the block is empty (a limit is 0),
/// reversed (first above last) or full.
unsigned FirstFreeTrackNumber(unsigned first, unsigned last, const std::set<std::uint32_t>& used);

}  // namespace TADIL_J

#pragma once
// Rings of a nuclear or blast burst the maps show for a few seconds of real time. The map display
// takes them from here; until it draws them they are only kept.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"

struct NukeRing {
    LatLonPoint centre;
    std::int32_t radius = 0;  ///< range units
    std::int32_t colour = 0;  ///< colour code 48..54
    int ring = 0;             ///< 0 sub kill .. 6 maximum range
    int seconds = 0;          ///< real seconds shown
};

namespace NukePoly {
void AddRing(const LatLonPoint& centre, std::int32_t radius, std::int32_t colour, int ring, int seconds);
/// The rings added and not yet cleared, oldest first.
const std::vector<NukeRing>& Rings();
void Clear();
}  // namespace NukePoly

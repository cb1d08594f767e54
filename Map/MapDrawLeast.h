#pragma once
// Least form of the map markers' drawing: a point of interest is drawn as a map point in its colour
// until the map markers give each symbol its shape.
#include <cstdint>

#include "Math/XYPoint.h"

namespace MapDraw {
/// Symbol `symbol` at a map-plane point on the main map; nothing without a main map window.
void DrawPointOfInterest(int symbol, const XYPoint& at, std::int32_t colour);
}  // namespace MapDraw

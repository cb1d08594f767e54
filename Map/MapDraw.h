#pragma once
// Markers and range shapes drawn over the map by the map windows: point-of-interest markers (selection
// boxes, path point and leg marks, crosses, octagons, a star), range rings and arcs, range sectors, and
// the two lat/lon helpers they use. All draw with the window's line operation, clipped to its client
// area, between the display's map-draw calls.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYPoint.h"

class Map_Window;

namespace MapDraw {
inline constexpr std::int32_t kStarColour = 26;
inline constexpr std::int32_t kRingStep = 3686400;  ///< 15 degrees

/// Marker size s from the window's units per pixel: 6, 4, 3, 2 or 1.
int MarkerSize(std::int32_t unitsPerPixel);

/// Marker `directive` at a map-plane position on `window` (0 selection boxes, 2 cross, 3 small octagon,
/// 4 triangle, 5 large octagon, 6 star; in the editor builds 7, the marked rectangle, where the
/// position is not used); other directives post a message and draw nothing.
void DrawPointOfInterest(int directive, Map_Window* window, std::int32_t colour, const XYPoint& at);
/// The same on the map window being drawn; nothing without one.
void DrawPointOfInterest(int directive, const XYPoint& at, std::int32_t colour);
/// A square outline of half size `half` around a screen point.
void DrawBox(int x, int y, int half, Map_Window& window, std::int32_t colour);

struct RingResult {
    std::int32_t range = 0;
    std::int32_t endBearing = 0;
};
/// A circle, or with `radials` and different bearings an arc with its two radial lines, in 15-degree
/// chords; chords with one end off the map are moved across the date line, with both ends off not drawn.
RingResult DrawRangeRing(Map_Window& window, std::int32_t startBearing, std::int32_t endBearing, std::int32_t range,
                         std::int32_t colour, bool radials, const XYPoint& centre);
RingResult DrawUnitRangeRing(Map_Window& window, std::uint16_t unitId, std::int32_t range);
/// A ring sector between two ranges.
void DrawRangeSector(Map_Window& window, std::int32_t colour, const XYPoint& centre, std::int32_t rangeA,
                     std::int32_t startBearing, std::int32_t rangeB, std::int32_t endBearing);
void DrawUnitRangeSector(Map_Window& window, std::uint16_t unitId, std::int32_t colour, std::int32_t rangeA,
                         std::int32_t startBearing, std::int32_t rangeB, std::int32_t endBearing);
}  // namespace MapDraw

/// The editors' marked rectangle (latitude/longitude corners): the last selection box, or the area
/// an area condition shows. Both corners equal: nothing marked.
Q7Rect& MarkedRectangle();
/// Whether the marked rectangle spans anything worth drawing.
bool HasMarkedRectangle();

/// Exchanges the corners when `west` lies east of `east` the shorter way (or exactly opposite); true then.
bool SortCornersWestToEast(LatLonPoint& east, LatLonPoint& west);
/// Whether the segment is to be drawn: both ends on the map yes, both off no; with one off, that one's
/// longitude may move by 360 degrees so the segment crosses the date line instead of the whole map.
bool MakeSegmentDrawable(LatLonPoint& a, LatLonPoint& b);

#pragma once
// What the left button does on a map, by command mode: picks (unit, path point, reference point), the
// selection box, adding path and polygon points, placing, moving and deleting reference points, firing
// at a spot, and dragging path points with rubber-band lines.
#include <cstdint>

#include "Math/XYPoint.h"
#include "Math/XYRect.h"

struct UI_EVENT;
class Map_Window;
class PathPoint;
struct MapRect;

/// Runs a mouse event on the map; true when the map took it (the kit's handler is not wanted).
bool MapMouseCommand(UI_EVENT& event, Map_Window& window);

/// The map-plane rectangle as a latitude/longitude box of the player's side; false without a projection.
bool MapBoxOf(const XYRect& rect, MapRect& out);
/// Two map-plane points lie within n/10 of five pixels of each other (10: 5 pixels, 20: 10 pixels).
bool MapPointsClose(int tenths, const Map_Window& window, const XYPoint& a, const XYPoint& b);
/// Where the point stands in the edited path (0 first); -1 for none, or without an edited path.
int IndexOfPathPoint(const PathPoint* point);
/// The point `index` steps after `first`; null past the end or for a negative index.
PathPoint* PathPointAt(PathPoint* first, int index);

/// The rubber band of a dragged path point: its kind (0 none; 1 move an inner point, 2 insert into a leg,
/// 3 insert into the leg from the unit, 4 move the last point), its anchor and the pointer.
struct RubberBand {
    int kind = 0;
    PathPoint* anchor = nullptr;
    int x = 0, y = 0;
};
const RubberBand& CurrentRubberBand();

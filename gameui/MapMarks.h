#pragma once
// Marks the simulation and the threat-zone layer put on the map windows: a point of interest on the
// main map, or the star on every map window where the player sees a unit or contact. A mark is drawn
// by the windows' next redraw (never inside an event) and shows for one redraw period.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"
#include "gameui/Game2UI.h"

class Map_Window;

struct MapMark {
    LatLonPoint at;
    int symbol = 0;          ///< 5 point of interest, 6 star
    bool mainMapOnly = false;
    std::uint32_t madeAt_s = 0;  ///< game time the mark was made
};

/// Marks still to be shown (made within the last redraw period).
const std::vector<MapMark>& PendingMapMarks();
void ClearMapMarks();
/// Draws the pending marks meant for the window (called at the end of its redraw).
void DrawMapMarks(Map_Window& window);

/*
 * Draws each point of interest as a plain map point, ignoring its symbol number.
 */
#include "Map/MapDrawLeast.h"

#include "Map/MainMapPen.h"

void MapDraw::DrawPointOfInterest(int, const XYPoint& at, std::int32_t colour) { DrawMapPoint(at, colour); }

#include "Map/MainMapPen.h"

#include <cmath>

#include "Map/Map.h"

namespace {
// Drawn on by the UI thread only, under the global UI lock.
IMainMapPen* gPen = nullptr;
}  // namespace

void SetMainMapPen(IMainMapPen* pen) { gPen = pen; }
bool MainMapWindowExists() { return gPen != nullptr; }

void MainMapMoveTo(const XYPoint& p) {
    if (gPen) gPen->MoveTo(p);
}
void MapLineTo(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->LineTo(p, colour);
}
void MainMapLineTo(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->LineTo(p, colour);
}
void DrawMapPoint(const XYPoint& p, std::int32_t colour) {
    if (gPen) gPen->DrawPoint(p, colour);
}

namespace {
constexpr int kMaxSplits = 8;  // 256 pieces at most: enough for any edge on screen

void DrawPiece(const MapProjection& projection, const LatLonPoint& g0, const XYPoint& m0, const LatLonPoint& g1,
               const XYPoint& m1, std::int32_t colour, int depth) {
    if (depth < kMaxSplits) {
        LatLonPoint gm;
        LatLonPoint::Midpoint(g0, gm, g1);
        XYPoint mm;
        projection.LatLon_to_XY(gm, mm);
        const double dx1 = double(mm.x) - m0.x, dy1 = double(mm.y) - m0.y;
        const double dx2 = double(m1.x) - m0.x, dy2 = double(m1.y) - m0.y;
        const double s1 = dx1 != 0 ? dy1 / dx1 : (dy1 >= 0 ? 1e9 : -1e9);
        const double s2 = dx2 != 0 ? dy2 / dx2 : (dy2 >= 0 ? 1e9 : -1e9);
        if (std::fabs(s1 - s2) > 0.05) {
            DrawPiece(projection, g0, m0, gm, mm, colour, depth + 1);
            DrawPiece(projection, gm, mm, g1, m1, colour, depth + 1);
            return;
        }
    }
    MainMapMoveTo(m0);
    MainMapLineTo(m1, colour);
}
}  // namespace

void MapDrawProjectedSegment(const Map& map, const XYRect&, const LatLonPoint& geoStart, const XYPoint& mapStart,
                             const LatLonPoint& geoEnd, const XYPoint& mapEnd, std::int32_t colour) {
    const MapProjection* projection = map.Projection();
    if (!gPen || !projection) return;
    DrawPiece(*projection, geoStart, mapStart, geoEnd, mapEnd, colour, 0);
}

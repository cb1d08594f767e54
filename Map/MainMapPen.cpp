#include "Map/MainMapPen.h"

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

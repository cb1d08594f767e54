#include <gtest/gtest.h>

#include <vector>

#include "Map/MainMapPen.h"
#include "Map/TerrainGrid.h"
#include "support/MapTestData.h"

namespace {
// A grid over the box with each grid point's elevation = 10 x row + column (ice bit on odd columns).
TerrainGrid Numbered(double north, double west, double south, double east) {
    LatLonPoint se = DegPoint(south, east);
    if (east < west) se.longitude = DegToAngle(east + 360);
    TerrainGrid g(DegPoint(north, west), se, 1);
    for (std::int32_t r = 0; r < g.Rows(); ++r)
        for (std::int32_t c = 0; c < g.Columns(); ++c) g.SetCell(r, c, static_cast<std::int16_t>((10 * r + c) * 8 + (c & 1)));
    return g;
}
}  // namespace

TEST(TerrainGrid, GridPointsReadBackUnchangedInEveryQuadrant) {
    struct Case {
        double north, west, south, east;
    };
    const Case boxes[] = {{12, 5, 10, 8}, {12, -8, 10, -5}, {-10, 5, -12, 8}, {-10, -8, -12, -5}, {1, -1, -1, 1}};
    for (const Case& b : boxes) {
        SCOPED_TRACE(testing::Message() << b.north << " " << b.west);
        const TerrainGrid g = Numbered(b.north, b.west, b.south, b.east);
        for (std::int32_t r = 0; r < g.Rows(); ++r)
            for (std::int32_t c = 0; c < g.Columns(); ++c) {
                const LatLonPoint p = DegPoint(b.north - 0.5 * r, b.west + 0.5 * c);
                EXPECT_EQ(g.CellValue(p), float(10 * r + c));
                EXPECT_EQ(g.InterpolatedElevation(p), float(10 * r + c));
                EXPECT_EQ(g.IcePackTest(p), (c & 1) ? 1 : -1);
            }
    }
}

TEST(TerrainGrid, InterpolatesBilinearlyAndAlongGridLines) {
    const TerrainGrid g = Numbered(12, 5, 10, 8);  // rows 12, 11.5 ... 10; columns 5 ... 8
    // Halfway along a meridian between rows 1 and 2 of column 2: (12 + 22) / 2.
    EXPECT_EQ(g.InterpolatedElevation(DegPoint(11.25, 6)), 17.0f);
    // Halfway along a parallel between columns 2 and 3 of row 1: 12.5 truncated.
    EXPECT_EQ(g.InterpolatedElevation(DegPoint(11.5, 6.25)), 12.0f);
    // Centre of the cell with corners 11, 12, 21, 22.
    EXPECT_EQ(g.InterpolatedElevation(DegPoint(11.25, 5.75)), 16.0f);
}

TEST(TerrainGrid, OutsideTheGrid) {
    const TerrainGrid g = Numbered(12, 5, 10, 8);
    EXPECT_EQ(g.CellValue(DegPoint(13, 6)), 2.0f);  // north of the grid reads row 0
    EXPECT_EQ(g.CellValue(DegPoint(9, 6)), 0.0f);   // past the last row
    EXPECT_EQ(g.CellValue(DegPoint(11, 9)), 0.0f);  // past the last column
    // Interpolation and the ice test clamp into the grid instead of reading past it.
    EXPECT_EQ(g.InterpolatedElevation(DegPoint(9, 8.5)), 46.0f);
    EXPECT_EQ(g.IcePackTest(DegPoint(9, 9)), -1);  // column 6 clamped to 6 (even)
}

TEST(TerrainGrid, WrapsAcrossTheDateLine) {
    const TerrainGrid g = Numbered(10, 170, 9, -170);
    ASSERT_EQ(g.OriginColumnLine(), 340);
    ASSERT_EQ(g.Columns(), 41);
    // Longitude -179.75 is on line -359: column -359 - 340 + 720 = 21.
    EXPECT_EQ(g.CellValue(DegPoint(10, -179.75)), 21.0f);
    EXPECT_EQ(g.CellValue(DegPoint(10, -170)), 40.0f);
}

TEST(TerrainGrid, RejectsBadBoxesAndShortCellsBeforeAllocating) {
    std::int32_t rows = 0, columns = 0;
    EXPECT_TRUE(TerrainGrid::Dimensions(DegPoint(90, -180), DegPoint(-90, 180), rows, columns));
    EXPECT_EQ(rows, 361);
    EXPECT_EQ(columns, 721);
    EXPECT_FALSE(TerrainGrid::Dimensions(DegPoint(90, -180), DegPoint(-90, 180.5), rows, columns));
    EXPECT_FALSE(TerrainGrid::Dimensions(DegPoint(10, 5), DegPoint(11, 6), rows, columns));
    const std::string cells(2 * 3 * 3 - 1, '\0');
    ByteReader r(cells);
    std::string error;
    EXPECT_EQ(TerrainGrid::Read(r, DegPoint(1, 0), DegPoint(0, 1), 1, error), nullptr);
    EXPECT_NE(error.find("17 left"), std::string::npos) << error;
    ByteWriter w;
    Numbered(1, 0, 0, 1).Write(w);
    ByteReader r2(w.Data());
    auto grid = TerrainGrid::Read(r2, DegPoint(1, 0), DegPoint(0, 1), 1, error);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CellValue(DegPoint(0, 1)), 22.0f);
    EXPECT_EQ(r2.Left(), 0u);
}

namespace {
struct PointPen : IMainMapPen {
    std::vector<std::int32_t> colours;
    void MoveTo(const XYPoint&) override {}
    void LineTo(const XYPoint&, std::int32_t) override {}
    void DrawPoint(const XYPoint&, std::int32_t colour) override { colours.push_back(colour); }
};
}  // namespace

TEST(TerrainGrid, PointLayersColourByTheRawCell) {
    TerrainGrid g(DegPoint(0, 0), DegPoint(0, 1), 1);  // one row of three points
    g.SetCell(0, 0, -8);   // depth 10 m
    g.SetCell(0, 1, 405);  // 50 units with the ice bit
    g.SetCell(0, 2, -808);
    PointPen pen;
    const Q7Rect box(0, 0, 0, DegToAngle(1));
    g.DrawElevationPoints(box);  // no map window: nothing
    EXPECT_TRUE(pen.colours.empty());
    SetMainMapPen(&pen);
    g.DrawElevationPoints(box);
    g.DrawDepthPoints(box);
    g.DrawIcePackPoints(box);
    SetMainMapPen(nullptr);
    EXPECT_EQ(pen.colours, (std::vector<std::int32_t>{14, 10, 12, 4}));
}

// The weather grid: its size from the map boundary, sea state and Beaufort tables, the cell step's wind
// in both hemispheres, the pressure ceiling, random changes by chance (seeded), the grid's file section
// written, read and written again, the cell event's record, and out-of-grid queries.
#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Event/CreateEvent.h"
#include "Map/Map.h"
#include "common/WeatherAtPosition.h"
#include "scenario/Weather.h"
#include "support/MapTestData.h"
#include "support/WorldFixture.h"

namespace {
// Degrees come in the order north, west, south, east, so a box across 180 degrees has a west value
// above its east one.
Q7Rect Box(double n, double w, double s, double e) { return Q7Rect(DegToAngle(n), DegToAngle(w), DegToAngle(s), DegToAngle(e)); }
}  // namespace

// Ten degrees give 10 * 2 + 1 = 21 rows: two cells to a degree, with both edges counted. The
// margin adds ten degrees on each side, so 30 * 2 + 1 = 61.
TEST(WeatherGrid, SizeFromTheBoundaryAndTheMargin) {
    const WeatherGrid plain(Box(20, 0, 10, 10), false);
    EXPECT_EQ(plain.Rows(), 21);
    EXPECT_EQ(plain.Columns(), 21);
    const WeatherGrid wide(Box(20, 0, 10, 10), true);
    EXPECT_EQ(wide.Rows(), 61);
    EXPECT_EQ(wide.Columns(), 61);
    // From 170 east to 170 west is 20 degrees, hence 20 * 2 + 1 = 41 columns; a plain subtraction
    // of the longitudes would give -340.
    const WeatherGrid pacific(Box(10, 170, -10, -170), false);  // across 180 degrees
    EXPECT_EQ(pacific.Columns(), 41);
}

TEST(WeatherGrid, SeaStateAndBeaufortTables) {
    // Pairs of values sit on both sides of a step: 20480 = 5 * 4096 starts sea state 1 while
    // Beaufort stays 2, 266240 = 65 * 4096 starts sea state 9, and 270336 = 66 * 4096 starts
    // Beaufort 12.
    struct Case {
        std::int32_t w;
        int sea, beaufort;
    } cases[] = {{0, 0, 0}, {20479, 0, 2}, {20480, 1, 2}, {122879, 5, 7}, {204800, 7, 10}, {266239, 8, 11},
                 {266240, 9, 11}, {270335, 9, 11}, {270336, 9, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(WeatherGrid::SeaState(c.w), c.sea) << c.w;
        EXPECT_EQ(WeatherGrid::Beaufort(c.w), c.beaufort) << c.w;
    }
}

TEST(WeatherGrid, HigherPressureToTheNorthBlowsWestInTheNorthAndEastInTheSouth) {
    // A one-degree box makes a 3 by 3 grid, so (1, 1) is the one cell with neighbours on all
    // sides.
    for (auto [box, expected] : {std::pair{Box(11, 0, 10, 1), 6}, std::pair{Box(-10, 0, -11, 1), 2}}) {
        WeatherGrid g(box, false);
        ASSERT_EQ(g.Rows(), 3);
        EXPECT_EQ(g.CellStep(1, 1, 0, -1, 10200, 10155), expected);
        // 11059200 is 45 * 245760, so the direction counts steps of 45 degrees: 6 is 270 degrees
        // and 2 is 90.
        EXPECT_EQ(g.Cell(1, 1).windDirection, expected * 11059200);
        EXPECT_EQ(g.Cell(1, 1).windSpeed, 22 * 8192);  // difference 45: 2 knots a unit
    }
    // A trend pushing the pressure past the ceiling is cut and turns.
    WeatherGrid g(Box(11, 0, 10, 1), false);
    // 10295 + 10 = 10305 is over the ceiling of 10300, so the pressure stops there and the trend
    // becomes -1. The two equal pressures passed in give -1 instead of a direction.
    g.Cell(1, 1).pressure = 10295;
    g.Cell(1, 1).trend = 10;
    EXPECT_EQ(g.CellStep(1, 1, -1, -1, 10295, 10295), -1);
    EXPECT_EQ(g.Cell(1, 1).pressure, 10300);
    EXPECT_EQ(g.Cell(1, 1).trend, -1);
}

class WeatherWorld : public WorldFixture {};

TEST_F(WeatherWorld, ChangeChanceZeroNeverSchedulesAndHundredOnEveryNonZeroRoll) {
    MakeSession();
    WeatherGrid g(Box(11, 0, 10, 1), false);
    World().Random().Seed(1234);
    // The intake is counted with the queue, so an event shows up wherever it waits.
    const std::uint32_t before = World().Events().Count() + World().Events().IntakeCount();
    for (int i = 0; i < 50; ++i) g.Update(1);
    EXPECT_EQ(World().Events().Count() + World().Events().IntakeCount(), before);

    g.changeChance = 100;
    // Seeding again puts the world's generator and the copy at the same starting point; from here
    // they must draw in step.
    World().Random().Seed(1234);
    // The same draws the grid makes: chance, value, row, column.
    RandomGen copy;
    copy.Seed(1234);
    // The high half of raw * n scales a 32-bit draw to 0..n-1: a raw value of 0x80000000 with n =
    // 100 gives 50.
    auto roll = [&](std::uint16_t n) { return static_cast<std::uint16_t>((static_cast<std::uint64_t>(copy.NextRaw()) * n) >> 32); };
    std::uint32_t expected = 0;
    for (int i = 0; i < 50; ++i) {
        // The result is not needed, since a chance of 100 passes each time, but the draw must be
        // made to stay in step.
        roll(100);
        // The value runs from -5 to 4; rolls of 50 to 59 give 0, which schedules nothing and draws
        // no row or column.
        if (roll(100) / 10 - 5 != 0) {
            ++expected;
            roll(3), roll(3);
        }
        g.Update(1);
    }
    // Keeps the next check from passing on a seed that yields hardly any changes.
    EXPECT_GT(expected, 30u);
    EXPECT_EQ(World().Events().Count() + World().Events().IntakeCount(), before + expected);
}

TEST_F(WeatherWorld, SectionWrittenReadAndWrittenAgainIsEqualAndAShortOneFails) {
    MakeSession();
    session->map = std::make_unique<Map>(Box(12, 0, 10, 2), 1, DegPoint(11, 1));
    InstallWeatherGrid();
    WeatherHolder holder;
    auto grid = std::make_unique<WeatherGrid>(session->map->Boundary(), true);
    grid->changeChance = 40;
    grid->baseTemperature = 320;
    grid->temperatureStep = -3;
    grid->spare = 9;
    for (std::int32_t r = 0; r < grid->Rows(); ++r)
        for (std::int32_t c = 0; c < grid->Columns(); ++c) {
            Weather_Cell& cell = grid->Cell(r, c);
            // Values vary with row and column so that shifted or swapped cells change the bytes.
            // The 45 by 45 grid peaks at 9900 + 44 * 5 + 44 = 10164, below the pressure ceiling.
            cell.pressure = static_cast<std::uint16_t>(9900 + r * 5 + c);
            cell.windSpeed = 1000 * c;
            cell.kind = static_cast<std::int8_t>(c % 10);
            cell.trend = static_cast<std::int8_t>(r % 5 - 2);
        }
    holder.weather = std::move(grid);
    ByteWriter once;
    WriteWeatherSection(holder, once);
    WeatherHolder back;
    ByteReader r(once.Data());
    ASSERT_TRUE(ReadWeatherSection(back, r, FormatVersion(3, 7, 2, 4)));
    EXPECT_EQ(r.Left(), 0u);
    ByteWriter twice;
    WriteWeatherSection(back, twice);
    EXPECT_EQ(twice.Data(), once.Data());

    // One missing byte at the very end must already fail the read.
    const std::string cut = once.Data().substr(0, once.Data().size() - 1);
    WeatherHolder shortOne;
    ByteReader rs(cut);
    EXPECT_FALSE(ReadWeatherSection(shortOne, rs, FormatVersion(3, 7, 2, 4)));
    // The factory outlives this test's objects, so it is cleared for the tests that follow.
    SetWeatherFactory(nullptr);
}

TEST(WeatherCellEvent, RecordKeepsItsFieldsAndStartsWithItsType) {
    const WeatherCellEvent e(7, 11, -3, 1000);
    // The event is due 900 after the time it is given: 1000 + 900.
    EXPECT_EQ(e.GetTime(), 1900u);
    ByteWriter w;
    e.Write(w);
    ASSERT_FALSE(w.Data().empty());
    EXPECT_EQ(static_cast<std::uint8_t>(w.Data()[0]), 75);
    ByteReader r(w.Data());
    // The type byte is taken off here to choose the class, so Read starts at the byte after it.
    auto copy = CreateEvent(r.u8());
    ASSERT_NE(copy, nullptr);
    copy->Read(r, FormatVersion());
    ASSERT_TRUE(r.ok());
    auto* cell = dynamic_cast<WeatherCellEvent*>(copy.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->row, 7);
    EXPECT_EQ(cell->column, 11);
    EXPECT_EQ(cell->value, -3);
    EXPECT_EQ(cell->GetTime(), 1900u);
    // Skips the type byte and leaves six bytes, too few for the fields.
    ByteReader cut(std::string_view(w.Data()).substr(1, 6));
    WeatherCellEvent partial;
    partial.Read(cut, FormatVersion());
    EXPECT_FALSE(cut.ok());
}

TEST_F(WeatherWorld, OutOfGridQueriesAnswerCalmAndReport) {
    WeatherGrid g(Box(11, 0, 10, 1), false);
    g.Cell(0, 0).windSpeed = 100000;
    EXPECT_EQ(g.GetSeaState(0, 0), 4);
    // Three rows and columns make 2 the last valid index, so 3 is the first one past the end.
    EXPECT_EQ(g.GetSeaState(3, 0), 0);
    EXPECT_EQ(g.GetBeaufort(0, -1), 0);
    const WeatherSample s = g.GetWeather(DegPoint(40, 40));
    EXPECT_EQ(s.seaState, 0);
    EXPECT_EQ(s.cellValue0, 0);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Weather::GetSeaState called with x >= lonsize.");
    EXPECT_EQ(errors[1], "Weather::GetBeaufort called with y < 0.");
    // A match at position 0 tests only the start of the message; the rest may vary.
    EXPECT_EQ(errors[2].rfind("Weather::GetWeather has a problem.", 0), 0u);
    // The cell event does nothing without a grid.
    MakeSession();
    WeatherCellEvent e(0, 0, 3, 0);
    EXPECT_FALSE(e.HandleEvent());
}

/*
 * Simulates weather on a grid of half-degree cells and answers queries about it. Generation loads
 * one damping byte per cell, sets temperatures by latitude and month, then runs forced update
 * rounds. In a round, CellStep turns the pressures around a cell into a wind, and Move carries
 * part of the cell's state to the neighbour downwind, where cloud and precipitation form. Cells
 * change in place, so the scan order affects the result. Disturbances enter as a trend on one
 * cell, at once during generation and otherwise through a delayed event.
 */
#include "scenario/Weather.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/MainMapPen.h"
#include "Map/Map.h"
#include "Math/Angle.h"
#include "common/DiagnosticHandlers.h"
#include "common/WeatherAtPosition.h"
#include "common/ResourceLoader.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"

namespace {
// Angles are integers with 245760 units to the degree, so 10 degrees is 2457600.
constexpr std::int32_t kDeg10 = 2457600;
constexpr std::int32_t kDeg90 = 22118400;
constexpr std::int64_t kDeg360 = 88473600;
constexpr std::uint32_t kSeedingText = 0x7B00C4;
// Stands for "no direction". Real directions are 0-7, and the opposite of one is four places on,
// modulo 8.
constexpr int kNone = -1;
// Neighbours in direction order: north, north-east, east, south-east, south, south-west, west, north-west.
constexpr int kDRow[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDCol[8] = {0, 1, 1, 1, 0, -1, -1, -1};
}  // namespace

// The fields add up to 17 bytes. Read takes them in the same order, so the two must change
// together.
void Weather_Cell::Write(ByteWriter& w) const {
    w.u16(pressure);
    w.i32(windDirection);
    w.i32(windSpeed);
    w.u8(static_cast<std::uint8_t>(kind));
    w.u8(static_cast<std::uint8_t>(moisture));
    w.u8(static_cast<std::uint8_t>(cloud));
    w.i16(temperature);
    w.u8(static_cast<std::uint8_t>(damping));
    w.u8(static_cast<std::uint8_t>(trend));
}

void Weather_Cell::Read(ByteReader& r) {
    pressure = r.u16();
    windDirection = r.i32();
    windSpeed = r.i32();
    kind = static_cast<std::int8_t>(r.u8());
    moisture = static_cast<std::int8_t>(r.u8());
    cloud = static_cast<std::int8_t>(r.u8());
    temperature = r.i16();
    damping = static_cast<std::int8_t>(r.u8());
    trend = static_cast<std::int8_t>(r.u8());
}

// Sizes the grid from the north-west and south-east corners. The cell count is fixed here, and
// Read relies on it because the record carries no dimensions.
WeatherGrid::WeatherGrid(const Q7Rect& boundary, bool withMargin) : margin(withMargin ? 1 : 0) {
    std::int64_t n = boundary.corner1.latitude, w = boundary.corner1.longitude;
    std::int64_t s = boundary.corner2.latitude, e = boundary.corner2.longitude;
    // An invalid box collapses to the point 0, 0. With a margin that still gives 41 by 41 cells
    // around it; without one there are no rows and so no cells.
    if (!boundary.IsValid()) n = w = s = e = 0;
    // The map's own corner is taken before the margin widens the box; the grid's corner is taken
    // after it.
    mapNorthRow_ = static_cast<std::int32_t>(n / kCell);
    mapWestColumn_ = static_cast<std::int32_t>(w / kCell);
    if (withMargin) {
        // Latitude stops at the poles, while longitude wraps round at 180 degrees.
        n = std::min<std::int64_t>(n + kDeg10, kDeg90);
        w = NormalizeLongitude(w - kDeg10);
        s = std::max<std::int64_t>(s - kDeg10, -kDeg90);
        e = NormalizeLongitude(e + kDeg10);
    }
    gridNorthRow_ = static_cast<std::int32_t>(n / kCell);
    gridWestColumn_ = static_cast<std::int32_t>(w / kCell);
    latsize_ = static_cast<std::int32_t>((n - s) / kCell);
    // Both edges get a row: 60 north to 30 north is 60 half-degree steps and 61 rows.
    if (latsize_ != 0) ++latsize_;
    std::int64_t span = e - w;
    // An east edge not beyond the west one means the box crosses 180 degrees: from 170 to -170 is
    // -340 + 360 = 20 degrees, which gives 41 columns.
    if (e <= w) span += kDeg360;
    lonsize_ = static_cast<std::int32_t>(span / kCell);
    if (lonsize_ != 0) ++lonsize_;
    latsize_ = std::max(latsize_, 0);
    lonsize_ = std::max(lonsize_, 0);
    cells_.assign(std::size_t(latsize_) * std::size_t(lonsize_), Weather_Cell{});
}

// Starts after the margin byte that Write puts first, since the grid must already have been built
// with that margin. On failure the header fields, and perhaps some cells, have already been
// replaced.
bool WeatherGrid::Read(ByteReader& r) {
    spare = static_cast<std::int8_t>(r.u8());
    changeChance = static_cast<std::int8_t>(r.u8());
    baseTemperature = r.i16();
    temperatureStep = r.i16();
    if (!r.ok()) return false;
    // Checked against what is left before any cell is touched.
    if (!r.CheckCount(cells_.size(), Weather_Cell::kRecordBytes, "weather cells")) return false;
    for (Weather_Cell& c : cells_) {
        c.Read(r);
        if (!r.ok()) return false;
    }
    return r.ok();
}

bool WeatherGrid::Write(ByteWriter& w) const {
    w.u8(margin);
    w.u8(static_cast<std::uint8_t>(spare));
    w.u8(static_cast<std::uint8_t>(changeChance));
    w.i16(baseTemperature);
    w.i16(temperatureStep);
    for (const Weather_Cell& c : cells_) c.Write(w);
    return true;
}

// Counts the limits reached, and a speed equal to a limit counts as reaching it: 61440 gives 3.
// Speeds below 20480 give 0, those from 266240 up give 9.
std::uint8_t WeatherGrid::SeaState(std::int32_t w) {
    static constexpr std::int32_t limits[] = {20480, 40960, 61440, 81920, 102400, 122880, 204800, 245760, 266240};
    std::uint8_t s = 0;
    while (s < 9 && w >= limits[s]) ++s;
    return s;
}

// Works like SeaState on the same speed unit but with finer steps, from 0 to 12: a speed of 30000
// is 3 here and 1 there.
std::uint8_t WeatherGrid::Beaufort(std::int32_t w) {
    static constexpr std::int32_t limits[] = {8192,   16384,  28672,  45056,  69632,  90112,
                                              114688, 139264, 167936, 196608, 229376, 270336};
    std::uint8_t b = 0;
    while (b < 12 && w >= limits[b]) ++b;
    return b;
}

namespace {
bool CheckCell(const char* query, std::int32_t column, std::int32_t row, std::int32_t latsize, std::int32_t lonsize) {
    const char* why = row >= latsize ? "y >= latsize." : column >= lonsize ? "x >= lonsize." : row < 0 ? "y < 0." : column < 0 ? "x < 0." : nullptr;
    if (!why) return true;
    // Reported and answered with calm weather: a bad query must not end the game.
    ReportError(std::string("Weather::") + query + " called with " + why);
    return false;
}
}  // namespace

// Takes the column first, while Cell takes the row first.
std::uint8_t WeatherGrid::GetSeaState(std::int32_t column, std::int32_t row) const {
    return CheckCell("GetSeaState", column, row, latsize_, lonsize_) ? SeaState(Cell(row, column).windSpeed) : 0;
}

std::uint8_t WeatherGrid::GetBeaufort(std::int32_t column, std::int32_t row) const {
    return CheckCell("GetBeaufort", column, row, latsize_, lonsize_) ? Beaufort(Cell(row, column).windSpeed) : 0;
}

// Row and column are set even when the result is false, and GetWeather prints them in its report.
bool WeatherGrid::CellAt(const LatLonPoint& p, std::int32_t& row, std::int32_t& column) const {
    row = gridNorthRow_ - p.latitude / kCell;
    column = p.longitude / kCell - gridWestColumn_;
    // A column west of the grid's edge is brought round by whole circles of 720: with the edge at
    // 170 degrees (340), longitude -170 gives -680, then 40.
    if (column < 0) column = 719 - ((-column - 1) % 720);
    // A column past the east edge goes back by whole circles until it is below lonsize_. If it
    // turns negative, the point is outside: with 41 columns, 50 becomes -670 and is refused.
    if (column >= lonsize_ && lonsize_ > 0) column -= ((column - lonsize_) / 720) * 720 + 720;
    return row >= 0 && row < latsize_ && column >= 0 && column < lonsize_;
}

WeatherSample WeatherGrid::GetWeather(const LatLonPoint& position) const {
    std::int32_t row = 0, column = 0;
    if (!CellAt(position, row, column)) {
        ReportError("Weather::GetWeather has a problem.\nx = " + std::to_string(column) + "    and lonsize = " +
                    std::to_string(lonsize_) + "\ny = " + std::to_string(row) + "    and latsize = " + std::to_string(latsize_) + "\n");
        // A point outside the grid is reported and answered with a default sample.
        return {};
    }
    const Weather_Cell& c = Cell(row, column);
    WeatherSample s;
    s.seaState = SeaState(c.windSpeed);
    s.beaufort = Beaufort(c.windSpeed);
    s.cellByte2 = static_cast<std::uint8_t>(c.cloud);
    s.cellByte3 = static_cast<std::uint8_t>(c.kind);
    s.cellValue0 = c.windSpeed;
    s.cellValue1 = c.windDirection;
    return s;
}

// Starts a disturbance: CellStep will add the trend to the pressure step by step. Positions
// outside the grid are ignored without a report.
void WeatherGrid::SetCell(std::int32_t column, std::int32_t row, std::int8_t value) {
    if (row < 0 || row >= latsize_ || column < 0 || column >= lonsize_) return;
    Weather_Cell& c = Cell(row, column);
    c.trend = value;
    c.temperature = NormalTemperature(row);
}

// Forcing skips only the chance test. The second roll is cut to tens and shifted by 5, so 37 gives
// -2, and 50 to 59 gives 0, which means no disturbance even when forced.
std::int8_t WeatherGrid::RollDisturbance(bool forced) {
    if (!forced && static_cast<std::int8_t>(RandomRoll(100)) >= changeChance) return 0;
    return static_cast<std::int8_t>(RandomRoll(100) / 10 - 5);
}

void WeatherGrid::SpawnDisturbance(bool forced) {
    Arena* world = CurrentWorld();
    // Without a world or cells it leaves before any random number is drawn.
    if (!world || latsize_ <= 0 || lonsize_ <= 0) return;
    const std::int8_t v = RollDisturbance(forced);
    if (v == 0) return;
    const std::int32_t row = RandomRoll(static_cast<std::uint16_t>(std::min(latsize_, 0xFFFF)));
    const std::int32_t column = RandomRoll(static_cast<std::uint16_t>(std::min(lonsize_, 0xFFFF)));
    // Generation runs its rounds in one go, so the trend must be in the cell before the next
    // round; an event would come too late.
    if (generationMode) SetCell(column, row, v);
    else world->Events().Schedule(new WeatherCellEvent(row, column, v, world->GameTime()), true);
}

namespace {
// Tenths of a degree by month (rows) and latitude band: below 10, 30, 50, 70 degrees, then to the pole.
constexpr std::int16_t kBaseTemperature[12][5] = {
    {900, 700, 400, 300, 100}, {900, 700, 400, 300, 100}, {900, 700, 500, 300, 200}, {900, 800, 500, 400, 200},
    {900, 800, 500, 400, 300}, {900, 800, 600, 500, 300}, {900, 800, 600, 500, 400}, {900, 800, 600, 500, 300},
    {900, 800, 500, 400, 200}, {900, 700, 500, 400, 200}, {900, 700, 500, 400, 200}, {900, 700, 400, 300, 100},
};
// Disturbance weights by month, from the equator towards the pole.
constexpr std::int8_t kDisturbanceWeight[12][3] = {
    {0, 1, 2}, {0, 1, 2}, {0, 1, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1},
    {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
};
// Turns a month into a table row. Values outside 1-12 are clamped, so 0 reads as January.
int MonthIndex(int month) { return std::clamp(month, 1, 12) - 1; }
int SixMonthsAway(int month) { return month <= 6 ? month + 6 : month - 6; }
}  // namespace

// Rows are half degrees, so the band edges at 10, 30, 50 and 70 degrees are 20, 60, 100 and 140
// here. The equator and the south use the opposite season: in January, 45 north (90, band 2) gives
// 400, while 45 south reads July and gives 600.
std::int16_t WeatherGrid::TableTemperature(std::int32_t row) const {
    const std::int32_t lat = gridNorthRow_ - row;
    const int m = lat > 0 ? month : SixMonthsAway(month);
    const std::int32_t v = lat > 0 ? lat : -lat;
    const std::int32_t band = std::min<std::int32_t>((v + 20) / 40, 4);
    return kBaseTemperature[MonthIndex(m)][band];
}

// Only the first and last rows are looked up in the table; the step spreads their difference over
// the rows. In January, 60 to 30 north runs from 300 to 400 over 61 rows, a step of 1.
void WeatherGrid::SetRowTemperatures() {
    if (latsize_ <= 0) return;
    const std::int16_t base = TableTemperature(0);
    const std::int16_t last = TableTemperature(latsize_ - 1);
    std::int16_t step = static_cast<std::int16_t>((last - base) / latsize_);
    // A difference smaller than the number of rows divides to 0, so the step is raised to 1.
    if (step == 0) step = 1;
    baseTemperature = base;
    temperatureStep = step;
    for (std::int32_t r = 0; r < latsize_; ++r)
        for (std::int32_t c = 0; c < lonsize_; ++c) Cell(r, c).temperature = NormalTemperature(r);
}

// Counts the rows in bands of 30 degrees and weights them by season. In January, 60 to 30 north
// has 60 rows in the middle band with weight 1 and one row with weight 0, so the chance is 60 / 8
// = 7.
std::int8_t WeatherGrid::DisturbanceChance() const {
    std::int32_t n1 = 0, n2 = 0, n3 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (std::int32_t r = 0; r < latsize_; ++r) {
        const std::int32_t lat = gridNorthRow_ - r;  // half degrees
        if (lat > 120) ++n3;
        else if (lat > 60) ++n2;
        else if (lat > 0) ++n1;
        else if (lat > -60) ++s1;
        else if (lat > -120) ++s2;
        else ++s3;
    }
    const std::int8_t* a = kDisturbanceWeight[MonthIndex(month)];
    // SixMonthsAway expects 1-12, so the clamped index is turned back into a month first.
    const std::int8_t* b = kDisturbanceWeight[MonthIndex(SixMonthsAway(MonthIndex(month) + 1))];
    // Summed wide and clamped: a world-wide grid would pass the byte the chance is kept in.
    std::int32_t chance = (a[0] * n1 + a[1] * n2 + a[2] * n3 + b[0] * s3 + b[1] * s2 + b[2] * s1) / 8;
    // Both tests hold above 360 columns, so such a grid gets four times the chance, and one of 181
    // to 360 columns twice.
    if (lonsize_ > 360) chance *= 2;
    if (lonsize_ > 180) chance *= 2;
    return static_cast<std::int8_t>(std::clamp<std::int32_t>(chance, 1, 100));
}

// Fills a new grid and lets its weather settle. False means the climate file is missing, too short
// or does not cover the grid's start; damping may then be partly filled.
bool WeatherGrid::InitFromAtmosphereBase(const std::string& mapFolder, int startMonth) {
    // Ends generation mode on every way out, so later disturbances are scheduled as events again.
    struct ModeScope {
        WeatherGrid& g;
        ~ModeScope() { g.generationMode = false; }
    } scope{*this};
    generationMode = true;
    month = static_cast<std::uint8_t>(startMonth);
    std::ifstream in(plat::ToNativePath(mapFolder + "atmbase.dat"), std::ios::binary);
    if (!in) return false;
    const std::string climate((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::int64_t kRow = 720;
    // The file holds one byte per cell in rows of 720, beginning at 90 north, 180 west. A grid
    // starting at 60 north, 10 east begins at file row 60, column 380.
    const std::int64_t c0 = gridWestColumn_ + 360;
    const std::int64_t r0 = 180 - gridNorthRow_;
    if (c0 < 0 || c0 >= kRow || r0 < 0) return false;
    for (std::int32_t r = 0; r < latsize_; ++r) {
        for (std::int32_t c = 0; c < lonsize_; ++c) {
            // Across 180 degrees the row goes on from the start of the same file row.
            const std::int64_t at = (r0 + r) * kRow + (c0 + c) % kRow;
            if (at >= static_cast<std::int64_t>(climate.size())) return false;
            Cell(r, c).damping = static_cast<std::int8_t>(climate[static_cast<std::size_t>(at)]);
        }
    }
    SetRowTemperatures();
    PostGameMessage(ResourceLoader::Load(kSeedingText));
    // One round per 32 cells, but at least 40: 61 by 61 cells get 3721 / 32 = 116.
    const std::int32_t rounds = std::max<std::int32_t>(latsize_ * lonsize_ / 32, 40);
    // Needs the month set above, and must come before the rounds, as unforced disturbances are
    // rolled against it.
    changeChance = DisturbanceChance();
    SpawnDisturbance(true);
    // Forced, because Update otherwise returns when nothing is pending.
    for (std::int32_t i = 0; i < rounds; ++i) Update(1);
    return true;
}


// Works out one cell's wind, pressure, temperature and moisture. a and b are the directions of the
// highest and lowest neighbour, or kNone. Returns the direction the wind blows towards, or kNone
// when no neighbour differs in pressure.
int WeatherGrid::CellStep(std::int32_t r, std::int32_t c, int a, int b, std::uint16_t high, std::uint16_t low) {
    Weather_Cell& cell = Cell(r, c);
    const std::uint16_t P = cell.pressure;
    int result = kNone;
    int pressure = P;
    if (a != b) {
        // With only one extreme found, the other is taken to lie on the opposite side.
        if (b == kNone) b = (a - 4 + 8) % 8;
        if (a == kNone) a = (b - 4 + 8) % 8;
        // The wind runs across the line from high to low, with the low on its left in the north
        // and on its right in the south. High in the west (6) and low in the east (2) give 2 + 4 /
        // 2 = 4, a wind to the south; in the southern hemisphere 4 is taken off, giving north.
        result = b + (a - b) / 2;
        const bool north = gridNorthRow_ - r > 0;
        if (north && b > a) result += 4;
        if (!north && a > b) result -= 4;
        if (result < 0) result += 8;
        if (result > 7) result -= 8;
        // One direction step is 45 degrees, or 11059200 angle units.
        cell.windDirection = result * 11059200;
        const int D = high - low;
        // Damping takes away from the wind: a difference of 10 with damping 2 gives 5 - 1 = 4, a
        // speed of 32768. Differences of 1 to 8 use the larger factor, and a negative result
        // becomes calm.
        const int s = D / 2 - cell.damping / 2;
        int speed = (D >= 1 && D <= 8) ? s * 12288 : s * 8192;
        cell.windSpeed = std::max(speed, 0);
        // Pressure moves by 2 towards the middle of the two extremes: with 10140 and 10110 around
        // it, 10120 becomes 10122. At the exact middle it stays.
        if (high - P > P - low) pressure = P + 2;
        else if (high - P < P - low) pressure = P - 2;
    }
    // The trend works even in a cell without wind. A rising one cools the air by 3 and a falling
    // one warms it by 3.
    pressure += cell.trend;
    if (cell.trend > 0) cell.temperature = static_cast<std::int16_t>(cell.temperature - 3);
    if (cell.trend < 0) cell.temperature = static_cast<std::int16_t>(cell.temperature + 3);
    const std::int16_t normal = NormalTemperature(r);
    // Only cells with damping 0 drift back to the row's normal temperature, by 1 a step.
    if (cell.damping == 0) {
        if (cell.temperature < normal) cell.temperature = static_cast<std::int16_t>(cell.temperature + 1);
        else if (cell.temperature > normal) cell.temperature = static_cast<std::int16_t>(cell.temperature - 1);
    }
    // The limits also end a runaway trend: the upper one turns it to -1 and the lower one stops
    // it.
    if (pressure > kMaxPressure) {
        pressure = kMaxPressure;
        cell.trend = -1;
    } else if (pressure < kMinPressure) {
        pressure = kMinPressure;
        cell.trend = 0;
    }
    cell.pressure = static_cast<std::uint16_t>(pressure);
    // Cells with damping 0 and low pressure take up moisture, more when warm: at temperature 650,
    // 12 becomes 18. The total stays within 0-20.
    if (pressure < kNormalPressure && cell.damping == 0)
        cell.moisture = static_cast<std::int8_t>(std::clamp(cell.moisture + cell.temperature / 100, 0, 20));
    return result;
}

namespace {
// d is how much warmer the cell is than the arriving air. With moisture present, 5 to 14 gives
// cloud 1, 15 to 24 gives 2 and more gives 3.
void CloudStep(Weather_Cell& t, int d) {
    if (t.moisture != 0 && d > 4) t.cloud = static_cast<std::int8_t>(d > 14 ? 2 + (d > 24 ? 1 : 0) : 1);
    if (t.pressure > 10154) t.moisture = static_cast<std::int8_t>(t.moisture - 1);
}
// Sets the kind from the same temperature gap. Up to 300 the precipitation kinds are 7 to 9, above
// it 4 to 6, each with steps at 20 and 40.
void WeatherStep(Weather_Cell& t, int d) {
    if (t.moisture == 0) return;
    auto precipitation = [&] {
        if (t.temperature <= 300) t.kind = static_cast<std::int8_t>(d < 20 ? 7 : d < 40 ? 8 : 9);
        else t.kind = static_cast<std::int8_t>(d < 20 ? 4 : d >= 40 ? 6 : 5);
    };
    // Kinds 1 to 3 need little wind and a gap of 10 to 14; in stronger wind only a gap above 14
    // changes the kind.
    if (t.windSpeed <= 20480) {
        if (d > 14) precipitation();
        else if (d == 14) t.kind = 3;
        else if (d >= 12) t.kind = 2;
        else if (d > 9) t.kind = 1;
    } else if (d > 14) {
        precipitation();
    }
    t.moisture = static_cast<std::int8_t>(t.moisture - 1);
}
}  // namespace

// Brings air from a neighbour into cell R, C. P, T and Tr are the source's values from before its
// own step, and H is the moisture it gave up. A target outside the grid is ignored, so that
// moisture is lost.
void WeatherGrid::Move(std::int32_t R, std::int32_t C, std::uint16_t P, std::int16_t T, std::int8_t Tr, std::int8_t H) {
    if (R < 0 || C < 0 || R >= latsize_ || C >= lonsize_) return;
    Weather_Cell& t = Cell(R, C);
    // Edge cells lack neighbours on some sides, so they take the arriving values whole instead of
    // mixing them.
    if (R == 0 || R == latsize_ - 1 || C == 0 || C == lonsize_ - 1) {
        t.pressure = P, t.temperature = T, t.trend = Tr, t.moisture = H;
        return;
    }
    // The arriving trend wins over none, an opposite one or a weaker one of the same sign;
    // otherwise the cell keeps its own.
    const bool opposite = (Tr < 0 && t.trend > 0) || (Tr > 0 && t.trend < 0);
    const bool sameAndLarger = ((Tr < 0 && t.trend < 0) || (Tr > 0 && t.trend > 0)) && std::abs(int(Tr)) > std::abs(int(t.trend));
    if (t.trend == 0 || opposite || sameAndLarger) t.trend = Tr;
    // Kind and cloud are cleared on each arrival and come back only if the arriving air is colder.
    t.kind = 0;
    t.moisture = static_cast<std::int8_t>(t.moisture + H);
    t.cloud = 0;
    const int G = t.temperature;
    if (G < T) {
        t.temperature = static_cast<std::int16_t>(G + 2);
        t.pressure = static_cast<std::uint16_t>(t.pressure - 1);
    } else if (G > T) {
        // Both steps use the gap from before the temperature moves. With 500 against 480 the gap
        // is 20 and gives cloud 2; the kind also needs pressure below normal and below the
        // source's.
        CloudStep(t, G - T);
        if (t.pressure < kNormalPressure && t.pressure < P) WeatherStep(t, G - T);
        t.temperature = static_cast<std::int16_t>(t.temperature - 2);
        t.pressure = static_cast<std::uint16_t>(t.pressure + 1);
    }
    // Compares the pressure already changed above. From 10120 and 500, with colder air at 10130,
    // the cell goes to 10121 and 498, then to 10122 and 497.
    if (t.pressure < P) {
        t.pressure = static_cast<std::uint16_t>(t.pressure + 1);
        t.temperature = static_cast<std::int16_t>(t.temperature - 1);
    } else if (t.pressure > P) {
        t.pressure = static_cast<std::uint16_t>(t.pressure - 1);
        t.temperature = static_cast<std::int16_t>(t.temperature + 1);
    }
}

// Runs one round over the grid, or does nothing when no round is pending and none is forced.
void WeatherGrid::Update(std::int32_t force) {
    if (pending == 0 && force == 0) return;
    RandomChange();
    pending = 0;
    for (std::int32_t r = 0; r < latsize_; ++r) {
        for (std::int32_t c = 0; c < lonsize_; ++c) {
            Weather_Cell& cell = Cell(r, c);
            // Kept before CellStep changes them, because Move passes on the old values.
            const std::uint16_t P = cell.pressure;
            const std::int16_t T = cell.temperature;
            std::uint16_t high = P, low = P;
            int highDir = kNone, lowDir = kNone;
            for (int d = 0; d < 8; ++d) {
                const std::int32_t nr = r + kDRow[d], nc = c + kDCol[d];
                // Every neighbour inside the grid takes part, the first row and column too.
                if (nr < 0 || nc < 0 || nr >= latsize_ || nc >= lonsize_) continue;
                const std::uint16_t np = Cell(nr, nc).pressure;
                // A pressure of 0 does not count as a neighbour; it would otherwise always be the
                // lowest.
                if (np == 0) continue;
                // The comparisons are strict, so among equal neighbours the first in direction
                // order wins.
                if (np > high) high = np, highDir = d;
                else if (np < low) low = np, lowDir = d;
            }
            const std::int8_t trendBefore = cell.trend;
            const int dir = CellStep(r, c, highDir, lowDir, high, low);
            if (dir == kNone) continue;
            // The trend fades by 1 only when wind leaves the cell, and after CellStep has used it
            // in full. The neighbour is offered the unfaded value.
            if (cell.trend < 0) cell.trend = static_cast<std::int8_t>(cell.trend + 1);
            else if (cell.trend > 0) cell.trend = static_cast<std::int8_t>(cell.trend - 1);
            std::int8_t share = 0;
            if (cell.moisture != 0) {
                // Half the moisture moves on, rounded down: of 5, 2 go and 3 stay.
                share = static_cast<std::int8_t>(cell.moisture / 2);
                cell.moisture = static_cast<std::int8_t>(cell.moisture - share);
            }
            Move(r + kDRow[dir], c + kDCol[dir], P, T, trendBefore, share);
        }
    }
}

// Draws one point per cell in the box for one layer: 0 wind, 1 cloud, 2 kind. Points outside the
// grid are skipped without a report.
void WeatherGrid::DrawLayer(const Q7Rect& box, int layer) const {
    const Map* map = CurrentMap();
    if (!map || !MainMapWindowExists() || !box.IsValid()) return;
    const std::int32_t northRow = box.corner1.latitude / kCell, southRow = box.corner2.latitude / kCell;
    const std::int32_t westCol = box.corner1.longitude / kCell;
    std::int64_t east = box.corner2.longitude;
    // Across 180 degrees the east edge is counted on, so 170 to -170 runs over columns 340 to 380;
    // each longitude is normalised again before use.
    if (east < box.corner1.longitude) east += kDeg360;
    const std::int32_t eastCol = static_cast<std::int32_t>(east / kCell);
    for (std::int32_t lr = northRow; lr >= southRow; --lr) {
        for (std::int32_t lc = westCol; lc <= eastCol; ++lc) {
            std::int32_t row = 0, column = 0;
            const LatLonPoint at(lr * kCell, NormalizeLongitude(std::int64_t{lc} * kCell));
            if (!CellAt(at, row, column)) continue;
            const Weather_Cell& c = Cell(row, column);
            // -1 means nothing to draw. The layers use separate colours: 56-58 for cloud, 59-67
            // for kind and 68-76 for wind.
            std::int32_t colour = -1;
            if (layer == 0 && c.windSpeed >= 20480) colour = 67 + SeaState(c.windSpeed);
            if (layer == 1 && c.cloud >= 1 && c.cloud <= 3) colour = 55 + c.cloud;
            if (layer == 2 && c.kind >= 1 && c.kind <= 9) colour = 58 + c.kind;
            if (colour < 0) continue;
            XYPoint xy;
            map->ToMapXY(at, xy);
            DrawMapPoint(xy, colour);
        }
    }
}

void WeatherGrid::DrawWindOverlay(const Q7Rect& box) const { DrawLayer(box, 0); }
void WeatherGrid::DrawSecondOverlay(const Q7Rect& box) const { DrawLayer(box, 1); }
void WeatherGrid::DrawThirdOverlay(const Q7Rect& box) const { DrawLayer(box, 2); }

WeatherCellEvent::WeatherCellEvent(std::int32_t r, std::int32_t c, std::int8_t v, std::uint32_t now)
    : row(r), column(c), value(v) {
    time = now + kDelay_s;
}

// Without a session, or with weather that is not a WeatherGrid, the disturbance is dropped.
bool WeatherCellEvent::HandleEvent() {
    Session* s = CurrentSession();
    if (auto* grid = s ? dynamic_cast<WeatherGrid*>(s->weather.weather.get()) : nullptr) grid->SetCell(column, row, value);
    return false;
}

// Begins at the row, so the type byte that Write puts first must already have been taken.
void WeatherCellEvent::Read(ByteReader& r, const FormatVersion&) {
    row = r.i32();
    column = r.i32();
    value = static_cast<std::int8_t>(r.u8());
    time = r.u32();
}

void WeatherCellEvent::Write(ByteWriter& w) const {
    w.u8(GetType());
    w.i32(row);
    w.i32(column);
    w.u8(static_cast<std::uint8_t>(value));
    w.u32(time);
}

// Has to run before weather is created through the factory. Any non-zero margin byte asks for the
// margin, and the grid writes it back as 1.
void InstallWeatherGrid() {
    SetWeatherFactory([](const Q7Rect& boundary, std::uint8_t marginByte) {
        return std::make_unique<WeatherGrid>(boundary, marginByte != 0);
    });
}

// A presence byte comes first, then the grid, which starts with its margin byte. Without a
// WeatherGrid, two zero bytes are written.
void WriteWeatherSection(const WeatherHolder& holder, ByteWriter& w) {
    const auto* grid = dynamic_cast<const WeatherGrid*>(holder.weather.get());
    w.u8(grid ? 1 : 0);
    if (grid)
        grid->Write(w);
    else
        w.u8(0);
}

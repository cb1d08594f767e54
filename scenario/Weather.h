#pragma once
// The scenario's weather grid: half-degree cells over the map (optionally 10 degrees beyond it) with air
// pressure, wind, temperature, moisture, clouds and a weather kind. Each update lets every cell push its
// weather towards a neighbour chosen from the pressure pattern; random pressure changes arrive through
// WeatherCellEvents (75). Saved with scenarios and games; drawn as three map layers.
#include <cstdint>
#include <string>
#include <vector>

#include "Event/GameEvent.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Weather.h"

struct Weather_Cell {
    static constexpr std::size_t kRecordBytes = 17;
    std::uint16_t pressure = 10155;
    std::int32_t windDirection = 0;
    std::int32_t windSpeed = 0;  ///< 1/4096 knot
    std::int16_t temperature = 0;
    std::int8_t kind = 0;      ///< 0 none, 1-3 fog, 4-6 rain, 7-9 snow
    std::int8_t moisture = 0;  ///< 0..20
    std::int8_t cloud = 0;     ///< 0 none .. 3 overcast
    std::int8_t damping = 0;
    std::int8_t trend = 0;

    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);
    bool operator==(const Weather_Cell&) const = default;
};

class WeatherGrid : public Weather {
public:
    static constexpr std::int32_t kCell = 122880;  ///< 30 arc-minutes
    static constexpr std::uint16_t kMaxPressure = 10300, kMinPressure = 9500, kNormalPressure = 10155;

    /// The grid over the boundary ((north, west)-(south, east)), 10 degrees wider on every side with `margin`.
    WeatherGrid(const Q7Rect& boundary, bool margin);

    /// Spare byte, change chance, base temperature and step, then the cells; stops at the first failure.
    /// A stream shorter than the cells needs fails before anything is read.
    bool Read(ByteReader& r) override;
    /// Margin byte, spare byte, change chance, base temperature, step and every cell.
    bool Write(ByteWriter& w) const;
    void Update(std::int32_t force) override;
    WeatherSample GetWeather(const LatLonPoint& position) const override;
    void DrawWindOverlay(const Q7Rect& box) const override;
    void DrawSecondOverlay(const Q7Rect& box) const override;
    void DrawThirdOverlay(const Q7Rect& box) const override;

    static std::uint8_t SeaState(std::int32_t windSpeed);
    static std::uint8_t Beaufort(std::int32_t windSpeed);
    /// Sea state and Beaufort force of a cell; 0 with a logged report outside the grid.
    std::uint8_t GetSeaState(std::int32_t column, std::int32_t row) const;
    std::uint8_t GetBeaufort(std::int32_t column, std::int32_t row) const;
    /// The cell's trend becomes `value` and its temperature the normal one of its row.
    void SetCell(std::int32_t column, std::int32_t row, std::int8_t value);
    /// With the change chance, schedules a WeatherCellEvent for a random cell 900 s ahead.
    void RandomChange() { SpawnDisturbance(false); }
    /// A random disturbance of a random cell (forced: whatever the change chance); while the grid is
    /// being seeded it changes the cell at once instead of through an event.
    void SpawnDisturbance(bool forced);
    /// The strength of a disturbance, -5..4 (0 none); unless forced, 0 beyond the change chance.
    std::int8_t RollDisturbance(bool forced);

    // Seeding a new scenario's grid from the climate file: month 1-12, the climate byte of each cell
    // kept in its damping byte, row temperatures from the month and latitude band, then a first round
    // of disturbances and updates so that the scenario opens with developed weather.
    /// False when the climate file is missing or short (the cells read so far keep their bytes).
    bool InitFromAtmosphereBase(const std::string& mapFolder, int month);
    /// The base temperature (tenths of a degree) of the row's latitude band in the month of its
    /// hemisphere (six months on south of the equator).
    std::int16_t TableTemperature(std::int32_t row) const;
    void SetRowTemperatures();
    /// Percent per update from how many rows lie in each latitude band, weighted by month; 1..100.
    std::int8_t DisturbanceChance() const;
    /// The grid's north edge and west edge in half degrees.
    std::int32_t NorthRowLine() const { return gridNorthRow_; }
    std::int32_t WestColumnLine() const { return gridWestColumn_; }
    /// The cell for a position, false outside the grid.
    bool CellAt(const LatLonPoint& position, std::int32_t& row, std::int32_t& column) const;

    std::int32_t Rows() const { return latsize_; }
    std::int32_t Columns() const { return lonsize_; }
    Weather_Cell& Cell(std::int32_t row, std::int32_t column) { return cells_[std::size_t(row) * lonsize_ + column]; }
    const Weather_Cell& Cell(std::int32_t row, std::int32_t column) const { return cells_[std::size_t(row) * lonsize_ + column]; }
    std::int16_t NormalTemperature(std::int32_t row) const {
        return static_cast<std::int16_t>(baseTemperature + temperatureStep * row);
    }

    std::uint8_t pending = 0;
    std::uint8_t margin = 0;
    std::int16_t baseTemperature = 0;
    std::int16_t temperatureStep = 0;
    std::int8_t spare = 0;
    std::int8_t changeChance = 0;  ///< percent per update
    /// Memory only: the seeding's month and whether the grid is being seeded.
    std::uint8_t month = 0;
    bool generationMode = false;

    /// One cell's step of the update from the directions (0 north .. 7 north-west, -1 none) and pressures
    /// of its highest and lowest neighbours: wind, pressure, temperature and moisture; the direction its
    /// weather moves in, or -1.
    int CellStep(std::int32_t r, std::int32_t c, int highDir, int lowDir, std::uint16_t high, std::uint16_t low);

private:
    void Move(std::int32_t r, std::int32_t c, std::uint16_t p, std::int16_t t, std::int8_t trend, std::int8_t share);
    void DrawLayer(const Q7Rect& box, int layer) const;

    std::vector<Weather_Cell> cells_;
    std::int32_t gridNorthRow_ = 0, gridWestColumn_ = 0;
    std::int32_t latsize_ = 0, lonsize_ = 0;
    std::int32_t mapNorthRow_ = 0, mapWestColumn_ = 0;
};

/// A random pressure change reaching a cell 900 game seconds after it was drawn (75).
class WeatherCellEvent : public GameEvent {
public:
    static constexpr std::uint32_t kDelay_s = 900;
    WeatherCellEvent() = default;
    WeatherCellEvent(std::int32_t row, std::int32_t column, std::int8_t value, std::uint32_t now);
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::WeatherCell); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    std::int32_t row = 0, column = 0;
    std::int8_t value = 0;
};

/// Installs the grid as the builder of the weather section's reader.
void InstallWeatherGrid();
/// The weather section: the present byte, then the grid or one zero byte.
void WriteWeatherSection(const WeatherHolder& holder, ByteWriter& w);

#pragma once
// The scenario creator's map extract: the box the user chose, cut out of the world files of the map
// folder (coast, the country borders valid at the start date, the seasonal ice, terrain) as one map
// section. The section is built whole in memory and written only when every step succeeded.
#include <cstdint>
#include <memory>
#include <string>

#include "Arena/GameDateTime.h"
#include "Map/MapSection.h"
#include "common/ByteWriter.h"

class TerrainGrid;

/// The creator's choice: the projection (1 Miller (0,0), 2 Miller (0,180), 3 north polar, 4 south
/// polar) and the box edges in whole degrees.
struct ScenarioSelection {
    std::uint8_t projection = 1;
    std::int32_t north = 0, south = 0, east = 0, west = 0;
};

/// True when the box fits the projection; otherwise reports the first failure (nonfatal) and is false.
bool ValidateScenarioArea(std::int32_t east, std::int32_t west, std::int32_t north, std::int32_t south,
                          std::uint8_t projection);
/// The text of the first failure, empty when the box fits.
std::string ScenarioAreaProblem(std::int32_t east, std::int32_t west, std::int32_t north, std::int32_t south,
                                std::uint8_t projection);

class MapMaker {
public:
    enum Result : std::uint8_t { kDone = 0, kNoBorders = 1, kNoTerrain = 2 };
    static constexpr std::int32_t kTopoColumns = 720;
    static constexpr std::int32_t kTopoRows = 361;
    static constexpr std::size_t kTopoBytes = static_cast<std::size_t>(kTopoRows) * kTopoColumns * 2;

    /// Copies its inputs, then builds the section and appends it to `out` when every step succeeded.
    /// `mapFolder` is empty or ends with a separator.
    MapMaker(const ScenarioSelection& selection, ByteWriter& out, const StartDate& date, std::string mapFolder);
    ~MapMaker();

    /// Chooses the border file for the start year and the ice file for the start month; false when no
    /// border file could be read.
    bool WriteDataFileNames();
    void WriteBoundaries();
    void WriteProjection();
    void WriteTileList();
    /// Copies the box's samples out of "topo.dat"; false when the file is missing or short.
    bool WriteTerrain();

    std::uint8_t projection;
    std::int16_t icePackId = 0;
    std::int32_t north, south, east, west;
    std::uint8_t result = kDone;
    StartDate date;
    std::string mapFolder;
    /// The border file number chosen, 0 before.
    int borderNumber = 0;

    const MapSectionFields& Section() const { return m_section; }

private:
    void Generate(ByteWriter& out);
    std::string InFolder(const std::string& name) const;

    MapSectionFields m_section;
    std::unique_ptr<TerrainGrid> m_grid;
};

/*
 * Cuts the chosen box out of the world files and turns it into one map section. The MapMaker
 * constructor does all the work through Generate: it picks the border and ice files, then fills
 * m_section with edges, projection, tiles and terrain, and appends the bytes to the caller's
 * writer at the very end. The outcome is left in `result`, which the caller has to read. An east
 * edge below the west edge means a box across the 180th meridian, and the steps that handle
 * longitudes treat it apart.
 */
#include "editor/scenario/MapMaker.h"

#include <fstream>
#include <iterator>

#include "Map/MapTypes.h"
#include "Map/TerrainGrid.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"

namespace {
// Even 540 degrees, the largest west + span, stays within a signed 32-bit number at this scale.
constexpr std::int32_t kAngle = 245760;  // angle units per degree

/// The whole file when it opens and holds at least `least` bytes; false otherwise.
bool ReadWhole(const std::string& path, std::size_t least, std::string& bytes)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && bytes.size() >= least;
}

/// The last two bytes of a border file: the year byte comes first.
bool BorderYear(const std::string& path, std::uint8_t& year)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 2) return false;
    in.seekg(size - 2);
    char tail[2];
    if (!in.read(tail, 2)) return false;
    // The cast through unsigned keeps years above 127 positive; the value is compared with
    // StartDate::year, which MakeStartDate counts from 1900.
    year = static_cast<std::uint8_t>(tail[0]);
    return true;
}
}  // namespace

std::string ScenarioAreaProblem(std::int32_t east, std::int32_t west, std::int32_t north, std::int32_t south,
                                std::uint8_t projection)
{
    // Widened: typed values come in as any 32-bit numbers.
    const std::int64_t e = east, w = west;
    // West 170 and east -170 give -340 + 360 = 20 degrees across the 180th meridian.
    const std::int64_t span = e > w ? e - w : e - w + 360;
    // The full circle from -180 to 180 is let through as the one span above 180. Equal edges also
    // come to 360 but take the other branch and are refused.
    if (e > w ? span > 180 && span != 360 : span > 180)
        return "Scenario Creator: Change in longitude exceeds 180 degrees.\n";
    if (north <= south) return "Scenario Creator: North latitude must be north of the southern latitude.\n";
    // Projection 1 needs a box that does not cross the 180th meridian, projection 2 one that does.
    // The polar ones need a box wholly on their side of the equator, with the equator itself
    // excluded, and set no order for the longitudes.
    switch (projection) {
    case 1:
        if (!(west < east)) return "Scenario Creator: West longitude is greater than east longitude.\n";
        break;
    case 2:
        if (!(east < 0 && west > 0))
            return "Scenario Creator: East longtiude must be negative and west longitude must be positive.\n";
        break;
    case 3:
        if (!(south > 0)) return "Scenario Creator: South latitude must be positive.\n";
        break;
    case 4:
        if (!(north < 0)) return "Scenario Creator: North latitude must be negative.\n";
        break;
    default:
        return "Scenario Creator: Invalid projection type\n";
    }
    return {};
}

bool ValidateScenarioArea(std::int32_t east, std::int32_t west, std::int32_t north, std::int32_t south,
                          std::uint8_t projection)
{
    const std::string problem = ScenarioAreaProblem(east, west, north, south, projection);
    if (problem.empty()) return true;
    ReportNonfatalError(problem);
    return false;
}

MapMaker::MapMaker(const ScenarioSelection& s, ByteWriter& out, const StartDate& d, std::string folder)
    : projection(s.projection), north(s.north), south(s.south), east(s.east), west(s.west), date(d),
      mapFolder(std::move(folder))
{
    Generate(out);
}

// Defined here, where TerrainGrid is a complete type, as the unique_ptr member needs for its
// deletion.
MapMaker::~MapMaker() = default;

std::string MapMaker::InFolder(const std::string& name) const { return mapFolder + name; }

void MapMaker::Generate(ByteWriter& out)
{
    // Comes first because it also sets icePackId, which the ice selector and WriteTerrain use.
    if (!WriteDataFileNames()) {
        result = kNoBorders;
        return;
    }
    result = kDone;
    // A box outside the world never reaches the file (the creator validates it first).
    if (north > 90 || south < -90 || north <= south || west < -180 || west > 180 || east < -180 || east > 180) {
        result = kNoTerrain;
        return;
    }
    WriteBoundaries();
    WriteProjection();
    m_section.iceSelector = static_cast<std::uint16_t>(icePackId);
    WriteTileList();
    if (!WriteTerrain()) {
        result = kNoTerrain;
        return;
    }
    // The box was validated before: a section the writer refuses is a fault of the box, reported
    // like missing terrain so that nothing half-made reaches the file.
    ByteWriter section;
    if (!WriteMapSection(section, m_section)) {
        result = kNoTerrain;
        return;
    }
    // The caller's writer is untouched on every earlier return.
    out.bytes(section.Data());
}

// Searches from the highest number down and takes the first border file whose year is not after
// the start year. If all are later, the earliest of them serves. With bordr1 of year 45 and bordr2
// of year 90, start year 80 passes over bordr2 and takes bordr1; start year 40 matches neither and
// falls back to bordr1.
bool MapMaker::WriteDataFileNames()
{
    int chosen = 0, fallback = 0;
    std::uint8_t smallest = 255;
    for (int n = 255; n >= 1; --n) {
        std::uint8_t year = 0;
        if (!BorderYear(InFolder("bordr" + std::to_string(n) + ".cty"), year)) continue;
        if (date.year >= year) {
            chosen = n;
            break;
        }
        // On equal years the higher file number stays, as it was met first.
        if (year < smallest) {
            smallest = year;
            fallback = n;
        }
    }
    if (chosen == 0) chosen = fallback;
    if (chosen == 0) return false;
    borderNumber = chosen;

    // The last branch takes December, January, June and July. The pack id does not follow the
    // digit in the file name: polar3 goes with 4.
    const int month = date.month;
    if (month >= 8 && month <= 11) {
        m_section.iceName = "polar1";
        icePackId = 1;
    } else if (month >= 2 && month <= 5) {
        m_section.iceName = "polar3";
        icePackId = 4;
    } else {
        m_section.iceName = "polar2";
        icePackId = 2;
    }
    m_section.coastName = "world";
    m_section.countryName = "bordr" + std::to_string(chosen);
    return true;
}

void MapMaker::WriteBoundaries()
{
    m_section.boundary = Q7Rect(north * kAngle, west * kAngle, south * kAngle, east * kAngle);
    // The planar box is not worked out here; the section carries 32-bit extremes instead.
    m_section.xyBoundary = XYRect(0x7FFFFFFF, INT32_MIN, INT32_MIN, 0x7FFFFFFF);
}

// The section's projection ids differ from the creator's: 1 and 2 both become 1, and 3 and 4 both
// become 2, told apart by the origin. Creator projection 4 is thus written as id 2 with its origin
// at 90 degrees south.
void MapMaker::WriteProjection()
{
    switch (projection) {
    case 2:
        m_section.projectionId = 1;
        m_section.origin = LatLonPoint(0, 180 * kAngle);
        break;
    case 3:
        m_section.projectionId = 2;
        m_section.origin = LatLonPoint(90 * kAngle, 0);
        break;
    case 4:
        m_section.projectionId = 2;
        m_section.origin = LatLonPoint(-90 * kAngle, 0);
        break;
    default:
        m_section.projectionId = 1;
        m_section.origin = LatLonPoint(0, 0);
        break;
    }
}

void MapMaker::WriteTileList()
{
    auto& tiles = m_section.tiles;
    tiles.clear();
    // A tile is named by its north and west edges, so south and east are excluded: north 12, south
    // 10, west 5, east 7 give (12,5), (12,6), (11,5), (11,6).
    for (std::int32_t lat = north; lat > south; --lat) {
        auto add = [&](std::int32_t from, std::int32_t to) {
            for (std::int32_t lon = from; lon < to; ++lon)
                tiles.emplace_back(static_cast<std::int16_t>(lat), static_cast<std::int16_t>(lon));
        };
        if (east > west) {
            add(west, east);
        } else {
            // For a box across the 180th meridian the part from -180 comes first: west 178 and
            // east -179 list -180, 178, 179.
            add(-180, east);
            add(west, 180);
        }
    }
}

bool MapMaker::WriteTerrain()
{
    std::string topo;
    if (!ReadWhole(InFolder("topo.dat"), kTopoBytes, topo)) return false;
    // An east edge of 180 also wraps: it would be column 720, one past the end of a row, so the
    // samples come from column 0, which is -180.
    const bool wraps = (west > 0 && east < 0) || east == 180;
    const std::int32_t span = east > west ? east - west : east - west + 360;
    const LatLonPoint northWest(north * kAngle, west * kAngle);
    const LatLonPoint southEast(south * kAngle, (west + span) * kAngle);
    std::int32_t rows = 0, columns = 0;
    // Samples lie half a degree apart with both edges included, so 20 degrees make 41 columns.
    if (!TerrainGrid::Dimensions(northWest, southEast, rows, columns) || columns != 2 * span + 1) return false;
    m_grid = std::make_unique<TerrainGrid>(northWest, southEast, static_cast<std::uint16_t>(icePackId));
    auto sample = [&](std::int32_t row, std::int32_t column) {
        const std::size_t at = (static_cast<std::size_t>(row) * kTopoColumns + static_cast<std::size_t>(column)) * 2;
        // The low byte comes first, and the result is signed: FE FF reads as -2.
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(topo[at]) |
                                         static_cast<std::uint8_t>(topo[at + 1]) << 8);
    };
    // Row 0 is 90 degrees north and column 0 is 180 degrees west: north 60 starts at row 60, west
    // 0 at column 360.
    const std::int32_t firstRow = 2 * (90 - north);
    const std::int32_t westColumn = 2 * (west + 180);
    if (firstRow < 0 || firstRow + rows > kTopoRows) return false;
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::int32_t fileRow = firstRow + r;
        std::int32_t c = 0;
        // `last` is included, and `c` runs on between the two calls of a wrapped row. A column
        // outside the file or the grid ends the copy before anything is read there.
        auto copy = [&](std::int32_t from, std::int32_t last) {
            for (std::int32_t col = from; col <= last; ++col) {
                if (c >= columns || col < 0 || col >= kTopoColumns) return false;
                m_grid->SetCell(r, c++, sample(fileRow, col));
            }
            return true;
        };
        if (wraps) {
            const std::int32_t eastEdge = east == 180 ? -180 : east;
            // West 170 and east -170 take columns 700 to 719 and then 0 to 20, which is 20 + 21 =
            // 41 samples.
            if (!copy(westColumn, kTopoColumns - 1) || !copy(0, 2 * (eastEdge + 180))) return false;
        } else if (!copy(westColumn, 2 * (east + 180))) {
            return false;
        }
        if (c != columns) return false;
    }
    // The section borrows the grid, which m_grid owns, so Section() must not be used after this
    // object is gone.
    m_section.grid = m_grid.get();
    return true;
}

/*
 * Builds a small map from outlines and elevations given in degrees, then passes it through the
 * same file and section forms the loader reads. The constructor lays out the section and a uniform
 * terrain grid, later calls add outlines and change cells, and Load writes the tile files, turns
 * the section into bytes and creates the map from both. Changes made after that do not reach the
 * loaded map. The worldfiles functions separately write a set of whole-world data files.
 */
#include "support/MapTestData.h"

#include <algorithm>
#include <fstream>

#include "Map/MapTypes.h"

MapTestData::MapTestData(double north, double west, double south, double east, std::uint8_t projectionId,
                         std::int16_t elevation, std::uint16_t iceSelector) {
    section_.coastName = "TCOAST";
    section_.countryName = "TBORDER";
    section_.iceName = "TICE";
    section_.boundary = Q7Rect(DegToAngle(north), DegToAngle(west), DegToAngle(south), DegToAngle(east));
    section_.projectionId = projectionId;
    // Projection 2 is centred on a pole, the north one when the box's north edge lies above the
    // equator; the others start from 0, 0.
    section_.origin = projectionId == 2 ? LatLonPoint(north > 0 ? DegToAngle(90) : DegToAngle(-90), 0) : LatLonPoint(0, 0);
    section_.iceSelector = iceSelector;
    LatLonPoint se(section_.boundary.corner2);
    // A box across the date line gets an east edge beyond 180 so the grid's columns run on: west
    // 170 and east -170 give 190. The section's own boundary keeps the -170.
    if (east < west) se.longitude = DegToAngle(east + 360);
    grid_ = std::make_unique<TerrainGrid>(section_.boundary.corner1, se, iceSelector);
    // The elevation sits above the cell's three low bits, which stay zero here: -300 is stored as
    // -2400. Values outside -4096 to 4095 do not fit the 16-bit cell.
    for (std::int32_t r = 0; r < grid_->Rows(); ++r)
        for (std::int32_t c = 0; c < grid_->Columns(); ++c) grid_->SetCell(r, c, static_cast<std::int16_t>(elevation * 8));
    // The section only borrows the grid; grid_ owns it and must live as long as the section is
    // used.
    section_.grid = grid_.get();
    if (auto projection = Map::CreateProjection(projectionId, section_.origin)) {
        // The corners' map-plane box; loading widens it by the tiles.
        XYPoint a, b;
        projection->LatLon_to_XY(section_.boundary.corner1, a);
        projection->LatLon_to_XY(section_.boundary.corner2, b);
        section_.xyBoundary = XYRect(std::min<std::int32_t>(a.x, b.x), std::max<std::int32_t>(a.y, b.y),
                                     std::max<std::int32_t>(a.x, b.x), std::min<std::int32_t>(a.y, b.y));
    }
}

TileOutline MapTestData::Outline(std::initializer_list<std::pair<double, double>> degrees, std::uint8_t level) {
    TileOutline out;
    for (const auto& [lat, lon] : degrees) out.push_back(TilePoint{level, DegToAngle(lat), DegToAngle(lon)});
    return out;
}

TileFileWriter& MapTestData::File(MapKind kind) {
    // The indexes must match the order of extensions and names in WriteFiles; any kind other than
    // coast and country goes to the ice file.
    return files_[kind == MapKind::Coast ? 0 : kind == MapKind::Country ? 1 : 2];
}

void MapTestData::ListTile(std::int16_t north, std::int16_t west) {
    const std::pair<std::int16_t, std::int16_t> id(north, west);
    // Several outlines may share a tile, but the section lists it once.
    if (std::find(section_.tiles.begin(), section_.tiles.end(), id) == section_.tiles.end()) section_.tiles.push_back(id);
}

void MapTestData::Add(MapKind kind, std::int16_t north, std::int16_t west, TileOutline outline) {
    File(kind).Add(north, west, std::move(outline));
    ListTile(north, west);
}

void MapTestData::SetCell(double lat, double lon, std::int16_t raw) {
    const std::int32_t line = DegToAngle(lat) / mapgrid::kHalfDegree;
    const std::int32_t column = grid_->ColumnOfLine(DegToAngle(lon) / mapgrid::kHalfDegree);
    grid_->SetCell(grid_->RowOfLine(line), column, raw);
}

void MapTestData::FillElevation(double north, double west, double south, double east, std::int16_t tens,
                                std::uint8_t iceBits) {
    // Both edges are included, with a little slack for rounding: 10.5 to 10.0 by 14.5 to 15.0 sets
    // four cells. A box whose west is greater than its east sets none.
    for (double lat = north; lat >= south - 1e-9; lat -= 0.5)
        for (double lon = west; lon <= east + 1e-9; lon += 0.5) SetElevation(lat, lon, tens, iceBits);
}

bool MapTestData::WriteFiles(const std::string& folder) {
    static const char* const kExt[3] = {".cst", ".cty", ".ice"};
    const std::string* names[3] = {&section_.coastName, &section_.countryName, &section_.iceName};
    for (int k = 0; k < 3; ++k) {
        std::string error;
        // All three files are written, even those with no outlines. The first failure stops the
        // loop and leaves the earlier files in place.
        if (!files_[k].Save(folder + *names[k] + kExt[k], error)) return false;
    }
    return true;
}

std::string MapTestData::SectionBytes() const {
    ByteWriter w;
    WriteMapSection(w, section_);
    return w.Data();
}

bool MapTestData::Load(Map& map, const std::string& folder) {
    // The files come first because the section carries only their names and the tile list;
    // Create_Map is pointed at the same folder for the rest.
    if (!WriteFiles(folder)) return false;
    const std::string bytes = SectionBytes();
    ByteReader r(bytes);
    return Create_Map(map, r, folder);
}

namespace worldfiles {
std::string BorderFileBytes(std::uint8_t yearByte) {
    TileFileWriter country;
    std::string bytes = country.Bytes();
    bytes.push_back(static_cast<char>(yearByte));
    bytes.push_back('\0');
    return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors still held in the buffer; a file that did not
    // open gives false here too.
    return static_cast<bool>(out.flush());
}

bool WriteWorldFiles(const std::string& folder, std::initializer_list<std::pair<int, std::uint8_t>> borders,
                     std::uint8_t climateByte) {
    TileFileWriter coast, ice;
    // One closed square within the tile whose north-west corner is 1, 0, its first point repeated
    // at the end.
    coast.Add(1, 0, MapTestData::Outline({{0.8, 0.2}, {0.8, 0.6}, {0.4, 0.6}, {0.4, 0.2}, {0.8, 0.2}}));
    if (!WriteFile(folder + "WORLD.cst", coast.Bytes())) return false;
    for (const char* name : {"polar1.ice", "polar2.ice", "polar3.ice"})
        if (!WriteFile(folder + name, ice.Bytes())) return false;
    for (const auto& [n, year] : borders)
        if (!WriteFile(folder + "bordr" + std::to_string(n) + ".cty", BorderFileBytes(year))) return false;
    std::string topo;
    // 361 rows of 720 samples at two bytes each, 519840 bytes in all.
    topo.reserve(361 * 1440);
    for (std::int32_t row = 0; row < 361; ++row)
        for (std::int32_t column = 0; column < 720; ++column) {
            // Going through an unsigned value keeps the bits of negative samples, and writing the
            // low byte first gives the same file on any host.
            const auto v = static_cast<std::uint16_t>(TopoSample(row, column));
            topo.push_back(static_cast<char>(v & 0xFF));
            topo.push_back(static_cast<char>(v >> 8));
        }
    if (!WriteFile(folder + "topo.dat", topo)) return false;
    return WriteFile(folder + "atmbase.dat", std::string(361 * 720, static_cast<char>(climateByte)));
}
}  // namespace worldfiles

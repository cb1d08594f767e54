// The map's readers. Byte 0 (modulo 3) picks one: a tile file (".cst", ".cty", ".ice"), bytes 1-2 giving
// the tile asked for; a map section read against a folder of blank tile files; a terrain grid, bytes 1-5
// giving its box and ice selector.
#include <filesystem>

#include "FuzzTarget.h"
#include "Map/MapTile.h"
#include "Map/TileFile.h"
#include "common/DiagnosticHandlers.h"
#include "support/MapTestData.h"

namespace {

enum Reader : char { kTile, kSection, kGrid, kReaders };

/// The folder of three blank tile files the map sections name.
const std::string& MapFolder()
{
    static const std::string folder = [] {
        SetErrorHandler([](const std::string&) {});
        const std::string dir = FuzzFolder() + "/map/";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        for (const char* name : {"TCOAST.cst", "TBORDER.cty", "TICE.ice"}) TileFileWriter{}.Save(dir + name, error);
        return dir;
    }();
    return folder;
}

/// Grid box from five bytes: north (half degrees, signed), west (degrees, signed), rows, columns, selector.
void GridBox(const std::uint8_t* b, LatLonPoint& northWest, LatLonPoint& southEast, std::uint16_t& selector)
{
    const double north = static_cast<std::int8_t>(b[0]) * 0.5;
    const double west = static_cast<std::int8_t>(b[1]);
    northWest = DegPoint(north, west);
    southEast = DegPoint(north - (b[2] % 64) * 0.5, west + (b[3] % 128) * 0.5);
    selector = b[4];
}

MapTestData Sample()
{
    MapTestData d(11, 5, 9, 7);
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    d.Add(MapKind::Country, 10, 6, MapTestData::Outline({{10, 6.5}, {9, 6.5}}));
    d.ListTile(11, 6);
    d.FillElevation(10.5, 5.5, 10.5, 5.5, 30);
    return d;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::string& folder = MapFolder();
    std::string error;
    switch (data[0] % kReaders) {
    case kTile: {
        if (size < 3) return 0;
        const auto north = static_cast<std::int16_t>(-89 + data[1] % 180);
        const auto west = static_cast<std::int16_t>(-180 + data[2] % 360);
        std::unique_ptr<Map_Poly[]> polys;
        MapTile::BuildMapPolyList(TileFile::FromBytes(std::string(FuzzBytes(data + 3, size - 3))), north, west, polys, error);
        break;
    }
    case kSection: {
        ByteReader r(FuzzBytes(data + 1, size - 1));
        Map map;
        Create_Map(map, r, folder);
        break;
    }
    default: {
        if (size < 6) return 0;
        LatLonPoint northWest, southEast;
        std::uint16_t selector = 0;
        GridBox(data + 1, northWest, southEast, selector);
        ByteReader r(FuzzBytes(data + 6, size - 6));
        TerrainGrid::Read(r, northWest, southEast, selector, error);
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    MapTestData d = Sample();
    std::vector<FuzzSeed> seeds;
    // Tile (11, 5): north 11 is -89 + 100, west 5 is -180 + 185.
    seeds.push_back({"coast-tile", std::string{kTile, 100, static_cast<char>(185)} + d.File(MapKind::Coast).Bytes()});
    seeds.push_back({"border-tile", std::string{kTile, 99, static_cast<char>(186)} + d.File(MapKind::Country).Bytes()});
    seeds.push_back({"section", std::string(1, kSection) + d.SectionBytes()});
    const std::uint8_t box[5] = {22, 5, 4, 4, 1};  // 11 N 5 E, 2 x 2 degrees
    LatLonPoint northWest, southEast;
    std::uint16_t selector = 0;
    GridBox(box, northWest, southEast, selector);
    TerrainGrid grid(northWest, southEast, selector);
    for (std::int32_t r = 0; r < grid.Rows(); ++r)
        for (std::int32_t c = 0; c < grid.Columns(); ++c) grid.SetCell(r, c, static_cast<std::int16_t>((r * 7 + c) * 8 | (c & 1)));
    ByteWriter w;
    grid.Write(w);
    seeds.push_back({"grid", std::string(1, kGrid) + std::string(reinterpret_cast<const char*>(box), 5) + w.Data()});
    return seeds;
}

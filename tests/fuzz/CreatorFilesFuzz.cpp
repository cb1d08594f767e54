// The scenario creator over fuzzed world files: the input picks the box, projection, start year and
// month, and gives the border, terrain and climate files of a temporary map folder (a terrain or climate
// file may instead be made whole from one byte, so that full extracts are reached). What the creator
// writes must read back with the map loader; short or damaged files must fail their step.
#include <filesystem>

#include "FuzzTarget.h"
#include "Map/Map.h"
#include "Map/TileFileWriter.h"
#include "editor/scenario/MapMaker.h"
#include "scenario/Weather.h"

namespace {
// Input: i8 north, u8 height, i16 west (LE), u8 width, u8 projection, u8 year byte, u8 month,
// u8 flags (1: terrain made whole, 2: climate made whole), u8 fill byte, then three parts each as
// u32 length (LE) and bytes: the border file, the terrain file, the climate file.
struct Reader {
    std::string_view in;
    std::size_t pos = 0;
    std::uint8_t u8() { return pos < in.size() ? static_cast<std::uint8_t>(in[pos++]) : 0; }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{u8()} << (8 * i);
        return v;
    }
    std::string_view part()
    {
        const std::uint32_t n = u32();
        const std::size_t take = std::min<std::size_t>(n, in.size() - std::min(pos, in.size()));
        std::string_view s = in.substr(std::min(pos, in.size()), take);
        pos += take;
        return s;
    }
};

std::string Encode(std::int8_t north, std::uint8_t height, std::int16_t west, std::uint8_t width, std::uint8_t projection,
                   std::uint8_t year, std::uint8_t month, std::uint8_t flags, std::uint8_t fill, const std::string& border,
                   const std::string& topo, const std::string& climate)
{
    std::string s;
    s.push_back(static_cast<char>(north));
    s.push_back(static_cast<char>(height));
    s.push_back(static_cast<char>(west & 0xFF));
    s.push_back(static_cast<char>((west >> 8) & 0xFF));
    for (std::uint8_t b : {width, projection, year, month, flags, fill}) s.push_back(static_cast<char>(b));
    for (const std::string* p : {&border, &topo, &climate}) {
        const auto n = static_cast<std::uint32_t>(p->size());
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
        s += *p;
    }
    return s;
}

std::string BorderBytes(std::uint8_t year)
{
    std::string b = TileFileWriter().Bytes();
    b.push_back(static_cast<char>(year));
    b.push_back('\0');
    return b;
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    Reader r{FuzzBytes(data, size)};
    ScenarioSelection box;
    box.north = static_cast<std::int8_t>(r.u8());
    box.south = box.north - (r.u8() % 12 + 1);
    const auto w = static_cast<std::int16_t>(r.u8() | r.u8() << 8);
    box.west = w % 181;
    box.east = box.west + (r.u8() % 12 + 1);
    if (box.east > 180) box.east -= 360;
    box.projection = r.u8();
    StartDate date;
    date.year = r.u8();
    date.month = r.u8();
    const std::uint8_t flags = r.u8();
    const char fill = static_cast<char>(r.u8());
    const std::string_view border = r.part(), topo = r.part(), climate = r.part();

    const std::string folder = FuzzFolder() + "/";
    FuzzWriteFile("WORLD.cst", TileFileWriter().Bytes());
    for (const char* ice : {"polar1.ice", "polar2.ice", "polar3.ice"}) FuzzWriteFile(ice, TileFileWriter().Bytes());
    FuzzWriteFile("bordr7.cty", border);
    FuzzWriteFile("topo.dat", flags & 1 ? std::string(MapMaker::kTopoBytes, fill) : std::string(topo));
    FuzzWriteFile("atmbase.dat", flags & 2 ? std::string(MapMaker::kTopoBytes / 2, fill) : std::string(climate));

    ByteWriter out;
    MapMaker maker(box, out, date, folder);
    if (maker.result != MapMaker::kDone) {
        FuzzCheck(out.Data().empty(), "a failed extract wrote nothing");
        return 0;
    }
    FuzzCheck(topo.size() >= MapMaker::kTopoBytes || (flags & 1), "a short terrain file failed");
    Map map;
    ByteReader back(out.Data());
    FuzzCheck(Create_Map(map, back, folder), "the extract reads back");
    FuzzCheck(back.Left() == 0, "the extract reads back whole");
    WeatherGrid grid(map.Boundary(), true);
    const bool seeded = grid.InitFromAtmosphereBase(folder, date.month);
    if (climate.size() < 720 && !(flags & 2)) FuzzCheck(!seeded, "a short climate file fails the seeding");
    FuzzCheck(!grid.generationMode, "the seeding ends its mode");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"small-box", Encode(1, 0, 0, 0, 1, 94, 9, 3, 5, BorderBytes(80), "", "")},
        {"across-180", Encode(10, 1, 170, 19, 2, 94, 7, 3, 40, BorderBytes(90), "", "")},
        {"north-polar", Encode(80, 9, 10, 9, 3, 94, 1, 3, 0, BorderBytes(50), "", "")},
        {"short-terrain", Encode(1, 0, 0, 0, 1, 94, 3, 2, 0, BorderBytes(80), std::string(1000, 'x'), "")},
        {"short-border", Encode(1, 0, 0, 0, 1, 94, 3, 3, 0, "x", "", "")},
        {"short-climate", Encode(5, 3, -20, 5, 1, 60, 12, 1, 7, BorderBytes(99), "", std::string(700, '\x03'))},
    };
}

// Shapefile overlays and the overlay stream. Byte 0 even: the rest holds u32 .shp length, u32 .shx
// length, the .shp, the .shx and (what is left) the .dbf of one overlay beside a scenario, loaded
// through GISManager::Load. Byte 0 odd: the rest is an overlay stream, read, written and read again.
#include <cmath>
#include <filesystem>
#include <shapefil.h>

#include "FuzzTarget.h"
#include "Map/GISManager.h"
#include "Map/Map.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "support/ShapefileWriter.h"

namespace {
// Map units in one degree; the widest value used here, 179 * kDeg = 43,991,040, fits well in 32
// bits.
constexpr std::int32_t kDeg = 245760;

const Map& WorldMap()
{
    static Map* map = [] {
        auto* m = new Map;  // kept for the whole run
        m->SetBoundary(Q7Rect(80 * kDeg, -179 * kDeg, -80 * kDeg, 179 * kDeg));
        return m;
    }();
    return *map;
}

// Little-endian, highest byte first into v: 10 02 00 00 gives 0x210 = 528. The caller must ensure
// four bytes from `at`; the unsigned cast keeps bytes above 0x7F from sign-extending.
std::uint32_t U32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The inverse of U32, for seeds: 100 becomes 64 00 00 00.
std::string Le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

void LoadFiles(std::string_view rest)
{
    if (rest.size() < 8) return;
    const std::size_t shpLen = U32(rest, 0), shxLen = U32(rest, 4);
    rest.remove_prefix(8);
    // The first test keeps the subtraction in the second from wrapping. With 10 bytes left,
    // lengths 6 and 5 are refused (5 > 4), while 6 and 4 pass and leave an empty .dbf.
    if (shpLen > rest.size() || shxLen > rest.size() - shpLen) return;
    // All three files are rewritten for each input that gets here, even when a part is empty, so
    // nothing of an earlier input remains in them.
    FuzzWriteFile("o.shp", rest.substr(0, shpLen));
    FuzzWriteFile("o.shx", rest.substr(shpLen, shxLen));
    FuzzWriteFile("o.dbf", rest.substr(shpLen + shxLen));
    GISManager gis(FuzzFolder() + "/F.SCN", &WorldMap());
    gis.Load();
    // An overlay that yields no primitives passes; only a primitive without vertices fails.
    for (const auto& p : gis.Primitives()) FuzzCheck(p->Count() > 0, "every primitive has vertices");
}

void ReadStream(std::string_view rest)
{
    GISManager gis;
    ByteReader r(rest);
    if (!gis.ReadOverlay(r)) {
        FuzzCheck(gis.Primitives().empty(), "a refused stream keeps nothing");
        return;
    }
    ByteWriter once;
    FuzzCheck(gis.WriteOverlay(once), "a read overlay writes");
    GISManager again;
    ByteReader back(once.Data());
    FuzzCheck(again.ReadOverlay(back), "a written overlay reads back");
    ByteWriter twice;
    again.WriteOverlay(twice);
    // Compares the two written forms, not the input, so a stream accepted in some other form than
    // the writer's is no failure.
    FuzzCheck(twice.Data() == once.Data(), "an overlay read back writes the same bytes");
}

// Builds the layout LoadFiles takes apart, behind a zero byte that selects it. The files are read
// into strings before they are removed. If the layer can't be written the seed is empty, which the
// target ignores.
std::string FilesSeed(const shapefile::Layer& layer)
{
    const std::string base = FuzzFolder() + "/seed";
    if (!shapefile::Write(base, layer)) return {};
    const std::string shp = FuzzReadFile(base + ".shp"), shx = FuzzReadFile(base + ".shx"), dbf = FuzzReadFile(base + ".dbf");
    for (const char* ext : {".shp", ".shx", ".dbf"}) std::filesystem::remove(base + ext);
    return std::string(1, '\0') + Le32(static_cast<std::uint32_t>(shp.size())) +
           Le32(static_cast<std::uint32_t>(shx.size())) + shp + shx + dbf;
}

// Pairs are longitude first (x, y), the reverse of LatLonPoint: {-70, 15} here is LatLonPoint(15 *
// kDeg, -70 * kDeg) below.
shapefile::Shape Shape(std::initializer_list<std::pair<double, double>> lonLat)
{
    shapefile::Shape s;
    for (auto [x, y] : lonLat) s.x.push_back(x), s.y.push_back(y);
    return s;
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string_view bytes = FuzzBytes(data, size);
    if (bytes.empty()) return 0;
    // Only bit 0 counts. A lone odd byte still gives the reader an empty stream; a lone even byte
    // ends at LoadFiles' size check.
    if (bytes[0] & 1)
        ReadStream(bytes.substr(1));
    else
        LoadFiles(bytes.substr(1));
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    using shapefile::Coloured;
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"points", FilesSeed(Coloured(SHPT_POINT, {Shape({{-70, 15}}), Shape({{10, 50}})}, 12))});
    seeds.push_back({"arc", FilesSeed(Coloured(SHPT_ARC, {Shape({{-70, 15}, {-65, 16}, {-60, 14}})}, 40))});
    shapefile::Shape rings = Shape({{-70, 15}, {-69, 15}, {-69, 16}, {-70, 15}, {-75, 12}, {-74, 12}, {-74, 13}, {-75, 12}});
    // Two closed rings of four vertices, each repeating its first: vertices 0 to 3 and 4 to 7.
    rings.partStarts = {0, 4};
    seeds.push_back({"polygon", FilesSeed(Coloured(SHPT_POLYGON, {rings}, 200))});
    shapefile::Layer text = Coloured(SHPT_POINT, {Shape({{-70, 15}})}, 3);
    text.fields = {shapefile::Field{"NAME", 'C', 20, 0}, shapefile::Field{"GIS_COLOR", 'N', 9, 2}};
    // One row for the single shape, its values in the order of the fields above.
    text.values = {{"harbour", "3.5"}};
    seeds.push_back({"text-fields", FilesSeed(text)});

    GISManager gis;
    // West, east, south, north, unlike the rectangle in WorldMap; the points added below lie
    // inside.
    gis.SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    gis.AddPointPrimitive(GISManager::kPointRadius, 12, LatLonPoint(15 * kDeg, -70 * kDeg));
    const LatLonPoint segment[3] = {LatLonPoint(15 * kDeg, -70 * kDeg), LatLonPoint(16 * kDeg, -65 * kDeg),
                                    LatLonPoint(15 * kDeg, -70 * kDeg)};
    gis.AddSegmentPrimitive(segment, 40);
    ByteWriter w;
    gis.WriteOverlay(w);
    seeds.push_back({"stream", std::string(1, '\1') + std::string(w.Data())});
    ByteWriter empty;
    // A manager with nothing added, so the seed covers a stream without primitives.
    GISManager().WriteOverlay(empty);
    seeds.push_back({"stream-empty", std::string(1, '\1') + std::string(empty.Data())});
    return seeds;
}

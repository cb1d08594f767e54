/*
 * Loads small map sections built in memory, with their coast, border and ice tile files, and
 * checks the resulting tiles, the section written back and the messages given for damaged input.
 * MapTestData makes the section bytes and the files, Create_Map reads them into a Map, and
 * FatalTrap lets the tests search the failure messages. The files must be in the folder before a
 * load, since they are opened even when no tile is listed. A failed load is expected to leave a
 * zero boundary. The last test checks the tile file layout without a Map.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Map/Map.h"
#include "common/ResourceLoader.h"
#include "Map/MapTile.h"
#include "Map/TileFile.h"
#include "Math/FatalTrap.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/ProgramTestData.h"

namespace {
const Q7Rect kZero(0, 0, 0, 0);

// A 2 x 2 degree map (north 11, west 5) with an island in tile (11, 5), a border line in tile (10, 6)
// and an ice floe in tile (10, 5); tile (11, 6) is listed with no outlines.
MapTestData Sample() {
    // A tile is named by its north-west corner, so (11, 5) covers 10 to 11 N and 5 to 6 E. The
    // order of the calls below is the order of the loaded tiles, which the tests use by index: 0
    // coast, 1 border, 2 ice, 3 the empty one.
    MapTestData d(11, 5, 9, 7);
    d.Add(MapKind::Coast, 11, 5, MapTestData::Outline({{10.8, 5.2}, {10.8, 5.8}, {10.2, 5.8}, {10.2, 5.2}, {10.8, 5.2}}));
    d.Add(MapKind::Country, 10, 6, MapTestData::Outline({{10, 6.5}, {9, 6.5}}));
    d.Add(MapKind::Ice, 10, 5, MapTestData::Outline({{9.8, 5.2}, {9.8, 5.4}, {9.6, 5.4}, {9.8, 5.2}}));
    d.ListTile(11, 6);
    d.FillElevation(10.5, 5.5, 10.5, 5.5, 30);
    return d;
}

// The trap is declared first, so it exists before the map and outlives it. The same map serves
// every Load call on one object, which lets a test check that a failure clears what an earlier
// load left.
struct MapLoad {
    FatalTrap trap;
    TempFolder dir{"map"};
    Map map;
    bool Load(const std::string& section) {
        ByteReader r(section);
        return Create_Map(map, r, dir.Dir());
    }
};
}  // namespace

TEST(MapModel, LoadsTilesAndWritesBackWithoutEmptyTiles) {
    MapLoad t;
    MapTestData d = Sample();
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    ASSERT_EQ(t.map.Tiles().size(), 4u);
    const MapTile& island = t.map.Tiles()[0];
    EXPECT_EQ(island.Count(MapKind::Coast), 1);
    // The outline repeats its first point as its last, so four corners give five points and a
    // closed polygon.
    EXPECT_EQ(island.Polys(MapKind::Coast)[0].Count(), 5);
    EXPECT_TRUE(island.Polys(MapKind::Coast)[0].IsClosed());
    EXPECT_EQ(t.map.Tiles()[2].Count(MapKind::Ice), 1);
    EXPECT_TRUE(t.map.Tiles()[2].Polys(MapKind::Ice)[0].IsIce());
    EXPECT_FALSE(t.map.Tiles()[3].HasPolygons());
    EXPECT_EQ(island.GeoBox(), Q7Rect(DegToAngle(11), DegToAngle(5), DegToAngle(10), DegToAngle(6)));

    ByteWriter w;
    ASSERT_TRUE(t.map.Write(w));
    // The written section lists three tiles: (11, 6) had no outlines and is dropped.
    MapTestData expected = Sample();
    expected.Section().tiles.pop_back();
    // The projected boundary is taken from the loaded map, so the byte comparison is about the
    // remaining fields, the tile list and the grid.
    expected.Section().xyBoundary = t.map.XYBoundary();
    EXPECT_EQ(w.Data(), expected.SectionBytes());

    // With the empty tile already dropped, a second load and write must give the same bytes again.
    Map again;
    ByteReader r(w.Data());
    ASSERT_TRUE(Create_Map(again, r, t.dir.Dir()));
    ByteWriter w2;
    ASSERT_TRUE(again.Write(w2));
    EXPECT_EQ(w2.Data(), w.Data());
}

TEST(MapModel, TileCountZeroReadsNoRecordButOpensTheFiles) {
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    MapLoad t;
    MapTestData d(11, 5, 9, 7);
    // Tile files of garbage: no record may be read from them.
    for (const char* name : {"TCOAST.cst", "TBORDER.cty", "TICE.ice"}) t.dir.Write(name, "junk");
    // Four bytes of junk cannot hold the offset table of 4 * 64800 bytes, so success here shows
    // that the contents were not used.
    EXPECT_TRUE(t.Load(d.SectionBytes())) << FatalTrap::Nonfatal();
    EXPECT_TRUE(t.map.Tiles().empty());
    EXPECT_TRUE(t.map.IsLoaded());

    // The missing file fails the load although no tile needs it, and the boundary of the
    // successful load before it must be gone too.
    std::filesystem::remove(t.dir.File("TICE.ice"));
    EXPECT_FALSE(t.Load(d.SectionBytes()));
    EXPECT_NE(FatalTrap::Nonfatal().find(ResourceLoader::Load(mapres::kNoIceFile)), std::string::npos);
    EXPECT_EQ(t.map.Boundary(), kZero);
}

TEST(MapModel, WildcardRecordServesAnySlot) {
    MapLoad t;
    MapTestData d(11, 5, 9, 7);
    d.ListTile(10, 6);
    // This tile lies far outside the map's boundary yet still loads. A listed tile only has to be
    // a valid one of the world.
    d.ListTile(-89, -180);
    d.Section().boundary = Q7Rect(DegToAngle(11), DegToAngle(5), DegToAngle(9), DegToAngle(7));
    ASSERT_TRUE(d.Load(t.map, t.dir.Dir())) << FatalTrap::Nonfatal();
    ASSERT_EQ(t.map.Tiles().size(), 2u);
    EXPECT_EQ(t.map.Tiles()[1].North(), -89);
    EXPECT_FALSE(t.map.Tiles()[1].HasPolygons());
}

TEST(MapModel, MapFolderIsJoinedAsWrittenAndNamesIgnoreCase) {
    MapLoad t;
    MapTestData d = Sample();
    std::filesystem::create_directory(t.dir.File("maps"));
    // The files are written before the section's name is changed to lower case, so name and disk
    // differ in case.
    ASSERT_TRUE(d.WriteFiles(t.dir.File("maps") + "/pre"));
    d.Section().coastName = "tcoast";  // on disk as "preTCOAST.cst"
    const std::string bytes = d.SectionBytes();
    // The folder and the name are simply run together: "maps" gives "mapstcoast.cst" beside the
    // folder, which does not exist, while "maps/PRE" gives "maps/PREtcoast.cst", which matches
    // when case is ignored.
    ByteReader r1(bytes);
    EXPECT_FALSE(Create_Map(t.map, r1, t.dir.File("maps")));  // no separator is added
    ByteReader r2(bytes);
    EXPECT_TRUE(Create_Map(t.map, r2, t.dir.File("maps") + "/PRE")) << FatalTrap::Nonfatal();
}

TEST(MapModel, UnknownProjectionFailsAfterTheTileList) {
    const programdata::CompiledResources texts;  // the wording the game shows
    ASSERT_TRUE(texts.Usable());
    for (std::uint8_t id : {0, 3}) {
        MapLoad t;
        MapTestData d = Sample();
        ASSERT_TRUE(d.WriteFiles(t.dir.Dir()));
        d.Section().projectionId = id;
        EXPECT_FALSE(t.Load(d.SectionBytes()));
        // Equality, not a search: the projection message must be the only one reported.
        EXPECT_EQ(FatalTrap::Nonfatal(), ResourceLoader::Load(mapres::kNoProjection) + "\n");
        EXPECT_EQ(t.map.Boundary(), kZero);
        // A short tile list is found first.
        const std::string bytes = d.SectionBytes();
        // The grid ends the section with two bytes per cell, so taking its size off gives the end
        // of the tile list. One byte less cuts into the last tile id while the projection id is
        // still bad, which shows which fault is reported first.
        const std::size_t listEnd = bytes.size() - std::size_t(d.Grid().Rows() * d.Grid().Columns() * 2);
        FatalTrap::Nonfatal().clear();
        EXPECT_FALSE(t.Load(bytes.substr(0, listEnd - 1)));
        EXPECT_NE(FatalTrap::Nonfatal().find(ResourceLoader::Load(mapres::kBadTileList)), std::string::npos);
    }
}

TEST(MapModel, EveryCutOfTheSectionFailsWithZeroBoundaries) {
    MapLoad t;
    MapTestData d = Sample();
    ASSERT_TRUE(d.WriteFiles(t.dir.Dir()));
    const std::string bytes = d.SectionBytes();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        // Without clearing, a message from the previous cut would satisfy the check that this one
        // reported something.
        FatalTrap::Nonfatal().clear();
        EXPECT_FALSE(t.Load(bytes.substr(0, n)));
        EXPECT_EQ(t.map.Boundary(), kZero);
        EXPECT_EQ(t.map.XYBoundary(), XYRect());
        EXPECT_TRUE(t.map.Tiles().empty());
        EXPECT_FALSE(FatalTrap::Nonfatal().empty());
        EXPECT_FALSE(t.map.HasBoundary());
    }
    // The whole section still loads into the map that went through all the failures, so none of
    // them left anything that blocks a later load.
    EXPECT_TRUE(t.Load(bytes));
    EXPECT_TRUE(t.map.HasBoundary());
}

TEST(MapModel, BadSectionsFailNamingTheField) {
    using Fields = void (*)(MapTestData&);
    using Bytes = void (*)(std::string&);
    // A case sets one of the two function pointers and leaves the other null. Field changes are
    // still encoded properly by SectionBytes, while byte changes reach states it would not write,
    // such as a wrong name length.
    struct Case {
        const char* what;
        Fields fields;  // spoils the section before it is written
        Bytes bytes;    // or the written bytes
        const char* expected;
    };
    // Offsets: the coast name's NUL is byte 7; the tile count is at 66 (three names take 23 bytes).
    const Case cases[] = {
        {"name length 0", nullptr, [](std::string& b) { b[0] = 0; }, "coastfile namelength"},
        {"name length 10", nullptr, [](std::string& b) { b[0] = 10; }, "coastfile namelength"},
        {"name without NUL", nullptr, [](std::string& b) { b[7] = 'X'; }, "after coastfile."},
        {"north below south",
         [](MapTestData& d) { d.Section().boundary = Q7Rect(DegToAngle(9), DegToAngle(5), DegToAngle(11), DegToAngle(7)); },
         nullptr, "latlonscenarioboundary"},
        {"latitude past the pole", [](MapTestData& d) { d.Section().boundary.corner1.latitude = DegToAngle(91); }, nullptr,
         "latlonscenarioboundary"},
        {"east before west without crossing 180 degrees",
         [](MapTestData& d) { d.Section().boundary = Q7Rect(DegToAngle(11), DegToAngle(7), DegToAngle(9), DegToAngle(5)); },
         nullptr, "terrain grid"},
        {"tile id outside the world", [](MapTestData& d) { d.ListTile(91, 0); }, nullptr, "(91, 0)"},
        {"tile west past 179", [](MapTestData& d) { d.ListTile(10, 180); }, nullptr, "(10, 180)"},
        {"short grid", nullptr, [](std::string& b) { b.resize(b.size() - 1); }, "terrain grid"},
        {"tile count beyond the bytes", nullptr, [](std::string& b) { b[66] = b[67] = char(0x7F); }, "exceeds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapLoad t;
        MapTestData d = Sample();
        // The tile files are written from the unspoiled sample, so only the section can cause the
        // failure.
        ASSERT_TRUE(d.WriteFiles(t.dir.Dir()));
        if (c.fields) c.fields(d);
        std::string bytes = d.SectionBytes();
        if (c.bytes) c.bytes(bytes);
        EXPECT_FALSE(t.Load(bytes));
        EXPECT_NE(FatalTrap::Nonfatal().find(c.expected), std::string::npos) << FatalTrap::Nonfatal();
        EXPECT_EQ(t.map.Boundary(), kZero);
    }
}

TEST(MapModel, DamagedTileFilesFailWithoutEndingTheProgram) {
    struct Case {
        const char* what;
        void (*spoil)(std::string& file);
        const char* expected;
    };
    // Tile (11, 5) is table entry 79 * 360 + 185.
    constexpr std::size_t kEntry = 4 * (79 * 360 + 185);
    // Table offsets are stored low byte first: 0x7FFFFFF0 becomes F0 FF FF 7F.
    auto setU32 = [](std::string& f, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // The case lambdas must capture nothing to convert to plain function pointers. A static
    // variable can be used in them without a capture.
    static auto set = setU32;
    // The coast file is the 259200-byte table, a shared 6-byte empty record, then the island's
    // record at 259206: 6 bytes of header, a 2-byte point count and 5 points of 9 bytes, 259259 in
    // all. Writing 12 at 259206 changes the tile's latitude from 11, and size - 49 is 259210, the
    // polygon count in the header.
    const Case cases[] = {
        {"table cut short", [](std::string& f) { f.resize(1000); }, "offset table"},
        {"offset past the end", [](std::string& f) { set(f, kEntry, 0x7FFFFFF0u); }, "outside the file"},
        {"record of another tile", [](std::string& f) { set(f, kEntry, 4 * 64800 + 6 + 0); f[4 * 64800 + 6] = 12; }, "Bad Tile ID"},
        {"polygon count beyond the record", [](std::string& f) { f[f.size() - 5 * 9 - 2 - 2] = char(0x40); }, "polygon count"},
        {"points cut short", [](std::string& f) { f.resize(f.size() - 1); }, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapLoad t;
        MapTestData d = Sample();
        ASSERT_TRUE(d.WriteFiles(t.dir.Dir()));
        std::string file = t.dir.Read("TCOAST.cst");
        c.spoil(file);
        t.dir.Write("TCOAST.cst", file);
        EXPECT_FALSE(t.Load(d.SectionBytes()));
        EXPECT_NE(FatalTrap::Nonfatal().find(c.expected), std::string::npos) << FatalTrap::Nonfatal();
        EXPECT_EQ(t.map.Boundary(), kZero);
    }
}

// A map that was never loaded has to answer as open water outside its area: no land, no ice,
// height 0 and no obstacle. Writing it fails and must leave the output empty.
TEST(MapModel, QueriesWithoutALoadedMapAnswerOutside) {
    FatalTrap trap;
    Map map;
    const LatLonPoint p(0, 0);
    EXPECT_FALSE(map.Contains(p));
    EXPECT_FALSE(map.IsLand(p));
    EXPECT_FALSE(map.IsIce(p));
    EXPECT_EQ(map.GetElevation(p), 0.0f);
    LatLonPoint out;
    EXPECT_FALSE(map.FindCrossing(p, 5, false, out, DegPoint(1, 1)));
    EXPECT_EQ(map.FindNearestObstacle(p, 5, DegPoint(1, 1), out), kNoMapPoly);
    EXPECT_FALSE(map.CoastLineOfSight(p, DegPoint(1, 1)));
    ByteWriter w;
    EXPECT_FALSE(map.Write(w));
    EXPECT_EQ(w.Size(), 0u);
}

TEST(TileFileWriter, EmptySlotsShareOneRecord) {
    TileFileWriter w;
    // Valid tiles run from 90 to -89 in latitude and from -180 to 179 in longitude. These two fall
    // just outside, and the third has no points; none of them may add a record.
    EXPECT_FALSE(w.Add(91, 0, MapTestData::Outline({{1, 1}})));
    EXPECT_FALSE(w.Add(10, 180, MapTestData::Outline({{1, 1}})));
    EXPECT_FALSE(w.Add(10, 10, {}));
    // This is the last table slot: (90 + 89) * 360 + 179 + 180 = 64799.
    ASSERT_TRUE(w.Add(-89, 179, MapTestData::Outline({{-88.5, 179.5}, {-89, 179.5}}, 5)));
    const std::string bytes = w.Bytes();
    ASSERT_EQ(bytes.size(), 259200u + 6 + 6 + 2 + 2 * 9);
    const TileFile file = TileFile::FromBytes(bytes);
    std::unique_ptr<Map_Poly[]> polys;
    std::string error;
    // Tile (40, 40) was never added, so its slot leads to the shared empty record: a count of 0
    // and a null list, which is not an error.
    EXPECT_EQ(MapTile::BuildMapPolyList(file, 40, 40, polys, error), 0);
    EXPECT_EQ(polys, nullptr);
    ASSERT_EQ(MapTile::BuildMapPolyList(file, -89, 179, polys, error), 1) << error;
    EXPECT_EQ(polys[0].Count(), 2);
    EXPECT_EQ(polys[0].Level(1), 5);
    EXPECT_FALSE(polys[0].IsClosed());
    // Row 90 + 90 = 180 is past the last row, 179. The result is -1, so callers can tell a failure
    // from an empty tile.
    EXPECT_EQ(MapTile::BuildMapPolyList(file, -90, 0, polys, error), -1);
}

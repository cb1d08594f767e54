#include <gtest/gtest.h>

#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <sys/wait.h>

#include "Map/Map.h"
#include "Map/TileFile.h"
#include "editor/scenario/MapMaker.h"
#include "Math/FatalTrap.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "tools/mapdata/MapDataBuilder.h"

using namespace mapdata;

namespace {
// A binned file of our own: segments given in degrees per bin, written with the netCDF library.
struct TinySegment {
    int bin;
    int level;
    bool iceFront;
    std::vector<std::pair<double, double>> points;  // (lat, lon) degrees
};

struct TinyBinned {
    std::map<int, int> corners;  // bin -> packed corner levels (SW, SE, NE, NW from the high bits)
    std::vector<TinySegment> segments;  // in bin order
    bool breakPointCount = false;

    bool Write(const std::string& path, bool border) const {
        int id = 0;
        if (nc_create(path.c_str(), NC_CLOBBER, &id) != NC_NOERR) return false;
        std::vector<int> firstSeg(648, 0), first, word;
        std::vector<short> nseg(648, 0), nodes(648, 0), npts, level, lonF, latF;
        std::vector<signed char> ant;
        for (const auto& [b, c] : corners) nodes[b] = static_cast<short>(c);
        for (std::size_t s = 0; s < segments.size(); ++s) {
            const TinySegment& seg = segments[s];
            if (nseg[seg.bin]++ == 0) firstSeg[seg.bin] = static_cast<int>(s);
            first.push_back(static_cast<int>(lonF.size()));
            const int n = static_cast<int>(seg.points.size()) + (breakPointCount && s == 0 ? 1 : 0);
            word.push_back(n << 9 | seg.level << 6 | 4 << 3 | 4);
            npts.push_back(static_cast<short>(n));
            level.push_back(static_cast<short>(seg.level));
            ant.push_back(seg.iceFront ? 1 : 0);
            const double south = 90 - 10 * (seg.bin / 36 + 1), west = 10 * (seg.bin % 36);
            for (const auto& [lat, lon] : seg.points) {
                latF.push_back(static_cast<short>(static_cast<std::uint16_t>(std::lround((lat - south) / 10 * 65535))));
                lonF.push_back(static_cast<short>(static_cast<std::uint16_t>(std::lround((lon - west) / 10 * 65535))));
            }
        }
        int dScalar, dBin, dSeg, dPt;
        nc_def_dim(id, "Dimension_of_scalar", 1, &dScalar);
        nc_def_dim(id, "Dimension_of_bin_arrays", 648, &dBin);
        nc_def_dim(id, "Dimension_of_segment_arrays", segments.size(), &dSeg);
        nc_def_dim(id, "Dimension_of_point_arrays", lonF.size(), &dPt);
        std::vector<std::pair<std::string, int>> scalars = {
            {"Bin_size_in_minutes", 600}, {"N_bins_in_360_longitude_range", 36}, {"N_bins_in_180_degree_latitude_range", 18},
            {"N_bins_in_file", 648}, {"N_segments_in_file", static_cast<int>(segments.size())},
            {"N_points_in_file", static_cast<int>(lonF.size())}};
        std::vector<int> scalarIds;
        for (const auto& [name, v] : scalars) {
            int var;
            nc_def_var(id, name.c_str(), NC_INT, 1, &dScalar, &var);
            scalarIds.push_back(var);
        }
        auto def = [&](const char* name, nc_type t, int dim) {
            int var;
            nc_def_var(id, name, t, 1, &dim, &var);
            return var;
        };
        const int vFirstSeg = def("Id_of_first_segment_in_a_bin", NC_INT, dBin);
        const int vNseg = def("N_segments_in_a_bin", NC_SHORT, dBin);
        const int vFirst = def("Id_of_first_point_in_a_segment", NC_INT, dSeg);
        const int vLon = def("Relative_longitude_from_SW_corner_of_bin", NC_SHORT, dPt);
        const int vLat = def("Relative_latitude_from_SW_corner_of_bin", NC_SHORT, dPt);
        int vNodes = 0, vNodesAnt = 0, vWord = 0, vAnt = 0, vNpts = 0, vLevel = 0;
        if (!border) {
            vNodes = def("Embedded_node_levels_in_a_bin", NC_SHORT, dBin);
            vNodesAnt = def("Embedded_node_levels_in_a_bin_ANT", NC_SHORT, dBin);
            vWord = def("Embedded_npts_levels_exit_entry_for_a_segment", NC_INT, dSeg);
            vAnt = def("Embedded_ANT_flag", NC_BYTE, dSeg);
        } else {
            vNpts = def("N_points_for_a_segment", NC_SHORT, dSeg);
            vLevel = def("Hierarchial_level_of_a_segment", NC_SHORT, dSeg);
        }
        nc_enddef(id);
        for (std::size_t i = 0; i < scalars.size(); ++i) nc_put_var_int(id, scalarIds[i], &scalars[i].second);
        nc_put_var_int(id, vFirstSeg, firstSeg.data());
        nc_put_var_short(id, vNseg, nseg.data());
        nc_put_var_int(id, vFirst, first.data());
        nc_put_var_short(id, vLon, lonF.data());
        nc_put_var_short(id, vLat, latF.data());
        if (!border) {
            nc_put_var_short(id, vNodes, nodes.data());
            nc_put_var_short(id, vNodesAnt, nodes.data());
            nc_put_var_int(id, vWord, word.data());
            nc_put_var_schar(id, vAnt, ant.data());
        } else {
            nc_put_var_short(id, vNpts, npts.data());
            nc_put_var_short(id, vLevel, level.data());
        }
        return nc_close(id) == NC_NOERR;
    }
};

constexpr int kBinA = 7 * 36 + 0;  // 10..20N, 0..10E
constexpr int kBinB = 7 * 36 + 1;  // 10..20N, 10..20E

TinyBinned Shoreline() {
    TinyBinned f;
    f.corners[kBinA] = 0;  // every corner in the sea
    // An island across the meridian 3E with a lake in its west half.
    f.segments.push_back({kBinA, 1, false, {{12.2, 2.2}, {12.8, 2.2}, {12.8, 3.8}, {12.2, 3.8}, {12.2, 2.2}}});
    f.segments.push_back({kBinA, 2, false, {{12.4, 2.4}, {12.6, 2.4}, {12.6, 2.6}, {12.4, 2.6}, {12.4, 2.4}}});
    // An island across the bins' common edge (10E): one open piece in each bin.
    f.segments.push_back({kBinA, 1, false, {{17.3, 10}, {17.3, 9.3}, {18.7, 9.3}, {18.7, 10}}});
    f.segments.push_back({kBinB, 1, false, {{18.7, 10}, {18.7, 11.7}, {17.3, 11.7}, {17.3, 10}}});
    return f;
}

struct ToolRun {
    FatalTrap trap;
    TempFolder dir{"mapdata"};
    BinnedOutlines shore, border;
    ReliefGrid relief;
    std::string error;
    bool Read(const TinyBinned& s) {
        TinyBinned b;
        b.segments.push_back({kBinA, 1, false, {{15.3, 1}, {15.3, 4}}});
        relief.Fill(100);
        return s.Write(dir.File("shore.nc"), false) && b.Write(dir.File("border.nc"), true) &&
               ReadBinnedOutlines(dir.File("shore.nc"), BinnedKind::Shoreline, shore, error) &&
               ReadBinnedOutlines(dir.File("border.nc"), BinnedKind::Border, border, error);
    }
};

std::vector<std::pair<int, int>> TileIds(const TileFileWriter& w) {
    std::vector<std::pair<int, int>> ids;
    for (const auto& [entry, outlines] : w.Tiles()) ids.emplace_back(90 - int(entry / 360), int(entry % 360) - 180);
    return ids;
}
}  // namespace

TEST(MapDataTool, TinyBinnedFileGivesTheExpectedTilesAndGrid) {
    ToolRun t;
    ASSERT_TRUE(t.Read(Shoreline())) << t.error;
    MapDataBuilder builder(t.shore, t.border, t.relief);
    builder.BuildTileFiles();
    using Ids = std::vector<std::pair<int, int>>;
    EXPECT_EQ(TileIds(builder.Coast()), (Ids{{19, 9}, {19, 10}, {19, 11}, {18, 9}, {18, 10}, {18, 11}, {13, 2}, {13, 3}}));
    EXPECT_EQ(TileIds(builder.Country()), (Ids{{16, 1}, {16, 2}, {16, 3}}));
    EXPECT_TRUE(builder.Ice().Tiles().empty());

    // Tile (13, 2): the island's west half, one open line from and to the meridian 3E (its first and
    // last pieces joined), and the lake.
    const auto& west = builder.Coast().Tiles().at(tilefile::EntryIndex(13, 2));
    ASSERT_EQ(west.size(), 2u);
    EXPECT_EQ(west[0].front().longitude, 3 * 245760);
    EXPECT_EQ(west[0].back().longitude, 3 * 245760);
    EXPECT_EQ(west[0].size(), 4u);
    EXPECT_EQ(west[0].front().level, 5);
    EXPECT_EQ(west[1].front(), west[1].back());  // the lake stays closed
    // The coast line is cut on the bins' edge and on every whole degree it crosses.
    const auto& corner = builder.Coast().Tiles().at(tilefile::EntryIndex(18, 9));
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].front().longitude, 10 * 245760);  // the bins' edge
    EXPECT_NEAR(corner[0].front().latitude, DegToAngle(17.3), 20);
    EXPECT_EQ(corner[0].back().latitude, 18 * 245760);  // cut exactly on the tile edge
    EXPECT_NEAR(corner[0].back().longitude, DegToAngle(9.3), 20);
    EXPECT_EQ(corner[0].back().level, 5);
    EXPECT_EQ(corner[0].size(), 3u);

    struct Case {
        double lat, lon;
        bool land;
    };
    const Case cases[] = {{12.5, 3.5, true}, {12.5, 2.5, false}, {12.5, 2, false},   {18, 10, true},
                          {19, 10, false},   {17, 10, false},    {18, 9.5, true},    {18.5, 11.5, true},
                          {18.5, 12, false}, {18, 9, false},     {10, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
        EXPECT_EQ(builder.StateAt(DegToAngle(c.lat), DegToAngle(c.lon)).land, c.land);
        EXPECT_EQ(builder.CellAt(DegToAngle(c.lat), DegToAngle(c.lon)), c.land ? 80 : -8);
    }

    // The section over the data loads with the map code and passes the tool's own check.
    std::string bytes;
    ASSERT_TRUE(builder.BuildSection({"TINY", 21, 0, 11, 13, 1}, "TINY", bytes, t.error)) << t.error;
    std::string e;
    ASSERT_TRUE(builder.Coast().Save(t.dir.File("TINY.cst"), e) && builder.Country().Save(t.dir.File("TINY.cty"), e) &&
                builder.Ice().Save(t.dir.File("TINY.ice"), e));
    EXPECT_TRUE(CheckSection(t.dir.Dir(), bytes, t.error)) << t.error;
    Map map;
    ByteReader r(bytes);
    ASSERT_TRUE(Create_Map(map, r, t.dir.Dir()));
    EXPECT_EQ(map.Tiles().size(), 11u);  // eight coast tiles and three border tiles
    EXPECT_TRUE(map.IsLand(DegPoint(12.7, 3.1)));
    EXPECT_FALSE(map.IsLand(DegPoint(12.5, 2.5)));
    EXPECT_EQ(map.GetElevation(DegPoint(18.2, 10.3)), 10.0f);
}

TEST(MapDataTool, DamagedDataFilesAreRefused) {
    ToolRun t;
    TinyBinned broken = Shoreline();
    broken.breakPointCount = true;  // a segment claims one point more than the gap to the next
    EXPECT_FALSE(t.Read(broken));
    EXPECT_NE(t.error.find("segment 0 has 6 points"), std::string::npos) << t.error;
    t.dir.Write("junk.nc", "not a netCDF file");
    EXPECT_FALSE(ReadBinnedOutlines(t.dir.File("junk.nc"), BinnedKind::Shoreline, t.shore, t.error));
    EXPECT_NE(t.error.find("junk.nc"), std::string::npos);
    EXPECT_FALSE(ReadBinnedOutlines(t.dir.File("missing.nc"), BinnedKind::Border, t.border, t.error));
    EXPECT_FALSE(t.relief.Read(t.dir.File("junk.nc"), t.error));
}

TEST(MapDataTool, LevelsKeepEndsAndTheShapeAtCoarseScales) {
    TileOutline line;
    for (int i = 0; i <= 20; ++i)  // a gentle zigzag, 1000 units deep, with one deep notch in the middle
        line.push_back(TilePoint{0, (i % 2) * 1000 + (i == 10 ? 60000 : 0), i * 20000});
    AssignLevels(line);
    EXPECT_EQ(line.front().level, 5);
    EXPECT_EQ(line.back().level, 5);
    EXPECT_EQ(line[10].level, 5);  // the notch shows at every scale
    EXPECT_EQ(line[3].level, 1);   // the zigzag only when zoomed in
}

TEST(MapDataTool, RealDataFromTheBuild) {
    // The build writes the map data with the tool; its sections passed the tool's checks there. Here
    // the sample section of many islands loads and answers.
    const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
    const std::string bytes = ReadAll(dir + "ISLANDS.map");
    ASSERT_FALSE(bytes.empty()) << dir;
    FatalTrap trap;
    Map map;
    ByteReader r(bytes);
    ASSERT_TRUE(Create_Map(map, r, dir)) << FatalTrap::Nonfatal();
    EXPECT_GT(map.Tiles().size(), 100u);
    EXPECT_TRUE(map.IsLand(DegPoint(7.5, 124.5)));    // Mindanao
    EXPECT_FALSE(map.IsLand(DegPoint(12.0, 119.0)));  // the Sulu Sea
    EXPECT_LT(map.GetElevation(DegPoint(12.0, 119.0)), 0.0f);
    std::string error;
    EXPECT_TRUE(CheckSection(dir, bytes, error)) << error;
}

TEST(MapDataTool, TheScenarioCreatorCutsAMapFromTheWorldFiles) {
    // The creator's world files from the build: the Philippines cut out of them load like the sample
    // section, with the same grid cells, and the climate file marks land.
    const std::string dir = std::string(ORVANEL_MAPDATA_DIR) + "/";
    EXPECT_EQ(std::filesystem::file_size(dir + "topo.dat"), MapMaker::kTopoBytes);
    EXPECT_EQ(std::filesystem::file_size(dir + "atmbase.dat"), MapMaker::kTopoBytes / 2);
    StartDate date;
    date.year = 94;
    date.month = 9;
    ByteWriter out;
    MapMaker maker({1, 20, 0, 130, 110}, out, date, dir);
    ASSERT_EQ(maker.result, MapMaker::kDone);
    EXPECT_EQ(maker.Section().countryName, "bordr1");
    FatalTrap trap;
    Map map;
    ByteReader r(out.Data());
    ASSERT_TRUE(Create_Map(map, r, dir)) << FatalTrap::Nonfatal();
    EXPECT_TRUE(map.IsLand(DegPoint(7.5, 124.5)));
    const std::string sample = ReadAll(dir + "ISLANDS.map");
    Map islands;
    ByteReader sr(sample);
    ASSERT_TRUE(Create_Map(islands, sr, dir));
    for (const auto& [lat, lon] : {std::pair{7.5, 124.5}, {12.0, 119.0}, {15.0, 121.0}})
        EXPECT_EQ(map.GetElevation(DegPoint(lat, lon)), islands.GetElevation(DegPoint(lat, lon))) << lat << " " << lon;
    const std::string climate = ReadAll(dir + "atmbase.dat");
    auto climateAt = [&](int lat2, int lon2) { return climate[static_cast<std::size_t>((180 - lat2) * 720 + lon2 + 360)]; };
    EXPECT_GE(climateAt(15, 249), 2);  // Mindanao at 7.5 N 124.5 E
    EXPECT_EQ(climateAt(24, 238), 0);  // the Sulu Sea at 12 N 119 E
}

TEST(MapDataTool, ADamagedDataFileEndsTheToolWritingNothing) {
    TempFolder dir("mapdatarun");
    dir.Write("junk.nc", "not a netCDF file");
    const std::string out = dir.File("out");
    const std::string command = std::string(ORVANEL_MAPDATA_TOOL) + " --out " + out + " --shore " + dir.File("junk.nc") +
                                " 2>" + dir.File("stderr.txt");
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(dir.Read("stderr.txt").find("junk.nc"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out + "/WORLD.cst"));
}

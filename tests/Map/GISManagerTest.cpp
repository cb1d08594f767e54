// Shapefile overlays: which triples of a folder pair up and what the search logs, what each shapefile
// becomes (or which log entry refuses it), the log's exact entries, the dumps, the boundary tests,
// drawing's switch and the overlay stream.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Map/GISManager.h"
#include "Map/Map.h"
#include "support/ShapefileWriter.h"
#include "support/TempFolder.h"
#include "uikit/ScreenRefresh.h"

namespace {
namespace fs = std::filesystem;
using shapefile::Field;
using shapefile::Layer;
using shapefile::Shape;

// One degree in map units: 60 arc-minutes of 4096 units each, 60 * 4096 = 245760.
constexpr std::int32_t kDeg = 245760;

// Binary mode keeps "\r\n" as written, which the dump test relies on. A file that is not there
// reads as an empty string, so a missing log looks the same as one without entries.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF.
std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Takes the numbers of the error entries in the order they were logged: "ERR150 " gives 150. Start
// and end entries carry no such number and are passed over.
std::vector<int> Codes(const std::string& log)
{
    std::vector<int> codes;
    static const std::regex kErr("ERR([0-9]+) ");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kErr); it != std::sregex_iterator(); ++it)
        codes.push_back(std::stoi((*it)[1]));
    return codes;
}

// Pairs are longitude first, as x and y in a shapefile, while LatLonPoint takes latitude first. An
// empty list makes a shape without vertices, as the null shape needs.
Shape Points(std::vector<std::pair<double, double>> lonLat, int type = -1)
{
    Shape s;
    for (auto [x, y] : lonLat) s.x.push_back(x), s.y.push_back(y);
    s.type = type;
    return s;
}

// Every test has its own folder, map and manager. Tests that call Load leave the boundary alone;
// those that read a single shapefile through Read set it themselves first.
class GISManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The map from 10 to 20 N, 80 to 60 W.
        map.SetBoundary(Q7Rect(20 * kDeg, -80 * kDeg, 10 * kDeg, -60 * kDeg));
        gis = std::make_unique<GISManager>(Scenario(), &map);
    }
    // Only the path matters: no scenario file is written, and the log names are built by adding to
    // this one.
    std::string Scenario() const { return dir.Dir() + "Demo.SCN"; }
    std::string Folder() const { return dir.Path().string(); }
    // The folder search logs under an empty name, so its file has two underscores in a row:
    // Demo.SCN__GIS_ERR.LOG.
    std::string Log(const std::string& name) const { return ReadText(Scenario() + "_" + name + "_GIS_ERR.LOG"); }
    // A failed ASSERT here leaves only this helper; the test that called it runs on.
    void Write(const std::string& name, const Layer& layer) { ASSERT_TRUE(shapefile::Write(dir.Dir() + name, layer)); }
    void Touch(const std::string& file) { std::ofstream(dir.Dir() + file) << "x"; }
    // Reads one shapefile without the folder search. The name is set first because the entries are
    // looked for in the log of that name. The result is 1 when the file was read, even if single
    // records were skipped, and otherwise the code that ended the read.
    int Read(const std::string& name)
    {
        gis->currentName = name;
        return gis->ReadSHPDBF(Folder(), name);
    }

    TempFolder dir{"gis"};
    Map map;
    // Declared after the map it points to, so it is destroyed before it.
    std::unique_ptr<GISManager> gis;
};

TEST_F(GISManagerTest, TriplesPairByExactBaseNameAndTheSearchLogsEachMissingPartnerInOrder)
{
    const Layer one = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 4);
    Write("a", one);
    Write("e", one);  // extensions in capitals still pair and load
    for (const char* ext : {".shp", ".shx", ".dbf"}) fs::rename(dir.Dir() + "e" + ext, dir.Dir() + "e" + Upper(ext));
    Write("f", one);
    fs::rename(dir.Dir() + "f.shp", dir.Dir() + "f.Shp");
    Touch("b.dbf");
    Touch("c.shp");
    Touch("c.shx");
    Touch("d.shx");
    // The base names differ only in the case of one letter, so they must not pair: case is ignored
    // in extensions, not in names.
    Touch("Lane.shp");
    Touch("Lane.shx");
    Touch("lane.dbf");
    fs::create_directory(dir.Dir() + "g.dbf");  // a folder is no file
    Touch("g.shp");
    Touch("g.shx");

    EXPECT_EQ(gis->FindGISFiles(Folder()), (std::set<std::string>{"a", "e", "f"}));
    // dbf names first (b, lane: no .shp, no .shx), then lone shp names (Lane, c, g), then lone shx (d).
    const std::string search = Log("");
    // 13 stands for a missing .SHP, 12 for .SHX and 11 for .DBF. So b and lane give 13, 12 each,
    // then Lane, c and g give 11 each, and d gives 11, 13: nine entries.
    EXPECT_EQ(Codes(search), (std::vector<int>{13, 12, 13, 12, 11, 11, 11, 11, 13}));
    EXPECT_NE(search.find("GISManager::FindGISFiles     b.SHP file not found. \n"), std::string::npos) << search;
    EXPECT_NE(search.find("d.DBF file not found."), std::string::npos);

    // The load searches the folder again, so the first search's log goes, and the nine entries
    // counted below are the load's own.
    fs::remove(Scenario() + "__GIS_ERR.LOG");
    gis->Load();
    EXPECT_EQ(gis->Primitives().size(), 3u);  // one circle from each of a, e and f
    EXPECT_TRUE(Codes(Log("a")).empty()) << Log("a");
    EXPECT_TRUE(Codes(Log("f")).empty()) << Log("f");
    EXPECT_EQ(Codes(Log("")).size(), 9u);  // the search's entries of the load, appended to a new log
}

// Each case writes one layer as "x", reads it with a new manager and compares three things: the
// result, the codes logged and the colours of the primitives made. A result of 1 beside a code
// means the problem was logged and the read went on.
TEST_F(GISManagerTest, EachShapefileBecomesItsPrimitivesOrLogsWhyNot)
{
    Field wide{"GIS_COLOR", 'N', 10, 0};
    struct Case {
        const char* what;
        Layer layer;
        int result;
        std::vector<int> codes;
        std::vector<std::uint32_t> colours;  // of the primitives made, in order
    };
    Layer noFields = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3);
    noFields.fields.clear();
    Layer moreRecords = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}}), Points({{-71, 15}})}, 3);
    // The table claims three records for two shapes, and the whole file is refused.
    moreRecords.records = 3;
    Layer noColour = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3);
    noColour.fields = {Field{"NAME", 'C', 20, 0}};
    Layer doubleColour = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3);
    doubleColour.fields = {Field{"GIS_COLOR", 'N', 9, 2}};
    // The name is in small letters, and the code is still 151 for a wrong type, not 150 for a
    // missing field: the search for the field ignores case.
    Layer textColour = doubleColour;
    textColour.fields = {Field{"gis_color", 'C', 9, 0}};
    Layer wideColour = doubleColour;
    wideColour.fields = {wide};
    Layer twoFields = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 0);
    twoFields.fields = {Field{"NAME", 'C', 20, 0}, Field{"Gis_Color", 'N', 9, 0}};
    twoFields.values = {{"harbour", "7"}};
    Layer withNull = shapefile::Coloured(SHPT_POINT, {Points({}, SHPT_NULL), Points({{-70, 15}})}, 5);
    // Its two vertices become two circles, which is why the case expects colour 6 twice.
    Layer mixed = shapefile::Coloured(SHPT_ARC, {Points({{-70, 15}, {-71, 16}})}, 6);
    mixed.fileType = SHPT_POINT;  // the header says points, the record is an arc
    Layer notFinite = shapefile::Coloured(
        SHPT_POINT, {Points({{std::numeric_limits<double>::quiet_NaN(), 15}}), Points({{-70, 200}}), Points({{-70, 15}})}, 8);
    // 300 comes down to 255, -5 up to 0, and "abc" counts as 0. None of them is logged.
    Layer clamped = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}}), Points({{-71, 15}}), Points({{-72, 15}})}, 0);
    clamped.values = {{"300"}, {"-5"}, {"abc"}};
    // One point on the west edge, one on the north edge, one inside and one well outside. Only the
    // inner one is made, and the others are left out without a log entry.
    Layer edges = shapefile::Coloured(
        SHPT_POINT, {Points({{-80, 15}}), Points({{-70, 20}}), Points({{-70, 15}}), Points({{-90, 15}})}, 2);

    const std::vector<Case> cases = {
        {"multi-point file refused whole", shapefile::Coloured(SHPT_MULTIPOINT, {Points({{-70, 15}})}, 3), 20, {20}, {}},
        {"table without fields", noFields, 50, {50}, {}},
        {"records and shapes differ", moreRecords, 51, {51}, {}},
        {"colour field missing", noColour, 1, {150}, {1}},
        {"colour field with decimals", doubleColour, 1, {151}, {1}},
        {"colour field of text", textColour, 1, {151}, {1}},
        {"colour field wider than 9", wideColour, 1, {151}, {1}},
        {"colour field named in any case among others", twoFields, 1, {}, {7}},
        {"null shape skipped, the next read", withNull, 1, {20}, {5}},
        {"arc in a point file handled as points", mixed, 1, {21}, {6, 6}},
        {"NaN or out-of-range vertex makes the shape illegal", notFinite, 1, {20, 20}, {8}},
        {"colours clamped into the palette, unreadable 0", clamped, 1, {}, {255, 0, 0}},
        {"only points strictly inside", edges, 1, {}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gis = std::make_unique<GISManager>(Scenario(), &map);
        gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
        Write("x", c.layer);
        // Entries are appended, so the codes of the case before would otherwise be counted again.
        fs::remove(Scenario() + "_x_GIS_ERR.LOG");
        EXPECT_EQ(Read("x"), c.result);
        EXPECT_EQ(Codes(Log("x")), c.codes) << Log("x");
        std::vector<std::uint32_t> colours;
        for (const auto& p : gis->Primitives()) colours.push_back(p->Colour());
        EXPECT_EQ(colours, c.colours);
    }
}

// Code 52 ends the read when the shapefile cannot be opened and 53 when its table cannot. A single
// bad record is logged as 20 and does not end it.
TEST_F(GISManagerTest, MissingOrDamagedFilesEndTheReadWithTheirCode)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    EXPECT_EQ(Read("none"), 52);
    Write("nodbf", shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3));
    fs::remove(dir.Dir() + "nodbf.dbf");
    EXPECT_EQ(Read("nodbf"), 53);
    // A record whose index entry points past the end of the file cannot be read: logged, the next one read.
    Write("cut", shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}}), Points({{-71, 15}})}, 3));
    {
        std::fstream shx(dir.Dir() + "cut.shx", std::ios::in | std::ios::out | std::ios::binary);
        // The index header takes 100 bytes, so this is the first record's entry, which starts with
        // its offset.
        shx.seekp(100);
        // 0x00100000 words of two bytes are 2 MiB, far beyond the end of this small file.
        const char far[4] = {0x00, 0x10, 0x00, 0x00};  // big-endian offset in 16-bit words
        shx.write(far, 4);
    }
    EXPECT_EQ(Read("cut"), 1);
    EXPECT_EQ(Codes(Log("cut")), (std::vector<int>{20}));
    EXPECT_EQ(Codes(Log("none")), (std::vector<int>{52}));
    EXPECT_EQ(Codes(Log("nodbf")), (std::vector<int>{53}));
    // The second point of "cut" is the only shape read so far; "none" and "nodbf" made nothing.
    EXPECT_EQ(gis->Primitives().size(), 1u);
    // Truncated files of every length: a code or a partial read, never a crash.
    Write("full", shapefile::Coloured(SHPT_POLYGON, {Points({{-70, 15}, {-69, 15}, {-69, 16}, {-70, 15}})}, 3));
    const std::string shp = ReadText(dir.Dir() + "full.shp");
    // Steps of 7 bytes from 0 put cuts in the 100-byte file header, in the record's header and
    // among its vertices. The index and the table stay whole.
    for (std::size_t n = 0; n < shp.size(); n += 7) {
        // The stream is a temporary, closed at the end of this statement, so the cut file is
        // complete on disk before it is read.
        std::ofstream(dir.Dir() + "full.shp", std::ios::binary) << shp.substr(0, n);
        const int result = Read("full");
        EXPECT_TRUE(result == 1 || result == 52) << n << ": " << result;
    }
}

TEST_F(GISManagerTest, PointsArcsAndPolygonsMakeTheirPrimitives)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    Write("p", shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3));
    ASSERT_EQ(Read("p"), 1);
    ASSERT_EQ(gis->Primitives().size(), 1u);
    const GISPrimitive& circle = *gis->Primitives()[0];
    EXPECT_EQ(circle.Count(), Map_Poly::kCirclePoints);
    // The circle closes on itself: vertex 72 repeats vertex 0, which leaves 72 steps of 5 degrees.
    EXPECT_EQ(circle.GeoVertex(0), circle.GeoVertex(72));
    // 15000 / 4096 nm north of the centre is as many 1/4096 arc-minutes of latitude.
    EXPECT_NEAR(circle.GeoBox().corner1.latitude - 15 * kDeg, 15000, 100);

    // An arc of 5 vertices: 4 segments, one of them wholly outside the map.
    gis = std::make_unique<GISManager>(Scenario(), &map);
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    // West of -60 is inside. The segments from -70 to -65, from -65 to -55 and from -50 back to
    // -62 each have an end inside and are kept; the one from -55 to -50 has none and is dropped.
    Write("l", shapefile::Coloured(SHPT_ARC, {Points({{-70, 15}, {-65, 15}, {-55, 15}, {-50, 15}, {-62, 12}})}, 4));
    ASSERT_EQ(Read("l"), 1);
    ASSERT_EQ(gis->Primitives().size(), 3u);
    // A segment is stored as a closed line, out to its second end and back to the first, hence
    // three vertices.
    for (const auto& p : gis->Primitives()) EXPECT_EQ(p->Count(), 3);
    // The end at -55 lies outside the map and is still there: a segment is kept whole, not clipped
    // at the boundary.
    EXPECT_EQ(gis->Primitives()[1]->GeoVertex(1), LatLonPoint(15 * kDeg, -55 * kDeg));

    // Two rings of one polygon join into one list.
    gis = std::make_unique<GISManager>(Scenario(), &map);
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    Shape rings = Points({{-70, 15}, {-69, 15}, {-69, 16}, {-70, 15}, {-75, 12}, {-74, 12}, {-74, 13}, {-75, 12}});
    // The second ring starts at vertex 4. Both keep their order in the joined list, and the list
    // is closed once, at its very end.
    rings.partStarts = {0, 4};
    Write("g", shapefile::Coloured(SHPT_POLYGON, {rings}, 9));
    ASSERT_EQ(Read("g"), 1);
    ASSERT_EQ(gis->Primitives().size(), 1u);
    EXPECT_EQ(gis->Primitives()[0]->Count(), 9);  // 8 vertices, closed back to the first
    EXPECT_EQ(gis->Primitives()[0]->Colour(), 9u);
}

TEST_F(GISManagerTest, PolygonsUpTo65534VerticesLoadAndLargerOnesAreSkipped)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    // A circle of n vertices, one degree in radius, around 15 N 70 W. Its first vertex is not
    // repeated, so the manager has to add the closing one.
    const auto ring = [](int n) {
        Shape s;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            s.x.push_back(-70 + std::cos(a));
            s.y.push_back(15 + std::sin(a));
        }
        return s;
    };
    // Closing adds a vertex: 65534 become 65535, the most a 16-bit count can hold, while 65535
    // would become 65536.
    Write("big", shapefile::Coloured(SHPT_POLYGON, {ring(65534), ring(65535)}, 3));
    // The oversized polygon costs only itself: the file still counts as read, and the first
    // polygon stays.
    ASSERT_EQ(Read("big"), 1);
    ASSERT_EQ(gis->Primitives().size(), 1u);
    EXPECT_EQ(gis->Primitives()[0]->Count(), 65535);  // closed by one more vertex
    EXPECT_EQ(Codes(Log("big")), (std::vector<int>{500}));
    EXPECT_NE(Log("big").find("Polygon exceeded maximum number of vertices currently supported (65535).  Skipping \n"),
              std::string::npos);
}

TEST_F(GISManagerTest, TheLogIsEmptiedAtEachStartAndItsEntriesKeepTheirExactForm)
{
    Layer noColour = shapefile::Coloured(SHPT_POINT, {Points({{-70, 15}})}, 3);
    noColour.fields = {Field{"NAME", 'C', 20, 0}};
    Write("harbours", noColour);
    gis->Load();
    // A new manager for the same scenario writes to the same log, so entries left from the first
    // load would show up twice in the comparison below.
    gis = std::make_unique<GISManager>(Scenario(), &map);
    gis->Load();  // a second load starts the log afresh
    // Matches a time such as "Thu Jan  1 00:00:00 1970", with the day padded by a space. Each is
    // replaced by T, so the rest can be compared exactly.
    const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}");
    const std::string log = Log("harbours");
    EXPECT_EQ(std::regex_replace(log, time, "T"),
              "T   Start Load Shapefile   GISManager::Load   GIS Load Starts\n"
              "\nT   ERR150     GISManager::ReadSHPDBF     GIS_COLOR is missing from harbours.DBF. \n"
              "\nT   End Load Shapefile   GISManager::Load   GIS Load End\n\n")
        << log;
    EXPECT_EQ(gis->Primitives().size(), 1u);
    EXPECT_EQ(gis->Primitives()[0]->Colour(), GISManager::kDefaultColour);

    // A log that cannot be opened loses its entry and nothing else.
    GISManager nowhere(dir.Dir() + "missing/folder/Demo.SCN", &map);
    nowhere.LogEvent(11, "f", "m", GISManager::LogKind::Error);
    EXPECT_FALSE(fs::exists(dir.Dir() + "missing"));
}

// With `dump` set, a load also writes the table to a file ending in DB.txt and the shapes to one
// ending in SHP.txt, beside the shapefile.
TEST_F(GISManagerTest, DumpsOpenWithTheirFirstLines)
{
    Write("dumped", shapefile::Coloured(SHPT_ARC, {Points({{-70, 15}, {-69, 16}})}, 3));
    gis->dump = true;
    gis->Load();
    const std::string path = Folder() + "/dumped";
    const std::string db = ReadText(path + "DB.txt");
    EXPECT_EQ(db.substr(0, db.find('\n') + 1), " Output from reading: " + path + ".dbf \n");
    EXPECT_NE(db.find("Field 0: Type=Integer, Title=`GIS_COLOR', Width=9, Decimals=0\n"), std::string::npos) << db;
    // The value is padded to its field's width of 9, so eight spaces follow the 3.
    EXPECT_NE(db.find("Record: 0\nGIS_COLOR: 3        \n\n"), std::string::npos) << db;
    const std::string shp = ReadText(path + "SHP.txt");
    // Lines end in "\r\n" in this dump and in "\n" in the table's.
    EXPECT_EQ(shp.substr(0, shp.find('\n') + 1), "The result of reading " + path + ".shp\r\n");
    EXPECT_NE(shp.find("Shapefile Type: Arc # of Shapes: 1\r\n"), std::string::npos) << shp;
    EXPECT_NE(shp.find("Shape: 0(Arc) nVertices=2, nParts=1\r\n"), std::string::npos) << shp;
    // Dumping comes on top of loading: the segment is made as usual.
    EXPECT_EQ(gis->Primitives().size(), 1u);
}

TEST_F(GISManagerTest, BoundaryTestsAreStrictAndUnwrapAMapAcross180Degrees)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    EXPECT_TRUE(gis->IsInside(LatLonPoint(15 * kDeg, -70 * kDeg)));
    EXPECT_FALSE(gis->IsInside(LatLonPoint(15 * kDeg, -80 * kDeg)));
    EXPECT_FALSE(gis->IsInside(LatLonPoint(20 * kDeg, -70 * kDeg)));
    // With a count of 0 the pointer must not be followed, so null is allowed.
    EXPECT_FALSE(gis->AnyVertexInside(0, nullptr));
    // The west edge is greater than the east one, which marks a map across 180 degrees. Counted on
    // eastwards it runs from 170 to 190: -175 counts as 185 and is inside, -165 as 195 and is
    // outside. The edge at 170 itself is still outside.
    gis->SetBoundary(170 * kDeg, -170 * kDeg, -10 * kDeg, 10 * kDeg);
    EXPECT_TRUE(gis->IsInside(LatLonPoint(0, 175 * kDeg)));
    EXPECT_TRUE(gis->IsInside(LatLonPoint(0, -175 * kDeg)));
    EXPECT_TRUE(gis->IsInside(LatLonPoint(0, 180 * kDeg)));
    EXPECT_FALSE(gis->IsInside(LatLonPoint(0, 0)));
    EXPECT_FALSE(gis->IsInside(LatLonPoint(0, -165 * kDeg)));
    EXPECT_FALSE(gis->IsInside(LatLonPoint(0, 170 * kDeg)));
    // Only the second point is inside, so a test that stopped at the first would fail.
    const LatLonPoint pair[] = {LatLonPoint(0, 0), LatLonPoint(0, 179 * kDeg)};
    EXPECT_TRUE(gis->AnyVertexInside(2, pair));
}

TEST_F(GISManagerTest, DrawingWhileHiddenLeavesTheDisplayUnmarked)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    // So wide that the area to draw cannot be the reason why nothing is drawn.
    const XYRect everywhere(-0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF);
    // Clears any mark left from before, so that the checks below see only what DrawAll does.
    TakeScreenDirty();
    gis->DrawAll(everywhere);
    EXPECT_FALSE(TakeScreenDirty()) << "nothing to draw";
    gis->AddPointPrimitive(GISManager::kPointRadius, 3, LatLonPoint(15 * kDeg, -70 * kDeg));
    gis->shown = false;
    gis->DrawAll(everywhere);
    EXPECT_FALSE(TakeScreenDirty());
    gis->shown = true;
    gis->DrawAll(everywhere);
    EXPECT_TRUE(TakeScreenDirty());
}

// A circle and a segment are written, read into another manager and written again to equal bytes.
// After that, damaged streams must be refused without touching what that manager already holds.
TEST_F(GISManagerTest, TheOverlayStreamReadsBackEqualAndABadOneKeepsNothing)
{
    gis->SetBoundary(-80 * kDeg, -60 * kDeg, 10 * kDeg, 20 * kDeg);
    gis->AddPointPrimitive(GISManager::kPointRadius, 3, LatLonPoint(15 * kDeg, -70 * kDeg));
    const LatLonPoint segment[3] = {LatLonPoint(15 * kDeg, -70 * kDeg), LatLonPoint(16 * kDeg, -69 * kDeg),
                                    LatLonPoint(15 * kDeg, -70 * kDeg)};
    gis->AddSegmentPrimitive(segment, 200);
    ByteWriter w;
    ASSERT_TRUE(gis->WriteOverlay(w));
    const std::string bytes(w.Data());
    // The 20 bytes in front are the boundary's four numbers and the count of primitives. A
    // primitive takes 38 bytes and 16 for each vertex: 1206 for the circle's 73 and 86 for the
    // segment's 3, together 1312.
    ASSERT_EQ(bytes.size(), 20u + (4 + 2 + 73 * 16 + 32) + (4 + 2 + 3 * 16 + 32));

    // Made without a scenario or a map, so its boundary can come only from the stream.
    GISManager client;
    ByteReader r(bytes);
    ASSERT_TRUE(client.ReadOverlay(r));
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(client.West(), -80 * kDeg);
    EXPECT_EQ(client.North(), 20 * kDeg);
    ASSERT_EQ(client.Primitives().size(), 2u);
    EXPECT_EQ(client.Primitives()[1]->Colour(), 200u);
    ByteWriter again;
    ASSERT_TRUE(client.WriteOverlay(again));
    EXPECT_EQ(again.Data(), bytes);

    // Every cut short, and a count beyond the bytes: refused, the earlier overlay kept whole.
    for (std::size_t n = 0; n < bytes.size(); n += 11) {
        ByteReader cut(std::string_view(bytes).substr(0, n));
        EXPECT_FALSE(client.ReadOverlay(cut)) << n;
        EXPECT_EQ(client.Primitives().size(), 2u);
    }
    std::string huge = bytes;
    // Bytes 16 to 19 hold the count, low byte first, which makes it 0x7FFFFFFF. It has to be
    // checked against the bytes that are left, not trusted for the size of a list.
    huge[16] = '\xFF', huge[17] = '\xFF', huge[18] = '\xFF', huge[19] = '\x7F';
    ByteReader many(huge);
    EXPECT_FALSE(client.ReadOverlay(many));
    EXPECT_EQ(client.Primitives().size(), 2u);
}
}  // namespace

/*
 * Turns the shapefiles beside a scenario into coloured map outlines and passes the loaded set on
 * as a byte stream. Load sets the boundary first, because ReadSHPDBF keeps only shapes with a
 * vertex inside it, and then works through the complete names from FindGISFiles. currentName is
 * shared state that must be set before an overlay's first log entry, since LogPath builds the file
 * name from it. Errors are logged and the load moves on to the next name. DrawAll paints the
 * collected primitives; WriteOverlay and ReadOverlay carry them together with the boundary and
 * must agree on field order.
 */
#include "Map/GISManager.h"

#include <dirent.h>
#include <shapefil.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Map/Map.h"
#include "gameui/MessageWindow.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "zephlib/Logger.h"
#include "zephlib/MPCriticalSection.h"

namespace {
std::string Upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, so a plain char above 127 has to
    // pass through unsigned char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Join(const std::string& folder, const std::string& file)
{
    // A folder ending in either separator gets no second one. An empty folder would give "/file",
    // so Load's "." matters for a scenario path without a slash.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + file;
    return folder + "/" + file;
}

/// The 24-character calendar form of the local time ("Fri Dec 18 04:31:54 2026").
std::string TimeText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    // The day is padded to three columns, so day 5 prints as "Dec  5" and the text stays 24
    // characters long for a four-digit year. There is no trailing newline; LogEvent adds its own.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
    return text;
}

// shapelib opens "<base>.shp" then "<base>.SHP"; through this hook any letter case of the name is found,
// and a folder written with '\' separators works.
SAFile OpenAnyCase(const char* name, const char* access)
{
    // The default read, seek and close hooks treat the handle as a stdio stream, so it has to come
    // from fopen.
    return reinterpret_cast<SAFile>(std::fopen(plat::ToNativePath(name).c_str(), access));
}

// A damaged file is reported through the read's own result and our log, not on standard error.
void QuietError(const char*) {}

SAHooks ReadHooks()
{
    SAHooks hooks;
    // The defaults fill every hook, so this call must come before the two replacements or it would
    // overwrite them.
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenAnyCase;
    hooks.Error = QuietError;
    return hooks;
}

/// Degrees to 1/4096 arc-minute, truncated toward zero; false for a value no map position can hold.
bool ToPosition(double x, double y, LatLonPoint& out)
{
    // Tested before the casts, because converting NaN or a double beyond the int32 range is
    // undefined. The largest value that passes, 180 * 245760 = 44236800, fits.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 180.0 || std::fabs(y) > 90.0) return false;
    // In the file x is longitude and y latitude, while LatLonPoint takes latitude first. An x of
    // 10.5 becomes 2580480.
    out = LatLonPoint(static_cast<std::int32_t>(y * GISManager::kUnitsPerDegree),
                      static_cast<std::int32_t>(x * GISManager::kUnitsPerDegree));
    return true;
}

std::uint32_t ColourOf(double value)
{
    // NaN would pass through the clamp unchanged and make the cast undefined, so it is turned into
    // 0 here. Otherwise 12.9 gives 12, -3.7 gives 0 and 300 gives 255.
    if (std::isnan(value)) return 0;
    // Any number names a palette entry: outside 0..255 it is clamped in.
    return static_cast<std::uint32_t>(std::clamp(std::trunc(value), 0.0, 255.0));
}

// Owns both handles, so that each early return in ReadSHPDBF closes whatever was opened by then; a
// handle that is still null is skipped.
struct ShapeFile {
    SHPHandle shp = nullptr;
    DBFHandle dbf = nullptr;
    ~ShapeFile()
    {
        if (dbf) DBFClose(dbf);
        if (shp) SHPClose(shp);
    }
};

// Owns one record for one pass of a loop, so continue and break release it too. The object may be
// null when shapelib could not read the record.
struct ShapeObject {
    SHPObject* object;
    ~ShapeObject()
    {
        if (object) SHPDestroyObject(object);
    }
};

const char* FieldTypeName(DBFFieldType type)
{
    switch (type) {
        case FTString: return "String";
        case FTInteger: return "Integer";
        case FTDouble: return "Double";
        // Types without a case of their own, such as logical fields, print as Invalid in the dump.
        default: return "Invalid";
    }
}

std::string Number(double value)
{
    char text[64];
    // Three significant digits in a column twelve wide: 123.456 prints as 123 after nine spaces.
    // Only the dump uses this, so stored positions lose nothing.
    std::snprintf(text, sizeof text, "%12.3g", value);
    return text;
}

constexpr const char kReadFunction[] = "GISManager::ReadSHPDBF";
constexpr const char kFindFunction[] = "GISManager::FindGISFiles";
}  // namespace

// ---------------------------------------------------------------------------------------------------
GISPrimitive::GISPrimitive(std::int32_t radius, const LatLonPoint& centre, std::uint32_t colour)
    : Map_Poly(radius, centre), colour_(colour)
{
}

GISPrimitive::GISPrimitive(const LatLonPoint* points, std::uint16_t n, std::uint32_t colour)
    : Map_Poly(points, n), colour_(colour)
{
}

GISPrimitive::GISPrimitive() = default;
GISPrimitive::~GISPrimitive() = default;

void GISPrimitive::Draw(const XYRect& visible, std::int32_t colour)
{
    // The cap keeps the signed result from going negative; without it a stored 0xFFFFFFFF would
    // turn back into -1, the value that asks for the primitive's own colour.
    if (colour == -1) colour = static_cast<std::int32_t>(std::min<std::uint32_t>(colour_, 0x7FFFFFFF));
    Map_Poly::Draw(visible, colour);
}

bool GISPrimitive::Read(ByteReader& r)
{
    // Held in a local until ReadPolygon succeeds, so a failed read leaves colour_ as it was.
    const std::uint32_t colour = r.u32();
    if (!r.ok() || !ReadPolygon(r)) return false;
    colour_ = colour;
    return true;
}

bool GISPrimitive::Write(ByteWriter& w) const
{
    if (!w.ok()) return false;
    // Colour first, then polygon, in the order Read expects. A field added here also needs a place
    // in Read and in ReadOverlay's minimum size.
    w.u32(colour_);
    return Poly::Write(w);
}

// ---------------------------------------------------------------------------------------------------
GISManager::GISManager(std::string scenarioPath, const Map* map) : scenarioPath_(std::move(scenarioPath)), map_(map) {}
GISManager::GISManager() = default;
GISManager::~GISManager() = default;

void GISManager::SetBoundary(std::int32_t west, std::int32_t east, std::int32_t south, std::int32_t north)
{
    west_ = west, east_ = east, south_ = south, north_ = north;
}

// For scenario "a/Test.scn" and overlay "roads" this gives "a/Test.scn_roads_GIS_ERR.LOG". With an
// empty currentName the two underscores stand side by side.
std::string GISManager::LogPath() const { return scenarioPath_ + "_" + currentName + "_GIS_ERR.LOG"; }

void GISManager::Load()
{
    const std::string path = plat::NormalizeSeparators(scenarioPath_);
    const std::size_t slash = path.rfind('/');
    // "games/a.scn" gives "games"; a bare "a.scn" gives the current directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (map_ && map_->HasBoundary()) {
        const Q7Rect& b = map_->Boundary();
        // corner1 is the north-west corner and corner2 the south-east one, so the values are
        // picked crosswise to suit west, east, south, north. Without a boundary the limits keep
        // their earlier values, zero on a new manager, and then no shape is inside.
        SetBoundary(b.corner1.longitude, b.corner2.longitude, b.corner2.latitude, b.corner1.latitude);
    }
    // The search finishes before currentName gets its first value, so on a new manager the search
    // errors go to the log without an overlay name.
    for (const std::string& name : FindGISFiles(folder)) {
        currentName = name;
        LogEvent(0, "GISManager::Load", "GIS Load Starts", LogKind::StartLoad);
        // The dumps run before the read, so they exist even for an overlay that ReadSHPDBF goes on
        // to reject.
        if (dump) {
            DumpDBF(folder, name + ".dbf");
            DumpSHP(folder, name + ".shp");
        }
        // The result code is not needed here, as the cause is already in the log. Primitives of
        // successive names gather in one list, which is also their drawing order.
        ReadSHPDBF(folder, name);
        LogEvent(0, "GISManager::Load", "GIS Load End", LogKind::EndLoad);
    }
}

std::set<std::string> GISManager::FindGISFiles(const std::string& folder)
{
    if (folder.size() > kMaxFolderName) {
        // The UI lock is held while the message is posted to the window.
        ThreadSafe guard(GlobalUILock());
        PostToMessageWindow("Directory name too long for GIS file search");
        return {};
    }
    std::set<std::string> dbf, shp, shx;
    const std::string native = plat::ToNativePath(folder);
    if (DIR* dir = ::opendir(native.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string file = entry->d_name;
            // The last dot splits the name, so "a.b.shp" has the base name "a.b". Only the
            // extension is compared without regard to case; base names must match exactly to form
            // a triple.
            const std::size_t dot = file.rfind('.');
            if (dot == std::string::npos) continue;
            const std::string ext = Upper(file.substr(dot + 1));
            std::set<std::string>* into = ext == "DBF" ? &dbf : ext == "SHP" ? &shp : ext == "SHX" ? &shx : nullptr;
            if (!into) continue;
            struct stat st {};
            // Drops entries that can't be examined and directories that merely carry a matching
            // extension.
            if (::stat(Join(native, file).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
            into->insert(file.substr(0, dot));
        }
        ::closedir(dir);
    }
    std::set<std::string> result;
    // Each match is erased from the other sets, so what stays in shp has no .dbf, and what stays
    // in shx at the end has neither partner. With only a.shp and a.shx present, the second loop
    // logs code 11 and erases the .shx, and the third loop finds nothing more to report.
    for (const std::string& name : dbf) {
        const bool hasShp = shp.erase(name) > 0;
        if (!hasShp) LogEvent(13, kFindFunction, name + ".SHP file not found.", LogKind::Error);
        if (shx.erase(name) == 0) LogEvent(12, kFindFunction, name + ".SHX file not found.", LogKind::Error);
        else if (hasShp) result.insert(name);
    }
    for (const std::string& name : shp) {
        LogEvent(11, kFindFunction, name + ".DBF file not found.", LogKind::Error);
        if (shx.erase(name) == 0) LogEvent(12, kFindFunction, name + ".SHX file not found.", LogKind::Error);
    }
    for (const std::string& name : shx) {
        LogEvent(11, kFindFunction, name + ".DBF file not found.", LogKind::Error);
        LogEvent(13, kFindFunction, name + ".SHP file not found.", LogKind::Error);
    }
    return result;
}

int GISManager::ReadSHPDBF(const std::string& folder, const std::string& name)
{
    SAHooks hooks = ReadHooks();
    const auto error = [&](int code, const std::string& message) { LogEvent(code, kReadFunction, message, LogKind::Error); };
    ShapeFile file;
    file.shp = SHPOpenLL(Join(folder, name + ".shp").c_str(), "rb", &hooks);
    if (!file.shp) {
        error(52, name + ".shp failed to open.");
        return 52;
    }
    int entities = 0, type = 0;
    double minBound[4], maxBound[4];
    SHPGetInfo(file.shp, &entities, &type, minBound, maxBound);
    // Types are compared by shapelib's own names in upper case. The Z and M variants have
    // different names, such as POINTZ, so a file of those ends here with code 20.
    const std::string typeName = Upper(SHPTypeName(type));
    if (typeName != "POINT" && typeName != "ARC" && typeName != "LINE" && typeName != "POLYGON") {
        error(20, name + ".shp contain shape other than Line, Point or Poly.");
        return 20;
    }
    file.dbf = DBFOpenLL(Join(folder, name + ".dbf").c_str(), "rb", &hooks);
    if (!file.dbf) {
        error(53, name + ".DBF failed to open.");
        return 53;
    }
    const int fields = DBFGetFieldCount(file.dbf);
    if (fields <= 0) {
        error(50, " No DBF Record in " + name + ".dbf");
        return 50;
    }
    int colourField = -1;
    bool colourNumeric = false;
    // The loop runs through all fields, so if the name occurs twice the last one counts. shapelib
    // reports a numeric field with decimals as FTDouble, which gets code 151 too; neither 151 nor
    // 150 ends the read, and the shapes fall back to kDefaultColour.
    for (int i = 0; i < fields; ++i) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        const DBFFieldType fieldType = DBFGetFieldInfo(file.dbf, i, fieldName, &width, &decimals);
        if (Upper(fieldName) != "GIS_COLOR") continue;
        colourField = i;
        colourNumeric = fieldType == FTInteger;
        if (!colourNumeric) error(151, "GIS_COLOR in " + name + ".DBF is not numeric.");
    }
    if (colourField < 0) error(150, "GIS_COLOR is missing from " + name + ".DBF.");
    // Record i of the .dbf describes shape i of the .shp, so with unequal counts the colours could
    // not be matched to shapes.
    if (DBFGetRecordCount(file.dbf) != entities) {
        error(51, name + ".SHP and " + name + ".DBF have different number of records");
        return 51;
    }
    std::vector<LatLonPoint> positions;
    for (int i = 0; i < entities; ++i) {
        const ShapeObject shape{SHPReadObject(file.shp, i)};
        SHPObject* s = shape.object;
        // A null record holds no shape: as illegal as one that cannot be read.
        if (!s || s->nSHPType == SHPT_NULL || s->nVertices < 0 || (s->nVertices > 0 && (!s->padfX || !s->padfY))) {
            error(20, name + ".SHP have illegal shape");
            continue;
        }
        // A differing type is only logged; the record is still handled as the type in the file
        // header.
        if (Upper(SHPTypeName(s->nSHPType)) != typeName) error(21, name + ".SHP has different shapes ");
        positions.resize(static_cast<std::size_t>(s->nVertices));
        bool legal = true;
        // Stops at the first vertex that is out of range. One such vertex drops the whole record,
        // so the partly filled positions are not used.
        for (std::size_t v = 0; v < positions.size() && legal; ++v) legal = ToPosition(s->padfX[v], s->padfY[v], positions[v]);
        if (!legal) {
            error(20, name + ".SHP have illegal shape");
            continue;
        }
        const std::uint32_t colour =
            colourField >= 0 && colourNumeric ? ColourOf(DBFReadDoubleAttribute(file.dbf, i, colourField)) : kDefaultColour;
        if (typeName == "POINT") {
            for (const LatLonPoint& p : positions)
                if (IsInside(p)) AddPointPrimitive(kPointRadius, colour, p);
        } else if (typeName == "ARC" || typeName == "LINE") {
            // Written as j + 1 < size because size - 1 would wrap round to a huge number for an
            // empty record.
            for (std::size_t j = 0; j + 1 < positions.size(); ++j) {
                // Going out and back to the start makes the ring already closed, so the outline is
                // just the line. An arc of n vertices becomes up to n - 1 separate primitives,
                // each kept when either of its ends is inside.
                const LatLonPoint segment[3] = {positions[j], positions[j + 1], positions[j]};
                if (AnyVertexInside(3, segment)) AddSegmentPrimitive(segment, colour);
            }
        } else if (AnyVertexInside(positions.size(), positions.data())) {
            // The count must fit 16 bits even after a closing point is added: the largest accepted
            // polygon, 65534 vertices, becomes 65535.
            if (positions.size() < kMaxPolygonVertices)
                AddPolygonPrimitive(positions.data(), static_cast<std::uint16_t>(positions.size()), colour);
            else
                error(500, "Polygon exceeded maximum number of vertices currently supported (65535).  Skipping");
        }
    }
    // Records skipped along the way do not change the result; 1 means that the loop over the
    // records was reached and finished.
    return 1;
}

void GISManager::DrawAll(const XYRect& area)
{
    if (!shown) return;
    for (const auto& p : primitives_) p->Draw(area, -1);
    // With nothing loaded there is nothing new to show, so no refresh is asked for.
    if (!primitives_.empty()) MarkScreenDirty();
}

void GISManager::LogEvent(int code, const std::string& function, const std::string& message, LogKind kind)
{
    // The file is opened and closed for each entry, so the path follows currentName and earlier
    // entries are already written if a later step ends the program.
    std::FILE* f = std::fopen(plat::ToNativePath(LogPath()).c_str(), kind == LogKind::StartLoad ? "w" : "a");
    if (!f) return;
    const std::string time = TimeText();
    switch (kind) {
        case LogKind::StartLoad:
            std::fprintf(f, "%s   Start Load Shapefile   %s   %s\n", time.c_str(), function.c_str(), message.c_str());
            break;
        case LogKind::EndLoad:
            std::fprintf(f, "\n%s   End Load Shapefile   %s   %s\n\n", time.c_str(), function.c_str(), message.c_str());
            break;
        case LogKind::Error:
            // The code is printed for errors only, which is why Load can pass 0 for its start and
            // end entries.
            std::fprintf(f, "\n%s   ERR%d     %s     %s \n", time.c_str(), code, function.c_str(), message.c_str());
            break;
    }
    std::fclose(f);
}

// The three adders store what they are given; ReadSHPDBF makes the boundary tests before calling
// them.
void GISManager::AddPointPrimitive(std::int32_t radius, std::uint32_t colour, const LatLonPoint& position)
{
    primitives_.push_back(std::make_unique<GISPrimitive>(radius, position, colour));
}

void GISManager::AddSegmentPrimitive(const LatLonPoint (&positions)[3], std::uint32_t colour)
{
    primitives_.push_back(std::make_unique<GISPrimitive>(positions, std::uint16_t{3}, colour));
}

void GISManager::AddPolygonPrimitive(const LatLonPoint* positions, std::uint16_t count, std::uint32_t colour)
{
    primitives_.push_back(std::make_unique<GISPrimitive>(positions, count, colour));
}

bool GISManager::IsInside(const LatLonPoint& position) const
{
    std::int64_t west = west_, east = east_, lon = position.longitude;
    const std::int64_t lat = position.latitude;
    // A map across 180 degrees has its west edge east of its east edge: unwrapped as the map does.
    if (west > 0 && east < 0) {
        constexpr std::int64_t kFullCircle = 360 * 245760;
        east += kFullCircle;
        // With west at 170 and east at -170, east becomes 190. A longitude of -175 becomes 185 and
        // is inside, while -165 becomes 195 and is not.
        if (lon < 0) lon += kFullCircle;
    }
    // Points on an edge count as outside, so a boundary of four zeros contains nothing.
    return west < lon && lon < east && south_ < lat && lat < north_;
}

bool GISManager::AnyVertexInside(std::size_t count, const LatLonPoint* positions) const
{
    // Zero vertices give false, so a record without any adds no primitive.
    for (std::size_t i = 0; i < count; ++i)
        if (IsInside(positions[i])) return true;
    return false;
}

void GISManager::DumpDBF(const std::string& folder, const std::string& file)
{
    std::string path = Join(folder, file).substr(0, 132);
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot counts as the start of the extension only after the last separator, so a folder name
    // with a dot is not cut. "maps/roads.dbf" leads to "maps/roadsDB.txt".
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    const std::string dumpPath = plat::ToNativePath(stem + "DB.txt");
    std::FILE* f = std::fopen(dumpPath.c_str(), "w");
    if (!f) return;
    std::fprintf(f, " Output from reading: %s \n", path.c_str());
    std::fclose(f);
    f = std::fopen(dumpPath.c_str(), "a");
    if (!f) return;
    std::fprintf(f, "        h=1 Write header info (field descriptions)\n");
    std::fprintf(f, "        r=1 Write raw field info, numeric values not reformatted\n");
    std::fprintf(f, "        m=1 Multiline, one line per field.\n");
    std::fprintf(f, "The dbf file name to check : %s \n", path.c_str());
    SAHooks hooks = ReadHooks();
    DBFHandle dbf = DBFOpenLL(path.c_str(), "rb", &hooks);
    if (!dbf) {
        std::fprintf(f, "DBFOpen(%s,\"r\") failed.\n", path.c_str());
        std::fclose(f);
        return;
    }
    std::fprintf(f, "dbfFile %s is opened !\n", path.c_str());
    const int fields = DBFGetFieldCount(dbf);
    if (fields <= 0) {
        std::fprintf(f, "There are no fields in this table!\n");
    } else {
        std::fprintf(f, "We find some fields in %s !\n", path.c_str());
        std::vector<std::string> names(static_cast<std::size_t>(fields));
        std::vector<int> widths(static_cast<std::size_t>(fields));
        for (int i = 0; i < fields; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            const DBFFieldType type = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
            std::fprintf(f, "Field %d: Type=%s, Title=`%s', Width=%d, Decimals=%d\n", i, FieldTypeName(type), name, width,
                         decimals);
            names[static_cast<std::size_t>(i)] = name;
            // The width is used below as a printf field width, where it only pads: a value longer
            // than its column still prints in full.
            widths[static_cast<std::size_t>(i)] = std::clamp(width, 0, 255);
        }
        std::fprintf(f, "Compute the offsets to use when printing each of the field\n");
        std::fprintf(f, "The field count %d \n", fields);
        std::fprintf(f, "\n");
        const int records = DBFGetRecordCount(dbf);
        for (int r = 0; r < records; ++r) {
            std::fprintf(f, "Record: %d\n", r);
            for (int i = 0; i < fields; ++i) {
                // The text lives in a buffer that belongs to the .dbf handle and is reused by
                // later reads, so it is printed before the next call.
                const char* value = DBFReadStringAttribute(dbf, r, i);
                std::fprintf(f, "%s: ", names[static_cast<std::size_t>(i)].c_str());
                std::fprintf(f, "%-*s\n", widths[static_cast<std::size_t>(i)], value ? value : "");
            }
            std::fprintf(f, "\n");
        }
    }
    DBFClose(dbf);
    std::fclose(f);
}

void GISManager::DumpSHP(const std::string& folder, const std::string& file)
{
    const std::string path = Join(folder, file);
    const std::size_t dot = file.rfind('.');
    const std::string logName = plat::ToNativePath(Join(folder, (dot == std::string::npos ? file : file.substr(0, dot)) + "SHP.txt"));
    Logger::InitializeTextLog(logName);
    // The log is looked up by its name, and each way out of this method has to release it under
    // that same name.
    Logger& log = Logger::GetInstance(logName);
    *log << "The result of reading " << path << "\n";
    *log << "Opening " << path << "\n";
    SAHooks hooks = ReadHooks();
    SHPHandle shp = SHPOpenLL(path.c_str(), "rb", &hooks);
    if (!shp) {
        *log << "Unable to open: " << path << "\n";
        Logger::Release(logName);
        return;
    }
    *log << " Shapefile " << path << " is opened." << "\n";
    int entities = 0, type = 0;
    // Four bounds each, in the order x, y, z, m.
    double lo[4], hi[4];
    SHPGetInfo(shp, &entities, &type, lo, hi);
    *log << "            Print the file bounds" << "\n";
    *log << "Shapefile Type: " << SHPTypeName(type) << " # of Shapes: " << entities << "\n";
    *log << "File Bounds: (" << Number(lo[0]) << "," << Number(lo[1]) << "," << Number(lo[2]) << "," << Number(lo[3])
         << ")" << "\n";
    *log << "          to (" << Number(hi[0]) << "," << Number(hi[1]) << "," << Number(hi[2]) << "," << Number(hi[3])
         << ")" << "\n";
    *log << "            Skim over the list of shapes and printing all the vertices." << "\n";
    *log << "  The number of nEntities from the shapefile are " << entities << "\n";
    for (int i = 0; i < entities; ++i) {
        const ShapeObject shape{SHPReadObject(shp, i)};
        const SHPObject* s = shape.object;
        // The dump ends at the first unreadable record, whereas ReadSHPDBF logs it and goes on.
        if (!s) break;
        *log << "Shape: " << i << "(" << SHPTypeName(s->nSHPType) << ") "
             << "nVertices=" << s->nVertices << ", nParts=" << s->nParts << "\n";
        *log << "  Bounds:(" << Number(s->dfXMin) << "," << Number(s->dfYMin) << "," << Number(s->dfZMin) << ","
             << Number(s->dfMMin) << ")" << "\n";
        *log << "      to (" << Number(s->dfXMax) << "," << Number(s->dfYMax) << "," << Number(s->dfZMax) << ","
             << Number(s->dfMMax) << ")" << "\n";
        int part = 0;
        for (int v = 0; v < s->nVertices; ++v) {
            // part moves on when v reaches the start of the next part. With starts 0 and 4, vertex
            // 4 switches to part 1 and is marked "+"; vertex 0 gets no mark because part 0 is
            // current from the outset. The inner loop also steps over parts that share a start.
            bool partStart = false;
            while (part + 1 < s->nParts && s->panPartStart && s->panPartStart[part + 1] <= v) ++part, partStart = true;
            const char* partType = s->nParts > 0 && s->panPartType ? SHPPartTypeName(s->panPartType[part]) : "";
            // Shapes without z or m values may lack these arrays, and zeros are printed in their
            // place.
            const double z = s->padfZ ? s->padfZ[v] : 0.0, m = s->padfM ? s->padfM[v] : 0.0;
            *log << "       " << (partStart ? "+" : " ") << " (" << Number(s->padfX[v]) << "," << Number(s->padfY[v])
                 << "," << Number(z) << "," << Number(m) << ") " << partType << "\n";
        }
    }
    SHPClose(shp);
    Logger::Release(logName);
}

bool GISManager::WriteOverlay(ByteWriter& w) const
{
    if (!w.ok()) return false;
    w.i32(west_);
    w.i32(east_);
    w.i32(south_);
    w.i32(north_);
    // The count goes ahead of the primitives, so ReadOverlay can check it before reading any of
    // them.
    w.u32(static_cast<std::uint32_t>(primitives_.size()));
    for (const auto& p : primitives_)
        if (!p->Write(w)) return false;
    return w.ok();
}

bool GISManager::ReadOverlay(ByteReader& r)
{
    // Each primitive takes at least its colour and an empty polygon.
    constexpr std::size_t kMinPrimitiveBytes = 4 + 2 + 32;
    // The declarators are evaluated from left to right, so the four reads follow the order in
    // which WriteOverlay wrote them.
    const std::int32_t west = r.i32(), east = r.i32(), south = r.i32(), north = r.i32();
    const std::uint32_t count = r.u32();
    // The count is checked against 38 bytes per primitive before reserve uses it, so that a
    // corrupt number does not lead to a huge allocation.
    if (!r.ok() || !r.CheckCount(count, kMinPrimitiveBytes, "GIS primitives")) return false;
    std::vector<std::unique_ptr<GISPrimitive>> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto p = std::make_unique<GISPrimitive>();
        if (!p->Read(r)) {
            // The reader can still be good when the polygon's content was refused; marking it
            // failed here lets the caller see the fault in the reader as well.
            if (r.ok()) r.Fail("GIS primitive polygon");
            return false;
        }
        read.push_back(std::move(p));
    }
    // Boundary and primitives are replaced only after the whole stream has been read, so a failure
    // above leaves the previous overlay in place.
    SetBoundary(west, east, south, north);
    primitives_ = std::move(read);
    return true;
}

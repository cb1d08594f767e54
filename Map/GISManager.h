#pragma once
// Shapefile overlays of the hidden overlay mode: every complete .shp/.shx/.dbf triple beside the
// scenario is read through shapelib into outlines drawn over the map windows, each in the palette entry
// its GIS_COLOR attribute names. Problems go to a text log beside the scenario; nothing here stops a
// load. A server writes the loaded overlay as a stream that its clients read into an empty manager.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Map/Map_Poly.h"
#include "Math/LatLonPoint.h"
#include "Math/XYRect.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

class Map;

class GISPrimitive : public Map_Poly {
public:
    /// Point form: the 72-sided circle of `radius` (1/4096 nm) around `centre`.
    GISPrimitive(std::int32_t radius, const LatLonPoint& centre, std::uint32_t colour);
    /// List form: the outline through the points (closed by repeating the first when open).
    GISPrimitive(const LatLonPoint* points, std::uint16_t n, std::uint32_t colour);
    /// Empty form, colour 0, filled by Read.
    GISPrimitive();
    ~GISPrimitive() override;

    /// A colour of -1 draws in the primitive's own colour.
    void Draw(const XYRect& visible, std::int32_t colour) override;
    /// u32 colour, then the polygon's stream form. False, primitive unchanged, on a short or bad stream.
    virtual bool Read(ByteReader& r);
    /// Writes nothing when the writer has already failed; returns whether it is still good.
    virtual bool Write(ByteWriter& w) const;

    std::uint32_t Colour() const { return colour_; }

private:
    std::uint32_t colour_ = 0;
};

class GISManager {
public:
    /// Default colour of shapes without a usable GIS_COLOR field.
    static constexpr std::uint32_t kDefaultColour = 1;
    static constexpr std::int32_t kPointRadius = 15000;
    /// Longest folder name the file search takes.
    static constexpr std::size_t kMaxFolderName = 243;
    /// A polygon needs fewer vertices than this (its ring may still take one more to close).
    static constexpr std::size_t kMaxPolygonVertices = 65535;
    /// 1/4096 arc-minute per degree.
    static constexpr double kUnitsPerDegree = 245760.0;

    enum class LogKind { StartLoad, EndLoad, Error };

    /// `scenarioPath` names the scenario as the session holds it (any separators, any case); the log
    /// files are named after it and the overlays are looked for in its folder. `map` is borrowed for
    /// its boundary at Load time (none: no shape is inside).
    GISManager(std::string scenarioPath, const Map* map);
    /// An empty manager for a client, filled by ReadOverlay.
    GISManager();
    virtual ~GISManager();
    GISManager(const GISManager&) = delete;
    GISManager& operator=(const GISManager&) = delete;

    /// Every overlay of the scenario's folder, in ascending base-name order.
    void Load();
    /// Base names with all three files in `folder`; missing partners are logged.
    std::set<std::string> FindGISFiles(const std::string& folder);
    /// 1 when read, else the code of the error that ended the read (52, 20, 53, 50, 51).
    int ReadSHPDBF(const std::string& folder, const std::string& name);
    /// Draws every primitive over the world rectangle `area` of the map being drawn, while shown.
    void DrawAll(const XYRect& area);
    /// Appends one entry to the current overlay's log (a start entry empties it first); an unopenable
    /// log loses the entry.
    void LogEvent(int code, const std::string& function, const std::string& message, LogKind kind);

    void AddPointPrimitive(std::int32_t radius, std::uint32_t colour, const LatLonPoint& position);
    void AddSegmentPrimitive(const LatLonPoint (&positions)[3], std::uint32_t colour);
    void AddPolygonPrimitive(const LatLonPoint* positions, std::uint16_t count, std::uint32_t colour);

    /// Strictly inside the boundary; a boundary across 180 degrees is unwrapped as the map does.
    bool IsInside(const LatLonPoint& position) const;
    bool AnyVertexInside(std::size_t count, const LatLonPoint* positions) const;

    /// Diagnostic dumps of one file of the folder (only while `dump` is on during Load).
    void DumpDBF(const std::string& folder, const std::string& file);
    void DumpSHP(const std::string& folder, const std::string& file);

    /// The overlay stream: i32 west, east, south, north, u32 count, each primitive's stream form.
    bool WriteOverlay(ByteWriter& w) const;
    /// Replaces boundary and primitives from the stream; on any fault keeps nothing of it and returns false.
    bool ReadOverlay(ByteReader& r);

    /// Path of the current overlay's log.
    std::string LogPath() const;

    const std::vector<std::unique_ptr<GISPrimitive>>& Primitives() const { return primitives_; }
    std::int32_t West() const { return west_; }
    std::int32_t East() const { return east_; }
    std::int32_t South() const { return south_; }
    std::int32_t North() const { return north_; }
    void SetBoundary(std::int32_t west, std::int32_t east, std::int32_t south, std::int32_t north);

    /// Primitives are drawn only while true; the map window's M key flips it.
    bool shown = true;
    /// Diagnostic dumps while loading; no setting switches it on.
    bool dump = false;
    /// Base name of the overlay being loaded; part of the log's name (empty during the file search).
    std::string currentName;

private:
    std::string scenarioPath_;
    const Map* map_ = nullptr;
    std::int32_t west_ = 0, east_ = 0, south_ = 0, north_ = 0;
    std::vector<std::unique_ptr<GISPrimitive>> primitives_;
};

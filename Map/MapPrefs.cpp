#include "Map/MapPrefs.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Map/Map.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapProjection.h"
#include "Map/Map_Window.h"
#include "Math/NavMath.h"
#include "common/DialogSpec.h"
#include "gameui/GameErrors.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameWindows.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "uikit/GlobalUILock.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"
#include "uikit/UIWindowObject.h"

namespace {
constexpr std::size_t kTitleLength = 50;
constexpr std::int32_t kXorColour = 3;  // the latitude/longitude line entry
constexpr std::int32_t kDegree = 60 * 4096;

// ---- the map preferences: the table of the dialog's checks, in binding order ----
// Checks 0-5 and 18-19 and the zone checks 6-10 are display flags; 11-17 are range flags.
constexpr std::uint32_t kLeadChecks[] = {0x10, 0x8, 0x4, 0x40, 0x2, 0x2000000};
constexpr std::uint8_t kIntervals[] = {0, 1, 5, 10};
constexpr std::uint32_t kWeather[] = {0, 0x20000, 0x40000, 0x80000};
constexpr std::uint32_t kZoneChecks[] = {0x100000, 0x200000, 0x400000, 0x800000, 0x1000000};
constexpr std::uint32_t kRangeChecks[] = {0x04, 0x01, 0x02, 0x10, 0x08, 0x20, 0x40};
constexpr std::uint32_t kTailChecks[] = {0x10000, 0x200};

bool ValidInterval(std::uint8_t v) { return v == 0 || v == 1 || v == 5 || v == 10; }

Map_Window* FindMapWindow(std::uint16_t id)
{
    UI_WINDOW_MANAGER* windows = Kit().windowManager;
    return windows ? dynamic_cast<Map_Window*>(FindWindowById(windows, id)) : nullptr;
}

// ---- colour tables ----
// A colour row: a display palette entry, a kit palette row (kind, state), or the screen background.
struct Target {
    enum Kind { Display, KitForeground, KitBackground, Screen } kind;
    int a = 0, b = 0;  // entry; or kind and state of the kit row
};
using Row = std::vector<Target>;  // one dialog value may go to several places

Row D(int entry) { return {{Target::Display, entry, 0}}; }
Row F(int kind, int state) { return {{Target::KitForeground, kind, state}}; }
Row F2(int kind, int s1, int s2) { return {{Target::KitForeground, kind, s1}, {Target::KitForeground, kind, s2}}; }
Row B(int kind, int state) { return {{Target::KitBackground, kind, state}}; }
Row B2(int kind, int s1, int s2) { return {{Target::KitBackground, kind, s1}, {Target::KitBackground, kind, s2}}; }

UI_PALETTE* KitRow(int kind, int state)
{
    UI_PALETTE_MAP* rows = EditableKitPaletteMap();
    for (std::size_t i = 0; i < KitPaletteMapCount(); ++i)
        if (rows[i].kind == kind && rows[i].stateMask == state) return &rows[i].palette;
    return nullptr;
}

int Read(const Target& t)
{
    switch (t.kind) {
    case Target::Display: return MapColorTable()[static_cast<std::size_t>(t.a)].colorForeground;
    case Target::KitForeground:
        if (const UI_PALETTE* p = KitRow(t.a, t.b)) return p->colorForeground;
        return 0;
    case Target::KitBackground:
        if (const UI_PALETTE* p = KitRow(t.a, t.b)) return p->colorBackground;
        return 0;
    case Target::Screen: return ScreenBackgroundPalette().colorBackground;
    }
    return 0;
}

void Write(const Target& t, int v)
{
    switch (t.kind) {
    case Target::Display: {
        UI_PALETTE& p = MapColorTable()[static_cast<std::size_t>(t.a)];
        p.colorForeground = p.colorBackground = v;
        break;
    }
    case Target::KitForeground:
        if (UI_PALETTE* p = KitRow(t.a, t.b)) p->colorForeground = v;
        break;
    case Target::KitBackground:
        if (UI_PALETTE* p = KitRow(t.a, t.b)) p->colorBackground = v;
        break;
    case Target::Screen:
        ScreenBackgroundPalette().colorForeground = ScreenBackgroundPalette().colorBackground = v;
        break;
    }
}

const std::vector<Row>& MapColorRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        for (int e : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 48, 49, 50, 51, 52, 53, 54, 55}) r.push_back(D(e));
        return r;
    }();
    return rows;
}

const std::vector<Row>& UnitColorRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        for (int e : {6, 7, 8, 9, 19, 20, 21, 22, 23, 24, 25, 47, 26, 33, 34, 35, 36, 37, 38, 43, 44, 45, 46, 40, 39, 41, 42,
                      27, 28, 29})
            r.push_back(D(e));
        return r;
    }();
    return rows;
}

// The kit rows by caption: borders (1), any object (18), buttons (2), menu items (2106).
const std::vector<Row>& WindowColorRows()
{
    static const std::vector<Row> rows = {
        F(1, 0x01), F(1, 0x00), F(18, 0x04), F(18, 0x00), F(2, 0x04), F(2, 0x00),
        F2(2106, 0x24, 0x04), F(2106, 0x00), F2(2106, 0x30, 0x10),
        {{Target::Screen, 0, 0}},
        B(1, 0x01), B(1, 0x00), B(18, 0x04), B(18, 0x00), B(2, 0x04), B(2, 0x00),
        B2(2106, 0x24, 0x04), B(2106, 0x00), B2(2106, 0x30, 0x10),
    };
    return rows;
}

// Lists (1001), groups (23), static text (11), text (15), scroll bars (1005), tool bars (1009), menu
// (2105), titles (17), outline (2100), window background (1007).
const std::vector<Row>& WindowObjectColorRows()
{
    static const std::vector<Row> rows = {
        F(1001, 0), F(23, 0), F2(11, 0x30, 0x10), F(15, 0), F(1005, 0), F(1009, 0), F(2105, 0), F(17, 0x01), F(17, 0x00),
        F(2100, 0), D(30), D(31), D(32),
        B(1007, 0), B(1001, 0), B(23, 0), B(15, 0), B(1005, 0), B(1009, 0), B(2105, 0), B(17, 0x01), B(17, 0x00),
        B(2100, 0),
    };
    return rows;
}

const std::vector<Row>& WeatherColorRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> r;
        for (int e = 56; e <= 76; ++e) r.push_back(D(e));
        return r;
    }();
    return rows;
}

void ApplyRows(DialogSpec& spec, const std::vector<Row>& rows)
{
    for (std::size_t i = 0; i < rows.size() && i < spec.numbers.size(); ++i) {
        const int v = spec.numbers[i];
        if (v < 0 || v > 255) continue;  // the field's range
        for (const Target& t : rows[i]) Write(t, v);
    }
    if (UI_EVENT_MANAGER* events = Kit().eventManager) events->Put(UI_EVENT(UIEventCode::Redisplay), kQueueTail);
}

void ShowColors(std::uint32_t layout, const std::vector<Row>& rows, DialogSpec::Callback ok, const std::string& title)
{
    auto spec = NewDialogSpec(layout, std::move(ok));
    for (const Row& r : rows) AddNumberItem(*spec, static_cast<std::int16_t>(Read(r.front())));
    ShowDialog(std::move(spec), 20, 20, title);
}

std::string TitleText(std::uint32_t id, const char* fallback)
{
    std::string t = ResourceLoader::Load(id);
    return t.empty() ? fallback : t;
}

// ---- drag line and arrow head (UI thread only) ----
struct DragState {
    LatLonPoint anchor;
    XYPoint end{0, 0};
    XYPoint start{0, 0};
    XYPoint wing1{0, 0}, wing2{0, 0};
} g_drag;

bool ScreenOf(const Map_Window& window, const LatLonPoint& p, XYPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection() || !p.IsValid()) return false;
    XYPoint xy;
    map->ToMapXY(p, xy);
    window.WorldToScreen(out, xy);
    return true;
}

bool PositionOf(const Map_Window& window, int x, int y, LatLonPoint& out)
{
    const Map* map = CurrentMap();
    if (!map || !map->Projection()) return false;
    XYPoint xy;
    window.ScreenToWorld(xy, x, y);
    map->Projection()->XY_to_LatLon(xy, out);
    return true;
}

void Line(Map_Window& window, int colour, const XYPoint& a, const XYPoint& b)
{
    if (colour == -1)
        window.XorScreenLine(a.x, a.y, b.x, b.y, kXorColour);
    else
        window.ScreenLine(a.x, a.y, b.x, b.y, colour);
}

bool AnchorLineLong(const Map_Window& window)
{
    XYPoint s;
    return ScreenOf(window, g_drag.anchor, s) && !IsUnitDragShort(s);
}

std::int32_t Normalised(std::int64_t bearing)
{
    const std::int64_t full = 360LL * kDegree;
    bearing %= full;
    if (bearing < 0) bearing += full;
    return static_cast<std::int32_t>(bearing);
}
}  // namespace

void Map_Prefs(std::uint16_t windowId)
{
    ThreadSafe guard(GlobalUILock());
    Map_Window* window = FindMapWindow(windowId);
    if (!window) return;  // closed before the menu's command arrived
    if (!ValidInterval(window->lineInterval)) {
        ReportNonfatalError("Map_Prefs:: lat lon increment is not valid");
        return;
    }
    auto spec = NewDialogSpec(preflayout::kMapPrefs, ApplyMapPrefs);
    spec->data = windowId;
    const std::uint32_t f = window->displayFlags;
    for (std::uint32_t bit : kLeadChecks) AddCheckItem(*spec, f & bit);
    for (std::uint8_t v : kIntervals) AddRadioItem(*spec, window->lineInterval == v);
    AddStringItem(*spec, kTitleLength + 1, window->MapTitle().substr(0, kTitleLength));
    const int weather = (f & 0x20000) ? 1 : (f & 0x40000) ? 2 : (f & 0x80000) ? 3 : 0;
    for (int i = 0; i < 4; ++i) AddRadioItem(*spec, i == weather);
    for (std::uint32_t bit : kZoneChecks) AddCheckItem(*spec, f & bit);
    for (std::uint32_t bit : kRangeChecks) AddCheckItem(*spec, window->unitLayerValue & bit);
    for (std::uint32_t bit : kTailChecks) AddCheckItem(*spec, f & bit);
    ShowDialog("Map Preferences", preflayout::kMapPrefs, std::move(spec), true);
}

void ApplyMapPrefs(DialogSpec& spec)
{
    ThreadSafe guard(GlobalUILock());
    Map_Window* window = FindMapWindow(static_cast<std::uint16_t>(spec.data));
    if (!window || spec.checks.size() < 20 || spec.radios.size() < 8 || spec.strings.empty()) return;
    std::uint32_t flags = window->displayFlags & kMapPrefsKeptFlags;
    std::size_t c = 0;
    for (std::uint32_t bit : kLeadChecks) flags |= spec.checks[c++] ? bit : 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (spec.radios[i]) {
            window->lineInterval = kIntervals[i];
            break;
        }
    window->SetMapTitle(spec.strings[0].text.substr(0, kTitleLength));
    for (std::size_t i = 0; i < 4; ++i)
        if (spec.radios[4 + i]) {
            flags |= kWeather[i];
            break;
        }
    for (std::uint32_t bit : kZoneChecks) flags |= spec.checks[c++] ? bit : 0;
    std::uint32_t ranges = 0;
    for (std::uint32_t bit : kRangeChecks) ranges |= spec.checks[c++] ? bit : 0;
    for (std::uint32_t bit : kTailChecks) flags |= spec.checks[c++] ? bit : 0;
    window->unitLayerValue = ranges;
    window->displayFlags = flags;
    if (SelectedPolyId() != 0) SetDeleteEditedPathPending(true);
    UpdateAllWindows(1);
}

void ShowMapColorsDialog()
{
    ShowColors(preflayout::kMapColors, MapColorRows(), ApplyMapColors, TitleText(kMapColorsTitle, "Modify Map Colors"));
}

void ShowUnitColorsDialog()
{
    ShowColors(preflayout::kUnitColors, UnitColorRows(), ApplyUnitColors, TitleText(kUnitColorsTitle, "Modify Unit Colors"));
}

void ShowWindowColorsDialog()
{
    ShowColors(preflayout::kWindowColors, WindowColorRows(), ApplyWindowColors,
               TitleText(kWindowColorsTitle, "Modify Window Colors"));
}

void ShowWindowObjectColorsDialog()
{
    ShowColors(preflayout::kWindowObjectColors, WindowObjectColorRows(), ApplyWindowObjectColors,
               TitleText(kWindowObjectColorsTitle, "Modify Window Object Colors"));
}

void ShowWeatherColorsDialog()
{
    ShowColors(preflayout::kWeatherColors, WeatherColorRows(), ApplyWeatherColors, "Modify Weather Colors");
}

void ApplyMapColors(DialogSpec& spec) { ApplyRows(spec, MapColorRows()); }
void ApplyUnitColors(DialogSpec& spec) { ApplyRows(spec, UnitColorRows()); }
void ApplyWindowColors(DialogSpec& spec) { ApplyRows(spec, WindowColorRows()); }
void ApplyWindowObjectColors(DialogSpec& spec) { ApplyRows(spec, WindowObjectColorRows()); }
void ApplyWeatherColors(DialogSpec& spec) { ApplyRows(spec, WeatherColorRows()); }

// ---- drag line ----

void SetDragEndPoint(int x, int y) { g_drag.end = XYPoint{x, y}; }
XYPoint DragEndPoint() { return g_drag.end; }
const LatLonPoint& UnitDragAnchor() { return g_drag.anchor; }

bool IsUnitDragShort(const XYPoint& p)
{
    return std::abs(g_drag.end.x - p.x) < 6 && std::abs(g_drag.end.y - p.y) < 6;
}

void DrawDragLine(int colour, Map_Window& window, const LatLonPoint& position, bool reuse)
{
    if (!reuse) {
        XYPoint s;
        if (!ScreenOf(window, position, s)) return;
        g_drag.start = s;
    }
    Line(window, colour, g_drag.start, g_drag.end);
}

void StartUnitDrag(Map_Window& window, int x, int y)
{
    LatLonPoint at;
    const std::uint16_t id = SelectedUnitId();
    if (!id || !GetDisplayPosition(id, at)) {
        SetMapCommandMode(mapmode::kNone);
        return;
    }
    SetMapCommandMode(mapmode::kUnitDrag);
    g_drag.anchor = at;
    g_drag.end = XYPoint{x, y};
    if (AnchorLineLong(window)) DrawDragLine(-1, window, g_drag.anchor, false);
}

void MoveUnitDrag(Map_Window& window, int x, int y)
{
    if (AnchorLineLong(window)) DrawDragLine(-1, window, g_drag.anchor, true);
    g_drag.end = XYPoint{x, y};
    if (AnchorLineLong(window)) DrawDragLine(-1, window, g_drag.anchor, false);
}

void EndUnitDrag(Map_Window& window)
{
    SetMapCommandMode(mapmode::kNone);
    if (AnchorLineLong(window)) DrawDragLine(-1, window, g_drag.anchor, true);
}

// ---- arrow head ----

void DrawArrowHead(Map_Window& window, int colour, bool reuse, const XYPoint& p, std::int32_t range, std::int32_t bearing)
{
    if (!reuse) {
        const Map* map = CurrentMap();
        if (!map || !map->Projection()) return;
        LatLonPoint a, b, top, eight;
        map->Projection()->XY_to_LatLon(p, a);
        NavMath::PointAtRangeBearing(range, b, a, bearing);
        if (!PositionOf(window, 0, 0, top) || !PositionOf(window, 0, 8, eight)) return;
        const std::int32_t u = NavMath::RangeFromTo(top, eight);
        const std::int32_t w = NavMath::BearingFromTo(b, a);
        LatLonPoint w1, w2;
        NavMath::PointAtRangeBearing(u, w1, b, Normalised(std::int64_t{w} + 135LL * kDegree));
        NavMath::PointAtRangeBearing(u, w2, b, Normalised(std::int64_t{w} - 135LL * kDegree));
        if (!ScreenOf(window, w1, g_drag.wing1) || !ScreenOf(window, w2, g_drag.wing2)) return;
    }
    Line(window, colour, g_drag.wing1, g_drag.wing2);
    Line(window, colour, g_drag.wing1, g_drag.end);
    Line(window, colour, g_drag.wing2, g_drag.end);
}

void ArrowWings(XYPoint& first, XYPoint& second)
{
    first = g_drag.wing1;
    second = g_drag.wing2;
}

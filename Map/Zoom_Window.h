#pragma once
// The game's map windows: the main map (id 10) and the zoom maps (ids from 1000 on, made with a zoom
// box). Each has a title and a tool bar (zoom in and out on zoom maps, the zoom box, path and zone
// editing); a zoom map pans to a right-clicked point and zooms with its buttons or Alt+Z / Alt+X.
#include <cstdint>
#include <string>

#include "Map/Map_Window.h"
#include "gameui/MapWindowRecord.h"
#include "Math/XYRect.h"
#include "uikit/UIButton.h"

class Orvanel_Icon;
class UIW_TITLE;

class Zoom_Window : public Map_Window {
public:
    static constexpr std::uint16_t kFirstZoomId = 1000, kLastZoomId = 9999;
    static constexpr std::uint32_t kMainTitleText = 8061031, kZoomTitleText = 8061032, kZoomInText = 8061034,
                                   kZoomOutText = 8061035, kFollowTitleText = 8061068, kIconFailedText = 8061033;
    static constexpr std::uint32_t kIconImage = 0x30000, kHintText = 0x4000A;

    Zoom_Window(std::uint32_t unitLayerValue, std::uint32_t displayFlags, int left, int top, int width, int height,
                bool mainMap, std::uint8_t lineInterval);
    ~Zoom_Window() override;

    int HandleEvent(UI_EVENT& event) override;

    /// The screen rectangle's left and top and the world rectangle of a new zoom map.
    void SetOriginAndWorld(const XYRect& world, int left, int top);
    /// Sizes a new zoom map to three quarters of its parent's client area (at least 200 pixels) in the
    /// world's shape; true when the zoom would need less than one map unit a pixel.
    static bool FitNewZoom(Zoom_Window& zoom, const Map_Window& parent);
    /// One zoom step in (true) or out, redrawn; the buttons and Alt+Z / Alt+X.
    void Zoom(bool in);
    /// The right-clicked screen point becomes the centre, as far as the map's boundary allows.
    void PanTo(int x, int y);

    /// The window's record for a saved game or window scheme.
    MapWindowRecord Record() const;
    /// Places the window as the record says. The main map shows the whole map; a zoom map keeps the
    /// stored world cropped to the map, to eight units a pixel at the finest and to its own shape. A
    /// followed unit no longer in the world is not followed.
    void ApplyRecord(const MapWindowRecord& record);

    /// The editors' clicks (modes 5 and 6): the unit under the click is deleted at once (the mode ends
    /// first); the selected unit moves to a click on open map (the mode ends then, a click on a unit
    /// keeps it). Both redraw; false, changing nothing, without the editors' actions (the game).
    bool OnClickDeleteUnit(int x, int y);
    bool OnClickMoveUnit(int x, int y);
    /// Modes 26 (one more of the last unit at the click) and 27 (the unit under the click becomes the
    /// gathered aircraft's parent); the mode ends first.
    bool OnClickPlaceAnother(int x, int y);
    bool OnClickNewParent(int x, int y);

    /// A window following a unit is titled "<text 8061068> : <unit name>" ("Unknown" without a name).
    void UpdateFollowTitle();

    const std::string& Title() const { return m_title; }
    /// The minimised window's icon (null when its picture was missing).
    const Orvanel_Icon* MinimizedIcon() const { return m_icon; }
    std::string MapTitle() const override { return m_title; }
    /// The title bar, the minimised icon's caption and the window menu's entry take the text.
    void SetMapTitle(const std::string& title) override;
    bool IsZoomMap() const { return IsZoomMapId(static_cast<std::uint16_t>(numberId)); }
    static bool IsZoomMapId(std::uint16_t id) { return id >= kFirstZoomId && id <= kLastZoomId; }

    /// The next zoom id goes back to 1000 (a window scheme or saved game is read).
    static void ResetZoomIds();
    static std::uint16_t NextZoomId();
    /// A restored zoom map takes its saved id: the next zoom id moves up to it (never back).
    static void SetNextZoomId(std::uint16_t id);

private:
    /// A left press in the client area in one of the editors' modes; true when taken.
    bool OnEditorClick(int x, int y);
    /// The title bar, the icon's caption and the window menu's entry show m_title.
    void ShowTitle(bool renewMenuEntry);
    std::string m_title;
    UIW_TITLE* m_titleObject = nullptr;
    Orvanel_Icon* m_icon = nullptr;
};

/// The zoom buttons of a map window's tool bar: value 1 zooms in, 2 out.
class Zoom_Button : public UIW_BUTTON {
public:
    Zoom_Button(int left, int value, const char* text);

private:
    static int Selected(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
};

// The zoom steps on a world rectangle (corner1 north-west, corner2 south-east), for tests too.
/// In: u = units per pixel; u - 1 below 8, else u - u/8; above 8 the rectangle shrinks by an eighth of
/// its size on each side, otherwise it stays. False when it stayed.
bool ZoomInRect(XYRect& world, std::int32_t unitsPerPixel);
/// Out: an eighth of the size added on each side, halved while the north-west corner would pass the
/// boundary, the south-east corner stopped at it. False when nothing changed.
bool ZoomOutRect(XYRect& world, const XYRect& boundary);
/// One zoom step of any map window (the zoom buttons of zoom maps and formation windows), redrawn.
void ZoomMapWindow(Map_Window& window, bool in);
/// The rectangle moved so that its centre goes to `to`, stopped at the boundary.
void PanRect(XYRect& world, const XYPoint& to, const XYRect& boundary);

/// A zoom map's stored world for a window of W x H pixels: inside the boundary (the whole boundary when
/// nothing of it is left), at least eight units a pixel, then cut to the window's shape, half the excess
/// (the smaller half when odd) from the west or north and the rest from the east or south.
XYRect FitRecordWorld(const XYRect& stored, std::int64_t w, std::int64_t h, const XYRect& boundary);

struct InterfaceLayout;
/// After a load opened the game windows: the main map takes its record, every zoom-map record opens a
/// zoom map with its id (the next zoom id moves past it).
void ApplyMapWindowRecords(const InterfaceLayout& layout);

/// Makes a zoom map of the world rectangle between the corners (north-west, south-east), clipped to the
/// map, placed clear of the windows' corners; null (and "Cannot create a smaller zoom window.") when
/// it would need less than one map unit a pixel.
Zoom_Window* CreateZoomWindow(Map_Window& parent, const XYPoint& a, const XYPoint& b);

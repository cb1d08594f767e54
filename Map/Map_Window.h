#pragma once
// The window that shows the scenario map: the main map (id 10) and the zoom maps. It owns the relation
// between its pixels and the map plane, the redraw pipeline into the display's map bitmap (map, weather,
// extent text, units, threat zones, nuclear rings, markers and the edited path), the drawing of one unit
// symbol, resizing and following a unit. While it redraws it is the pen the map model draws with.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Map/MainMapPen.h"
#include "Math/XYPoint.h"
#include "Math/XYRect.h"
#include "uikit/UIWindow.h"

class LatLonPoint;
class Poly;
class Orvanel_Display;

/// Display flags of a map window.
namespace mapflags {
inline constexpr std::uint32_t kAllLabels = 0x20;
inline constexpr std::uint32_t kAllPaths = 0x80;
inline constexpr std::uint32_t kGroupDisplay = 0x100;
inline constexpr std::uint32_t kSelectedLabel = 0x400;
inline constexpr std::uint32_t kSelectedPath = 0x800;
inline constexpr std::uint32_t kWindLayer = 0x20000;
inline constexpr std::uint32_t kCloudLayer = 0x40000;
inline constexpr std::uint32_t kWeatherLayer = 0x80000;
inline constexpr std::uint32_t kExtentText = 0x2000000;
}  // namespace mapflags

/// One unit symbol as the unit layer hands it to DrawIcon.
struct MapIconRecord {
    std::int16_t icon = -1;  ///< 0..76; -1 none
    std::uint16_t unitId = 0;
    std::uint16_t speed = 0;  ///< knots
    XYPoint position{0, 0};   ///< map plane
    std::uint8_t flags = 0;
    std::int32_t heading = -1;  ///< angle units; negative: none
    const std::array<std::string, 4>* label = nullptr;
    Poly* area = nullptr;
};

/// Palette entries the map draws with.
namespace mapcolours {
inline constexpr std::int32_t kBackground = 0;
inline constexpr std::int32_t kText = 3;
inline constexpr std::int32_t kPathLine = 20;
inline constexpr std::int32_t kPathPoint = 21;
inline constexpr std::int32_t kLegMark = 22;
inline constexpr std::int32_t kCurrentPathPoint = 23;
inline constexpr std::int32_t kDragBox = 19;
inline constexpr std::int32_t kSelectionBox = 24;
inline constexpr std::int32_t kMultiSelectionBox = 22;
inline constexpr std::int32_t kLabel = 3;
inline constexpr std::int32_t kAreaShift = 27;
}  // namespace mapcolours

class Map_Window : public UIW_WINDOW, public IMainMapPen {
public:
    static constexpr std::uint16_t kMainMapId = 10;
    static constexpr std::uint32_t kThrottle_s = 15;

    Map_Window(int left, int top, int width, int height, bool mainMap, std::uint32_t displayFlags,
               std::uint32_t unitLayerValue, std::uint8_t lineInterval);
    ~Map_Window() override;

    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    /// Redraws the part of the client area that meets `rect` (screen pixels); `force` ignores the
    /// 15-game-second throttle of a running game.
    virtual void MapUpdate_Window(const UI_REGION& rect, bool force);
    /// After the kit moved or sized the window: the world rectangle follows the edges, clipped to the map.
    virtual void ApplyResize();
    virtual void Redraw();
    /// Groups shown (flag 0x100) or units: the selection moves to the group's leader or the unit's group.
    virtual void ToggleGroupDisplay();
    /// The window's title text (the map preferences edit it); none on a plain map window.
    virtual std::string MapTitle() const { return {}; }
    virtual void SetMapTitle(const std::string& title) { (void)title; }
    /// The pointer readout beside the pointer (mouseover mode 2: latitude and longitude).
    void ShowCursorPosition(int x, int y);
    /// The hit box of a pick around a screen point, in the map plane: +-5 pixels at 100 or more units a
    /// pixel, else +-10.
    void SetPickBox(XYRect& out, int x, int y) const;

    /// The editors' place-unit click (map mode 3): the mode ends, the clicked position (both coordinates
    /// invalid without a map projection) goes to the handler the editors set, and the window redraws.
    /// False, changing nothing, without a handler (the game).
    bool OnClickPlaceUnit(int x, int y);
    using PlaceUnitHandler = std::function<void(std::int32_t latitude, std::int32_t longitude)>;
    static void UsePlaceUnitClick(PlaceUnitHandler place);
    /// The clicked point as latitude and longitude; invalid without a map projection.
    LatLonPoint ClickPosition(int x, int y) const;
    /// The unit a click at the point picks, starting after the selected unit; 0 for none.
    std::uint16_t UnitUnderClick(int x, int y) const;

    /// The editors' actions of their other map modes (5 delete, 6 move the selected unit, 26 one more of
    /// the last unit, 27 new parent of the gathered aircraft) and their map keys; the game sets none.
    struct EditorClicks {
        std::function<void(std::uint16_t unitId)> deleteUnit;
        std::function<void(const LatLonPoint& at)> moveUnit;
        std::function<void(const LatLonPoint& at)> placeAnother;
        std::function<void(std::uint16_t unitId)> newParent;
        /// True when the key was the editor's.
        std::function<bool(int code, Map_Window& window)> key;
    };
    static void UseEditorClicks(EditorClicks clicks);
    static const EditorClicks& EditorClickActions();

    // Coordinates.
    void WorldToScreen(XYPoint& out, const XYPoint& world) const;
    void ScreenToWorld(XYPoint& out, int sx, int sy) const;
    void UpdateScale();
    void SetWorldRect(const XYRect& r) { world_ = r; }
    const XYRect& WorldRect() const { return world_; }
    const UI_REGION& ScreenRect() const { return screenRect_; }
    std::int32_t UnitsPerPixel() const { return unitsPerPixel_; }
    /// Fits the window's region to the world rectangle's shape (width- or height-limited).
    void FitWindowToWorld();
    void FitRectToWorld(UI_REGION& rect);
    /// The client area; false when the window has none.
    bool ClientArea(UI_REGION& out) const;

    // Following.
    void SetFollow(std::uint16_t unitId, bool on) { followedUnit_ = unitId, follow_ = on; }
    bool Following() const { return follow_; }
    std::uint16_t FollowedUnit() const { return followedUnit_; }
    void FollowUnit();
    /// A unit left the world: zoom maps stop following it, the selection forgets it.
    static void ForgetUnit(std::uint16_t unitId);
    /// The zoom maps following the unit centre on it again.
    static void RecenterOnUnit(std::uint16_t unitId);

    // Pen.
    void MoveTo(const XYPoint& p) override;
    void LineTo(const XYPoint& p, std::int32_t colour) override;
    void DrawPoint(const XYPoint& p, std::int32_t colour) override;
    std::int32_t WorldUnitsPerPixel() const override;
    /// A line between two screen points through the display, clipped to the client area (-1: XOR in 1).
    void ScreenLine(int x1, int y1, int x2, int y2, std::int32_t colour);
    /// The same line drawn with exclusive-or in a palette entry: drawn twice it is gone.
    void XorScreenLine(int x1, int y1, int x2, int y2, std::int32_t colour);
    /// A closed outline through `count` screen points, exclusive-or in a palette entry, clipped to the client area.
    void XorScreenOutline(int count, const int* xy, std::int32_t colour);
    void ScreenText(int x, int y, const char* text, std::int32_t colour);
    int PenX() const { return penX_; }
    int PenY() const { return penY_; }

    void DrawIcon(const MapIconRecord& record);
    void EmbellishCurrentPath();
    /// Where the last redraw printed datablocks (screen pixels), in drawing order. A datablock that would
    /// print over one already there is left out, unless it is the selected unit's.
    const std::vector<UI_REGION>& LabelBoxes() const { return labelBoxes_; }

    std::uint32_t displayFlags = 0;
    std::uint32_t unitLayerValue = 0;
    std::uint8_t mainMap = 0;
    std::uint8_t lineInterval = 0;
    std::uint8_t resized = 0;
    std::uint32_t lastDrawTime = 0;

    /// The map layer of one visible region: the map outlines and point layers, the graticule at the line
    /// interval, then the weather layers the flags select (drawn by the game interface). `whole` is what
    /// the window shows: the outlines are drawn as a redraw of all of it draws them.
    static void DrawWeatherOverlay(const XYRect& world, std::uint32_t displayFlags, std::uint8_t lineInterval,
                                   const XYRect& whole);

    /// The window being redrawn (null outside a redraw) and the last map window made current.
    static Map_Window* BeingDrawn();
    static Map_Window* Current();

protected:
    /// The client area's rectangle before the kit lays the window out (a new zoom map).
    void SetScreenRect(const UI_REGION& r) { screenRect_ = r; }
    void SetSavedRegion(const UI_REGION& r) { savedRegion_ = r; }

private:
    void DrawExtentText();
    /// The pixels a datablock's lines take, the first line's top left at (left, top).
    UI_REGION LabelBox(const std::array<std::string, 4>& label, int left, int top);
    bool MarkerLayerWanted() const;
    Orvanel_Display* OrvanelDisplay() const;

    std::int32_t unitsPerPixel_ = 0;
    float hScale_ = 0, vScale_ = 0;
    XYRect world_;
    UI_REGION screenRect_{};
    UI_REGION savedRegion_{};
    UI_REGION clip_{};
    std::vector<UI_REGION> labelBoxes_;
    std::uint16_t followedUnit_ = 0;
    bool follow_ = false;
    int penX_ = 0, penY_ = 0;
    bool lineXor_ = false;
};

/// The palette entry a map symbol is drawn in (hostile, friendly, unidentified, neutral, reference points).
std::int32_t MapIconColour(int icon);

/// A unit left the world: the zoom maps stop following it and the selection forgets it.
void ForgetUnitInMapWindows(std::uint16_t unitId);

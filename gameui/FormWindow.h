#pragma once
// The formation editor: a map window on one group that draws the group's range rings (labelled in
// nautical miles), the edge ticks, its axes with the current axis's sector, and the selected member's
// station sector; a press picks a member, drags a range ring, the current axis's arc (its bearing) or an
// edge of the arc (its half-width), and a press on open water measures a new range ring from the group.
// Its state lives in the interface's formation window records (gameui/FormWindowState), so a saved
// game keeps and reopens it.
#include <array>
#include <cstdint>
#include <string>

#include "Map/Map_Window.h"
#include "gameui/FormWindowState.h"

struct DialogSpec;
struct RangeBearingPair;
class UIW_TITLE;

class Form_Window : public Map_Window {
public:
    static constexpr int kWidth = 250, kHeight = 250;
    static constexpr std::uint32_t kAxisLabelText = 8061044;  ///< three texts, one per axis
    static constexpr std::uint32_t kZoomInText = 8061041, kZoomOutText = 8061042;
    /// Palette entries of the formation drawing.
    static constexpr std::int32_t kRingColour = 3, kAxisColour = 23, kCurrentAxisColour = 24, kSectorColour = 22;

    /// A new window on the group (a new record with the next formation window id).
    Form_Window(int left, int top, int width, int height, std::uint32_t windowFlags, std::uint16_t groupId);
    /// A window for a record already kept (a loaded game's).
    explicit Form_Window(const FormWindowState& record);
    ~Form_Window() override;

    int HandleEvent(UI_EVENT& event) override;
    void MapUpdate_Window(const UI_REGION& rect, bool force) override;
    /// Units outside the group: individually, grouped, not shown.
    void ToggleGroupDisplay() override;
    std::string MapTitle() const override;
    void SetMapTitle(const std::string& title) override;

    /// The window's record (a copy kept by the window when the records were dropped under it).
    FormWindowState& State();
    std::uint16_t GroupId() { return State().groupId; }

    /// "Formation Window Preferences" (layout 34), modal; OK applies the ticks and updates every window.
    void OpenPreferences();
    /// The selected unit and the selection list leave the group; the selection empties.
    void DetachSelection();

    /// The group's display position as a screen point; false without one.
    bool GroupScreenPoint(XYPoint& out) const;
    /// Range (1/4096 nm) and true bearing from the group to a screen point.
    bool RangeBearingTo(int x, int y, std::int32_t& range, std::int32_t& bearing) const;
    /// The radius of the current axis's arc (1/4096 nm): two fifths of the view's width.
    std::int32_t ArcRadius() const;

    /// The station being laid out here for aircraft: its axis index and inner range, outer range,
    /// first and second bearing (1/4096 nm, angle units), read when the aircraft are assigned.
    using StationEdit = std::array<std::int32_t, 4>;
    void SetEditedStation(int index, const StationEdit& values) { m_editIndex = index, m_editValues = values, m_edited = true; }
    bool HasEditedStation() const { return m_edited; }
    int EditedStationIndex() const { return m_editIndex; }
    const StationEdit& EditedStationValues() const { return m_editValues; }

    enum class Drag : std::uint8_t { None, Ring, AxisArc, AxisEdge, Measure };
    Drag Dragging() const { return m_drag; }

private:
    void Build();
    void SyncRecord();
    void DrawFormation();
    void Polyline(const LatLonPoint& centre, std::int32_t range, std::int32_t from, std::int32_t to, std::int32_t colour);
    void Ray(const LatLonPoint& centre, std::int32_t range, std::int32_t bearing, std::int32_t colour);
    bool Press(int x, int y);
    // Shift- or Ctrl-click: the unit under the pointer goes into the multi-selection, or out of it.
    void ToggleMember(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    void DrawDrag();

    std::uint16_t m_recordId = 0;
    FormWindowState m_fallback;
    std::string m_title;
    UIW_TITLE* m_titleObject = nullptr;
    Drag m_drag = Drag::None;
    std::int32_t m_dragStartBearing = 0;
    bool m_dragShown = false;
    int m_editIndex = 0;
    StationEdit m_editValues{};
    bool m_edited = false;
};

/// The formation window of the selected unit's group, 250 x 250 pixels 15 right and 10 below the map
/// window's corner, its view the group's extent clipped to the map; null without a group.
Form_Window* OpenFormationWindow(Map_Window& map);
/// After a load: a window for every kept formation window record.
void OpenFormationWindowsOfRecords();
/// The group edited by the formation window with that id (30000-65000); 0 when there is none.
std::uint16_t GetFormationWindowUnit(std::uint16_t windowId);
/// The station being laid out in the pending station window (the aircraft station assignment's):
/// false when that window is gone.
bool GetFormationEditData(int& stationIndex, Form_Window::StationEdit& values);
/// The sector drawn for the station laid out in the formation window with that id, in the member
/// station's terms (inner: the nearer range and the left bearing; outer: the farther range and the
/// right bearing; true bearings); false when the window is gone or no sector was drawn there.
bool GetFormationWindowSector(std::uint16_t windowId, RangeBearingPair& inner, RangeBearingPair& outer);
/// OK of the preferences dialog (the window id is the spec's data).
void ApplyFormWindowPreferences(DialogSpec& spec);

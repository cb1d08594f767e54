#pragma once
// "Orders at Waypoint": the orders attached to the selected point of the path being edited, each of
// which the player may discard. Closed by the player, the window gives the unit the edited path; closed
// with the scenario's windows it gives nothing.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "uikit/UIWindow.h"

class GameEvent;
class PathPoint;
class UIW_BUTTON;
class UIW_VT_LIST;

class Waypoint_Edit_Window : public UIW_WINDOW {
public:
    static constexpr int kWidth = 300, kHeight = 220;
    static constexpr int kSelectOrder = 10, kDiscard = 8;

    Waypoint_Edit_Window();
    ~Waypoint_Edit_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Lists the point's orders that describe themselves; the first one selected.
    void FillOrderList();
    /// Deletes the selected order from the point (by its place in the point's list) and lists again.
    void DiscardSelectedOrder();
    UIW_VT_LIST* OrderList() const { return m_list; }
    UIW_BUTTON* DiscardButton() const { return m_discard; }
    /// The place of the selected order in the point's list, -1 for none.
    int SelectedOrder() const { return m_selected; }
    void SetSelectedOrder(int index) { m_selected = index; }
    /// The waypoint being edited, found again in the edited path by its place: null once the path no
    /// longer holds it.
    PathPoint* Waypoint() const;
    /// Whether closing gives the unit the edited path (not when the scenario's windows close).
    bool givesPath = true;

private:
    static int OrderPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int DiscardPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void GivePath();

    UIW_VT_LIST* m_list = nullptr;
    UIW_BUTTON* m_discard = nullptr;
    int m_pointIndex = -1;
    LatLonPoint m_place{};
    int m_selected = -1;
    bool m_pathGiven = false;
};

/// Opens the window on the edited path's selected point; null without one, without a window manager or
/// while a threat zone's corners are edited. One at a time.
Waypoint_Edit_Window* OpenWaypointEditWindow();
Waypoint_Edit_Window* ActiveWaypointEditWindow();
/// Takes the window off the screen and deletes it; with givePath false the unit keeps its path.
void CloseWaypointEditWindow(bool givePath);

#pragma once
// The speed and altitude order: the record built for the selected unit, the window that edits it by
// named bands or typed values, and the order it gives when the window closes with Ok. Only Ok gives
// the order: Cancel, Esc and any other close (the scenario's windows closing) drop the record.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/UIDataField.h"
#include "uikit/UIWindow.h"

class PathPoint;
class Quillo_Radio_Button;
class UIW_BUTTON;

/// An altitude band without a limit (aircraft) and a depth band without one (submarines).
inline constexpr std::int32_t kNoAltitudeBand = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kNoDepthBand = 0x7FFFFFFF;

struct SpeedAltOrder {
    std::string title;  ///< at most 31 characters
    /// [0] the current altitude or depth (edited); [1..6] the band limits.
    std::array<std::int32_t, 7> altitudes{};
    std::string altitudeRange;  ///< "low..high", at most 15 characters
    /// [0] the ordered speed (edited); [1..5] the upper limits of the speed bands (0: no band after the first).
    std::array<std::uint16_t, 6> speeds{};
    std::string speedRange;
    std::int32_t kind = 0;  ///< 'P' plane, 'A' air group, 'S' ship, 'G' group, any other a submarine
    std::uint8_t canHover = 0;
    std::uint16_t unitId = 0;
    std::unique_ptr<PathPoint> point;  ///< a copy of the path point the order applies at; null: now
    std::function<void(std::unique_ptr<SpeedAltOrder>)> apply;

    SpeedAltOrder();
    ~SpeedAltOrder();
    SpeedAltOrder(const SpeedAltOrder&) = delete;
    SpeedAltOrder& operator=(const SpeedAltOrder&) = delete;

    bool TakesAltitude() const { return kind == 'P' || kind == 'A'; }
    bool HasSecondColumn() const { return kind != 'S' && kind != 'G'; }
};

/// The record for the unit, with the point's copy; null for a missing unit or one of no moving kind.
std::unique_ptr<SpeedAltOrder> MakeSpeedAltOrder(std::uint16_t unitId, const PathPoint* point);
/// Builds the record for the selected unit and opens the dialog on it.
void BuildSpeedAltOrder(const PathPoint* point);
/// The order the closed dialog gives: for aircraft and submarines the altitude, then the speed, each at
/// the record's point when it names one, else at once.
void ApplySpeedAltOrder(std::unique_ptr<SpeedAltOrder> order);

class SpeedAlt_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kAccepted = 0x40, kCancelled = 0x80;
    static constexpr int kWidth = 200, kHeight = 210;

    explicit SpeedAlt_Window(std::unique_ptr<SpeedAltOrder> order);
    ~SpeedAlt_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    const std::vector<Quillo_Radio_Button*>& SpeedRadios() const { return m_speedRadios; }
    const std::vector<Quillo_Radio_Button*>& AltitudeRadios() const { return m_altRadios; }
    UIW_INTEGER* SpeedField() const { return m_speedField; }
    UIW_INTEGER* AltitudeField() const { return m_altField; }
    UIW_BUTTON* OkButton() const { return m_ok; }
    UIW_BUTTON* CancelButton() const { return m_cancel; }
    const SpeedAltOrder& Order() const { return *m_order; }
    /// The band of a speed (first existing band whose limit holds it, else the last) and of an
    /// altitude or depth; -1 when no band holds it.
    int SpeedBandOf(int speed) const;
    int AltitudeBandOf(int value) const;

    std::uint16_t state = kCancelled;

private:
    static int SpeedBandPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int AltitudeBandPressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int SpeedFieldConfirmed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int AltitudeFieldConfirmed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    static int ClosePressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
    void SelectOnly(const std::vector<Quillo_Radio_Button*>& radios, int index);

    std::unique_ptr<SpeedAltOrder> m_order;
    std::vector<Quillo_Radio_Button*> m_speedRadios;
    std::vector<int> m_speedBand;  // the record's band index of each speed radio
    std::vector<Quillo_Radio_Button*> m_altRadios;
    std::vector<int> m_altBand;
    UIW_INTEGER* m_speedField = nullptr;
    UIW_INTEGER* m_altField = nullptr;
    UIW_BUTTON* m_ok = nullptr;
    UIW_BUTTON* m_cancel = nullptr;
};

/// Open speed dialogs (0 or 1).
int SpeedDialogOpen();
/// Puts a dialog for the record on the screen; with one already open the record is dropped and the
/// player told so. False without a window manager (the record is dropped too).
bool OpenSpeedAltDialog(std::unique_ptr<SpeedAltOrder> order);
/// The open speed dialog, or null.
SpeedAlt_Window* OpenSpeedAltWindow();

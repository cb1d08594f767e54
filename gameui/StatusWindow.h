#pragma once
// The status bar (window id 4): the game's date, the time of day and the time compression, and while a
// staff alert is open a "Staff Alert" button that brings the alert forward (the bar is then 35 pixels
// taller). RefreshView feeds it the clock after every change.
#include <cstdint>
#include <string>

#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_DATE;
class UIW_INTEGER;
class UIW_PROMPT;
class UIW_TIME;

/// What the bar shows: the world's compression (0 or less: stopped) and its calendar.
struct ClockRecord {
    std::int16_t compression = 0;
    std::uint8_t year = 91;  ///< years since 1900
    std::uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
/// The clock of the current world (the default record without one).
ClockRecord ClockFromWorld();

/// The compression as the bar shows it: the value (above 5 cut to a multiple of 5, minutes from 60 on)
/// and the text resource of its unit.
struct ShownCompression {
    int value;
    std::uint32_t unitResource;
};
ShownCompression CompressionForDisplay(int compression);

class Status_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 4;
    static constexpr int kWidth = 250, kHeight = 100, kAlertRoom = 35;

    Status_Window(const ClockRecord& clock, int left, const std::string& title);
    ~Status_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    void ShowClock(const ClockRecord& clock);
    /// Adds or removes the "Staff Alert" button as staff windows are open; `leaving` is a staff window
    /// on its way out that no longer counts.
    void PlaceStaffAlertButton(const UIW_WINDOW* leaving = nullptr);

    std::string TimeText() const;
    std::string DateText() const;
    std::string CompressionText() const;
    std::string UnitText() const;
    bool AlertButtonShown() const { return m_alertShown; }
    UIW_BUTTON* AlertButton() const { return m_alert; }

private:
    int Handle(UI_EVENT& event);
    UIW_TIME* m_time = nullptr;
    UIW_DATE* m_date = nullptr;
    UIW_INTEGER* m_compression = nullptr;
    UIW_PROMPT* m_unit = nullptr;
    UIW_BUTTON* m_alert = nullptr;
    bool m_alertShown = false;
    int m_last[6] = {-1, -1, -1, -1, -1, -1};
};

/// The bar on the screen, or null.
Status_Window* CurrentStatusWindow();
/// Menu command 1007: brings the bar forward or opens one at the display's width less 250.
Status_Window* OpenStatusWindow();
/// A staff window opened or is closing: the bar's button follows.
void StaffAlertsChanged(const UIW_WINDOW* leaving = nullptr);

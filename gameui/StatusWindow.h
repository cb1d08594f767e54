#pragma once
// The status bar (window id 4): the game's date, the time of day and the time compression, and while a
// staff alert is open a "Staff Alert" button that brings the alert forward (the bar is then 35 pixels
// taller). RefreshView feeds it the clock after every change.
#include <cstdint>
#include <functional>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include "uikit/UIWindow.h"

struct WindowScale;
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

/// The bar's record in the interface section (after its id 4): place and size scaled by the interface
/// scale, the minimized flag, the icon's place scaled and its size as it is.
struct StatusBarRecord {
    std::int32_t left = 0, top = 20, width = 250, height = 100;
    bool minimized = false;
    std::int32_t iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;
    void Write(ByteWriter& w, const WindowScale& scale) const;
    /// The stored size gives way to the bar's own; window and icon are moved onto the screen whole.
    bool Read(ByteReader& r, const WindowScale& scale, int cellHeight);
};

/// Which program's bar: the multiplayer client's is 324 x 115 with a row for the compression it asked
/// for. Set once by the program's start-up call.
enum class StatusBarBuild : std::uint8_t { Game, Client };
void SetStatusBarBuild(StatusBarBuild build);
StatusBarBuild GetStatusBarBuild();
/// Where the client's bar reads the compression this player last asked for (none: 0).
void SetRequestedCompressionSource(std::function<int()> source);

class Status_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 4;
    static constexpr int kWidth = 250, kHeight = 100, kAlertRoom = 35;
    /// The client's bar: 324 wide (315 and the room its fourth row needs for "Requested Time
    /// Compression:", the field and a unit word whole), 115 high.
    static constexpr int kClientWidth = 324, kClientHeight = 115;
    /// The bar's width and height in this build.
    static int Width();
    static int Height();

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
    /// The client's requested compression row (empty in the game's build).
    std::string RequestedText() const;
    std::string RequestedUnitText() const;
    /// The bar's record as it stands (the icon's region while minimized).
    StatusBarRecord Record() const;
    /// Takes the record's place and minimized state (its size stays the bar's own).
    void Apply(const StatusBarRecord& record);
    bool AlertButtonShown() const { return m_alertShown; }
    UIW_BUTTON* AlertButton() const { return m_alert; }

private:
    int Handle(UI_EVENT& event);
    /// The picture the bar shows while minimized, captioned with its title.
    void AddMinimizedIcon(const std::string& title);
    UIW_TIME* m_time = nullptr;
    UIW_DATE* m_date = nullptr;
    UIW_INTEGER* m_compression = nullptr;
    UIW_PROMPT* m_unit = nullptr;
    UIW_INTEGER* m_requested = nullptr;
    UIW_PROMPT* m_requestedUnit = nullptr;
    UIW_BUTTON* m_alert = nullptr;
    bool m_alertShown = false;
    int m_last[6] = {-1, -1, -1, -1, -1, -1};
};

/// The bar on the screen, or null.
Status_Window* CurrentStatusWindow();
/// Menu command 1007: brings the bar forward or opens one at the display's width less 250.
Status_Window* OpenStatusWindow();
/// Opens the bar at a loaded record's place (or moves the one on screen there).
Status_Window* OpenStatusWindowAt(const StatusBarRecord& record);
/// A staff window opened or is closing: the bar's button follows.
void StaffAlertsChanged(const UIW_WINDOW* leaving = nullptr);

#pragma once
// One listener for what the simulation asks of the screens (alert windows, sounds, after-action lines,
// refreshes, animations, results): tests install it and read one record of calls instead of counters
// scattered over the windows. The program installs none.
#include <cstdint>
#include <functional>
#include <string>

enum class UICall : std::uint8_t {
    StaffWindow = 1,   ///< value: the alert's user value; text: the alert
    Sound = 2,         ///< value: the sound resource id
    AfterActionLog = 3,
    MessageLine = 4,   ///< a line for the message log
    Refresh = 5,       ///< value: the refresh flag
    Animation = 6,     ///< value: the animation id
    Results = 7,       ///< text: the results file written (empty: none)
    MapMark = 8,       ///< value: the mark's symbol (5 point of interest, 6 star)
    SideWindow = 9,    ///< the side window's lists were rebuilt
    ResetScenario = 10,  ///< the scenario's windows were closed
    PathRefresh = 11,  ///< value: the unit whose displayed path was asked to refresh
    UnitStatus = 12,   ///< the unit status window was refreshed
    WeaponAnimation = 13,  ///< value: the weapon; text: "launch" or "hit"
    ResultWindow = 14, ///< value: 1 when the player's side met its victory conditions
    SideWindowOpen = 15,  ///< the side window was asked to open
};

struct UICallRecord {
    UICall call;
    std::uint32_t value = 0;
    std::string text;
};

using UICallListener = std::function<void(const UICallRecord&)>;
/// Installs the listener (null removes it).
void SetUICallListener(UICallListener listener);
/// Hands the call to the listener when one is installed.
void RecordUICall(UICall call, std::uint32_t value = 0, const std::string& text = {});

/*
 * Decides what becomes of a text meant for the player: handed to an installed route, held while
 * the side choice is open, logged when it belongs to another side or network, or shown through a
 * window, a sound and the message line. Staff alerts and unit messages look for the route first,
 * so with one installed nothing after that test runs here. The route is atomic, but the list of
 * held alerts has no lock of its own.
 */
#include "gameui/PlayerMessages.h"

#include "gameui/EndOfPlayWindows.h"

#include <atomic>
#include <vector>

#include "gameui/StaffAlertRoute.h"

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/GameSettings.h"
#include "Arena/UserOptions.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ProgramSettings.h"
#include "gameui/Game2UIRecorder.h"
#include "common/GameErrors.h"
#include "gameui/SidesWindow.h"
#include "gameui/StaffWindow.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint32_t kVictoryFanfare = 0x60001, kDefeatTune = 0x60000, kVictoryTune = 0x60003;

// An automatic run has nobody to close an alert, and an open one holds the clock at real time.
void OpenAlertWindow(const std::string& text, std::uint32_t userValue)
{
    // Recorded before the automatic-run test, so the record holds the alert even when no window
    // opens.
    RecordUICall(UICall::StaffWindow, userValue, text);
    if (!Program().autoRunMode) ShowStaffWindow(text, static_cast<std::int32_t>(userValue), nullptr);
}
}  // namespace

// Zero matches everything: a message for side 0 passes the side test, and network 0 on either end
// passes the network test. With the player on side 2 and network 3, (2, 0) and (0, 3) pass while
// (2, 4) and (1, 3) fail. Without a world only side 0 passes.
bool IsPlayerView(std::uint16_t sideId, std::uint16_t networkId)
{
    const Arena* world = CurrentWorld();
    const std::uint16_t playerSide = world ? const_cast<Arena*>(world)->Sides().CurrentSide() : 0;
    if (sideId != 0 && sideId != playerSide) return false;
    const std::uint16_t shown = world ? world->CurrentNetworkId() : 0;
    return networkId == 0 || shown == 0 || networkId == shown;
}

bool StaffBoxEnabled(std::uint32_t bits) { return (Game().executiveOfficerBoxAppears & bits) != 0; }

// Each letter owns two consecutive ids, the contact first and the contact sound after it: 'P'
// gives 0x80004 or 0x80005. An unlisted letter, 0 included, falls back to the interface sound.
std::uint32_t StaffAlertSound(std::uint16_t category, std::uint8_t unitLetter)
{
    if (category != staffcat::kContact && category != staffcat::kContactSound) return kInterfaceSound;
    std::uint32_t first;
    switch (unitLetter) {
        case 'A': first = 0x80000; break;
        case 'S': first = 0x80002; break;
        case 'P': first = 0x80004; break;
        case 'W': first = 0x80006; break;
        case 'U': first = 0x80008; break;
        case 'G': first = 0x8000A; break;
        default: return kInterfaceSound;
    }
    return category == staffcat::kContactSound ? first + 1 : first;
}

namespace {
std::atomic<StaffAlertRoute> g_staffAlertRoute{nullptr};
}

void SetStaffAlertRoute(StaffAlertRoute route) { g_staffAlertRoute = route; }
StaffAlertRoute GetStaffAlertRoute() { return g_staffAlertRoute.load(); }

namespace {
struct HeldAlert {
    std::string text;
    std::uint16_t networkId, sideId;
    std::uint32_t windowValue;
    std::uint16_t category;
    std::uint8_t unitLetter;
};
std::vector<HeldAlert>& HeldAlerts()
{
    static std::vector<HeldAlert> held;
    return held;
}
}  // namespace

void ReleaseHeldStaffAlerts()
{
    // The list is emptied before the loop because ShowStaffAlert appends to it again if a side
    // choice is still open; iterating over the shared vector would then be invalidated.
    std::vector<HeldAlert> held;
    held.swap(HeldAlerts());
    for (const HeldAlert& a : held) ShowStaffAlert(a.text, a.networkId, a.sideId, a.windowValue, a.category, a.unitLetter);
}

void DropHeldStaffAlerts() { HeldAlerts().clear(); }

void ShowStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t windowValue,
                    std::uint16_t category, std::uint8_t unitLetter)
{
    // Loaded once, so the pointer tested is the one called even if another thread changes the
    // route in between.
    if (const StaffAlertRoute route = g_staffAlertRoute.load()) {
        route(text, networkId, sideId, windowValue, category, unitLetter);
        return;
    }
    // Before the player has a side nothing is the player's yet: the alert waits for the choice.
    if (CurrentSideChoice()) {
        HeldAlerts().push_back({text, networkId, sideId, windowValue, category, unitLetter});
        return;
    }
    if (!IsPlayerView(sideId, networkId)) {
        if (!text.empty() && UserOptionOn(UserOptionId::AALog)) {
            RecordUICall(UICall::AfterActionLog, 0, text);
            WriteAfterActionLogEntry(text);
        }
        return;
    }
    // The mask decides only about the window; the sound and the message line follow either way.
    if (StaffBoxEnabled(category) || category == staffcat::kAlways) OpenAlertWindow(text, windowValue);
    const std::uint32_t sound = StaffAlertSound(category, unitLetter);
    if (sound == kInterfaceSound) PlaySoundResource(sound);
    else PlayStaffAlertSound(sound);
    RecordUICall(UICall::MessageLine, 0, text);
    PostGameMessage(text);
}

// Side comes before network here, the reverse of ShowStaffAlert and the route. Both are 16-bit
// numbers, so the compiler won't notice a swap.
void ShowUnitMessage(const std::string& text, std::uint16_t sideId, std::uint16_t networkId, std::uint32_t staffBit)
{
    // A build without a player at its screen hands the line to the side's players, like its staff alerts.
    if (const StaffAlertRoute route = g_staffAlertRoute.load()) {
        route(text, networkId, sideId, 0, static_cast<std::uint16_t>(staffBit), 0);
        return;
    }
    if (!IsPlayerView(sideId, networkId)) {
        WriteAfterActionLogEntry(text);
        return;
    }
    if (StaffBoxEnabled(staffBit)) OpenAlertWindow(text, 0);
    PlaySoundResource(kInterfaceSound);
    RecordUICall(UICall::MessageLine, 0, text);
    PostGameMessage(text);
}

// True only when a window really opened. An automatic run records the question and returns false,
// so the caller can't count on an answer.
bool AskStaffQuestion(const std::string& text, std::int32_t userValue, void (*callback)(std::int32_t, bool))
{
    RecordUICall(UICall::StaffWindow, static_cast<std::uint32_t>(userValue), text);
    return !Program().autoRunMode && ShowStaffWindow(text, userValue, callback) != nullptr;
}

void PlayVictorySound() { PlaySoundResource(kVictoryTune); }

void ShowPauseWindow(bool met)
{
    RecordUICall(UICall::ResultWindow, met ? 1 : 0);
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (Program().autoRunMode || !windows) return;
    {
        // The lock covers only adding the window and is released before the tune is started.
        ThreadSafe guard(GlobalUILock());
        windows->AddWindow(new ModalPauseWindow(met ? ModalPauseWindow::kPausePicture : ModalPauseWindow::kDefeatPicture,
                                                met ? ModalPauseWindow::kVictory : ModalPauseWindow::kDefeat));
    }
    PlaySoundResource(met ? kVictoryFanfare : kDefeatTune);
}

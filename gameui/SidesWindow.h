#pragma once
// The side choice before a scenario starts (mode 0), and the difficulty window opened from it. The
// window works on a private copy of the world's sides and hands the choice back on confirm only.
#include <cstdint>
#include <memory>
#include <vector>

#include "uikit/UIButton.h"
#include "uikit/UIWindow.h"

class SideManager;
class UIW_TEXT;
class UIW_VT_LIST;

/// A side list entry: the side's name, its id as value.
class SideButton : public UIW_BUTTON {
public:
    SideButton(const std::string& name, std::uint16_t sideId);
    static int Pressed(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);
};

class SidesWindow : public UIW_WINDOW {
public:
    static constexpr int kId = 8, kWidth = 630, kHeight = 279;
    static constexpr const char* kSideNameTitle = "Enter New Side Name";
    static constexpr int kDescriptionBytes = 10000;
    enum Button : int { kConfirm = 1, kCancel = 2, kAddSide = 4, kDeleteSide = 5, kPostures = 6, kDifficulty = 7 };
    /// The private code of a confirm (a double click queues it too).
    static constexpr int kConfirmCode = 10004;

    /// Mode 2 edits the postures of `sides`' current side (the world's sides when none is given).
    explicit SidesWindow(int mode, SideManager* sides = nullptr);
    ~SidesWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    int Mode() const { return m_mode; }
    /// The side ids listed, in order.
    std::vector<std::uint16_t> ListedSides() const;
    std::uint16_t ShownSide() const { return m_shown; }
    std::string Description() const;
    /// Shows a side's description and makes it the copy's current side.
    void ChooseSide(std::uint16_t sideId);
    /// Mode 0: the chosen side becomes the player's, the window closes.
    void Confirm();
    void Cancel();
    void Press(int button);
    /// Mode 2: the other side whose posture is shown, the posture chosen for it, and the check box.
    std::uint16_t OtherSide() const { return m_other; }
    void ChoosePosture(int posture);
    int ChosenPosture() const { return m_posture; }
    void SetNotPlayable(bool on) { m_notPlayable = on; }
    /// Mode 1: a new side after the last listed one, with postures toward every side, selected.
    std::uint16_t AddSide(const std::string& name);
    void DeleteShownSide();
    /// Mode 1: the posture window over the copy's current side (null when none is open).
    SidesWindow* PostureWindow() const { return m_child; }

private:
    void QueueClose();
    void BuildPostures();
    void StorePosture();

    int m_mode;
    std::unique_ptr<SideManager> m_copy;
    SideManager* m_edited = nullptr;  // mode 2: not owned
    std::uint16_t m_other = 0;
    int m_posture = 0;
    bool m_notPlayable = false;
    SidesWindow* m_child = nullptr;   // mode 1: its open posture window
    SidesWindow* m_parent = nullptr;  // mode 2 opened from mode 1
    UIW_VT_LIST* m_list = nullptr;
    UIW_TEXT* m_description = nullptr;
    std::uint16_t m_shown = 0;
    bool m_closing = false;
};

/// The open side choice, or null.
SidesWindow* CurrentSideChoice();
/// Opens the side choice (mode 0) over the loaded scenario; null without a world or window manager.
SidesWindow* OpenSideChoice();

class DifficultyWindow : public UIW_WINDOW {
public:
    static constexpr int kWidth = 200, kHeight = 230;
    enum Choice : int { kEasy = 1, kAverage = 2, kHard = 4, kDefault = 8 };
    enum Button : int { kOk = 1, kCancelButton = 3, kCustom = 2 };
    static constexpr std::uint16_t kUnset = 0x8000, kRealTimeEnforced = 0x100;

    DifficultyWindow();
    ~DifficultyWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    void Choose(int choice);
    /// The pending masks go to the world: the realism mask, and the session's difficulty mask with
    /// 0x100 set after Hard and cleared otherwise.
    void Confirm();
    static std::uint16_t PendingDifficulty();
    static std::uint16_t PendingRealism();

private:
    void QueueClose();
    bool m_closing = false;
};

DifficultyWindow* OpenDifficultyWindow();

/// The Custom Difficulty Settings dialog's starting choices for a difficulty mask: the detection radio
/// (0 Show All, 1 Auto ID, 2 Auto Side ID, 3 Auto Datalink, 4 Full Reality; -1 none) and the real-time
/// tick.
struct CustomDifficultyChoice {
    int detection = -1;
    bool realTime = false;
};
CustomDifficultyChoice CustomDifficultyFor(std::uint16_t mask, bool pendingRealTime);
/// The detection choice as a difficulty mask: Full Reality 0, Auto Datalink 1, Auto Side ID 3,
/// Auto ID 7, Show All 15.
std::uint16_t CustomDifficultyMask(int detection);
/// Opens the Custom Difficulty Settings dialog at (50, 50); its OK sets the pending values the
/// difficulty window applies.
void OpenCustomDifficultyDialog();
/// The client's form of the custom dialog (layout 41, "Custom Difficulty Settings MP"): no real-time
/// box, and its OK always has the difficulty window's OK set 0x100. One start-up call.
void UseMultiplayerCustomDifficulty(bool multiplayer);

#pragma once
// The windows that close a stretch of play: the picture window shown while the player has stopped the
// clock ("Game Paused") or when the outcome is decided, and the end-of-scenario evaluation with its
// reports, from which the player ends the scenario or quits.
#include <cstdint>
#include <memory>
#include <string>

#include "uikit/UIWindow.h"

class PcxPicture;
class UIW_BUTTON;
class UIW_TEXT;

class ModalPauseWindow : public UIW_WINDOW {
public:
    enum Kind : int { kPause = 0, kVictory = 1, kDefeat = 2 };
    static constexpr std::uint32_t kPausePicture = 0x90010, kDefeatPicture = 0x90011;

    ModalPauseWindow(std::uint32_t pictureId, int kind);
    ~ModalPauseWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    int Kind() const { return m_kind; }
    static const char* Title(int kind);
    /// The button: a pause window closes only while the clock still stands; the others always.
    void Press();

private:
    /// Where the picture is drawn on the screen.
    UI_REGION PictureRegion() const;
    void PlaceButton();
    std::unique_ptr<PcxPicture> m_picture;
    UIW_BUTTON* m_button = nullptr;
    int m_kind;
    bool m_closing = false;
};

/// The open picture window, or null.
ModalPauseWindow* CurrentPauseWindow();
/// Opens the pause window (picture 0x90010) unless a picture window is open; the open one.
ModalPauseWindow* OpenPauseWindow();

class BackEndWindow : public UIW_WINDOW {
public:
    static constexpr int kWidth = 600, kHeight = 400;
    enum Button : int { kQuit = 0, kEndScenario = 1, kMyLosses = 3, kAllLosses = 4, kEvaluation = 5 };
    static constexpr const char* kTerminatedEarly = "Scenario Terminated Before Duration Expired.";

    explicit BackEndWindow(bool terminatedEarly);
    ~BackEndWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Appends to the report; with reset the report starts again (after the early-end line when the
    /// scenario was ended early).
    void AddText(const std::string& text, bool reset);
    const std::string& Report() const { return m_report; }
    void Press(int button);

private:
    std::string m_report;
    UIW_TEXT* m_text = nullptr;
    bool m_terminatedEarly;
    bool m_closing = false;
};

/// The open evaluation window, or null.
BackEndWindow* CurrentBackEndWindow();
/// Opens the evaluation window (the player's evaluation report in it); null without a window manager.
BackEndWindow* OpenBackEndWindow(bool terminatedEarly);

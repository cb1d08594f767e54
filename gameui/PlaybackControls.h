#pragma once
// "Scenario Playback Controls": the buttons that step, play, reverse, wind and pause a replay, and end
// it, acting on the current session. Centred, 400 x 120, window id 23.
#include "uikit/UIWindow.h"

class UIVCRControl : public UIW_WINDOW {
public:
    static constexpr int kId = 23, kWidth = 400, kHeight = 120;
    UIVCRControl(int left, int top);
    ~UIVCRControl() override;
    static UIVCRControl* Current();
};

/// Opens the controls centred on the interface's display; null without a display. An open one is
/// brought to the front.
UIVCRControl* OpenPlaybackControls();
void ClosePlaybackControls();

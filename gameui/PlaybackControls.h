#pragma once
// "Scenario Playback Controls": the buttons that step, play, reverse, wind and pause a replay, and end
// it, acting on the current session.
#include "uikit/UIWindow.h"

class PlaybackControls_Window : public UIW_WINDOW {
public:
    PlaybackControls_Window(int left, int top);
    ~PlaybackControls_Window() override;
    static PlaybackControls_Window* Current();
};

/// Opens the controls over the interface's display (bottom left); null without a display. An open one
/// is brought to the front.
PlaybackControls_Window* OpenPlaybackControls();
void ClosePlaybackControls();

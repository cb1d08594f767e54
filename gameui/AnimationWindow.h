#pragma once
// The small window (id 11) animations play in: 164 x 139 pixels, a title bar and a one-pixel close
// button. It stays open after an animation; the next one reuses it. A moved window reopens where the
// player left it.
#include <cstdint>

#include "common/SmallMath.h"
#include "uikit/UIWindow.h"
#include "common/GameErrors.h"  // the help topic

class Animation_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kWindowId = 11;
    static constexpr int kWidth = 164, kHeight = 139;
    /// Custom code that starts playback.
    static constexpr int kStart = -300;

    explicit Animation_Window(std::uint16_t animation);
    ~Animation_Window() override;
    int HandleEvent(UI_EVENT& event) override;

    /// The one open window; null when none is.
    static Animation_Window* Current();

    std::uint16_t animation = 0;
    std::uint8_t state = 2;  ///< plays and redraws while not 0

private:
    void StorePosition();
};

/// Where the next animation window opens (50, 50 at start).
ScreenPoint& AnimationWindowPosition();
/// Opens (or reuses and brings forward) the animation window and starts animation n in it. False
/// without a window manager.
bool ShowAnimationWindow(std::uint16_t n);
/// The close button's user function: a select closes the outermost window.
int AnimationWindowClose(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

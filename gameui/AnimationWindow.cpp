/*
 * Plays an animation and its sound in one small window that is kept and reused.
 * ShowAnimationWindow takes the window g_open names or makes one, adds it to the window manager
 * and only then sends it kStart, because playback is placed by the window's screen region. Later
 * focus changes show a frame again through HandleEvent, and the position stored along the way is
 * where the next new window opens. Closing is only ever requested here, by an event put on the
 * kit's queue.
 */
#include "gameui/AnimationWindow.h"

#include <algorithm>
#include <string>

#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "common/ResourceLoader.h"
#include "gameui/SoundManager.h"
#include "gameui/UnitAnimations.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
Animation_Window* g_open = nullptr;

/// Where the frames go: below the title and inside the border (right and bottom exclusive). A frame
/// larger than that is cut to it: what it drew on the windows beneath, no window would draw again.
UI_REGION FrameArea(const UI_REGION& window)
{
    const int left = window.left + 2, top = window.top + 19;
    // For a window region of {50, 50, 213, 188} this gives {52, 69, 213, 188}: the full size would
    // reach 215 and 207, so both far edges are cut to the window's.
    return {left, top, std::min(left + Animation_Window::kWidth - 1, window.right), std::min(top + Animation_Window::kHeight - 1, window.bottom)};
}

void PutClose(UI_WINDOW_OBJECT* window)
{
    // Queued at the tail so that the window is not closed while its own handler, or its button's,
    // is still running. Without an event manager the request is dropped.
    if (!Kit().eventManager) return;
    UI_EVENT close(UIEventCode::CloseFront);
    close.data = window;
    Kit().eventManager->Put(close, kQueueTail);
}
}  // namespace

ScreenPoint& AnimationWindowPosition()
{
    // Outlives the windows: StorePosition writes it and the constructor reads it. Callers get a
    // reference, so they can also set it.
    static ScreenPoint position{50, 50};
    return position;
}


int AnimationWindowClose(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002 || !object) return code;
    UI_WINDOW_OBJECT* outer = object;
    while (outer->parent) outer = outer->parent;
    PutClose(outer);
    return code;
}

Animation_Window::Animation_Window(std::uint16_t n)
    : UIW_WINDOW(AnimationWindowPosition().x, AnimationWindowPosition().y, kWidth, kHeight, WOF_BORDER, WOAF_NO_SIZE)
{
    windowId = numberId = kWindowId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_TITLE(""));
    auto* close = new UIW_BUTTON(1, 1, 1, "", 0x40, 0x200, AnimationWindowClose);
    close->statusFlags |= WOS_GRAPHICS;
    AddObject(close);
    animation = n;
    g_open = this;
}

Animation_Window::~Animation_Window()
{
    if (g_open == this) g_open = nullptr;
}

Animation_Window* Animation_Window::Current() { return g_open; }

void Animation_Window::StorePosition()
{
    AnimationWindowPosition() = {screenRegion.left, screenRegion.top};
}

int Animation_Window::HandleEvent(UI_EVENT& event)
{
    if (event.type == UIEventCode::Keyboard && (event.rawCode & 0xFFFF) == 0x011B) PutClose(this);
    const int code = static_cast<int>(event.type);
    Orvanel_Display* display = InterfaceDisplay();
    switch (code) {
    case kStart: {
        // Handed straight to the base class, so this window's own BecomeCurrent case does not show
        // a still frame just before playback.
        UI_EVENT own(UIEventCode::BecomeCurrent);
        const int result = UIW_WINDOW::HandleEvent(own);
        if (state != 0) {
            StorePosition();
            PlaySoundResource(0xB0000u + animation);
            const std::string path = AnimationPath(animation);
            const UI_REGION f = FrameArea(screenRegion);
            if (display && !path.empty()) display->PlayAnimationInRect(f.left, f.top, f.right, f.bottom, path);
        }
        return result;
    }
    case static_cast<int>(UIEventCode::NotCurrent):
    case static_cast<int>(UIEventCode::BecomeCurrent): {
        const int result = UIW_WINDOW::HandleEvent(event);
        if (state != 0) {
            StorePosition();
            const std::string path = AnimationPath(animation);
            const UI_REGION f = FrameArea(screenRegion);
            // Takes a width and a height, where PlayAnimationInRect takes the right and bottom
            // edges, and the path stands between left and top.
            if (display && !path.empty() && f.left >= 0) display->ShowAnimationFrame(f.left, path, f.top, f.right - f.left, f.bottom - f.top);
        }
        return result;
    }
    case static_cast<int>(UIEventCode::Create): {
        SetHelpTopic(ResourceLoader::Load(0x40000).c_str());
        const int result = UIW_WINDOW::HandleEvent(event);
        StorePosition();
        return result;
    }
    default: return UIW_WINDOW::HandleEvent(event);
    }
}

bool ShowAnimationWindow(std::uint16_t n)
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return false;
    Animation_Window* w = g_open;
    if (!w) w = new Animation_Window(n);
    // A reused window still holds the number of its previous animation, and kStart reads it from
    // there.
    w->animation = n;
    windows->AddWindow(w);
    // The kit numbers a new window's children from its id: found as window 11 again, never as the
    // message log (id 2), whose lines would go nowhere while the animation stood in front of it.
    w->numberId = Animation_Window::kWindowId;
    UI_EVENT start(static_cast<UIEventCode>(Animation_Window::kStart));
    w->HandleEvent(start);
    return true;
}

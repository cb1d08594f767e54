#include "gameui/PlaybackControls.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"

namespace {
using Command = Session::PlaybackCommand;
PlaybackControls_Window* g_open = nullptr;
constexpr int kButtonWidth = 110, kButtonHeight = 22, kRowHeight = 26, kWidth = 2 * kButtonWidth + 24, kHeight = 4 * kRowHeight + 40;

int RunCommand(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    if (Session* s = CurrentSession()) s->RunPlaybackCommand(static_cast<Command>(static_cast<UIW_BUTTON*>(object)->value));
    return code;
}
}  // namespace

PlaybackControls_Window::PlaybackControls_Window(int left, int top) : UIW_WINDOW(left, top, kWidth, kHeight)
{
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Scenario Playback Controls"));
    struct Button {
        const char* text;
        Command command;
    };
    const Button buttons[] = {
        {"&Back Step", Command::BackStep}, {"Forward &Step", Command::ForwardStep}, {"&Reverse", Command::Reverse},
        {"&Play", Command::Play},          {"Re&wind", Command::Rewind},            {"&Fast Forward", Command::FastForward},
        {"Pa&use", Command::Pause},        {"&End Playback", Command::End},
    };
    int i = 0;
    for (const Button& b : buttons) {
        auto* button = new UIW_BUTTON(8 + (i % 2) * (kButtonWidth + 8), 24 + (i / 2) * kRowHeight, kButtonWidth, b.text,
                                      BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, RunCommand, static_cast<int>(b.command));
        // The place is in pixels; so is the height (the button's constructor gives one text cell).
        button->statusFlags |= WOS_GRAPHICS;
        button->relativeRegion.bottom = button->relativeRegion.top + kButtonHeight - 1;
        button->screenRegion = button->relativeRegion;
        AddObject(button);
        ++i;
    }
    g_open = this;
}

PlaybackControls_Window::~PlaybackControls_Window()
{
    if (g_open == this) g_open = nullptr;
}

PlaybackControls_Window* PlaybackControls_Window::Current() { return g_open; }

PlaybackControls_Window* OpenPlaybackControls()
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return nullptr;
    if (g_open) {
        windows->AddWindow(g_open);
        return g_open;
    }
    auto* w = new PlaybackControls_Window(0, std::max(0, display->lines - kHeight));
    windows->AddWindow(w);
    return w;
}

void ClosePlaybackControls()
{
    if (!g_open) return;
    PlaybackControls_Window* open = g_open;
    ThreadSafe guard(GlobalUILock());
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(open);
    delete open;
}

#include "gameui/PlaybackControls.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "gameui/UserEventQueue.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "uikit/GlobalUILock.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"

namespace {
using Command = Session::PlaybackCommand;
UIVCRControl* g_open = nullptr;

int RunCommand(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    if (code != 1002) return code;
    const auto command = static_cast<Command>(static_cast<UIW_BUTTON*>(object)->value);
    // A client's replay is the server's, for the whole session; ending it is the client's own.
    if (missions::GetBuild() == missions::Build::Client) SendSessionPlayback(static_cast<int>(command));
    else if (Session* s = CurrentSession()) s->RunPlaybackCommand(command);
    // The start screen comes back once this button's window is no longer handling the click.
    if (command == Command::End) QueueUserEvent(CreateUserEvent(kUserEventStopPlayback));
    return code;
}
}  // namespace

UIVCRControl::UIVCRControl(int left, int top) : UIW_WINDOW(left, top, kWidth, kHeight, 0, WOAF_NO_SIZE)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_TITLE("Scenario Playback Controls"));
    struct Button {
        const char* text;
        Command command;
        int column, row;
    };
    // Three columns: backward on the left, forward on the right, pause and end in the middle.
    const Button buttons[] = {
        {"&Back Step", Command::BackStep, 0, 0}, {"&Reverse", Command::Reverse, 0, 1}, {"Re&wind", Command::Rewind, 0, 2},
        {"Forward &Step", Command::ForwardStep, 2, 0}, {"&Play", Command::Play, 2, 1}, {"&Fast Forward", Command::FastForward, 2, 2},
        {"Pa&use", Command::Pause, 1, 0}, {"&End Playback", Command::End, 1, 2},
    };
    const int w = kWidth - 1, h = kHeight - 1;
    const int b = (2 * w + 2) / 7, g = (h + 1) / 5;
    const int columns[3] = {(2 * w + 2) / 56, (kWidth - b) / 2, kWidth - 9 * b / 8};
    const int cellHeight = Kit().display ? std::max(Kit().display->cellHeight, 1) : 16;
    // Children are placed below the title row, so the third row fell below the window's bottom edge:
    // the rows keep their spacing and move up by what overflows the area under the title.
    const int below = kHeight - cellHeight - 4;
    const int overflow = std::max(0, 15 * g / 4 - cellHeight / 2 + cellHeight + 5 + 2 - below);
    const int rows[3] = {5 * g / 4 - overflow, 5 * g / 2 - overflow, 15 * g / 4 - overflow};
    for (const Button& bt : buttons) {
        auto* button = new UIW_BUTTON(0, 0, b, bt.text, BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, RunCommand, static_cast<int>(bt.command));
        // Placed in pixels, a text cell and its frame high, below the title.
        button->statusFlags |= WOS_GRAPHICS;
        const int top = rows[bt.row] - cellHeight / 2;
        button->relativeRegion = {columns[bt.column], top, columns[bt.column] + b - 1, top + cellHeight + 5};
        button->screenRegion = button->relativeRegion;
        AddObject(button);
    }
    g_open = this;
}

UIVCRControl::~UIVCRControl()
{
    if (g_open == this) g_open = nullptr;
}

UIVCRControl* UIVCRControl::Current() { return g_open; }

UIVCRControl* OpenPlaybackControls()
{
    ThreadSafe guard(GlobalUILock());
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    Orvanel_Display* display = InterfaceDisplay();
    if (!windows || !display) return nullptr;
    if (g_open) {
        windows->AddWindow(g_open);
        return g_open;
    }
    // At the left just under the menu bar: centred on the screen, the window hid the middle of the main map,
    // where a scenario's forces stand, for the whole playback; the status bar keeps the top right.
    auto* w = new UIVCRControl(0, std::max(0, std::min(Menu_Bar::kTopStrip, display->lines - UIVCRControl::kHeight)));
    windows->AddWindow(w);
    w->numberId = UIVCRControl::kId;  // the children's numbering counts on the window's id
    return w;
}

void ClosePlaybackControls()
{
    if (!g_open) return;
    UIVCRControl* open = g_open;
    ThreadSafe guard(GlobalUILock());
    if (UI_WINDOW_MANAGER* windows = InterfaceWindowManager()) windows->RemoveWindow(open);
    delete open;
}

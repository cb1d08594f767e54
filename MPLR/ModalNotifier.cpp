/*
 * Keeps at most one waiting notice, as a code that any caller can set and a window that shows its
 * text. ShowNotice records the code and then creates or reuses the window; HideNotice clears the
 * code and then removes and deletes the window. The window reads the shared code when it loses the
 * front, to decide whether to put itself back. Without a window manager only the code is kept.
 */
#include "MPLR/ModalNotifier.h"

#include <mutex>

#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {
// Guards g_code alone. ShowNotice and HideNotice release it before they take the global UI lock,
// so neither waits for one while holding the other; keep that order.
std::mutex g_lock;
std::uint32_t g_code = 0;               // 0: no notice
ModalNotifier* g_window = nullptr;      // main thread only

int QuitPressed(UI_WINDOW_OBJECT*, UI_EVENT&, int code)
{
    // Codes other than 1002 do nothing here, and the code is handed back unchanged in both cases.
    if (code != 1002) return code;
    if (g_window != nullptr) g_window->Quit();
    return code;
}

// Only the address is compared with what the manager finds under kId; `window` itself is not
// dereferenced.
bool OnScreen(ModalNotifier* window)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    return window != nullptr && windows != nullptr && FindWindowById(windows, ModalNotifier::kId) == window;
}
}  // namespace

// The window takes half of each dimension and sits in the middle: for 640 by 480 it is 320 by 240
// at 160, 120.
ModalNotifier::ModalNotifier(int width, int height)
    : UIW_WINDOW(width / 4, height / 4, width / 2, height / 2)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    AddObject(new UIW_BORDER);
    const UI_DISPLAY* display = Kit().display;
    const int cellW = display != nullptr && display->cellWidth > 0 ? display->cellWidth : 8;
    const int cellH = display != nullptr && display->cellHeight > 0 ? display->cellHeight : 16;
    // With 8 by 16 cells in that window the list starts at 8, 16 and is 296 by 176. It ends at
    // height 192, exactly where the Quit button begins.
    m_text = new UIW_VT_LIST(cellW, cellH, width / 2 - 3 * cellW, height / 2 - 4 * cellH, nullptr, 0, 0,
                             WOF_NON_SELECTABLE);
    m_text->statusFlags |= WOS_GRAPHICS;
    m_text->numberId = 1;  // children with ids of their own leave the window's id alone
    m_line = new UIW_BUTTON(0, 0, width / 2 - 4 * cellW, "", 0x61, WOF_NON_SELECTABLE | WOF_JUSTIFY_CENTER);
    m_line->statusFlags |= WOS_GRAPHICS;
    m_line->numberId = 3;
    m_text->AddObject(m_line);
    AddObject(m_text);
    const int buttonWidth = 24 * cellW;
    auto* quit = new UIW_BUTTON((width / 2 - buttonWidth) / 2, height / 2 - 3 * cellH, buttonWidth, "Quit",
                                BTF_NO_TOGGLE | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER, QuitPressed);
    quit->statusFlags |= WOS_GRAPHICS;
    quit->numberId = 2;
    AddObject(quit);
}

ModalNotifier::~ModalNotifier()
{
    // Clears the shared pointer when the window is destroyed by something other than HideNotice,
    // which has already cleared it.
    if (g_window == this) g_window = nullptr;
}

int ModalNotifier::HandleEvent(UI_EVENT& event)
{
    // While a notice is shown no other window may be used: losing the front puts it back there.
    if (event.type == UIEventCode::NotCurrent) {
        std::uint32_t code = 0;
        {
            // The lock ends with this block, because std::mutex is not recursive and AddWindow
            // could lead back into this method.
            std::lock_guard<std::mutex> g(g_lock);
            code = g_code;
        }
        if (code != 0 && Kit().windowManager != nullptr) {
            Kit().windowManager->AddWindow(this);
            return static_cast<int>(event.type);
        }
    }
    return UIW_WINDOW::HandleEvent(event);
}

// Changes the text only. g_code, which HandleEvent and HideNotice go by, is set by ShowNotice.
void ModalNotifier::SetNotice(std::uint32_t code)
{
    if (code < kNoticeWaitingForServer || code > kNoticeWaitingForSessionCreation) return;
    RefreshText(code);
}

void ModalNotifier::RefreshText(std::uint32_t code)
{
    // The one line of the list shows the code's text, drawn as plain text.
    m_line->SetText(notifier::NoticeText(code).c_str());
    if (screenId != 0 && Kit().windowManager != nullptr) Kit().windowManager->AddWindow(this);
    MarkScreenDirty();
}

void ModalNotifier::Quit()
{
    QueueUserEvent(CreateUserEvent(kUserEventWorkerThreadClose));
    auto close = CreateUserEvent(kUserEventWindowClose);
    // The event carries this window's address, so the window must still exist when the event is
    // handled; nothing is deleted here.
    close->SetPointerParam(3, this);
    QueueUserEvent(std::move(close));
    QueueUserEvent(CreateUserEvent(kUserEventApplicationCloseKind));
    std::lock_guard<std::mutex> g(g_lock);
    // With the code at 0 the window no longer puts itself back in front, and a later HideNotice
    // for the old code returns early, leaving the window to the queued close event.
    g_code = 0;
}

namespace notifier {
void ShowNotice(std::uint32_t code)
{
    if (code < kNoticeWaitingForServer || code > kNoticeWaitingForSessionCreation) return;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Stored before the window manager is looked for, so Codes reports the notice even when no
        // window can be shown.
        g_code = code;
    }
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows == nullptr) return;
    ThreadSafe ui(GlobalUILock());
    if (!OnScreen(g_window)) {
        const UI_DISPLAY* display = Kit().display;
        const int width = display != nullptr && display->columns > 0 ? display->columns : 640;
        const int height = display != nullptr && display->lines > 0 ? display->lines : 480;
        g_window = new ModalNotifier(width, height);
        // The text is set before the window is added, so it does not first appear with an empty
        // line.
        g_window->SetNotice(code);
        windows->AddWindow(g_window);
        return;
    }
    g_window->SetNotice(code);
}

void HideNotice(std::uint32_t code)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Another code than the one shown leaves it shown.
        if (g_code != code) return;
        g_code = 0;
    }
    ModalNotifier* window = g_window;
    g_window = nullptr;
    if (window == nullptr || InterfaceWindowManager() == nullptr) return;
    ThreadSafe ui(GlobalUILock());
    if (!OnScreen(window)) return;
    // The manager must let go of the window before it is deleted, or it would keep a dangling
    // pointer.
    InterfaceWindowManager()->RemoveWindow(window);
    delete window;
    MarkScreenDirty();
}

std::vector<std::uint32_t> Codes()
{
    std::lock_guard<std::mutex> g(g_lock);
    if (g_code == 0) return {};
    return {g_code};
}

ModalNotifier* Window() { return OnScreen(g_window) ? g_window : nullptr; }

std::string NoticeText(std::uint32_t code)
{
    switch (code) {
    case kNoticeWaitingForServer: return "Waiting for Server to Respond";
    case kNoticeReceivingDatabase: return "Receiving Database from Server";
    case kNoticeLoadingDatabase: return "Loading Database";
    case kNoticeReceivingScenario: return "Receiving Scenario from Server";
    case kNoticeWaitingForSessionCreation: return "Waiting for Session Creation";
    default: return {};
    }
}
}  // namespace notifier

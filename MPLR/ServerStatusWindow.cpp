/*
 * Shows the registered players as a plain text table in a view-only window. Refresh copies the
 * player list, has BuildLines lay it out in padded columns, then puts the text into the view under
 * the UI lock. GetServerStatusWindow finds the window by its fixed id and makes another when none
 * is there, so the id must stay unchanged through event handling.
 */
#include "MPLR/ServerStatusWindow.h"

#include "MPLR/MessageQueue.h"
#include "MPLR/ServerSession.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIText.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::size_t kMaxText = 64 * 1024;

void PadTo(std::string& line, std::size_t column)
{
    if (line.size() < column) line.append(column - line.size(), ' ');
}
}  // namespace

ServerStatusWindow::ServerStatusWindow() : UIW_WINDOW(kLeft, kTop, kWidth, kHeight)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;  // placed and sized in pixels
    const UI_DISPLAY* display = Kit().display;
    const int cell = display != nullptr && display->cellWidth > 0 ? display->cellWidth : 8;
    // With 8-pixel cells this gives 620 / 8 - 2 = 75 characters.
    m_lineLength = kWidth / cell - 2;
    AddObject(new UIW_BORDER);
    AddObject(new UIW_SYSTEM_BUTTON);
    AddObject(new UIW_TITLE("Server Status"));
    m_view = new UIW_TEXT(0, 0, 0, 0, "", static_cast<int>(kMaxText) - 1, WOF_VIEW_ONLY | WOF_NON_FIELD_REGION);
    m_view->statusFlags |= WOS_GRAPHICS;
    AddObject(m_view);
}

ServerStatusWindow::~ServerStatusWindow() = default;

std::string ServerStatusWindow::BuildLines(const std::vector<ClientData>& players, int lineLength,
                                           const std::function<long long(std::uint32_t)>& cycles)
{
    // Both widths stay at least 1, so a tiny length cannot turn negative in the unsigned cast. For
    // 75 characters c1 is 17 and c2 is 11: the headings start at columns 1, 18, 36, 48 and 60, the
    // row values at 0, 19, 37, 49 and 60.
    const std::size_t c1 = static_cast<std::size_t>(std::max(lineLength / 4 - 1, 1));
    const std::size_t c2 = static_cast<std::size_t>(std::max(lineLength / 6 - 1, 1));
    std::string text;
    std::string head;
    PadTo(head, 1);
    head += "Client";
    PadTo(head, c1 + 1);
    head += "Session";
    PadTo(head, 2 * c1 + 2);
    head += "Last Ack";
    PadTo(head, c2 + 2 * c1 + 3);
    head += "Cycles";
    PadTo(head, 2 * (c1 + c2) + 4);
    head += "Req TC";
    text += head + "\n";
    for (const ClientData& p : players) {
        std::string line = p.name.substr(0, 31);
        PadTo(line, c1 + 2);
        line += std::to_string(p.sessionId);
        if (p.status & ClientData::kController) line += "(C)";
        else if (p.status & ClientData::kUmpire) line += "(U)";
        PadTo(line, 2 * c1 + 3);
        line += std::to_string(p.lastAck);
        PadTo(line, c2 + 2 * c1 + 4);
        // A player in no session, or in one that is gone, gets -1 and so a blank cell.
        const long long count = p.sessionId != 0 ? cycles(p.sessionId) : -1;
        if (count >= 0) line += std::to_string(count);
        PadTo(line, 2 * (c1 + c2) + 4);
        line += std::to_string(p.requestedCompression);
        text += line + "\n";
        // Tested after a row is added: the 256 spare characters hold that last row within the
        // view's limit.
        if (text.size() > kMaxText - 256) break;
    }
    return text;
}

void ServerStatusWindow::Refresh(MessageQueue& queue)
{
    const std::vector<ClientData> players = queue.PlayersSnapshot();
    m_text = BuildLines(players, m_lineLength, [&queue](std::uint32_t id) -> long long {
        ServerSession* s = queue.FindSession(id);
        return s != nullptr ? static_cast<long long>(s->cycleCount.load()) : -1;
    });
    // Taken only once the text is built, so the queue is not queried under the UI lock.
    ThreadSafe ui(GlobalUILock());
    m_view->SetText(static_cast<int>(kMaxText) - 1, m_text.c_str());
    if (!screenId) return;
    UI_EVENT redisplay(UIEventCode::Redisplay);
    m_view->HandleEvent(redisplay);
    numberId = kId;
}

int ServerStatusWindow::HandleEvent(UI_EVENT& event)
{
    int result = 0;
    if (event.type == UIEventCode::Keyboard) result = RouteKeyToMenuBar(event);
    // A key reaches the window itself only when the menu bar hands back Keyboard as its result.
    if (event.type != UIEventCode::Keyboard || result == static_cast<int>(UIEventCode::Keyboard))
        result = UIW_WINDOW::HandleEvent(event);
    numberId = kId;
    return result;
}

ServerStatusWindow* GetServerStatusWindow()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows == nullptr) return nullptr;
    // Held over both search and creation, so two callers cannot each add a window.
    ThreadSafe ui(GlobalUILock());
    if (auto* shown = dynamic_cast<ServerStatusWindow*>(FindWindowById(windows, ServerStatusWindow::kId))) return shown;
    // Closed by hand (the window manager deleted it) or not made yet: a new one, filled at once.
    auto* window = new ServerStatusWindow();
    windows->AddWindow(window);
    return window;
}

// Nothing to reset, since no pointer to the window is kept here.
void CloseServerStatusWindow() {}

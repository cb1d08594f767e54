#include "MPLR/ChatWindow.h"

#include <algorithm>
#include <mutex>

#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "uikit/GlobalUILock.h"
#include "uikit/RedrawNow.h"
#include "uikit/ScreenRefresh.h"
#include "uikit/UIButton.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIDisplay.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace chat {
std::vector<std::string> WrapChatText(const std::string& text, int width)
{
    std::vector<std::string> out;
    std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const std::size_t left = text.size() - pos;
        std::size_t piece = left;
        if (left > w) {
            // The last space before the width ends the piece (the space with it); a longer word is cut.
            const std::size_t space = text.rfind(' ', pos + w - 1);
            piece = space != std::string::npos && space >= pos && space < pos + w ? space - pos + 1 : w;
        }
        out.push_back((first ? std::string() : std::string("   ")) + text.substr(pos, piece));
        pos += piece;
        if (first) w = w > 3 ? w - 3 : 1;
        first = false;
    }
    return out;
}

void ChatLines::Add(const std::string& text)
{
    for (const std::string& line : WrapChatText(text, m_width)) {
        const bool follow = LastInView();
        if (m_lines.size() >= kMaxLines) {
            m_lines.pop_front();
            // The same lines stay in view when the oldest goes.
            if (!follow && m_top > 0) --m_top;
        }
        m_lines.push_back(line);
        if (follow && m_lines.size() > static_cast<std::size_t>(m_rows)) m_top = m_lines.size() - m_rows;
    }
}

void ChatLines::ScrollTo(std::size_t top)
{
    const std::size_t most = m_lines.size() > static_cast<std::size_t>(m_rows) ? m_lines.size() - m_rows : 0;
    m_top = std::min(top, most);
}

void ChatLines::SetSize(int width, int rows)
{
    m_width = std::max(width, 1);
    m_rows = std::max(rows, 1);
}
}  // namespace chat

namespace {
std::mutex g_lock;
// Before the window is made its lines are wrapped as an 80-column screen's right half would.
chat::ChatLines g_windowLines(38, 8);
// The texts received, for the window made after them (it wraps them to its own width).
std::deque<std::string> g_texts;
bool g_open = false;
bool g_sendToAll = true;
bool g_forced = false;
ChatWindow* g_window = nullptr;  // main thread only

constexpr std::uint16_t kViewOnly = WOF_VIEW_ONLY | WOF_NON_SELECTABLE;

template <class T>
T* AtPixel(T* o, int left, int top, int width, int height)
{
    o->relativeRegion = {left, top, left + width - 1, top + height - 1};
    o->statusFlags |= WOS_GRAPHICS;
    return o;
}

bool OwnSpectator()
{
    MessageQueue* queue = MessageQueue::Get();
    return queue != nullptr && queue->IsOwnSpectator();
}

int ToggleSendToAll(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    // The kit leaves a check box's selection alone: the box toggles itself.
    if (code == 1002 && object->IsSelectable() && !(object->objectFlags & WOF_VIEW_ONLY)) {
        object->statusFlags ^= WOS_SELECTED;
        if (object->screenId) RedrawNow(object);
    }
    return code;
}

bool IsEnter(const UI_EVENT& event)
{
    const std::int32_t raw = event.rawCode & 0xFFFF;
    return raw == ChatWindow::kEnter || raw == ChatWindow::kAltEnter;
}
}  // namespace

ChatWindow::ChatWindow(int width, int height, bool spectator)
    : UIW_WINDOW(width / 2, height - height / 3, width / 2, height / 3, 0, WOAF_NO_DESTROY)
{
    numberId = kId;
    statusFlags |= WOS_GRAPHICS;
    // Sending the line selects it: "Send to All" must keep its own selection.
    windowFlags |= WNF_SELECT_MULTIPLE;
    const UI_DISPLAY* display = Kit().display;
    const int cw = display != nullptr && display->cellWidth > 0 ? display->cellWidth : 8;
    const int ch = display != nullptr && display->cellHeight > 0 ? display->cellHeight : 16;
    const int w = width / 2, h = height / 3;
    // Children numbered here leave the window's id alone (an unnumbered one takes it and moves it on).
    std::uint16_t next = 10;
    for (UI_WINDOW_OBJECT* o : std::initializer_list<UI_WINDOW_OBJECT*>{new UIW_BORDER, new UIW_MINIMIZE_BUTTON, new UIW_TITLE("Chat Window")}) {
        o->numberId = next++;
        AddObject(o);
    }
    // Children are placed in the client area, under the title and within the border.
    const int clientW = w - 10, clientH = h - ch - 12;
    // The list fills the window but for a cell's margin and the last three lines.
    const int listWidth = std::max(clientW - 2 * cw, cw);
    const int buttonTop = clientH - ch - 4;
    const int lineTop = buttonTop - ch - 8;
    m_list = AtPixel(new UIW_VT_LIST(0, 0, 1, 1, nullptr, WNF_NO_WRAP, 0), cw, 2, listWidth, std::max(lineTop - 6, ch));
    auto* bar = new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT);
    bar->numberId = next++;
    m_list->AddObject(bar);
    m_list->numberId = 1;
    AddObject(m_list);
    m_wrapWidth = std::max(listWidth / cw - 2, 4);
    m_line = AtPixel(new UIW_STRING(0, 0, listWidth / cw, "", kLineLength + 1, 0, WOF_BORDER), cw, lineTop, listWidth, ch + 4);
    m_line->numberId = 2;
    AddObject(m_line);
    m_toAll = AtPixel(new UIW_BUTTON(0, 0, width / 3 / cw, "Send to All", BTF_CHECK_BOX, 0, ToggleSendToAll), cw, buttonTop, std::min(width / 3, listWidth), ch + 2);
    m_toAll->numberId = 3;
    m_toAll->statusFlags |= WOS_SELECTED;
    // A spectator has no side to talk to.
    if (spectator) m_toAll->objectFlags |= kViewOnly;
    AddObject(m_toAll);
    AddObject(m_line);
}

ChatWindow::~ChatWindow()
{
    if (g_window == this) g_window = nullptr;
}

int ChatWindow::HandleEvent(UI_EVENT& event)
{
    const int code = static_cast<int>(event.type);
    // Minimized or closed, the window only leaves the screen: its lines wait for the next opening.
    if (event.type == UIEventCode::Minimize || event.type == UIEventCode::CloseFront) {
        if (UI_WINDOW_MANAGER* windows = Kit().windowManager; windows != nullptr && Owner() == windows) windows->RemoveWindow(this);
        MarkScreenDirty();
        return code;
    }
    if (event.type == UIEventCode::Keyboard && Current() == m_line && IsEnter(event)) {
        const bool alt = (event.key.shiftState & 8) != 0;
        SendLine(alt);
        if (alt) return code;  // not a hot key of the window
    }
    const int result = UIW_WINDOW::HandleEvent(event);
    numberId = kId;
    return result;
}

bool ChatWindow::SendToAll() const { return (m_toAll->statusFlags & WOS_SELECTED) != 0; }

void ChatWindow::SendLine(bool invert)
{
    bool toAll = SendToAll();
    if (invert && !OwnSpectator()) toAll = !toAll;
    const std::string text = m_line->Text();
    if (MessageQueue* queue = MessageQueue::Get()) queue->PostSimMessage(MsgChat(text.c_str(), !toAll));
    m_line->SetText(kLineLength + 1, "");
    if (m_line->screenId) RedrawNow(m_line);
}

void ChatWindow::ForceSendToAll()
{
    m_toAll->statusFlags |= WOS_SELECTED;
    m_toAll->objectFlags |= kViewOnly;
    if (m_toAll->screenId) RedrawNow(m_toAll);
}

bool ChatWindow::LastRowInView() const
{
    const UI_WINDOW_OBJECT* last = m_list->Last();
    if (last == nullptr || !m_list->screenId || !last->screenId) return true;
    const UI_REGION view = m_list->clipList.First() != nullptr ? m_list->clipList.First()->region : m_list->screenRegion;
    return last->screenRegion.top >= view.top && last->screenRegion.bottom <= view.bottom;
}

void ChatWindow::AddLine(const std::string& text)
{
    const bool follow = LastRowInView();
    // The last row entirely in view now (or the first): the view stays there when it does not follow.
    UI_WINDOW_OBJECT* keep = nullptr;
    if (!follow && m_list->screenId) {
        const UI_REGION view = m_list->clipList.First() != nullptr ? m_list->clipList.First()->region : m_list->screenRegion;
        for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
            if (o->screenRegion.top >= view.top && o->screenRegion.bottom <= view.bottom) keep = o;
    }
    int count = 0;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o)) ++count;
    UIW_BUTTON* row = nullptr;
    for (const std::string& piece : chat::WrapChatText(text, m_wrapWidth)) {
        if (count >= static_cast<int>(chat::ChatLines::kMaxLines)) {
            // The oldest line makes room and is used again as the newest.
            row = static_cast<UIW_BUTTON*>(m_list->First());
            if (row == keep) keep = static_cast<UIW_BUTTON*>(UIW_WINDOW::Next(row));
            m_list->RemoveObject(row);
        } else {
            row = new UIW_BUTTON(0, 0, m_wrapWidth, "", BTF_NO_3D, 0);
            row->numberId = static_cast<std::uint16_t>(100 + (m_nextKey % 1000));
            ++count;
        }
        ++m_nextKey;
        row->SetText(piece.c_str());
        row->statusFlags &= ~WOS_CURRENT;
        m_list->AddObject(row);
    }
    if (!m_list->screenId) return;
    RelayoutList(*m_list);
    UI_EVENT current(UIEventCode::AddObject);
    current.data = follow ? row : (keep != nullptr ? keep : m_list->First());
    if (current.data != nullptr) m_list->HandleEvent(current);
    RelayoutList(*m_list);
    AddObject(m_line);
    numberId = kId;
}

std::vector<std::string> ChatWindow::ListTexts() const
{
    std::vector<std::string> out;
    for (UI_WINDOW_OBJECT* o = m_list->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) out.emplace_back(b->GetText() != nullptr ? b->GetText() : "");
    return out;
}

namespace chat {
void OpenChatWindow()
{
    std::deque<std::string> texts;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_open = true;
        texts = g_texts;
    }
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows == nullptr) return;
    // The players lock is taken before the interface lock, never inside it (a status change holds the
    // players lock while it closes the game's windows).
    const bool spectator = OwnSpectator();
    ThreadSafe ui(GlobalUILock());
    if (g_window == nullptr) {
        const UI_DISPLAY* display = Kit().display;
        const int width = display != nullptr && display->columns > 0 ? display->columns : 640;
        const int height = display != nullptr && display->lines > 0 ? display->lines : 480;
        g_window = new ChatWindow(width, height, spectator);
        for (const std::string& t : texts) g_window->AddLine(t);
        bool forced = false;
        {
            std::lock_guard<std::mutex> g(g_lock);
            forced = g_forced;
        }
        if (forced) g_window->ForceSendToAll();
    }
    // Shown again with its lines when it was hidden; in front when it was shown.
    windows->AddWindow(g_window);
    g_window->numberId = ChatWindow::kId;
    MarkScreenDirty();
}

bool IsChatWindowOpen()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_open;
}

void AddChatWindowLine(const std::string& text)
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_windowLines.Add(text);
        g_texts.push_back(text);
        while (g_texts.size() > ChatLines::kMaxLines) g_texts.pop_front();
    }
    if (g_window == nullptr) return;
    ThreadSafe ui(GlobalUILock());
    g_window->AddLine(text);
}

void ForceSendToAll()
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_open) return;
        g_sendToAll = true;
        g_forced = true;
    }
    if (g_window == nullptr) return;
    ThreadSafe ui(GlobalUILock());
    g_window->ForceSendToAll();
}

bool SendToAll()
{
    if (g_window != nullptr) return g_window->SendToAll();
    std::lock_guard<std::mutex> g(g_lock);
    return g_sendToAll;
}

bool SendToAllForced()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_forced;
}

std::vector<std::string> ChatWindowLines()
{
    if (g_window != nullptr) return g_window->ListTexts();
    std::lock_guard<std::mutex> g(g_lock);
    return {g_windowLines.Lines().begin(), g_windowLines.Lines().end()};
}

ChatWindow* Window() { return g_window; }

void CloseChatWindow()
{
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_open = false;
        g_forced = false;
        g_sendToAll = true;
        g_texts.clear();
        g_windowLines = ChatLines(38, 8);
    }
    ChatWindow* window = g_window;
    if (window == nullptr) return;
    g_window = nullptr;
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    ThreadSafe ui(GlobalUILock());
    if (windows != nullptr && window->Owner() == windows) windows->RemoveWindow(window);
    delete window;
    MarkScreenDirty();
}
}  // namespace chat

#include "MPLR/ChatWindow.h"

#include <algorithm>
#include <mutex>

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
// The chat window takes the right half of an 80-column screen: 40 less the margins.
chat::ChatLines g_windowLines(38, 8);
bool g_open = false;
bool g_sendToAll = true;
bool g_forced = false;
}  // namespace

namespace chat {
void OpenChatWindow()
{
    std::lock_guard<std::mutex> g(g_lock);
    g_open = true;
}

bool IsChatWindowOpen()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_open;
}

void AddChatWindowLine(const std::string& text)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_windowLines.Add(text);
}

void ForceSendToAll()
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_open) return;
    g_sendToAll = true;
    g_forced = true;
}

bool SendToAll()
{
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
    std::lock_guard<std::mutex> g(g_lock);
    return {g_windowLines.Lines().begin(), g_windowLines.Lines().end()};
}
}  // namespace chat

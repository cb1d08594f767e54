#pragma once
// The chat of the client: the lines the lobby and the game's chat window show, wrapped to the width of
// their list. The chat window is made once a run and then only hidden and shown again.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "uikit/UIWindow.h"

class UIW_BUTTON;
class UIW_STRING;
class UIW_VT_LIST;

namespace chat {
/// A text cut into list lines `width` characters wide: a piece ends after the last space that lies
/// before the width, or at the width when no space does; continuation lines start with three spaces
/// and hold three characters less.
std::vector<std::string> WrapChatText(const std::string& text, int width);

/// The lines of a chat list with its view: at most 127 lines (the oldest goes first); the view follows
/// new lines only while the last line is in view.
class ChatLines {
public:
    static constexpr std::size_t kMaxLines = 127;
    ChatLines(int width, int rows) : m_width(width), m_rows(rows) {}
    void Add(const std::string& text);
    const std::deque<std::string>& Lines() const { return m_lines; }
    /// The first line in view and how many lines the view holds.
    std::size_t Top() const { return m_top; }
    int Rows() const { return m_rows; }
    /// Scrolls the view so that `top` is its first line (kept within the lines).
    void ScrollTo(std::size_t top);
    bool LastInView() const { return m_lines.size() <= m_top + static_cast<std::size_t>(m_rows); }
    int Width() const { return m_width; }
    void SetSize(int width, int rows);

private:
    int m_width;
    int m_rows;
    std::size_t m_top = 0;
    std::deque<std::string> m_lines;
};

/// Opens the chat window, or puts it in front again with the lines it had.
void OpenChatWindow();
bool IsChatWindowOpen();
/// Shows a received chat line (in the chat window's list, kept while it is hidden or not yet open).
void AddChatWindowLine(const std::string& text);
/// "Send to All" stays on and can no longer be changed.
void ForceSendToAll();
bool SendToAll();
bool SendToAllForced();
/// The chat window's lines so far.
std::vector<std::string> ChatWindowLines();
/// Deletes the chat window, shown or hidden (at the program's end).
void CloseChatWindow();
}  // namespace chat

/// The game's chat: the received lines, the line being written (Enter sends it) and "Send to All"
/// (off: to the own side only). Closing or minimizing it only hides it.
class ChatWindow : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 16112;
    static constexpr int kLineLength = 254;
    /// The raw codes of Enter and of Alt+Enter.
    static constexpr std::int32_t kEnter = 0x1C0D, kAltEnter = 0x1C00;
    /// On the lowest third of the right half of a `width` x `height` screen; a spectator's "Send to
    /// All" cannot be switched off.
    ChatWindow(int width, int height, bool spectator);
    ~ChatWindow() override;
    int HandleEvent(UI_EVENT& event) override;

    /// Wraps a received text into the list (the oldest of 127 lines makes room).
    void AddLine(const std::string& text);
    /// Sends the line written (to all unless "Send to All" is off, `invert` turning that round) and
    /// empties it; an empty line sends nothing.
    void SendLine(bool invert);
    void ForceSendToAll();
    bool SendToAll() const;
    /// The list's width in characters that a line may fill.
    int WrapWidth() const { return m_wrapWidth; }
    std::vector<std::string> ListTexts() const;

    UIW_VT_LIST* List() const { return m_list; }
    UIW_STRING* Line() const { return m_line; }
    UIW_BUTTON* SendToAllButton() const { return m_toAll; }

private:
    bool LastRowInView() const;
    UIW_VT_LIST* m_list = nullptr;
    UIW_STRING* m_line = nullptr;
    UIW_BUTTON* m_toAll = nullptr;
    int m_wrapWidth = 1;
    int m_nextKey = 0;
};

namespace chat {
/// The chat window made by OpenChatWindow (shown or hidden), or null.
ChatWindow* Window();
}  // namespace chat

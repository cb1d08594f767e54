#pragma once
// The message log (window id 2): the game's running commentary, newest line first, in one 4000-byte
// buffer shown in place by a text view (with a vertical scroll bar) across the bottom six text lines;
// minimized, it is an icon. PostToMessageWindow and
// PostGameMessage (GameErrors) put lines in it; its placement and text travel in the interface section.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uikit/UIWindow.h"

class ByteReader;
class ByteWriter;
class UIW_TEXT;
class UI_WINDOW_MANAGER;
struct WindowScale;

/// The log text: lines newest first, each ended by a newline, at most kCapacity - 1 characters.
class MessageLog {
public:
    static constexpr int kCapacity = 4000;
    /// Puts one line at the top. A full log drops its oldest lines whole; a text of kCapacity characters
    /// or more replaces the log with its first kCapacity - 1 characters.
    void AddLine(std::string_view text);
    void Clear() { m_text.fill(0); }
    const char* Text() const { return m_text.data(); }
    int Length() const;
    char* Buffer() { return m_text.data(); }
    /// The lines posted since the newest "Done Loading Scenario." line (the whole log without one);
    /// the log itself is left as it is.
    std::string SinceLastLoad() const;

private:
    std::array<char, kCapacity> m_text{};
};

/// The placement part of a window's record in the interface section: region and icon in pixels, right
/// and bottom exclusive (left + width). The message log's and the unit status board's records use it.
struct PlacedWindowRecord {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool minimized = false;
    std::int32_t iconLeft = 0, iconTop = 0, iconWidth = 0, iconHeight = 0;

    /// Positions scaled by the interface scale, the icon size in pixels.
    void WritePlacement(ByteWriter& w, const WindowScale& scale) const;
    /// widthScaled: the file's format is 3.7.2.19 or later (width and height stored scaled). Regions
    /// are moved onto the screen whole (up or left by the overflow, never shrunk past it).
    void ReadPlacement(ByteReader& r, const WindowScale& scale, bool widthScaled, int cellHeight);
};

/// The message log window's record in the interface section (after its u16 id 2).
struct MessageLogRecord : PlacedWindowRecord {
    std::string text;

    /// Body after the id: the placement, then the text.
    void Write(ByteWriter& w, const WindowScale& scale) const;
    /// The text is cut at its first zero byte.
    bool Read(ByteReader& r, const WindowScale& scale, bool widthScaled, int cellHeight);
};

class Message_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 2;
    /// Six text lines across the bottom of the display.
    Message_Window();
    Message_Window(int left, int top, int width, int height);
    ~Message_Window() override;

    int HandleEvent(UI_EVENT& event) override;
    void AddLine(std::string_view text);
    void Clear();
    const MessageLog& Log() const { return m_log; }
    UIW_TEXT* TextView() const { return m_view; }
    /// Stands in for the window while it is minimized (its region is on the screen).
    UI_WINDOW_OBJECT* Icon() const { return m_icon; }

    /// The window's record (placement, minimized state, the lines since the last completed load).
    MessageLogRecord Record() const;
    /// Places the window from a record and puts the record's text above the lines already posted.
    void Apply(const MessageLogRecord& record);

private:
    int Handle(UI_EVENT& event);
    void Build();
    void ShowLog();
    MessageLog m_log;
    UIW_TEXT* m_view = nullptr;
    UI_WINDOW_OBJECT* m_icon = nullptr;
};

/// Front-most window with that id in the manager, or null.
Message_Window* FindMessageWindow(UI_WINDOW_MANAGER* windows);

/// Writes the text to the after-action log when the AALog option is on, then puts it in the message
/// log (the caller holds the global UI lock). True when a message window took it.
bool PostToMessageWindow(const std::string& text);
bool PostToMessageWindow(const char* text, UI_WINDOW_MANAGER* windows);
/// Empties the message log, when there is one.
void ClearMessageWindow();
/// Lines taken by message windows so far: a mark for MessageLinesSince.
std::uint64_t MessageLogMark();
/// The lines the log on screen took since the mark, newest first, each ended by a newline, as far as
/// the log still holds them (empty without a log).
std::string MessageLinesSince(std::uint64_t mark);
/// Puts lines (newest first, as MessageLinesSince gives them) back into the log on screen, oldest first.
void RestoreMessageLines(const std::string& newestFirst);
/// Caption and text to stderr and the debug log.
void ShowErrorBox(const std::string& caption, const std::string& text);

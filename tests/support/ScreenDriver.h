#pragma once
// A program's window on the test's own Xvfb, driven as a player drives it: keys and held clicks through
// xdotool, the menu bar's pull-downs opened by their titles, and the words read back from the window
// with the game's glyphs (tests/uikit/XWindowReader). Header only: a test using it links orvanel_xreader.
#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/RunCommand.h"
#include "uikit/XWindowReader.h"

class ScreenDriver {
public:
    using Clock = std::chrono::steady_clock;
    using Want = std::function<bool(const std::string&)>;
    struct Box {
        int left, top, width, height;
    };

    ScreenDriver(XWindowReader& reader, unsigned long window, int width, int height, int barHeight = 22)
        : m_reader(reader), m_window(window), m_id(std::to_string(window)), m_width(width), m_height(height), m_bar(barHeight)
    {
    }

    /// Runs of spaces as one: the gaps between words are read from pixels.
    static std::string Squeezed(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }
    static Want Has(const std::string& words)
    {
        return [words](const std::string& t) { return t.find(words) != std::string::npos; };
    }
    static Want Lacks(const std::string& words)
    {
        return [words](const std::string& t) { return t.find(words) == std::string::npos; };
    }
    /// Where a word stands (its first letter's middle), searching lines from `fromY` down and, on a line,
    /// from column `fromX` right (a list beside another); x < 0 when absent.
    static std::pair<int, int> Find(const std::vector<TextLine>& lines, const std::string& word, int fromY = 0, int fromX = 0)
    {
        for (const TextLine& l : lines) {
            if (l.y < fromY) continue;
            const std::string squeezed = Squeezed(l.text);
            for (auto at = squeezed.find(word); at != std::string::npos; at = squeezed.find(word, at + 1)) {
                // The squeezed index back to the line's own text.
                std::size_t raw = 0, seen = 0;
                for (; raw < l.text.size() && seen < at; ++raw)
                    if (!(l.text[raw] == ' ' && raw > 0 && l.text[raw - 1] == ' ')) ++seen;
                while (raw < l.text.size() && l.text[raw] == ' ') ++raw;
                if (raw < l.columns.size() && l.columns[raw] >= fromX) return {l.columns[raw] + 4, l.y + 8};
            }
        }
        return {-1, -1};
    }

    unsigned long Window() const { return m_window; }
    const std::string& Id() const { return m_id; }
    Box Whole() const { return {0, 0, m_width, m_height}; }
    Box Bar() const { return {0, 0, m_width, m_bar}; }
    /// The bottom third, where the message log's six lines are.
    Box BottomThird() const { return {0, m_height * 2 / 3, m_width, m_height / 3}; }

    void Focus() { RunCommand({"xdotool", "windowfocus", "--sync", m_id}); }

    /// The box's lines once `want` holds for their squeezed text (the last read when it never does).
    std::vector<TextLine> Lines(const Box& box, const Want& want, Clock::duration patience = kPatience)
    {
        std::vector<TextLine> read;
        const auto deadline = Clock::now() + patience;
        do {
            read = m_reader.ReadText(m_window, box.left, box.top, box.width, box.height);
            if (want(Squeezed(JoinedText(read)))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        } while (Clock::now() < deadline);
        return read;
    }
    std::string Text(const Box& box, const Want& want, std::vector<TextLine>* lines = nullptr, Clock::duration patience = kPatience)
    {
        std::vector<TextLine> read = Lines(box, want, patience);
        std::string text = Squeezed(JoinedText(read));
        if (lines) *lines = std::move(read);
        return text;
    }
    /// The whole window's text once `want` holds.
    std::string Screen(const Want& want, Clock::duration patience = kPatience) { return Text(Whole(), want, nullptr, patience); }
    /// The box's pixels row by row from one read of the window; empty when it cannot be read.
    std::vector<Rgb> Pixels(const Box& box)
    {
        std::vector<Rgb> all, in;
        int width = 0, height = 0;
        if (!m_reader.Capture(m_window, width, height, all)) return in;
        for (int y = box.top; y < box.top + box.height && y < height; ++y)
            for (int x = box.left; x < box.left + box.width && x < width; ++x) in.push_back(all[static_cast<std::size_t>(y) * width + x]);
        return in;
    }
    /// The box's pixels once `want` holds for them (the last read when it never does).
    std::vector<Rgb> PixelsOnce(const Box& box, const std::function<bool(const std::vector<Rgb>&)>& want,
                                Clock::duration patience = std::chrono::seconds(10))
    {
        std::vector<Rgb> read;
        for (const auto deadline = Clock::now() + patience; !want(read = Pixels(box)) && Clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return read;
    }
    /// Whether two reads show one picture, perhaps in other colours (a frame drawn for a window in
    /// front, then behind): each colour of one stands for a single colour of the other.
    static bool SamePicture(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
    {
        if (a.size() != b.size()) return false;
        auto key = [](const Rgb& c) { return (c.r << 16) | (c.g << 8) | c.b; };
        std::map<int, int> there, back;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int ka = key(a[i]), kb = key(b[i]);
            if (there.emplace(ka, kb).first->second != kb || back.emplace(kb, ka).first->second != ka) return false;
        }
        return true;
    }

    /// Each key in turn to the window (xdotool names: "Escape", "alt+F1", "Down"), a pause after each.
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys) {
            RunCommand({"xdotool", "key", "--window", m_id, k});
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    /// A run of keys that one field takes in turn (End, BackSpaces, the new text, Tab), sent by one
    /// xdotool call: the program buffers keys, so they need no pause between them; a pause after the last.
    void KeyRun(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args{"xdotool", "key", "--window", m_id, "--delay", "30"};
        args.insert(args.end(), keys.begin(), keys.end());
        RunCommand(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    /// The text typed into the window, a pause after it.
    void Type(const std::string& text)
    {
        RunCommand({"xdotool", "type", "--window", m_id, "--delay", "120", text});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    /// Moves the pointer to window coordinates and waits until the program has read it there. The
    /// program draws its own pointer: once it has read the move, the pixels round the new place change
    /// (its pointer, or a hover change) and so do those round the old one (its pointer gone). Both are
    /// read once the window has settled (two reads alike), so a window still drawing does not pass for
    /// the move. A press sent before the program has read the move is taken where the pointer stood.
    void MoveTo(int x, int y)
    {
        if (x == m_pointerX && y == m_pointerY) return;
        const int oldX = m_pointerX, oldY = m_pointerY;
        std::vector<Rgb> there, here;
        const bool settled = !m_pointerUnseen && Settled(x, y, oldX, oldY, there, here);
        RunCommand({"xdotool", "mousemove", "--window", m_id, "--sync", std::to_string(x), std::to_string(y)});
        m_pointerX = x;
        m_pointerY = y;
        if (!settled) {  // a program that shows no pointer, or a window that never settles: the old pause
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return;
        }
        bool arrived = false, left = oldX < 0;
        std::vector<Rgb> now;
        for (const auto deadline = Clock::now() + std::chrono::seconds(3); Clock::now() < deadline && !(arrived && left);) {
            if (!m_reader.Capture(m_window, m_captureWidth, m_captureHeight, m_capture)) break;
            arrived = arrived || !Same(Around(x, y), there);
            left = left || !Same(Around(oldX, oldY), here);
            if (!(arrived && left)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!arrived) m_pointerUnseen = true;
    }
    /// A left click at window coordinates, then the pointer moved off to (parkX, parkY).
    void Click(int x, int y, int parkX = 620, int parkY = 300)
    {
        if (m_clicksWhenRead) {
            ClickWhenRead(x, y, parkX, parkY);
            return;
        }
        ClickUnparked(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // The pointer off the words it opened, so they read whole.
        Park(parkX, parkY);
    }
    /// A left click at window coordinates that takes as long as the program needs to read it, not a fixed
    /// hold: pressed and let go at once (the program keeps a press it saw go by), then the pointer moved a
    /// pixel aside and back, each move waited for until the program has drawn the pointer there. The
    /// program reads the buttons and the pointer's place in one poll, the press in one and the release in
    /// a later one: two moves seen are two polls after both, so both were read at the click's place. The
    /// kit takes a release within its double-click interval of the last one for a double click (on
    /// whatever button it lands): a click follows the last by that interval at least. Then parked.
    void ClickWhenRead(int x, int y, int parkX = 620, int parkY = 300)
    {
        MoveTo(x, y);
        std::this_thread::sleep_until(m_lastRelease + kDoubleClickInterval);
        RunCommand({"xdotool", "mousedown", "1"});
        RunCommand({"xdotool", "mouseup", "1"});
        m_lastRelease = Clock::now();
        MoveTo(x + 1, y);
        MoveTo(x, y);
        Park(parkX, parkY);
    }
    /// From here on Click is ClickWhenRead.
    void UseClicksWhenRead() { m_clicksWhenRead = true; }
    /// A left click with the pointer left where it clicked: for one that ends the program or closes its
    /// window (a park reads the window, which may be gone).
    void ClickUnparked(int x, int y)
    {
        MoveTo(x, y);
        // Held across a few of the program's mouse polls: a press and release within one would be missed.
        RunCommand({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        RunCommand({"xdotool", "mouseup", "1"});
    }
    /// Two left clicks at window coordinates, released within the kit's double-click interval.
    void DoubleClick(int x, int y, int parkX = 620, int parkY = 300)
    {
        MoveTo(x, y);
        // Clicks that follow each other closely: its first release must not make a pair with the last click's.
        if (m_clicksWhenRead) std::this_thread::sleep_until(m_lastRelease + kDoubleClickInterval);
        for (int k = 0; k < 2; ++k) {
            RunCommand({"xdotool", "mousedown", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            RunCommand({"xdotool", "mouseup", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }
        if (m_clicksWhenRead) m_lastRelease = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        Park(parkX, parkY);
    }
    /// Clicks the bar title standing at x, then the whole window's text once its pull-down shows what
    /// `want` asks. A click whose pull-down does not show within ten seconds is tried again, three times
    /// at most (the release build has missed a first click on a bar title after start-up). When the
    /// window shows what `want` asks before the click (the words elsewhere, or this pull-down open), only
    /// a text changed since then shows the click taken.
    std::string OpenPullDown(int x, const Want& want, std::vector<TextLine>* lines = nullptr)
    {
        const std::string before = Squeezed(JoinedText(m_reader.ReadText(m_window, 0, 0, m_width, m_height)));
        bool changed = !want(before);
        const Want opened = [&](const std::string& t) {
            changed = changed || t != before;
            return changed && want(t);
        };
        std::string text;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Click(x, m_bar / 2);
            text = Text(Whole(), opened, lines, std::chrono::seconds(10));
            if (changed && want(text)) break;
        }
        return text;
    }
    /// Opens the pull-down under the bar title `title` and clicks its item `item`; false when either is
    /// not found. The pointer rests at the park point afterwards (off a long pull-down, whose items would
    /// open their own sub-menus under it).
    bool ChooseMenuItem(const std::string& title, const std::string& item, int parkX = 620, int parkY = 300)
    {
        const std::vector<TextLine> bar = Lines(Bar(), Has(title));
        const auto [titleX, titleY] = Find(bar, title);
        if (titleX < 0) return false;
        std::vector<TextLine> lines;
        OpenPullDown(titleX + 4, Has(item), &lines);
        const auto [itemX, itemY] = Find(lines, item, m_bar);
        if (itemX < 0) return false;
        Click(itemX + 8, itemY, parkX, parkY);
        return true;
    }

    /// The editors start on the scenario requester: Esc until it is gone (a key lost under load is sent
    /// again). False when it never showed or never went.
    bool DismissStartRequester()
    {
        const std::string title = "Load Scenario or Saved Game";
        if (Screen(Has(title)).find(title) == std::string::npos) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Keys({"Escape"});
            if (Text(Whole(), Lacks(title), nullptr, std::chrono::seconds(10)).find(title) == std::string::npos) return true;
        }
        return false;
    }

    static constexpr auto kPatience = std::chrono::seconds(120);

private:
    void Park(int x, int y) { MoveTo(x, y); }
    /// The pixels where any of the program's pointers would show with its hot spot at (x, y), from the
    /// last capture.
    std::vector<Rgb> Around(int x, int y) const
    {
        std::vector<Rgb> box;
        for (int py = y - 4; py <= y + 8; ++py)
            for (int px = x - 4; px <= x + 4; ++px)
                if (px >= 0 && py >= 0 && px < m_captureWidth && py < m_captureHeight)
                    box.push_back(m_capture[static_cast<std::size_t>(py) * m_captureWidth + px]);
        return box;
    }
    /// What is round (x, y) and round (oldX, oldY) once two reads 20 ms apart agree (at most a second);
    /// false when they never do or the window cannot be read.
    bool Settled(int x, int y, int oldX, int oldY, std::vector<Rgb>& there, std::vector<Rgb>& here)
    {
        if (!m_reader.Capture(m_window, m_captureWidth, m_captureHeight, m_capture)) return false;
        there = Around(x, y);
        here = Around(oldX, oldY);
        for (const auto deadline = Clock::now() + std::chrono::seconds(1); Clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!m_reader.Capture(m_window, m_captureWidth, m_captureHeight, m_capture)) return false;
            std::vector<Rgb> thereNow = Around(x, y), hereNow = Around(oldX, oldY);
            if (Same(thereNow, there) && Same(hereNow, here)) return !there.empty();
            there = std::move(thereNow);
            here = std::move(hereNow);
        }
        return false;
    }
    static bool Same(const std::vector<Rgb>& a, const std::vector<Rgb>& b)
    {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
        return true;
    }

    XWindowReader& m_reader;
    unsigned long m_window;
    std::string m_id;
    int m_width, m_height, m_bar;
    int m_pointerX = -1, m_pointerY = -1;  // where it was last sent
    bool m_pointerUnseen = false;          // the program showed no pointer where it was sent
    bool m_clicksWhenRead = false;
    static constexpr auto kDoubleClickInterval = std::chrono::milliseconds(550);  // the kit's half second, and some
    Clock::time_point m_lastRelease{};
    std::vector<Rgb> m_capture;  // the window's last read
    int m_captureWidth = 0, m_captureHeight = 0;
};

#pragma once
// Our own connection to the test's X server, reading the program's window back. Xlib stays in the .cpp
// (its macros clash with the test framework).
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

/// Writes 8-bit RGB pixels (width × height, row by row) as a PNG file; false with the reason on stderr.
bool WritePng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);
/// The folder screenshots of the screen tests go to (created when missing).
std::string ScreensFolder();

/// One line of text found in a picture: the top-left of its first cell and its characters (runs of blank
/// cells between words become spaces, one a cell).
struct TextLine {
    int x = 0, y = 0;
    std::string text;
    std::vector<int> columns;  ///< each character's left edge (a space's where its cell would be)
    /// The left edge of the first occurrence of the word, -1 without one.
    int XOf(const std::string& word) const
    {
        const std::size_t at = text.find(word);
        return at == std::string::npos ? -1 : columns[at];
    }
};
/// The text drawn in colour ink (each channel within 4) in a picture of width × height pixels, decoded
/// cell by cell against a table of 256 glyphs of 8 × 16 pixels (one byte a row, the leftmost pixel in
/// bit 7). A cell matches a glyph on its rows 2 to 14: the rows above are clipped by the text's box and
/// the last row carries the hot-key underline. Lines top to bottom; where glyphs share those rows the
/// lowest printable one is read.
std::vector<TextLine> DecodeText(const std::vector<Rgb>& pixels, int width, int height, Rgb ink, const unsigned char* glyphs);
/// The lines' texts alone, joined with line ends.
std::string JoinedText(const std::vector<TextLine>& lines);

/// A display that goes away under the reader (its server ended) leaves it unconnected: from then on it
/// finds and reads nothing, and the test goes on to say so.
class XWindowReader {
public:
    XWindowReader();
    ~XWindowReader();
    XWindowReader(const XWindowReader&) = delete;
    XWindowReader& operator=(const XWindowReader&) = delete;
    bool Connected() const { return m_display != nullptr && !m_lost; }

    /// The mapped window with that title and size (a window of an earlier test may linger); waits for it
    /// to appear. 0 when it does not.
    unsigned long FindWindow(const std::string& title, int width, int height, std::chrono::milliseconds patience);
    bool Pixel(unsigned long window, int x, int y, Rgb& out);
    /// Waits until the window shows the colour (each channel within 4) at (x, y); false with the last
    /// colour seen.
    bool WaitForColour(unsigned long window, int x, int y, Rgb want, Rgb& seen, std::chrono::milliseconds patience);
    /// The whole window's pixels, row by row (width × height); false when it cannot be read.
    bool Capture(unsigned long window, int& width, int& height, std::vector<Rgb>& pixels);
    /// Writes the window as a PNG screenshot named `name`.png into the build's screens folder
    /// (ORVANEL_SCREENS_DIR, else build/<preset>/screens), for a person to look at; false with the reason on stderr.
    bool SaveScreenshot(unsigned long window, const std::string& name);
    /// The text drawn in colour ink inside the box (window coordinates), decoded with the game's glyph
    /// table (see DecodeText); the lines' positions are window coordinates. Empty when nothing is read.
    std::vector<TextLine> ReadText(unsigned long window, Rgb ink, int left, int top, int width, int height);
    /// As above in every colour the box shows: lines of different inks on one row stay apart, top to
    /// bottom.
    std::vector<TextLine> ReadText(unsigned long window, int left, int top, int width, int height);
    /// What a window manager sends when the close button is pressed.
    void SendDeleteWindow(unsigned long window);

private:
    unsigned long Search(unsigned long window, const std::string& title, int width, int height);
    /// The box's pixels (window coordinates, clipped to the window: the box is changed to what is left);
    /// false when nothing is left of it or it cannot be read.
    bool CaptureBox(unsigned long window, int& left, int& top, int& width, int& height, std::vector<Rgb>& pixels);
    struct SharedImage;
    /// A segment shared with the server of at least `size` bytes; false when the server does not share.
    bool Share(std::size_t size);
    void Unshare();
    void* m_display;
    std::unique_ptr<SharedImage> m_shared;
    bool m_shareRefused = false;
    // The last box read and the last band of it: kept, so a read does not fault in fresh pages.
    std::vector<Rgb> m_box, m_band;
    bool m_lost = false;  // set by Xlib's handler of the broken connection
    bool m_protocolError = false;  // set by the protocol error handler (a shared segment refused)
};

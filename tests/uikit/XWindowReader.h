#pragma once
// Our own connection to the test's X server, reading the program's window back. Xlib stays in the .cpp
// (its macros clash with the test framework).
#include <chrono>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
};

/// Writes 8-bit RGB pixels (width × height, row by row) as a PNG file; false with the reason on stderr.
bool WritePng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels);
/// The folder screenshots of the screen tests go to (created when missing).
std::string ScreensFolder();

class XWindowReader {
public:
    XWindowReader();
    ~XWindowReader();
    XWindowReader(const XWindowReader&) = delete;
    XWindowReader& operator=(const XWindowReader&) = delete;
    bool Connected() const { return m_display != nullptr; }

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
    /// What a window manager sends when the close button is pressed.
    void SendDeleteWindow(unsigned long window);

private:
    unsigned long Search(unsigned long window, const std::string& title, int width, int height);
    void* m_display;
};

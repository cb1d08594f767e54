#pragma once
// Our own connection to the test's X server, reading the program's window back. Xlib stays in the .cpp
// (its macros clash with the test framework).
#include <chrono>
#include <string>

struct Rgb {
    int r, g, b;
};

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
    /// What a window manager sends when the close button is pressed.
    void SendDeleteWindow(unsigned long window);

private:
    unsigned long Search(unsigned long window, const std::string& title, int width, int height);
    void* m_display;
};

#include "XWindowReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <thread>

namespace {
::Display* D(void* d)
{
    return static_cast<::Display*>(d);
}
}  // namespace

XWindowReader::XWindowReader() : m_display(XOpenDisplay(nullptr))
{
}

XWindowReader::~XWindowReader()
{
    if (m_display) XCloseDisplay(D(m_display));
}

unsigned long XWindowReader::FindWindow(const std::string& title, int width, int height, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const unsigned long w = Search(DefaultRootWindow(D(m_display)), title, width, height)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

unsigned long XWindowReader::Search(unsigned long w, const std::string& title, int width, int height)
{
    char* name = nullptr;
    if (XFetchName(D(m_display), w, &name) && name) {
        const bool named = title == name;
        XFree(name);
        XWindowAttributes a{};
        if (named && XGetWindowAttributes(D(m_display), w, &a) && a.map_state == IsViewable && a.width == width &&
            a.height == height)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(D(m_display), w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = Search(children[i], title, width, height);
        if (children) XFree(children);
    }
    return found;
}

bool XWindowReader::Pixel(unsigned long w, int x, int y, Rgb& out)
{
    XImage* image = XGetImage(D(m_display), w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    out = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    return true;
}

bool XWindowReader::WaitForColour(unsigned long w, int x, int y, Rgb want, Rgb& seen, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Pixel(w, x, y, seen) && std::abs(seen.r - want.r) <= 4 && std::abs(seen.g - want.g) <= 4 && std::abs(seen.b - want.b) <= 4)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XWindowReader::SendDeleteWindow(unsigned long w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(D(m_display), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(D(m_display), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(D(m_display), w, False, NoEventMask, &e);
    XFlush(D(m_display));
}

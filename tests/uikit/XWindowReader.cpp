#include "XWindowReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

bool XWindowReader::Capture(unsigned long w, int& width, int& height, std::vector<Rgb>& pixels)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(D(m_display), w, &a) || a.width <= 0 || a.height <= 0) return false;
    XImage* image = XGetImage(D(m_display), w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    width = a.width;
    height = a.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = {
                static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
        }
    XDestroyImage(image);
    return true;
}

bool XWindowReader::SaveScreenshot(unsigned long w, const std::string& name)
{
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    if (!Capture(w, width, height, pixels)) {
        std::fprintf(stderr, "screenshot %s: the window could not be read\n", name.c_str());
        return false;
    }
    return WritePng(ScreensFolder() + "/" + name + ".png", width, height, pixels);
}

std::string ScreensFolder()
{
    const char* dir = std::getenv("ORVANEL_SCREENS_DIR");
    std::string folder = dir && *dir ? dir : ORVANEL_SCREENS_DEFAULT;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<Rgb>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        std::fprintf(stderr, "%s: no pixels to write\n", path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::fprintf(stderr, "%s: the PNG could not be written\n", path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p.r);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p.g);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p.b);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

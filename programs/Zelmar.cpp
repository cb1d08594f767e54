// The media viewer: a small X window that shows the class picture the game asks for. Its one argument
// is its own full path; the resource files come from the ini of its folder (the ResDir keys). It is
// started unmapped, publishes its window for the game's messages, and ends on the close message.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Before Xlib, whose macros (Success, Status) clash with these headers.
#include "common/IniFile.h"
#include "gameui/PcxPicture.h"
#include "common/ResourceLoader.h"
#include "mediawidget/IMediaWidget.h"
#include "mediawidget/MediaRequest.h"
#include "platform/OutsideWindow.h"
#include "uikit/DisplayLoss.h"

namespace {
// The folder must end in a slash, since the ini's name is appended directly. Neither a failed
// chdir nor an unreadable ini stops the viewer; without the ini the resource loader is simply not
// initialized.
void OpenResources(const std::string& folder)
{
    // Relative resource folders are the program folder's, as in the game.
    if (::chdir(folder.c_str()) != 0) std::fprintf(stderr, "Zelmar: cannot enter %s\n", folder.c_str());
    IniFile ini(folder + "Orvanel3.ini");
    if (ini.GetStatus() == IniStatus::Success) ResourceLoader::Initialize(ini, "Orvanel3", folder, "");
}
}  // namespace

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWidth = 400, kHeight = 300;

/// What the window's serving thread hands the X loop; the pipe wakes the loop.
struct Inbox {
    // Guards messages, which the serving thread fills and the X loop empties.
    std::mutex lock;
    std::deque<plat::OutsideMessage> messages;
    // The read end comes first, then the write end.
    int wake[2] = {-1, -1};
};

// Keeps the trailing separator: /opt/game/Zelmar gives /opt/game/, and a bare name gives ./
// instead.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Places an 8-bit component where a visual's colour mask wants it. With mask 0xF800 the shift is
// 11 and the width 5, so 200 becomes 25 and then 0xC800. An empty mask returns early because the
// search for its lowest bit would never end.
unsigned long Shifted(unsigned value, unsigned long mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    int bits = 0;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (static_cast<unsigned long>(value) >> (8 - bits)) << shift;
}

class Viewer {
public:
    Viewer(Display* display, Window window) : m_display(display), m_window(window), m_gc(XCreateGC(display, window, 0, nullptr)) {}
    ~Viewer() { XFreeGC(m_display, m_gc); }

    void Show(const MediaRequest& request)
    {
        m_request = request;
        // The old picture goes first, so a request that fails to load shows the text and not the
        // previous image.
        m_picture.reset();
        if (request.ResourceId() != 0) {
            auto picture = std::make_unique<PcxPicture>(request.ResourceId(), false);
            if (picture->status == PcxPicture::kDecoded && picture->width > 0 && picture->height > 0) m_picture = std::move(picture);
        }
        const std::string title = std::string(kMediaViewerTitlePrefix) + " - " + request.category + " " + std::to_string(request.index);
        XStoreName(m_display, m_window, title.c_str());
        if (m_picture) XResizeWindow(m_display, m_window, m_picture->width, m_picture->height);
        // Zero width and height reach to the window's edges, and True asks for an Expose event, so
        // the drawing itself happens in Draw from the main loop. While unmapped the window gets no
        // such event; mapping it brings one.
        XClearArea(m_display, m_window, 0, 0, 0, 0, True);
    }

    void Draw()
    {
        XWindowAttributes attributes{};
        // The image must have the window's own depth and visual, or XPutImage fails.
        XGetWindowAttributes(m_display, m_window, &attributes);
        if (!m_picture) {
            // m_request is empty until the first request, which tells a viewer still waiting from
            // one whose picture could not be had.
            const char* text = m_request ? "No picture" : "Orvanel Media Viewer";
            XSetForeground(m_display, m_gc, BlackPixel(m_display, DefaultScreen(m_display)));
            XDrawString(m_display, m_window, m_gc, 20, 30, text, static_cast<int>(std::strlen(text)));
            return;
        }
        const PcxPicture& p = *m_picture;
        Visual* visual = attributes.visual;
        XImage* image = XCreateImage(m_display, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr, p.width,
                                     p.height, 32, 0);
        if (!image) return;
        // The buffer can only be sized now, because XCreateImage works out bytes_per_line from the
        // width and padding.
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line) * p.height, 1));
        if (!image->data) {
            XDestroyImage(image);
            return;
        }
        // Components of 0..63 when entry 0's marker says so.
        const bool sixBit = p.palette[3] == 255 || p.palette[3] == 254;
        auto component = [&](std::size_t at) {
            const unsigned v = p.palette[at];
            // Repeating the top bits at the bottom stretches 0..63 over the full range: 63 gives
            // 252 + 3 = 255 and 32 gives 128 + 2 = 130. A plain shift would stop at 252.
            return sixBit ? (v << 2 | v >> 4) & 0xFF : v;
        };
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // Palette entries are four bytes apart, with red, green and blue in the first
                // three.
                const std::size_t e = static_cast<std::size_t>(p.Pixel(x, y)) * 4;
                XPutPixel(image, x, y,
                          Shifted(component(e), visual->red_mask) | Shifted(component(e + 1), visual->green_mask) |
                              Shifted(component(e + 2), visual->blue_mask));
            }
        XPutImage(m_display, m_window, m_gc, image, 0, 0, 0, 0, p.width, p.height);
        // Frees the pixel buffer as well, so it has to come from the malloc family and must not be
        // freed separately.
        XDestroyImage(image);
    }

private:
    Display* m_display;
    Window m_window;
    GC m_gc;
    std::optional<MediaRequest> m_request;
    std::unique_ptr<PcxPicture> m_picture;
};

}  // namespace

int main(int argc, char** argv)
{
    // Falls back to the program's own name when the argument is absent or empty.
    const std::string self = argc > 1 && argv[1][0] != '\0' ? argv[1] : (argc > 0 ? argv[0] : "");
    const std::string folder = FolderOf(self);
    OpenResources(folder);
    // Xlib's own word on a lost display is exit() from the thread that met it, running the exit
    // handlers beside the window's serving thread: the viewer says why and ends at once, as the game does.
    XSetIOErrorHandler([](Display*) -> int {
        static const char words[] = "Zelmar: the display was lost\n";
        [[maybe_unused]] const ssize_t n = ::write(2, words, sizeof words - 1);
        _exit(kLostDisplayExit);
    });
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Zelmar: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, kMediaViewerTitlePrefix);
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits, so the id
    // must not be passed as an int.
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // With this protocol announced, the window manager's close button sends a message the loop can
    // handle instead of cutting the connection.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XFlush(display);  // made, not mapped: the game shows it when needed

    // Declared before the server so that it outlives it: the handler holds a reference and may run
    // until the server is destroyed.
    Inbox inbox;
    if (::pipe2(inbox.wake, O_CLOEXEC) != 0) return 1;
    // Runs on the serving thread, so it only queues the message and leaves Xlib to the main loop.
    // It returns 1 for a message taken and 0 for one refused.
    plat::OutsideWindowServer published(kMediaViewerTitlePrefix, [&inbox](const plat::OutsideMessage& m) -> std::int64_t {
        const bool known = m.message == plat::kCloseMessage || m.message == plat::kShowWindowMessage ||
                           m.message == plat::kBringToTopMessage || ReadMediaRequest(m);
        if (!known) return 0;  // anything else is no request of ours
        {
            std::lock_guard<std::mutex> lock(inbox.lock);
            inbox.messages.push_back(m);
        }
        // The byte follows the push, so the loop finds the message once it wakes. One that arrives
        // between the swap and poll leaves its byte in the pipe, and poll returns at once.
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(inbox.wake[1], &wake, 1);
        return 1;
    });
    if (!published.Published()) {
        std::fprintf(stderr, "Zelmar: %s\n", published.Error().c_str());
        return 1;
    }

    Viewer viewer(display, window);
    bool running = true;
    while (running) {
        while (running && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Expose events come in runs, and count tells how many follow; drawing on the last one
            // avoids repeating the whole picture.
            if (event.type == Expose && event.xexpose.count == 0) viewer.Draw();
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) running = false;
        }
        std::deque<plat::OutsideMessage> messages;
        {
            std::lock_guard<std::mutex> lock(inbox.lock);
            // Taking the entire queue keeps the lock short, so loading a picture does not hold up
            // the serving thread.
            messages.swap(inbox.messages);
        }
        for (const plat::OutsideMessage& m : messages) {
            if (m.message == plat::kCloseMessage) running = false;
            // A non-zero wParam shows the window on top, and zero hides it.
            if (m.message == plat::kShowWindowMessage) m.wParam ? XMapRaised(display, window) : XUnmapWindow(display, window);
            if (m.message == plat::kBringToTopMessage) XRaiseWindow(display, window);
            if (const std::optional<MediaRequest> request = ReadMediaRequest(m)) viewer.Show(*request);
        }
        XFlush(display);
        // Leaves before poll, which could otherwise delay the exit by half a second.
        if (!running) break;
        // Waits for the X connection or the pipe. The 500 ms limit makes the loop look at Xlib's
        // own event queue again even when neither descriptor has anything to read.
        pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {inbox.wake[0], POLLIN, 0}};
        ::poll(p, 2, 500);
        if (p[1].revents & POLLIN) {
            // The bytes carry no count. Any beyond 64 merely wake the loop again, and the swap
            // takes every queued message regardless.
            char drained[64];
            [[maybe_unused]] const ssize_t n = ::read(inbox.wake[0], drained, sizeof drained);
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    ResourceLoader::Shutdown();
    return 0;
}

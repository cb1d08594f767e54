#include "XWindowReader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <map>
#include <thread>
#include <unordered_map>

#include "gameui/FontTable.h"

namespace {
::Display* D(void* d)
{
    return static_cast<::Display*>(d);
}
}  // namespace

namespace {
// Xlib's own handler of a broken connection ends the process (the test, unreported). The readers'
// displays are lost quietly instead; any other display (the library's screen in a test of the kit) goes
// to the handler there was before.
std::mutex g_readersLock;
std::map<::Display*, bool*> g_readers;  // each reader's display, and where its protocol errors are noted
XIOErrorHandler g_before = nullptr;

int OnBrokenConnection(::Display* d)
{
    {
        std::lock_guard guard(g_readersLock);
        if (g_readers.count(d) != 0) return 0;
    }
    return g_before ? g_before(d) : 0;
}

// Xlib's own handler of a protocol error ends the process too: a window that closed while a reader
// looked at it (BadWindow, BadMatch) ended the test unreported. For a reader's display the error is
// noted and the call that met it fails (no attributes, no image), as a window that is gone should.
XErrorHandler g_beforeError = nullptr;

int OnProtocolError(::Display* d, XErrorEvent* e)
{
    {
        std::lock_guard guard(g_readersLock);
        if (const auto it = g_readers.find(d); it != g_readers.end()) {
            *it->second = true;
            return 0;
        }
    }
    return g_beforeError ? g_beforeError(d, e) : 0;
}

/// After the handler: returning keeps the process; the display's calls fail from here on.
void OnLost(::Display*, void* lost)
{
    *static_cast<bool*>(lost) = true;
}
}  // namespace

XWindowReader::XWindowReader() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display) return;
    std::lock_guard guard(g_readersLock);
    g_readers.emplace(D(m_display), &m_protocolError);
    static const bool watching = [] {  // once a process, whoever set one before
        g_before = XSetIOErrorHandler(OnBrokenConnection);
        g_beforeError = XSetErrorHandler(OnProtocolError);
        return true;
    }();
    (void)watching;
    XSetIOErrorExitHandler(D(m_display), OnLost, &m_lost);
}

XWindowReader::~XWindowReader()
{
    if (!m_display) return;
    Unshare();
    // A lost display's connection is freed all the same (its calls no longer reach a server).
    XCloseDisplay(D(m_display));
    std::lock_guard guard(g_readersLock);
    g_readers.erase(D(m_display));
}

unsigned long XWindowReader::FindWindow(const std::string& title, int width, int height, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (Connected() && std::chrono::steady_clock::now() < deadline) {
        if (const unsigned long w = Search(DefaultRootWindow(D(m_display)), title, width, height)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

unsigned long XWindowReader::Search(unsigned long w, const std::string& title, int width, int height)
{
    if (!Connected()) return 0;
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
    if (!Connected()) return false;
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
    if (!Connected()) return;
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

namespace {
/// The image's pixels as Rgb, row by row. The screen tests' servers keep 32-bit pixels with 8-bit
/// channels in the low three bytes: those are read straight from the image's rows (a pixel a call costs
/// more than the rest of a read put together); any other layout goes through Xlib's own pixel call.
void ToRgb(XImage* image, int width, int height, std::vector<Rgb>& pixels)
{
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF && image->bytes_per_line >= 4 * width;
    for (int y = 0; y < height; ++y) {
        Rgb* out = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (direct) {
            const auto* in = reinterpret_cast<const unsigned char*>(image->data) + static_cast<std::size_t>(y) * image->bytes_per_line;
            for (int x = 0; x < width; ++x, in += 4) out[x] = {in[2], in[1], in[0]};
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out[x] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
        }
    }
}
}  // namespace

// A segment of memory shared with the X server, which copies a window's pixels straight into it: a read
// no longer comes through the socket into a buffer allocated (and faulted in) for it. Made when first
// needed, as large as the largest read so far; a server that cannot share (another host) is read through
// the socket.
struct XWindowReader::SharedImage {
    XShmSegmentInfo info{};
    std::size_t size = 0;
    bool attached = false;
};

bool XWindowReader::Capture(unsigned long w, int& width, int& height, std::vector<Rgb>& pixels)
{
    int left = 0, top = 0;
    width = height = 1 << 20;
    return CaptureBox(w, left, top, width, height, pixels);
}

bool XWindowReader::CaptureBox(unsigned long w, int& left, int& top, int& width, int& height, std::vector<Rgb>& pixels)
{
    if (!Connected()) return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(D(m_display), w, &a) || a.width <= 0 || a.height <= 0) return false;
    left = std::max(0, left), top = std::max(0, top);
    width = std::min(width, a.width - left), height = std::min(height, a.height - top);
    if (width <= 0 || height <= 0) return false;
    if (a.map_state == IsViewable && Share(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 4)) {
        XImage* image = XShmCreateImage(D(m_display), a.visual, static_cast<unsigned>(a.depth), ZPixmap, m_shared->info.shmaddr,
                                        &m_shared->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image && static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height) <= m_shared->size) {
            const bool read = XShmGetImage(D(m_display), w, image, left, top, AllPlanes);
            if (read) ToRgb(image, width, height, pixels);
            image->data = nullptr;  // the segment's, not the image's
            XDestroyImage(image);
            if (read) return true;
        } else if (image) {
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    XImage* image = XGetImage(D(m_display), w, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    ToRgb(image, width, height, pixels);
    XDestroyImage(image);
    return true;
}

bool XWindowReader::Share(std::size_t size)
{
    if (m_shareRefused) return false;
    if (m_shared && m_shared->size >= size) return true;
    Unshare();
    if (!XShmQueryExtension(D(m_display))) {
        m_shareRefused = true;
        return false;
    }
    auto shared = std::make_unique<SharedImage>();
    shared->info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shared->info.shmid < 0) {
        m_shareRefused = true;
        return false;
    }
    void* at = shmat(shared->info.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(shared->info.shmid, IPC_RMID, nullptr);
        m_shareRefused = true;
        return false;
    }
    shared->info.shmaddr = static_cast<char*>(at);
    shared->info.readOnly = False;
    shared->size = size;
    // A server that cannot reach the segment answers the attach with an error: noted, not fatal.
    XSync(D(m_display), False);
    m_protocolError = false;
    shared->attached = XShmAttach(D(m_display), &shared->info) && (XSync(D(m_display), False), !m_protocolError);
    // Gone with the last of the two that use it (this process, the server).
    shmctl(shared->info.shmid, IPC_RMID, nullptr);
    if (!shared->attached) {
        shmdt(shared->info.shmaddr);
        m_shareRefused = true;
        return false;
    }
    m_shared = std::move(shared);
    return true;
}

void XWindowReader::Unshare()
{
    if (!m_shared) return;
    if (m_shared->attached && Connected()) {
        XShmDetach(D(m_display), &m_shared->info);
        XSync(D(m_display), False);
    }
    shmdt(m_shared->info.shmaddr);
    m_shared.reset();
}

bool XWindowReader::SaveScreenshot(unsigned long w, const std::string& name)
{
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    if (!Capture(w, width, height, pixels)) {
        std::fprintf(stderr, "screenshot %s: the window could not be read\n", name.c_str());
        return false;
    }
    // A name with a folder part ("editor/fuel") lands in that sub-folder.
    const std::string path = ScreensFolder() + "/" + name + ".png";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return WritePng(path, width, height, pixels);
}

namespace {
void Shift(std::vector<TextLine>& lines, int left, int top)
{
    for (TextLine& line : lines) {
        line.x += left, line.y += top;
        for (int& x : line.columns) x += left;
    }
}
}  // namespace

std::vector<TextLine> XWindowReader::ReadText(unsigned long w, Rgb ink, int left, int top, int width, int height)
{
    std::vector<Rgb>& box = m_box;
    if (!CaptureBox(w, left, top, width, height, box)) return {};
    std::vector<TextLine> lines = DecodeText(box, width, height, ink, ProgramGlyphs());
    Shift(lines, left, top);
    return lines;
}

std::vector<TextLine> XWindowReader::ReadText(unsigned long w, int left, int top, int width, int height)
{
    std::vector<Rgb>& box = m_box;
    if (!CaptureBox(w, left, top, width, height, box)) return {};
    // Each colour's pixel count and the rows it shows on, counted a run of like pixels at a time.
    struct Seen {
        int n = 0, top = 0, bottom = 0;
    };
    std::unordered_map<int, Seen> byColour;
    for (int y = 0; y < height; ++y) {
        const Rgb* row = box.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width;) {
            const int colour = (row[x].r << 16) | (row[x].g << 8) | row[x].b;
            int end = x + 1;
            while (end < width && ((row[end].r << 16) | (row[end].g << 8) | row[end].b) == colour) ++end;
            Seen& seen = byColour.try_emplace(colour, Seen{0, y, y}).first->second;
            seen.n += end - x;
            seen.bottom = y;
            x = end;
        }
    }
    std::vector<std::pair<int, Seen>> colours(byColour.begin(), byColour.end());
    std::sort(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Every colour, the most common too: a menu's ink may be the map's background around it. An ink is
    // read only on the band of rows where it (or a colour near enough to pass for it) shows, with a
    // glyph's height either side: no glyph of it stands anywhere else, and the band reads as the box.
    auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
    std::vector<TextLine> lines;
    std::vector<Rgb>& band = m_band;
    for (const auto& [colour, seen] : colours) {
        if (seen.n < 8) continue;
        const Rgb ink{colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF};
        int first = seen.top, last = seen.bottom;
        for (const auto& [other, where] : colours)
            if (near(other >> 16, ink.r) && near((other >> 8) & 0xFF, ink.g) && near(other & 0xFF, ink.b)) {
                first = std::min(first, where.top);
                last = std::max(last, where.bottom);
            }
        const int from = std::max(0, first - 16), to = std::min(height, last + 17);
        band.assign(box.begin() + static_cast<std::ptrdiff_t>(from) * width, box.begin() + static_cast<std::ptrdiff_t>(to) * width);
        for (TextLine& line : DecodeText(band, width, to - from, ink, ProgramGlyphs())) {
            line.y += from;
            lines.push_back(std::move(line));
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    Shift(lines, left, top);
    return lines;
}

namespace {
constexpr int kFirstRow = 2, kLastRow = 14, kKeyRows = kLastRow - kFirstRow + 1;

/// Glyph order of preference: printable ASCII, then the rest, so shared patterns read as plain letters.
int Preference(int c)
{
    return c >= 0x20 && c < 0x7F ? c : 0x100 + c;
}

/// The glyphs by their key rows packed into two words (rows 2 to 9, rows 10 to 14): an open-addressed
/// table, since every cell of every ink is looked up.
class GlyphKeys {
public:
    explicit GlyphKeys(const unsigned char* glyphs)
    {
        for (int c = 0; c < 256; ++c) {
            const Key k = KeyOf(glyphs + c * 16 + kFirstRow, 1);
            if (!k.high && !k.low) continue;  // blank: spaces come from gaps
            Slot& s = Find(k);
            if (s.c < 0 || Preference(c) < Preference(s.c)) s = {k, c};
        }
    }
    /// The glyph whose key rows these are, -1 for none.
    int Match(std::uint64_t high, std::uint64_t low) const { return Find({high, low}).c; }
    /// Rows `stride` apart from `rows`, packed.
    struct Key {
        std::uint64_t high = 0, low = 0;
    };
    static Key KeyOf(const unsigned char* rows, std::size_t stride)
    {
        Key k;
        for (int r = 0; r < 8; ++r) k.high = k.high << 8 | rows[static_cast<std::size_t>(r) * stride];
        for (int r = 8; r < kKeyRows; ++r) k.low = k.low << 8 | rows[static_cast<std::size_t>(r) * stride];
        return k;
    }

private:
    struct Slot {
        Key key;
        int c = -1;
    };
    static constexpr std::size_t kSlots = 1024;  // four times the glyphs: short probes
    Slot& Find(const Key& k) { return const_cast<Slot&>(static_cast<const GlyphKeys*>(this)->Find(k)); }
    const Slot& Find(const Key& k) const
    {
        std::size_t at = static_cast<std::size_t>((k.high * 0x9E3779B97F4A7C15ull ^ k.low * 0xC2B2AE3D27D4EB4Full) >> 54) % kSlots;
        while (m_slots[at].c >= 0 && (m_slots[at].key.high != k.high || m_slots[at].key.low != k.low)) at = (at + 1) % kSlots;
        return m_slots[at];
    }
    Slot m_slots[kSlots];
};
}  // namespace

std::vector<TextLine> DecodeText(const std::vector<Rgb>& pixels, int width, int height, Rgb ink, const unsigned char* glyphs)
{
    std::vector<TextLine> lines;
    if (width < 8 || height < 16 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return lines;
    const GlyphKeys byPattern(glyphs);
    // Row bytes: bit 7 is the pixel at x, bit 0 the one at x + 7.
    auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
    // Scratch kept from read to read (each written whole before it is read): fresh pages for every ink
    // of every read cost more than the decoding.
    thread_local std::vector<unsigned char> ink8, rowByte;
    thread_local std::vector<int> inkedRows, match;
    ink8.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ink8[i] = near(pixels[i].r, ink.r) && near(pixels[i].g, ink.g) && near(pixels[i].b, ink.b);
    const int cols = width - 7;
    rowByte.resize(static_cast<std::size_t>(height) * static_cast<std::size_t>(cols));
    // Rows with some ink: a cell top whose key rows have none holds no glyph.
    inkedRows.resize(static_cast<std::size_t>(height) + 1);
    inkedRows[0] = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = ink8.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        unsigned char* out = rowByte.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cols);
        unsigned v = 0;
        bool inked = false;
        for (int k = 0; k < 7; ++k) v = (v << 1) | in[k];
        for (int x = 0; x < cols; ++x) {
            v = ((v << 1) | in[x + 7]) & 0xFF;
            out[x] = static_cast<unsigned char>(v);
            inked = inked || v;
        }
        inkedRows[static_cast<std::size_t>(y) + 1] = inkedRows[static_cast<std::size_t>(y)] + (inked ? 1 : 0);
    }
    // Every cell top a glyph could stand at: the line read there, scored by its characters.
    struct Candidate {
        int y, letters;
        TextLine line;
        int from = 0, to = 0;  // the columns its letters and digits take (its glyphs' without any)
    };
    std::vector<Candidate> candidates;
    match.resize(static_cast<std::size_t>(cols));
    auto chain = [&](int x) {  // glyphs one after another from x, up to four
        int n = 0;
        for (; n < 4 && x + 8 * n < cols && match[static_cast<std::size_t>(x + 8 * n)] >= 0; ++n) {
        }
        return n;
    };
    for (int y0 = -kFirstRow; y0 + kLastRow < height; ++y0) {
        const int first = y0 + kFirstRow;
        if (inkedRows[static_cast<std::size_t>(first + kKeyRows)] == inkedRows[static_cast<std::size_t>(first)]) continue;
        const unsigned char* rows = rowByte.data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(cols);
        for (int x = 0; x < cols; ++x) {
            const GlyphKeys::Key k = GlyphKeys::KeyOf(rows + x, static_cast<std::size_t>(cols));
            match[static_cast<std::size_t>(x)] = k.high || k.low ? byPattern.Match(k.high, k.low) : -1;
        }
        TextLine line;
        int letters = 0, lastEnd = -1;
        // Runs of glyphs at most two blanks apart; the line's words are the runs that hold a letter or digit.
        int runFrom = -1, wordFrom = -1, wordTo = -1;
        bool runHasWord = false;
        auto endRun = [&] {
            if (runFrom >= 0 && runHasWord) {
                wordFrom = wordFrom < 0 ? runFrom : std::min(wordFrom, runFrom);
                wordTo = std::max(wordTo, lastEnd - 1);
            }
            runFrom = -1;
            runHasWord = false;
        };
        for (int x = 0; x < cols;) {
            if (match[static_cast<std::size_t>(x)] < 0) {
                ++x;
                continue;
            }
            // A frame line or a stray stroke can look like a glyph a few pixels before the text: the
            // start that the longest run of glyphs follows wins.
            int best = x;
            for (int c = x + 1; c < x + 8 && c < cols; ++c)
                if (match[static_cast<std::size_t>(c)] >= 0 && chain(c) > chain(best)) best = c;
            x = best;
            if (lastEnd < 0) {
                line.x = x, line.y = y0;
            } else {
                const int gap = x - lastEnd;
                for (int k = 0, spaces = gap >= 4 ? std::max(1, (gap + 4) / 8) : 0; k < spaces; ++k) {
                    line.text += ' ';
                    line.columns.push_back(lastEnd + 8 * k);
                }
            }
            const int c = match[static_cast<std::size_t>(x)];
            line.text += static_cast<char>(c);
            line.columns.push_back(x);
            // Letters and digits count most: rows of dots or strokes (grids, frames) must not push
            // the words beside them aside.
            letters += std::isalnum(c) ? 1000 : 1;
            if (runFrom >= 0 && x - lastEnd > 16) endRun();
            if (runFrom < 0) runFrom = x;
            runHasWord = runHasWord || std::isalnum(c);
            lastEnd = x + 8;
            x += 8;
        }
        endRun();
        if (letters) {
            const int from = wordFrom >= 0 ? wordFrom : line.x, to = wordFrom >= 0 ? wordTo : lastEnd - 1;
            candidates.push_back({y0, letters, std::move(line), from, to});
        }
    }
    // The best rows win; a row within a glyph's height of a chosen one is the same text seen shifted
    // where their words stand over each other. Words side by side on rows a few pixels apart (a pull-down
    // beside a window's lines) are both read.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.letters > b.letters; });
    struct Taken {
        int y, from, to;
    };
    std::vector<Taken> taken;
    for (Candidate& c : candidates) {
        if (std::any_of(taken.begin(), taken.end(), [&](const Taken& t) {
                return std::abs(t.y - c.y) < kKeyRows && c.from <= t.to && t.from <= c.to;
            }))
            continue;
        taken.push_back({c.y, c.from, c.to});
        lines.push_back(std::move(c.line));
    }
    std::sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) { return a.y < b.y; });
    return lines;
}

std::string JoinedText(const std::vector<TextLine>& lines)
{
    std::string all;
    for (const TextLine& l : lines) all += l.text + "\n";
    return all;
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

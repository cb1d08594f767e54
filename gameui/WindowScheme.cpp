#include "gameui/WindowScheme.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "platform/Paths.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr std::uint8_t kMinimizedMark = 0x80;
constexpr std::uint16_t kFirstZoom = 1000, kLastZoom = 9999, kFirstForm = 30000, kLastForm = 65000;
constexpr std::size_t kRecordBody = 1 + 8 * 4;
std::string g_path;

struct Fractions {
    float left, top, right, bottom;
};

struct Screen {
    int width, height;
};

Screen ScreenSize()
{
    const UI_DISPLAY* d = Kit().display;
    return d ? Screen{std::max(d->columns, 1), std::max(d->lines, 1)} : Screen{640, 480};
}

// Windows in a range of ids, in increasing id.
std::vector<UIW_WINDOW*> ByRank(UI_WINDOW_MANAGER* windows, std::uint16_t first, std::uint16_t last)
{
    std::vector<UIW_WINDOW*> found;
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o->numberId >= first && o->numberId <= last) found.push_back(static_cast<UIW_WINDOW*>(o));
    std::stable_sort(found.begin(), found.end(), [](const UIW_WINDOW* a, const UIW_WINDOW* b) { return a->numberId < b->numberId; });
    return found;
}

UIW_WINDOW* FirstWithId(UI_WINDOW_MANAGER* windows, std::uint16_t id)
{
    for (UI_WINDOW_OBJECT* o = windows->First(); o; o = UIW_WINDOW::Next(o))
        if (o->numberId == id) return static_cast<UIW_WINDOW*>(o);
    return nullptr;
}

// Edges as fractions; right and bottom are the first pixel past the window.
Fractions ToFractions(const UI_REGION& r, Screen s)
{
    return {static_cast<float>(r.left) / s.width, static_cast<float>(r.top) / s.height,
            static_cast<float>(r.right + 1) / s.width, static_cast<float>(r.bottom + 1) / s.height};
}

void WriteRecord(ByteWriter& w, std::uint16_t id, UIW_WINDOW& window, Screen s)
{
    const bool minimized = window.IsMinimized();
    const UI_REGION& region = minimized ? window.restoreRegion : window.relativeRegion;
    UI_REGION icon;
    if (window.minimizedIcon) {
        icon = window.minimizedIcon->relativeRegion;
    } else {
        // Ten cells wide and a text line (the cell less its spacing above and below) and 6 high; the
        // region is inclusive, its written right and bottom edges one further.
        const UI_DISPLAY* d = Kit().display;
        const int cw = d ? d->cellWidth : 8, ch = d ? d->cellHeight : 16, spacing = d ? d->preSpace + d->postSpace : 4;
        icon = {region.left, region.top, region.left + 10 * cw - 1, region.top + ch - spacing + 6 - 1};
    }
    w.u16(id);
    w.u8(minimized ? kMinimizedMark : 0);
    for (const Fractions& f : {ToFractions(region, s), ToFractions(icon, s)}) {
        w.f32(f.left);
        w.f32(f.top);
        w.f32(f.right);
        w.f32(f.bottom);
    }
}

int Scaled(float fraction, int size)
{
    if (!std::isfinite(fraction)) return 0;
    return static_cast<int>(std::clamp(fraction, -1.0f, 2.0f) * static_cast<float>(size));
}

// The region a record gives a window: the whole region for resizable ones, else the position only
// (the size kept), anchored to the right or bottom edge when the record was saved against it.
UI_REGION RegionFor(const UIW_WINDOW& window, const UI_REGION& current, const Fractions& f, Screen s, bool positionOnly)
{
    UI_REGION r{Scaled(f.left, s.width), Scaled(f.top, s.height), Scaled(f.right, s.width) - 1, Scaled(f.bottom, s.height) - 1};
    if (positionOnly) {
        const int width = current.right - current.left, height = current.bottom - current.top;
        if (f.right >= 0.99f) {
            r.right = Scaled(f.right, s.width) - 1;
            r.left = r.right - width;
        } else {
            r.right = r.left + width;
        }
        if (f.bottom >= 0.99f) {
            r.bottom = Scaled(f.bottom, s.height) - 1;
            r.top = r.bottom - height;
        } else {
            r.bottom = r.top + height;
        }
    }
    (void)window;
    // Edges given the wrong way round keep the window's own size.
    if (r.right < r.left) r.right = r.left + (current.right - current.left);
    if (r.bottom < r.top) r.bottom = r.top + (current.bottom - current.top);
    // The kit grows a top-level window to its least size when it is put back: grown here first, so the
    // window is moved onto the screen at the size it will have.
    const UI_DISPLAY* d = Kit().display;
    const int leastWidth = d ? 10 * d->cellWidth - 1 : 0, leastHeight = d ? d->cellHeight + 8 - 1 : 0;
    r.right = std::max(r.right, r.left + leastWidth);
    r.bottom = std::max(r.bottom, r.top + leastHeight);
    // Never off the screen: moved back whole, never shrunk past the screen.
    const int width = std::clamp(r.right - r.left, 0, s.width - 1), height = std::clamp(r.bottom - r.top, 0, s.height - 1);
    r.left = std::clamp(r.left, 0, s.width - 1 - width);
    r.top = std::clamp(r.top, 0, s.height - 1 - height);
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

void ApplyRecord(UI_WINDOW_MANAGER* windows, UIW_WINDOW* window, bool minimized, const Fractions& f, const Fractions& icon,
                 Screen s, bool positionOnly)
{
    // Size events name their window: the kit passes one that names none to the current child.
    if (window->IsMinimized()) {
        UI_EVENT restore(UIEventCode::Restore);
        restore.data = static_cast<UI_WINDOW_OBJECT*>(window);
        window->HandleEvent(restore);
    }
    const UI_REGION region = RegionFor(*window, window->relativeRegion, f, s, positionOnly);
    windows->RemoveWindow(window);
    window->relativeRegion = region;
    if (window->minimizedIcon) {
        UI_REGION& ir = window->minimizedIcon->relativeRegion;
        const int w = ir.right - ir.left, h = ir.bottom - ir.top;
        ir.left = std::clamp(Scaled(icon.left, s.width), 0, std::max(s.width - 1 - w, 0));
        ir.top = std::clamp(Scaled(icon.top, s.height), 0, std::max(s.height - 1 - h, 0));
        ir.right = ir.left + w;
        ir.bottom = ir.top + h;
    }
    windows->AddWindow(window);
    if (minimized) {
        UI_EVENT minimize(UIEventCode::Minimize);
        minimize.data = static_cast<UI_WINDOW_OBJECT*>(window);
        window->HandleEvent(minimize);
    }
}
}  // namespace

namespace WindowScheme {

void Write(ByteWriter& w)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (windows) {
        ThreadSafe guard(GlobalUILock());
        const Screen s = ScreenSize();
        for (std::uint16_t id = 2; id <= 25; ++id)
            if (UIW_WINDOW* window = FirstWithId(windows, id)) WriteRecord(w, id, *window, s);
        std::uint16_t next = kFirstZoom;
        for (UIW_WINDOW* zoom : ByRank(windows, kFirstZoom, kLastZoom)) WriteRecord(w, next++, *zoom, s);
        next = kFirstForm;
        for (UIW_WINDOW* form : ByRank(windows, kFirstForm, kLastForm)) WriteRecord(w, next++, *form, s);
    }
    w.u16(0);
}

void Apply(ByteReader& r)
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    ThreadSafe guard(GlobalUILock());
    const Screen s = ScreenSize();
    while (r.Left() >= 2) {
        const std::uint16_t id = r.u16();
        if (id == 0 || r.Left() < kRecordBody) break;
        const bool minimized = r.u8() != 0;
        Fractions f{}, icon{};
        for (Fractions* x : {&f, &icon}) {
            x->left = r.f32();
            x->top = r.f32();
            x->right = r.f32();
            x->bottom = r.f32();
        }
        if (!r.ok()) break;
        UIW_WINDOW* window = nullptr;
        bool positionOnly = false;
        if (id >= 1 && id <= 25) {
            window = FirstWithId(windows, id);
            positionOnly = id != 2 && id != 10 && id != 13;
        } else if (id >= 26 && id < kFirstZoom) {
            window = FirstWithId(windows, id);
        } else if (id <= kLastZoom) {
            const std::vector<UIW_WINDOW*> zooms = ByRank(windows, kFirstZoom, kLastZoom);
            if (static_cast<std::size_t>(id - kFirstZoom) < zooms.size()) window = zooms[id - kFirstZoom];
        } else if (id >= kFirstForm && id <= kLastForm) {
            const std::vector<UIW_WINDOW*> forms = ByRank(windows, kFirstForm, kLastForm);
            if (static_cast<std::size_t>(id - kFirstForm) < forms.size()) window = forms[id - kFirstForm];
        }
        // Ids no window can have (10000-29999, above 65000) are skipped like absent windows.
        if (window) ApplyRecord(windows, window, minimized, f, icon, s, positionOnly);
    }
}

bool Save(const std::string& path)
{
    ByteWriter w;
    Write(w);
    std::ofstream out(plat::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(w.Data().data(), static_cast<std::streamsize>(w.Data().size()));
    return static_cast<bool>(out.flush());
}

bool Load(const std::string& path)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    if (!in) return false;
    // A scheme is a few hundred bytes; anything past 64 KiB is not one.
    std::string bytes(64 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    ByteReader r(bytes);
    Apply(r);
    return true;
}
}  // namespace WindowScheme

const std::string& WindowSchemePath() { return g_path; }
void SetWindowSchemePath(const std::string& path) { g_path = path; }

void ApplyWindowSchemeAfterLoad()
{
    if (!g_path.empty() && WindowSchemeEnabled()) WindowScheme::Load(g_path);
}

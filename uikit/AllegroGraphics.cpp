// The graphics library itself: the only file that sees its headers (its globals and key macros would
// otherwise reach the whole kit).
#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "uikit/AnimationFile.h"
#include "uikit/DisplayLoss.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/ShownPalette.h"
#include "platform/Paths.h"

/// A library bitmap and the write stamp of the pixels it shows: a sub-bitmap shares its root's, so a
/// write through either is seen on both.
struct GfxBitmap {
    BITMAP* bitmap = nullptr;
    GfxBitmap* root = this;
    std::atomic<std::uint64_t> written{0};
};

namespace {
std::atomic<std::uint64_t> g_lastWrite{0};

BITMAP* B(GfxBitmap* b)
{
    return b ? b->bitmap : nullptr;
}
const BITMAP* B(const GfxBitmap* b)
{
    return b ? b->bitmap : nullptr;
}
GfxBitmap* Wrapped(BITMAP* b, GfxBitmap* root)
{
    if (!b) return nullptr;
    auto* g = new GfxBitmap;
    g->bitmap = b;
    if (root) g->root = root;
    g->root->written = ++g_lastWrite;
    return g;
}
void Written(GfxBitmap* b)
{
    if (b) b->root->written = ++g_lastWrite;
}

/// The program's text font once glyphs were handed over (the library's own 8-pixel font before).
struct GlyphFont {
    FONT font{};
    FONT_MONO_DATA data{};
    std::vector<FONT_GLYPH*> glyphs;
    std::vector<unsigned char> storage;
};
GlyphFont* g_glyphFont = nullptr;

FONT* TextFont()
{
    return g_glyphFont ? &g_glyphFont->font : font;
}

/// The library starts once per process, in one form.
enum class Installed { None, Memory, Screen };
Installed g_installed = Installed::None;
std::mutex g_installLock;

/// Checked file name for the library, or empty when the file must not be played.
std::string PlayableFile(const std::string& file)
{
    AnimationFileInfo info;
    std::string error;
    const std::string native = plat::ToNativePath(file);
    if (!CheckAnimationFileAt(native, info, error)) return {};
    return native;
}

void ToLibraryPalette(const std::uint8_t* rgbx, PALETTE out)
{
    for (int i = 0; i < PAL_SIZE; ++i) {
        out[i].r = static_cast<unsigned char>(rgbx[4 * i] & 63);
        out[i].g = static_cast<unsigned char>(rgbx[4 * i + 1] & 63);
        out[i].b = static_cast<unsigned char>(rgbx[4 * i + 2] & 63);
        out[i].filler = rgbx[4 * i + 3];
    }
}
}  // namespace

// ---- drawing on memory bitmaps ----

GfxBitmap* AllegroGraphics::CreateBitmap(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    return Wrapped(create_bitmap_ex(8, width, height), nullptr);
}

GfxBitmap* AllegroGraphics::CreateSubBitmap(GfxBitmap* parent, int x, int y, int width, int height)
{
    if (!parent || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > B(parent)->w || y + height > B(parent)->h)
        return nullptr;
    return Wrapped(create_sub_bitmap(B(parent), x, y, width, height), parent->root);
}

void AllegroGraphics::DestroyBitmap(GfxBitmap* bitmap)
{
    if (!bitmap) return;
    destroy_bitmap(B(bitmap));
    delete bitmap;
}

std::uint64_t AllegroGraphics::WriteStamp(const GfxBitmap* bitmap) const
{
    return bitmap ? bitmap->root->written.load() : 0;
}

int AllegroGraphics::Width(const GfxBitmap* bitmap) const
{
    return bitmap ? B(bitmap)->w : 0;
}

int AllegroGraphics::Height(const GfxBitmap* bitmap) const
{
    return bitmap ? B(bitmap)->h : 0;
}

void AllegroGraphics::Clear(GfxBitmap* bitmap, int colour)
{
    if (!bitmap) return;
    clear_to_color(B(bitmap), colour);
    Written(bitmap);
}

void AllegroGraphics::SetClip(GfxBitmap* bitmap, int left, int top, int right, int bottom)
{
    set_clip_rect(B(bitmap), left, top, right, bottom);
}

int AllegroGraphics::GetPixel(const GfxBitmap* bitmap, int x, int y) const
{
    return getpixel(const_cast<BITMAP*>(B(bitmap)), x, y);
}

void AllegroGraphics::PutPixel(GfxBitmap* bitmap, int x, int y, int colour)
{
    putpixel(B(bitmap), x, y, colour);
    Written(bitmap);
}

void AllegroGraphics::SetDrawMode(GfxDrawMode mode, GfxBitmap* pattern)
{
    switch (mode) {
        case GfxDrawMode::Solid: drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0); break;
        case GfxDrawMode::Xor: drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0); break;
        case GfxDrawMode::MaskedPattern: drawing_mode(DRAW_MODE_MASKED_PATTERN, B(pattern), 0, 0); break;
    }
}

void AllegroGraphics::Line(GfxBitmap* b, int x1, int y1, int x2, int y2, int colour)
{
    line(B(b), x1, y1, x2, y2, colour);
    Written(b);
}

void AllegroGraphics::Rect(GfxBitmap* b, int left, int top, int right, int bottom, int colour)
{
    rect(B(b), left, top, right, bottom, colour);
    Written(b);
}

void AllegroGraphics::RectFill(GfxBitmap* b, int left, int top, int right, int bottom, int colour)
{
    rectfill(B(b), left, top, right, bottom, colour);
    Written(b);
}

void AllegroGraphics::Ellipse(GfxBitmap* b, int x, int y, int rx, int ry, int colour)
{
    ellipse(B(b), x, y, rx, ry, colour);
    Written(b);
}

void AllegroGraphics::Polygon(GfxBitmap* b, int count, const int* xy, int colour)
{
    if (count < 2) return;
    polygon(B(b), count, xy, colour);
    Written(b);
}

void AllegroGraphics::Text(GfxBitmap* b, const char* text, int x, int y, int colour)
{
    if (!g_glyphFont) {
        textout_ex(B(b), font, text, x, y, colour, -1);
        Written(b);
        return;
    }
    // Byte by byte: the program's text is one byte a character, whatever text format the library uses.
    FONT* f = &g_glyphFont->font;
    acquire_bitmap(B(b));
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        x += f->vtable->render_char(f, *c, colour, -1, B(b), x, y);
    release_bitmap(B(b));
    Written(b);
}

int AllegroGraphics::FontHeight() const
{
    return text_height(TextFont());
}

void UseTextGlyphs(const unsigned char* glyphs, int height)
{
    static GlyphFont built;
    static const unsigned char* builtFrom = nullptr;
    if (!glyphs || height <= 0 || (glyphs == builtFrom && g_glyphFont)) return;
    builtFrom = glyphs;
    const std::size_t stride = sizeof(FONT_GLYPH) + static_cast<std::size_t>(height);
    built.storage.assign(stride * 256, 0);
    built.glyphs.assign(256, nullptr);
    for (int c = 0; c < 256; ++c) {
        auto* g = reinterpret_cast<FONT_GLYPH*>(built.storage.data() + stride * static_cast<std::size_t>(c));
        g->w = 8;
        g->h = static_cast<short>(height);
        std::memcpy(g->dat, glyphs + c * height, static_cast<std::size_t>(height));
        built.glyphs[static_cast<std::size_t>(c)] = g;
    }
    built.data = FONT_MONO_DATA{0, 256, built.glyphs.data(), nullptr};
    built.font.data = &built.data;
    built.font.height = height;
    built.font.vtable = font_vtable_mono;
    g_glyphFont = &built;
}

void AllegroGraphics::Blit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height)
{
    blit(B(from), B(to), fromX, fromY, toX, toY, width, height);
    Written(to);
}

void AllegroGraphics::MaskedBlit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height)
{
    masked_blit(B(from), B(to), fromX, fromY, toX, toY, width, height);
    Written(to);
}

// ---- memory form ----

MemoryGraphics::MemoryGraphics()
{
    std::lock_guard guard(g_installLock);
    if (g_installed == Installed::None) {
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) throw std::runtime_error(allegro_error);
        g_installed = Installed::Memory;
    }
    set_color_depth(8);
}

MemoryGraphics::~MemoryGraphics()
{
    DestroyBitmap(m_screen);
}

bool MemoryGraphics::SetMode(int width, int height, bool)
{
    GfxBitmap* screen = CreateBitmap(width, height);
    if (!screen) {
        m_error = "Unable to create a memory screen";
        return false;
    }
    DestroyBitmap(m_screen);
    m_screen = screen;
    Clear(m_screen, 0);
    return true;
}

bool MemoryGraphics::SetSwitchMode(int mode)
{
    m_switchMode = mode;
    return true;
}

bool MemoryGraphics::SetDisplaySwitchCallback(void (*callback)())
{
    m_switchIn = callback;
    return true;
}

bool MemoryGraphics::SetCloseButtonCallback(void (*callback)())
{
    m_close = callback;
    return true;
}

void MemoryGraphics::SetPalette(const std::uint8_t* rgbx)
{
    std::memcpy(m_palette, rgbx, sizeof m_palette);
}

// Playback and decoding need the library's timer, which only the screen form installs.
int MemoryGraphics::PlayAnimation(const std::string&, GfxBitmap*, int (*)())
{
    return -1;
}

bool MemoryGraphics::ShowFirstFrame(const std::string&, GfxBitmap*, int, int, int, int)
{
    return false;
}

// ---- screen form ----

ScreenGraphics::ScreenGraphics()
{
    std::lock_guard guard(g_installLock);
    if (g_installed == Installed::Memory) throw std::runtime_error("graphics library already started without a screen");
    if (g_installed == Installed::None) {
        if (install_allegro(SYSTEM_AUTODETECT, &errno, std::atexit) != 0) throw std::runtime_error(allegro_error);
        install_timer();
        install_keyboard();
        install_mouse();
        WatchTheDisplay();
        g_installed = Installed::Screen;
    }
    set_color_depth(8);
}

ScreenGraphics::~ScreenGraphics()
{
    // Closes the window while the X server is still there (the library's own exit handler would run
    // after it may have gone).
    std::lock_guard guard(g_installLock);
    allegro_exit();
    g_installed = Installed::None;
}

bool ScreenGraphics::SetMode(int width, int height, bool windowed)
{
    set_color_depth(8);
    return set_gfx_mode(windowed ? GFX_AUTODETECT_WINDOWED : GFX_AUTODETECT, width, height, 0, 0) == 0;
}

std::string ScreenGraphics::LastError() const
{
    return allegro_error;
}

bool ScreenGraphics::SetSwitchMode(int mode)
{
    return set_display_switch_mode(mode) == 0;
}

bool ScreenGraphics::SetDisplaySwitchCallback(void (*callback)())
{
    return set_display_switch_callback(SWITCH_IN, callback) == 0;
}

bool ScreenGraphics::SetCloseButtonCallback(void (*callback)())
{
    return set_close_button_callback(callback) == 0;
}

void ScreenGraphics::SetTitle(const std::string& title)
{
    set_window_title(title.c_str());
}

bool ReadShownPalette(std::uint8_t* rgbx)
{
    std::lock_guard guard(g_installLock);
    if (g_installed != Installed::Screen || !screen) return false;
    PALETTE palette;
    get_palette(palette);
    for (int i = 0; i < PAL_SIZE; ++i) {
        rgbx[4 * i] = palette[i].r;
        rgbx[4 * i + 1] = palette[i].g;
        rgbx[4 * i + 2] = palette[i].b;
        rgbx[4 * i + 3] = palette[i].filler;
    }
    return true;
}

void ScreenGraphics::SetPalette(const std::uint8_t* rgbx)
{
    PALETTE palette;
    ToLibraryPalette(rgbx, palette);
    set_palette(palette);
}

GfxBitmap* ScreenGraphics::Screen()
{
    // One handle for the library's screen; a new mode's screen is a new write.
    static GfxBitmap shown;
    if (!screen) return nullptr;
    if (shown.bitmap != screen) {
        shown.bitmap = screen;
        Written(&shown);
    }
    return &shown;
}

void ScreenGraphics::AcquireScreen()
{
    acquire_screen();
}

void ScreenGraphics::ReleaseScreen()
{
    release_screen();
}

int ScreenGraphics::PlayAnimation(const std::string& file, GfxBitmap* target, int (*stop)())
{
    const std::string native = PlayableFile(file);
    if (native.empty() || !target) return -1;
    // Frames are written by the library itself: stamped on both sides of the playback.
    Written(target);
    // The player sets the file's own palette as it reads it; the rest of the screen is drawn in ours, so
    // the palette the screen showed comes back once the playback ends.
    PALETTE shown;
    get_palette(shown);
    const int played = play_fli(native.c_str(), B(target), 0, stop);
    set_palette(shown);
    Written(target);
    return played == FLI_OK ? 0 : -1;
}

bool ScreenGraphics::ShowFirstFrame(const std::string& file, GfxBitmap* target, int x, int y, int width, int height)
{
    const std::string native = PlayableFile(file);
    if (native.empty() || open_fli(native.c_str()) != FLI_OK) return false;
    const bool ok = next_fli_frame(0) == FLI_OK && fli_bitmap;
    if (ok) {
        blit(fli_bitmap, B(target), 0, 0, x, y, width, height);
        Written(target);
    }
    close_fli();
    return ok;
}

void ScreenGraphics::ClearKeys()
{
    clear_keybuf();
}

bool ScreenGraphics::KeyWaiting()
{
    return keypressed() != 0;
}

int ScreenGraphics::MouseButtons()
{
    return mouse_b;
}

void ScreenGraphics::PollMouse()
{
    // As the input source: polling an asynchronous driver would lose quick clicks from then on.
    if (mouse_needs_poll()) poll_mouse();
}

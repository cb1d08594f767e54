#pragma once
// The graphics library as the display sees it: 8-bit bitmaps, drawing, the visible screen, palette,
// window title and callbacks, animation playback. The display's creator chooses the form: the screen
// (a window or full screen through X) or memory (a memory bitmap stands for the visible screen, for
// headless runs). The library's own headers stay in the implementation.
#include <cstdint>
#include <memory>
#include <string>

/// A library bitmap (opaque).
struct GfxBitmap;

enum class GfxDrawMode : std::uint8_t { Solid = 0, Xor = 1, MaskedPattern = 2 };

class GraphicsLibrary {
public:
    virtual ~GraphicsLibrary() = default;

    // Mode and window.
    /// 8-bit mode of width x height, windowed or the library's automatic choice. False: see LastError.
    virtual bool SetMode(int width, int height, bool windowed) = 0;
    virtual std::string LastError() const = 0;
    /// Behaviour on switching away (3 keep running, 4 keep running and forget the screen).
    virtual bool SetSwitchMode(int mode) = 0;
    /// The callbacks run on the library's own thread.
    virtual bool SetDisplaySwitchCallback(void (*callback)()) = 0;
    virtual bool SetCloseButtonCallback(void (*callback)()) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    /// 256 entries of red, green, blue, spare; colours 0..63.
    virtual void SetPalette(const std::uint8_t* rgbx) = 0;
    /// The visible screen (null before a mode is set).
    virtual GfxBitmap* Screen() = 0;
    virtual void AcquireScreen() = 0;
    virtual void ReleaseScreen() = 0;

    // Bitmaps (8-bit).
    virtual GfxBitmap* CreateBitmap(int width, int height) = 0;
    /// Null when the area is not inside the parent.
    virtual GfxBitmap* CreateSubBitmap(GfxBitmap* parent, int x, int y, int width, int height) = 0;
    virtual void DestroyBitmap(GfxBitmap* bitmap) = 0;
    virtual int Width(const GfxBitmap* bitmap) const = 0;
    virtual int Height(const GfxBitmap* bitmap) const = 0;
    virtual void Clear(GfxBitmap* bitmap, int colour) = 0;
    virtual void SetClip(GfxBitmap* bitmap, int left, int top, int right, int bottom) = 0;
    virtual int GetPixel(const GfxBitmap* bitmap, int x, int y) const = 0;
    virtual void PutPixel(GfxBitmap* bitmap, int x, int y, int colour) = 0;
    /// When the pixels the bitmap shows were last written (through it, its parent or a sub-bitmap of
    /// theirs), on one clock that only grows; 0 for null. Every drawing call and a bitmap's making count.
    virtual std::uint64_t WriteStamp(const GfxBitmap* bitmap) const = 0;

    // Drawing, in the current drawing mode and within the bitmap's clip rectangle.
    virtual void SetDrawMode(GfxDrawMode mode, GfxBitmap* pattern) = 0;
    virtual void Line(GfxBitmap* b, int x1, int y1, int x2, int y2, int colour) = 0;
    virtual void Rect(GfxBitmap* b, int left, int top, int right, int bottom, int colour) = 0;
    virtual void RectFill(GfxBitmap* b, int left, int top, int right, int bottom, int colour) = 0;
    virtual void Ellipse(GfxBitmap* b, int x, int y, int rx, int ry, int colour) = 0;
    /// xy holds count pairs.
    virtual void Polygon(GfxBitmap* b, int count, const int* xy, int colour) = 0;
    /// Text in the library's default font, transparent background, cell top-left at (x, y).
    virtual void Text(GfxBitmap* b, const char* text, int x, int y, int colour) = 0;
    virtual int FontHeight() const = 0;
    virtual void Blit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height) = 0;
    /// As Blit, colour 0 transparent.
    virtual void MaskedBlit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height) = 0;

    // Animation and the input it watches.
    /// Plays an animation file once into the bitmap, asking stop() after every frame (non-zero stops).
    /// 0 played to the end, -1 stopped, missing or unreadable.
    virtual int PlayAnimation(const std::string& file, GfxBitmap* target, int (*stop)()) = 0;
    /// Decodes the first frame and copies width x height pixels of it to (x, y) of the target. False when
    /// the file cannot be read.
    virtual bool ShowFirstFrame(const std::string& file, GfxBitmap* target, int x, int y, int width, int height) = 0;
    virtual void ClearKeys() = 0;
    virtual bool KeyWaiting() = 0;
    virtual int MouseButtons() = 0;
    virtual void PollMouse() = 0;
};

/// The font Text draws with from now on, in both forms: 256 glyphs of 8 x height pixels, one byte a row,
/// the leftmost pixel in bit 7; glyph b draws byte b. Kept by reference (the table must outlive drawing).
void UseTextGlyphs(const unsigned char* glyphs, int height);

/// Drawing on library memory bitmaps, common to both forms.
class AllegroGraphics : public GraphicsLibrary {
public:
    GfxBitmap* CreateBitmap(int width, int height) override;
    GfxBitmap* CreateSubBitmap(GfxBitmap* parent, int x, int y, int width, int height) override;
    void DestroyBitmap(GfxBitmap* bitmap) override;
    int Width(const GfxBitmap* bitmap) const override;
    int Height(const GfxBitmap* bitmap) const override;
    void Clear(GfxBitmap* bitmap, int colour) override;
    void SetClip(GfxBitmap* bitmap, int left, int top, int right, int bottom) override;
    int GetPixel(const GfxBitmap* bitmap, int x, int y) const override;
    void PutPixel(GfxBitmap* bitmap, int x, int y, int colour) override;
    std::uint64_t WriteStamp(const GfxBitmap* bitmap) const override;
    void SetDrawMode(GfxDrawMode mode, GfxBitmap* pattern) override;
    void Line(GfxBitmap* b, int x1, int y1, int x2, int y2, int colour) override;
    void Rect(GfxBitmap* b, int left, int top, int right, int bottom, int colour) override;
    void RectFill(GfxBitmap* b, int left, int top, int right, int bottom, int colour) override;
    void Ellipse(GfxBitmap* b, int x, int y, int rx, int ry, int colour) override;
    void Polygon(GfxBitmap* b, int count, const int* xy, int colour) override;
    void Text(GfxBitmap* b, const char* text, int x, int y, int colour) override;
    int FontHeight() const override;
    void Blit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height) override;
    void MaskedBlit(GfxBitmap* from, GfxBitmap* to, int fromX, int fromY, int toX, int toY, int width, int height) override;
};

/// Memory form: install without a system driver; the "visible screen" is a memory bitmap of the mode's
/// size. Playback and first frames answer -1 (they need the library's timer); no keys, no mouse.
class MemoryGraphics : public AllegroGraphics {
public:
    MemoryGraphics();
    ~MemoryGraphics() override;
    bool SetMode(int width, int height, bool windowed) override;
    std::string LastError() const override { return m_error; }
    bool SetSwitchMode(int mode) override;
    bool SetDisplaySwitchCallback(void (*callback)()) override;
    bool SetCloseButtonCallback(void (*callback)()) override;
    void SetTitle(const std::string& title) override { m_title = title; }
    void SetPalette(const std::uint8_t* rgbx) override;
    GfxBitmap* Screen() override { return m_screen; }
    void AcquireScreen() override {}
    void ReleaseScreen() override {}
    int PlayAnimation(const std::string& file, GfxBitmap* target, int (*stop)()) override;
    bool ShowFirstFrame(const std::string& file, GfxBitmap* target, int x, int y, int width, int height) override;
    void ClearKeys() override {}
    bool KeyWaiting() override { return false; }
    int MouseButtons() override { return 0; }
    void PollMouse() override {}

    // What the display handed over, for tests.
    const std::string& Title() const { return m_title; }
    const std::uint8_t* Palette() const { return m_palette; }
    int SwitchMode() const { return m_switchMode; }
    void (*CloseButtonCallback() const)() { return m_close; }
    void (*DisplaySwitchCallback() const)() { return m_switchIn; }

protected:
    std::string m_error;

private:
    GfxBitmap* m_screen = nullptr;
    std::string m_title;
    std::uint8_t m_palette[1024] = {};
    int m_switchMode = 0;
    void (*m_close)() = nullptr;
    void (*m_switchIn)() = nullptr;
};

/// Screen form: a window (or full screen) through the X display named by DISPLAY. Installs the timer,
/// keyboard and mouse that playback watches. Throws std::runtime_error when the library cannot start.
/// Destroying it shuts the library down (every bitmap made through it goes with it).
class ScreenGraphics : public AllegroGraphics {
public:
    ScreenGraphics();
    ~ScreenGraphics() override;
    bool SetMode(int width, int height, bool windowed) override;
    std::string LastError() const override;
    bool SetSwitchMode(int mode) override;
    bool SetDisplaySwitchCallback(void (*callback)()) override;
    bool SetCloseButtonCallback(void (*callback)()) override;
    void SetTitle(const std::string& title) override;
    void SetPalette(const std::uint8_t* rgbx) override;
    GfxBitmap* Screen() override;
    void AcquireScreen() override;
    void ReleaseScreen() override;
    int PlayAnimation(const std::string& file, GfxBitmap* target, int (*stop)()) override;
    bool ShowFirstFrame(const std::string& file, GfxBitmap* target, int x, int y, int width, int height) override;
    void ClearKeys() override;
    bool KeyWaiting() override;
    int MouseButtons() override;
    void PollMouse() override;
};

#pragma once
// The base of everything the kit shows: identity (kinds, number, name), the region as passed and on the
// screen, three flag words, the parent, and the tables that turn raw input into logical codes and pick
// colours. Its event handler does the work every object shares; windows and widgets override it and
// call it for the common cases.
#include <cstdint>

#include "uikit/UIDisplay.h"
#include "uikit/UIEvent.h"
#include "uikit/UIList.h"

class UI_EVENT_MANAGER;
class UI_WINDOW_MANAGER;
class UIW_WINDOW;

/// Event map and hot-key map row; a table ends with kind -1.
struct UI_EVENT_MAP {
    std::int16_t kind;
    std::int32_t logicalValue;
    std::int32_t eventType;  ///< 10 keyboard, 30 mouse
    std::int32_t rawCode;
    std::int32_t modifiers;
};
struct UI_PALETTE_MAP {
    std::int16_t kind;
    std::int32_t stateMask;  ///< 0 matches any state
    UI_PALETTE palette;
};
/// Palette state bits.
enum : int { kPaletteActive = 0x01, kPaletteCurrent = 0x04, kPaletteSelected = 0x08, kPaletteNonSelectable = 0x10, kPaletteHotKey = 0x20 };

const UI_EVENT_MAP* KitEventMap();
const UI_EVENT_MAP* KitHotKeyMap();
const UI_PALETTE_MAP* KitPaletteMap();
/// Logical code of event: primary kind first, then the four fallback kinds by rank.
int MatchEventMap(const UI_EVENT_MAP* table, const UI_EVENT& event, int kind, const int fallback[4]);
const UI_PALETTE* MatchPaletteMap(const UI_PALETTE_MAP* table, int state, int kind, const int fallback[4]);

// Object flags.
enum : std::uint16_t {
    WOF_JUSTIFY_CENTER = 0x0001,
    WOF_JUSTIFY_RIGHT = 0x0002,
    WOF_BORDER = 0x0004,
    WOF_NO_ALLOCATE_DATA = 0x0008,
    WOF_VIEW_ONLY = 0x0010,
    WOF_SUPPORT_OBJECT = 0x0020,
    WOF_MINICELL = 0x0040,
    WOF_NON_FIELD_REGION = 0x0200,
    WOF_NON_SELECTABLE = 0x0400,
    WOF_AUTO_CLEAR = 0x0800,
};
// Advanced flags.
enum : std::uint16_t {
    WOAF_OUTSIDE_REGION = 0x0001,
    WOAF_NON_CURRENT = 0x0002,
    WOAF_TEMPORARY = 0x0004,
    WOAF_NO_DESTROY = 0x0010,
    WOAF_HOT_REGION = 0x0020,
    WOAF_NO_SIZE = 0x0040,
    WOAF_NO_MOVE = 0x0080,
    WOAF_MODAL = 0x0100,
    WOAF_LOCKED = 0x0200,
    /// The program's: a small window that stays in front of the map windows and leaves the keyboard to
    /// the window behind it (the status bar, the unit status board).
    WOAF_FLOATING = 0x0800,
    /// The program's: a window brought to the front stays behind the floating windows (the maps).
    WOAF_BELOW_FLOATING = 0x1000,
    WOAF_MDI_OBJECT = 0x4000,
};
// Status flags.
enum : std::uint16_t {
    WOS_GRAPHICS = 0x0001,
    WOS_CURRENT = 0x0002,
    WOS_SELECTED = 0x0008,
    WOS_MAXIMIZED = 0x0040,
    WOS_MINIMIZED = 0x0080,
    WOS_REDISPLAY = 0x0100,
    WOS_OWNERDRAW = 0x1000,
    WOS_NON_SELECTABLE_MOUSE = 0x2000,
    WOS_INTERNAL_ACTION = 0x4000,
    WOS_POINTER_OVER = 0x8000,
};
/// Hot keys of the window buttons and the "every hot key" marker.
constexpr int kHotKeyMaximize = 252, kHotKeyMinimize = 253, kHotKeySystem = 254, kHotKeyAll = 0xFF;

/// Requests 3 / 4 / 5 on a widget's own flag word: get (into data, or the word's address without data),
/// set the bits of *data, clear them.
template <class Word>
void* FlagWordRequest(int code, void* data, Word& word)
{
    if (code == 3) {
        if (!data) return &word;
        *static_cast<Word*>(data) = word;
    } else if (data) {
        const Word bits = *static_cast<Word*>(data);
        word = static_cast<Word>(code == 4 ? (word | bits) : (word & ~bits));
    }
    return data;
}

class UI_WINDOW_OBJECT;
using UI_CALLBACK = int (*)(UI_WINDOW_OBJECT* object, UI_EVENT& event, int code);

/// Where the kit finds its display, event manager and window manager; the window manager fills them.
struct UIKitServices {
    UI_DISPLAY* display = nullptr;
    UI_EVENT_MANAGER* eventManager = nullptr;
    UI_WINDOW_MANAGER* windowManager = nullptr;
    int screenIdCounter = 1;
};
UIKitServices& Kit();

class UI_WINDOW_OBJECT : public UI_ELEMENT {
public:
    UI_WINDOW_OBJECT(int left, int top, int width, int height, std::uint16_t objectFlags = 0, std::uint16_t advancedFlags = 0);
    ~UI_WINDOW_OBJECT() override;

    void* Request(int code, void* data, int kind) override;
    virtual int HandleEvent(UI_EVENT& event);
    virtual int Validate(int /*processError*/) { return 0; }
    virtual int Draw(const UI_EVENT& /*event*/, int /*code*/) { return 0; }
    /// Sets object's screenRegion from object's relativeRegion (objects without a parent pass themselves).
    virtual void ComputeRegion(UI_WINDOW_OBJECT& object);

    int MapLogicalEvent(int kind, const UI_EVENT& event);
    const UI_PALETTE* LookupPalette(int paletteId, int code);
    void ConvertRegion(UI_REGION& region, bool noSpacing);
    int CallUserFunction(UI_EVENT& event, int code);
    /// Replaces '~' with '&' in place; the lower-case character after the first single '&', else 0.
    static int ExtractHotKey(char* text);
    /// The move or size loop (windows, and any object the program hands it).
    static void TrackMoveSize(UI_EVENT& event, UI_WINDOW_OBJECT& object);

    void DrawBorder(int code, UI_REGION& region, int screenId);
    void DrawShadow(int screenId, UI_REGION& region, int depth, bool fill, int code);
    void DrawTextInRegion(const UI_REGION& region, int screenId, const char* text, const UI_PALETTE* palette, bool fill, int code);

    bool HasKind(int kind) const;
    static bool HasKindId(int kind, const UI_WINDOW_OBJECT* object) { return object && object->HasKind(kind); }
    bool IsCurrent() const { return statusFlags & WOS_CURRENT; }
    bool IsSelectable() const { return !(objectFlags & WOF_NON_SELECTABLE); }
    bool Contains(int x, int y) const
    {
        return x >= screenRegion.left && x <= screenRegion.right && y >= screenRegion.top && y <= screenRegion.bottom;
    }
    void SetName(const char* text);
    void SetKinds(std::initializer_list<int> kinds);

    const UI_EVENT_MAP* eventMapTable = nullptr;
    const UI_EVENT_MAP* hotKeyTable = nullptr;
    const UI_PALETTE_MAP* paletteTable = nullptr;
    int screenId = 0;
    std::uint16_t objectFlags = 0, advancedFlags = 0, statusFlags = 0;
    UI_REGION screenRegion{};
    UI_REGION relativeRegion{};
    UIW_WINDOW* parent = nullptr;
    int helpId = 0;
    std::uint16_t programWindowFlags = 0;
    std::uint16_t windowId = 0;
    UI_WINDOW_OBJECT* previousCurrent = nullptr;
    UI_CALLBACK callback = nullptr;
    std::int16_t searchKind = 18;
    std::uint16_t numberId = 0;
    char name[32] = {};
    std::int16_t kindList[5] = {18, 18, 18, 18, 18};
    int hotKey = 0;
    int fontId = 1;
    const UI_PALETTE* lastPalette = nullptr;
    UI_REGION clipRegion{};
    /// Free for the object's owner; the combo box keeps its list here.
    void* userPointer = nullptr;

    /// The kit-wide status word new objects start with.
    static inline std::uint16_t defaultStatus = 0;

protected:
    /// The common handling of focus and redraw events (-13, -202, -203, -204).
    int RedrawStep(UI_EVENT& event, int code);
    UI_DISPLAY* Display() const { return Kit().display; }
};

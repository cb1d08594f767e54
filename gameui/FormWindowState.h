#pragma once
// What a formation window knows apart from its drawing: the group it shows, its flags, the axis that
// axis edits apply to, the range rings, when it last drew, and the record the interface section keeps
// of it. The map window built on it draws from this and turns mouse work into the calls below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

class StationRecord;

// Window ids of formation windows: a program-wide counter from 30000 that the interface loader sets
// back before it restores the saved windows. Used on the UI thread only.
constexpr std::uint16_t kFirstFormWindowId = 30000;
/// Hands out the next id; past 65535 it starts again at 30000 rather than wrapping into other windows' ids.
std::uint16_t TakeFormWindowId();
/// The id the next window will get.
std::uint16_t NextFormWindowId();
/// Back to 30000 (the interface loader, before it reads the saved windows).
void ResetFormWindowIds();
/// A restored window was saved with `savedId`: the counter becomes at least savedId + 1.
void NoteRestoredFormWindowId(std::uint16_t savedId);

/// The interface's two screen-scale numbers and the screen the rectangles are clamped to when read.
/// Rectangles are stored as value * a / b and read back as stored * b / a.
struct WindowScale {
    std::int32_t a = 100, b = 100;
    std::int32_t screenWidth = 640, screenHeight = 480;
    /// a = 64000 / width (at least 1), b = 100.
    static WindowScale ForScreen(std::int32_t width, std::int32_t height);
};

struct WindowRect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};

class FormWindowState {
public:
    // Display flags: what the formation drawing shows.
    static constexpr std::uint16_t kShowRings = 0x1, kShowEdgeTicks = 0x2, kShowAxes = 0x4, kShowAxisEdges = 0x8,
                                   kShowAlways = 0x10, kShowSelectedSector = 0x20;
    /// Station sectors of kinds 2..9: bit 0x40 << (kind - 2).
    static constexpr std::uint16_t StationKindBit(int kind) { return static_cast<std::uint16_t>(0x40u << (kind - 2)); }
    static constexpr std::uint16_t kInitialDisplayFlags = 0x3F;
    // Window flags: how units outside the group are shown (neither bit: not at all).
    static constexpr std::uint32_t kNonGroupIndividual = 0x1000, kNonGroupGrouped = 0x2000;
    static constexpr std::uint32_t kPreferenceKeptWindowBits = 0xFE01FF80;
    static constexpr std::size_t kRingSlots = 4;
    static constexpr std::uint32_t kRedrawInterval_s = 15;
    /// Half-width limits of an axis dragged by its edge: 5 and 60 degrees in angle units.
    static constexpr std::int32_t kMinAxisHalfWidth = 1228800, kMaxAxisHalfWidth = 14745600;
    static constexpr std::uint16_t kAxisCount = 3;
    /// Text ids: the window title's, and the icon failure report's.
    static constexpr std::uint32_t kTitleText = 8061039, kIconFailedText = 8061040;

    /// A record holder with no id yet (the id is taken by the window constructor below).
    FormWindowState() = default;
    /// A new window on `groupId`: takes the next window id; clears the global selection when it is the group.
    FormWindowState(std::uint16_t groupId, std::uint32_t windowFlags, std::uint32_t mapFlags);

    /// Title text 8061039 followed by the window's number (id - 29999).
    std::string DefaultTitle() const;

    // Non-group display mode: 0x1000 -> 0x2000 -> neither -> 0x1000; the message of the new mode is
    // posted to the message log and returned. The window redraws itself whole afterwards.
    std::string ToggleGroupDisplay();

    // Preferences dialog: 21 check items (window flags 0x1, 0x2; display flags 0x1 ... 0x200; map flags
    // 0x4, 0x1, 0x2, 0x10, 0x8, 0x20; display flags 0x400 ... 0x2000).
    static constexpr std::size_t kPreferenceItems = 21;
    using PreferenceTicks = std::array<bool, kPreferenceItems>;
    /// The ticks the dialog opens with.
    PreferenceTicks CurrentPreferences() const;
    /// OK: window flags keep 0xFE01FF80 (the non-group mode among them) and take 0x1, 0x2 from the ticks;
    /// display flags are 0xFFFF less every blank item's bit; map flags are exactly the ticked map items.
    void ApplyPreferences(const PreferenceTicks& ticks);

    // Range rings (1/4096 nm; 0 = free slot).
    /// Into the first free slot; false when all four are used (or the range is 0).
    bool StoreRangeRing(std::uint32_t range);
    /// Takes a ring out of its slot (it is being dragged); its range, 0 for a free or missing slot.
    std::uint32_t TakeRangeRing(std::size_t slot);

    // Axis edits by dragging, in angle units (88473600 to the circle).
    /// Dragging the current axis's arc: the new axis bearing is the middle of the arc's two ends.
    static std::int32_t AxisBearingFromArc(std::int32_t end1, std::int32_t end2);
    /// Dragging an edge of the arc: the angle between the axis bearing and the bearing from the group to
    /// the pointer, folded to at most 180 degrees and clamped to 5..60 degrees.
    static std::int32_t AxisHalfWidthFromEdge(std::int32_t axisBearing, std::int32_t pointerBearing);

    /// A pick of a unit: the current axis becomes its station's axis in the shown group (an index that
    /// names no axis gives 0); nothing changes for a unit without a station there. True when it has one.
    bool PickUnit(std::uint16_t unitId);
    static std::uint16_t AxisOfStation(const StationRecord& station);

    /// An update at game time now_s draws unless the last one was less than 15 s before (forced updates
    /// and the global redraw flag always draw). True when it draws; the time is then kept.
    bool BeginUpdate(std::uint32_t now_s, bool forced, bool globalRedraw = false);

    // The saved record (little-endian): u16 id, 4 x s16 window, u8 minimised, 4 x s16 icon, 4 x i32 world
    // view, 4 x i32 screen view, u16 group, u8 flag byte, u32 window flags, u16 + title, u16 ring count,
    // count x u32 rings, u16 display flags, u16 current axis.
    void Write(ByteWriter& w, const WindowScale& scale) const;
    /// Everything after the id (the loader has read it). Rectangles are clamped to the screen; a ring count
    /// over 4 keeps four and skips the rest; a current axis above 2 reads as 0.
    bool ReadBody(ByteReader& r, const WindowScale& scale);

    std::uint16_t windowId = 0;
    std::uint16_t groupId = 0;
    std::uint32_t windowFlags = 0;  ///< the map window's; 0x1000 / 0x2000 the non-group mode, 0x1 / 0x2 preferences
    std::uint32_t mapFlags = 0;     ///< map content (preference items 12 to 17)
    std::uint16_t displayFlags = kInitialDisplayFlags;
    std::uint16_t currentAxis = 0;  ///< 0..2: the group axis that axis edits apply to
    std::array<std::uint32_t, kRingSlots> rangeRings{};
    std::uint32_t lastUpdate_s = 0;  ///< game time of the last drawing; not saved

    // Kept for the map window and the saved record.
    WindowRect window;  ///< the normal (not minimised) rectangle, pixels
    std::uint8_t minimised = 0;  ///< 1: shown as its icon
    WindowRect icon;
    std::array<std::int32_t, 4> worldView{};   ///< latitude and longitude of two corners
    std::array<std::int32_t, 4> screenView{};  ///< pixels
    std::uint8_t windowFlagByte = 0;  ///< the map window's extra flag byte
    std::string title;  ///< empty: the window keeps its default title
};

/// The open formation windows. Until the map window they live in exists they are their records only: a
/// loaded game's windows are kept here and saved again with the game.
std::vector<FormWindowState>& OpenFormWindows();
/// Closes them all (the game's windows close with the session).
void CloseFormWindows();

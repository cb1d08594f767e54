/*
 * Keeps the records behind the formation windows: their ids, display and map options, range rings,
 * current axis and saved form. Open records sit in one shared list, while a separate atomic
 * counter hands out ids, so a new record draws its id as it is constructed. Preferences pass
 * through a single table that ties each dialog tick to a flag bit, read in one direction and
 * applied in the other. Write and ReadBody must stay in step field by field, with pixel values
 * scaled so that a window still fits a screen of another size.
 */
#include "gameui/FormWindowState.h"

#include <atomic>

#include <algorithm>
#include <limits>
#include <utility>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationRecord.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"

namespace {
// Games a server hosts read their interface sections on their own threads.
std::atomic<std::uint16_t> g_nextId{kFirstFormWindowId};
// OpenFormWindows hands this vector out by reference, so adding or erasing records can invalidate
// pointers to the records in it.
std::vector<FormWindowState> g_open;

enum class PrefTarget : std::uint8_t { Window, Display, Map };
struct PrefItem {
    PrefTarget target;
    std::uint32_t bit;
};
// The position in this table is the index in PreferenceTicks: tick 0 is window bit 0x1, tick 11 is
// map bit 0x4. Reordering rows changes which option a tick controls.
constexpr std::array<PrefItem, FormWindowState::kPreferenceItems> kPrefItems{{
    {PrefTarget::Window, 0x1}, {PrefTarget::Window, 0x2},
    {PrefTarget::Display, 0x1}, {PrefTarget::Display, 0x2}, {PrefTarget::Display, 0x4}, {PrefTarget::Display, 0x8},
    {PrefTarget::Display, 0x20}, {PrefTarget::Display, 0x40}, {PrefTarget::Display, 0x80}, {PrefTarget::Display, 0x100},
    {PrefTarget::Display, 0x200},
    {PrefTarget::Map, 0x4}, {PrefTarget::Map, 0x1}, {PrefTarget::Map, 0x2}, {PrefTarget::Map, 0x10}, {PrefTarget::Map, 0x8},
    {PrefTarget::Map, 0x20},
    {PrefTarget::Display, 0x400}, {PrefTarget::Display, 0x800}, {PrefTarget::Display, 0x1000}, {PrefTarget::Display, 0x2000},
}};

template <typename T>
T Saturate(std::int64_t v)
{
    // The clamp is done in 64 bits before narrowing, so 40000 stored as 16 bits becomes 32767
    // instead of wrapping to a negative number.
    return static_cast<T>(std::clamp<std::int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Integer division truncates, so a round trip may lose a pixel or two: with a = 33 and b = 100,
// 1920 is stored as 633 and comes back as 1918.
std::int64_t ToStored(std::int64_t v, const WindowScale& s) { return v * s.a / s.b; }
std::int64_t FromStored(std::int64_t v, const WindowScale& s) { return v * s.b / s.a; }

void WriteRect(ByteWriter& w, const WindowRect& rect, const WindowScale& s)
{
    for (std::int32_t v : {rect.left, rect.top, rect.width, rect.height}) w.i16(Saturate<std::int16_t>(ToStored(v, s)));
}

/// Scaled back, then kept on the screen: no larger than it, no part off it.
WindowRect ReadRect(ByteReader& r, const WindowScale& s)
{
    std::array<std::int32_t, 4> v{};
    for (auto& x : v) x = static_cast<std::int32_t>(FromStored(r.i16(), s));
    WindowRect rect;
    rect.width = std::clamp(v[2], 0, s.screenWidth);
    // Size is limited before position because the highest allowed left and top depend on it. On a
    // screen 1024 wide, a window of width 300 saved at left 900 moves to 724.
    rect.height = std::clamp(v[3], 0, s.screenHeight);
    rect.left = std::clamp(v[0], 0, s.screenWidth - rect.width);
    rect.top = std::clamp(v[1], 0, s.screenHeight - rect.height);
    return rect;
}

std::int32_t NormalBearing(std::int64_t b)
{
    // The remainder keeps the sign of b, so a negative bearing needs one full turn added to land
    // in 0 to kFullCircle - 1.
    b %= kFullCircle;
    if (b < 0) b += kFullCircle;
    return static_cast<std::int32_t>(b);
}
}  // namespace

std::uint16_t TakeFormWindowId()
{
    std::uint16_t id = g_nextId.load();
    // A failed exchange reloads id with the counter's current value, so two threads cannot take
    // the same step of the counter. After 65535 it goes back to the first id.
    while (!g_nextId.compare_exchange_weak(
        id, id == std::numeric_limits<std::uint16_t>::max() ? kFirstFormWindowId : static_cast<std::uint16_t>(id + 1))) {
    }
    return id;
}
std::uint16_t NextFormWindowId() { return g_nextId; }
void ResetFormWindowIds() { g_nextId = kFirstFormWindowId; }
void NoteRestoredFormWindowId(std::uint16_t savedId)
{
    // Restored windows take fresh ids, so an id at the very top need not move the counter (it would wrap).
    if (savedId >= std::numeric_limits<std::uint16_t>::max()) return;
    // The counter is only ever raised here. A saved id below it changes nothing; one equal to or
    // above it moves the counter to savedId + 1, and a failed exchange rechecks against the fresh
    // value.
    std::uint16_t next = g_nextId.load();
    while (savedId >= next && !g_nextId.compare_exchange_weak(next, static_cast<std::uint16_t>(savedId + 1))) {
    }
}

std::vector<FormWindowState>& OpenFormWindows() { return g_open; }
void CloseFormWindows() { g_open.clear(); }

WindowScale WindowScale::ForScreen(std::int32_t width, std::int32_t height)
{
    WindowScale s;
    // Both sizes are at least 1, which avoids a division by zero below, and a is at least 1
    // because FromStored divides by it. A screen 1280 wide gives a = 50, so 300 pixels are stored
    // as 150.
    s.screenWidth = std::max(width, 1);
    s.screenHeight = std::max(height, 1);
    s.a = std::max(64000 / s.screenWidth, 1);
    s.b = 100;
    return s;
}

FormWindowState::FormWindowState(std::uint16_t group, std::uint32_t wflags, std::uint32_t mflags)
    : windowId(TakeFormWindowId()), groupId(group), windowFlags(wflags), mapFlags(mflags)
{
    // Opening a window on the group that is currently selected clears that selection.
    if (group != 0 && SelectedUnitId() == group) SetSelectedUnitId(0);
}

std::string FormWindowState::DefaultTitle() const
{
    // Numbers start at 1 for the first id, since one less than that id is subtracted.
    return ResourceLoader::Load(kTitleText) + std::to_string(static_cast<int>(windowId) - (kFirstFormWindowId - 1));
}

std::string FormWindowState::ToggleGroupDisplay()
{
    std::string text;
    // The cycle runs individual, grouped, hidden and back to individual, leaving the other window
    // flags alone. If both bits are set, individual wins and grouped comes next.
    const std::uint32_t rest = windowFlags & ~(kNonGroupIndividual | kNonGroupGrouped);
    if (windowFlags & kNonGroupIndividual) {
        windowFlags = rest | kNonGroupGrouped;
        text = "Showing Non-Group units grouped";
    } else if (windowFlags & kNonGroupGrouped) {
        windowFlags = rest;
        text = "Not Showing Non-Group units";
    } else {
        windowFlags = rest | kNonGroupIndividual;
        text = "Showing Non-Group units individually";
    }
    PostGameMessage(text);
    return text;
}

FormWindowState::PreferenceTicks FormWindowState::CurrentPreferences() const
{
    PreferenceTicks ticks{};
    for (std::size_t i = 0; i < kPrefItems.size(); ++i) {
        const PrefItem& item = kPrefItems[i];
        const std::uint32_t flags = item.target == PrefTarget::Window ? windowFlags
                                    : item.target == PrefTarget::Map  ? mapFlags
                                                                      : displayFlags;
        ticks[i] = (flags & item.bit) != 0;
    }
    return ticks;
}

void FormWindowState::ApplyPreferences(const PreferenceTicks& ticks)
{
    // The three flag words start differently. Window keeps its preserved bits and gains ticked
    // ones, display starts full and loses unticked ones, and map starts empty, so a map bit absent
    // from the table is cleared and a display bit absent from it is set.
    std::uint32_t window = windowFlags & kPreferenceKeptWindowBits;
    std::uint32_t display = 0xFFFF;
    std::uint32_t map = 0;
    for (std::size_t i = 0; i < kPrefItems.size(); ++i) {
        const PrefItem& item = kPrefItems[i];
        switch (item.target) {
        case PrefTarget::Window: if (ticks[i]) window |= item.bit; break;
        case PrefTarget::Display: if (!ticks[i]) display &= ~item.bit; break;
        case PrefTarget::Map: if (ticks[i]) map |= item.bit; break;
        }
    }
    windowFlags = window;
    displayFlags = static_cast<std::uint16_t>(display);
    mapFlags = map;
}

bool FormWindowState::StoreRangeRing(std::uint32_t range)
{
    // Zero marks a free slot, so it cannot be stored as a range. The first free slot is used, and
    // false means nothing was stored, also when all slots are taken.
    if (range == 0) return false;
    for (auto& slot : rangeRings) {
        if (slot == 0) {
            slot = range;
            return true;
        }
    }
    return false;
}

std::uint32_t FormWindowState::TakeRangeRing(std::size_t slot)
{
    if (slot >= rangeRings.size()) return 0;
    // Taking a ring frees its slot for the next StoreRangeRing; an empty slot gives 0, as does an
    // index out of range.
    return std::exchange(rangeRings[slot], 0u);
}

std::int32_t FormWindowState::AxisBearingFromArc(std::int32_t end1, std::int32_t end2)
{
    // Along the shorter way from one end to the other: an arc is at most 120 degrees wide.
    std::int64_t d = NormalBearing(static_cast<std::int64_t>(end2) - end1);
    // For ends at 350 and 10 degrees, d is 20 and the middle is 0. With the ends swapped, d is
    // 340, becomes -20, and the middle is again 0.
    if (d > kFullCircle / 2) d -= kFullCircle;
    return NormalBearing(static_cast<std::int64_t>(end1) + d / 2);
}

std::int32_t FormWindowState::AxisHalfWidthFromEdge(std::int32_t axisBearing, std::int32_t pointerBearing)
{
    return std::clamp(CircularBearingDifference(axisBearing, pointerBearing), kMinAxisHalfWidth, kMaxAxisHalfWidth);
}

std::uint16_t FormWindowState::AxisOfStation(const StationRecord& station)
{
    const std::uint16_t axis = station.axisIndex;
    // An axis index outside the table falls back to axis 0, so the result can be used as an index.
    return axis < kAxisCount ? axis : 0;
}

bool FormWindowState::PickUnit(std::uint16_t unitId)
{
    Group* group = FindGroup(groupId);
    const StationRecord* station = group ? group->FindMemberStation(unitId) : nullptr;
    // A unit without a station in this group leaves the current axis as it was.
    if (!station) return false;
    currentAxis = AxisOfStation(*station);
    return true;
}

bool FormWindowState::BeginUpdate(std::uint32_t now_s, bool forced, bool globalRedraw)
{
    // A clock earlier than the last update, as after loading an older game, counts as due. The
    // time is recorded only when the update goes ahead, so refused calls do not postpone the next
    // one.
    if (!forced && !globalRedraw && now_s >= lastUpdate_s && now_s - lastUpdate_s < kRedrawInterval_s) return false;
    lastUpdate_s = now_s;
    return true;
}

void FormWindowState::Write(ByteWriter& w, const WindowScale& s) const
{
    // The id comes first and ReadBody does not read it, so the caller has to consume it before
    // calling ReadBody.
    w.u16(windowId);
    WriteRect(w, window, s);
    w.u8(minimised);
    WriteRect(w, icon, s);
    // The world view is written unscaled, unlike the screen view, which goes through the same
    // scale as the window rectangles.
    for (std::int32_t v : worldView) w.i32(v);
    for (std::int32_t v : screenView) w.i32(Saturate<std::int32_t>(ToStored(v, s)));
    w.u16(groupId);
    w.u8(windowFlagByte);
    w.u32(windowFlags);
    w.str16(title);
    w.u16(static_cast<std::uint16_t>(rangeRings.size()));
    for (std::uint32_t ring : rangeRings) w.u32(ring);
    w.u16(displayFlags);
    w.u16(currentAxis);
}

bool FormWindowState::ReadBody(ByteReader& r, const WindowScale& s)
{
    const WindowRect win = ReadRect(r, s);
    const std::uint8_t mini = r.u8();
    const WindowRect ic = ReadRect(r, s);
    // Everything is read into locals and copied to the record only after the reader reports
    // success, so a failed read leaves the record unchanged.
    std::array<std::int32_t, 4> world{}, screen{};
    for (auto& v : world) v = r.i32();
    for (auto& v : screen) v = Saturate<std::int32_t>(FromStored(r.i32(), s));
    const std::uint16_t group = r.u16();
    const std::uint8_t flagByte = r.u8();
    const std::uint32_t flags = r.u32();
    std::string text = r.str16();
    const std::uint16_t count = r.u16();
    if (!r.CheckCount(count, 4, "formation window range rings")) return false;
    std::array<std::uint32_t, kRingSlots> rings{};
    // Surplus rings are still read, to keep the following fields aligned; missing ones stay 0,
    // which means a free slot.
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint32_t ring = r.u32();
        if (i < rings.size()) rings[i] = ring;  // the writer never stores more than four
    }
    const std::uint16_t display = r.u16();
    const std::uint16_t axis = r.u16();
    if (!r.ok()) return false;
    window = win;
    minimised = mini;
    icon = ic;
    worldView = world;
    screenView = screen;
    groupId = group;
    windowFlagByte = flagByte;
    windowFlags = flags;
    title = std::move(text);
    rangeRings = rings;
    displayFlags = display;
    currentAxis = axis < kAxisCount ? axis : 0;
    return true;
}

/*
 * Writes a map window's placement and view to a byte stream and reads them back. Write scales
 * pixel values to the stored screen size; ReadBody reverses that and fits the window and its icon
 * to the present screen. Both go through the fields in the same order, so a change to one needs
 * the same change in the other.
 */
#include "gameui/MapWindowRecord.h"

#include <algorithm>
#include <limits>

namespace {
// Integer division loses the remainder: with a = 640 and b = 1280, 101 is stored as 50 and comes
// back as 100. The 64-bit type keeps the product from overflowing.
std::int64_t ToStored(std::int64_t v, const WindowScale& s) { return v * s.a / s.b; }
std::int64_t FromStored(std::int64_t v, const WindowScale& s) { return s.a ? v * s.b / s.a : v; }
std::uint16_t U16(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }
std::int32_t I32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Left and top scaled back, kept on the screen: a window past the right or bottom edge moves in.
WindowRect Placed(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, const WindowScale& s,
                  int cellHeight)
{
    // With a cell height of 20 nothing is placed above row 18. On a screen 1024 wide, a window at
    // 900 with width 300 moves to 724.
    const std::int32_t minTop = std::max(cellHeight - 2, 0);
    WindowRect r;
    r.width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, s.screenWidth));
    r.height = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, std::max(s.screenHeight - minTop, 0)));
    r.left = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, s.screenWidth - r.width));
    r.top = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, minTop, std::max(s.screenHeight - r.height, minTop)));
    return r;
}
}  // namespace

void MapWindowRecord::Write(ByteWriter& w, const WindowScale& s) const
{
    w.u16(id);
    const std::int64_t left = ToStored(window.left, s), top = ToStored(window.top, s);
    w.u16(U16(left));
    w.u16(U16(top));
    // The size is the difference of the scaled edges, so rounding doesn't shift the right edge. At
    // half scale, left 101 and width 101 give 50 and 101 - 50 = 51, where halving the width alone
    // would give 50.
    w.u16(U16(ToStored(std::int64_t{window.left} + window.width, s) - left));
    w.u16(U16(ToStored(std::int64_t{window.top} + window.height, s) - top));
    w.u8(minimised ? 1 : 0);
    w.u16(U16(ToStored(icon.left, s)));
    w.u16(U16(ToStored(icon.top, s)));
    w.u16(U16(icon.width));
    w.u16(U16(icon.height));
    for (std::int32_t v : world) w.i32(v);
    for (std::int32_t v : screen) w.i32(I32(ToStored(v, s)));
    w.u8(follow ? 1 : 0);
    if (follow) w.u16(followedUnit);
    w.u8(lineInterval);
    w.u32(displayFlags);
    w.u32(unitLayerValue);
    w.str16(title.substr(0, 255));
}

bool MapWindowRecord::ReadBody(ByteReader& r, const WindowScale& s, int cellHeight)
{
    // Each declarator is complete before the next one starts, so these reads run from left to
    // right in stream order.
    const std::int64_t left = FromStored(r.u16(), s), top = FromStored(r.u16(), s);
    const std::int64_t width = FromStored(r.u16(), s), height = FromStored(r.u16(), s);
    const std::uint8_t mini = r.u8();
    const std::int64_t iconLeft = FromStored(r.u16(), s), iconTop = FromStored(r.u16(), s);
    const std::uint16_t iconWidth = r.u16(), iconHeight = r.u16();
    std::array<std::int32_t, 4> w{}, sc{};
    for (auto& v : w) v = r.i32();
    for (auto& v : sc) v = I32(FromStored(r.i32(), s));
    const std::uint8_t followFlag = r.u8();
    const std::uint16_t followed = followFlag ? r.u16() : 0;
    const std::uint8_t interval = r.u8();
    const std::uint32_t flags = r.u32();
    const std::uint32_t layer = r.u32();
    std::string text = r.str16();
    // Everything was read into locals, so a short record leaves the object as it was.
    if (!r.ok()) return false;
    window = Placed(left, top, width, height, s, cellHeight);
    minimised = mini != 0;
    icon = Placed(iconLeft, iconTop, iconWidth, iconHeight, s, cellHeight);
    world = w;
    screen = sc;
    follow = followFlag != 0;
    followedUnit = followed;
    lineInterval = interval;
    displayFlags = flags;
    unitLayerValue = layer;
    title = std::move(text);
    return true;
}

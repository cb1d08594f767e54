#pragma once
// The record of a map window (the main map, id 10; zoom maps, 1000-9999) in the interface section of
// scenarios and saved games and in window schemes: placement and icon scaled to a 640-pixel-wide
// screen, the world and screen rectangles, following, the grid interval, the display flags, the
// unit-layer value and the title.
#include <array>
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/FormWindowState.h"

struct MapWindowRecord {
    std::uint16_t id = 0;
    WindowRect window;  ///< pixels; the restore region of a minimised window
    bool minimised = false;
    WindowRect icon;
    std::array<std::int32_t, 4> world{};   ///< x1, y1, x2, y2 in map-plane units
    std::array<std::int32_t, 4> screen{};  ///< left, top, right, bottom in pixels
    bool follow = false;
    std::uint16_t followedUnit = 0;  ///< stored only with the follow flag
    std::uint8_t lineInterval = 0;
    std::uint32_t displayFlags = 0;
    std::uint32_t unitLayerValue = 0;
    std::string title;  ///< at most 255 characters

    /// The id, then the record.
    void Write(ByteWriter& w, const WindowScale& scale) const;
    /// The record after its id. Placements are kept on the screen (not above `cellHeight` - 2); a title
    /// longer than the bytes left fails the reader. False: nothing taken.
    bool ReadBody(ByteReader& r, const WindowScale& scale, int cellHeight);
};

/// Map window records are those of the main map and the zoom maps.
inline bool IsMapWindowRecordId(std::uint16_t id) { return id == 10 || (id >= 1000 && id <= 9999); }

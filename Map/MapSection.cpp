/*
 * Writes a map section in fixed order: names, boundaries, projection, ice selector, tile list,
 * grid. Names and grid are checked before the first byte goes out, so those failures leave no
 * partial section.
 */
#include "Map/MapSection.h"

#include "Map/TerrainGrid.h"

bool WriteMapSection(ByteWriter& w, const MapSectionFields& s) {
    for (const std::string* name : {&s.coastName, &s.countryName, &s.iceName}) {
        if (name->size() > 8 || name->find('\0') != std::string::npos) {
            w.Fail("map section: tile file name \"" + *name + "\" is not a base name of at most 8 characters");
            return false;
        }
    }
    if (!s.grid) {
        w.Fail("map section: no terrain grid");
        return false;
    }
    for (const std::string* name : {&s.coastName, &s.countryName, &s.iceName}) {
        // The length byte counts the closing zero: a five-letter name is written as 6, its
        // letters, then 0.
        w.u8(static_cast<std::uint8_t>(name->size() + 1));
        w.bytes(*name);
        w.u8(0);
    }
    s.boundary.Write(w);
    s.xyBoundary.Write(w);
    w.u8(s.projectionId);
    s.origin.Write(w);
    w.u16(s.iceSelector);
    if (!w.count16(s.tiles.size(), "map tiles")) return false;
    for (const auto& [north, west] : s.tiles) {
        w.i16(north);
        w.i16(west);
    }
    s.grid->Write(w);
    return w.ok();
}

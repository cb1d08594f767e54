#include "gameui/ProgramPalettes.h"

namespace {
struct Rgb {
    std::uint8_t r, g, b;
};

// The kit's sixteen standard colours, by number: the window kit draws its faces, frames, titles and
// text in these (blue 1, red 4, light grey 7, dark grey 8, white 15 among them).
constexpr Rgb kKitColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The map's own colours, one display slot each from kFirstMapSlot on: map colour i draws in slot
// kFirstMapSlot + i. Entries not named here (spares between the groups) get a dim ramp.
struct MapColour {
    int index;
    Rgb rgb;
};
constexpr MapColour kMapColours[] = {
    {kMapBackground, {0x08, 0x18, 0x40}},   // open sea
    {kMapCoastlines, {0xE0, 0xD0, 0x90}},   // coast
    {kMapBorders, {0xC0, 0x40, 0x40}},      // borders
    {kMapLatLonLines, {0x40, 0x60, 0x80}},  // latitude and longitude lines
    {kMapIcePacks, {0xB0, 0xD0, 0xE0}},     // ice packs
    {kMapIce, {0xF0, 0xF8, 0xFF}},          // ice
    {kMapDepth10, {0x20, 0x50, 0x90}},      // sea under 10 m
    {kMapDepth100, {0x14, 0x38, 0x78}},     // under 100 m
    {kMapDepth1000, {0x0C, 0x24, 0x58}},    // under 1000 m
    {kMapElevation0, {0x30, 0x70, 0x30}},   // land up to 500 m
    {kMapElevation0 + 1, {0x58, 0x80, 0x38}},
    {kMapElevation0 + 2, {0x80, 0x88, 0x40}},
    {kMapElevation0 + 3, {0x98, 0x80, 0x48}},
    {kMapElevation0 + 4, {0x90, 0x70, 0x58}},
    {kMapElevation0 + 5, {0xC8, 0xC0, 0xB8}},  // 2500 m and over
    // Unit symbols by side relation, then the same with an uncertainty area; the spare ramp would show
    // them all in one grey once the display keeps six bits a channel.
    {6, {0x40, 0xE0, 0x40}},   // friendly
    {7, {0xFF, 0x40, 0x40}},   // hostile
    {8, {0xFF, 0xE0, 0x40}},   // unknown
    {9, {0xF0, 0xF0, 0xF0}},   // neutral
    {33, {0x20, 0x98, 0x20}},  // friendly with an area
    {34, {0xC8, 0x20, 0x20}},  // hostile with an area
    {35, {0xC0, 0xA0, 0x20}},  // unknown with an area
    {36, {0xA8, 0xA8, 0xA8}},  // neutral with an area
    {20, {0xE8, 0xE8, 0xE8}},  // path lines
    {21, {0x60, 0xC0, 0xFF}},  // path points
    {22, {0xFF, 0xA0, 0x40}},  // leg marks, multi-selection
    {23, {0xFF, 0xFF, 0x00}},  // the current path point
    {24, {0xFF, 0xFF, 0xFF}},  // selection box
    {37, {0x80, 0xFF, 0xFF}},  // reference points
    {38, {0xFF, 0x80, 0xFF}},  // selected reference points
    {43, {0xFF, 0x90, 0x30}},  // uncertainty areas, oldest to newest
    {44, {0xE0, 0x70, 0x20}},
    {45, {0xC0, 0x58, 0x18}},
    {46, {0xA0, 0x40, 0x10}},
    {19, {0xFF, 0xFF, 0x80}},  // drag box
    {30, {0x80, 0xC0, 0xFF}},  // help keyword
    {31, {0xFF, 0xFF, 0xC0}},  // help text
    {32, {0x40, 0x40, 0x90}},  // help background
    {25, {0x40, 0xA0, 0xFF}},  // secure communication
    {26, {0xFF, 0x60, 0xA0}},  // selected path, marker star
    {47, {0xA0, 0x60, 0xFF}},  // broadcast communication
    // Range rings: weapon reach against air, surface and sub-surface targets, then the surface and
    // air-search radars, the active and passive sonars (and their convergence zones).
    {27, {0xE0, 0x60, 0xFF}},
    {28, {0xFF, 0x70, 0x50}},
    {29, {0x40, 0xE0, 0xE0}},
    {39, {0xFF, 0xB0, 0x60}},
    {40, {0xB0, 0xB0, 0xFF}},
    {41, {0x60, 0xFF, 0x90}},
    {42, {0x30, 0xA0, 0x70}},
    // Weather: cloud cover (scattered to overcast), fog, rain and snow (light to heavy), then wind and
    // sea states 1 to 9, pale to deep red.
    {56, {0xC8, 0xC8, 0xD0}},
    {57, {0xA0, 0xA0, 0xB0}},
    {58, {0x78, 0x78, 0x88}},
    {59, {0xD8, 0xC8, 0xE8}},
    {60, {0xB8, 0xA0, 0xD0}},
    {61, {0x98, 0x78, 0xB8}},
    {62, {0x60, 0xB0, 0xFF}},
    {63, {0x30, 0x80, 0xF0}},
    {64, {0x20, 0x50, 0xD0}},
    {65, {0xF0, 0xFF, 0xFF}},
    {66, {0xC0, 0xF0, 0xF8}},
    {67, {0x90, 0xE0, 0xF0}},
    {68, {0xF0, 0xF0, 0xA0}},
    {69, {0xF0, 0xE0, 0x70}},
    {70, {0xF8, 0xC8, 0x50}},
    {71, {0xF8, 0xA8, 0x40}},
    {72, {0xF8, 0x88, 0x30}},
    {73, {0xF0, 0x68, 0x28}},
    {74, {0xE8, 0x48, 0x20}},
    {75, {0xD8, 0x28, 0x18}},
    {76, {0xB0, 0x10, 0x10}},
    {kMapThreatZones, {0xFF, 0x40, 0x40}},     // threat zones: all
    {kMapThreatZones + 1, {0xFF, 0x80, 0x00}},  // ship threat
    {kMapThreatZones + 2, {0xFF, 0xC0, 0x40}},  // ship sensor
    {kMapThreatZones + 3, {0xFF, 0x00, 0xFF}},  // air threat
    {kMapThreatZones + 4, {0xC0, 0x80, 0xFF}},  // air sensor
    {kMapThreatZones + 5, {0x00, 0xC0, 0xC0}},  // sub threat
    {kMapThreatZones + 6, {0x80, 0xFF, 0xC0}},  // sub sensor
    {kMapThreatZones + 7, {0xFF, 0xFF, 0x80}},  // neutral zone
};

void Put(ProgramPaletteTable& p, int slot, Rgb c)
{
    p[4 * slot] = c.r;
    p[4 * slot + 1] = c.g;
    p[4 * slot + 2] = c.b;
    p[4 * slot + 3] = 0;
}
}  // namespace

void FillBuiltInPalette(ProgramPaletteTable& p)
{
    p.fill(0);
    for (int i = 0; i < 16; ++i) Put(p, i, kKitColours[i]);
    for (int slot = kFirstMapSlot; slot < 256; ++slot) {
        const auto v = static_cast<std::uint8_t>(0x20 + (slot - kFirstMapSlot) * 0xC0 / (256 - kFirstMapSlot));
        Put(p, slot, {v, v, v});
    }
    for (const MapColour& m : kMapColours) Put(p, kFirstMapSlot + m.index, m.rgb);
}

ProgramPaletteTable& ProgramPalette()
{
    static ProgramPaletteTable palette = [] {
        ProgramPaletteTable p{};
        FillBuiltInPalette(p);
        return p;
    }();
    return palette;
}

UI_PALETTE& ScreenBackgroundPalette()
{
    static UI_PALETTE palette{1, 0, 0, 1, 1, 0, 0};
    return palette;
}

std::array<UI_PALETTE, kMapColorCount>& MapColorTable()
{
    static std::array<UI_PALETTE, kMapColorCount> table = [] {
        std::array<UI_PALETTE, kMapColorCount> t{};
        for (int i = 0; i < kMapColorCount; ++i) {
            const int slot = kFirstMapSlot + i < 256 ? kFirstMapSlot + i : 15;
            t[i] = UI_PALETTE{1, slot, slot, 15, 1, slot, slot};
        }
        return t;
    }();
    return table;
}

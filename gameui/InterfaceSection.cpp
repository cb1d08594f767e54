#include "gameui/InterfaceSection.h"

#include <string>

bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout)
{
    if (!w.ok()) return false;
    w.u16(24);
    for (std::int32_t v : layout.sideWindow) w.i32(v);
    for (int i = 0; i < 4; ++i) w.u32(0);
    return w.ok();
}

bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout)
{
    if (!r.ok()) return false;
    while (r.Left() >= 2) {
        const std::uint16_t id = r.u16();
        if (id == 0) continue;
        if (id == 24) {
            for (auto& v : layout.sideWindow) v = r.i32();
            if (!r.ok()) return false;
            continue;
        }
        if (id == 2 || id == 3 || id == 4 || id == 10 || id == 13 || id == 22 || id >= 1000) {
            r.Fail("window record " + std::to_string(id) + " cannot be read yet");
            return false;
        }
        // Other ids carry no body.
    }
    return true;
}

#include "gameui/InterfaceSection.h"

#include <algorithm>
#include <string>

#include "gameui/InterfaceSetup.h"
#include "uikit/OrvanelDisplay.h"

WindowScale InterfaceWindowScale()
{
    const Orvanel_Display* display = InterfaceDisplay();
    return display ? WindowScale::ForScreen(display->columns, display->lines) : WindowScale{};
}

bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout)
{
    return SaveInterfaceSection(w, layout, InterfaceWindowScale());
}

bool SaveInterfaceSection(ByteWriter& w, const InterfaceLayout& layout, const WindowScale& scale)
{
    if (!w.ok()) return false;
    w.u16(24);
    for (std::int32_t v : layout.sideWindow) w.i32(v);
    if (layout.orderOfBattle) {
        const WindowPlacement& p = *layout.orderOfBattle;
        w.u16(22);
        for (std::int32_t v : {p.left, p.top, p.width, p.height}) w.u16(static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)));
    }
    for (const FormWindowState& form : layout.formationWindows) form.Write(w, scale);
    for (int i = 0; i < 4; ++i) w.u32(0);
    return w.ok();
}

bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout)
{
    return LoadInterfaceSection(r, layout, InterfaceWindowScale());
}

bool LoadInterfaceSection(ByteReader& r, InterfaceLayout& layout, const WindowScale& scale)
{
    ResetFormWindowIds();
    if (!r.ok()) return false;
    while (r.Left() >= 2) {
        const std::uint16_t id = r.u16();
        if (id == 0) continue;
        if (id == 24) {
            for (auto& v : layout.sideWindow) v = r.i32();
            if (!r.ok()) return false;
            continue;
        }
        if (id == 22) {
            WindowPlacement p;
            p.left = r.u16();
            p.top = r.u16();
            p.width = r.u16();
            p.height = r.u16();
            if (!r.ok()) return false;
            layout.orderOfBattle = p;
            continue;
        }
        if (id >= kFirstFormWindowId) {
            // Below the 22-pixel menu bar, full width, no group until its record says.
            FormWindowState form(0, 0, 0);
            form.window = {0, 22, scale.screenWidth, std::max(scale.screenHeight - 22, 0)};
            if (!form.ReadBody(r, scale)) return false;
            NoteRestoredFormWindowId(id);
            layout.formationWindows.push_back(std::move(form));
            continue;
        }
        if (id == 2 || id == 3 || id == 4 || id == 10 || id == 13 || id >= 1000) {
            r.Fail("window record " + std::to_string(id) + " cannot be read yet");
            return false;
        }
        // Other ids carry no body.
    }
    return true;
}

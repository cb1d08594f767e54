/*
 * Supplies the mouse pointer's images and turns the state of an input source into queued mouse
 * events. Poll samples buttons and position, puts an event at the queue's tail when there is
 * something to report, and moves the pointer image. HandleEvent takes the device's commands:
 * choosing an image, parking, placing, closing and setting up. Both share the position, the hot
 * spot and the device state, and the image is drawn at the position less the hot spot, so that the
 * hot spot lies on the reported point.
 */
#include "uikit/UIMouse.h"

#include <map>
#include <vector>

#include "uikit/UIDisplay.h"
#include "uikit/UIEventManager.h"

namespace {
constexpr std::uint8_t kClear = 14, kInk = 15, kEdge = 1;  // never 0: the masked copy drops colour 0

// The image's pixel pointer refers to the vector beside it, so a copied Shape would still point
// into the original's pixels.
struct Shape {
    PointerImage image;
    std::vector<std::uint8_t> pixels;
};

/// The arrow: a wedge from the top-left corner. Other shapes: a framed cross through the hot spot.
std::vector<std::uint8_t> Draw(int code, int hx, int hy, int w, int h)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h, kClear);
    auto at = [&](int x, int y) -> std::uint8_t& { return p[static_cast<std::size_t>(y) * w + x]; };
    if (code == 1296) {
        // Row y reaches column y * w / h. For the 10 by 16 arrow, row 8 covers columns 0 to 5 with
        // edges at 0 and 5, and row 15 is edge throughout.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x <= y * w / h && x < w; ++x) at(x, y) = (x == 0 || x == y * w / h || y == h - 1) ? kEdge : kInk;
        return p;
    }
    for (int x = 0; x < w; ++x) at(x, hy) = kInk;
    for (int y = 0; y < h; ++y) at(hx, y) = kInk;
    // Painted last, or the two ink lines would cover the hot spot. The hot spot must lie inside
    // the image, since at() checks nothing.
    at(hx, hy) = kEdge;
    return p;
}

const std::map<int, Shape>& Shapes()
{
    static const std::map<int, Shape> shapes = [] {
        struct Def {
            int code, hx, hy, w, h;
        };
        std::vector<Def> defs = {{1296, 0, 0, 10, 16}, {1297, 2, 6, 5, 15},  {1298, 7, 13, 15, 27}, {1299, 9, 9, 19, 19},
                                 {1300, 7, 5, 16, 12}, {1301, 5, 7, 12, 16}, {1302, 5, 5, 12, 12},  {1303, 5, 5, 12, 12},
                                 {32, 5, 5, 11, 11}};
        constexpr int kHot[16][2] = {{7, 8}, {7, 0}, {7, 7},  {1, 14}, {2, 1}, {5, 0}, {0, 0}, {7, 7},
                                     {7, 7}, {7, 11}, {2, 14}, {0, 2}, {0, 9}, {8, 7}, {7, 7}, {1, 8}};
        for (int i = 0; i < 16; ++i) defs.push_back({1328 + i, kHot[i][0], kHot[i][1], 16, 16});
        std::map<int, Shape> m;
        for (const Def& d : defs) {
            Shape& s = m[d.code];
            s.pixels = Draw(d.code, d.hx, d.hy, d.w, d.h);
            s.image = {d.hx, d.hy, d.w, d.h, nullptr};
        }
        // The pointers are set once the pixel vectors are final. Moving a std::map out of the
        // lambda keeps its nodes, so they stay valid afterwards.
        for (auto& [code, s] : m) s.image.pixels = s.pixels.data();
        return m;
    }();
    return shapes;
}
}  // namespace

const PointerImage* FindPointerImage(int code)
{
    const auto it = Shapes().find(code);
    return it == Shapes().end() ? nullptr : &it->second.image;
}

Orvanel_Mouse::Orvanel_Mouse(InputSource& source) : UI_DEVICE(kMouseDevice, kDeviceOn), m_source(source)
{
    // If this fails, the device neither sets installed nor becomes the global mouse.
    if (!m_source.InstallMouse()) return;
    m_source.HideLibraryPointer();
    // The starting position counts as already seen, so a mouse at rest causes no event at the
    // first poll.
    m_lastPosition = m_source.MousePosition();
    m_lastButtons = 0;
    installed = 1;
    global = this;
}

Orvanel_Mouse::~Orvanel_Mouse()
{
    if (installed) m_source.RemoveMouse();
    // A different mouse that has become the global one since then is left in place.
    if (global == this) global = nullptr;
}

void Orvanel_Mouse::Poll()
{
    if (!installed) return;
    const std::int64_t now = m_source.Milliseconds();
    if (now - m_lastPoll_ms <= kPollInterval_ms) return;
    const int buttons = m_source.MouseButtons() & 7;
    const std::int32_t position = m_source.MousePosition();
    m_lastPoll_ms = now;
    // A poll is dropped only if nothing moved and no button is down now or was down before, so a
    // held button keeps reporting and its release is reported too.
    if (position == m_lastPosition && buttons == 0 && m_lastButtons == 0) return;
    // x is in the upper 16 bits and y in the lower, both signed: 0x0064FFFF gives x = 100 and y =
    // -1.
    x = static_cast<std::int16_t>((static_cast<std::uint32_t>(position) >> 16) & 0xFFFF);
    y = static_cast<std::int16_t>(position & 0xFFFF);
    const int changed = buttons ^ m_lastButtons;
    // Held buttons go to bits 8 to 10 and changed ones to bits 12 to 14. For the lowest button a
    // press gives 0x1100, holding 0x0100 and the release 0x1000.
    int raw = (buttons << 8) | (changed << 12);
    // A left press carries Shift (1) and Ctrl (2): a map toggles the unit under a Shift- or Ctrl-click.
    if ((changed & 1) && (buttons & 1)) raw |= m_source.Shifts() & (kInputShift | kInputCtrl);
    UI_EVENT event(UIEventCode::Mouse, raw);
    event.position = {x, y};
    if (eventManager) eventManager->Put(event, kQueueTail);
    m_lastButtons = buttons;
    m_lastPosition = position;
    if (display && state == kDeviceOn) display->MoveDeviceImage(UI_DISPLAY::kPointer, x - hotX, y - hotY);
}

int Orvanel_Mouse::HandleEvent(const UI_EVENT& event)
{
    if (!installed) return kDeviceOff;
    const int type = static_cast<int>(event.type);
    const int oldImage = image, oldState = state, oldX = x, oldY = y;
    bool force = false;
    // These numbers are the keys of the shape table; choosing an image also switches the device
    // on.
    if (type == 32 || (type >= 1296 && type <= 1303) || (type >= 1328 && type <= 1343)) {
        image = type;
        state = kDeviceOn;
    } else if (type == kDeviceOff) {
    } else if (type == kDeviceOn) {
        if (display) display->MoveDeviceImage(UI_DISPLAY::kPointer, x - hotX, y - hotY);
    } else if (type == kDeviceParked) {
        if (display) display->MoveDeviceImage(UI_DISPLAY::kPointer, -1, -1);
        state = kDeviceParked;
    } else if (type == static_cast<int>(UIEventCode::Position)) {
        x = event.position.column;
        y = event.position.line;
    } else if (type == static_cast<int>(UIEventCode::Close)) {
        if (display) display->MoveDeviceImage(UI_DISPLAY::kPointer, -1, -1);
        state = kDeviceOff;
    } else if (type == static_cast<int>(UIEventCode::Initialize)) {
        if (display) {
            x = display->columns / 2;
            y = display->lines / 2;
        }
        // The image must reach the display at setup even if neither it nor the position has
        // changed.
        force = true;
    } else {
        return type;
    }
    if (!force && image == oldImage && state == oldState && x == oldX && y == oldY) return type;
    // A parked pointer records its new position without moving the image.
    if ((x != oldX || y != oldY) && state != kDeviceParked && display)
        display->MoveDeviceImage(UI_DISPLAY::kPointer, x - hotX, y - hotY);
    if (image != oldImage || force) {
        const PointerImage* p = FindPointerImage(image);
        if (!p) return type;
        hotX = p->hotX;
        hotY = p->hotY;
        if (display) display->SetDeviceImage(UI_DISPLAY::kPointer, x - hotX, y - hotY, p->width, p->height, p->pixels);
    }
    return type;
}

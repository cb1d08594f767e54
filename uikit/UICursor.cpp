/*
 * Draws the blinking edit caret as a device image on the display. Events set the caret's shape,
 * place and state, and a change in these redraws or hides the image; polling then flips it between
 * shown and parked at each blink interval. Both paths share the state and the last display result,
 * which lets polling repeat a call that the display turned down.
 */
#include "uikit/UICursor.h"

#include <algorithm>

#include "uikit/KitClock.h"
#include "uikit/UIDisplay.h"

namespace {
constexpr int kMaxCaretHeight = 64;
constexpr std::uint8_t kCaretColour = 1;
const std::uint8_t* CaretPixels()
{
    // Filled once, on the first call, and kept until the program ends, so the returned pointer
    // stays valid.
    static const auto pixels = [] {
        static std::uint8_t p[2 * kMaxCaretHeight];
        std::fill(std::begin(p), std::end(p), kCaretColour);
        return p;
    }();
    return pixels;
}
}  // namespace

UID_CURSOR::UID_CURSOR() : UI_DEVICE(kCursorDevice, kDeviceOff)
{
    installed = 1;
}

int UID_CURSOR::HandleEvent(const UI_EVENT& event)
{
    const int type = static_cast<int>(event.type);
    int oldState = state;
    const int oldImage = image, oldColumn = column, oldLine = line;
    if (type == kDeviceOff || type == kDeviceOn) {
        state = type;
    } else if (type == 1296 || type == 1297) {
        image = type;
        state = kDeviceOn;
    } else if (type == static_cast<int>(UIEventCode::Position)) {
        column = event.position.column;
        line = event.position.line;
        // A new position wakes a parked caret but leaves one that is switched off alone.
        if (state == kDeviceParked) state = kDeviceOn;
    } else if (type == static_cast<int>(UIEventCode::Close)) {
        state = kDeviceParked;
    } else if (type == static_cast<int>(UIEventCode::Initialize)) {
        oldState = kDeviceOff;  // draw the caret again
    }
    if (state == oldState && image == oldImage && column == oldColumn && line == oldLine) return type;
    if (!display) return type;
    if (state == kDeviceOn) {
        blinkX = blinkY = 0;
        const int width = image == 1297 ? 1 : 2;
        // The clamp keeps the image within the 2 by 64 pixels that CaretPixels supplies.
        const int height = std::clamp(display->TextHeight("M", 1, 1) + 1, 1, kMaxCaretHeight);
        m_lastResult = display->SetDeviceImage(UI_DISPLAY::kCursor, column, line, width, height, CaretPixels());
    } else {
        // Hiding means moving the image just past the last column and line, out of view.
        m_lastResult = display->MoveDeviceImage(UI_DISPLAY::kCursor, display->columns, display->lines);
    }
    return type;
}

void UID_CURSOR::Poll()
{
    if (!installed) return;
    if (m_lastResult == 0 && display && state != kDeviceOn) {
        // The display refused to take the caret away (it was drawing): again now, or it stays standing
        // where its field was, over whatever comes there.
        m_lastResult = display->MoveDeviceImage(UI_DISPLAY::kCursor, display->columns, display->lines);
        return;
    }
    if (state == kDeviceOff) return;
    const std::int32_t now = ReadKitClock().hundredths;
    if (KitInterval(m_lastBlink_h100, now) > kBlink_h100) {
        m_lastBlink_h100 = now;
        if (!display) return;
        if (state == kDeviceOn) {
            display->MoveDeviceImage(UI_DISPLAY::kCursor, display->columns, display->lines);
            state = kDeviceParked;
        } else {
            display->MoveDeviceImage(UI_DISPLAY::kCursor, column + blinkX, line + blinkY);
            state = kDeviceOn;
        }
    } else if (m_lastResult == 0) {
        const int current = image;
        // With image at 0 the event counts as a change of shape, so HandleEvent gets past its
        // early return and draws the caret again.
        image = 0;
        HandleEvent(UI_EVENT(static_cast<UIEventCode>(current)));
    }
}

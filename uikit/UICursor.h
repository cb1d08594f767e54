#pragma once
// The text cursor device: the blinking caret of edit fields, drawn through the display's device image 1.
#include <cstdint>

#include "uikit/UIDevice.h"

class UID_CURSOR : public UI_DEVICE {
public:
    UID_CURSOR();
    int HandleEvent(const UI_EVENT& event) override;
    void Poll() override;

    int image = 1296;  ///< 1296 insert caret (2 pixels wide), 1297 overwrite caret (1 pixel)
    int column = 0, line = 0;
    int blinkX = 0, blinkY = 0;

private:
    std::int32_t m_lastBlink_h100 = 0;
    int m_lastResult = 1;
};

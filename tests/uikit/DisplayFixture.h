#pragma once
// A program display on the memory form of the graphics library: the back buffer and the memory
// "visible screen" are read back pixel by pixel.
#include <gtest/gtest.h>

#include <memory>

#include "gameui/ProgramPalettes.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/OrvanelDisplay.h"

class MemoryDisplay : public testing::Test {
protected:
    static constexpr int kBackground = 3;

    void SetUp() override
    {
        ScreenBackgroundPalette() = UI_PALETTE{1, kBackground, kBackground, 1, 1, kBackground, kBackground};
        // A fresh grey ramp: a display converts the program palette in place.
        for (int i = 0; i < 256; ++i) {
            auto* entry = &ProgramPalette()[4 * i];
            entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
            entry[3] = 0;
        }
        display = std::make_unique<Orvanel_Display>(library, 640, 480, true);
        ASSERT_EQ(display->installed, 1);
    }
    void TearDown() override { display.reset(); }

    GfxBitmap* Back() { return display->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer); }
    GfxBitmap* Visible() { return display->Screen().GetDisplayBitmap(ProgramScreen::VisibleScreen); }
    GfxBitmap* Map() { return display->Screen().GetDisplayBitmap(ProgramScreen::MapBitmap); }
    int BackPixel(int x, int y) { return library.GetPixel(Back(), x, y); }
    int ScreenPixel(int x, int y) { return library.GetPixel(Visible(), x, y); }
    static UI_PALETTE Colour(int fg, int bg = -1) { return UI_PALETTE{1, fg, bg < 0 ? fg : bg, 15, 1, fg, fg}; }

    MemoryGraphics library;
    std::unique_ptr<Orvanel_Display> display;
};

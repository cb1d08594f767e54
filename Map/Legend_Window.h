#pragma once
// The map symbol legend (window id 15): for 22 kinds of map object the symbol the map draws for a
// hostile, an unidentified and a friendly one, each in the colour the map gives it. Esc closes it; the
// right and middle buttons do nothing in it.
#include <cstdint>

#include "uikit/UIWindow.h"

class Legend_Window : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 15;
    static constexpr std::uint32_t kTitleText = 8061027, kIconFailedText = 8061028, kIconImage = 0x30008;
    static constexpr int kLeft = 152, kTop = 194, kWidth = 488, kHeight = 286;

    /// Loads the configured symbol set when none is loaded yet.
    Legend_Window();
    int HandleEvent(UI_EVENT& event) override;
    int Draw(const UI_EVENT& event, int code) override;

    /// The symbols of the grid: row 1..11, column 0..5 (hostile, unidentified, friendly of the left
    /// panel, then of the right one); -1 where nothing is drawn.
    static int SymbolAt(int row, int column);
    /// The screen offset of a grid cell from the window's top-left corner.
    static int ColumnOffset(int column);
    static int RowOffset(int row);

private:
    void DrawSymbols();
};

/// Draws one symbol's strokes at a size (2: one pixel a unit; 3: 1.5; other: 0.75) from a screen point,
/// clipped to the region, in the colour the map draws that symbol with.
void DrawLegendSymbol(UIW_WINDOW& window, int symbol, int size, int x, int y);

/// Opens the legend (menu command 1030).
Legend_Window* OpenLegendWindow();

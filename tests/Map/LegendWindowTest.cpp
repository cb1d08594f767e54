// The map legend on the memory display: its panels and symbols in the map's colours, a stroke list that
// starts with a pen toggle, the empty cells of the sonobuoy rows, recolouring, Esc and the mouse buttons.
#include <gtest/gtest.h>

#include <string>

#include "Map/Legend_Window.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SymbolSets.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
// Packs numbers into the signed bytes of a stroke list; the values have to lie between -128 and
// 127 to survive the cast.
std::string Strokes(std::initializer_list<int> pairs)
{
    std::string s;
    for (int v : pairs) s.push_back(static_cast<char>(v));
    return s;
}

class LegendWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each colour entry gets its own index as pixel value, so a pixel read back from the
        // display names the table entry it was drawn with. Entry 6 gives pixel 6, for example.
        for (int i = 0; i < kMapColorCount; ++i) MapColorTable()[i] = UI_PALETTE{1, i, i, 15, 1, i, i};
        // Pen up, four right, pen down, six down.
        FreeSymbolSet();
        // Slot 666 marks the end of the table and is not a set itself. The lists are registered
        // before any window opens, since opening the legend loads a set.
        for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row)
            ResourceLoader::Register(row->set1, Strokes({-128, 0, 4, 0, -128, 0, 0, 6, -128, -127}));
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        DestroyInterface();
        FreeSymbolSet();
        // Replaces the test strokes with empty lists, so that later tests do not draw with them.
        for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, {});
    }
    int Pixel(int x, int y) { return library.GetPixel(InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), x, y); }
    // The symbol of a cell: its vertical stroke four pixels right of the origin, and the pen-up part.
    int Stroke(const Legend_Window& w, int row, int column)
    {
        return Pixel(w.screenRegion.left + Legend_Window::ColumnOffset(column) + 4, w.screenRegion.top + Legend_Window::RowOffset(row) + 3);
    }
    // Samples two pixels along the first move of four. That move starts at the cell's origin, so
    // this pixel would carry the symbol's colour if the opening pen toggle were ignored.
    int PenUp(const Legend_Window& w, int row, int column)
    {
        return Pixel(w.screenRegion.left + Legend_Window::ColumnOffset(column) + 2, w.screenRegion.top + Legend_Window::RowOffset(row));
    }

    MemoryGraphics library;
    ScriptedInputSource input;
};
}  // namespace

TEST_F(LegendWindowTest, PanelsAndSymbolsInTheMapsColoursWithTheSonobuoyRowsGaps)
{
    Legend_Window* w = OpenLegendWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindWindowById(InterfaceWindowManager(), Legend_Window::kId), w);
    EXPECT_EQ(CurrentSymbolSet(), 1) << "the configured set was loaded";
    const int l = w->screenRegion.left, t = w->screenRegion.top;
    EXPECT_EQ(Pixel(l + 60, t + 260), 0) << "panel filled with the map background";
    EXPECT_EQ(Pixel(l + 7, t + 100), 1) << "outlined in the coastline colour";
    EXPECT_EQ(Pixel(l + 360, t + 100), 1);
    struct Cell {
        int row, column, colour;  // -1: nothing drawn
    } cells[] = {
        {1, 0, 7}, {1, 1, 9}, {1, 2, 6}, {1, 3, 7}, {1, 4, 9}, {1, 5, 6},
        {8, 0, -1}, {8, 1, -1}, {8, 2, 6},   // passive buoy: friendly only
        {9, 0, 7}, {9, 1, -1}, {9, 2, 6},    // active buoy: no unidentified one
        {11, 5, 6}, {11, 4, 9},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        // An empty cell is marked -1 and has to show 0, the panel's background, at the place where
        // a stroke would be.
        EXPECT_EQ(Stroke(*w, c.row, c.column), c.colour < 0 ? 0 : c.colour);
        EXPECT_EQ(PenUp(*w, c.row, c.column), 0) << "the first move is made with the pen up";
    }
    // New unit colours show at the next drawing.
    MapColorTable()[6].colorForeground = MapColorTable()[6].colorBackground = 44;
    UI_EVENT redisplay(UIEventCode::Redisplay);
    w->Draw(redisplay, 0);
    EXPECT_EQ(Stroke(*w, 1, 2), 44);
    // Only entry 6 was changed, so a cell drawn with entry 7 has to keep its pixel value.
    EXPECT_EQ(Stroke(*w, 1, 0), 7);
}

TEST_F(LegendWindowTest, EscClosesAndTheRightAndMiddleButtonsDoNothing)
{
    Legend_Window* w = OpenLegendWindow();
    ASSERT_NE(w, nullptr);
    UI_EVENT drain;
    // Get answers 0 as long as it delivers an event. Emptying the queue here makes the later check
    // speak for the mouse events alone, and not for what opening the window queued.
    while (InterfaceEventManager()->Get(drain, kQueueNoWait | kQueueNoPoll) == 0) {}
    for (int raw : {0x2200, 0x0200, 0x4400, 0x0400}) {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {w->screenRegion.left + 50, w->screenRegion.top + 100};
        EXPECT_EQ(w->HandleEvent(e), 30) << raw;
    }
    EXPECT_NE(InterfaceEventManager()->Get(drain, kQueueNoWait | kQueueNoPoll), 0) << "nothing queued";
    UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
    esc.key = {0, 0x1B};
    w->HandleEvent(esc);
    UI_EVENT queued;
    bool closing = false;
    // Runs until the queue is empty and remembers a match, so the close request may stand anywhere
    // among the queued events.
    while (InterfaceEventManager()->Get(queued, kQueueNoWait | kQueueNoPoll) == 0)
        closing |= queued.type == UIEventCode::CloseFront && queued.data == w;
    EXPECT_TRUE(closing) << "Esc asks the window manager to close the legend";
}

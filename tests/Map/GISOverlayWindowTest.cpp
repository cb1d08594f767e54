// Overlays on a map window (memory display): created with the session's scenario in the hidden mode,
// drawn in their own colour as the window's GIS layer, and hidden and shown again by the M key.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <memory>

#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Map/GISManager.h"
#include "Map/MapKeyCommand.h"
#include "Map/Map_Window.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "MapWindowFixture.h"
#include "support/MapTestData.h"
#include "support/ShapefileWriter.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kAreaColour = 77;
// Each pair is longitude then latitude, so Corner passes them to DegPoint the other way round. The
// fifth pair repeats the first to close the ring, which is why the checks stop at four corners.
constexpr double kArea[][2] = {{5.0, 13.0}, {8.0, 13.0}, {8.0, 16.0}, {5.0, 16.0}, {5.0, 13.0}};

class GISOverlayWindowTest : public MapWindowFixture {
protected:
    GISOverlayWindowTest() : MapWindowFixture("gismap") {}
    void SetUp() override
    {
        MapWindowFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this stops the
        // code below from using a session that was not set up.
        if (HasFatalFailure()) return;
        session->filePath = dir.Dir() + "Demo.SCN";
        shapefile::Shape area;
        for (const auto& c : kArea) area.x.push_back(c[0]), area.y.push_back(c[1]);
        ASSERT_TRUE(shapefile::Write(dir.Dir() + "Exercise", shapefile::Coloured(SHPT_POLYGON, {area}, kAreaColour)));
        window = Show(new Map_Window(0, 22, 640, 458, true, 7, 0, 0));
    }
    void TearDown() override
    {
        // The mode belongs to the program and not to the test, so it has to be switched off again
        // or the next test would start in it.
        Program().gisOverlayMode = false;
        MapWindowFixture::TearDown();
    }
    int Pixel(const XYPoint& p) { return library.GetPixel(Back(), p.x, p.y); }
    void Redraw() { window->MapUpdate_Window(window->screenRegion, true); }
    XYPoint Corner(int i)
    {
        XYPoint xy, s;
        session->map->ToMapXY(DegPoint(kArea[i][1], kArea[i][0]), xy);
        window->WorldToScreen(s, xy);
        return s;
    }
    void Key(int code)
    {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {0, code & 0xFF};
        bool handled = false;
        int result = 0;
        MapKeyCommand(handled, e, *window, result);
    }

    Map_Window* window = nullptr;
};

TEST_F(GISOverlayWindowTest, TheAreaIsDrawnInItsColourAndTheMKeyHidesAndShowsIt)
{
    Program().gisOverlayMode = true;
    session->CreateGISManager();
    ASSERT_NE(session->gis, nullptr);
    ASSERT_EQ(session->gis->Primitives().size(), 1u);
    Redraw();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(Corner(i)), kAreaColour) << "corner " << i;
    // There is no Redraw after this key press: the pixel checks below pass only if the command
    // itself repaints the back buffer. They read each corner through the same conversion as
    // before, so hidden and shown states are compared at the same spots.
    Key(0x3273);
    EXPECT_FALSE(session->gis->shown);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Pixel(Corner(i)), kAreaColour) << "corner " << i;
    Key(0x3273);
    EXPECT_TRUE(session->gis->shown);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(Corner(i)), kAreaColour) << "corner " << i;
}

TEST_F(GISOverlayWindowTest, OutsideTheHiddenModeTheMKeyLeavesTheOverlayAlone)
{
    // The mode is off here, so the manager exists without it. The overlay is drawn all the same,
    // and only the key is expected to have no effect.
    session->CreateGISManager();  // as a client would hold one
    Redraw();
    Key(0x3273);
    EXPECT_TRUE(session->gis->shown);
    EXPECT_EQ(Pixel(Corner(0)), kAreaColour);
}
}  // namespace

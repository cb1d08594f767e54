// Zoom maps on the memory display: the zoom steps and their limits, panning, the zoom box that makes a
// zoom map (ids, titles, placement, too small), the zoom buttons and their hot keys, and the main map
// ignoring the right button.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Arena/Entities/Unit.h"
#include "sensors/Network.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Map/Zoom_Window.h"
#include "gameui/InterfaceSection.h"
#include "gameui/MapWindowRecord.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "Arena/GameSettings.h"
#include "gameui/ActionButton.h"
#include "gameui/OperationButton.h"
#include "gameui/HintText.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "support/ProgramTestData.h"
#include "uikit/UIMenu.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "MapWindowFixture.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIWindowManager.h"

TEST(ZoomSteps, InShrinksAboveEightUnitsAPixelOutGrowsUpToTheBoundary)
{
    // In: at 16 units a pixel the rectangle loses an eighth of its size on each side; at 9 the next
    // scale would be 8 and nothing changes, nor at 8 and below.
    XYRect w(1000, 9000, 9000, 1000);
    EXPECT_TRUE(ZoomInRect(w, 16));
    EXPECT_EQ(w, XYRect(2000, 8000, 8000, 2000));
    for (std::int32_t u : {9, 8, 3}) {
        XYRect same(1000, 9000, 9000, 1000);
        EXPECT_FALSE(ZoomInRect(same, u)) << u;
        EXPECT_EQ(same, XYRect(1000, 9000, 9000, 1000));
    }
    // Out in open space: an eighth more on each side.
    const XYRect boundary(0, 100000, 100000, 0);
    XYRect out(40000, 60000, 56000, 44000);
    EXPECT_TRUE(ZoomOutRect(out, boundary));
    EXPECT_EQ(out, XYRect(38000, 62000, 58000, 42000));
    // 1500 units from the north edge: the 2000-unit step halves to 1000 (both directions).
    XYRect north(40000, 98500, 56000, 82500);
    EXPECT_TRUE(ZoomOutRect(north, boundary));
    EXPECT_EQ(north, XYRect(39000, 99500, 57000, 81500));
    // On the north-west corner the step halves away: no change.
    XYRect corner(0, 100000, 16000, 84000);
    EXPECT_FALSE(ZoomOutRect(corner, boundary));
    EXPECT_EQ(corner, XYRect(0, 100000, 16000, 84000));
    // The south-east corner stops at the boundary.
    XYRect south(80000, 20000, 99000, 1000);
    EXPECT_TRUE(ZoomOutRect(south, boundary));
    EXPECT_EQ(south.corner2, XYPoint(100000, 0));
    // A rectangle too small to take an eighth of.
    XYRect tiny(10, 17, 17, 10);
    EXPECT_FALSE(ZoomOutRect(tiny, boundary));

    // Pan: the centre goes to the point unless the boundary stops it.
    XYRect pan(40000, 60000, 56000, 44000);
    PanRect(pan, XYPoint(50000, 50000), boundary);
    EXPECT_EQ(pan, XYRect(42000, 58000, 58000, 42000));
    PanRect(pan, XYPoint(99000, 1000), boundary);
    EXPECT_EQ(pan, XYRect(84000, 16000, 100000, 0));
}

namespace {
class ZoomWindowTest : public MapWindowFixture {
protected:
    ZoomWindowTest() : MapWindowFixture("zoomwin") {}
    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        Zoom_Window::ResetZoomIds();
        main = Show(new Zoom_Window(0, 7, 0, 22, 640, 458, true, 0));
        main->MapUpdate_Window(main->screenRegion, true);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        MapWindowFixture::TearDown();
        SetMapCommandMode(0);
    }
    bool Mouse(Map_Window& w, int raw, int x, int y)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        return w.HandleEvent(e) == 0;
    }
    Zoom_Window* Box(int x0, int y0, int x1, int y1)
    {
        SetMapCommandMode(mapmode::kZoomArmed);
        Mouse(*main, 0x1100, x0, y0);
        EXPECT_EQ(MapCommandMode(), mapmode::kZoomDrag);
        Mouse(*main, 0x0100, x1, y1);
        Mouse(*main, 0x1000, x1, y1);
        EXPECT_EQ(MapCommandMode(), 0);
        Zoom_Window* made = nullptr;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* z = dynamic_cast<Zoom_Window*>(o); z && z->IsZoomMap() && (!made || z->numberId > made->numberId)) made = z;
        return made;
    }
    UI_REGION Client(const Map_Window& w)
    {
        UI_REGION c{};
        EXPECT_TRUE(w.ClientArea(c));
        return c;
    }
    /// The map's tool-bar button of kind B that `want` takes; null when it has none.
    template <class B, class Want>
    static B* BarButton(Zoom_Window& map, Want want)
    {
        for (UI_WINDOW_OBJECT* o = map.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* bar = dynamic_cast<UIW_WINDOW*>(o))
                for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                    if (auto* button = dynamic_cast<B*>(b); button && want(*button)) return button;
        return nullptr;
    }

    Zoom_Window* main = nullptr;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(ZoomWindowTest, AZoomBoxMakesZoomMapsNumberedFrom1000PlacedApartAndTooSmallOnesAreRefused)
{
    EXPECT_EQ(main->numberId, Map_Window::kMainMapId);
    EXPECT_EQ(main->Title(), "Main Map");
    const UI_REGION c = Client(*main);
    XYPoint nw, se;
    main->ScreenToWorld(nw, c.left + 100, c.top + 80);
    main->ScreenToWorld(se, c.left + 300, c.top + 200);
    Zoom_Window* first = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->numberId, 1000);
    EXPECT_EQ(first->Title(), "Zoom Map 1");
    EXPECT_EQ(first->WorldRect(), XYRect(nw.x, nw.y, se.x, se.y));
    // Three quarters of the main map's client width or height, whichever limits.
    const int w = first->screenRegion.right - first->screenRegion.left, h = first->screenRegion.bottom - first->screenRegion.top;
    EXPECT_TRUE(w == (c.right - c.left) * 3 / 4 || h == (c.bottom - c.top) * 3 / 4) << w << " x " << h;
    EXPECT_LT(first->UnitsPerPixel(), main->UnitsPerPixel());
    // A second box from the same spot: placed 15 right and 10 down of the first.
    Zoom_Window* second = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->numberId, 1001);
    EXPECT_EQ(second->screenRegion.left, first->screenRegion.left + 15);
    EXPECT_EQ(second->screenRegion.top, first->screenRegion.top + 10);
    // A box of 10 pixels or less makes nothing.
    Box(c.left + 100, c.top + 80, c.left + 110, c.top + 200);
    EXPECT_EQ(Zoom_Window::NextZoomId(), 1002);
    // A box needing less than one map unit a pixel: refused, the id spent.
    XYPoint a;
    main->ScreenToWorld(a, c.left + 100, c.top + 80);
    EXPECT_EQ(CreateZoomWindow(*main, a, XYPoint(a.x + 50, a.y - 50)), nullptr);
    EXPECT_EQ(messages.back(), "Cannot create a smaller zoom window.");
    EXPECT_EQ(Zoom_Window::NextZoomId(), 1003);
    // Following a unit the player knows no name of: its title says so; not following: unchanged.
    second->UpdateFollowTitle();
    EXPECT_EQ(second->Title(), "Zoom Map 2");
    second->SetFollow(44, true);
    second->UpdateFollowTitle();
    EXPECT_EQ(second->Title(), "Following : Unknown");
    Zoom_Window::ResetZoomIds();
    EXPECT_EQ(Zoom_Window::NextZoomId(), 1000);
}

TEST_F(ZoomWindowTest, ButtonsAndHotKeysZoomOneStepAndTheRightButtonPansOnlyZoomMaps)
{
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    zoom->MapUpdate_Window(zoom->screenRegion, true);
    const XYRect start = zoom->WorldRect();
    // Alt+Z: one step in.
    UI_EVENT altZ(UIEventCode::Keyboard, 0x2C00);
    altZ.key = {8, 0};
    zoom->HandleEvent(altZ);
    XYRect expected = start;
    const UI_REGION& s = zoom->ScreenRect();
    ASSERT_TRUE(ZoomInRect(expected, (start.corner2.x - start.corner1.x) / (s.right - s.left)));
    EXPECT_EQ(zoom->WorldRect(), expected);
    // A click on the "+" button: one more step.
    UIW_BUTTON* plus = BarButton<Zoom_Button>(*zoom, [](const Zoom_Button& z) { return z.value == 1; });
    ASSERT_NE(plus, nullptr);
    const XYRect afterKey = zoom->WorldRect();
    const int bx = (plus->screenRegion.left + plus->screenRegion.right) / 2, by = (plus->screenRegion.top + plus->screenRegion.bottom) / 2;
    UI_EVENT press(UIEventCode::Mouse, 0x1100), release(UIEventCode::Mouse, 0x1000);
    press.position = {bx, by};
    release.position = {bx, by};
    InterfaceWindowManager()->HandleEvent(press);
    InterfaceWindowManager()->HandleEvent(release);
    XYRect twice = afterKey;
    const UI_REGION& s2 = zoom->ScreenRect();
    ASSERT_TRUE(ZoomInRect(twice, (afterKey.corner2.x - afterKey.corner1.x) / (s2.right - s2.left)));
    EXPECT_EQ(zoom->WorldRect(), twice);

    // Right button: the zoom map's centre moves to the point; the main map stays.
    const UI_REGION zc = Client(*zoom);
    XYPoint to;
    zoom->ScreenToWorld(to, zc.left + 20, zc.top + 20);
    Mouse(*zoom, 0x2200, zc.left + 20, zc.top + 20);
    const XYRect& panned = zoom->WorldRect();
    EXPECT_NEAR((panned.corner1.x + panned.corner2.x) / 2, to.x, 2);
    EXPECT_NEAR((panned.corner1.y + panned.corner2.y) / 2, to.y, 2);
    const XYRect mainBefore = main->WorldRect();
    Mouse(*main, 0x2200, c.left + 20, c.top + 20);
    EXPECT_EQ(main->WorldRect(), mainBefore);
    // Esc in a path edit drops the edited path and ends the mode.
    SetMapCommandMode(mapmode::kEditPath);
    UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
    zoom->HandleEvent(esc);
    EXPECT_EQ(MapCommandMode(), 0);
}

// Alt+Z and Alt+X as the keyboard delivers them, through the window manager: the zoom map in front takes
// them as its buttons' hot keys, one step in and one out about the window's centre (Alt+X zooms there, it
// does not reach the menu bar's exit); the main map has no zoom buttons, so there they change no map.
TEST_F(ZoomWindowTest, AltZAndAltXZoomTheZoomMapInFrontAboutItsCentreAndNoMapFromTheMainMap)
{
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    ASSERT_EQ(InterfaceWindowManager()->KeyboardWindow(), zoom);
    auto key = [](int code) {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {8, 0};  // Alt
        return e;
    };
    auto centre = [](const XYRect& w) { return XYPoint((w.corner1.x + w.corner2.x) / 2, (w.corner1.y + w.corner2.y) / 2); };
    const XYRect mainStart = main->WorldRect();
    // Alt+Z narrows the world shown, Alt+X widens it; the centre stays.
    for (const auto& [code, in] : {std::pair{0x2C00, true}, std::pair{0x2D00, false}}) {
        const XYRect before = zoom->WorldRect();
        UI_EVENT e = key(code);
        InterfaceWindowManager()->HandleEvent(e);
        const XYRect after = zoom->WorldRect();
        const std::int32_t was = before.corner2.x - before.corner1.x, now = after.corner2.x - after.corner1.x;
        EXPECT_TRUE(in ? now < was : now > was) << std::hex << code << " zoomed " << (in ? "in" : "out");
        EXPECT_NEAR(centre(after).x, centre(before).x, 1) << std::hex << code;
        EXPECT_NEAR(centre(after).y, centre(before).y, 1) << std::hex << code;
    }
    const XYRect out = zoom->WorldRect();
    EXPECT_EQ(main->WorldRect(), mainStart);

    // The main map in front: neither key changes a map.
    InterfaceWindowManager()->AddWindow(main);
    ASSERT_EQ(InterfaceWindowManager()->KeyboardWindow(), main);
    for (int code : {0x2C00, 0x2D00}) {
        UI_EVENT e = key(code);
        InterfaceWindowManager()->HandleEvent(e);
        EXPECT_EQ(main->WorldRect(), mainStart) << std::hex << code;
        EXPECT_EQ(zoom->WorldRect(), out) << std::hex << code;
    }
}

// With the program's resources every tool-bar button of a zoom map shows its picture instead of its
// caption and keeps its hot key; the bar lays the buttons out at their pictures' size. A picture entry
// too short for its size leaves that button its caption.
TEST_F(ZoomWindowTest, ToolBarButtonsShowTheirPicturesAndAShortPictureKeepsTheCaption)
{
    programdata::CompiledResources resources;
    ASSERT_TRUE(resources.Usable());
    const std::uint32_t shortId = buttonpics::ForAction(Action_Button::kMapPrefs, Game().buttonSize);
    ResourceLoader::Register(shortId, std::string("\x10\x00\x0B\x00", 4) + std::string(100, '\0'));
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ResourceLoader::Unregister(shortId);
    ASSERT_NE(zoom, nullptr);
    int pictures = 0, captions = 0, lastRight = -1;
    std::vector<int> order;  // zoom buttons -value, operation buttons 100 + kind, action buttons their type
    for (UI_WINDOW_OBJECT* o = zoom->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b)) {
                auto* button = dynamic_cast<UIW_BUTTON*>(b);
                ASSERT_NE(button, nullptr);
                const auto* action = dynamic_cast<Action_Button*>(b);
                if (auto* z = dynamic_cast<Zoom_Button*>(b)) order.push_back(-z->value);
                else if (action) order.push_back((dynamic_cast<const Operation_Button*>(action) ? 100 : 0) + action->Type());
                if (action && !dynamic_cast<const Operation_Button*>(action) && action->Type() == Action_Button::kMapPrefs) {
                    EXPECT_EQ(button->bitmapArray, nullptr);
                    EXPECT_EQ(button->GetText(true), "Prefs");
                    ++captions;
                    continue;
                }
                ASSERT_NE(button->bitmapArray, nullptr) << button->numberId;
                EXPECT_EQ(button->bitmapWidth, 16);
                EXPECT_EQ(button->bitmapHeight, 11);
                EXPECT_STREQ(button->GetText(), "");
                const UI_REGION& r = b->relativeRegion;
                EXPECT_EQ(r.right - r.left, 16 + 2 * Action_Button::kPictureFrame + 1);
                EXPECT_EQ(r.bottom - r.top, 11 + 2 * (Action_Button::kPictureFrame - 1) + 1);
                EXPECT_GT(r.left, lastRight) << "side by side";
                lastRight = r.right;
                if (auto* z = dynamic_cast<Zoom_Button*>(b)) { EXPECT_EQ(z->hotKey, z->value == 1 ? 'z' : 'x'); }
                if (action) { EXPECT_EQ(button->value, action->HotKey()); }
                ++pictures;
            }
    EXPECT_EQ(captions, 1);
    EXPECT_EQ(pictures, 12);
    // Zoom in and out, zoom box, follow, preferences, attack, sensors, path, speed, aircraft, formation,
    // replenishment, zone.
    EXPECT_EQ(order, (std::vector<int>{-1, -2, 3, 11, 2, 108, 8, 101, 9, 106, 5, 107, 102}));
    // Drawn: every black pixel of the "+" picture shows inside its button.
    const std::uint32_t plusId = buttonpics::ForZoom(1, Game().buttonSize);
    const std::string* bytes = ResourceLoader::LoadBytes(plusId);
    ASSERT_NE(bytes, nullptr);
    const long black = std::count(bytes->begin() + buttonpics::kHeaderBytes, bytes->end(), '\0');
    ResourceLoader::Free(plusId);
    ASSERT_GT(black, 20);
    UIW_BUTTON* plus = nullptr;
    for (UI_WINDOW_OBJECT* o = zoom->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                if (auto* z = dynamic_cast<Zoom_Button*>(b); z && z->value == 1) plus = z;
    ASSERT_NE(plus, nullptr);
    const UI_REGION r = plus->screenRegion;
    const auto* bitmap = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    long shown = 0;
    for (int y = r.top + 3; y <= r.bottom - 3; ++y)
        for (int x = r.left + 3; x <= r.right - 3; ++x) shown += library.GetPixel(bitmap, x, y) == 0;
    EXPECT_GE(shown, black) << "the picture, not a caption";
}

// Esc cancels an operation button's pending map click: an attack pick also drops the picked list,
// another pick keeps it; while a recording plays the pick stays.
TEST_F(ZoomWindowTest, AMinimisedZoomMapTakesNoMapKeysAndHandsThemToTheMenuBar)
{
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    struct Bar : UIW_WINDOW {
        Bar() : UIW_WINDOW(0, 0, 100, 20) { numberId = 1; }
        int HandleEvent(UI_EVENT& event) override
        {
            if (event.type != UIEventCode::Keyboard) return UIW_WINDOW::HandleEvent(event);
            keys.push_back(event.rawCode & 0xFFFF);
            return 77;
        }
        std::vector<int> keys;
    };
    auto* bar = new Bar();
    InterfaceWindowManager()->AddWindow(bar);
    auto key = [&](int code) {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {0, code & 0xFF};
        return zoom->HandleEvent(e);
    };
    const std::uint32_t flags = zoom->displayFlags;
    zoom->statusFlags |= WOS_MINIMIZED;
    EXPECT_EQ(key(0x1F79), 77) << "S went to the menu bar";  // S: the extent text on a shown map
    EXPECT_EQ(zoom->displayFlags, flags);
    EXPECT_EQ(bar->keys, std::vector<int>{0x1F79});
    zoom->statusFlags &= ~WOS_MINIMIZED;
    key(0x1F79);
    EXPECT_EQ(zoom->displayFlags, flags ^ mapflags::kExtentText) << "shown again, the map takes it";
    EXPECT_EQ(bar->keys.size(), 1u);
}

TEST_F(ZoomWindowTest, AZoomMapHasItsTitledIconAndNamesItselfInTheHintWhenItBecomesCurrent)
{
    const UI_REGION c = Client(*main);
    EXPECT_EQ(main->MinimizedIcon(), nullptr) << "no resource files: no icon, and no complaint either";
    EXPECT_TRUE(messages.empty());
    programdata::CompiledResources resources;
    ASSERT_TRUE(resources.Usable());
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->MinimizedIcon(), nullptr);
    EXPECT_TRUE(zoom->MinimizedIcon()->HasImage());
    EXPECT_STREQ(zoom->MinimizedIcon()->title, zoom->Title().c_str());
    // The icon is a numbered field: the window keeps its own id.
    auto* mainAgain = new Zoom_Window(0, 7, 0, 22, 640, 458, true, 0);
    InterfaceWindowManager()->AddWindow(mainAgain);
    EXPECT_EQ(mainAgain->numberId, Map_Window::kMainMapId);
    InterfaceWindowManager()->RemoveWindow(mainAgain);
    delete mainAgain;
    zoom->SetMapTitle("Mona Passage");
    EXPECT_STREQ(zoom->MinimizedIcon()->title, "Mona Passage") << "the icon's caption follows the title";
    SetHintText("");
    UI_EVENT current(static_cast<UIEventCode>(-204));
    current.region = zoom->screenRegion;
    zoom->HandleEvent(current);
    const std::string hint = ResourceLoader::Load(Zoom_Window::kHintText);
    ASSERT_FALSE(hint.empty());
    EXPECT_EQ(std::string(HintText()), hint.substr(0, kHintTextLength));
    // A picture too short for an icon: none, and the player is told.
    ResourceLoader::Register(Zoom_Window::kIconImage, std::string(40, '\0'));
    Zoom_Window* bare = Box(c.left + 120, c.top + 90, c.left + 320, c.top + 210);
    ResourceLoader::Unregister(Zoom_Window::kIconImage);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->MinimizedIcon(), nullptr);
    EXPECT_NE(std::find(messages.begin(), messages.end(), ResourceLoader::Load(Zoom_Window::kIconFailedText)), messages.end());
}

TEST_F(ZoomWindowTest, EscCancelsAPendingMapClickExceptInAReplay)
{
    UI_EVENT esc(UIEventCode::Keyboard, 0x011B);
    struct Case {
        MapClickActionKind kind;
        bool replay;
        bool pendingAfter, listKept;
    };
    const Case cases[] = {
        {MapClickActionKind::Attack, false, false, false},
        {MapClickActionKind::Replenishment, false, false, true},
        {MapClickActionKind::AircraftAction, false, false, true},
        {MapClickActionKind::Attack, true, true, true},
    };
    for (const Case& c : cases) {
        bool ran = false;
        session->replayPlayback = c.replay;
        SetSelectedUnitIds({5, 6});
        SetMapClickAction(c.kind, [&ran](std::uint16_t, const std::vector<std::uint16_t>&) { ran = true; });
        main->HandleEvent(esc);
        EXPECT_EQ(PendingMapClickAction() != MapClickActionKind::None, c.pendingAfter) << int(c.kind) << c.replay;
        EXPECT_EQ(SelectedUnitIds().size() == 2, c.listKept) << int(c.kind) << c.replay;
        EXPECT_FALSE(ran) << "cancelled, not completed";
        EXPECT_EQ(MapCommandMode(), 0);
        ClearMapClickAction();
    }
    session->replayPlayback = 0;
    SetSelectedUnitIds({});

    // The main map's Attack button pressed with a picked list, then Esc through the window manager.
    Operation_Button* attack = BarButton<Operation_Button>(*main, [](const Operation_Button& op) { return op.Type() == Operation_Button::kAttack; });
    ASSERT_NE(attack, nullptr);
    SetSelectedUnitIds({5});
    attack->Act();
    ASSERT_TRUE(attack->Pressed());
    ASSERT_EQ(PendingMapClickAction(), MapClickActionKind::Attack);
    InterfaceWindowManager()->HandleEvent(esc);
    EXPECT_FALSE(attack->Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
    EXPECT_EQ(ActiveOperationButton().button, nullptr);
}

TEST(MapWindowRecords, RoundTripFollowIdOnlyWithItsFlagAndATitlePastTheBytesIsRefused)
{
    MapWindowRecord r;
    r.id = 1003;
    r.window = {40, 60, 300, 200};
    r.minimised = true;
    r.icon = {600, 440, 32, 32};
    r.world = {1000, 90000, 81000, 30000};
    r.screen = {42, 90, 338, 258};
    r.follow = true;
    r.followedUnit = 17;
    r.lineInterval = 5;
    r.displayFlags = 0x2000827;
    r.unitLayerValue = 0x25;
    r.title = "Zoom Map 4";
    for (const WindowScale& scale : {WindowScale::ForScreen(640, 480), WindowScale::ForScreen(1280, 960)}) {
        SCOPED_TRACE(scale.screenWidth);
        ByteWriter w;
        r.Write(w, scale);
        ByteReader rd(w.Data());
        ASSERT_EQ(rd.u16(), 1003);
        MapWindowRecord back;
        ASSERT_TRUE(back.ReadBody(rd, scale, 16));
        EXPECT_EQ(rd.Left(), 0u);
        // Scaled to the 640 reference and back: within the rounding of one step.
        EXPECT_NEAR(back.window.left, r.window.left, 2);
        EXPECT_NEAR(back.window.width, r.window.width, 2);
        EXPECT_TRUE(back.minimised);
        EXPECT_EQ(back.icon.width, 32);
        EXPECT_EQ(back.world, r.world);
        EXPECT_NEAR(back.screen[2], r.screen[2], 2);
        EXPECT_TRUE(back.follow);
        EXPECT_EQ(back.followedUnit, 17);
        EXPECT_EQ(back.lineInterval, 5);
        EXPECT_EQ(back.displayFlags, r.displayFlags);
        EXPECT_EQ(back.unitLayerValue, r.unitLayerValue);
        EXPECT_EQ(back.title, r.title);
    }
    const WindowScale one = WindowScale::ForScreen(640, 480);
    ByteWriter with, without;
    r.Write(with, one);
    MapWindowRecord noFollow = r;
    noFollow.follow = false;
    noFollow.Write(without, one);
    EXPECT_EQ(with.Data().size(), without.Data().size() + 2) << "the followed id only with its flag";
    const std::string body = without.Data().substr(2);
    ByteReader rd(body);
    MapWindowRecord back;
    ASSERT_TRUE(back.ReadBody(rd, one, 16));
    EXPECT_FALSE(back.follow);
    EXPECT_EQ(back.followedUnit, 0);
    // A title longer than the bytes left: refused, nothing taken.
    std::string cut = without.Data().substr(2);
    cut.resize(cut.size() - 3);
    ByteReader short_(cut);
    MapWindowRecord untouched;
    EXPECT_FALSE(untouched.ReadBody(short_, one, 16));
    EXPECT_TRUE(untouched.title.empty());
    // Placements past the screen come back onto it, below the cell row.
    MapWindowRecord far = r;
    far.window = {600, 0, 300, 700};
    ByteWriter fw;
    far.Write(fw, one);
    const std::string farBody = fw.Data().substr(2);
    ByteReader fr(farBody);
    ASSERT_TRUE(back.ReadBody(fr, one, 16));
    EXPECT_LE(back.window.left + back.window.width, 640);
    EXPECT_GE(back.window.top, 14);
    EXPECT_LE(back.window.top + back.window.height, 480);
}

TEST(MapWindowRecords, StoredWorldsAreCroppedToTheMapTheFinestScaleAndTheWindowsShape)
{
    const XYRect map(0, 100000, 200000, 0);
    // Wider than the 100 x 50 window: 1001 units too wide, the smaller half (500) from the west.
    EXPECT_EQ(FitRecordWorld(XYRect(10000, 60000, 111001, 10000), 100, 50, map), XYRect(10500, 60000, 110500, 10000));
    // Higher than the window: the smaller half from the north.
    EXPECT_EQ(FitRecordWorld(XYRect(10000, 80001, 60000, 10000), 100, 50, map), XYRect(10000, 57501, 60000, 32501));
    // Partly off the map: cropped to it first.
    EXPECT_EQ(FitRecordWorld(XYRect(-50000, 150000, 150000, 50000), 200, 50, map), XYRect(0, 93750, 150000, 56250));
    // Wholly off the map: the whole map (in the window's shape).
    const XYRect off = FitRecordWorld(XYRect(300000, 500000, 400000, 400000), 200, 100, map);
    EXPECT_EQ(off, XYRect(0, 100000, 200000, 0));
    // Finer than eight units a pixel: grown to eight around the centre.
    const XYRect fine = FitRecordWorld(XYRect(50000, 50100, 50100, 50000), 100, 100, map);
    EXPECT_EQ(fine.corner2.x - fine.corner1.x, 800);
    EXPECT_EQ(fine.corner1.y - fine.corner2.y, 800);
}

TEST_F(ZoomWindowTest, ZoomMapsGoThroughTheInterfaceSectionAndComeBackWithTheirIdsWorldsAndMinimised)
{
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    zoom->SetFollow(77, true);  // a unit the world does not hold
    const XYRect world = zoom->WorldRect();
    InterfaceLayout layout;
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, layout));
    InterfaceLayout back;
    ByteReader r(w.Data());
    ASSERT_TRUE(LoadInterfaceSection(r, back));
    ASSERT_EQ(back.mapWindows.size(), 2u);
    EXPECT_EQ(back.frontId, 1000) << "front first";
    EXPECT_EQ(back.mapWindows[0].id, 1000);
    EXPECT_EQ(back.mapWindows[1].id, 10);
    EXPECT_TRUE(back.mapWindows[0].follow);
    EXPECT_EQ(back.mapWindows[0].followedUnit, 77);

    // Reopened after the windows went: the zoom map with its id and (reshaped) world, no follow.
    InterfaceWindowManager()->RemoveWindow(zoom);
    delete zoom;
    back.mapWindows[0].minimised = true;
    back.mapWindows[0].icon = {560, 400, 32, 32};
    ApplyMapWindowRecords(back);
    auto* again = dynamic_cast<Zoom_Window*>(FindWindowById(InterfaceWindowManager(), 1000));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Title(), "Zoom Map 1");
    const XYRect& got = again->WorldRect();
    EXPECT_LE(std::abs((got.corner1.x + got.corner2.x) / 2 - (world.corner1.x + world.corner2.x) / 2), 
              (world.corner2.x - world.corner1.x) / 50);
    EXPECT_FALSE(again->Following());
    EXPECT_TRUE(again->IsMinimized());
    EXPECT_EQ(again->restoreRegion.left, back.mapWindows[0].window.left);
    EXPECT_EQ(Zoom_Window::NextZoomId(), 1001);
    EXPECT_EQ(dynamic_cast<Zoom_Window*>(FindWindowById(InterfaceWindowManager(), 10)), main);
}

// The zoom map's Follow button on the player's selected ship: the title names it after the resource's
// word and " : ", as the following map's own title does.
TEST_F(ZoomWindowTest, TheFollowButtonTitlesTheMapWithTheFollowedShipsName)
{
    session->arena = std::make_unique<Arena>(*session);
    Unit* ship = session->arena->Units().Insert(std::make_unique<Unit>(7, 'S'));
    ship->name = "Lanyard";
    Network* net = session->arena->Networks().Insert(std::make_unique<Network>(3));
    ship->JoinNetwork(net, 0);
    session->arena->SetCurrentNetworkId(3);
    const UI_REGION c = Client(*main);
    Zoom_Window* zoom = Box(c.left + 100, c.top + 80, c.left + 300, c.top + 200);
    ASSERT_NE(zoom, nullptr);
    SetSelectedUnitId(7);
    Action_Button* follow = BarButton<Action_Button>(*zoom, [](const Action_Button& a) { return a.Type() == Action_Button::kFollow; });
    ASSERT_NE(follow, nullptr);
    follow->Act();
    EXPECT_TRUE(zoom->Following());
    EXPECT_EQ(zoom->Title(), "Following : Lanyard");
    SetSelectedUnitId(0);
}

// The platform display on the memory display over the fixture database: what it lists for no unit and
// for the player's ship, the buttons by category, the mode buttons' round trips, the category buttons
// (a second press of the same one does nothing), the clock it holds, the picture window, and the
// viewer window it asks to close on every content change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Arena/TimeCompression.h"
#include "Game2UIWorld.h"
#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "gameui/InfoWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PcxPicture.h"
#include "gameui/PlatformDisplay.h"
#include "common/ResourceLoader.h"
#include "Arena/ProgramSettings.h"
#include "mediawidget/IMediaWidget.h"
#include "platform/OutsideWindow.h"
#include "platform/ThreadMessage.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/UIEventManager.h"
#include "platform/WindowTarget.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"
#include "zephlib/IPublisher.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

using D = Display_Window;

// The display, its lists and its sheets read the shared annex tables, and its windows live in one
// interface, so both are built anew for each test and taken down after it. The tests act through
// Press, as a click on a button or a list row would, and judge the window by what it reports: list
// texts, shown buttons, title and sheet.
class PlatformDisplayTest : public Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        // The records go in before the disk lists are built, and TearDown deletes the lists before
        // it resets the records, so no list stands without the records behind it.
        annexdata::FillFixtureAnnexes();
        BuildDiskAnnexLists();
        // A fatal failure here keeps googletest from running the test body, so the tests may use
        // the interface without checking it again; TearDown still runs.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        // The windows go first, while the world and the annex records they may still read exist.
        DestroyInterface();
        // ViewerWindow gives a reference to state that outlives the test. A handle a test left
        // there belongs to a destroyed target by now, so it is cleared before the server connects
        // again.
        ViewerWindow() = 0;
        RequestServer::Instance().Connect();
        DeleteDiskAnnexLists();
        annexdata::ResetAnnexes();
        Game2UIWorld::TearDown();
    }
    // Works on its own copy, so a caller's list keeps its order. It serves checks of what is
    // listed where the order is not the point.
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    // The interface is created on these two objects. As members they outlive it, because TearDown
    // destroys the interface before the fixture itself goes.
    MemoryGraphics library;
    ScriptedInputSource input;
};

// No unit list and a selected id of 0 leave the display nothing to start from, so it falls back to
// the ships and shows the top row of its own list.
TEST_F(PlatformDisplayTest, ForNoUnitItListsEveryShipClassAndShowsTheFirst)
{
    // The counter is compared with its value from before, so the check holds whatever earlier
    // tests in the same process added to it.
    const int before = PlatformDisplayRequests();
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlatformDisplayRequests(), before + 1);
    EXPECT_EQ(FindPlatformDisplay(), w);
    EXPECT_EQ(w->numberId, D::kId);
    EXPECT_EQ(w->Category(), 'S');
    EXPECT_EQ(Sorted(w->ListTexts()), Sorted({"Flight II Kestrel", "Albatross"}));
    EXPECT_EQ(w->ShownButtons(), (std::vector<int>{D::kShowAll, D::kSensors, D::kMounts, D::kPicture}));
    // The list's top row, in order of the texts (the database holds the destroyer first).
    EXPECT_EQ(w->ListTexts().front(), "Albatross");
    EXPECT_EQ(w->CurrentSelection(), annexdata::id::kCarrier) << "the first class of the list";
    EXPECT_EQ(w->Title(), "Data for Albatross platform");
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means the sheet
    // begins with this line; the rest of the text is left open.
    EXPECT_EQ(w->Text().rfind("Class: Albatross\n", 0), 0u) << w->Text();
    EXPECT_NE(w->ItemOf(annexdata::id::kCarrier)->statusFlags & WOS_CURRENT, 0u) << "the row shown is the current one";

    // A list item shows its own sheet.
    w->Press(D::kItem, "Flight II Kestrel", annexdata::id::kDestroyer);
    EXPECT_EQ(w->Title(), "Data for Flight II Kestrel platform");
    EXPECT_EQ(w->Text().rfind("Class: Flight II Kestrel\n", 0), 0u);
}

TEST_F(PlatformDisplayTest, CategoriesChooseTheirButtonsAndASecondPressDoesNothing)
{
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    // No weapon is selected, so this category opens with its whole list and ShowAll is already
    // true without a press of that button.
    w->Press(D::kWeaponButton);
    EXPECT_EQ(w->Category(), 'W');
    EXPECT_TRUE(w->ShowAll());
    EXPECT_EQ(w->ShownButtons(), std::vector<int>{D::kShowAll}) << "weapons: Show All only";
    // The button's text names what the next press will do, not the present state: while the whole
    // list is shown it offers the way back to the selection.
    EXPECT_STREQ(w->ButtonOf(D::kShowAll)->GetText(), "Show Selected");
    EXPECT_FALSE(w->ListTexts().empty());

    w->Press(D::kFacilityButton);
    EXPECT_EQ(w->ShownButtons(), (std::vector<int>{D::kShowAll, D::kSensors, D::kMounts})) << "facilities: no picture";

    // The buttons are chosen again at each change of category, so the picture button that
    // facilities lack is back for submarines.
    w->Press(D::kSubButton);
    EXPECT_EQ(w->Category(), 'U');
    EXPECT_EQ(w->ListTexts(), std::vector<std::string>{"Type 210 Grayling"});
    EXPECT_EQ(w->ShownButtons(), (std::vector<int>{D::kShowAll, D::kSensors, D::kMounts, D::kPicture}));
}

TEST_F(PlatformDisplayTest, ShowAllTwiceReturnsToTheUnitsOwnClass)
{
    TestUnit& ship = AddUnit('S', 40);
    // The test unit has no class of its own; databaseId is the link by which the display finds the
    // annex record.
    ship.databaseId = annexdata::id::kCarrier;
    // The unit list and the selected unit are separate arguments, and each adds its row: {40}
    // gives one and the selected 40 another, hence the same class twice.
    Display_Window* w = OpenPlatformDisplay(std::vector<std::uint16_t>{40}, 40);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ListTexts(), (std::vector<std::string>{"Albatross", "Albatross"})) << "the unit, then the selection";
    w->Press(D::kShowAll);
    // The size alone proves little, as the selection's list also had two rows. The destroyer's row
    // below is what tells the full list from it.
    EXPECT_EQ(w->ListTexts().size(), 2u);
    EXPECT_STREQ(w->ButtonOf(D::kShowAll)->GetText(), "Show Selected");
    EXPECT_NE(w->ItemOf(annexdata::id::kDestroyer), nullptr);
    w->Press(D::kShowAll);
    EXPECT_EQ(w->ListTexts(), (std::vector<std::string>{"Albatross", "Albatross"}));
    EXPECT_STREQ(w->ButtonOf(D::kShowAll)->GetText(), "Show All");
}

TEST_F(PlatformDisplayTest, AContactShowsItsClassOnlyOnceIdentified)
{
    // The unit stands on side 2 and in network 7, so network 5 knows it through a contact and not
    // as one of its own.
    TestUnit& boat = AddUnit('S', 70, 2, 7);
    boat.databaseId = annexdata::id::kCarrier;
    FindNetwork(5)->AddContact(std::make_unique<Contact>(boat, 1));
    Contact* seen = FindNetwork(5)->FindContact(70);
    ASSERT_NE(seen, nullptr);
    // Class 0 stands for a contact not yet identified. The unit's own databaseId is the carrier
    // throughout, so the display has to go by the contact, or it would give the class away.
    seen->classId = 0;
    Display_Window* w = OpenPlatformDisplay(std::vector<std::uint16_t>{70}, 70);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ListTexts().size(), 2u) << "not identified: every class of the category";
    // The window goes out of the manager before it is deleted, so the manager is not left with a
    // pointer to freed memory. The display is then opened afresh to take up the contact's new
    // class.
    InterfaceWindowManager()->RemoveWindow(w);
    delete w;
    seen->classId = annexdata::id::kCarrier;
    w = OpenPlatformDisplay(std::vector<std::uint16_t>{70}, 70);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ListTexts(), (std::vector<std::string>{"Albatross", "Albatross"}));
}

TEST_F(PlatformDisplayTest, AnEntryWithoutItsRecordShowsOneSpaceAndEscClosesTheWindow)
{
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    // The title comes from the row's text and the sheet from the id. With an id that has no record
    // the title still reads "Gone", while the text falls back to a single space.
    w->Press(D::kItem, "Gone", 999);
    EXPECT_EQ(w->Title(), "Data for Gone platform");
    EXPECT_EQ(w->Text(), " ");
    // Esc in the text view asks for the whole window to close.
    UI_EVENT esc(UIEventCode::Keyboard);
    // The key word holds the scan code 0x01 in its high byte and the character 0x1B, Esc, in its
    // low byte.
    esc.rawCode = 0x011B;
    UI_WINDOW_OBJECT* text = nullptr;
    // The text view is found by its type among the window's children and is handed the key
    // directly, so the focus plays no part.
    for (UI_WINDOW_OBJECT* o = w->First(); o && !text; o = UIW_WINDOW::Next(o))
        if (dynamic_cast<UIW_PLATDISP_TEXT*>(o)) text = o;
    ASSERT_NE(text, nullptr);
    text->HandleEvent(esc);
    bool closeQueued = false;
    UI_EVENT queued;
    // The view does not close the window itself but queues a request that names it. The loop
    // empties the whole queue without waiting, so other events ahead of that request do no harm.
    while (Kit().eventManager->Get(queued, kQueueNoWait) == 0)
        closeQueued = closeQueued || (queued.type == UIEventCode::CloseFront && queued.data == w);
    EXPECT_TRUE(closeQueued);
}

TEST_F(PlatformDisplayTest, ReopenTakesTheSelectionAgain)
{
    TestUnit& ship = AddUnit('S', 40);
    ship.databaseId = annexdata::id::kCarrier;
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ListTexts().size(), 2u);
    // Both the single selected id and the list of ids are set, since the display uses both. Reopen
    // then reads them again in the same window object, which also comes to the front.
    SetSelectedUnitId(40);
    SetSelectedUnitIds({40});
    w->Reopen();
    EXPECT_EQ(w->ListTexts(), (std::vector<std::string>{"Albatross", "Albatross"}));
    EXPECT_EQ(w->Title(), "Data for Albatross platform");
    EXPECT_EQ(InterfaceWindowManager()->Front(), w);
}

TEST_F(PlatformDisplayTest, SensorsMountsAndWeaponsComeBackToTheirSelections)
{
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    // The platform is chosen by hand first, so the return from the sensors has a definite row to
    // come back to.
    w->Press(D::kItem, "Albatross", annexdata::id::kCarrier);

    // A mode replaces the whole button row. In the sensor mode the one button left is the way back
    // to the platforms.
    w->Press(D::kSensors);
    EXPECT_EQ(w->Mode(), PlatformDisplayMode::Sensors);
    EXPECT_EQ(w->ShownButtons(), std::vector<int>{D::kPlatforms});
    EXPECT_EQ(w->ListTexts().size(), 2u) << "radar and ESM";
    EXPECT_NE(w->Title().find(" sensor"), std::string::npos);
    EXPECT_EQ(w->Text().rfind("Sensor Name : ", 0), 0u);
    w->Press(D::kPlatforms);
    EXPECT_EQ(w->CurrentSelection(), annexdata::id::kCarrier) << "the platform chosen before";

    w->Press(D::kMounts);
    EXPECT_EQ(w->ShownButtons(), (std::vector<int>{D::kPlatforms, D::kWeapons}));
    EXPECT_EQ(w->CurrentSelection(), annexdata::id::kGunMount);
    EXPECT_EQ(w->Text().rfind("Mount Name   : ", 0), 0u);
    // kMounts opens the mounts of a platform, while kMount leads from the weapons back to the
    // mount they were opened from; that is why kMount takes the place of kWeapons here.
    w->Press(D::kWeapons);
    EXPECT_EQ(w->ShownButtons(), (std::vector<int>{D::kPlatforms, D::kMount}));
    EXPECT_NE(w->Title().find(" weapon"), std::string::npos);
    EXPECT_EQ(w->Text().rfind("Weapon Name : ", 0), 0u);
    w->Press(D::kMount);
    EXPECT_EQ(w->Mode(), PlatformDisplayMode::Mounts);
    EXPECT_EQ(w->CurrentSelection(), annexdata::id::kGunMount) << "the mount chosen before";
}

TEST_F(PlatformDisplayTest, EveryContentChangeAsksTheViewerToCloseAndClosingResumesTheClock)
{
    // The window target below gets its posted messages through this thread's queue, so the queue
    // has to exist first.
    plat::EnsureMessageQueue();
    int closes = 0;
    std::vector<std::uint8_t> received;
    // The handler holds references to the locals above, so the target must be destroyed before
    // they go out of scope, as the last line of the test does.
    const plat::WindowHandle viewer = plat::CreateWindowTarget([&](const plat::Message& m) {
        // 0x0010 is the window message that asks a window to close (WM_CLOSE). The target merely
        // counts it and stays alive, so several requests can be told apart.
        if (m.message == 0x0010) ++closes;
        if (m.message == RequestServer::kMessage && m.wParam == RequestServer::kRequestWParam) {
            const auto* block = reinterpret_cast<const MediaCopyData*>(m.lParam);
            const auto* bytes = static_cast<const std::uint8_t*>(block->lpData);
            // The block belongs to the sender and is good only during the call, so its bytes are
            // copied here and not the pointer.
            received.assign(bytes, bytes + block->cbData);
        }
        return 0;
    });
    ViewerWindow() = viewer;
    RequestServer::Instance().Connect();
    // The game has to be running before the display opens; otherwise neither the stop on opening
    // nor the resumption on closing could be seen.
    RequestTimeCompression(false);
    ASSERT_FALSE(TimeCompression().stopped);
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(TimeCompression().stopped) << "opening stops the running game";
    // The close requests are posted and reach the handler only when dispatched, so the counter
    // means something only after a pump. The loop ends when the queue is empty.
    auto pump = [] {
        plat::Message m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
    };
    // Filling the display on opening may have posted requests of its own. They are delivered and
    // then forgotten, so the count below belongs to the presses alone.
    pump();
    closes = 0;
    w->Press(D::kSensors);
    w->Press(D::kPlatforms);
    // The first press counts although the display opened on ships; the repeat is what is ignored.
    // Sensors, platforms and ships therefore make 3 requests from four presses.
    w->Press(D::kShipButton);
    w->Press(D::kShipButton);  // the same category button again does nothing
    pump();
    EXPECT_EQ(closes, 3);
    InterfaceWindowManager()->RemoveWindow(w);
    delete w;
    pump();
    // Destroying the display asks once more, which brings the count from 3 to 4.
    EXPECT_EQ(closes, 4);
    EXPECT_TRUE(received.empty());
    // The record is sent, not posted, so it has arrived when the call returns and no pump is
    // needed. The number 3 and the letter 'S' each fill four bytes, low byte first.
    RequestServer::Instance().SendRequest({3, 'S'});
    EXPECT_EQ(received, (std::vector<std::uint8_t>{3, 0, 0, 0, 'S', 0, 0, 0})) << "message 74, the 8-byte record";
    EXPECT_FALSE(TimeCompression().stopped) << "closing resumes it";
    plat::DestroyWindowTarget(viewer);
}

TEST_F(PlatformDisplayTest, PictureOpensThePictureWindowForTheClassPicture)
{
    std::vector<std::uint8_t> pixels(200 * 120, 7);
    std::uint8_t rgb[768] = {};
    // A class names its picture by a small index, and the resource number is 0xC0000 plus that
    // index. Index 3 thus needs a resource under 0xC0003, which is also the key asked for below.
    ResourceLoader::Register(0xC0000u + 3, EncodePcx(pixels.data(), 200, 120, rgb));
    FindAnnexShip(annexdata::id::kDestroyer)->pictureIndex = 3;
    EXPECT_EQ(GetMediaKey(annexdata::id::kDestroyer, 'S'), 0xC0003u);
    // The key depends on the category as well as the id: the destroyer's id under 'F' and an id
    // without a record both give 0, which means no picture.
    EXPECT_EQ(GetMediaKey(annexdata::id::kDestroyer, 'F'), 0u);
    EXPECT_EQ(GetMediaKey(999, 'S'), 0u);
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    w->Press(D::kItem, "Flight II Kestrel", annexdata::id::kDestroyer);
    w->Press(D::kPicture);
    DemoWinB* picture = w->PictureWindow();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PictureId(), 0xC0003u);
    ASSERT_NE(picture->Picture(), nullptr);
    EXPECT_EQ(picture->Picture()->status, PcxPicture::kDecoded);
    const int W = Kit().display->columns, H = Kit().display->lines;
    // The corner is placed as if the picture stood alone and centred, and the frame's 12 columns
    // and 28 lines are added to the right and below. At 640 by 480 that gives left 220, top 180,
    // right 432 and bottom 328.
    EXPECT_EQ(picture->relativeRegion.left, (W - 200) / 2);
    EXPECT_EQ(picture->relativeRegion.top, (H - 120) / 2);
    EXPECT_EQ(picture->relativeRegion.right - picture->relativeRegion.left, 200 + 12);
    EXPECT_EQ(picture->relativeRegion.bottom - picture->relativeRegion.top, 120 + 28);
    // Another press replaces the window (the new one may take the old one's address); closing the
    // display takes it along.
    auto pictureWindows = [] {
        // Counting the manager's windows by type also finds a replaced window that was left
        // behind, which PictureWindow, giving just the latest one, would not show.
        int n = 0;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (dynamic_cast<DemoWinB*>(o)) ++n;
        return n;
    };
    EXPECT_EQ(pictureWindows(), 1);
    w->Press(D::kPicture);
    EXPECT_EQ(pictureWindows(), 1);
    // The second press replaced the window, so the earlier pointer must not be used any more and
    // is fetched again.
    picture = w->PictureWindow();
    EXPECT_TRUE(IsPictureWindowOpen(picture));
    InterfaceWindowManager()->RemoveWindow(w);
    delete w;
    EXPECT_EQ(pictureWindows(), 0);
    // The window may be freed by now, so the answer has to come from the pointer's value alone,
    // without reading through it.
    EXPECT_FALSE(IsPictureWindowOpen(picture));
    // A registered resource would otherwise stay for the tests that follow.
    ResourceLoader::Unregister(0xC0000u + 3);
}

TEST_F(PlatformDisplayTest, AMissingPictureReportsAndTheWindowStaysEmpty)
{
    // The number is 0xC0000 plus 40, under which nothing is registered. The window sits on the
    // stack and is not given to the manager, yet it counts as open below, so that record does not
    // rest on the manager's list.
    DemoWinB picture(0xC0000 + 41 - 1);
    EXPECT_EQ(picture.Picture()->status, PcxPicture::kMissing);
    // Regions include both edges, so the width is the difference plus one.
    EXPECT_EQ(picture.relativeRegion.right - picture.relativeRegion.left + 1, 500) << "its first size";
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Invalid resource number for this picture.");
    EXPECT_TRUE(IsPictureWindowOpen(&picture));
    EXPECT_FALSE(IsPictureWindowOpen(&picture, this)) << "a display only takes the window it opened for its own";
}


/// A widget that hands out a given viewer window once started, recording what the display asked of it.
class FakeWidget final : public IMediaWidget {
public:
    explicit FakeWidget(plat::WindowHandle window) : m_window(window) {}
    plat::HRESULT QueryInterface(const plat::IID&, void**) override { return plat::E_NOINTERFACE; }
    // The widget lives on a test's stack, so the reference counting is a dummy: the count stays 1
    // and Release deletes nothing.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    // Starting is what turns CheckAlive and GetWindow from failure to success, so a second start
    // by the display would show as a second entry in starts.
    plat::HRESULT Start(std::string path, plat::WindowHandle* window) override
    {
        starts.push_back(path);
        m_started = true;
        *window = m_window;
        return plat::S_OK;
    }
    plat::HRESULT Hide() override { return plat::S_FALSE; }
    plat::HRESULT Show() override
    {
        ++shows;
        // S_FALSE is a success code, so a caller that tests for failure carries on after it.
        return plat::S_FALSE;
    }
    plat::HRESULT CheckAlive() override { return m_started ? plat::S_OK : plat::E_FAIL; }
    plat::HRESULT GetWindow(plat::WindowHandle* window) override
    {
        // Before the start there is no viewer window to hand out, and the caller's variable is
        // left as it was.
        if (!m_started) return plat::E_FAIL;
        *window = m_window;
        return plat::S_OK;
    }
    plat::HRESULT Reserved(std::intptr_t, std::intptr_t) override { return plat::S_FALSE; }

    std::vector<std::string> starts;
    int shows = 0;

private:
    plat::WindowHandle m_window;
    bool m_started = false;
};

const char kMediaError[] = "There was an error while requesting media from the Orvanel Media Viewer.";

TEST_F(PlatformDisplayTest, PictureWithTheWidgetStartsTheViewerOnceAndSendsItTheRequest)
{
    plat::EnsureMessageQueue();
    std::vector<std::vector<std::uint8_t>> requests;
    const plat::WindowHandle viewer = plat::CreateWindowTarget([&](const plat::Message& m) {
        if (m.message == RequestServer::kMessage && m.wParam == RequestServer::kRequestWParam) {
            const auto* block = reinterpret_cast<const MediaCopyData*>(m.lParam);
            const auto* bytes = static_cast<const std::uint8_t*>(block->lpData);
            requests.emplace_back(bytes, bytes + block->cbData);
        }
        // The nonzero result answers the send, and the test below expects no error report after
        // it.
        return 1;
    });
    FakeWidget widget(viewer);
    // The pointer and the flag together send the picture button to the widget. Both outlive the
    // test while the widget is a local, so they are reset at the end.
    TheMediaWidget() = &widget;
    MediaWidgetInUse() = true;
    Program().programFolder = "/games/orvanel/";
    Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(FindAnnexShip(static_cast<std::uint16_t>(w->CurrentSelection())), nullptr) << "the first ship class";
    // The index is set after the display has opened, so the press must take it from the record for
    // the request to carry 3.
    FindAnnexShip(static_cast<std::uint16_t>(w->CurrentSelection()))->pictureIndex = 3;
    const std::size_t before = messages.size();
    // The first press finds the widget not alive and starts it; the second finds it alive. Both
    // show it and send the request, hence one start, two shows and two records.
    w->Press(D::kPicture);
    w->Press(D::kPicture);
    EXPECT_EQ(widget.starts, (std::vector<std::string>{"/games/orvanel/Zelmar"})) << "started once, while not alive";
    EXPECT_EQ(widget.shows, 2);
    EXPECT_EQ(ViewerWindow(), viewer);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (std::vector<std::uint8_t>{3, 0, 0, 0, 'S', 0, 0, 0}));
    EXPECT_EQ(messages.size(), before) << "no error reported";
    EXPECT_EQ(w->PictureWindow(), nullptr) << "the viewer shows it, not the game's own window";
    InterfaceWindowManager()->RemoveWindow(w);
    delete w;
    TheMediaWidget() = nullptr;
    MediaWidgetInUse() = false;
    plat::DestroyWindowTarget(viewer);
}

TEST_F(PlatformDisplayTest, AHungViewerCostsTwoSecondsAndTheNonfatalReport)
{
    TempFolder dir("hung_viewer");
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because a later setenv may invalidate the pointer from getenv. After
    // that the pointer serves only to tell whether the variable was set.
    const std::string kept = before ? before : "";
    ::setenv("XDG_RUNTIME_DIR", dir.Path().string().c_str(), 1);
    {
        // The handler answers after four seconds, twice as long as the sender waits, so to the
        // display it looks hung.
        plat::OutsideWindowServer hung("Orvanel Media Viewer - S 3", [](const plat::OutsideMessage&) -> std::int64_t {
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
            return 1;
        });
        ASSERT_TRUE(hung.Published()) << hung.Error();
        const std::vector<plat::OutsideWindow> listed = plat::ListOutsideWindows();
        // Just this test's server should be found in the fresh folder; the check also guards the
        // access to the first entry.
        ASSERT_EQ(listed.size(), 1u);
        const plat::WindowHandle viewer = plat::OutsideWindowHandle(listed[0]);
        FakeWidget widget(viewer);
        TheMediaWidget() = &widget;
        MediaWidgetInUse() = true;
        Display_Window* w = OpenPlatformDisplay(std::nullopt, 0);
        ASSERT_NE(w, nullptr);
        const auto start = std::chrono::steady_clock::now();
        w->Press(D::kPicture);
        // The bound lies between the two-second limit and the four-second answer: it leaves a slow
        // machine 1.5 seconds, yet a send that waited for the answer would fail it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500)) << "the send gives up after two seconds";
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), kMediaError);
        InterfaceWindowManager()->RemoveWindow(w);
        delete w;
        TheMediaWidget() = nullptr;
        MediaWidgetInUse() = false;
        plat::DestroyWindowTarget(viewer);
    }
    // The server went with the block above, while the variable still named its folder. A variable
    // that was unset before is removed again and not left as an empty string.
    if (before)
        ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(PlatformDisplayTest, PublicationsOnTheMediaChannelNeverReachTheViewer)
{
    plat::EnsureMessageQueue();
    int reached = 0;
    // Any message at all counts, so the final zero rules out close requests as well as media
    // records.
    const plat::WindowHandle viewer = plat::CreateWindowTarget([&](const plat::Message&) {
        ++reached;
        return 0;
    });
    ViewerWindow() = viewer;
    RequestServer& server = RequestServer::Instance();
    server.Connect();
    server.Connect();  // subscribes once
    const std::uint32_t before = server.DroppedPublications();
    IPublisher::Get("MediaRequest")->Publish(554455, std::string("twelve bytes"));
    plat::Message m;
    // The publication may arrive later and by way of the message queue, so the loop pumps and
    // waits. It ends as soon as the drop is counted, or after five seconds if it never is.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         server.DroppedPublications() < before + 1 && std::chrono::steady_clock::now() < until;) {
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A second subscription would drop the same block twice. The short extra wait gives that
    // second drop time to show, so the exact count below also proves that connecting twice
    // subscribed once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (plat::PeekMessage(m)) plat::DispatchMessage(m);
    EXPECT_EQ(server.DroppedPublications(), before + 1) << "one block, dropped once";
    EXPECT_EQ(reached, 0);
    plat::DestroyWindowTarget(viewer);
}

}  // namespace
}  // namespace g2ui

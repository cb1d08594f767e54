// The formation window's state without its drawing: window ids, the record the interface section keeps,
// range-ring slots, the non-group display toggle, the preferences, axis drags, the redraw throttle and
// the current axis that a pick sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/SideManager.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationRecord.h"
#include "gameui/FormWindowState.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSection.h"
#include "gameui/SideSelection.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

constexpr std::int32_t kDeg = kUnitsPerDegree;

class FormWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetFormWindowIds();
        SetGameMessageListener([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        SetGameMessageListener({});
        SetSelectedUnitId(0);
        ResetFormWindowIds();
    }
    /// A window with every saved field set, as a map window would leave it.
    static FormWindowState Sample()
    {
        FormWindowState s(12, 0x1401, 0x25);
        s.window = {20, 40, 300, 250};
        s.minimised = 1;
        s.icon = {600, 420, 32, 32};
        s.worldView = {-100, 2000, 3000, -400};
        s.screenView = {0, 22, 640, 458};
        s.windowFlagByte = 7;
        s.title = "Formation 7";
        s.rangeRings = {20480, 0, 81920, 4096};
        s.displayFlags = 0x2F;
        s.currentAxis = 2;
        return s;
    }
    static void ExpectSameRecord(const FormWindowState& a, const FormWindowState& b)
    {
        EXPECT_EQ(a.window, b.window);
        EXPECT_EQ(a.minimised, b.minimised);
        EXPECT_EQ(a.icon, b.icon);
        EXPECT_EQ(a.worldView, b.worldView);
        EXPECT_EQ(a.screenView, b.screenView);
        EXPECT_EQ(a.groupId, b.groupId);
        EXPECT_EQ(a.windowFlagByte, b.windowFlagByte);
        EXPECT_EQ(a.windowFlags, b.windowFlags);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.rangeRings, b.rangeRings);
        EXPECT_EQ(a.displayFlags, b.displayFlags);
        EXPECT_EQ(a.currentAxis, b.currentAxis);
    }
    /// The record's bytes after the id, as the loader hands them on.
    static std::string Body(const FormWindowState& s, const WindowScale& scale)
    {
        ByteWriter w;
        s.Write(w, scale);
        return w.Data().substr(2);
    }

    /// The section written and read back on a 640 x 480 screen.
    static InterfaceLayout SavedAndLoaded(const InterfaceLayout& saved)
    {
        ByteWriter w;
        EXPECT_TRUE(SaveInterfaceSection(w, saved, WindowScale{}));
        InterfaceLayout loaded;
        ByteReader r(w.Data());
        EXPECT_TRUE(LoadInterfaceSection(r, loaded, WindowScale{})) << r.Error();
        return loaded;
    }

    std::vector<std::string> messages;
};

}  // namespace

TEST_F(FormWindowTest, NewWindowsCountUpFrom30000AndTheTitleNumbersThem)
{
    SetSelectedUnitId(12);
    FormWindowState first(12, 0, 0);
    EXPECT_EQ(first.windowId, 30000);
    EXPECT_EQ(SelectedUnitId(), 0);  // the group shown is no longer the selection
    SetSelectedUnitId(5);
    FormWindowState second(12, 0, 0);
    EXPECT_EQ(second.windowId, 30001);
    EXPECT_EQ(SelectedUnitId(), 5);
    EXPECT_EQ(second.DefaultTitle().substr(second.DefaultTitle().size() - 1), "2");
    EXPECT_EQ(second.displayFlags, 0x3F);
    EXPECT_EQ(second.currentAxis, 0);
    EXPECT_EQ(second.rangeRings, (std::array<std::uint32_t, 4>{}));
}

TEST_F(FormWindowTest, TheRecordRoundTripsThroughTheScreenScale)
{
    const FormWindowState saved = Sample();
    // 640 wide: a = b = 100, every value comes back; the bytes come back too.
    const WindowScale vga = WindowScale::ForScreen(640, 480);
    const std::string body = Body(saved, vga);
    FormWindowState loaded;
    ByteReader r(body);
    ASSERT_TRUE(loaded.ReadBody(r, vga)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    ExpectSameRecord(saved, loaded);
    loaded.windowId = saved.windowId;
    EXPECT_EQ(Body(loaded, vga), body);

    // Written on a 1280 x 960 screen (a = 50) and read on 640 x 480: half the size, same place on screen.
    const WindowScale big = WindowScale::ForScreen(1280, 960);
    FormWindowState wide = Sample();
    wide.window = {40, 80, 600, 500};
    wide.screenView = {0, 44, 1280, 916};
    const std::string wideBody = Body(wide, big);
    EXPECT_EQ(static_cast<std::uint8_t>(wideBody[0]), 20);  // 40 * 50 / 100
    FormWindowState small;
    ByteReader r2(wideBody);
    ASSERT_TRUE(small.ReadBody(r2, vga));
    EXPECT_EQ(small.window, (WindowRect{20, 40, 300, 250}));
    EXPECT_EQ(small.screenView, (std::array<std::int32_t, 4>{0, 22, 640, 458}));
    EXPECT_EQ(small.worldView, wide.worldView);  // world positions are not scaled

    // 800 wide: a = 80; a value the scale divides goes and comes back exactly.
    const WindowScale svga = WindowScale::ForScreen(800, 600);
    FormWindowState mid = Sample();
    mid.window = {25, 50, 400, 300};
    FormWindowState midBack;
    const std::string midBody = Body(mid, svga);
    ByteReader r3(midBody);
    ASSERT_TRUE(midBack.ReadBody(r3, svga));
    EXPECT_EQ(midBack.window, mid.window);

    // Screens wider than 64000 pixels still scale (a = 1, never a division by zero).
    EXPECT_EQ(WindowScale::ForScreen(70000, 480).a, 1);
    EXPECT_EQ(WindowScale::ForScreen(1024, 768).a, 62);
}

TEST_F(FormWindowTest, RectanglesAreKeptOnTheScreenWhenRead)
{
    const WindowScale vga = WindowScale::ForScreen(640, 480);
    struct Case {
        WindowRect stored, read;
    };
    const Case cases[] = {
        {{600, 400, 300, 200}, {340, 280, 300, 200}},  // off the bottom right: moved back on
        {{-50, -10, 100, 100}, {0, 0, 100, 100}},
        {{0, 0, 2000, 900}, {0, 0, 640, 480}},  // larger than the screen
        {{10, 10, -30, 40}, {10, 10, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.left << "," << c.stored.top << " " << c.stored.width << "x" << c.stored.height);
        FormWindowState s = Sample();
        s.window = c.stored;
        s.icon = c.stored;
        FormWindowState back;
        const std::string body = Body(s, vga);
        ByteReader r(body);
        ASSERT_TRUE(back.ReadBody(r, vga));
        EXPECT_EQ(back.window, c.read);
        EXPECT_EQ(back.icon, c.read);
    }
}

TEST_F(FormWindowTest, ExtraRingsAreSkippedAndAnUnknownAxisReadsAsTheFirst)
{
    const WindowScale vga;
    FormWindowState s = Sample();
    std::string body = Body(s, vga);
    // Tail: u16 count, 4 x u32 rings, u16 display flags, u16 current axis. Make it six rings and axis 3.
    const std::size_t countAt = body.size() - 2 - 2 - 16 - 2;
    ByteWriter tail;
    tail.u16(6);
    for (std::uint32_t ring : {1u, 2u, 3u, 4u, 5u, 6u}) tail.u32(ring);
    tail.u16(0x1234);
    tail.u16(3);
    body = body.substr(0, countAt) + tail.Data();
    FormWindowState back;
    ByteReader r(body);
    ASSERT_TRUE(back.ReadBody(r, vga)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.rangeRings, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(back.displayFlags, 0x1234);
    EXPECT_EQ(back.currentAxis, 0);

    // Fewer rings: the rest are free slots.
    ByteWriter two;
    two.u16(2);
    two.u32(9);
    two.u32(8);
    two.u16(1);
    two.u16(1);
    const std::string shortBody = body.substr(0, countAt) + two.Data();
    ByteReader r2(shortBody);
    ASSERT_TRUE(back.ReadBody(r2, vga));
    EXPECT_EQ(back.rangeRings, (std::array<std::uint32_t, 4>{9, 8, 0, 0}));
    EXPECT_EQ(back.currentAxis, 1);
}

TEST_F(FormWindowTest, DamagedRecordsFailAndChangeNothing)
{
    const WindowScale vga;
    const std::string body = Body(Sample(), vga);
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        FormWindowState s;
        ByteReader r(std::string_view(body).substr(0, cut));
        ASSERT_FALSE(s.ReadBody(r, vga)) << cut;
        EXPECT_FALSE(r.Error().empty());
        EXPECT_EQ(s.title, "");
        EXPECT_EQ(s.displayFlags, FormWindowState::kInitialDisplayFlags);
    }
    // A ring count far beyond the bytes left fails before reading rings.
    std::string huge = body;
    const std::size_t countAt = body.size() - 2 - 2 - 16 - 2;
    huge[countAt] = '\xFF';
    huge[countAt + 1] = '\xFF';
    FormWindowState s;
    ByteReader r(huge);
    EXPECT_FALSE(s.ReadBody(r, vga));
    EXPECT_NE(r.Error().find("range rings"), std::string::npos);
}

TEST_F(FormWindowTest, TheInterfaceLoaderRestoresWindowsWithFreshIds)
{
    for (int i = 0; i < 7; ++i) TakeFormWindowId();  // windows of the game before the load
    InterfaceLayout saved;
    FormWindowState a = Sample();
    a.windowId = 30004;
    saved.formationWindows.push_back(a);
    const InterfaceLayout loaded = SavedAndLoaded(saved);
    ASSERT_EQ(loaded.formationWindows.size(), 1u);
    const FormWindowState& back = loaded.formationWindows[0];
    EXPECT_EQ(back.windowId, 30000);  // the counter started again at 30000
    EXPECT_GE(NextFormWindowId(), 30005);
    ExpectSameRecord(a, back);
    const std::uint16_t next = NextFormWindowId();
    EXPECT_EQ(FormWindowState(1, 0, 0).windowId, next);

    // Two windows saved out of order: ids stay apart and the counter passes both.
    InterfaceLayout two;
    FormWindowState b = Sample(), c = Sample();
    b.windowId = 30002;
    c.windowId = 30009;
    two.formationWindows = {b, c};
    const InterfaceLayout loaded2 = SavedAndLoaded(two);
    ASSERT_EQ(loaded2.formationWindows.size(), 2u);
    EXPECT_EQ(loaded2.formationWindows[0].windowId, 30000);
    EXPECT_EQ(loaded2.formationWindows[1].windowId, 30003);
    EXPECT_GE(NextFormWindowId(), 30010);

    // A record cut short fails the section.
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, saved, WindowScale{}));
    ByteReader cut(std::string_view(w.Data()).substr(0, w.Size() - 16 - 1));
    InterfaceLayout none;
    EXPECT_FALSE(LoadInterfaceSection(cut, none, WindowScale{}));
}

TEST_F(FormWindowTest, TheIdCounterNeverWrapsIntoOtherWindowIds)
{
    NoteRestoredFormWindowId(65535);
    EXPECT_EQ(NextFormWindowId(), 30000);  // the top id gives no id + 1
    NoteRestoredFormWindowId(65534);
    EXPECT_EQ(TakeFormWindowId(), 65535);
    EXPECT_EQ(TakeFormWindowId(), 30000);
    NoteRestoredFormWindowId(29999);  // not a formation id: below the counter, nothing changes
    EXPECT_EQ(NextFormWindowId(), 30001);
}

TEST_F(FormWindowTest, RingsFillFreeSlotsAndAFifthIsNotStored)
{
    FormWindowState s(1, 0, 0);
    for (std::uint32_t ring : {4096u, 8192u, 12288u, 16384u}) EXPECT_TRUE(s.StoreRangeRing(ring));
    EXPECT_FALSE(s.StoreRangeRing(20480));
    EXPECT_EQ(s.rangeRings, (std::array<std::uint32_t, 4>{4096, 8192, 12288, 16384}));
    // Picking up a ring frees its slot; the dragged ring goes into the first free one.
    EXPECT_EQ(s.TakeRangeRing(1), 8192u);
    EXPECT_EQ(s.TakeRangeRing(1), 0u);
    EXPECT_EQ(s.TakeRangeRing(4), 0u);
    EXPECT_FALSE(s.StoreRangeRing(0));
    EXPECT_TRUE(s.StoreRangeRing(10000));
    EXPECT_EQ(s.rangeRings, (std::array<std::uint32_t, 4>{4096, 10000, 12288, 16384}));
}

TEST_F(FormWindowTest, ThreeTogglesCycleTheNonGroupModesWithTheirMessages)
{
    FormWindowState s(1, 0x1000 | 0x400 | 0x1, 0);
    EXPECT_EQ(s.ToggleGroupDisplay(), "Showing Non-Group units grouped");
    EXPECT_EQ(s.windowFlags, 0x2000u | 0x400 | 0x1);
    s.ToggleGroupDisplay();
    EXPECT_EQ(s.windowFlags, 0x400u | 0x1);
    s.ToggleGroupDisplay();
    EXPECT_EQ(s.windowFlags, 0x1000u | 0x400 | 0x1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Showing Non-Group units grouped", "Not Showing Non-Group units",
                                                  "Showing Non-Group units individually"}));
}

TEST_F(FormWindowTest, PreferencesSetTheThreeFlagWords)
{
    FormWindowState s(1, 0xFFFFFFFF, 0xFF00);
    s.displayFlags = 0;
    FormWindowState::PreferenceTicks all;
    all.fill(true);
    s.ApplyPreferences(all);
    EXPECT_EQ(s.displayFlags, 0xFFFF);
    EXPECT_EQ(s.windowFlags, 0xFE01FF83u);  // the non-group bits 0x1000 and 0x2000 among the kept ones
    EXPECT_EQ(s.mapFlags, 0x3Fu);
    EXPECT_EQ(s.CurrentPreferences(), all);

    FormWindowState::PreferenceTicks none{};
    s.windowFlags = 0x2000 | 0x40 | 0x3;
    s.ApplyPreferences(none);
    EXPECT_EQ(s.displayFlags, 0xC010);  // 0x10, 0x4000 and 0x8000 have no item
    EXPECT_EQ(s.windowFlags, 0x2000u);
    EXPECT_EQ(s.mapFlags, 0u);

    // Each item moves its own bit: item 12 is map flag 0x4, item 18 display flag 0x400.
    FormWindowState::PreferenceTicks some{};
    some[0] = some[11] = some[17] = some[4] = true;
    s.ApplyPreferences(some);
    EXPECT_EQ(s.windowFlags, 0x2001u);
    EXPECT_EQ(s.mapFlags, 0x4u);
    EXPECT_EQ(s.displayFlags, 0xC010 | 0x400 | 0x4);
    EXPECT_EQ(s.CurrentPreferences(), some);
}

TEST_F(FormWindowTest, AxisEdgeDragsFoldAndClampTheHalfWidth)
{
    struct Case {
        std::int32_t axis_deg, pointer_deg, halfWidth_deg;
    };
    const Case cases[] = {
        {0, 2, 5}, {0, 90, 60}, {0, 350, 10}, {0, 180, 60}, {355, 5, 10}, {100, 130, 30}, {100, 70, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis_deg << " to " << c.pointer_deg);
        EXPECT_EQ(FormWindowState::AxisHalfWidthFromEdge(c.axis_deg * kDeg, c.pointer_deg * kDeg), c.halfWidth_deg * kDeg);
    }
    // Dragging the arc: the bearing is the middle of its ends, round north too.
    EXPECT_EQ(FormWindowState::AxisBearingFromArc(10 * kDeg, 50 * kDeg), 30 * kDeg);
    EXPECT_EQ(FormWindowState::AxisBearingFromArc(350 * kDeg, 10 * kDeg), 0);
    EXPECT_EQ(FormWindowState::AxisBearingFromArc(340 * kDeg, 20 * kDeg - kFullCircle), 0);
    EXPECT_EQ(FormWindowState::AxisBearingFromArc(300 * kDeg, 340 * kDeg), 320 * kDeg);
}

TEST_F(FormWindowTest, NoUnforcedRedrawWithinFifteenSeconds)
{
    FormWindowState s(1, 0, 0);
    ASSERT_TRUE(s.BeginUpdate(100, true));
    EXPECT_FALSE(s.BeginUpdate(100, false));
    EXPECT_FALSE(s.BeginUpdate(114, false));
    EXPECT_EQ(s.lastUpdate_s, 100u);
    EXPECT_TRUE(s.BeginUpdate(105, false, true));  // the global redraw flag
    EXPECT_TRUE(s.BeginUpdate(107, true));
    EXPECT_FALSE(s.BeginUpdate(121, false));
    EXPECT_TRUE(s.BeginUpdate(122, false));
    // Played back to an earlier time: the window is out of date, it draws.
    EXPECT_TRUE(s.BeginUpdate(50, false));
}

namespace {
class FormWindowPickTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1);
        World().Sides().SetCurrentSide(1);
        ResetFormWindowIds();
    }
    void TearDown() override
    {
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    void AddShip(std::uint16_t id)
    {
        auto u = std::make_unique<testunit::TestUnit>('S', id);
        u->sideId = 1;
        World().Units().Insert(std::move(u));
    }
};
}  // namespace

TEST_F(FormWindowPickTest, APickedMemberMakesItsStationsAxisCurrent)
{
    for (std::uint16_t id : {1, 2, 3, 4}) AddShip(id);
    JoinUnits(1, 2, nullptr);
    JoinUnits(1, 3, nullptr);  // 4 stays out
    const std::uint16_t groupId = FindUnit(1)->groupId;
    ASSERT_NE(groupId, 0);
    Group& g = *FindGroup(groupId);
    g.FindMemberStation(1)->axisIndex = 2;
    g.FindMemberStation(2)->axisIndex = 1;
    g.FindMemberStation(3)->axisIndex = 3;  // a station that follows no axis

    FormWindowState s(groupId, 0, 0);
    EXPECT_TRUE(s.PickUnit(1));
    EXPECT_EQ(s.currentAxis, 2);
    EXPECT_TRUE(s.PickUnit(2));
    EXPECT_EQ(s.currentAxis, 1);
    EXPECT_FALSE(s.PickUnit(4));
    EXPECT_FALSE(s.PickUnit(99));
    EXPECT_EQ(s.currentAxis, 1);
    EXPECT_TRUE(s.PickUnit(3));
    EXPECT_EQ(s.currentAxis, 0);

    FormWindowState other(77, 0, 0);  // no such group
    EXPECT_FALSE(other.PickUnit(1));
    EXPECT_EQ(other.currentAxis, 0);
}

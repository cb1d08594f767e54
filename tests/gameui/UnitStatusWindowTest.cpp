// The unit status board and the report window on the memory display over a small world: what a unit,
// group and contact fill in, when the board lays itself out again and when it redraws one field, the
// titles, the report's two-column rows and lists, and the status texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Game2UIWorld.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/RefreshView.h"
#include "gameui/ReportWindow.h"
#include "gameui/UnitStatusWindow.h"
#include "sensors/Contact.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

// Runs the status board and the report window against a small simulated world and an in-memory
// display. A test adds units, groups or contacts, opens the board, and selects an id; the refresh
// that follows fills the board's sheet, from which it either lays out all its rows or redraws
// single fields. The tests read the result back through the board's sheet, shown fields and
// counters. Reports are opened from whatever the board shows and then looked up in the window
// manager. The world has to exist before the interface and is taken down after it.
class UnitStatusWindowTest : public Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // missing display.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        // The board follows the selection only while the main map is on the screen.
        mainMap = new UIW_WINDOW(0, 22, 300, 300);
        mainMap->numberId = 10;
        InterfaceWindowManager()->AddWindow(mainMap);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the interface goes while the world its windows show is still
        // there.
        DestroyInterface();
        Game2UIWorld::TearDown();
    }
    Unit_Status_Window& Board()
    {
        Unit_Status_Window* w = OpenUnitStatusWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Returns a marker for a row with no field on screen, so a missing row can't be mistaken for
    // one whose text is empty.
    static std::string Field(const Unit_Status_Window& w, int row)
    {
        const UIW_STRING* f = w.ShownField(row);
        return f ? f->Text() : "<none>";
    }
    // Changes the selection and refreshes at once, so the board can be checked on the next line
    // without running a message loop.
    void Select(std::uint16_t id)
    {
        SetSelectedUnitId(id);
        RefreshUnitStatusWindow();
    }

    // The display set-up is handed the library and the input source. As fixture members they are
    // still alive when TearDown destroys the interface.
    MemoryGraphics library;
    ScriptedInputSource input;
    UIW_WINDOW* mainMap = nullptr;
};

// A row keeps 32 characters and the damage report 132, so 40 and 200 are cut to fit. A fresh sheet
// starts with flags 15.
TEST_F(UnitStatusWindowTest, TheSheetHoldsRowsByIndexCutAt32AndLabelsTheRows)
{
    UnitStatusInfo s;
    EXPECT_EQ(s.flags, 15);
    s.Set(UnitStatusInfo::kSpeed, std::string(40, 'x'));
    EXPECT_EQ(s.Text(UnitStatusInfo::kSpeed), std::string(32, 'x'));
    s.Set(99, "ignored");
    s.SetDamageReport(std::string(200, 'd'));
    EXPECT_EQ(s.DamageReport().size(), 132u);
    EXPECT_STREQ(UnitStatusInfo::Label(0), "Name:");
    EXPECT_STREQ(UnitStatusInfo::Label(16), " ");
    EXPECT_STREQ(UnitStatusInfo::Label(37), "Light:");
    // The same byte must be reachable by flat offset and by row, so changing the length or order
    // of the rows breaks this pairing.
    EXPECT_EQ(s.At(363), &s.rows[UnitStatusInfo::kFacilityCount][0]) << "a base's component count by offset";
}

TEST_F(UnitStatusWindowTest, NothingSelectedShowsOnlyTheNoteRowAndReportDoesNothing)
{
    Unit_Status_Window& w = Board();
    Select(0);
    EXPECT_EQ(w.Title(), "Unit Status");
    // Comparing presence with "is this the note row" checks both directions: the note must be
    // shown and every other row must not be.
    for (int row = 0; row < UnitStatusInfo::kRows; ++row)
        EXPECT_EQ(w.ShownField(row) != nullptr, row == UnitStatusInfo::kNote) << row;
    // A fresh sheet holds 15, so 0 shows that the refresh wrote the flags.
    EXPECT_EQ(w.Sheet().flags, 0);
    const int before = InterfaceWindowManager()->Count();
    w.Report();
    EXPECT_EQ(InterfaceWindowManager()->Count(), before) << "REPORT with nothing shown opens nothing";
}

// Two counters tell the paths apart: a full layout is needed when the unit, a text's length or the
// emptiness of a row changes, while a changed text of equal length redraws its own field only.
TEST_F(UnitStatusWindowTest, RelayoutAndSingleFieldRedrawRules)
{
    TestUnit& a = AddUnit('S', 10);
    TestUnit& b = AddUnit('S', 11);
    // Giving both units the same name and label leaves the id as the reason for the relayout.
    b.name = a.name;
    std::memcpy(b.dataBlockLabel, a.dataBlockLabel, sizeof a.dataBlockLabel);
    Unit_Status_Window& w = Board();
    Select(10);
    EXPECT_EQ(Field(w, UnitStatusInfo::kName), "S10");
    int relayouts = w.Relayouts();
    Select(11);
    EXPECT_EQ(w.Relayouts(), relayouts + 1) << "another unit relays out even with equal texts";

    relayouts = w.Relayouts();
    Select(11);
    EXPECT_EQ(w.Relayouts(), relayouts) << "nothing changed";
    // "S19" has three characters like the shown text, so the field can be redrawn in place.
    b.name = "S19";  // same length
    const int redraws = w.FieldRedraws();
    RefreshUnitStatusWindow();
    EXPECT_EQ(w.Relayouts(), relayouts);
    EXPECT_EQ(w.FieldRedraws(), redraws + 1) << "only the name field is redrawn";
    EXPECT_EQ(Field(w, UnitStatusInfo::kName), "S19");

    b.name = "Longer name";
    RefreshUnitStatusWindow();
    EXPECT_EQ(w.Relayouts(), relayouts + 1) << "a new length relays out";
    EXPECT_EQ(Field(w, UnitStatusInfo::kName), "Longer name");

    b.name.clear();
    RefreshUnitStatusWindow();
    // The baseline was not taken again after the longer name, so this counts both relayouts: one
    // for the name and one for the emptied row.
    EXPECT_EQ(w.Relayouts(), relayouts + 2) << "an emptied row relays out";
    EXPECT_EQ(w.ShownField(UnitStatusInfo::kName), nullptr);
}

// Recomputes the layout from the sheet: values start two cells past the longest label among the
// filled rows, so a longest label of six characters puts them at cell 8.
TEST_F(UnitStatusWindowTest, RowsStackFromLineTwoWithValuesPastTheLongestLabel)
{
    AddUnit('S', 10);
    Unit_Status_Window& w = Board();
    Select(10);
    const int cw = InterfaceDisplay()->cellWidth, h = InterfaceDisplay()->cellHeight - 4;
    std::size_t longest = 0;
    int line = 2;
    for (int row = 0; row < UnitStatusInfo::kRows; ++row)
        if (!w.Sheet().Empty(row)) longest = std::max(longest, std::strlen(UnitStatusInfo::Label(row)));
    for (int row = 0; row < UnitStatusInfo::kRows; ++row) {
        const UIW_STRING* f = w.ShownField(row);
        if (!f) continue;
        EXPECT_EQ(f->relativeRegion.top, line * h) << row;
        EXPECT_EQ(f->relativeRegion.left, static_cast<int>(longest + 2) * cw) << row;
        // The line advances for shown rows only, so empty rows must leave no gap.
        ++line;
    }
    // Starting from 2, a value above 5 means at least four rows were shown; without this the loop
    // could pass on an empty board.
    EXPECT_GT(line, 5);
}

TEST_F(UnitStatusWindowTest, TitlesFollowTheSheetsFlags)
{
    AddUnit('S', 10);
    // Makes unit 10 a member of group 30, so the same ship can be selected alone or through its
    // group.
    AddGroup(30).members.Insert(std::make_unique<AssetRec>(10));
    TestUnit& red = AddUnit('U', 20, 2, 7);
    auto contact = std::make_unique<Contact>(red, 1);
    contact->SetId(20);
    contact->name = "Boat";
    FindNetwork(5)->AddContact(std::move(contact));
    Unit_Status_Window& w = Board();
    struct Case {
        std::uint16_t id;
        const char* title;
    } cases[] = {{10, "Unit Status"}, {30, "Group Status"}, {20, "Contact Status"}, {99, "Unit Status"}};
    for (const Case& c : cases) {
        Select(c.id);
        EXPECT_EQ(w.Title(), c.title) << c.id;
    }
    // Relies on 99 being the last case. Its title equals that of a real unit, so the flags are
    // what tell the two apart.
    EXPECT_EQ(w.Sheet().flags, 0) << "an id naming nothing";
}

// A refresh leaves a minimised board on its old unit. Clearing the flag alone is not relied on to
// update it; the next refresh does that.
TEST_F(UnitStatusWindowTest, AMinimisedBoardWaitsAndCatchesUpAfterwards)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    Unit_Status_Window& w = Board();
    Select(10);
    w.statusFlags |= WOS_MINIMIZED;
    Select(11);
    EXPECT_EQ(w.ShownId(), 10);
    w.statusFlags &= ~WOS_MINIMIZED;
    RefreshUnitStatusWindow();
    EXPECT_EQ(w.ShownId(), 11);
}

TEST_F(UnitStatusWindowTest, ReportRowsFillTwoColumnsThenTheDamageReport)
{
    UnitStatusInfo s;
    for (int row = 0; row < 13; ++row) s.Set(row * 2, "v");
    int reportLine = -1;
    const auto placed = Report_Window::LayOutRows(s, 38, reportLine);
    ASSERT_EQ(placed.size(), 13u);
    EXPECT_EQ(placed[11].line, 5);
    EXPECT_EQ(placed[11].column, 38);
    EXPECT_EQ(placed[12].line, 6);
    EXPECT_EQ(placed[12].column, 1);
    EXPECT_EQ(reportLine, 7) << "13 rows fill 7 lines, the damage report goes on the next";
    s.Set(30, "w");
    Report_Window::LayOutRows(s, 38, reportLine);
    EXPECT_EQ(reportLine, 7);

    int top = 0, bottom = 0;
    // The margins above and below are equal, so top and bottom add up to the screen height: 22 +
    // 458 = 480 and 170 + 854 = 1024.
    Report_Window::VerticalPlace(480, top, bottom);
    EXPECT_EQ(top, 22);
    EXPECT_EQ(bottom, 458);
    Report_Window::VerticalPlace(1024, top, bottom);
    EXPECT_EQ(top, 170);
    EXPECT_EQ(bottom, 854);
}

TEST_F(UnitStatusWindowTest, ReportListsByKind)
{
    TestUnit& ship = AddUnit('S', 10);
    AddUnit('S', 11);
    Group& g = AddGroup(30);
    g.members.Insert(std::make_unique<AssetRec>(10));
    g.members.Insert(std::make_unique<AssetRec>(11));
    // The guide is the member whose roster line gets the communication center note.
    g.guide = 11;
    TestUnit& red = AddUnit('U', 20, 2, 7);
    auto contact = std::make_unique<Contact>(red, 1);
    contact->SetId(20);
    FindNetwork(5)->AddContact(std::move(contact));
    (void)ship;

    Unit_Status_Window& w = Board();
    Select(30);
    w.Report();
    // The window is looked up by id after each report; the cast gives null if none is open or it
    // is of another type.
    auto* group = dynamic_cast<Report_Window*>(FindWindowById(InterfaceWindowManager(), Report_Window::kId));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Title(), g.name + " Status Report");
    ASSERT_EQ(group->Headers(), std::vector<std::string>{"ROSTER"});
    EXPECT_EQ(group->ListTexts()[0], "S10\nS11 - Group Communication Center\n");

    Select(10);
    w.Report();
    auto* unit = dynamic_cast<Report_Window*>(FindWindowById(InterfaceWindowManager(), Report_Window::kId));
    ASSERT_NE(unit, nullptr);
    // The first pointer is only compared here, not read, as the new report may have taken that
    // window's place.
    ASSERT_NE(unit, group);
    EXPECT_EQ(unit->Headers(), (std::vector<std::string>{Report_Window::kMountHeader, Report_Window::kSensorHeader}));

    Select(20);
    w.Report();
    auto* seen = dynamic_cast<Report_Window*>(FindWindowById(InterfaceWindowManager(), Report_Window::kId));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Headers(), (std::vector<std::string>{Report_Window::kMountHeader, Report_Window::kEmissionHeader}));
    EXPECT_EQ(seen->ListTexts()[0], GetMountStatusText(20)) << "contacts have no mount report";
}

// Id 0 gives empty texts, while a nonzero id naming nothing gives a note. The roster and facility
// texts are empty for an id of the wrong kind.
TEST_F(UnitStatusWindowTest, StatusTextsForEachKindOfId)
{
    AddUnit('S', 10);
    Group& g = AddGroup(30);
    g.members.Insert(std::make_unique<AssetRec>(10));
    g.members.Insert(std::make_unique<AssetRec>(77));  // gone from the world
    EXPECT_EQ(GetSensorStatusText(0), "");
    EXPECT_EQ(GetMountStatusText(0), "");
    EXPECT_NE(GetMountStatusText(99), "") << "a note for an id naming nothing";
    EXPECT_NE(GetSensorStatusText(99), "");
    EXPECT_EQ(GetGroupRosterText(30), "S10\n") << "a member that no longer exists is left out";
    EXPECT_EQ(GetGroupRosterText(10), "") << "not a group";
    EXPECT_EQ(GetBaseFacilitiesText(30), "") << "not a base";
    EXPECT_EQ(GetGroupRosterText(0), "");
}

TEST_F(UnitStatusWindowTest, TheBoardsRecordRoundTripsAndComesBackOnTheDisplayWhole)
{
    Unit_Status_Window& w = Board();
    const PlacedWindowRecord before = w.Record();
    EXPECT_EQ(before.left, 640 - Unit_Status_Window::kWidth);
    EXPECT_EQ(before.top, Unit_Status_Window::kTop);
    // The layout passed in is empty, so the record read back can only come from the board that is
    // open.
    ByteWriter out;
    ASSERT_TRUE(SaveInterfaceSection(out, InterfaceLayout{}, WindowScale{}));
    ByteReader in(out.Data());
    InterfaceLayout loaded;
    ASSERT_TRUE(LoadInterfaceSection(in, loaded, WindowScale{}));
    ASSERT_TRUE(loaded.unitStatus.has_value()) << "the board on screen writes record 13";
    EXPECT_EQ(loaded.unitStatus->left, before.left);
    EXPECT_EQ(loaded.unitStatus->width, before.width);

    // Past the right and bottom edges: moved back whole.
    PlacedWindowRecord far = before;
    far.left = 600;
    far.top = 400;
    ByteWriter farOut;
    // The id is written by hand ahead of the placement, which is the order the loader reads them
    // in.
    farOut.u16(Unit_Status_Window::kId);
    far.WritePlacement(farOut, WindowScale{});
    ByteReader farIn(farOut.Data());
    InterfaceLayout farLoaded;
    ASSERT_TRUE(LoadInterfaceSection(farIn, farLoaded, WindowScale{}));
    ASSERT_TRUE(farLoaded.unitStatus.has_value());
    // At left 600 the board would cross the 640 edge. It is moved, not shrunk, until its right
    // edge is at 640 and its bottom at 480.
    EXPECT_EQ(farLoaded.unitStatus->left + farLoaded.unitStatus->width, 640);
    EXPECT_EQ(farLoaded.unitStatus->top + farLoaded.unitStatus->height, 480);
    ApplyInterfaceLayoutWindows(farLoaded);
    EXPECT_EQ(FindUnitStatusWindow(), &w) << "the open board takes the record";
    EXPECT_EQ(w.Record().left, farLoaded.unitStatus->left);

    // Only the id and one 16-bit value are present, so the loader runs out of data inside the
    // record and must report failure.
    ByteWriter cut;
    cut.u16(13);
    cut.u16(10);
    ByteReader cutIn(cut.Data());
    InterfaceLayout refused;
    EXPECT_FALSE(LoadInterfaceSection(cutIn, refused, WindowScale{})) << "a cut record is refused";
}

}  // namespace
}  // namespace g2ui

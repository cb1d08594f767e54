// The database editor's entry-window frame and small windows on the memory display: fields made from
// the items and read back exactly, buttons, neighbours, sub-record pairs and arcs; the real-number
// field and the group frame; the fuel window, the select list and Add Country.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "annex/AnnexLists.h"
#include "annex/Country.h"
#include "editor/database/EditorTools.h"
#include "editor/database/EditorWindows.h"
#include "editor/database/EntryWindow.h"
#include "editor/EntryWindowFixture.h"
#include "common/GameErrors.h"
#include "gameui/DialogWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "support/AnnexTestData.h"
#include "support/TempFolder.h"
#include "editor/WorkingFolder.h"
#include "gameui/FileRequester.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "editor/database/Datasets.h"
#include "editor/scenario/BatchRebuild.h"
#include "Arena/GameSettings.h"
#include "editor/database/MakeAnnexes.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/ProgramScreen.h"
#include "uikit/UIDataField.h"
#include "uikit/UIGroup.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"
#include "uikit/XWindowReader.h"
#include "zephlib/Logger.h"

namespace {


// Gives each row its text and id, and `state` to the row whose id equals `selected`; the others
// get 0. The default 0xFFFFFFFF matches no id used here, so nothing is marked. With the ids 0, 1
// and 3 and `selected` 3, the states become 0, 0 and 1.
DialogList Members(std::initializer_list<std::pair<const char*, std::uint32_t>> rows, std::uint32_t selected = 0xFFFFFFFF,
                   std::uint8_t state = 1)
{
    DialogList list;
    for (const auto& [text, id] : rows) {
        dialog_list_member m;
        m.text = text;
        m.id = id;
        m.state = id == selected ? state : 0;
        list.push_back(std::move(m));
    }
    return list;
}

// The memory screen as the user would see it, kept as screens/editor/<name>.png.
bool WriteScreenPng(UI_WINDOW_OBJECT* window, MemoryGraphics& library, const std::string& name)
{
    // The window is drawn again first, so that the back buffer read below holds its present state.
    UI_EVENT redraw(UIEventCode::Redisplay);
    window->HandleEvent(redraw);
    GfxBitmap* screen = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    const int w = library.Width(screen), h = library.Height(screen);
    const std::uint8_t* pal = library.Palette();
    // The palette holds 256 colours of four bytes. The fourth byte of each is left out of the
    // search, as it is no colour part and could spoil the test for six-bit values.
    int top = 0;
    for (int i = 0; i < 1024; ++i)
        if (i % 4 != 3) top = std::max(top, static_cast<int>(pal[i]));
    // A brightest part of 63 or less means six-bit values, which are multiplied by 4 to fill the
    // byte range: 63 becomes 252. Larger values are written as they are.
    const int scale = top <= 63 ? 4 : 1;  // six-bit palettes
    std::vector<Rgb> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mask keeps the index within 0 to 255, so the highest palette byte read is 255 *
            // 4 + 2 = 1022.
            const int c = library.GetPixel(screen, x, y) & 0xFF;
            pixels.push_back({pal[c * 4] * scale, pal[c * 4 + 1] * scale, pal[c * 4 + 2] * scale});
        }
    const std::string folder = ScreensFolder() + "/editor";
    std::filesystem::create_directories(folder);
    return WritePng(folder + "/" + name + ".png", w, h, pixels);
}

// One item per kind, then a sub-record category with arcs.
EntryLayout KindsTable()
{
    EntryLayout t;
    t.caption = "Kinds";
    // The position in this list is the number the tests pass to Field() and List(): 0 to 4 are
    // typed fields, 5 and 6 choices, 7 to 9 the sub-record lists. KindsSpec must add its data in
    // the same order, or Create refuses the spec.
    t.items = {
        {EntryItem::Unsigned16, "Unsigned", 1, 0, 19, 0, 8, 1, "0..65535"},
        {EntryItem::Signed16, "Signed", 1, 1, 19, 1, 8, 1, "-32767..32767"},
        {EntryItem::Big, "Big", 1, 2, 19, 2, 8, 1, "0..4000000"},
        {EntryItem::Real, "Real", 1, 3, 19, 3, 8, 1, "-1000000..100000000"},
        {EntryItem::Text, "Name", 1, 4, 19, 4, 34, 1, nullptr, 32},
        {EntryItem::OneChoice, "Type", 55, 1, 55, 2, 16, 5},
        {EntryItem::Check, "Flags", 73, 1, 73, 2, 32, 5},
        {EntryItem::Current},
        {EntryItem::Annex},
        {EntryItem::Arcs},
        {EntryItem::Neighbour},
        {EntryItem::Neighbour},
    };
    // The 7 and 8 are the positions of the Current and Annex items above, so moving an item means
    // changing them as well.
    t.categories = {{"Mo&unt", 1, 1011, 1001, 1002, 7, 8, true}};
    // Position of the Arcs item, counted from 0.
    t.arcItem = 9;
    return t;
}

// Keeps copies of what a commit handed over, so that a test can check them after the window has
// closed. The strings are appended while the other lists are replaced, so use a fresh one for each
// window whose texts are checked.
struct Stored {
    int calls = 0;
    std::vector<std::int16_t> numbers;
    std::vector<std::uint32_t> big;
    std::vector<double> reals;
    std::vector<std::string> strings;
    std::vector<DialogList> lists;
};

// Builds a spec that fits KindsTable. The store-back keeps a reference to `stored`, which must
// therefore live until the window can no longer commit. A `previous` or `next` of 0 means that
// there is no neighbour on that side.
std::unique_ptr<DialogSpec> KindsSpec(Stored& stored, std::uint16_t previous = 0, std::uint16_t next = 0)
{
    auto spec = NewDialogSpec(0, nullptr, 0, [&stored](DialogSpec& s) {
        ++stored.calls;
        stored.numbers = s.numbers;
        stored.big = s.bigNumbers;
        stored.reals = s.reals;
        for (const auto& t : s.strings) stored.strings.push_back(t.text);
        stored.lists = s.lists;
    }, nullptr);
    spec->data = 7;
    // 40000 does not fit a signed 16-bit number and is held as 40000 - 65536 = -25536. The
    // unsigned field has to show 40000 all the same, and the tests cast the stored number back
    // before comparing.
    AddNumberItem(*spec, static_cast<std::int16_t>(40000));
    AddNumberItem(*spec, -100);
    AddBigNumberItem(*spec, 70000);
    AddRealItem(*spec, 1234567.891);
    // Longer than the 32 given as its size; the tests expect 31 characters to remain.
    AddStringItem(*spec, 32, std::string(40, 'N'));
    // The selected id 3 sits in row 2, so code that mixed up ids and row numbers would mark the
    // wrong row.
    AddListDialData(*spec, Members({{"None", 0}, {"Light", 1}, {"Heavy", 3}}, 3));
    AddListDialData(*spec, Members({{"HEADING", 0}, {"Bit one", 1}, {"Bit two", 2}}, 2));
    // For a sub-record entry the state carries the arc bits: 0x11 is 0x01 and 0x10 together, which
    // are the first two boxes of the arc list below.
    DialogList current = Members({{"Gun", 20}}, 20, 0x11);
    current[0].state = 0x11;
    AddListDialData(*spec, std::move(current));
    AddListDialData(*spec, Members({{"Gun", 20}, {"Launcher", 21}}));
    // Here the ids are the bits themselves, so a ticked box adds its id to the arcs of the
    // selected entry.
    AddListDialData(*spec, Members({{"Starboard Bow", 0x1}, {"Port Bow", 0x10}, {"Port Stern", 0x80}}));
    AddNumberItem(*spec, static_cast<std::int16_t>(previous));
    AddNumberItem(*spec, static_cast<std::int16_t>(next));
    return spec;
}

// Opens the window and clicks &Ok with no edit. What comes back must equal what went in, apart
// from the name cut to 31 characters. The real number is the hard case: the field shows
// 1.23457e+06, and reading that text back would store 1234570 in place of 1234567.891.
TEST_F(EntryWindows, FieldsShowTheItemsAndAnUntouchedCommitGivesThemBackExactly)
{
    Stored stored;
    DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored), KindsTable(), nullptr);
    ASSERT_NE(w, nullptr);
    InterfaceWindowManager()->AddWindow(w);
    EXPECT_EQ(Shown(w->Field(0)), "40000");
    EXPECT_EQ(Shown(w->Field(1)), "-100");
    EXPECT_EQ(Shown(w->Field(2)), "70000");
    EXPECT_EQ(Shown(w->Field(3)), "1.23457e+06");
    EXPECT_EQ(Shown(w->Field(4)), std::string(31, 'N'));
    std::vector<EntryButton*> types = Entries(w->List(5));
    ASSERT_EQ(types.size(), 3u);
    // Row 2 is "Heavy", the row with the selected id 3.
    EXPECT_TRUE(types[2]->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(types[0]->statusFlags & WOS_SELECTED);

    Click(w->Button(DBEntryWindow::kOk));
    // Handles the events that the click left in the queue, so that the checks below see the
    // finished close.
    Pump();
    EXPECT_EQ(Open<DBEntryWindow>(), nullptr);
    ASSERT_EQ(stored.calls, 1);
    EXPECT_EQ(static_cast<std::uint16_t>(stored.numbers[0]), 40000);
    EXPECT_EQ(stored.numbers[1], -100);
    EXPECT_EQ(stored.big[0], 70000u);
    EXPECT_EQ(stored.reals[0], 1234567.891);  // not the six digits the field shows
    EXPECT_EQ(stored.strings[0], std::string(31, 'N'));
    EXPECT_EQ(stored.lists[0][2].state, 1);
    EXPECT_EQ(stored.lists[1][2].state, 1);
    EXPECT_EQ(stored.lists[1][1].state, 0);
    ASSERT_EQ(stored.lists[2].size(), 1u);
    EXPECT_EQ(stored.lists[2][0].id, 20u);
    // Both arc bits survive although no entry was ever selected in the window.
    EXPECT_EQ(stored.lists[2][0].state, 0x11);
}

// Mixes accepted, refused and unfinished edits before one &Ok. A refused text puts the former
// value back in the field, so the big number still commits 70000 after 4000001, which is one above
// its range, was both typed and pasted.
TEST_F(EntryWindows, EditedFieldsCommitTheirLastAcceptedValues)
{
    Stored stored;
    DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored), KindsTable(), nullptr);
    InterfaceWindowManager()->AddWindow(w);
    Type(w->Field(0), "65535");
    Type(w->Field(2), "4000001");  // refused: outside its range
    EXPECT_EQ(Shown(w->Field(2)), "70000");
    Type(w->Field(3), "2.5");
    EXPECT_EQ(Shown(w->Field(3)), "2.5");
    Paste(w->Field(4), std::string(40, 'P').c_str());  // longer than the name takes: nothing goes in
    EXPECT_LE(Shown(w->Field(4)).size(), 31u);
    Paste(w->Field(2), "4000001");
    EXPECT_EQ(Shown(w->Field(2)), "70000");
    // No Enter follows, so the commit itself has to take up the text still standing in the field.
    dynamic_cast<UIW_STRING*>(w->Field(1))->SetText(-1, "-32000");  // typed, never left
    Click(w->Button(DBEntryWindow::kOk));
    Pump();
    ASSERT_EQ(stored.calls, 1);
    EXPECT_EQ(static_cast<std::uint16_t>(stored.numbers[0]), 65535);
    EXPECT_EQ(stored.numbers[1], -32000);
    EXPECT_EQ(stored.big[0], 70000u);
    EXPECT_EQ(stored.reals[0], 2.5);
}

// Both neighbours exist here, so a Cancel that went on to one of them would raise `reopened`. The
// typed 12 must not reach the store-back, and the discard callback must run exactly once.
TEST_F(EntryWindows, CancelWritesAndOpensNothingAndDiscardsTheNewRecord)
{
    Stored stored;
    int discarded = 0, reopened = 0;
    DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored, 3, 4), KindsTable(), [&](std::uint16_t) -> UIW_WINDOW* {
        ++reopened;
        return nullptr;
    }, [&] { ++discarded; });
    InterfaceWindowManager()->AddWindow(w);
    Type(w->Field(0), "12");
    Click(w->Button(DBEntryWindow::kCancel));
    Pump();
    EXPECT_EQ(stored.calls, 0);
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(Open<DBEntryWindow>(), nullptr);
}

// Runs one window for each case and checks the commit and the neighbour asked for. Next with the
// ids 3 and 0 commits and asks for nothing; with 3 and 4 it asks for 4, and Previous then asks for
// 3. &Ok opens neither, even with both present.
TEST_F(EntryWindows, NextAndPreviousCommitThenOpenTheirNeighbourOrNothing)
{
    struct Case {
        int button;
        std::uint16_t previous, next;
        std::uint16_t opened;  // 0: none
    };
    for (const Case c : {Case{DBEntryWindow::kNext, 3, 0, 0}, Case{DBEntryWindow::kPrevious, 0, 4, 0},
                         Case{DBEntryWindow::kNext, 3, 4, 4}, Case{DBEntryWindow::kPrevious, 3, 4, 3},
                         Case{DBEntryWindow::kOk, 3, 4, 0}}) {
        Stored stored;
        std::vector<std::uint16_t> asked;
        // The neighbour gets its own record of commits, so that `stored` counts only the first
        // window's.
        Stored neighbourStored;
        // The callback only builds the window. The test never adds it to the manager, yet Open
        // finds it afterwards, so the entry window does the adding.
        DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored, c.previous, c.next), KindsTable(), [&](std::uint16_t id) -> UIW_WINDOW* {
            asked.push_back(id);
            return DBEntryWindow::Create(KindsSpec(neighbourStored), KindsTable(), nullptr);
        });
        InterfaceWindowManager()->AddWindow(w);
        Click(w->Button(c.button));
        Pump();
        EXPECT_EQ(stored.calls, 1) << c.button;
        if (c.opened) {
            // Comparing the whole vector also proves that the callback ran only once.
            EXPECT_EQ(asked, std::vector<std::uint16_t>{c.opened});
            DBEntryWindow* neighbour = Open<DBEntryWindow>();
            ASSERT_NE(neighbour, nullptr);
            // Each case must end with no entry window left, or Open would find the old one in the
            // next case.
            Click(neighbour->Button(DBEntryWindow::kCancel));
            Pump();
        } else {
            EXPECT_TRUE(asked.empty()) << c.button;
        }
        EXPECT_EQ(Open<DBEntryWindow>(), nullptr);
    }
}

// Drives the current, annex and arc lists through Act, with 1002 for a single click and 1012 for a
// double click. A double click takes an entry out of the current list, or adds a copy of an annex
// entry to it. A single click on a current entry selects it and loads its arcs into the boxes.
TEST_F(EntryWindows, SubRecordPairsPlaceholderAndArcs)
{
    Stored stored;
    DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored), KindsTable(), nullptr);
    InterfaceWindowManager()->AddWindow(w);
    UIW_VT_LIST* current = w->List(7);
    UIW_VT_LIST* annex = w->List(8);
    UIW_VT_LIST* arcs = w->List(9);
    ASSERT_TRUE(current && annex && arcs);
    EXPECT_EQ(current->parent, w);

    // Selecting an entry shows its arcs; unticking one box clears only that bit.
    EntryButton* gun = Entries(current)[0];
    w->Act(gun, 1002);
    // The gun's arcs are 0x11, so the boxes with the ids 0x1 and 0x10 are ticked and the one with
    // 0x80 is not.
    std::vector<EntryButton*> boxes = Entries(arcs);
    EXPECT_TRUE(boxes[0]->statusFlags & WOS_SELECTED);
    EXPECT_TRUE(boxes[1]->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(boxes[2]->statusFlags & WOS_SELECTED);
    // Act is called directly here, so the test first changes the box's flag as a real click would.
    // Act then carries the box's new state into the arcs: 0x11 without 0x01 leaves 0x10.
    boxes[0]->statusFlags &= ~WOS_SELECTED;
    w->Act(boxes[0], 1002);
    EXPECT_EQ(gun->arcs, 0x10);
    // Ticking works the same way: 0x10 with 0x80 added gives 0x90.
    boxes[2]->statusFlags |= WOS_SELECTED;
    w->Act(boxes[2], 1002);
    EXPECT_EQ(gun->arcs, 0x90);

    // A category change unticks every box until an entry is clicked.
    w->Act(w->CategoryButton(0), 1002);
    for (EntryButton* b : Entries(arcs)) EXPECT_FALSE(b->statusFlags & WOS_SELECTED);
    // The boxes now belong to no entry, so there must be no selected one left that a tick could
    // change.
    EXPECT_EQ(w->SelectedEntry(), nullptr);

    // The last entry removed shows "NONE"; an annex entry replaces it; twice gives two.
    w->Act(gun, 1012);
    // The gun has left the list by now, and the pointer to it is not used again below.
    EXPECT_EQ(Texts(current), std::vector<std::string>{"NONE"});
    w->Act(Entries(annex)[1], 1002);  // a single click adds nothing
    EXPECT_EQ(Texts(current), std::vector<std::string>{"NONE"});
    w->Act(Entries(annex)[1], 1012);
    w->Act(Entries(annex)[1], 1012);
    EXPECT_EQ(Texts(current), (std::vector<std::string>{"Launcher", "Launcher"}));
    // Removing the selected entry clears the selection: an arc box changes nothing then.
    EntryButton* first = Entries(current)[0];
    w->Act(first, 1002);
    w->Act(first, 1012);
    EXPECT_EQ(w->SelectedEntry(), nullptr);
    // With nothing selected the tick has no target, so the Launcher that remains must keep its
    // arcs at 0.
    Entries(arcs)[0]->statusFlags |= WOS_SELECTED;
    w->Act(Entries(arcs)[0], 1002);
    EXPECT_EQ(Entries(current)[0]->arcs, 0);

    Click(w->Button(DBEntryWindow::kOk));
    Pump();
    ASSERT_EQ(stored.calls, 1);
    // Two Launchers were added and one removed, so one member with id 21 and no arcs is stored.
    ASSERT_EQ(stored.lists[2].size(), 1u);
    EXPECT_EQ(stored.lists[2][0].id, 21u);
    EXPECT_EQ(stored.lists[2][0].state, 0);
}

// Double-clicks the only current entry away and commits. The "NONE" row left in the list is handed
// over as a member with id 0 and not as an empty list, so a store-back has to expect it.
TEST_F(EntryWindows, ACommittedPlaceholderGivesOneZeroMember)
{
    Stored stored;
    DBEntryWindow* w = DBEntryWindow::Create(KindsSpec(stored), KindsTable(), nullptr);
    InterfaceWindowManager()->AddWindow(w);
    w->Act(Entries(w->List(7))[0], 1012);
    Click(w->Button(DBEntryWindow::kOk));
    Pump();
    ASSERT_EQ(stored.lists[2].size(), 1u);
    EXPECT_EQ(stored.lists[2][0].id, 0u);  // store-backs skip value 0
}

// Create must return null for data that does not fit the table, and must still run the discard
// callback, since no window will exist to do it later. The test tries a missing item and then the
// right number of items in the wrong order.
TEST_F(EntryWindows, ASpecNotMatchingTheTableIsRefused)
{
    TempFolder dir{"entry-refused"};
    // The log goes to a file in the temporary folder, so that only messages from this test are
    // counted.
    const std::string log = dir.File("debug.txt");
    Logger::InitializeTextLog(log);
    SetDebugLogName(log);
    Stored stored;
    auto spec = KindsSpec(stored);
    // Leaves 11 entries in the order against the table's 12 items.
    spec->order.pop_back();
    int discarded = 0;
    EXPECT_EQ(DBEntryWindow::Create(std::move(spec), KindsTable(), nullptr, [&] { ++discarded; }), nullptr);
    EXPECT_EQ(discarded, 1);
    auto swapped = KindsSpec(stored);
    // Exchanges the first number with the big number. The count still fits, so only a check of the
    // kinds can catch this.
    std::swap(swapped->order[0], swapped->order[2]);
    EXPECT_EQ(DBEntryWindow::Create(std::move(swapped), KindsTable(), nullptr), nullptr);
    SetDebugLogName("");
    // The log is released before its file is read back.
    Logger::Release(log);
    // Each refusal is logged with the window's caption.
    const std::string text = dir.Read("debug.txt");
    const std::string refused = "Kinds: dialog data refused: ";
    std::size_t lines = 0;
    // Each search starts one character after the last hit, so every message is counted once.
    for (std::size_t at = text.find(refused); at != std::string::npos; at = text.find(refused, at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;
}

// Checks a real-number field against its range, first by typing, then by pasting, then on a field
// with two ranges. A refused entry brings back the last accepted value, in the text and in
// GetValue alike.
TEST_F(EntryWindows, RealFieldKeepsItsRange)
{
    double value = 7;
    auto* field = new UIW_REAL(1, 1, &value, "0..65535");
    auto* window = new UIW_WINDOW(0, 0, 40, 5);
    window->AddObject(field);
    InterfaceWindowManager()->AddWindow(window);
    // The loop takes in both ends of the range and finishes with 12.25, the value that the
    // refusals below fall back to.
    for (const char* accepted : {"0", "65535", "12.25"}) {
        Type(field, accepted);
        EXPECT_EQ(Shown(field), accepted);
    }
    // Only half above the limit: a check on the whole part, 65535, would let it through. In the
    // same way -0.5 below would pass as 0.
    Type(field, "65535.5");
    EXPECT_EQ(Shown(field), "12.25");
    EXPECT_EQ(field->GetValue(), 12.25);
    Type(field, "-0.5");
    EXPECT_EQ(Shown(field), "12.25");
    // A paste is checked as typing is.
    Paste(field, "65535.5");
    EXPECT_EQ(Shown(field), "12.25");
    Paste(field, "300");
    EXPECT_EQ(field->GetValue(), 300);
    EXPECT_EQ(field->Validate(0), 0);
    double two = 2.5;
    // Two ranges are separated by a slash: -7 lies in the first, while 10 falls in the gap between
    // them. The starting value 2.5 lies in neither and is still held.
    UIW_REAL multi(1, 1, &two, "-10..-5/20..30");
    multi.SetText(-1, "-7");
    EXPECT_EQ(multi.Validate(0), 0);
    multi.SetText(-1, "10");
    EXPECT_NE(multi.Validate(0), 0);
    // Validate accepted -7 without storing it, so the refusal of 10 puts back 2.5 and not -7.
    EXPECT_EQ(std::string(multi.Text()), "2.5");
}

TEST(RealText, FormatsAndParsesWithAPointInAnyLocale)
{
    EXPECT_EQ(FormatReal(2.5, 0), "2.5");
    EXPECT_EQ(FormatReal(1234567.891, 0), "1.23457e+06");
    EXPECT_EQ(FormatReal(0.1, 0x300), "0.1");
    EXPECT_EQ(FormatReal(3.14159, 0x300), "3.14");
    EXPECT_EQ(FormatReal(2.5, 0x20), "2.500000e+00");
    // A leading space is skipped and reading stops at the first character that does not belong to
    // the number.
    EXPECT_EQ(ParseRealPrefix(" -2.5x"), -2.5);
    EXPECT_EQ(ParseRealPrefix("abc"), 0.0);
    EXPECT_EQ(ParseRealPrefix(""), 0.0);
    // Too large for a double; the result is 0 and not infinity. The text "nan" likewise gives 0,
    // so neither special value can get into a record.
    EXPECT_EQ(ParseRealPrefix("1e999"), 0.0);
    EXPECT_EQ(ParseRealPrefix("nan"), 0.0);
    std::uint32_t u = 9;
    // A result of 0 means accepted and 1 refused. 4294967295 is the largest 32-bit value; one more
    // is refused, and so is -1, which would otherwise wrap round to that same largest value.
    EXPECT_EQ(ParseUnsignedPrefix("4294967295", u), 0);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(ParseUnsignedPrefix("4294967296", u), 1);
    EXPECT_EQ(ParseUnsignedPrefix("-1", u), 1);
}

// FramePoints turns a box, a cell size and a text width into the corner points of the frame line.
// The top edge runs half a cell below the box: 50 + 16 / 2 = 58.
TEST(GroupFrame, WithoutTextTheFrameIsClosedHalfACellBelowTheTop)
{
    // Six points as x and y pairs, so xy[0] and xy[1] are the first point and xy[10] and xy[11]
    // the last. Where those two are equal, the frame is closed.
    int xy[12];
    const UI_REGION box{100, 50, 300, 120};
    UIW_GROUP::FramePoints(box, 8, 16, 0, xy);
    EXPECT_EQ(xy[0], xy[10]);
    EXPECT_EQ(xy[1], xy[11]);
    EXPECT_EQ(xy[1], 58);
    EXPECT_EQ(xy[3], 58);
    EXPECT_EQ(xy[4], 300);
    EXPECT_EQ(xy[7], 120);
    // With a text 80 wide the line starts at 212, to the right of the text, runs round the box and
    // ends at 116, to the left of it.
    UIW_GROUP::FramePoints(box, 8, 16, 80, xy);
    EXPECT_EQ(xy[0], 100 + 16 + 80 + 16);  // the gap holds the text
    EXPECT_EQ(xy[10], 116);
    // The ampersand marks the letter after it as the hot key. Request 11 gives the text back with
    // the ampersand still in it.
    UIW_GROUP group(1, 0, 32, 4, "Unit &Types");
    EXPECT_EQ(group.hotKey, 'T');
    EXPECT_STREQ(static_cast<const char*>(group.Request(11, nullptr, 0)), "Unit &Types");
    // Request 12 sets a new text. This one has no ampersand, so the old 'T' must give way to 255,
    // which means no hot key.
    group.Request(12, const_cast<char*>("Other"), 0);
    EXPECT_EQ(group.hotKey, 255);
}

// Id 0 asks EditFuelStorageEntry for a new record, which gets the id 6 because 5 is taken. The
// record is already in the list while the window is open, so Cancel has to take it out again and
// leave record 5 alone.
TEST_F(EntryWindows, FuelWindowNewRecordOpensBlankAndCancelRemovesIt)
{
    auto fuel = std::make_unique<AnnexFuelStorage>();
    fuel->id = 5;
    fuel->fuelKind = 1;
    fuel->capacity = 3000000;
    FuelAnnex->Insert(std::move(fuel));
    DBFuelWindow* w = EditFuelStorageEntry(0);
    ASSERT_NE(w, nullptr);
    InterfaceWindowManager()->AddWindow(w);
    ASSERT_NE(FuelAnnex->Find(6), nullptr);
    EXPECT_EQ(w->Spec().data, 6u);
    std::vector<EntryButton*> types = Entries(w->List(0));
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(std::string(types[0]->GetText()), "No Fuel");
    EXPECT_TRUE(types[0]->statusFlags & WOS_SELECTED);
    EXPECT_EQ(Shown(w->Field(1)), "0");
    EXPECT_EQ(Shown(w->Field(2)), "0");
    Click(w->Button(DBEntryWindow::kCancel));
    Pump();
    EXPECT_EQ(FuelAnnex->Find(6), nullptr);
    EXPECT_NE(FuelAnnex->Find(5), nullptr);
}

// A stored value that the window could not have accepted must survive an &Ok without edits. Here
// that holds for the capacity 3000000 and for the kind 12, which selects no row. The data version
// has no edit here either and must stay 9.
TEST_F(EntryWindows, FuelWindowKeepsAStoredCapacityOutsideItsRangeUnlessEdited)
{
    auto fuel = std::make_unique<AnnexFuelStorage>();
    fuel->id = 5;
    fuel->fuelKind = 12;  // no row names it
    fuel->capacity = 3000000;
    fuel->dataVersion = 9;
    FuelAnnex->Insert(std::move(fuel));
    DBFuelWindow* w = EditFuelStorageEntry(5);
    InterfaceWindowManager()->AddWindow(w);
    EXPECT_EQ(Shown(w->Field(1)), "3000000");
    Click(w->Button(DBEntryWindow::kOk));
    Pump();
    EXPECT_EQ(FuelAnnex->Find(5)->capacity, 3000000u);
    EXPECT_EQ(FuelAnnex->Find(5)->fuelKind, 12u);
    EXPECT_EQ(FuelAnnex->Find(5)->dataVersion, 9u);

    w = EditFuelStorageEntry(5);
    InterfaceWindowManager()->AddWindow(w);
    // Refused although it is below the stored value: the range is applied to typed text, and the
    // field falls back to 3000000.
    Type(w->Field(1), "2500000");
    EXPECT_EQ(Shown(w->Field(1)), "3000000");
    Type(w->Field(1), "1500");
    // Row 7 stands for kind 7. After the click exactly one row may be selected, or the commit
    // would not know which kind to store.
    Click(Entries(w->List(0))[7]);
    const std::vector<EntryButton*> kinds = Entries(w->List(0));
    EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(), [](EntryButton* b) { return (b->statusFlags & WOS_SELECTED) != 0; }), 1);
    Click(w->Button(DBEntryWindow::kOk));
    Pump();
    EXPECT_EQ(FuelAnnex->Find(5)->capacity, 1500u);
    EXPECT_EQ(FuelAnnex->Find(5)->fuelKind, 7u);
    EXPECT_EQ(FuelAnnex->Find(5), FuelAnnex->Find(5));
    // Both commits wrote to the record already there and added no second one.
    EXPECT_EQ(FuelAnnex->Count(), 1u);
}

// Neighbours are found by the order of the displayed texts and not by id. The capacities are
// compared as text too, so "100" comes before "20". Record 1 therefore stands between record 3 and
// record 2.
TEST_F(EntryWindows, FuelNeighboursFollowTheEntryTexts)
{
    for (auto [id, kind, capacity] : {std::tuple{1, 1u, 100u}, std::tuple{2, 1u, 20u}, std::tuple{3, 7u, 5u}}) {
        auto fuel = std::make_unique<AnnexFuelStorage>();
        fuel->id = static_cast<std::uint16_t>(id);
        fuel->fuelKind = kind;
        fuel->capacity = capacity;
        FuelAnnex->Insert(std::move(fuel));
    }
    // "Aviation Fuel X 5" < "Diesel Fuel X 100" < "Diesel Fuel X 20"
    DBFuelWindow* w = EditFuelStorageEntry(1);
    EXPECT_EQ(w->PreviousId(), 3);
    EXPECT_EQ(w->NextId(), 2);
    InterfaceWindowManager()->AddWindow(w);
    Click(w->Button(DBEntryWindow::kNext));
    Pump();
    DBFuelWindow* next = Open<DBFuelWindow>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Spec().data, 2u);
    Click(next->Button(DBEntryWindow::kNext));  // the last: commits, opens nothing
    Pump();
    EXPECT_EQ(Open<DBFuelWindow>(), nullptr);
}

// Takes the select list through its outcomes: &Ok with nothing picked, &Ok with a record picked,
// &Ok while a fuel window is already open, and Cancel.
TEST_F(EntryWindows, SelectListOpensTheChosenRecordOrANewOne)
{
    auto fuel = std::make_unique<AnnexFuelStorage>();
    fuel->id = 4;
    fuel->fuelKind = 1;
    fuel->capacity = 100;
    FuelAnnex->Insert(std::move(fuel));
    DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(kEditFuel);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Caption(), "Fuel StorageSelect");
    std::vector<EntryButton*> entries = Entries(select->List());
    ASSERT_EQ(entries.size(), 2u);
    // The leading space sorts before letters, which suits a row that has to stand first.
    EXPECT_EQ(std::string(entries[0]->GetText()), " Add New Entry");
    EXPECT_FALSE(entries[0]->statusFlags & WOS_SELECTED);
    // Nothing selected: a new record with the next free id, whose &Cancel removes it again.
    Click(select->OkButton());
    Pump();
    DBFuelWindow* w = Open<DBFuelWindow>();
    ASSERT_NE(w, nullptr);
    // Record 4 is the only one stored, so the new one gets 5.
    EXPECT_EQ(w->Spec().data, 5u);
    EXPECT_NE(FuelAnnex->Find(5), nullptr);
    Click(w->Button(DBEntryWindow::kCancel));
    Pump();
    EXPECT_EQ(FuelAnnex->Find(5), nullptr);

    select = OpenAnnexSelectWindow(kEditFuel);
    // Sets the flag directly in place of a click, since only the reading of the selection by &Ok
    // matters here.
    Entries(select->List())[1]->statusFlags |= WOS_SELECTED;
    Click(select->OkButton());
    Pump();
    w = Open<DBFuelWindow>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Spec().data, 4u);
    // A second choice of the same type brings the open window forward instead.
    select = OpenAnnexSelectWindow(kEditFuel);
    Click(select->OkButton());
    Pump();
    // Nothing was picked, so without the open window this &Ok would have added a record. The count
    // of 1 shows that it did not.
    EXPECT_EQ(FuelAnnex->Count(), 1u);
    EXPECT_EQ(Open<DBFuelWindow>(), w);
    Click(w->Button(DBEntryWindow::kCancel));
    Pump();

    select = OpenAnnexSelectWindow(kEditFuel);
    Click(select->CancelButton());
    Pump();
    EXPECT_EQ(Open<DBFuelWindow>(), nullptr);
    EXPECT_EQ(FuelAnnex->Count(), 1u);
}

// Goes through the window for a first name, the same name again and a cancelled one, then calls
// AddCountry directly for the cases of long names and letter case.
TEST_F(EntryWindows, AddCountryAddsOnOkOnlyAndRefusesANameInUse)
{
    auto* add = new AddCountryWindow;
    InterfaceWindowManager()->AddWindow(add);
    EXPECT_STREQ(add->NameField()->Text(), "New Country");
    Click(add->Button(AddCountryWindow::kOk));
    Pump();
    ASSERT_EQ(CountryAnnex.Count(), 1u);
    CountryAnnex.ForEach([](const Country& c) { EXPECT_EQ(c.name, "New Country"); });

    add = new AddCountryWindow;
    InterfaceWindowManager()->AddWindow(add);
    Click(add->Button(AddCountryWindow::kOk));  // the same name again
    Pump();
    EXPECT_EQ(CountryAnnex.Count(), 1u);

    add = new AddCountryWindow;
    InterfaceWindowManager()->AddWindow(add);
    add->NameField()->SetText(-1, "Elsewhere");
    Click(add->Button(AddCountryWindow::kCancel));
    Pump();
    EXPECT_EQ(CountryAnnex.Count(), 1u);
    // The 40 letters are cut to 31, so the next name, whose first 31 characters are the same,
    // counts as already in use.
    EXPECT_TRUE(AddCountry(std::string(40, 'C')));
    EXPECT_FALSE(AddCountry(std::string(31, 'C') + "different tail"));
    // A name in use is refused with its message; one differing only in letter case is another name.
    std::vector<std::string> reports;
    // The listener holds a reference to `reports`, so it must be taken off again before the test
    // ends.
    SetGameMessageListener([&reports](const std::string& t) { reports.push_back(t); });
    EXPECT_FALSE(AddCountry("New Country"));
    SetGameMessageListener(nullptr);
    EXPECT_EQ(reports, std::vector<std::string>{"Country Name New Country is already being used!"});
    EXPECT_TRUE(AddCountry("NEW COUNTRY"));
}

// Closes both windows through PostCloseOf, without either button. Neither the typed country name
// nor the ticked ship may be stored, so such a close has to act like Cancel.
TEST_F(EntryWindows, AddCountryAndMakeAnnexesClosedOtherThanByOkCommitNothing)
{
    auto* add = new AddCountryWindow;
    InterfaceWindowManager()->AddWindow(add);
    add->NameField()->SetText(-1, "Elsewhere");
    PostCloseOf(add);  // the close that a window-manager request or a parent's close would post
    Pump();
    EXPECT_EQ(Open<AddCountryWindow>(), nullptr);
    EXPECT_EQ(CountryAnnex.Count(), 0u);

    auto ship = std::make_unique<AnnexShip>();
    ship->id = 9;
    ship->name = "Ship";
    ShipAnnex->Insert(std::move(ship));
    // With no ids marked beforehand, the count of 1 after the click can come only from that click.
    ExportIdSets().Clear();
    MakeAnnexesWindow* w = OpenMakeAnnexesWindow();
    ASSERT_NE(w, nullptr);
    Click(Entries(w->List(0))[0]);
    EXPECT_EQ(w->Count(0)->GetValue(), 1u);
    PostCloseOf(w);
    Pump();
    EXPECT_EQ(Open<MakeAnnexesWindow>(), nullptr);
    // The tick was counted in the window, but the export set is written on &Ok only.
    EXPECT_EQ(ExportIdSets().Set(AnnexKind::Ship).Count(), 0u);
}

// The id 0xFFFF is the top of the 16-bit range and has no successor, so taking the highest id plus
// one would fail here. With 1, 2 and 0xFFFF in use the answer is 3; once 2 is removed it is 2.
// Removing an id that is no longer there returns false.
TEST(AnnexListIds, NextFreeIdAndRemove)
{
    AnnexList<AnnexFuelStorage> list;
    EXPECT_EQ(list.NextFreeId(), 1);
    for (std::uint16_t id : {1, 2, 0xFFFF}) {
        auto r = std::make_unique<AnnexFuelStorage>();
        r->id = id;
        list.Insert(std::move(r));
    }
    EXPECT_EQ(list.NextFreeId(), 3);
    EXPECT_TRUE(list.Remove(2));
    EXPECT_FALSE(list.Remove(2));
    EXPECT_EQ(list.NextFreeId(), 2);
}

}  // namespace
namespace {
// Row 0 adds a new entry, row 1 is the aviation fuel with id 1 and row 2 the diesel fuel with id
// 2. A click selects row 1, and typing a letter then moves the selection to row 2.
TEST_F(EntryWindows, SelectListPicksByClickAndLetter)
{
    for (auto [id, kind, capacity] : {std::tuple{1, 7u, 4500u}, std::tuple{2, 1u, 900u}}) {
        auto fuel = std::make_unique<AnnexFuelStorage>();
        fuel->id = static_cast<std::uint16_t>(id);
        fuel->fuelKind = kind;
        fuel->capacity = capacity;
        FuelAnnex->Insert(std::move(fuel));
    }
    DBAnnexElementSelectWindow* select = OpenAnnexSelectWindow(kEditFuel);
    std::vector<EntryButton*> entries = Entries(select->List());
    ASSERT_EQ(entries.size(), 3u);
    Click(entries[1]);
    EXPECT_TRUE(entries[1]->statusFlags & WOS_SELECTED);
    // A lower-case letter has to find "Diesel", whose first letter is a capital.
    UI_EVENT key(UIEventCode::Keyboard, 0x2064);
    key.key = {0, 'd'};
    select->List()->HandleEvent(key);
    EXPECT_TRUE(entries[2]->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(entries[1]->statusFlags & WOS_SELECTED);
    Click(select->OkButton());
    Pump();
    DBFuelWindow* w = Open<DBFuelWindow>();
    ASSERT_NE(w, nullptr);
    // The window opens for the row chosen by the key, not for the one clicked earlier.
    EXPECT_EQ(w->Spec().data, 2u);
}
}  // namespace
namespace {
// Each kind of annex has its own list, of which one is shown at a time. Ticks live in the window
// and reach ExportIdSets on &Ok only. The test opens the window three times: to cancel a change,
// to commit one, and to commit with everything unticked.
TEST_F(EntryWindows, MakeAnnexesCountsAtOnceKeepsEachListAndCommitsOnOkOnly)
{
    for (std::uint16_t id : {3, 4}) {
        auto plane = std::make_unique<AnnexPlane>();
        plane->id = id;
        plane->name = "Plane " + std::to_string(id);
        PlaneAnnex->Insert(std::move(plane));
    }
    auto ship = std::make_unique<AnnexShip>();
    ship->id = 9;
    ship->name = "Ship";
    ShipAnnex->Insert(std::move(ship));
    // &Ok writes files, so the test works inside a folder of its own.
    ExportWorkingFolder out("make-annexes");
    ASSERT_TRUE(out.Entered());
    ExportIdSets().Clear();
    // Ship 9 is marked before the window opens, so its row has to start ticked and the count at 1.
    ExportIdSets().Set(AnnexKind::Ship).Insert(std::make_unique<IDRec>(9));
    // Gathers the ids into a set, so the comparisons below depend neither on order nor on an id
    // listed twice.
    const auto marked = [](AnnexKind k) {
        std::set<std::uint16_t> ids;
        for (IDRec* e = ExportIdSets().Set(k).First(); e; e = IDRecList::Next(e)) ids.insert(e->GetId());
        return ids;
    };

    MakeAnnexesWindow* w = OpenMakeAnnexesWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Count(0)->GetValue(), 1u);
    EXPECT_EQ(w->List(0)->parent, w);
    // kShips plus n is the button that shows list n; 2 is the planes.
    Click(w->Button(MakeAnnexesWindow::kShips + 2));
    EXPECT_EQ(w->Shown(), 2);
    EXPECT_EQ(w->List(2)->parent, w);
    // The list that is put away loses its parent but keeps its ticks, as the count read after the
    // return to the ships shows.
    EXPECT_EQ(w->List(0)->parent, nullptr);
    std::vector<EntryButton*> planes = Entries(w->List(2));
    ASSERT_EQ(planes.size(), 2u);
    Click(planes[1]);
    EXPECT_EQ(w->Count(2)->GetValue(), 1u);  // "Plane Count" at once
    // A click on a row turns its tick round and leaves the other rows alone, so the count goes 1,
    // 2, 1.
    Click(planes[0]);
    EXPECT_EQ(w->Count(2)->GetValue(), 2u);
    Click(planes[0]);
    EXPECT_EQ(w->Count(2)->GetValue(), 1u);
    EXPECT_TRUE(WriteScreenPng(w, library, "make-annexes"));
    Click(w->Button(MakeAnnexesWindow::kShips));
    EXPECT_EQ(w->Count(0)->GetValue(), 1u);
    Click(w->Button(MakeAnnexesWindow::kCancel));
    Pump();
    // The plane still ticked at Cancel is dropped, and the mark on ship 9 from before stays.
    EXPECT_EQ(marked(AnnexKind::Plane), std::set<std::uint16_t>{});
    EXPECT_EQ(marked(AnnexKind::Ship), std::set<std::uint16_t>{9});

    w = OpenMakeAnnexesWindow();
    Click(w->Button(MakeAnnexesWindow::kShips + 2));
    Click(Entries(w->List(2))[1]);
    Click(w->Button(MakeAnnexesWindow::kOk));
    Pump();
    // Row 1 is "Plane 4". The ship list was never shown by a click this time, yet its mark is
    // committed as well.
    EXPECT_EQ(marked(AnnexKind::Plane), std::set<std::uint16_t>{4});
    EXPECT_EQ(marked(AnnexKind::Ship), std::set<std::uint16_t>{9});

    // Nothing ticked: five empty choices.
    w = OpenMakeAnnexesWindow();
    // Both rows start ticked from the last commit, so one click on each clears them.
    Click(Entries(w->List(0))[0]);
    Click(w->Button(MakeAnnexesWindow::kShips + 2));
    Click(Entries(w->List(2))[1]);
    Click(w->Button(MakeAnnexesWindow::kOk));
    Pump();
    for (int i = 0; i < AnnexIdSets::kCount; ++i) EXPECT_EQ(ExportIdSets().Set(i).Count(), 0u) << i;
}
}  // namespace
namespace {
// Random clicks, double clicks and typing over a window's buttons, entries and fields, then the close
// the run left or &Cancel: the window ends, its store-back ran at most once, nothing crashed.
void Collect(UI_WINDOW_OBJECT* root, std::vector<UI_WINDOW_OBJECT*>& out)
{
    // The parent goes in before its children, and the root counts too. The random run may
    // therefore pick an object that is neither a string field nor a button, and such a step does
    // nothing to it.
    out.push_back(root);
    if (auto* w = dynamic_cast<UIW_WINDOW*>(root))
        for (UI_WINDOW_OBJECT* o = w->First(); o; o = UIW_WINDOW::Next(o)) Collect(o, out);
}

// Forty runs go through five kinds of window, eight runs each. Every run makes up to 30 random
// steps, closes what is left and then checks that no window stays open and that the fuel list
// still holds its one record.
TEST_F(EntryWindows, RandomRunsEndClosedWithOneStoreBackAtMost)
{
    auto fuel = std::make_unique<AnnexFuelStorage>();
    fuel->id = 2;
    fuel->capacity = 3000000;
    FuelAnnex->Insert(std::move(fuel));
    // A make-annexes &Ok clicked at random exports into a folder of its own.
    ExportWorkingFolder out("random-run");
    ASSERT_TRUE(out.Entered());
    static const std::string nines(80, '9');
    // Covers empty, negative and non-numeric text, a fraction, one above the 32-bit limit, a
    // number near the top of a double, and a text longer than the fields hold numbers for.
    const char* const texts[] = {"", "-1", "65535.5", "4294967296", "abc", "12", "1e308", nines.c_str(), "2000000"};
    // A fixed seed makes each run repeat exactly, so a failure can be reproduced from its run
    // number.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted away
        // before the remainder is taken.
        return (seed >> 8) % n;
    };
    int opened = 0;  // select runs that opened a fuel window
    for (int run = 0; run < 40; ++run) {
        int stored = 0;
        UIW_WINDOW* w = nullptr;
        switch (run % 5) {
        case 0: {
            Stored s;
            auto spec = KindsSpec(s, 0, 0);
            // Replaces the store-back that KindsSpec made. That one refers to `s`, which ends with
            // this case while the window lives on; `stored` lasts for the whole run.
            spec->ok = [&stored](DialogSpec&) { ++stored; };
            w = DBEntryWindow::Create(std::move(spec), KindsTable(), nullptr);
            break;
        }
        case 1: w = EditFuelStorageEntry(2); break;
        case 2: w = new AddCountryWindow; break;
        case 3: w = OpenAnnexSelectWindow(kEditFuel); break;
        default: w = OpenMakeAnnexesWindow(); break;
        }
        ASSERT_NE(w, nullptr);
        // Needed for the first three kinds. The last two come from functions that other tests use
        // without adding the window themselves.
        InterfaceWindowManager()->AddWindow(w);
        // Stops as soon as `w` is no longer the first window, because it closed or another came
        // before it. Only the pointer is compared, so this works for a window that is already
        // gone.
        for (int step = 0; step < 30 && Open<UIW_WINDOW>() == w; ++step) {
            // Gathered anew at each step, since the last one may have added or removed entries.
            std::vector<UI_WINDOW_OBJECT*> objects;
            Collect(w, objects);
            UI_WINDOW_OBJECT* o = objects[next(static_cast<std::uint32_t>(objects.size()))];
            if (auto* s = dynamic_cast<UIW_STRING*>(o)) {
                if (next(3) == 0)
                    Paste(s, texts[next(9)]);
                else
                    Type(s, texts[next(9)]);
            } else if (auto* b = dynamic_cast<UIW_BUTTON*>(o)) {
                // In an entry window about one button click in three becomes a double click, which
                // moves sub-record entries.
                if (auto* e = dynamic_cast<DBEntryWindow*>(w); e && next(3) == 0)
                    e->Act(b, 1012);
                else
                    Click(b);
            }
            // Pumping at about one step in four lets further input reach a window whose close is
            // still waiting in the queue.
            if (next(4) == 0) Pump();
        }
        Pump();
        // The select list is cancelled first, so that the checks after it see the window it may
        // have opened. When no window is open the casts give null and these lines do nothing.
        if (auto* p = dynamic_cast<DBAnnexElementSelectWindow*>(Open<UIW_WINDOW>())) Click(p->CancelButton());
        Pump();
        if (run % 5 == 3 && Open<DBFuelWindow>()) ++opened;
        if (auto* e = dynamic_cast<DBEntryWindow*>(Open<UIW_WINDOW>())) Click(e->Button(DBEntryWindow::kCancel));
        if (auto* c = dynamic_cast<AddCountryWindow*>(Open<UIW_WINDOW>())) Click(c->Button(AddCountryWindow::kCancel));
        if (auto* m = dynamic_cast<MakeAnnexesWindow*>(Open<UIW_WINDOW>())) Click(m->Button(MakeAnnexesWindow::kCancel));
        Pump();
        EXPECT_EQ(Open<DBEntryWindow>(), nullptr) << run;
        EXPECT_EQ(Open<AddCountryWindow>(), nullptr) << run;
        EXPECT_EQ(Open<MakeAnnexesWindow>(), nullptr) << run;
        EXPECT_EQ(Open<DBAnnexElementSelectWindow>(), nullptr) << run;
        EXPECT_LE(stored, 1) << run;
        // A record opened new from the select list and left uncommitted is gone again.
        EXPECT_EQ(FuelAnnex->Count(), 1u) << run;
        // The fuel record stays one record, whatever was typed.
        EXPECT_NE(FuelAnnex->Find(2), nullptr);
        // 3000000 is the value at the start, so a larger one would mean that a text such as the 80
        // nines had been stored.
        EXPECT_LE(FuelAnnex->Find(2)->capacity, 3000000u);
    }
    // Makes sure that the select runs did reach a fuel window; otherwise the checks on leftover
    // records would prove little.
    EXPECT_GT(opened, 0);
}
}  // namespace
namespace {
// Merges a scenario's ids into the export selection and checks that the window opens with them
// ticked. The ids 3, 5 and 5 must count as 2 ships, with rows 0 and 2 ticked and row 1, which is
// ship 4, left clear.
TEST_F(EntryWindows, MakeAnnexesMarksWhatADatasetMergedIntoTheSelection)
{
    for (std::uint16_t id : {3, 4, 5}) {
        auto ship = std::make_unique<AnnexShip>();
        ship->id = id;
        ship->name = "Ship " + std::to_string(id);
        ShipAnnex->Insert(std::move(ship));
    }
    ExportIdSets().Clear();
    // A scenario of classes 3 and 5 (one listed twice, as the usage sets list ship classes per unit).
    TheWorldIdSets().Clear();
    for (std::uint16_t id : {3, 5, 5}) TheWorldIdSets().Set(AnnexKind::Ship).Insert(std::make_unique<IDRec>(id));
    MergeUsageSetsIntoExport();
    // Emptied before the window opens, so the ticks can come only from the export sets.
    TheWorldIdSets().Clear();
    MakeAnnexesWindow* w = OpenMakeAnnexesWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Count(0)->GetValue(), 2u);
    std::vector<EntryButton*> ships = Entries(w->List(0));
    ASSERT_EQ(ships.size(), 3u);
    EXPECT_TRUE(ships[0]->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(ships[1]->statusFlags & WOS_SELECTED);
    EXPECT_TRUE(ships[2]->statusFlags & WOS_SELECTED);
    Click(w->Button(MakeAnnexesWindow::kCancel));
    Pump();
    // Cancel undoes nothing that was merged before the window opened.
    EXPECT_EQ(ExportIdSets().Set(AnnexKind::Ship).Count(), 2u);
    ExportIdSets().Clear();
}
}  // namespace
namespace {
// The command opens two windows at once: the file requester and the make-annexes window. The
// requester lists dataset files whatever the letter case of their extension, and leaves out the
// scenario file.
TEST_F(EntryWindows, MakeAnnexesFromADatasetOpensTheDatasetRequesterBesideTheWindow)
{
    TempFolder scenarios("dataset-requester");
    // The game settings outlive the test, so the folder is kept here and put back at the end.
    const std::string before = Game().scenarioDir;
    Game().scenarioDir = scenarios.Dir();
    for (const char* name : {"A.DSD", "b.dsd", "c.scn"}) scenarios.Write(name, "x");
    ExportIdSets().Clear();
    RunDatabaseCommand(kCommandMakeAnnexesFromDataset);
    Pump();
    File_Requester* requester = Open<File_Requester>();
    ASSERT_NE(requester, nullptr);
    EXPECT_EQ(requester->ListedFiles(), (std::vector<std::string>{"A.DSD", "b.dsd"}));
    MakeAnnexesWindow* w = Open<MakeAnnexesWindow>();
    ASSERT_NE(w, nullptr);
    Click(w->Button(MakeAnnexesWindow::kCancel));
    Pump();
    Game().scenarioDir = before;
}
}  // namespace
namespace {
// With a session open, each command has to put a question first and start nothing. Once the
// session is closed, the same rebuild command runs without asking. The log file shows whether a
// batch has run.
TEST_F(EntryWindows, DatasetLoadsAndBatchesAskFirstWithAScenarioOpen)
{
    TempFolder scenarios("ask-first");
    const std::string before = Game().scenarioDir;
    Game().scenarioDir = scenarios.Dir();
    // A list of no scenarios gives the batch at the end nothing to rebuild, but it still writes
    // its log.
    scenarios.Write("scenlist.ini", "[Scenlist]\nTotalScenarioNumber=0\n");
    NewSession();
    ASSERT_NE(CurrentSession(), nullptr);
    // The plus signs turn the commands into plain int, so that they fit in one list with the 0,
    // which stands for ChooseDataset.
    for (int command : {+kCommandRebuildFromScenlist, +kCommandRebuildFromBattleset, +kCommandExportWeaponEditsFromBattleset, 0}) {
        if (command)
            EXPECT_TRUE(RunBatchCommand(command));
        else
            ChooseDataset();
        Pump();
        EXPECT_NE(CurrentSession(), nullptr) << command;  // nothing closed it yet
        EXPECT_EQ(Open<File_Requester>(), nullptr) << command;
        // The result true shows that a question was open; cancelling it also clears the screen for
        // the next command.
        EXPECT_TRUE(CancelOpenDialog()) << command;  // the question, answered No
        Pump();
    }
    EXPECT_FALSE(std::filesystem::exists(scenarios.File("Q7RebuildingLog.txt")));
    // This command is not one of the batches, so it is turned down and left to other code.
    EXPECT_FALSE(RunBatchCommand(kCommandMakeAnnexes));
    CloseCurrentSession();
    // Without a scenario the batch runs at once.
    EXPECT_TRUE(RunBatchCommand(kCommandRebuildFromScenlist));
    EXPECT_TRUE(std::filesystem::exists(scenarios.File("Q7RebuildingLog.txt")));
    Game().scenarioDir = before;
}
}  // namespace

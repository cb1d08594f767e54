// The dialog builder on the memory display: items bound to the layout's controls and read back, Esc and
// any close but Ok discarding the values, the layouts and their bindable controls, radio groups, help
// topics and key routing, the game's dialogs built on it (time-compression dial, staff options,
// confirmation, rules of engagement) and the small list widgets.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Arena/GameSettings.h"
#include "Arena/TimeCompression.h"
#include "DisplayFixture.h"
#include "gameui/ColorWidgets.h"
#include "gameui/DialogWindow.h"
#include "gameui/GameDialogs.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/RulesOfEngagementDialog.h"
#include "gameui/UI2SIDE.h"
#include "gameui/UserEventQueue.h"
#include "common/PropertySet.h"
#include "common/IPropertyItem.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "support/WorldFixture.h"
#include "gameui/MenuBar.h"
#include "Arena/XOAssistance.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "uikit/UIBigNum.h"
#include "uikit/UIDataField.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

namespace {

// Gives each test a whole interface on memory graphics and scripted input. Tests queue events with
// Post and PostKey and run them with Pump, or work on the controls directly. The members are
// public because a test's lambdas reach them through a Dialogs reference, which protected access
// would refuse.
class Dialogs : public testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady); }
    void TearDown() override
    {
        // Dialogs can stand in front of one another, so cancelling repeats until none is left, and
        // only then is the interface destroyed.
        while (CancelOpenDialog()) {
        }
        DestroyInterface();
        // The dial's value isn't held by the fixture, so a test that changes it would otherwise
        // pass it on to the next.
        ResetTimeCompression();
    }
    /// Runs queued events until none is left (or a bound is reached).
    void Pump()
    {
        bool taken = true;
        // The bound keeps a test from hanging if handling an event keeps queueing another.
        for (int i = 0; i < 200 && taken; ++i) ProcessNextUIEvent(&taken);
    }
    static void Post(int code)
    {
        InterfaceEventManager()->Put(UI_EVENT(static_cast<UIEventCode>(code)), kQueueTail);
    }
    // The key structure takes the shift state first and the character second, the reverse of this
    // function's parameters.
    static void PostKey(int raw, int character = 0, int shiftState = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, raw);
        e.key = {shiftState, character};
        InterfaceEventManager()->Put(e, kQueueTail);
    }
    // Walks from the manager's first window and skips whatever isn't a dialog. Gives null when
    // none is open, which the tests use as proof that a dialog has closed.
    Dialog_Window* Front()
    {
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* d = dynamic_cast<Dialog_Window*>(o)) return d;
        return nullptr;
    }
    // Shows a dialog whose controls come from the given notation instead of a described layout.
    // Controls must exist before the spec is bound to them, and the layout number is read before
    // the spec is moved into the window.
    Dialog_Window* ShowCustom(const std::string& notation, std::unique_ptr<DialogSpec> spec)
    {
        auto* w = new Dialog_Window(spec->layout, 20, 20, "Custom");
        LayOutDialog(*w, ParseDialogLayout(notation), 16);
        w->BindSpec(std::move(spec));
        InterfaceWindowManager()->AddWindow(w);
        return w;
    }
    // The cast isn't checked, so T has to be the class that the tag's controls really have. The
    // tag must match exactly; masks of several tags find nothing.
    template <class T>
    static std::vector<T*> ControlsOf(Dialog_Window& w, std::uint16_t tag)
    {
        std::vector<T*> found;
        for (const auto& c : w.Controls())
            if (c.tag == tag) found.push_back(static_cast<T*>(c.object));
        return found;
    }

    MemoryGraphics library;
    ScriptedInputSource input;
};

// One control of each bindable kind, in creation order.
const char* const kEveryKind = R"L(R"One"/3, R"Two"/3, C"Tick", Lm(12,4), | S(20,32), I"-100..100"/5, B"-1000..1000"/6, OK"&Ok"/10, CANCEL"&Cancel"/10)L";

// Builds one item for each bindable control of kEveryKind, in the same order, because items meet
// controls by position. The callbacks hold references to the caller's variables, so those must
// outlive the dialog.
std::unique_ptr<DialogSpec> EveryKindSpec(DialogSpec*& seen, int& accepted, int& closed)
{
    auto spec = NewDialogSpec(99, nullptr, 7, [&seen, &accepted](DialogSpec& s) {
        ++accepted;
        seen = &s;
        // Each accept must find the spec's reading position back at the start.
        EXPECT_EQ(s.cursor, 0u);
    }, [&closed](DialogSpec&) { ++closed; });
    AddRadioItem(*spec, 0);
    AddRadioItem(*spec, -3);  // any non-zero flag is set
    AddCheckItem(*spec, true);
    // Only the second row is marked, so reading back the states 0, 1, 0 shows that marks stay with
    // their rows.
    DialogList list(3);
    list[0].text = "first";
    list[1].text = "second";
    list[1].state = 1;
    list[2].text = "third";
    AddListItem(*spec, std::move(list));
    AddStringItem(*spec, 33, "North");
    AddNumberItem(*spec, 42);
    AddNumberItem(*spec, -5);
    return spec;
}

TEST_F(Dialogs, EveryItemKindBindsAndReadsBackEqual)
{
    DialogSpec* seen = nullptr;
    int accepted = 0, closed = 0;
    std::vector<bool> radios, checks;
    std::vector<std::uint8_t> states;
    std::string text;
    std::vector<std::int16_t> numbers;
    auto spec = EveryKindSpec(seen, accepted, closed);
    // The helper's callback is kept and run inside the new one, so its count and cursor check
    // still apply. The values are copied out here because the spec belongs to the window, which is
    // closed by the time they are compared.
    DialogSpec::Callback inner = spec->ok;
    spec->ok = [&, inner](DialogSpec& s) {
        inner(s);
        radios = s.radios;
        checks = s.checks;
        for (const auto& m : s.lists[0]) states.push_back(m.state);
        text = s.strings[0].text;
        numbers = s.numbers;
    };
    Dialog_Window* w = ShowCustom(kEveryKind, std::move(spec));
    // Seven controls take items. The OK and Cancel buttons carry tags too but aren't bindable, so
    // they use up no item.
    EXPECT_EQ(w->BindableTags(), (std::vector<std::uint16_t>{kTagRadio, kTagRadio, kTagCheck, kTagList, kTagString, kTagInteger, kTagBigNumber}));
    auto bignums = ControlsOf<UIW_BIGNUM>(*w, kTagBigNumber);
    ASSERT_EQ(bignums.size(), 1u);
    // Looks only for the digit and the sign of -5, since the field may format its number in its
    // own way.
    EXPECT_NE(std::string(bignums[0]->Text()).find('5'), std::string::npos);
    EXPECT_NE(std::string(bignums[0]->Text()).find('-'), std::string::npos);
    auto strings = ControlsOf<UIW_STRING>(*w, kTagString);
    EXPECT_STREQ(strings[0]->Text(), "North");
    EXPECT_EQ(w->Current(), strings[0]);  // the first field takes the cursor
    EXPECT_NE(ControlsOf<UIW_VT_LIST>(*w, kTagList)[0]->verticalScrollBar, nullptr);

    // Accepts through the event queue, as a pressed button would; other tests call
    // ConfirmOpenDialog and need no Pump.
    Post(kDialogAcceptCode);
    Pump();
    EXPECT_EQ(Front(), nullptr);
    EXPECT_EQ(accepted, 1);
    // The close callback runs after an accept as well, not only after a cancel.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(radios, (std::vector<bool>{false, true}));
    EXPECT_EQ(checks, (std::vector<bool>{true}));
    EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(text, "North");
    EXPECT_EQ(numbers, (std::vector<std::int16_t>{42, -5}));
}

TEST_F(Dialogs, EditedControlsReachTheAcceptCallback)
{
    DialogSpec* seen = nullptr;
    int accepted = 0, closed = 0;
    std::string text;
    std::vector<std::int16_t> numbers;
    std::vector<bool> radios, checks;
    auto spec = EveryKindSpec(seen, accepted, closed);
    // Replaces the helper's callback altogether, so accepted stays 0 in this test and the copied
    // values are the proof.
    spec->ok = [&](DialogSpec& s) {
        text = s.strings[0].text;
        numbers = s.numbers;
        radios = s.radios;
        checks = s.checks;
    };
    Dialog_Window* w = ShowCustom(kEveryKind, std::move(spec));
    ControlsOf<Quillo_Radio_Button>(*w, kTagRadio)[0]->Select();
    UI_EVENT select(UIEventCode::Select);
    ControlsOf<UIW_BUTTON>(*w, kTagCheck)[0]->HandleEvent(select);  // the tick goes
    ControlsOf<UIW_STRING>(*w, kTagString)[0]->SetText(32, "South");
    ControlsOf<UIW_INTEGER>(*w, kTagInteger)[0]->SetText(5, "-77");
    ControlsOf<UIW_BIGNUM>(*w, kTagBigNumber)[0]->SetText(10, "70000");  // beyond 16 bits: kept
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(text, "South");
    // The integer field's -77 arrives. 70000 is above 32767, the most a 16-bit item holds, so the
    // item keeps its earlier -5 instead of a wrapped 4464.
    EXPECT_EQ(numbers, (std::vector<std::int16_t>{-77, -5}));
    // Selecting the first radio button also cleared the second, which the spec had set, since the
    // two form one group.
    EXPECT_EQ(radios, (std::vector<bool>{true, false}));
    EXPECT_EQ(checks, (std::vector<bool>{false}));
}

TEST_F(Dialogs, EscCancelAndOtherClosesNeverAccept)
{
    struct Case {
        const char* what;
        void (*close)(Dialogs&);
    };
    const Case cases[] = {
        {"Esc", [](Dialogs&) { PostKey(283, 27); }},
        {"cancel code", [](Dialogs&) { Post(kDialogCancelCode); }},
        {"closed by the window manager", [](Dialogs& t) {
             // This close names the dialog in the event's data and uses neither of the dialog's
             // own codes, so it must count as a cancel.
             UI_EVENT close(UIEventCode::CloseFront);
             close.data = t.Front();
             InterfaceEventManager()->Put(close, kQueueTail);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogSpec* seen = nullptr;
        int accepted = 0, closed = 0;
        // Each way of closing gets a fresh dialog and fresh counters, so the expected 0 accepts
        // and 1 close belong to that way alone.
        ShowCustom(kEveryKind, EveryKindSpec(seen, accepted, closed));
        c.close(*this);
        Pump();
        EXPECT_EQ(Front(), nullptr);
        EXPECT_EQ(accepted, 0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(Dialogs, FewerItemsThanControlsStopsAtTheLastItem)
{
    int accepted = 0;
    std::vector<bool> radios;
    auto spec = NewDialogSpec(99, [&](DialogSpec& s) {
        ++accepted;
        radios = s.radios;
    });
    AddRadioItem(*spec, 1);  // one item for seven controls
    Dialog_Window* w = ShowCustom(kEveryKind, std::move(spec));
    // Selecting the second button clears the first, the only control with an item. That item reads
    // back false, and the six controls without an item must add nothing to the spec.
    ControlsOf<Quillo_Radio_Button>(*w, kTagRadio)[1]->Select();
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(radios, (std::vector<bool>{false}));
}

TEST_F(Dialogs, ImmediateListsRunTheCallbackAndStayOpen)
{
    int runs = 0;
    std::vector<std::uint8_t> states;
    auto spec = NewDialogSpec(99, [&](DialogSpec& s) {
        ++runs;
        states.clear();
        for (const auto& m : s.lists[0]) states.push_back(m.state);
    });
    // With this set, choosing a row runs the accept callback at once, without OK, and leaves the
    // dialog open for further choices.
    spec->immediate = true;
    DialogList list(2);
    list[0].text = "alpha";
    list[1].text = "beta";
    AddListItem(*spec, std::move(list));
    Dialog_Window* w = ShowCustom(R"L(L1(12,4), OK"&Ok"/10)L", std::move(spec));
    auto* l = ControlsOf<UIW_VT_LIST>(*w, kTagList)[0];
    UI_WINDOW_OBJECT* beta = UIW_WINDOW::Next(l->First());
    ASSERT_NE(beta, nullptr);
    UI_EVENT select(UIEventCode::Select);
    // Calls the row's own function directly in place of a click. The callback must see only the
    // second row marked, hence 0, 1.
    beta->CallUserFunction(select, 1002);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(states, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(Front(), w);
}

// What each game dialog adds, kind by kind in control order.
std::vector<std::uint16_t> Tags(std::initializer_list<std::pair<int, std::uint16_t>> runs)
{
    // Spells out each run in order: {2, radio} and {1, string} become radio, radio, string.
    std::vector<std::uint16_t> tags;
    for (auto [n, tag] : runs) tags.insert(tags.end(), n, tag);
    return tags;
}

TEST_F(Dialogs, EveryLayoutBuildsWithTheControlsItsCallersAdd)
{
    const std::vector<int> expected = {2, 4, 5, 6, 7, 8, 9, 12, 14, 15, 16, 18, 19, 21, 25, 26, 27, 28, 29,
                                       30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41};
    EXPECT_EQ(DescribedDialogLayouts(), expected);
    // The gaps between the described numbers, and one past the last, must give null and not an
    // empty layout.
    for (int id : {0, 1, 3, 10, 11, 13, 17, 20, 22, 23, 24, 36, 42}) EXPECT_EQ(GetDialogLayout(id), nullptr) << id;
    // Asking twice gives the same object, not a second parse of the notation.
    EXPECT_EQ(GetDialogLayout(14), GetDialogLayout(14));
    // Items bind by position, so the kinds must stand in the order in which the callers add them.
    // Layout 18, for one, has 5 + 4 + 2 + 2 = 13 check boxes with two radio buttons after the
    // fifth. Layouts missing from this map are tested only for size, controls and buttons.
    const std::map<int, std::vector<std::uint16_t>> callers = {
        {6, Tags({{8, kTagRadio}})},
        {14, Tags({{1, kTagString}})},
        {15, Tags({{12, kTagRadio}, {16, kTagInteger}})},
        {16, Tags({{4, kTagInteger}})},
        {18, Tags({{5, kTagCheck}, {2, kTagRadio}, {4, kTagCheck}, {2, kTagCheck}, {2, kTagCheck}})},
        {19, Tags({{32, kTagCheck}})},
        {28, {}},
        {37, {}},
        {38, {}},
        {39, {}},
        {34, Tags({{11, kTagCheck}, {10, kTagCheck}})},
        {40, Tags({{6, kTagInteger}})},
        {21, Tags({{21, kTagInteger}})},
    };
    for (int id : expected) {
        SCOPED_TRACE(id);
        // Never given to the window manager, so the test owns the window and frees it after each
        // round.
        std::unique_ptr<Dialog_Window> w(CreateDialogWindow(id, 0, 0, "Layout"));
        EXPECT_GT(w->relativeRegion.right, w->relativeRegion.left);
        EXPECT_GT(w->relativeRegion.bottom, w->relativeRegion.top);
        EXPECT_FALSE(w->Controls().empty());
        if (auto it = callers.find(id); it != callers.end()) {
            EXPECT_EQ(w->BindableTags(), it->second);
        }
        // Every layout but the legends has a way out besides Esc.
        bool accept = false, cancel = false;
        for (const auto& c : w->Controls()) accept |= c.tag == kTagAccept, cancel |= c.tag == kTagCancel;
        EXPECT_TRUE(cancel);
        // Layouts 37, 38 and 39 have only a cancel button; each of the others must have both.
        EXPECT_EQ(accept, id < 37 || id > 39);
    }
}

TEST_F(Dialogs, RadioGroupsKeepOneSelectionEach)
{
    auto spec = NewDialogSpec(15, nullptr);
    // Items run down the columns, four rows to a column, so the first four are the whole first
    // column. Item i is in column i / 4 and row i % 4.
    for (int row = 0; row < 12; ++row) AddRadioItem(*spec, row < 4);  // "Pas" on every row
    for (int i = 0; i < 16; ++i) AddNumberItem(*spec, 1);
    ShowDialog(std::move(spec), 10, 10, "Sensors");
    Dialog_Window* w = Front();
    ASSERT_NE(w, nullptr);
    auto radios = ControlsOf<Quillo_Radio_Button>(*w, kTagRadio);
    ASSERT_EQ(radios.size(), 12u);
    // Columns Pas, Act, Int; rows are groups 14..17.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(radios[i]->group, 14 + i % 4);
    // Button 5 is column 1, row 1, and button 10 is column 2, row 2. Selecting them clears 1 and
    // 2, the first-column buttons of those rows, and leaves 0 and 3 alone.
    radios[5]->Select();  // Act of the sonar row
    radios[10]->Select();  // Int of the ECM row
    const auto selected = [&] {
        std::vector<int> on;
        for (int i = 0; i < 12; ++i)
            if (radios[i]->statusFlags & WOS_SELECTED) on.push_back(i);
        return on;
    };
    EXPECT_EQ(selected(), (std::vector<int>{0, 3, 5, 10}));

    // Closed before the dial opens, so that Front can only find the dial.
    CancelOpenDialog();
    OpenTimeCompressionDialog();
    w = Front();
    ASSERT_NE(w, nullptr);
    auto dial = ControlsOf<Quillo_Radio_Button>(*w, kTagRadio);
    ASSERT_EQ(dial.size(), 8u);
    // Every position is selected in turn, and after each one exactly one of the eight may be on,
    // so all eight must share a group.
    for (auto* r : dial) {
        r->Select();
        int on = 0;
        for (auto* o : dial) on += (o->statusFlags & WOS_SELECTED) != 0;
        EXPECT_EQ(on, 1);
    }
}

TEST_F(Dialogs, HelpTopicsByLayout)
{
    const std::pair<int, std::uint32_t> rows[] = {{2, 0x4000D}, {4, 0x4000F}, {5, 0x40010}, {6, 0x40011}, {9, 0x40010}, {12, 0x40014},
                                                  {14, 0x40016}, {15, 0x40017}, {16, 0x40017}, {18, 0x40018}, {19, 0x40019},
                                                  {26, 0x4001B}, {28, 0x4001B}, {30, 0x40015}, {33, 0x40015}, {41, 0x4001B}};
    for (auto [id, resource] : rows) EXPECT_EQ(DialogHelpResource(id), resource) << id;
    // Goes by number alone: 10 and 36 count as text entry although no layout is described for
    // them. The answer matters for key routing, as the letter and menu key tests show.
    for (int id : {4, 10, 14, 26, 29, 35, 36}) EXPECT_TRUE(IsTextEntryLayout(id)) << id;
    for (int id : {6, 15, 18, 19, 28}) EXPECT_FALSE(IsTextEntryLayout(id)) << id;
}

TEST_F(Dialogs, LettersGoToTheFieldOfTextEntryDialogs)
{
    std::string typed;
    auto spec = NewDialogSpec(14, [&](DialogSpec& s) { typed = s.strings[0].text; });
    AddStringItem(*spec, 33);
    ShowDialog("Rename Group", 14, std::move(spec), false);
    Dialog_Window* w = Front();
    ASSERT_NE(w, nullptr);
    // The letters are all queued before anything runs, so they must reach the field in order and
    // ahead of the Enter that closes the dialog.
    for (char c : std::string("Bravo")) PostKey(c, c);
    PostKey(0x1C0D, 13);  // Enter confirms a field made in accept-on-confirm mode
    Pump();
    EXPECT_EQ(Front(), nullptr);
    EXPECT_EQ(typed, "Bravo");
}

TEST_F(Dialogs, MaskedEntriesAreHiddenAndTakeTheirWholeBuffer)
{
    std::string typed;
    auto spec = NewDialogSpec(26, [&](DialogSpec& s) { typed = s.strings[0].text; });
    AddStringItem(*spec, 132, "", true);
    ShowDialog("Pass Phrase", 26, std::move(spec), true);
    ASSERT_NE(Front(), nullptr);
    auto* field = ControlsOf<UIW_STRING>(*Front(), kTagString)[0];
    EXPECT_TRUE(field->stringFlags & STF_PASSWORD);
    const std::string phrase(60, 'q');
    // The limit is the field's own after binding. The item's size of 132 must have raised it, or
    // the 60 characters would be cut.
    field->SetText(field->maxLength, phrase.c_str());
    EXPECT_EQ(std::string(field->Text()), phrase);  // longer than the layout's 32
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(typed, phrase);
}

TEST_F(Dialogs, MenuKeysWorkInDialogsWithoutTextFields)
{
    constexpr int kAltX = 0x2D00, kAlt = 0x8;
    ASSERT_NE(Menu_Bar::Current(), nullptr);
    // Alt+X from the dial: the bar's exit confirmation opens in front of it.
    OpenTimeCompressionDialog();
    // Layout 6 has radio buttons and no text field, so the key may pass on to the menu bar. Shift
    // state 8 is Alt.
    PostKey(kAltX, 0, kAlt);
    Pump();
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->LayoutId(), 28);
    EXPECT_EQ(OpenDialog()->title, "Exit Orvanel 3");
    // Cancels only the front dialog; the dial under it must still be open.
    CancelOpenDialog();
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->LayoutId(), 6);
    CancelOpenDialog();
    // From a name entry the key stays in the dialog.
    auto spec = NewDialogSpec(14, nullptr);
    AddStringItem(*spec, 33);
    ShowDialog("Rename", 14, std::move(spec), false);
    PostKey(kAltX, 0, kAlt);
    Pump();
    ASSERT_NE(Front(), nullptr);
    // Had the key reached the menu bar, the exit confirmation, layout 28, would be in front
    // instead.
    EXPECT_EQ(Front()->LayoutId(), 14);
}

TEST_F(Dialogs, TimeCompressionDialSelectsTheChosenValue)
{
    // The dial holds seconds: 30 is the fourth position, and the sixth, five minutes, gives 5 x 60
    // = 300.
    TimeCompression().dialValue = 30;
    OpenTimeCompressionDialog();
    Dialog_Window* w = Front();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->relativeRegion.left, 0);
    auto dial = ControlsOf<Quillo_Radio_Button>(*w, kTagRadio);
    ASSERT_EQ(dial.size(), 8u);
    EXPECT_TRUE(dial[3]->statusFlags & WOS_SELECTED);
    EXPECT_STREQ(dial[5]->GetText(), "5  Minutes");
    dial[5]->Select();
    Post(kDialogAcceptCode);
    Pump();
    EXPECT_EQ(TimeCompression().dialValue, 300);

    TimeCompression().dialValue = 7;  // off the dial: the first is marked
    OpenTimeCompressionDialog();
    EXPECT_TRUE(ControlsOf<Quillo_Radio_Button>(*Front(), kTagRadio)[0]->statusFlags & WOS_SELECTED);
    // The mark on the first position is only for show. Leaving with Esc must keep the 7 and not
    // write the first position's value.
    PostKey(283, 27);
    Pump();
    EXPECT_EQ(TimeCompression().dialValue, 7);
}

TEST_F(Dialogs, StaffOptionsWriteBackTheirBits)
{
    // 0x01 belongs to one of the dialog's boxes and 0x80 to none. With the second box ticked as
    // well, accepting gives 0x01 | 0x02 = 0x03, and 0x80 is dropped.
    SetXOAssistance(0x01 | 0x80);
    Game().executiveOfficerBoxAppears = 0xFFFF;
    Game().soundBits = 0x07;
    ShowExecutiveOfficerDialog();
    Dialog_Window* w = Front();
    ASSERT_NE(w, nullptr);
    auto checks = ControlsOf<UIW_BUTTON>(*w, kTagCheck);
    ASSERT_EQ(checks.size(), 13u);
    EXPECT_TRUE(checks[0]->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(checks[1]->statusFlags & WOS_SELECTED);
    // Sets the flags directly instead of clicking, which works because the dialog reads each box's
    // selected flag when it's accepted.
    checks[1]->statusFlags |= WOS_SELECTED;    // weapon allocation
    checks[6]->statusFlags &= ~WOS_SELECTED;   // new contacts box
    checks[12]->statusFlags &= ~WOS_SELECTED;  // staff-alert sounds
    ControlsOf<Quillo_Radio_Button>(*w, kTagRadio)[1]->Select();
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(XOAssistance(), 0x03);  // bits outside the five go
    // All bits were set at the start. What is left, 0xB8, is made up of the boxes still ticked;
    // the unticked box's bits and those without a box are gone.
    EXPECT_EQ(Game().executiveOfficerBoxAppears, 0x10 | 0x88 | 0x20);
    EXPECT_TRUE(GetPlottedMissionOption());
    EXPECT_EQ(Game().soundBits, 0x04);
    // The second radio button switched this option on, and it outlives the dialog, so it's put
    // back for later tests.
    SetPlottedMissionOption(false);
}

TEST_F(Dialogs, ConfirmationRunsItsFunctionOnlyOnOk)
{
    // Static, so the functions given to the dialog can count without capturing anything. It's set
    // to 0 on its own line because an initializer would run only once if the test were repeated.
    static int confirmed = 0;
    confirmed = 0;
    ShowConfirmDialog("Exit Orvanel 3", [] { ++confirmed; });
    Dialog_Window* w = Front();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->LayoutId(), 28);
    EXPECT_EQ(OpenDialog()->title, "Exit Orvanel 3");
    // Centred on the display.
    EXPECT_NEAR((w->relativeRegion.left + w->relativeRegion.right) / 2, 320, 1);
    Post(kDialogCancelCode);
    Pump();
    EXPECT_EQ(confirmed, 0);
    ShowConfirmDialog("Exit Orvanel 3", [] { ++confirmed; });
    Post(kDialogAcceptCode);
    Pump();
    EXPECT_EQ(confirmed, 1);
}

// A question longer than the confirmation's controls widens it to be read whole, never past the screen.
TEST_F(Dialogs, ALongTitleWidensTheDialogUpToTheScreen)
{
    struct Case {
        std::size_t length;
        bool whole;
    };
    // With cells 8 pixels wide, 60 characters would need 480 pixels and fit, while 300 would need
    // 2400 and can't. The longest case therefore checks only that the dialog stays on the screen.
    for (const Case c : {Case{10, true}, Case{60, true}, Case{300, false}}) {
        SCOPED_TRACE(c.length);
        ShowConfirmDialog(std::string(c.length, 'W'), [] {});
        Dialog_Window* w = Front();
        ASSERT_NE(w, nullptr);
        const UI_REGION& r = w->relativeRegion;
        if (c.whole) {
            // A lower bound only, since the controls may make the dialog wider than a short title
            // needs.
            EXPECT_GE(r.right - r.left, static_cast<int>(c.length) * Kit().display->cellWidth);
        }
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, Kit().display->columns - 1);
        Post(kDialogCancelCode);
        Pump();
    }
}

TEST_F(Dialogs, RandomInputOverEveryLayoutEndsClosedAcceptingAtMostOnce)
{
    // A fixed seed gives the same keys and presses on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // Steps the seed, letting it wrap at 32 bits, and returns bits 8 to 23, a value from 0 to
    // 65535. The lowest bits are left out because in this kind of generator they repeat after very
    // few steps.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, static_cast<int>((seed >> 8) & 0xFFFF); };
    for (int id : DescribedDialogLayouts()) {
        SCOPED_TRACE(id);
        int accepted = 0, closed = 0;
        auto spec = NewDialogSpec(static_cast<std::uint32_t>(id), nullptr, 0, [&](DialogSpec&) { ++accepted; },
                                  [&](DialogSpec&) { ++closed; });
        // A window used only to learn which kinds of control the layout has. It's never shown, and
        // it's freed before the real dialog opens.
        std::unique_ptr<Dialog_Window> probe(CreateDialogWindow(id, 0, 0, ""));
        for (std::uint16_t tag : probe->BindableTags()) {
            if (tag & (kTagRadio | kTagCheck)) AddCheckItem(*spec, next() & 1);
            if (tag & kTagString) AddStringItem(*spec, 33, "x");
            if (tag & (kTagInteger | kTagBigNumber)) AddNumberItem(*spec, 1);
            if (tag & kTagList) AddListItem(*spec, DialogList(3));
        }
        probe.reset();
        ShowDialog(std::move(spec), 10, 10, "Random");
        for (int i = 0; i < 60; ++i) {
            Dialog_Window* w = Front();
            // A random key or press may already have accepted or cancelled the dialog, and then
            // there is nothing left to send input to.
            if (!w) break;
            if (next() % 3 == 0) {
                PostKey(next() & 0xFF, next() & 0x7F);
            } else {
                UI_EVENT press(UIEventCode::Mouse, 0x0100);
                // Up to 299 pixels right of and below the window's corner, so presses can land on
                // controls, between them or beyond a small dialog's edge.
                press.position = {w->screenRegion.left + next() % 300, w->screenRegion.top + next() % 300};
                InterfaceEventManager()->Put(press, kQueueTail);
                UI_EVENT release(UIEventCode::Mouse, 0x0000);
                release.position = press.position;
                InterfaceEventManager()->Put(release, kQueueTail);
            }
            Pump();
        }
        // A dialog that survived all 60 steps is closed with Esc, so that the close callback must
        // have run exactly once whichever way it ended.
        if (Front()) PostKey(283, 27);
        Pump();
        EXPECT_EQ(Front(), nullptr);
        EXPECT_LE(accepted, 1);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(Dialogs, ScanListJumpsByInitialAndDataButtonsKeepOneMarked)
{
    auto* w = new UIW_WINDOW(10, 10, 400, 300);
    w->statusFlags |= WOS_GRAPHICS;
    auto* list = new ScanList(10, 120);
    list->statusFlags |= WOS_GRAPHICS;
    // Added out of order and in mixed case. A plain character comparison would put "charlie" last
    // too, but the lower-case key below still has to find "Bravo".
    for (const char* name : {"charlie", "Alpha", "Bravo"}) {
        auto* entry = new UIW_BUTTON(0, 0, ScanList::kWidth, name, 0, 0);
        entry->statusFlags |= WOS_GRAPHICS;
        list->AddObject(entry);
    }
    w->AddObject(list);
    auto* first = new DataButton(nullptr, BTF_NO_TOGGLE, 240, "One", nullptr, 1);
    auto* second = new DataButton(nullptr, BTF_NO_TOGGLE, 300, "Two", nullptr, 2);
    // The comma makes both steps the loop's body, so each button is flagged as graphic before it's
    // added.
    for (auto* b : {first, second}) b->statusFlags |= WOS_GRAPHICS, w->AddObject(b);
    InterfaceWindowManager()->AddWindow(w);

    // Kept in case-insensitive order.
    EXPECT_STREQ(static_cast<UIW_BUTTON*>(list->First())->GetText(), "Alpha");
    EXPECT_STREQ(static_cast<UIW_BUTTON*>(list->Last())->GetText(), "charlie");
    UI_EVENT b(UIEventCode::Keyboard, 'b');
    b.key = {0, 'b'};
    EXPECT_EQ(list->HandleEvent(b), 1002);
    auto* bravo = static_cast<UIW_BUTTON*>(UIW_WINDOW::Next(list->First()));
    EXPECT_TRUE(bravo->statusFlags & WOS_SELECTED);
    EXPECT_EQ(list->Current(), bravo);
    UI_EVENT d(UIEventCode::Keyboard, 'd');
    d.key = {0, 'd'};
    // No entry begins with this letter, so the list must not report a choice and its current row
    // stays where it was.
    EXPECT_NE(list->HandleEvent(d), 1002);
    EXPECT_EQ(list->Current(), bravo);
    EXPECT_EQ(list->EntryFor('C'), list->Last());

    UI_EVENT select(UIEventCode::Select);
    first->HandleEvent(select);
    EXPECT_TRUE(first->statusFlags & WOS_CURRENT);
    second->HandleEvent(select);
    EXPECT_TRUE(second->statusFlags & WOS_CURRENT);
    // Choosing the second button takes both marks off the first, so the two act as a group
    // although they are separate buttons.
    EXPECT_FALSE(first->statusFlags & (WOS_CURRENT | WOS_SELECTED));
}

// Adds a world, a session and a current side to the interface, because the dialog starts from that
// side's rules and saves back to them. The world is set up before the interface and taken down
// after it.
class RulesOfEngagement : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        side = World().Sides().AddSide(1, "Blue");
        World().Sides().SetCurrentSide(side);
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        DestroyInterface();
        WorldFixture::TearDown();
    }
    // Finds a button by its value among the dialog's children and sends it a Select. It returns
    // straight after, so it doesn't walk on from a control of a dialog it may have closed. An
    // unknown value fails the test without stopping it.
    static void Press(RulesOfEngagementDialog& d, int value)
    {
        for (UI_WINDOW_OBJECT* o = d.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->value == value) {
                UI_EVENT select(UIEventCode::Select);
                b->HandleEvent(select);
                return;
            }
        ADD_FAILURE() << "no button " << value;
    }
    static void Tick(UIW_BUTTON* box)
    {
        UI_EVENT select(UIEventCode::Select);
        box->HandleEvent(select);
    }
    std::int32_t Rule(const char* name)
    {
        std::int32_t v = 0;
        PropertySet* set = side->operations.RulesOfEngagement().Get();
        // -1 means that the side has no rule set or that the set lacks this property, which keeps
        // both apart from a stored 0.
        return set && set->GetInteger(name, v) ? v : -1;
    }
    Side* side = nullptr;
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(RulesOfEngagement, BoxesStartFromTheSidesRulesAndSaveReplacesThem)
{
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    // Only this property is stored, so the other box must start unticked because its rule is
    // missing.
    rules->SetInteger(RulesOfEngagementDialog::kFreeProperty, 1);
    side->operations.SetRulesOfEngagement(rules);
    RulesOfEngagementDialog* d = OpenRulesOfEngagementDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(OpenRulesOfEngagementDialog(), d);  // one at a time
    EXPECT_TRUE(d->FreeBox()->statusFlags & WOS_SELECTED);
    EXPECT_FALSE(d->TightBox()->statusFlags & WOS_SELECTED);
    EXPECT_LE(d->relativeRegion.right, 639);  // its buttons inside, whatever the cell width

    Tick(d->TightBox());
    Press(*d, RulesOfEngagementDialog::kCancel);
    // Runs the queued user events before the dialog is expected to be gone.
    RunUserEvents();
    EXPECT_EQ(ActiveRulesOfEngagementDialog(), nullptr);
    EXPECT_EQ(Rule(RulesOfEngagementDialog::kTightProperty), -1);  // cancelled: the old set stays

    d = OpenRulesOfEngagementDialog();
    Tick(d->TightBox());
    // The cancelled round left the stored 1 in place, so this box starts ticked and the click
    // clears it.
    Tick(d->FreeBox());
    Press(*d, RulesOfEngagementDialog::kSave);
    RunUserEvents();
    EXPECT_EQ(ActiveRulesOfEngagementDialog(), nullptr);
    EXPECT_EQ(Rule(RulesOfEngagementDialog::kTightProperty), 1);
    // Saving writes the unticked box as 0. Had it been left out of the new set, Rule would give
    // -1.
    EXPECT_EQ(Rule(RulesOfEngagementDialog::kFreeProperty), 0);
}

TEST_F(RulesOfEngagement, AClientSendsTheSavedRulesAndKeepsThemForItsView)
{
    // Puts the build back when the test ends, including when a failed ASSERT returns early;
    // otherwise later tests would run as a client.
    struct Restore {
        ~Restore() { missions::SetBuild(missions::Build::Game); }
    } restore;
    missions::SetBuild(missions::Build::Client);
    // Throws away bodies sent earlier, so that the single one counted below comes from Save.
    TakeSentBodies();
    RulesOfEngagementDialog* d = OpenRulesOfEngagementDialog();
    ASSERT_NE(d, nullptr);
    Tick(d->TightBox());
    Press(*d, RulesOfEngagementDialog::kSave);
    RunUserEvents();
    EXPECT_EQ(Rule(RulesOfEngagementDialog::kTightProperty), 1);
    const auto sent = TakeSentBodies();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 63);
    // The side, then the set the server reads: both switches.
    ByteReader r(sent[0].body);
    // The number under which the fixture added its side. It has to be read first, because the
    // property set follows it in the same body.
    EXPECT_EQ(r.u16(), 1);
    auto back = AdoptSmart<PropertySet>(new PropertySet);
    ASSERT_TRUE(back->ReadBinary(r));
    // Starts at a value that neither switch can have, so a property that was not read can't pass
    // for 0.
    std::int32_t tight = -1, free = -1;
    EXPECT_TRUE(back->GetInteger(RulesOfEngagementDialog::kTightProperty, tight));
    EXPECT_TRUE(back->GetInteger(RulesOfEngagementDialog::kFreeProperty, free));
    EXPECT_EQ(tight, 1);
    EXPECT_EQ(free, 0);
}

}  // namespace

// The palette box: 116 x 398, the digits 0 to 9 over ten 8-pixel cells a row, each row's tens at its
// left, cell n in colour n, labels in colour 15.
TEST_F(Dialogs, ThePaletteBoxShowsTenColoursARowUnderItsDigits)
{
    auto* w = new UIW_WINDOW(20, 20, 200, 440);
    w->statusFlags |= WOS_GRAPHICS;
    auto* box = new PaletteBox(10, 10);
    box->statusFlags |= WOS_GRAPHICS;
    w->AddObject(box);
    InterfaceWindowManager()->AddWindow(w);
    UI_EVENT redraw(UIEventCode::Redisplay);
    w->HandleEvent(redraw);
    const UI_REGION& r = box->screenRegion;
    EXPECT_EQ(r.right - r.left + 1, 116);
    EXPECT_EQ(r.bottom - r.top + 1, 398);
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    // 256 colours at ten a row take 26 rows, and the digits take one more. 398 / 27 rounds down to
    // 14 pixels a row.
    const int line = 398 / 27;
    for (int n : {0, 9, 10, 57, 199, 255}) {
        // The middle of cell n. For 57 that is column 7, row 5: 7 x 8 + 4 = 60 pixels past the
        // labels and 6 x 14 + 7 = 91 below the top, the extra row being the digits.
        const int x = r.left + PaletteBox::kLabelWidth + (n % 10) * 8 + 4, y = r.top + (n / 10 + 1) * line + line / 2;
        EXPECT_EQ(library.GetPixel(back, x, y), n) << "cell " << n;
    }
    // Some of the header's and the labels' pixels are in colour 15, none of the cells' area left of them.
    auto inked = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += library.GetPixel(back, x, y) == 15;
        return n;
    };
    // The ten cells span 80 pixels, hence + 79 for the last one. Only a least number of inked
    // pixels is asked for, so the test doesn't depend on the exact shapes of the font.
    EXPECT_GT(inked(r.left + PaletteBox::kLabelWidth, r.top, r.left + PaletteBox::kLabelWidth + 79, r.top + line - 1), 20) << "the digits";
    EXPECT_GT(inked(r.left, r.top + 25 * line, r.left + 15, r.top + 26 * line - 1), 10) << "the last row's label";
}

// Keyboard, mouse and text cursor driven by a script: key translation, Alt alone, Num Lock, the key log,
// the mouse's 16 ms throttle and button codes, the caret's blink.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "KitFixture.h"
#include "support/TempFolder.h"
#include "uikit/KitClock.h"
#include "uikit/UICursor.h"
#include "uikit/UIKeyboard.h"
#include "uikit/UIMouse.h"

namespace {
// Library key codes.
constexpr int kA = 1, kC = 3, kF = 6, kPad7 = 44, kF4 = 50, kEnter = 67, kSemicolon = 68;

// Puts one keyboard on the event queue, fed by a scripted input source. A test places key, shift
// and button changes at script times, advances that time and polls, then compares the events that
// Queued takes out.
class Devices : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // Handed to the event manager and not deleted here. Keyboards and mice that a test doesn't
        // hand over are locals or deleted by the test.
        keyboard = new UID_KEYBOARD(input);
        events->AddDevice(keyboard);
    }
    /// Polls the devices (every 20 scripted ms) until the script is done, then once more.
    void PollAll()
    {
        UI_EVENT e;
        // Peeking polls the devices but leaves their events queued for Queued. The bound of 100
        // rounds, 2000 scripted ms, ends the loop even if the script never finishes.
        for (int i = 0; i < 100 && !input.ScriptDone(); ++i) {
            events->Get(e, kQueueNoWait | kQueuePeek);
            input.Advance(20);
        }
        events->Get(e, kQueueNoWait | kQueuePeek);
        input.Advance(20);
        events->Get(e, kQueueNoWait | kQueuePeek);
    }
    // Empties the queue without polling, so script changes that no poll has read yet stay unread.
    // Called with its result ignored, it throws away earlier events.
    std::vector<UI_EVENT> Queued()
    {
        std::vector<UI_EVENT> out;
        UI_EVENT e;
        while (events->Get(e, kQueueNoWait | kQueueNoPoll) == 0) out.push_back(e);
        return out;
    }
    // Script times are absolute, so a test's offsets are counted from the moment the fixture was
    // built.
    std::int64_t T(int ms) const { return start + ms; }

    UID_KEYBOARD* keyboard = nullptr;
    std::int64_t start = input.Now();
};
}  // namespace

TEST_F(Devices, AltAloneGivesOneEventAndAltWithAKeyNone)
{
    input.Hold(T(10), kInputAlt).Hold(T(100), 0);
    PollAll();
    std::vector<UI_EVENT> q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, UIEventCode::AltAlone);

    input.Hold(T(200), kInputAlt).Key(T(240), kF, 0).Hold(T(300), 0);
    PollAll();
    q = Queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, UIEventCode::Keyboard);
    EXPECT_EQ(q[0].rawCode, 0x2100);
    EXPECT_EQ(q[0].key.shiftState, 8);

    // A quick Alt+F4: Alt is up again before the key is read; the key keeps it.
    input.Hold(T(400), kInputAlt).Key(T(400), kF4, 0).Hold(T(401), 0).Key(T(402), kF4, 0);
    // Moves past all four changes (400, 400, 401 and 402 ms) before the first poll. The keyboard
    // then sees Alt already up and must still give the first F4 shift state 8 and the second 0.
    input.Advance(T(410) - input.Now());
    PollAll();
    q = Queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].rawCode, 0x6B00);
    EXPECT_EQ(q[0].key.shiftState, 8);
    EXPECT_EQ(q[1].rawCode, 0x3E00);
    EXPECT_EQ(q[1].key.shiftState, 0);
}

TEST_F(Devices, KeysTranslate)
{
    struct Case {
        int key, character, shifts;
        bool numLock;
        std::int32_t raw;
        int shiftState;
    };
    const Case cases[] = {
        {kA, 'a', 0, false, 0x1E61, 0},
        {kA, 'A', kInputShift, false, 0x1E41, 3},
        {kEnter, 13, kInputShift, false, 0xFFFF, 3},  // no code for Shift+Enter
        {kPad7, 0, 0, true, 0x7F37, 0},               // Num Lock: the main-row 7
        {kPad7, 0, 0, false, 0x4700, 0},
        {kF4, 0, kInputAlt, false, 0x6B00, 8},
        {kSemicolon, ';', 0, false, 0x273A, 0},  // X11's code for the key
        {120, 0, 0, false, 0xFFFF, 0},           // a row with nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " shifts " << c.shifts);
        input.Hold(input.Now(), c.shifts).SetNumLock(input.Now(), c.numLock).Key(input.Now(), c.key, c.character);
        PollAll();
        // Lets the shifts go and polls again, so the next case doesn't start with them held. Only
        // the first queued event is compared.
        input.Hold(input.Now(), 0);
        PollAll();
        const std::vector<UI_EVENT> q = Queued();
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q[0].type, UIEventCode::Keyboard);
        EXPECT_EQ(q[0].rawCode, c.raw);
        EXPECT_EQ(q[0].key.shiftState, c.shiftState);
    }
    // Key numbers outside the table, on either side, give the same 0xFFFF as a key without a code;
    // so does a letter with Shift and Ctrl together.
    EXPECT_EQ(KitKeyCode(128, 0), 0xFFFF);
    EXPECT_EQ(KitKeyCode(-1, 0), 0xFFFF);
    EXPECT_EQ(KitKeyCode(kA, kInputShift | kInputCtrl), 0xFFFF);
}

TEST_F(Devices, CtrlCGoesToTheHeadAsCancel)
{
    // Two plain letters are queued first, so that the place of Ctrl+C shows: Cancel must come out
    // at index 0, ahead of events that were there before it.
    input.Key(T(0), kA, 'a').Key(T(0), kA, 'a');
    PollAll();
    input.Hold(input.Now(), kInputCtrl).Key(input.Now(), kC, 3);
    PollAll();
    const std::vector<UI_EVENT> q = Queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].type, UIEventCode::Cancel);
    EXPECT_EQ(q[0].rawCode, 0x2E03);
    EXPECT_EQ(q[1].rawCode, 0x1E61);
}

TEST_F(Devices, AnOffKeyboardLogsButDeliversNothing)
{
    TempFolder folder("keylog");
    events->SendToDevices(UI_EVENT(UIEventCode::DeviceOff), kAllDevices);  // the first keyboard goes quiet too
    // Not added to the event manager, so the test polls and deletes it itself.
    auto* logging = new UID_KEYBOARD(input, true, folder.Dir());
    ASSERT_TRUE(logging->Logging());
    logging->HandleEvent(UI_EVENT(UIEventCode::DeviceOff));
    // Poll only the logging keyboard: both would read the one key.
    input.Key(T(0), kA, 'a');
    logging->Poll();
    delete logging;
    EXPECT_TRUE(Queued().empty());
    std::ifstream in(folder.File("keyboardlog.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The log ends in a zero byte after the newline. It's appended as a character because a string
    // built from a literal would stop at it.
    EXPECT_EQ(text, std::string("Allegro Code = 1, Shift State = 0, ASCII = 97 (a) , Scancode = 7777\n") + '\0');
}

TEST_F(Devices, TheKeyLogPathIsCutAndAnUnopenableLogLogsNothing)
{
    // The folder alone is 414 characters (13 + 400 + 1), so the path has to be cut to exactly
    // kMaxLogPath, and no such folder exists to open a log in.
    const std::string longFolder = "/nonexistent/" + std::string(400, 'x') + "/";
    UID_KEYBOARD cut(input, true, longFolder);
    EXPECT_EQ(cut.LogPath().size(), UID_KEYBOARD::kMaxLogPath);
    EXPECT_FALSE(cut.Logging());
    input.Key(T(0), kA, 'a');
    cut.Poll();  // logs nothing, still delivers
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(Devices, TheMouseReadsEvery16MsAndReportsButtons)
{
    auto* mouse = new Orvanel_Mouse(input);
    ASSERT_EQ(mouse->installed, 1);
    events->AddDevice(mouse);
    const int readsBefore = input.MouseReads();
    mouse->Poll();
    input.Advance(10);
    mouse->Poll();
    // The second poll comes 10 ms after the first, inside the 16 ms limit, so it must not read the
    // mouse. The difference leaves out reads made before the first poll.
    EXPECT_EQ(input.MouseReads() - readsBefore, 1);

    input.Move(input.Now(), 100, 50).Buttons(input.Now(), 1);
    std::vector<int> raws;
    // Each 17 ms step is just past the limit, so each poll reads. Polls 0 to 3 give press, held,
    // held and release; the fifth finds nothing new, hence four events from five polls.
    for (int i = 0; i < 5; ++i) {
        if (i == 3) input.Buttons(input.Now(), 0);
        input.Advance(17);
        mouse->Poll();
    }
    for (const UI_EVENT& e : Queued()) {
        EXPECT_EQ(e.type, UIEventCode::Mouse);
        EXPECT_EQ(e.position.column, 100);
        EXPECT_EQ(e.position.line, 50);
        raws.push_back(e.rawCode);
    }
    EXPECT_EQ(raws, (std::vector<int>{0x1100, 0x0100, 0x0100, 0x1000}));

    // A left press carries Shift (1) and Ctrl (2), Alt not; the drag and release do not.
    const struct {
        int shifts, press;
    } held[] = {{kInputShift, 0x1101}, {kInputCtrl, 0x1102}, {kInputShift | kInputCtrl, 0x1103}, {kInputAlt, 0x1100}};
    for (const auto& h : held) {
        SCOPED_TRACE(h.shifts);
        input.Hold(input.Now(), h.shifts).Buttons(input.Now(), 1);
        input.Advance(17);
        mouse->Poll();
        input.Advance(17);
        mouse->Poll();
        input.Buttons(input.Now(), 0).Hold(input.Now(), 0);
        input.Advance(17);
        mouse->Poll();
        raws.clear();
        for (const UI_EVENT& e : Queued()) raws.push_back(e.rawCode);
        EXPECT_EQ(raws, (std::vector<int>{h.press, 0x0100, 0x1000}));
    }
}

// A click whose press and release both fall between two polls still reads as a press, then a release.
TEST_F(Devices, AClickQuickerThanAPollIsNotLost)
{
    auto* mouse = new Orvanel_Mouse(input);
    events->AddDevice(mouse);
    input.Advance(17);
    mouse->Poll();
    Queued();
    for (int button : {1, 2}) {
        SCOPED_TRACE(button);
        // Move, press and release fall 2, 3 and 5 ms after now, all before the next poll 17 ms on.
        input.Move(input.Now() + 2, 40, 30).Buttons(input.Now() + 3, button).Buttons(input.Now() + 5, 0);
        input.Advance(17);
        mouse->Poll();
        input.Advance(17);
        mouse->Poll();
        input.Advance(17);
        mouse->Poll();
        std::vector<int> raws;
        for (const UI_EVENT& e : Queued()) {
            EXPECT_EQ(e.position.column, 40);
            raws.push_back(e.rawCode);
        }
        // Button 1 gives 0x1100 then 0x1000, button 2 gives 0x2200 then 0x2000. The third poll
        // must add nothing.
        EXPECT_EQ(raws, (std::vector<int>{(button << 8) | (button << 12), button << 12}));
    }
}

TEST_F(Devices, NoMouseStaysUninstalled)
{
    // Must come before the mouse is built, since its installed flag is checked straight after
    // construction.
    input.SetMousePresent(false);
    Orvanel_Mouse mouse(input);
    EXPECT_EQ(mouse.installed, 0);
    EXPECT_EQ(mouse.HandleEvent(UI_EVENT(static_cast<UIEventCode>(1297))), kDeviceOff);
}

TEST_F(Devices, TheCaretTogglesNoFasterThan41Hundredths)
{
    std::int32_t now = 100000;
    // The clock reads the local through a reference, so adding to now moves the kit's time. It has
    // to be taken out again before the local goes.
    SetKitClock([&] { return KitNow{2000, 1, 1, now}; });
    UID_CURSOR cursor;
    cursor.HandleEvent(UI_EVENT(static_cast<UIEventCode>(1296)));
    ASSERT_EQ(cursor.state, kDeviceOn);
    cursor.Poll();  // the first blink
    const int first = cursor.state;
    now += 40;
    cursor.Poll();
    EXPECT_EQ(cursor.state, first);
    // Brings the time since the first blink from 40 to 41 hundredths, the first value at which the
    // state may change.
    now += 1;
    cursor.Poll();
    EXPECT_NE(cursor.state, first);
    SetKitClock({});
}

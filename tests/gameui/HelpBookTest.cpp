// The help book on the memory display over books compiled here by our own compiler: opening at a
// keyword or the Index, links, paging keys at the ends, the back history after many clicks, the
// record reader's refusals, and the about window opening the credits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Arena/GameSettings.h"
#include "gameui/EndOfPlayWindows.h"
#include "gameui/GameBook.h"
#include "gameui/GameErrors.h"
#include "gameui/MenuBar.h"
#include "gameui/InfoWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/UserEventQueue.h"
#include "tools/rescomp/HelpCompiler.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/ProgramScreen.h"
#include "uikit/XWindowReader.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {

// Only the raw code is filled in. The codes in these tests are scan code times 256 plus character,
// so 0x011B is Escape: scan code 01, character 1B.
UI_EVENT Key(int raw)
{
    UI_EVENT e(UIEventCode::Keyboard);
    e.rawCode = raw;
    return e;
}

class HelpBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameSettings();
        // If the display cannot be made, the test body is not run, but TearDown still is.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
    }
    void TearDown() override
    {
        // Waiting events are run while the interface still stands. The resources go last, when no
        // window is left to read them.
        RunUserEvents();
        DestroyInterface();
        for (std::uint32_t id : registered) ResourceLoader::Unregister(id);
        ResetGameSettings();
    }
    // Turns help source into resources numbered upwards from the base, the way a book looks them
    // up. The ids are noted so that TearDown can withdraw them. A failed assertion in here leaves
    // only this helper; the test itself goes on.
    void Compile(const std::string& source, std::uint32_t base = UIW_GAME_BOOK::kHelpBase)
    {
        std::vector<std::string> entries;
        std::string fault;
        // The compiler is given the upper 16 bits of the base, and the entries are then numbered
        // within the lower half.
        ASSERT_TRUE(rescomp::CompileHypertext("book.txt", source, static_cast<std::uint16_t>(base >> 16), nullptr, entries, fault)) << fault;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ResourceLoader::Register(base + static_cast<std::uint32_t>(i), entries[i]);
            registered.push_back(base + static_cast<std::uint32_t>(i));
        }
    }
    // Picks the links out of all the objects in the book. Fetch them again after each change of
    // topic, because the page is then filled anew.
    static std::vector<UIW_KEYWORD*> Links(UIW_GAME_BOOK* book)
    {
        std::vector<UIW_KEYWORD*> out;
        for (UI_WINDOW_OBJECT* o = book->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* k = dynamic_cast<UIW_KEYWORD*>(o)) out.push_back(k);
        return out;
    }

    // The display is built on these two, so they belong to the fixture and outlive the interface,
    // which TearDown destroys.
    MemoryGraphics library;
    ScriptedInputSource input;
    std::vector<std::uint32_t> registered;
};

TEST_F(HelpBookTest, OpensAtAKeywordWithLinksAndAnUnknownTopicOpensTheIndex)
{
    // A topic's name stands between @ and @@@, and its text follows. Words in the text that name a
    // topic become links, so A also gets a link to itself.
    Compile("@A@@@ A and B\n@B@@@B text");
    // The lower-case "a" must find topic "A": case does not count in the lookup.
    UIW_GAME_BOOK* book = OpenHelpBook("a");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->title, "A");
    EXPECT_EQ(book->shown, (std::vector<std::string>{"[A]", "and", "[B]"}));
    // The book as the player sees it, from the memory screen.
    UI_EVENT redraw(UIEventCode::Redisplay);
    book->HandleEvent(redraw);
    GfxBitmap* screen = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    const int w = library.Width(screen), h = library.Height(screen);
    const std::uint8_t* pal = library.Palette();
    // The palette has 256 entries of 4 bytes. If no value is above 63 the colours are taken as
    // six-bit and multiplied by 4, so 63 becomes 252; otherwise the picture would come out nearly
    // black.
    int top = 0;
    for (int i = 0; i < 1024; ++i) top = std::max(top, static_cast<int>(pal[i]));
    const int scale = top <= 63 ? 4 : 1;
    std::vector<Rgb> pixels;
    std::set<int> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = library.GetPixel(screen, x, y) & 0xFF;
            colours.insert(c);
            pixels.push_back({pal[c * 4] * scale, pal[c * 4 + 1] * scale, pal[c * 4 + 2] * scale});
        }
    EXPECT_GT(colours.size(), 2u);  // frame, page and text drawn
    const std::string shots = ScreensFolder() + "/help-book";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(WritePng(shots + "/01-book.png", w, h, pixels));
    UIW_GAME_BOOK* index = OpenHelpBook("No such topic");
    EXPECT_EQ(index->topic, UIW_GAME_BOOK::kIndexTopic);
    EXPECT_EQ(index->title, "Index");
    // The contents and the index head the list although the source defines neither; the book's own
    // topics follow.
    EXPECT_EQ(index->shown, (std::vector<std::string>{"[Table of Contents]", "[Index]", "[A]", "[B]"}));
    // Escape asks for the book to be closed.
    UI_EVENT_MANAGER* events = InterfaceEventManager();
    ASSERT_NE(events, nullptr);
    UI_EVENT drop;
    // Empties the queue, Get returning 0 for as long as it delivers an event. What is read after
    // the Escape key can then only be its result.
    while (events->Get(drop, kQueueNoWait | kQueueNoPoll) == 0) {}
    UI_EVENT esc = Key(0x011B);
    index->HandleEvent(esc);
    UI_EVENT queued;
    ASSERT_EQ(events->Get(queued, kQueueNoWait | kQueueNoPoll), 0);
    // The key does not close the book itself. It queues a request that carries the book, and the
    // event loop acts on it later.
    EXPECT_EQ(queued.type, UIEventCode::CloseFront);
    EXPECT_EQ(queued.data, index);
}

TEST_F(HelpBookTest, PagingKeysDoNothingAtTheEnds)
{
    std::string text;
    // Sixty lines are meant to need more than one page; the assertion on the page count confirms
    // it, as the key checks would prove nothing on a single page.
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
    Compile("@Long@@@" + text);
    UIW_GAME_BOOK* book = OpenHelpBook("Long");
    ASSERT_GT(book->pages, 1);
    // 18912 is 0x49E0 and 20960 is 0x51E0, the codes of the grey Page Up and Page Down keys.
    UI_EVENT up = Key(18912), down = Key(20960);
    book->HandleEvent(up);
    EXPECT_EQ(book->position, 1);
    // Two presses more than there are pages, so the last ones meet the end and must leave the
    // position alone. Pages are counted from 1.
    for (int i = 0; i < book->pages + 2; ++i) book->HandleEvent(down);
    EXPECT_EQ(book->position, book->pages);
    EXPECT_EQ(book->shown.back(), "line 59");
    book->HandleEvent(up);
    EXPECT_EQ(book->position, book->pages - 1);
}

TEST_F(HelpBookTest, BackAfterSixtyClicksReturnsThroughTheLastFortyNineThenTheIndex)
{
    // A leads to B, B to C and C back to A, so each page has exactly one link and the topic
    // changes with every click.
    Compile("@A@@@go B\n@B@@@go C\n@C@@@go A\n");
    UIW_GAME_BOOK* book = OpenHelpBook("A");
    std::vector<int> left;
    for (int i = 0; i < 60; ++i) {
        // Noted before the click, so the list holds the topics in the order they were left.
        left.push_back(book->topic);
        std::vector<UIW_KEYWORD*> links = Links(book);
        ASSERT_EQ(links.size(), 1u);
        UI_EVENT enter = Key(0x1C0D);
        links[0]->HandleEvent(enter);
    }
    // The newest comes first: step 0 expects left[59] and step 48 expects left[11]. The eleven
    // oldest have been dropped from the history.
    for (int i = 0; i < 49; ++i) {
        const int expected = left[left.size() - 1 - static_cast<std::size_t>(i)];
        if (expected != book->topic) EXPECT_TRUE(book->Act(UIW_GAME_BOOK::kBack)) << i;
        else book->Act(UIW_GAME_BOOK::kBack);
        EXPECT_EQ(book->topic, expected) << i;
    }
    // The fiftieth step finds the history used up and goes to the Index, not to left[10].
    book->Act(UIW_GAME_BOOK::kBack);
    EXPECT_EQ(book->topic, UIW_GAME_BOOK::kIndexTopic);
}

TEST(HelpBookRecords, CutOrUnterminatedRecordsEndTheListWithAFault)
{
    // The length is given because the record contains zero bytes, at which a plain literal would
    // be cut off. A record is a name, its closing zero and four bytes of id.
    const std::string good = std::string("A\0\x09\x00\x88\x00", 6);
    struct Case {
        std::string bytes;
        std::size_t count;
        bool fault;
    } cases[] = {
        {good, 1, false},
        {good + "B", 1, true},                          // unterminated
        {good + std::string("B\0\x0A\x00", 4), 1, true},  // id cut short
        {std::string(100, 'x') + '\0' + "\x01\x02\x03\x04", 0, true},  // longer than 80
        {"", 0, false},
    };
    // Records before the damaged one are kept, so a cut list still gives its good part along with
    // the fault. An empty list is no fault.
    for (const Case& c : cases) {
        std::string fault;
        EXPECT_EQ(UIW_GAME_BOOK::ReadTopicList(c.bytes, &fault).size(), c.count) << c.bytes.size();
        EXPECT_EQ(!fault.empty(), c.fault) << c.bytes.size();
    }
    const std::string shortLayout(20, '\0');
    // Twenty zero bytes could not give 30, so the value comes from the built-in layout, which
    // stands in when the resource is too short.
    EXPECT_EQ(UIW_GAME_BOOK::ReadLayout(&shortLayout)[2].x1, 30);
}

TEST_F(HelpBookTest, TheAboutWindowsTeamButtonOpensTheCredits)
{
    // The credits are a book of their own, registered under another base than the help.
    Compile("@Credits@@@Made by our own team.", UIW_GAME_BOOK::kCreditsBase);
    AboutWindow* about = OpenAboutWindow();
    ASSERT_NE(about, nullptr);
    UI_EVENT credits(static_cast<UIEventCode>(AboutWindow::kCreditsCode));
    about->HandleEvent(credits);
    UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->title, "Credits");
    EXPECT_EQ(book->base, UIW_GAME_BOOK::kCreditsBase);
    std::string all;
    // The page holds its text in pieces, so they are joined with spaces before the phrase is
    // looked for.
    for (const std::string& t : book->shown) all += t + " ";
    EXPECT_NE(all.find("our own team."), std::string::npos) << all;
}

// Where the player opens books: the menu's help and tutorial commands, and F11 in the evaluation window.
TEST_F(HelpBookTest, TheMenuAndTheEvaluationWindowsF11OpenBooks)
{
    Compile("@Evaluation@@@How the score is made.\n@Map@@@The map.");
    // Both books are registered at once under different bases, so each command has to pick the
    // right one as well as the right topic.
    Compile("@TABLE OF CONTENTS@@@First steps.", UIW_GAME_BOOK::kTutorialBase);
    struct Case {
        const char* name;
        int command;
        const char* topicBefore;
        std::uint32_t base;
        const char* title;
    };
    // Both cases start from the topic "Map". Help must follow it, while the tutorials must ignore
    // it and open at their contents.
    const Case cases[] = {
        {"help at the current topic", 1021, "Map", UIW_GAME_BOOK::kHelpBase, "Map"},
        {"tutorials", 1041, "Map", UIW_GAME_BOOK::kTutorialBase, "TABLE OF CONTENTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHelpTopic(c.topicBefore);
        Menu_Bar::RunCommand(c.command);
        UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current();
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->base, c.base);
        EXPECT_EQ(book->title, c.title);
    }
    EXPECT_STREQ(CurrentHelpTopic(), "TABLE OF CONTENTS");  // a given topic becomes the current one

    BackEndWindow* evaluation = OpenBackEndWindow(false);
    ASSERT_NE(evaluation, nullptr);
    // The tutorial is still the current book, so a different pointer afterwards shows that the key
    // opened a new one.
    UIW_GAME_BOOK* before = UIW_GAME_BOOK::Current();
    // Scan code 85 with no character is F11.
    UI_EVENT f11 = Key(0x8500);
    evaluation->HandleEvent(f11);
    UIW_GAME_BOOK* book = UIW_GAME_BOOK::Current();
    ASSERT_NE(book, nullptr);
    EXPECT_NE(book, before);
    EXPECT_EQ(book->base, UIW_GAME_BOOK::kHelpBase);
    EXPECT_EQ(book->title, "Evaluation");
    EXPECT_STREQ(CurrentHelpTopic(), "Evaluation");
}

}  // namespace

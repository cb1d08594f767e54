// Icons, the program's resource icon, hot text, help keywords and the symbol sets.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "gameui/ColorWidgets.h"
#include "gameui/GameBook.h"
#include "gameui/HintText.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/SymbolSets.h"
#include "support/WidgetTestData.h"

namespace {
using ProgramWidgets = WidgetTest;

/// Records the window commands its icon sends it without carrying them out.
class IconOwner : public ProbeWindow {
public:
    IconOwner() : ProbeWindow(20, 20, 200, 200) {}
    int HandleEvent(UI_EVENT& event) override
    {
        const int type = static_cast<int>(event.type);
        // Both codes stop here, so the base class does not see them; every other event takes the
        // normal path.
        if (type == 1013 || type == -25) {
            seen.push_back(type);
            return type;
        }
        return ProbeWindow::HandleEvent(event);
    }
};
}  // namespace

TEST_F(ProgramWidgets, ANewIconIs32By32WithoutAnImage)
{
    UIW_ICON icon(0, 0, "name", "Caption");
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_FALSE(icon.HasImage());
    // Only the first byte is 7 and the rest are zero, so checking element 0 is enough to show that
    // these pixels were taken.
    std::uint8_t pixels[32 * 32] = {7};
    icon.Request(264, pixels, 0);
    ASSERT_TRUE(icon.HasImage());
    EXPECT_EQ(icon.image[0], 7);
    // The same request with a null pointer takes the image away again.
    icon.Request(264, nullptr, 0);
    EXPECT_FALSE(icon.HasImage());
}

TEST_F(ProgramWidgets, IconPressesSendMoveThenRestoreByTheirInterval)
{
    struct Case {
        int apart_h100;
        std::vector<int> sent;
    };
    // Presses 30 hundredths of a second apart count as a pair and give 1013 then -25; at 60 apart
    // each press stands alone and gives 1013 twice.
    for (const Case& c : {Case{30, {1013, -25}}, Case{60, {1013, 1013}}}) {
        auto* owner = new IconOwner;
        auto* icon = new UIW_ICON(2, 2, "i", "Icon", ICF_MINIMIZE_OBJECT, WOF_JUSTIFY_CENTER);
        icon->statusFlags |= WOS_GRAPHICS;
        owner->AddObject(icon);
        manager->AddWindow(owner);
        const int x = (icon->imageBox.left + icon->imageBox.right) / 2, y = (icon->imageBox.top + icon->imageBox.bottom) / 2;
        // Drops whatever adding the window recorded, leaving only what the presses cause.
        owner->seen.clear();
        // The clock runs on from one case to the next, so this long gap keeps the first press from
        // pairing with an earlier one.
        clock_h100 += 1000;
        UI_EVENT press = Press(x, y);
        icon->HandleEvent(press);
        clock_h100 += c.apart_h100;
        icon->HandleEvent(press);
        std::vector<int> sent;
        for (int t : owner->seen)
            if (t == 1013 || t == -25) sent.push_back(t);
        EXPECT_EQ(sent, c.sent) << c.apart_h100;
    }
}

TEST_F(ProgramWidgets, ResourceIconTakesThePixelsAfterTheHeader)
{
    ResourceLoader::Register(0x30001, IconResourceBytes(5));
    Orvanel_Icon icon(0x30001, "Ship");
    ASSERT_TRUE(icon.HasImage());
    EXPECT_EQ(icon.image[0], 5);
    // The expected pixel wraps to a byte: 5 + 1023 = 1028, which is stored as 4.
    EXPECT_EQ(icon.image[32 * 32 - 1], static_cast<std::uint8_t>(5 + 1023));

    // Short or missing: no image, and no crash.
    ResourceLoader::Register(0x30002, IconResourceBytes(5).substr(0, 772 + 100));
    // The resource was cut to 872 bytes, fewer than the 1024 pixels a 32 by 32 image needs.
    Orvanel_Icon shortIcon(0x30002, "Short");
    EXPECT_FALSE(shortIcon.HasImage());
    Orvanel_Icon missing(0x30003, "Missing");
    EXPECT_FALSE(missing.HasImage());
}

TEST_F(ProgramWidgets, HotTextIsReadOnlyAndEscapePostsClose)
{
    // Registered before the window is added, because the hint is looked up by then; of its 100
    // characters 80 are kept.
    ResourceLoader::Register(kHotTextHint, std::string(100, 'h'));
    auto* hot = new UIW_HOT_TEXT(10, 10, 200, 100, "Read me");
    hot->statusFlags |= WOS_GRAPHICS;
    manager->AddWindow(hot);
    EXPECT_EQ(std::string(HintText()), std::string(80, 'h'));
    // Empties the queue so that the first event read below is the one Escape posts.
    Drain();
    UI_EVENT typed = Char('x');
    hot->HandleEvent(typed);
    EXPECT_STREQ(hot->Text(), "Read me");
    UI_EVENT escape = KeyEvent(0x011B);
    hot->HandleEvent(escape);
    UI_EVENT e;
    // With these flags an empty queue fails the check instead of blocking the test.
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(e.type, UIEventCode::CloseFront);
    // The event carries an untyped pointer, so the comparison must go through the same base class:
    // the address could differ from that of the derived object.
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UIW_WINDOW*>(hot)));
}

TEST_F(ProgramWidgets, KeywordsFindTheirTopicWhateverTheCase)
{
    UIW_GAME_BOOK book(0, 0, 100, 100);
    // The keywords reach the book through this shared pointer, which must be reset before the
    // local book is destroyed.
    UIW_GAME_BOOK::Current() = &book;
    book.keywords = {{"radar", 21}, {"sonar", 22}};
    UIW_KEYWORD keyword(0, 0, 10, "RADAR");
    UI_EVENT enter = KeyEvent(0x1C0D);
    keyword.HandleEvent(enter);
    EXPECT_EQ(book.topic, 21);
    EXPECT_EQ(book.history.size(), 1u);
    UIW_KEYWORD unknown(0, 0, 10, "lidar");
    unknown.HandleEvent(enter);
    // A word without an entry still changes the topic, to the unknown one, rather than leaving 21
    // in place.
    EXPECT_EQ(book.topic, UIW_GAME_BOOK::kUnknownTopic);
    // Pushes past the limit, where the history stops growing.
    for (int i = 0; i < 60; ++i) book.PushHistory();
    EXPECT_EQ(book.history.size(), UIW_GAME_BOOK::kHistoryEntries);
    UIW_GAME_BOOK::Current() = nullptr;
}

TEST_F(ProgramWidgets, SymbolSetsLoadOnceAndLeaveMissingSlotsEmpty)
{
    FreeSymbolSet();
    SelectSymbolSet(2);  // start from a known set
    // The second argument leaves slot 5 without an image, which is why that slot is null below
    // while slot 2 is filled.
    RegisterSymbolImages(1, 5);
    RegisterSymbolImages(2);
    EXPECT_EQ(SelectSymbolSet(1), 0);
    ASSERT_NE(SymbolImage(0), nullptr);
    EXPECT_EQ(*SymbolImage(0), "set1:" + std::to_string(0x20000));
    EXPECT_EQ(SymbolImage(5), nullptr);
    EXPECT_EQ(*SymbolImage(2), "set1:" + std::to_string(0x20102));
    ForgetSymbolImages();
    // The images already loaded survive the loss of their registered sources, as slot 0 shows.
    EXPECT_EQ(SelectSymbolSet(1), 1);  // current already: nothing loaded
    ASSERT_NE(SymbolImage(0), nullptr);
    EXPECT_EQ(SelectSymbolSet(0), 1);
    RegisterSymbolImages(2);
    EXPECT_EQ(SelectSymbolSet(2), 0);
    EXPECT_EQ(*SymbolImage(1), "set2:" + std::to_string(0x20046));
    EXPECT_EQ(*SymbolImage(76), "set2:" + std::to_string(0x20028));
    ForgetSymbolImages();
    FreeSymbolSet();
}

TEST_F(ProgramWidgets, ColorIntegerChecksItsRange)
{
    int colour = 3;
    // The field works on the caller's variable, so the variable must outlive it.
    ColorInteger field(0, 0, 5, &colour, "0..255", WOF_NO_ALLOCATE_DATA);
    field.SetText(-1, "300");
    // 300 lies outside 0..255: validation returns 1 and the text goes back to the stored 3.
    EXPECT_EQ(field.Validate(1), 1);
    EXPECT_STREQ(field.Text(), "3");
}

TEST_F(ProgramWidgets, MapIconEntriesCopyTheirPosition)
{
    MapIconEntry a;
    a.id = 4;
    a.position->location.latitude = 100;
    a.position->location.longitude = 200;
    MapIconEntry b = a;
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.position->location.latitude.Get(), 100);
    // The copy has a position object of its own, so moving one entry leaves the other where it
    // was.
    EXPECT_NE(b.position.get(), a.position.get());
}

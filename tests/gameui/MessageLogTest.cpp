// The message log's text (newest line first, whole lines dropped when full) and its record in the
// interface section (scaled by the display's width, moved onto the screen, never shrunk).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "gameui/FormWindowState.h"
#include "gameui/InterfaceSection.h"
#include "gameui/MessageWindow.h"

namespace {
std::string Log(std::initializer_list<std::string> lines)
{
    MessageLog log;
    for (const std::string& l : lines) log.AddLine(l);
    return log.Text();
}

TEST(MessageLog, AddLineKeepsNewestFirstAndEndsEveryLine)
{
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    const Case cases[] = {
        {{"A", "B"}, "B\nA\n"},
        {{"A\n", "B"}, "B\nA\n"},  // a line ending in a newline gets no second one
        {{"A", ""}, "\nA\n"},      // an empty text is an empty line
        {{"two\nlines", "x"}, "x\ntwo\nlines\n"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        for (const std::string& l : c.lines) log.AddLine(l);
        EXPECT_EQ(log.Text(), c.text) << c.lines.front();
    }
}

TEST(MessageLog, AFullLogDropsItsOldestLinesWhole)
{
    MessageLog log;
    const std::string line(99, 'x');  // 100 characters with its newline
    for (int i = 0; i < 39; ++i) log.AddLine(line);
    EXPECT_EQ(log.Length(), 3900);
    const std::string newest(150, 'n');
    log.AddLine(newest);
    const std::string text = log.Text();
    EXPECT_EQ(text.rfind(newest + "\n", 0), 0u);
    // No partial line at the bottom: the log ends with a whole line, its newline removed.
    EXPECT_EQ(text.size(), 151u + 3799u);
    EXPECT_EQ(text.back(), 'x');
    for (std::size_t at = 151; at < text.size(); at += 100) EXPECT_EQ(text.substr(at, 99), line) << at;

    // One line longer than the room left: dropped entirely when the next one comes.
    MessageLog one;
    one.AddLine(std::string(3998, 'y'));
    one.AddLine("z");
    EXPECT_STREQ(one.Text(), "z\n");
}

TEST(MessageLog, ATextOfTheWholeCapacityReplacesTheLog)
{
    MessageLog log;
    log.AddLine("old");
    const std::string big(4500, 'b');
    log.AddLine(big);
    EXPECT_EQ(log.Length(), 3999);
    EXPECT_EQ(std::string(log.Text()), big.substr(0, 3999));
    log.Clear();
    EXPECT_EQ(log.Length(), 0);
}

TEST(MessageLog, TheSavedTextStopsAtTheLastCompletedLoadAndLeavesTheLogAlone)
{
    MessageLog log;
    for (const char* l : {"Loading Map...", "Done Loading Scenario.", "Contact gained", "Weapons free"}) log.AddLine(l);
    EXPECT_EQ(log.SinceLastLoad(), "Weapons free\nContact gained\n");
    EXPECT_NE(std::string(log.Text()).find("Done Loading Scenario."), std::string::npos);
    EXPECT_EQ(Log({"a"}), "a\n");
}

MessageLogRecord RoundTrip(const MessageLogRecord& saved, const WindowScale& scale, bool widthScaled = true)
{
    ByteWriter w;
    saved.Write(w, scale);
    ByteReader r(w.Data());
    MessageLogRecord loaded;
    EXPECT_TRUE(loaded.Read(r, scale, widthScaled, 16));
    EXPECT_EQ(r.Left(), 0u);
    return loaded;
}

TEST(MessageLogRecord, RoundTripsAt640And1024AndFollowsTheWidth)
{
    for (int width : {640, 1024}) {
        SCOPED_TRACE(width);
        const WindowScale scale = WindowScale::ForScreen(width, width * 3 / 4);
        MessageLogRecord saved;
        saved.left = 0;
        saved.top = width * 3 / 4 - 96;
        saved.width = width;
        saved.height = 96;
        saved.iconLeft = 10;
        saved.iconTop = 100;
        saved.iconWidth = 80;
        saved.iconHeight = 20;
        saved.text = "B\nA\n";
        const MessageLogRecord loaded = RoundTrip(saved, scale);
        EXPECT_EQ(loaded.text, saved.text);
        EXPECT_NEAR(loaded.left, saved.left, 1);
        EXPECT_NEAR(loaded.top, saved.top, 2);
        EXPECT_NEAR(loaded.width, saved.width, 2);
        EXPECT_NEAR(loaded.height, saved.height, 2);
        EXPECT_EQ(loaded.iconWidth, 80);
    }
    // Saved on 640 and read on 1024: the same fractions of the screen.
    MessageLogRecord saved;
    saved.left = 320;
    saved.top = 240;
    saved.width = 160;
    saved.height = 100;
    ByteWriter w;
    saved.Write(w, WindowScale::ForScreen(640, 480));
    ByteReader r(w.Data());
    MessageLogRecord wide;
    ASSERT_TRUE(wide.Read(r, WindowScale::ForScreen(1024, 768), true, 16));
    // The stored scale is the integer 64000 / width: 62 on 1024, a little over the true 62.5.
    EXPECT_NEAR(wide.left, 512, 5);
    EXPECT_NEAR(wide.width, 256, 5);
}

TEST(MessageLogRecord, AWindowPastTheEdgesMovesBackWholeAndOlderFilesKeepPixels)
{
    const WindowScale scale = WindowScale::ForScreen(640, 480);
    MessageLogRecord saved;
    saved.left = 600;
    saved.top = 450;
    saved.width = 200;
    saved.height = 100;
    const MessageLogRecord moved = RoundTrip(saved, scale);
    EXPECT_EQ(moved.width, 200);  // not shrunk
    EXPECT_EQ(moved.height, 100);
    EXPECT_EQ(moved.left + moved.width, 640);
    EXPECT_EQ(moved.top + moved.height, 480);  // moved up whole, not only its top
    // Before 3.7.2.19 the width and height were pixels: on 1024 they are read as they stand.
    ByteWriter w;
    w.u16(0), w.u16(100), w.u16(300), w.u16(50), w.u8(0), w.u16(0), w.u16(0), w.u16(0), w.u16(0), w.u16(1), w.u8(0);
    const WindowScale wide = WindowScale::ForScreen(1024, 768);
    ByteReader old(w.Data());
    MessageLogRecord pixels;
    ASSERT_TRUE(pixels.Read(old, wide, false, 16));
    EXPECT_EQ(pixels.width, 300);
    ByteReader scaledReader(w.Data());
    MessageLogRecord scaled;
    ASSERT_TRUE(scaled.Read(scaledReader, wide, true, 16));
    EXPECT_EQ(scaled.width, 300 * 100 / 62);
}

TEST(MessageLogRecord, DamagedRecordsAreRefusedAndTextsCutAtTheirZero)
{
    ByteWriter w;
    MessageLogRecord saved;
    saved.width = saved.height = 50;
    saved.text = "one";
    saved.Write(w, WindowScale{});
    std::string bytes = w.Data();
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteReader r(std::string_view(bytes).substr(0, cut));
        MessageLogRecord loaded;
        EXPECT_FALSE(loaded.Read(r, WindowScale{}, true, 16)) << cut;
    }
    bytes[bytes.size() - 3] = '\0';  // "o\0e\0"
    ByteReader r(bytes);
    MessageLogRecord loaded;
    ASSERT_TRUE(loaded.Read(r, WindowScale{}, true, 16));
    EXPECT_EQ(loaded.text, "o");
}

TEST(InterfaceSectionOrder, WindowsFirstThenTheSideRecordThenZerosAndSideOnlyLoads)
{
    InterfaceLayout layout;
    layout.sideWindow = {1, 2, 3, 4};
    MessageLogRecord log;
    log.width = 640;
    log.height = 96;
    log.text = "hello\n";
    layout.messageLog = log;
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, layout, WindowScale{}));
    ByteReader head(w.Data());
    EXPECT_EQ(head.u16(), 2);  // the message log's record first
    const std::string& bytes = w.Data();
    EXPECT_EQ(bytes.substr(bytes.size() - 16), std::string(16, '\0'));
    EXPECT_EQ(bytes.substr(bytes.size() - 16 - 18, 2), std::string("\x18\0", 2));
    InterfaceLayout loaded;
    ByteReader r(bytes);
    ASSERT_TRUE(LoadInterfaceSection(r, loaded, WindowScale{}));
    ASSERT_TRUE(loaded.messageLog);
    EXPECT_EQ(loaded.messageLog->text, "hello\n");
    EXPECT_EQ(loaded.frontId, 2);
    EXPECT_EQ(loaded.sideWindow, layout.sideWindow);

    // Only the side record and the zeros: nothing opens, the load succeeds.
    ByteWriter side;
    ASSERT_TRUE(SaveInterfaceSection(side, InterfaceLayout{}, WindowScale{}));
    InterfaceLayout none;
    ByteReader sr(side.Data());
    EXPECT_TRUE(LoadInterfaceSection(sr, none, WindowScale{}));
    EXPECT_FALSE(none.messageLog);
    EXPECT_FALSE(none.orderOfBattle);
    EXPECT_TRUE(none.formationWindows.empty());
}
}  // namespace

// The test's reader of windows when its X server goes away under it (a leg's screens stopped, a server
// that ended): it finds and reads nothing from then on, and the test process goes on, with the kit's
// own screen in it still there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ScreenEnvironment.h"
#include "XWindowReader.h"
#include "XvfbServer.h"

namespace {
using namespace std::chrono_literals;

/// DISPLAY back to the environment's screen at the end of the scope.
struct SharedDisplayAfter {
    ~SharedDisplayAfter() { setenv("DISPLAY", ScreenEnvironment::server->Display().c_str(), 1); }
};

TEST(XWindowReader, ADisplayThatEndsUnderTheReaderLeavesItFindingAndReadingNothing)
{
    const SharedDisplayAfter restore;
    auto own = std::make_unique<XvfbServer>("320x200x24");
    const std::string gone = own->Display();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    EXPECT_EQ(reader.FindWindow("no such window", 10, 10, 200ms), 0u);
    own.reset();
    EXPECT_EQ(reader.FindWindow("no such window", 10, 10, 2s), 0u);
    EXPECT_FALSE(reader.Connected());
    int width = -1, height = -1;
    std::vector<Rgb> pixels;
    EXPECT_FALSE(reader.Capture(1, width, height, pixels));
    Rgb seen{};
    EXPECT_FALSE(reader.Pixel(1, 0, 0, seen));
    EXPECT_TRUE(reader.ReadText(1, 0, 0, 10, 10).empty());
    reader.SendDeleteWindow(1);

    // One made for the server after its end never connects, and finds nothing either.
    setenv("DISPLAY", gone.c_str(), 1);
    XWindowReader late;
    EXPECT_FALSE(late.Connected());
    EXPECT_EQ(late.FindWindow("no such window", 10, 10, 200ms), 0u);
    EXPECT_FALSE(late.Capture(1, width, height, pixels));

    // The environment's own screen (the kit's library on it, in this process) is still there.
    setenv("DISPLAY", ScreenEnvironment::server->Display().c_str(), 1);
    XWindowReader shared;
    EXPECT_TRUE(shared.Connected());
    EXPECT_EQ(shared.FindWindow("no such window", 10, 10, 200ms), 0u);
    EXPECT_TRUE(shared.Connected());
}
}  // namespace

/*
 * Starts a private X server and then the graphics library before the program's tests run, and
 * supplies the palette setup and expected colours that screen tests compare against.
 */
#include "ScreenEnvironment.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "gameui/ProgramPalettes.h"

const char* const kProgramWindowTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";

namespace {
class Environment : public testing::Environment {
public:
    void SetUp() override
    {
        ScreenEnvironment::server = std::make_unique<XvfbServer>();
        ScreenEnvironment::library = std::make_unique<ScreenGraphics>();
    }
    void TearDown() override
    {
        ScreenEnvironment::library.reset();
        ScreenEnvironment::server.reset();
    }
};
// Registered during static initialization, so it is in place before the tests run; googletest
// takes ownership and deletes it.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new Environment);
}  // namespace

void UseProgramColours(int background, const std::pair<int, Rgb>* colours, std::size_t count)
{
    ScreenBackgroundPalette() = UI_PALETTE{1, background, background, 1, 1, background, background};
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [entry, rgb] = colours[i];
        // Entries are four bytes apart: entry 5 fills bytes 20 to 22 and leaves byte 23 alone.
        ProgramPalette()[4 * entry] = static_cast<std::uint8_t>(rgb.r);
        ProgramPalette()[4 * entry + 1] = static_cast<std::uint8_t>(rgb.g);
        ProgramPalette()[4 * entry + 2] = static_cast<std::uint8_t>(rgb.b);
    }
    ProgramPalette()[3] = 0;  // not converted yet
}

Rgb ShownColour(Rgb c)
{
    // Integer division drops the low two bits before scaling: 200 becomes 50, then 202, while 255
    // stays 255.
    auto scale = [](int v) { return (v / 4) * 255 / 63; };
    return {scale(c.r), scale(c.g), scale(c.b)};
}

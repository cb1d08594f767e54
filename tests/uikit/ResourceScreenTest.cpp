// The compiled resources on a real X window: the intro's picture fading in, the animation window
// playing, redrawing, moving and closing, and a screenshot that decodes to what the window shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Arena/ProgramSettings.h"
#include "ScreenEnvironment.h"
#include "common/IniFile.h"
#include "common/RandomGen.h"
#include "gameui/AnimationWindow.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/Intro.h"
#include "gameui/PcxPicture.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/Screenshots.h"
#include "gameui/UnitAnimations.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
using Clock = std::chrono::steady_clock;

Rgb Shown6(const PaletteBytes& p, int entry)
{
    auto scale = [](int v) { return v * 255 / 63; };
    return {scale(p[4 * entry]), scale(p[4 * entry + 1]), scale(p[4 * entry + 2])};
}
bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4; }

class ResourceScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        folder.Write("check.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + programdata::CompiledDataDir() + "/RESOURCE\n");
        IniFile ini(folder.File("check.ini"));
        ASSERT_EQ(ResourceLoader::Initialize(ini, "Orvanel3", folder.Dir(), ""), ResourceLoader::kUsable);
    }
    void TearDown() override { ResourceLoader::Shutdown(); }
    TempFolder folder{"resscreen"};
    XWindowReader reader;
};

TEST_F(ResourceScreen, IntroFadesInItsPictureAndAKeyEndsTheWait)
{
    GraphicsLibrary& library = *ScreenEnvironment::library;
    library.SetTitle(kProgramWindowTitle);
    const std::uint32_t seed = 1234;
    RandomGen random;
    random.Seed(seed);
    const std::uint32_t expected = Intro::kPictures[Intro::PictureIndex(random.NextRaw())];

    Intro& intro = Intro::Instance();
    intro.Run(false, true, &library, programdata::CompiledDataDir() + "/INTRO/", seed);
    EXPECT_EQ(intro.LastPicture(), expected);
    EXPECT_FALSE(intro.LastKeyed());
    const unsigned long window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
    ASSERT_NE(window, 0u);
    // Read back: every sampled pixel shows the picture's own palette colour.
    PcxPicture picture(expected, false, nullptr);
    ASSERT_EQ(picture.status, PcxPicture::kDecoded);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{320, 100}, std::pair{600, 470}, std::pair{200, 300}}) {
        Rgb seen{};
        const Rgb want = Shown6(picture.palette, picture.Pixel(x, y));
        EXPECT_TRUE(reader.WaitForColour(window, x, y, want, seen, kScreenPatience))
            << x << "," << y << " want " << want.r << "," << want.g << "," << want.b << " saw " << seen.r << "," << seen.g << "," << seen.b;
    }
    EXPECT_TRUE(reader.SaveScreenshot(window, "splash"));

    // Keys pressed all along end the title animation and the picture's wait at once.
    std::atomic<bool> done{false};
    std::thread presser([&] {
        while (!done) {
            RunCommand({"xdotool", "key", "--window", std::to_string(window), "space"});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    intro.Run(false, true, &library, programdata::CompiledDataDir() + "/INTRO/", seed + 1);
    done = true;
    presser.join();
    EXPECT_TRUE(intro.LastKeyed());
    // Skipped: nothing shown.
    intro.Run(true, true, &library, programdata::CompiledDataDir() + "/INTRO/", seed);
    EXPECT_EQ(intro.LastPicture(), 0u);
}

class AnimationScreen : public ResourceScreen {
protected:
    void SetUp() override
    {
        ResourceScreen::SetUp();
        const InterfaceStart start = CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{});
        ASSERT_TRUE(start.displayReady);
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        SetAnimationFolder(programdata::CompiledDataDir() + "/ANIM/");
        Program().programFolder = folder.Dir();
    }
    void TearDown() override
    {
        DestroyInterface();
        SetAnimationFolder("");
        ResourceScreen::TearDown();
    }
    GfxBitmap* Back() { return InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer); }
    AllegroInputSource input;
    unsigned long window = 0;
};

TEST_F(AnimationScreen, PlaysRedrawsMovesAndCloses)
{
    GraphicsLibrary& library = *ScreenEnvironment::library;
    AnimationWindowPosition() = {50, 50};
    ASSERT_TRUE(AnimationExists(2));
    // Where the window's bottom edge will stand, and below it, what the screen shows before.
    const int belowX = 50 + 30, belowY = 50 + Animation_Window::kHeight + 8;
    const int beneath = library.GetPixel(Back(), belowX, belowY);
    PlayAnimation(2);
    Animation_Window* w = Animation_Window::Current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowId, Animation_Window::kWindowId);
    EXPECT_STREQ(CurrentHelpTopic(), "Animation Window");
    // The last frame of the burst stays: its centre is the fireball's hottest colour, in the game's
    // palette (the frames are drawn in its colours).
    const int left = w->screenRegion.left + 2, top = w->screenRegion.top + 19;
    ProgramPaletteTable game{};
    FillBuiltInPalette(game);
    const auto colour = [&game](int slot) { return Rgb{game[4 * slot], game[4 * slot + 1], game[4 * slot + 2]}; };
    const Rgb centre = colour(library.GetPixel(Back(), left + 80, top + 72));
    EXPECT_TRUE(centre.r >= 0xE0 && centre.g >= 0xC0) << centre.r << "," << centre.g << "," << centre.b;

    // Becoming current again draws the first frame, whose fireball is small: the sky shows further out.
    UI_EVENT current(UIEventCode::BecomeCurrent);
    w->HandleEvent(current);
    const Rgb sky = colour(library.GetPixel(Back(), left + 80, top + 30));
    EXPECT_GT(sky.b, sky.r) << sky.r << "," << sky.g << "," << sky.b;
    // Nothing of a frame below the window's border, where no window would draw again.
    EXPECT_EQ(library.GetPixel(Back(), belowX, belowY), beneath);
    const auto settle = Clock::now() + std::chrono::milliseconds(300);
    PumpMainLoop([&] { return Clock::now() > settle; });  // lets the screen catch up
    EXPECT_TRUE(reader.SaveScreenshot(window, "animation_window"));

    // The screenshot decodes to what the window shows.
    const std::string shot = TakeScreenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot, folder.Dir() + "ScreenShots/Orvanel3ScreenShot1.PCX");
    const std::string bytes = folder.Read("ScreenShots/Orvanel3ScreenShot1.PCX");
    PcxPicture decoded(std::string_view(bytes), false, nullptr);
    ASSERT_EQ(decoded.status, PcxPicture::kDecoded);
    // Every pixel is the drawing bitmap's, and its colour the window's: inside the animation too. The
    // screen keeps the program's palette after the playback (the map and every window are drawn in it).
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) ASSERT_EQ(decoded.Pixel(x, y), library.GetPixel(Back(), x, y)) << x << "," << y;
    const PaletteBytes program = [] {
        PaletteBytes p;
        std::memcpy(p.data(), ProgramPalette().data(), p.size());
        ReducePalette(p);
        return p;
    }();
    EXPECT_EQ(std::memcmp(decoded.palette.data(), program.data(), 4 * 256), 0) << "the program's palette, not the animation's";
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{600, 400}, std::pair{300, 300}, std::pair{left + 80, top + 30},
                              std::pair{left + 80, top + 72}, std::pair{left + 30, top + 110}}) {
        Rgb seen{};
        ASSERT_TRUE(reader.Pixel(window, x, y, seen));
        const Rgb want = Shown6(decoded.palette, decoded.Pixel(x, y));
        EXPECT_TRUE(Near(seen, want)) << x << "," << y;
    }

    // Dragged by its title bar, closed with Esc, it reopens where it was left.
    const std::string id = std::to_string(window);
    const int tx = w->screenRegion.left + 60, ty = w->screenRegion.top + 8;
    ASSERT_TRUE(DriveWithXdotool(id,
                                 {{"mousemove", "--window", id, std::to_string(tx), std::to_string(ty)},
                                  {"mousedown", "1"},
                                  {"mousemove", "--window", id, std::to_string(tx + 100), std::to_string(ty + 60)},
                                  {"mouseup", "1"}},
                                 [&] { return Animation_Window::Current() && Animation_Window::Current()->screenRegion.left >= 140; }));
    ASSERT_TRUE(DriveWithXdotool(id, {{"key", "--window", id, "Escape"}}, [] { return Animation_Window::Current() == nullptr; }));
    EXPECT_GE(AnimationWindowPosition().x, 140);
    PlayAnimation(0);
    ASSERT_NE(Animation_Window::Current(), nullptr);
    EXPECT_EQ(Animation_Window::Current()->screenRegion.left, AnimationWindowPosition().x);
}
}  // namespace

// The media viewer program under Xvfb, started and found by the media widget's server: it shows the
// requested class picture's pixels, titles its window after the request, and ends on the close message.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/IniFile.h"
#include "gameui/PcxPicture.h"
#include "common/ResourceLoader.h"
#include "mediawidget/IMediaWidget.h"
#include "platform/Com.h"
#include "platform/OutsideWindow.h"
#include "platform/WindowTarget.h"
#include "support/ProgramTestData.h"
// The viewer is the only program these tests start.
#define ORVANEL3_BINARY ORVANEL_VIEWER_PROGRAM
#include "programs/ProgramRun.h"
#include "support/TempFolder.h"
#include "uikit/DisplayLoss.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

using namespace plat;
using namespace std::chrono_literals;

namespace {

// Runs the real viewer program on a virtual X server and compares what it draws with the same
// picture decoded in the test. Requests travel as copy-data messages to the window handle the
// widget returns, while the pixels and titles are read from the X server directly. The data folder
// and the display must both exist before the viewer starts. A second test takes the display away
// from a running viewer and checks its exit code and error text.
const std::string kServer = ORVANEL_ZELMAR;
const std::string kViewerProgram = ORVANEL_VIEWER_PROGRAM;

// Packs the index into two bytes, low byte first, and puts the letter at byte 4: 1 and 'S' become
// 1, 0, 0, 0, 'S', 0, 0, 0. Index bits above 16 are dropped. True needs both delivery and the
// viewer's answer 1.
bool SendRequest(WindowHandle window, std::uint32_t index, char letter)
{
    const std::uint8_t record[8] = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), 0, 0,
                                    static_cast<std::uint8_t>(letter), 0, 0, 0};
    const CopyDataBlock block{0, sizeof record, record};
    bool ok = false;
    const std::intptr_t result = SendMessage(window, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&block), &ok);
    return ok && result == 1;
}

}  // namespace

TEST(MediaViewerScreen, ShowsTheRequestedClassPictureAndClosesOnRequest)
{
    XvfbServer x;
    TempFolder dir("media_viewer");
    const std::string folder = dir.Path().string() + "/";
    ::setenv("XDG_RUNTIME_DIR", dir.Path().string().c_str(), 1);
    ASSERT_TRUE(programdata::WriteProgramFolder(folder));
    // The viewer is started through this link, so its path lies in the folder that holds its data.
    std::filesystem::create_symlink(kViewerProgram, folder + "Zelmar");
    // What the picture holds, decoded here from the same resource files.
    std::unique_ptr<PcxPicture> decoded;
    {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        IniFile ini(folder + "Orvanel3.ini");
        const auto status = ResourceLoader::Initialize(ini, "Orvanel3", folder, "");
        // Resource 0xC0000 + 1 is the picture that the request for index 1 and 'S' must show.
        decoded = std::make_unique<PcxPicture>(0xC0000u + 1, false);
        std::filesystem::current_path(here);
        // Checked after the working directory is restored, because a failing ASSERT leaves the
        // test at once.
        ASSERT_EQ(status, ResourceLoader::kUsable);
    }
    const PcxPicture& picture = *decoded;
    ASSERT_EQ(picture.status, PcxPicture::kDecoded);

    void* lib = ::dlopen(kServer.c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_MediaWidget, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IMediaWidget* widget = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMediaWidget, reinterpret_cast<void**>(&widget)), S_OK);
    // The widget holds its own reference, so the factory is no longer needed.
    factory->Release();

    WindowHandle window = 0;
    ASSERT_EQ(widget->Start(folder + "Zelmar", &window), S_OK);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(widget->Show(), S_FALSE);
    ASSERT_TRUE(SendRequest(window, 1, 'S'));

    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    // The title is expected to follow the request, so finding "S 1" at the picture's size shows
    // that the request was handled.
    const unsigned long shown = reader.FindWindow("Orvanel Media Viewer - S 1", picture.width, picture.height, 20s);
    ASSERT_NE(shown, 0u) << "the viewer's window, mapped and as large as the picture";
    // The fourth byte of the first palette entry tells which scale the colours use; 255 or 254
    // there means six-bit components.
    const bool sixBit = picture.palette[3] == 255 || picture.palette[3] == 254;
    auto expected = [&](int px, int py) {
        const std::size_t e = static_cast<std::size_t>(picture.Pixel(px, py)) * 4;
        // Widens six bits to eight by repeating the top bits: 63 gives 252 | 3 = 255 and 32 gives
        // 128 | 2 = 130. Palette entries are four bytes apart.
        auto c = [&](std::size_t at) { return sixBit ? (picture.palette[at] << 2 | picture.palette[at] >> 4) & 0xFF : picture.palette[at]; };
        return Rgb{c(e), c(e + 1), c(e + 2)};
    };
    // The two opposite corners catch a shifted or cropped picture, and the inner points catch
    // wrong row lengths or colours.
    for (auto [px, py] : {std::pair{0, 0}, std::pair{picture.width / 2, picture.height / 2},
                          std::pair{picture.width - 1, picture.height - 1}, std::pair{picture.width / 3, picture.height / 4}}) {
        const Rgb want = expected(px, py);
        Rgb seen{};
        // Waits for the colour instead of reading it once, since the window can be mapped before
        // it is painted.
        EXPECT_TRUE(reader.WaitForColour(shown, px, py, want, seen, 10s))
            << px << "," << py << ": " << seen.r << " " << seen.g << " " << seen.b << " want " << want.r << " " << want.g << " " << want.b;
    }
    reader.SaveScreenshot(shown, "platform-display/media-viewer");

    // Requests it does not know change nothing; index 0 is "No picture".
    const std::uint8_t shortBlock[4] = {1, 0, 0, 0};
    const CopyDataBlock bad{0, sizeof shortBlock, shortBlock};
    bool ok = false;
    // Four bytes instead of eight: the message is delivered, so ok is true, but the viewer answers
    // 0.
    EXPECT_EQ(SendMessage(window, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&bad), &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(SendRequest(window, 1, 'X'));
    ASSERT_TRUE(SendRequest(window, 0, 'S'));
    EXPECT_NE(reader.FindWindow("Orvanel Media Viewer - S 0", picture.width, picture.height, 20s), 0u);

    EXPECT_TRUE(PostMessage(window, kCloseMessage, 0, 0));
    // Posting returns without waiting for the viewer, so its end is polled for up to 250 x 20 ms,
    // or five seconds.
    for (int i = 0; i < 250 && widget->CheckAlive() == S_OK; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(widget->CheckAlive(), E_FAIL);
    widget->Release();
    ResourceLoader::Shutdown();
}

// The viewer's display going away ends it at once with the no-display code, and it says why.
TEST(MediaViewerScreen, ALostDisplayEndsTheViewerWithSixAndSaysWhy)
{
    // Held by pointer so that the server can be destroyed while the viewer is still running.
    auto x = std::make_unique<XvfbServer>();
    TempFolder dir("media_viewer_lost");
    const std::string folder = dir.Path().string() + "/";
    ::setenv("XDG_RUNTIME_DIR", dir.Path().string().c_str(), 1);
    ASSERT_TRUE(programdata::WriteProgramFolder(folder));
    ProgramRun run(folder, {folder + "Zelmar"});
    // Reads the file again on each call, so every check sees what the viewer has written by then.
    const auto err = [&] { return dir.Read("stderr.txt"); };
    // Up once it has published its window (its X window is made before).
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Also stops when the program ends early, so a failed start is reported with its error text
    // and not after the full 30 seconds.
    while (!FindOutsideWindow(kMediaViewerTitlePrefix) && run.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(FindOutsideWindow(kMediaViewerTitlePrefix).has_value()) << err();
    x.reset();
    EXPECT_EQ(run.Wait(60s), kLostDisplayExit) << err();
    EXPECT_NE(err().find("the display was lost"), std::string::npos) << err();
    // In a sanitizer build a memory error during the sudden exit would print that word, so its
    // absence is checked as well.
    EXPECT_EQ(err().find("Sanitizer"), std::string::npos) << err();
}

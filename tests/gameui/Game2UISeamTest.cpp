// The simulation reaches the screens only through gameui/Game2UI.h: its folders include no window-kit
// header and no window class.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads the sources as text and collects each offending include, so one failed run shows the whole
// list and not just the first.
TEST(Game2UISeam, SimulationFoldersIncludeNoWindowHeaders)
{
    const std::filesystem::path root = ORVANEL_SOURCE_DIR;
    const char* const folders[] = {"Event", "sensors", "navigation", "scenario", "MISSION", "Arena/Entities",
                                   "Arena/Components", "Arena/Formation"};
    // Each entry starts with the opening quote and so matches from the start of the included path.
    // "uikit/ has no closing quote and covers that whole folder; the others name one header
    // exactly.
    const char* const banned[] = {"\"uikit/",           "\"Map/Map_Window.h\"",        "\"gameui/StaffWindow.h\"",
                                  "\"gameui/MessageWindow.h\"", "\"gameui/GameWindows.h\"", "\"gameui/AnimationWindow.h\"",
                                  "\"gameui/MenuBar.h\"",       "\"gameui/OrderOfBattleWindow.h\"",
                                  "\"gameui/PlaybackControls.h\""};
    std::vector<std::string> found;
    std::size_t files = 0;
    for (const char* folder : folders) {
        // A missing folder stops the test with its name, before the iterator below would throw on
        // it.
        ASSERT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                if (line.rfind("#include", 0) != 0) continue;
                for (const char* b : banned)
                    if (line.find(b) != std::string::npos)
                        found.push_back(std::filesystem::relative(entry.path(), root).string() + ":" + std::to_string(n) + ": " + line);
            }
        }
    }
    // Guards against passing with nothing read: an empty list of finds means something only if
    // many files were scanned.
    EXPECT_GT(files, 100u);
    // The list is joined only when the check fails, since the message is not built otherwise.
    EXPECT_TRUE(found.empty()) << [&] {
        std::string all;
        for (const auto& f : found) all += f + "\n";
        return all;
    }();
}

}  // namespace

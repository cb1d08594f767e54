#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/GlobalUILock.h"
#include "uikit/ScreenRefresh.h"
#include "zephlib/MPCriticalSection.h"

TEST(GameErrors, PostedMessagesReachTheLogAndRefreshTheScreen)
{
    std::vector<std::string> seen;
    SetGameMessageListener([&](const std::string& m) { seen.push_back(m); });
    const auto before = ScreenRefreshCount();
    PostGameMessage("Contact lost\n");
    SetGameMessageListener(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Contact lost\n");
    EXPECT_EQ(ScreenRefreshCount(), before + 1);
}

TEST(GameErrors, InstalledReportersTakeCoreReports)
{
    InstallGameErrorHandlers();
    testing::internal::CaptureStderr();
    ReportError("a non-fatal report");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a non-fatal report\n");
    EXPECT_EXIT(ReportFatalError("Invalid update code in Playback()"), testing::ExitedWithCode(100),
                "^Invalid update code in Playback\\(\\)\nOrvanel will now exit\\.\n$");
    SetErrorHandler(nullptr);
    SetFatalErrorHandler(nullptr);
}

// A fatal error on another thread (a hosted game's) is handed to the interface thread, which must still
// be able to take the interface lock to show it and end the program.
TEST(GameErrors, AFatalErrorOffTheInterfaceThreadLeavesTheInterfaceLockFree)
{
    EXPECT_EXIT(
        {
            CreateWindowManager();  // this thread becomes the interface thread
            std::thread([] { RaiseFatalError("a session thread failed"); }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the report is handed over
            static std::atomic<bool> free{false};
            std::thread([] {
                ThreadSafe guard(GlobalUILock());
                free = true;
            }).detach();
            for (int i = 0; i < 500 && !free; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::fputs(free ? "the interface lock was free\n" : "the interface lock stayed taken\n", stderr);
            std::_Exit(7);
        },
        testing::ExitedWithCode(7), "the interface lock was free");
}

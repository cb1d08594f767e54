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

namespace {
/// In a death test's child: another thread tries the interface lock; the child ends with code 7 and
/// says on stderr whether it got it.
[[noreturn]] void ExitTellingWhetherTheInterfaceLockIsFree()
{
    static std::atomic<bool> free{false};
    std::thread([] {
        ThreadSafe guard(GlobalUILock());
        free = true;
    }).detach();
    for (int i = 0; i < 500 && !free; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fputs(free ? "the interface lock was free\n" : "the interface lock stayed taken\n", stderr);
    std::_Exit(7);
}
}  // namespace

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
            ExitTellingWhetherTheInterfaceLockIsFree();
        },
        testing::ExitedWithCode(7), "the interface lock was free");
}

// So also when the failing thread already held the interface lock through a guard of its own.
TEST(GameErrors, AFatalErrorUnderAnOuterInterfaceGuardLeavesTheLockFreeToo)
{
    EXPECT_EXIT(
        {
            CreateWindowManager();  // this thread becomes the interface thread
            static std::atomic<bool> raising{false};
            std::thread([] {
                ThreadSafe outer(GlobalUILock());
                ThreadSafe inner(GlobalUILock());
                raising = true;
                RaiseFatalError("a session thread failed inside a window call");
            }).detach();
            for (int i = 0; i < 500 && !raising; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ExitTellingWhetherTheInterfaceLockIsFree();
        },
        testing::ExitedWithCode(7), "the interface lock was free");
}

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/DiagnosticHandlers.h"
#include "gameui/GameErrors.h"
#include "uikit/ScreenRefresh.h"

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
                "\\*\\*\\*\\* Fatal Error \\*\\*\\*\\*\nInvalid update code in Playback\\(\\)");
    SetErrorHandler(nullptr);
    SetFatalErrorHandler(nullptr);
}

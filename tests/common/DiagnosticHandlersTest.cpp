/*
 * Checks where error and fatal reports go with and without an installed handler. An ordinary
 * report returns to its caller, while a fatal one ends the process unless its handler throws, so
 * the exit cases run as death tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "common/DiagnosticHandlers.h"

namespace {
struct FatalCalled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DiagnosticHandlersTest : public ::testing::Test {
protected:
    // The handlers are global, so one left installed would receive the reports of later tests.
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        SetFatalErrorHandler(nullptr);
    }
};
}  // namespace

TEST_F(DiagnosticHandlersTest, ErrorWithoutHandlerGoesToStderr)
{
    testing::internal::CaptureStderr();
    ReportError("path not prepared");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "path not prepared\n");
}

TEST_F(DiagnosticHandlersTest, InstalledHandlersReceiveTheTextUnchanged)
{
    std::string seen;
    SetErrorHandler([&](const std::string& t) { seen = t; });
    ReportError("a  b\n");
    EXPECT_EQ(seen, "a  b\n");

    // Throwing is the way out of a fatal report; a handler that merely returns does not stop the
    // exit.
    SetFatalErrorHandler([](const std::string& t) { throw FatalCalled(t); });
    try {
        ReportFatalError("Invalid update code in Playback()");
        FAIL() << "fatal report returned";
    } catch (const FatalCalled& e) {
        EXPECT_STREQ(e.what(), "Invalid update code in Playback()");
    }
}

TEST_F(DiagnosticHandlersTest, FatalWithoutHandlerWaitsForKeyAndExitsMinusOne)
{
    // Input from /dev/null ends at once, so the wait for a key cannot hang. An exit code of -1 is
    // seen by the parent as 255.
    EXPECT_EXIT(
        {
            std::freopen("/dev/null", "r", stdin);
            ReportFatalError("cannot go on");
        },
        testing::ExitedWithCode(255), "cannot go on\nPress any key to exit.");
}

TEST_F(DiagnosticHandlersTest, FatalHandlerThatReturnsStillEndsTheProcess)
{
    EXPECT_EXIT(
        {
            SetFatalErrorHandler([](const std::string&) {});
            ReportFatalError("x");
        },
        testing::ExitedWithCode(255), "");
}

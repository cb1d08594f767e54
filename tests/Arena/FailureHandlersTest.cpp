// The failure handlers, each in a child process (death tests): the crash report of a null write, the
// guard's exit code, the terminate line on disk, the allocation-failure handler.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "Arena/FailureHandlers.h"
#include "Arena/GameMain.h"
#include "common/GameErrors.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
class FailureHandlersTest : public ::testing::Test {
protected:
    void SetUp() override { // The child is a fork of this process, so it writes into this test's folder.
        GTEST_FLAG_SET(death_test_style, "fast"); }
    std::string Log() const { return ReadAll(log); }
    TempFolder folder{"failure"};
    const std::string log = folder.File("debug_Q7_b0.txt");
};

// The sanitizers would report the write themselves; the crash handler is what is tested.
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] void WriteThroughNull(volatile int* target) { *target = 7; }
// A caller of our own between the fault and the test body: the test library's frames carry no frame
// pointers in optimised builds, so the chain past the test body is not ours to promise. The empty asm
// keeps the call from becoming a jump.
[[gnu::noinline]] void CallWriteThroughNull(volatile int* target)
{
    WriteThroughNull(target);
    asm volatile("" ::: "memory");
}

TEST_F(FailureHandlersTest, NullWriteLeavesAReport)
{
    EXPECT_EXIT(
        {
            InstallCrashHandler(log);
            InstallCrashHandler(folder.File("other.txt"));  // a second call keeps the first
            CallWriteThroughNull(nullptr);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string report = Log();
    int entries = 0;
    for (std::size_t at = report.find("For address: 0x"); at != std::string::npos; at = report.find("For address: 0x", at + 1))
        ++entries;
    EXPECT_GE(entries, 2) << report;  // the fault and its callers through the frame chain
    EXPECT_NE(report.find("=====================================================\nCrash information for this process:\n"
                          "A crash occurred at address: \n 0x"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("An attempt was being made to write to the address.\n"), std::string::npos) << report;
    EXPECT_NE(report.find("-----------------------------------\nFor address: 0x"), std::string::npos);
    EXPECT_NE(report.find(" :\nNo debug information available\n-----------------------------------\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File("other.txt")));
}

TEST_F(FailureHandlersTest, DescriptionsByFault)
{
    EXPECT_EQ(CrashDescription(SIGSEGV, SEGV_MAPERR, false).substr(CrashDescription(SIGSEGV, 0, false).size() - 31),
              "being made to read the address.");
    EXPECT_NE(CrashDescription(SIGFPE, FPE_INTDIV, false).find("integer division by zero"), std::string::npos);
    EXPECT_NE(CrashDescription(SIGFPE, FPE_FLTDIV, false).find("floating-point division by zero"), std::string::npos);
    EXPECT_NE(CrashDescription(SIGBUS, BUS_ADRALN, false).find("misaligned"), std::string::npos);
    EXPECT_NE(CrashDescription(SIGILL, ILL_ILLOPC, false).find("invalid instruction"), std::string::npos);
    EXPECT_EQ(CrashDescription(SIGTRAP, 0, false), "An unknown exception type occurred.  This is very unusual.");
}

TEST_F(FailureHandlersTest, GuardEndsWithMinusOne)
{
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EXIT(
            {
                Logger::InitializeTextLog(log);
                SetProgramLogName(log);
                SetDebugLogName(log);
                // _Exit: a forked child skips the leak check (the parent's other threads are not in it).
                std::_Exit(RunGuarded([kind]() -> int {
                    if (kind == 0) throw std::runtime_error("broken record");
                    if (kind == 1) throw "broken record";
                    throw std::string("broken record");
                }));
            },
            testing::ExitedWithCode(255), "broken record");
        std::string text = Log();
        std::erase(text, '\r');
        EXPECT_NE(text.find("Unhandled exception.  Exiting the program.\nbroken record\n"), std::string::npos) << text;
    }
}

TEST_F(FailureHandlersTest, TerminateLineIsOnDisk)
{
    EXPECT_EXIT(
        {
            Logger::InitializeTextLog(log);
            SetDebugLogName(log);
            *Logger::GetInstance(log) << "before\n";
            InstallTerminateHandler();
            std::terminate();
        },
        testing::ExitedWithCode(255), "");
    std::string text = Log();
    std::erase(text, '\r');
    EXPECT_EQ(text, "before\nUnhandled exception.  Exiting the program.\n");
}

/// Entries by level and reference count.
class FakeCache : public ReleasableCache {
public:
    struct Entry {
        int level, refs;
    };
    std::int32_t LowestUnusedLevel() override
    {
        std::int32_t lowest = 0;
        for (const auto& [id, e] : entries)
            if (e.refs == 0 && (lowest == 0 || e.level < lowest)) lowest = e.level;
        return lowest;
    }
    int ReleaseUpTo(std::int32_t level) override
    {
        int freed = 0;
        for (auto it = entries.begin(); it != entries.end();)
            if (it->second.refs == 0 && it->second.level <= level) {
                it = entries.erase(it);
                ++freed;
            } else {
                ++it;
            }
        return freed;
    }
    std::map<int, Entry> entries;
};

TEST_F(FailureHandlersTest, AllocationFailureFreesTheLowestUnusedLevel)
{
    FakeCache cache;
    cache.entries = {{1, {1, 0}}, {2, {1, 2}}, {3, {2, 0}}};
    SetReleasableCache(&cache);
    InstallOutOfMemoryHandler();
    OutOfMemoryHandler();  // returns: the allocation is retried
    EXPECT_EQ(cache.entries.count(1), 0u);
    EXPECT_EQ(cache.entries.count(2), 1u);  // still referenced
    EXPECT_EQ(cache.entries.count(3), 1u);  // a higher level waits for the next failure
    OutOfMemoryHandler();
    EXPECT_EQ(cache.entries.count(3), 0u);
    SetReleasableCache(nullptr);
    std::set_new_handler(nullptr);
}

void FailWithEverythingReferenced()
{
    std::set_new_handler(nullptr);
    FakeCache cache;
    cache.entries.emplace(1, FakeCache::Entry{1, 3});
    SetReleasableCache(&cache);
    // A forked child ends without the leak check: the parent's other threads are not in it.
    SetOutOfMemoryExit([] {
        std::fputs("shut down\n", stderr);
        std::_Exit(1);
    });
    InstallOutOfMemoryHandler();
    OutOfMemoryHandler();
}

TEST_F(FailureHandlersTest, AllocationFailureWithNothingToFreeEndsWithOne)
{
    EXPECT_EXIT(FailWithEverythingReferenced(), testing::ExitedWithCode(1), "shut down");
}
}  // namespace

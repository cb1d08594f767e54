/*
 * Checks the named file loggers by streaming statements into them and comparing the resulting
 * files byte for byte. A finished statement is queued as one block, and Logger::Release() returns
 * once the queue is in the file, so tests release a logger before checking the text they wrote.
 * Releasing also ends the logger: the next use of the same name starts with an empty file. The
 * fixture makes a temporary folder the working folder, so relative log names end up there too.
 */
#include "zephlib/Logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Binary mode keeps "\r\n" as written. A file that cannot be opened also gives an empty string, so
// an empty result does not prove that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test runs that go on at the same time in separate folders.
        m_dir = fs::temp_directory_path() / ("orvanel_logger_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The default log lands in the working folder: keep it out of other tests' way.
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        // The folder is left before it is deleted: with a deleted working folder,
        // fs::current_path() in the next SetUp() would fail.
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }
    std::string Path(const std::string& leaf) const { return (m_dir / leaf).string(); }

private:
    fs::path m_dir, m_oldDir;
};
}  // namespace

TEST_F(LoggerTest, EmptyNameIsTheDefaultLog)
{
    // Comparing addresses shows that both names lead to one logger and not to two writing the same
    // file.
    EXPECT_EQ(&Logger::GetInstance(""), &Logger::GetInstance("Orvanel.log"));
    *Logger::GetInstance("") << "first run\n";
    Logger::Release("");
    EXPECT_EQ(ReadAll("Orvanel.log"), "first run\n");
    *Logger::GetInstance("Orvanel.log") << "second\n";  // made again: the file starts empty
    Logger::Release("Orvanel.log");
    EXPECT_EQ(ReadAll("Orvanel.log"), "second\n");
    fs::remove("Orvanel.log");
    Logger::Release("no such log");  // nothing to do
}

TEST_F(LoggerTest, ModeIsFixedByWhoCreatesTheLogger)
{
    struct Case {
        const char* leaf;
        bool textFirst;
        std::string expected;
    };
    // A text log writes each "\n" as "\r\n", while a logger first made by GetInstance() leaves it
    // alone. The second statement begins with a newline, so "b\n" followed by "\nend" becomes
    // "b\r\n\r\nend".
    const Case cases[] = {
        {"text.txt", true, "a\r\nb\r\n\r\nend"},
        {"bytes.txt", false, "a\nb\n\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaf);
        const std::string name = Path(c.leaf);
        if (c.textFirst) Logger::InitializeTextLog(name);
        Logger& log = Logger::GetInstance(name);
        Logger::InitializeTextLog(name);  // exists already: no change
        EXPECT_EQ(&Logger::GetInstance(name), &log);
        *log << "a\nb\n";
        *log << "\nend";
        Logger::Release(name);
        EXPECT_EQ(ReadAll(name), c.expected);
    }
}

TEST_F(LoggerTest, SourcePositionPrefixes)
{
    struct Case {
        std::string file, line, expected;
    };
    const Case cases[] = {
        {"unit.cpp", "12", "FileName: unit.cpp\nLineNumber: 12\nbody\n"},
        {"unit.cpp", "", "FileName: unit.cpp\nbody\n"},
        {"", "7", "LineNumber: 7\nbody\n"},
        {"", "", "body\n"},
    };
    const std::string name = Path("prefix.txt");
    for (const auto& c : cases) {
        Logger::GetInstance(name)(c.file, c.line) << "body" << '\n';
        // Releasing in every round makes the next round start with an empty file, so each
        // comparison sees one prefix only.
        Logger::Release(name);
        EXPECT_EQ(ReadAll(name), c.expected) << c.file << "/" << c.line;
    }
}

TEST_F(LoggerTest, ConcurrentStatementsStayWholeAndInThreadOrder)
{
    const std::string name = Path("mixed.txt");
    constexpr int kThreads = 4, kStatements = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kStatements; ++k) {
                // Several insertions per statement: the pieces must stay together.
                *Logger::GetInstance(name) << "T" << t << " " << k << " " << std::string(20, char('a' + t)) << "\n";
            }
        });
    }
    for (auto& th : threads) th.join();
    Logger::Release(name);
    std::istringstream in(ReadAll(name));
    // operator[] starts a missing counter at 0, so the third line of a thread must carry k = 2.
    // Lines of different threads may come in any order.
    std::map<int, int> next;
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        int t = -1, k = -1;
        char tag = 0;
        std::string fill;
        std::istringstream fields(line);
        fields >> tag >> t >> k >> fill;
        ASSERT_EQ(tag, 'T') << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // The fill letter belongs to the thread number, 'c' for thread 2, so pieces of two
        // statements mixed in one line would show.
        ASSERT_EQ(fill, std::string(20, char('a' + t))) << line;
        ASSERT_EQ(k, next[t]++) << line;
    }
    EXPECT_EQ(lines, kThreads * kStatements);
}

TEST_F(LoggerTest, KeptHandleJoinsStatementsIntoOneBlock)
{
    const std::string name = Path("kept.txt");
    Logger& log = Logger::GetInstance(name);
    {
        // While this handle lives, the thread's statement stays open. The later "two\n" joins the
        // same stream, and the block is queued when the handle goes out of scope. The other
        // thread's statement is finished by then, so it comes first in the file.
        ThreadStreamPtr kept = *log;
        kept << "one ";
        std::thread other([&] { *Logger::GetInstance(name) << "other\n"; });
        other.join();
        *log << "two\n";  // same thread, same stream
    }
    Logger::Release(name);
    EXPECT_EQ(ReadAll(name), "other\none two\n");
}

TEST_F(LoggerTest, ReleaseWritesEverythingQueued)
{
    const std::string name = Path("queued.txt");
    for (int i = 0; i < 5000; ++i) *Logger::GetInstance(name) << i << "\n";
    // Nothing waits between the last statement and this call, so whatever is still queued has to
    // be written by Release() itself.
    Logger::Release(name);
    const std::string text = ReadAll(name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5000);
    EXPECT_EQ(text.substr(text.size() - 5), "4999\n");
}

// The crash handler appends its report to the text log's file straight after creating the log: the
// file is emptied before InitializeTextLog returns, never later by the writer.
TEST_F(LoggerTest, ALogFileIsEmptiedBeforeItsCreatorGoesOn)
{
    const std::string name = Path("crash.txt");
    {
        // Old content makes the emptying visible.
        std::ofstream old(name);
        old << "the last run\n";
    }
    Logger::InitializeTextLog(name);
    // Needed beside the next check, since ReadAll() returns an empty string for a missing file
    // too.
    ASSERT_TRUE(fs::exists(name));
    EXPECT_EQ(ReadAll(name), "");
    {
        std::ofstream report(name, std::ios::app);
        report << "report\n";
    }
    // Gives the writer time to act: if it emptied the file late, the report would be lost and the
    // last check would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Logger::Release(name);
    EXPECT_EQ(ReadAll(name), "report\n");
}

TEST_F(LoggerTest, StatementOpenAcrossReleaseIsDroppedSafely)
{
    const std::string name = Path("late.txt");
    // The two flags fix the order: the writer opens its statement, this thread releases the
    // logger, and only then does the writer add more text and close the statement.
    std::atomic<bool> holding{false}, released{false};
    std::thread writer([&] {
        ThreadStreamPtr open = *Logger::GetInstance(name);
        open << "too late";
        holding = true;
        while (!released) std::this_thread::yield();
        open << " still too late\n";
    });  // the statement ends here, after the logger has gone
    while (!holding) std::this_thread::yield();
    *Logger::GetInstance(name) << "kept\n";
    Logger::Release(name);
    released = true;
    writer.join();
    EXPECT_EQ(ReadAll(name), "kept\n");
}

TEST_F(LoggerTest, UnopenableFileIsReportedOnce)
{
    const std::string name = Path("missing-folder/log.txt");
    // Capturing starts before the first statement, so a report made at any point up to the release
    // is caught.
    testing::internal::CaptureStderr();
    *Logger::GetInstance(name) << "lost\n";
    *Logger::GetInstance(name) << "lost too\n";
    Logger::Release(name);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(name), std::string::npos) << err;
    // Two statements are lost, but a single newline means a single report.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(LoggerTest, ProcessEndStopsUnreleasedLoggersKeepingTheirText)
{
    const std::string name = Path("at-exit.txt");
    // The statement runs in a child process that ends through std::exit() without releasing the
    // logger. Over 5000 * 200 bytes of filler make it likely that text is still queued at that
    // moment. The parent then judges the file the child left.
    EXPECT_EXIT(
        {
            const std::string filler(200, 'f');
            for (int i = 0; i < 5000; ++i) *Logger::GetInstance(name) << i << filler << "\n";
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string text = ReadAll(name);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5000);
}

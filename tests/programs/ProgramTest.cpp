// The game program itself, started in a temporary folder made by the test-data writers, under a
// private Xvfb. Exit codes, the debug log's lines and what the program does to its folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";

class XEnvironment : public testing::Environment {
public:
    void SetUp() override { server = std::make_unique<XvfbServer>(); }
    void TearDown() override { server.reset(); }
    static inline std::unique_ptr<XvfbServer> server;
};
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

/// The program running in a folder; its exit code once it ended.
class ProgramRun {
public:
    ProgramRun(const std::string& folder, std::vector<std::string> args)
    {
        args.insert(args.begin(), ORVANEL3_BINARY);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun()
    {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running()
    {
        if (m_pid <= 0 || m_done) return false;
        return waitpid(m_pid, nullptr, WNOHANG) == 0;
    }
    /// The exit code, or -1000 when it did not end in time (then it is killed), -2000 for a signal.
    int Wait()
    {
        if (m_pid <= 0) return -3000;
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1000;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_done = true;
        if (WIFSIGNALED(status)) return -2000 - WTERMSIG(status);
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

class ProgramTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    int Start(std::vector<std::string> args) { return ProgramRun(folder.Dir(), std::move(args)).Wait(); }
    /// The debug log with line ends as written in memory.
    std::string Log() const
    {
        std::string text = folder.Read("debug_Q7_b0.txt");
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    }
    /// Each line appears, in this order.
    static void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
    {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log ---\n" << log;
            at = found + line.size();
        }
    }
    TempFolder folder{"program"};
};

TEST_F(ProgramTest, UsageLogsOnlyArgumentsAndUsage)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    const std::string ini = folder.Read("orvanel3.ini");
    EXPECT_EQ(Start({"-?", "-T"}), 2);
    EXPECT_EQ(Log(), std::string(ORVANEL3_BINARY) + "\n-?\n-T\n\n" +
                         "Command Line Switches for Orvanel3\n------------------------------------\n"
                         "-?           Display this information.\n-a or -A     Generate Automatic Save Files.\n"
                         "-I<path>     Specify path to Orvanel3.INI file.\n"
                         "-L or -l\t  Maximum execution unit length (default 15s).\n"
                         "-n or -N<name>   Sets default session name.\n"
                         "-S or -s<section>   Specify .INI file section to use for initialization.\n"
                         "-T or -t     Skip introduction screen.\n-v<mode>     Force vesa mode <mode>.\n"
                         "-V           Display version number.\n-W or -w     Display Weapon Attack Resolution.\n"
                         "-affinity#   Set the process affinity mask to #.\n");
    EXPECT_EQ(folder.Read("orvanel3.ini"), ini);
}

TEST_F(ProgramTest, VersionEndsBeforeTheConfiguration)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), {}, false));
    EXPECT_EQ(Start({"-V"}), 4);
    EXPECT_FALSE(std::filesystem::exists(folder.File("orvanel3.ini")));
    EXPECT_EQ(Log().find("Loading configuration"), std::string::npos);
}

TEST_F(ProgramTest, MissingIniIsCreatedFromTheTemplateThenTheNextStartRuns)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), {}, false));
    EXPECT_EQ(Start({"-T", "-R"}), 1);
    const std::string created = folder.Read("orvanel3.ini");
    EXPECT_EQ(created, "\n[Orvanel3]\nVideoWidth=640\nVideoHeight=480\nRunInWindow=on\nSound=0\nResDirCount=1\nResDir1=" +
                           folder.Dir() + "RESOURCE\nAnnexDir=" + folder.Dir() + "ANNEX\nScenarioDir=" + folder.Dir() +
                           "SCENARIO\n");
    ExpectInOrder(Log(), {"Orvanel3.ini not found.  Creating Orvanel3.ini from default.ini.",
                          "Orvanel3.ini has been successfully created."});
    // Automatic run without a scenario: nothing waits for a person, the run counts as failed.
    EXPECT_EQ(Start({"-T", "-R"}), 7);
    ExpectInOrder(Log(), {"Loading configuration...Orvanel3", "Annexes loaded successfully."});
}

TEST_F(ProgramTest, BadResourceFolder)
{
    programdata::IniKeys keys;
    keys.resDir = "NORES";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    EXPECT_EQ(Start({"-T", "-R"}), 1);
    ExpectInOrder(Log(), {"No Resource Files Found!", "Resource File Specification Invalid"});
    EXPECT_EQ(Log().find("Loading Annexes"), std::string::npos);
}

TEST_F(ProgramTest, NoDatabase)
{
    programdata::IniKeys keys;
    keys.annexDir = "EMPTY";
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
    std::filesystem::create_directories(folder.Path() / "EMPTY");
    EXPECT_EQ(Start({"-T", "-R"}), 1);
    ExpectInOrder(Log(), {"Loading Annexes...", "Orvanel could not load the database indicated by the configuration\nEMPTY/\n"});
}

TEST_F(ProgramTest, DatabaseNotMatchingItsSignatureIsFatal)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    std::string container = folder.Read("ANNEX/annex.vkb");
    ASSERT_FALSE(container.empty());
    container.back() ^= 0x5A;
    folder.Write("ANNEX/annex.vkb", container);
    EXPECT_EQ(Start({"-T", "-R"}), 100);
    ExpectInOrder(Log(), {"Loading Annexes...", "**** Fatal Error ****"});
}

TEST_F(ProgramTest, ScenarioThatDoesNotLoadInAutoRun)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    folder.Write("SCENARIO/Convoy.scn", "not a scenario");
    std::filesystem::create_directories(folder.Path() / "options");
    folder.Write("options/AALog.opt", "");
    EXPECT_EQ(Start({"-T", "-R2", "Convoy.scn"}), 7);
    const std::string log = Log();
    ExpectInOrder(log, {"System Time Zone : UTC", "Loading Allegro...", "Loading user options (.opt files)...",
                        "Loading configuration...Orvanel3", "Run in Window enabled.", "Scenario directory: ",
                        "Annex directory: ", "Loading default mission parameters...complete.",
                        "Loading application extensions...\nSignature extension...not loaded.\nMedia widget...not loaded.\n"
                        "Done loading application extensions.",
                        "Initializing Sound Manager...", "Loading Annexes...", "Annexes loaded successfully.",
                        "Unable to load scenario file", "Unable to load scenario file"});
    EXPECT_EQ(log.find("Start screen opened."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ATOut" / "AALog_Convoy.001.txt"));
}

TEST_F(ProgramTest, StartScreenUntilTheWindowIsClosed)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    std::filesystem::create_directories(folder.Path() / "options");
    folder.Write("options/UseNukes.opt", "");
    ProgramRun run(folder.Dir(), {"-T"});
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_NE(window, 0u);
    const auto deadline = Clock::now() + kPatience;
    while (Log().find("Start screen opened.") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Pointer moves and clicks on the empty start screen do not end the program; closing it does.
    for (const char* step : {"mousemove --window %1 100 100", "click 1", "mousemove --window %1 300 200"}) {
        std::vector<std::string> args{"xdotool", "search", "--name", kTitle};
        std::string rest = step;
        for (std::size_t at = 0, next; at < rest.size(); at = next + 1) {
            next = rest.find(' ', at);
            if (next == std::string::npos) next = rest.size();
            args.push_back(rest.substr(at, next - at));
        }
        RunCommand(args);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run.Running());
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(), 0);
    ExpectInOrder(Log(), {"Annexes loaded successfully.", "Start screen opened."});
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "ATOut"));
}
}  // namespace

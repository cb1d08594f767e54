// The game program itself, started in a temporary folder made by the test-data writers, under a
// private Xvfb. Exit codes, the debug log's lines and what the program does to its folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "programs/ProgramRun.h"
#include "support/ProgramTestData.h"
#include "support/ScenarioFixture.h"
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
// This is a ceiling and not a delay: the loops that use it poll in short sleeps and go on as soon
// as their condition holds.
constexpr auto kPatience = std::chrono::seconds(120);
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";

// GoogleTest runs SetUp before the first test and TearDown after the last, so the tests share one
// X server instead of paying for a start each. The started programs reach it through the DISPLAY
// they inherit from this process.
class XEnvironment : public testing::Environment {
public:
    void SetUp() override { server = std::make_unique<XvfbServer>(); }
    void TearDown() override { server.reset(); }
    // Static, because GoogleTest owns the environment object: a test that needs the server's
    // display name reads it through the class.
    static inline std::unique_ptr<XvfbServer> server;
};
// The initializer is what matters: it registers the environment during static initialization,
// before the tests run. GoogleTest takes ownership of the object, so nothing here deletes it, and
// the variable is not read again.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

// Each test gets a fresh fixture and with it its own folder, so the ini, logs and results of one
// test cannot reach another. Within one test, several starts share the folder and see what earlier
// ones left there.
class ProgramTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test builds its file names
    // on an empty path.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    // The temporary ProgramRun lives until the end of the statement. If Wait gives up with -1000,
    // its destructor then kills and reaps the program. A death by signal gives -2000 minus the
    // signal number, for example -2011 for signal 11, so it cannot pass for an ordinary exit code.
    int Start(std::vector<std::string> args) { return ProgramRun(folder.Dir(), std::move(args)).Wait(); }
    /// The debug log with line ends as written in memory.
    std::string Log() const
    {
        // The file is read anew on each call, which lets the waiting loops below call this
        // repeatedly while the program is still writing.
        std::string text = folder.Read("debug_Q7_b0.txt");
        std::string out;
        // Dropping each carriage return turns "\r\n" into "\n", so expected texts that span or end
        // a line can be written with "\n" alone.
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    }
    /// Each line appears, in this order.
    static void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
    {
        // Search position: the end of the previous match, so what came before it no longer counts.
        std::size_t at = 0;
        for (const std::string& line : lines) {
            // This is a substring search, so an entry may be part of a log line or run over
            // several lines.
            const std::size_t found = log.find(line, at);
            // A fatal assertion in a helper returns from the helper only; the calling test goes on
            // with its next statement.
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log ---\n" << log;
            // Moving past the match means an entry listed twice needs two separate occurrences in
            // the log.
            at = found + line.size();
        }
    }
    /// What the program told the terminal in its last run.
    std::string Out() const { return folder.Read("stdout.txt"); }
    // Each start truncates stdout.txt and stderr.txt, so both readers give the output of the
    // latest run only. A test that needs earlier output must copy it before starting again.
    std::string Err() const { return folder.Read("stderr.txt"); }
    /// The program folder with a scenario "Sample" (an empty one-degree box ending after `endTime`).
    void WriteFolderWithScenario(const programdata::IniKeys& keys = {}, std::uint32_t endTime = 900)
    {
        // The folder has to be written first, as the scenario goes into its SCENARIO subfolder.
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        ScenarioFixtureOptions options;
        options.name = "Sample";
        options.withUnitAndEvents = false;
        options.endTime = endTime;
        ASSERT_FALSE(WriteFixtureScenario(folder.Dir() + "SCENARIO/", options).empty());
    }
    TempFolder folder{"program"};
};

/// User and system CPU time of a process's main thread (the main loop's), in clock ticks. The screen
/// library's own input thread polls on its own schedule and is not the loop's wait.
long CpuTicks(pid_t pid)
{
    // The main thread's id equals the process id, so this path gives that thread alone, while
    // /proc/<pid>/stat would add up all threads. If the file cannot be opened, the text stays
    // empty and the result is -1.
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses, and it may itself hold spaces or
    // parentheses. Only the last ')' reliably ends it.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Skipping ") " leaves the state letter, field 3, as the first word. For "12 (a b) S 1 ..."
    // the first word read is "S".
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The counter follows the field numbers of the proc documentation, hence the start at 3; field
    // 14 is user time and field 15 is system time.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

TEST_F(ProgramTest, UsageLogsOnlyArgumentsAndUsage)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    // Taken before the run, to show at the end that asking for usage leaves the configuration as
    // it was.
    const std::string ini = folder.Read("orvanel3.ini");
    EXPECT_EQ(Start({"-?", "-T"}), 2);
    // The whole log is compared, not searched: the program path and each argument on its own line,
    // an empty line, then the usage. Any further logged line, such as one about loading the
    // configuration, fails the test.
    EXPECT_EQ(Log(), std::string(ORVANEL3_BINARY) + "\n-?\n-T\n\n" +
                         "Command Line Switches for Orvanel3\n------------------------------------\n"
                         "-?           Display this information.\n-a or -A     Generate Automatic Save Files.\n"
                         "-C<value>    Start the clock at time compression <value>: 1, 5, 15, 30, 60, 300, 900 or 1800.\n"
                         "-F<seed>     Random seed of the run.\n"
                         "-I<path>     Specify path to Orvanel3.INI file.\n"
                         "-k           Log the keyboard.\n"
                         "-L or -l\t  Maximum execution unit length (default 15s).\n"
                         "-n or -N<name>   Sets default session name.\n"
                         "-O<path>     Output folder of automatic runs (default ATOut).\n"
                         "-R[<count>]  Automatic run of the scenario, <count> times (default 1); needs -C.\n"
                         "-S or -s<section>   Specify .INI file section to use for initialization.\n"
                         "-T or -t     Skip introduction screen.\n-v<mode>     Force vesa mode <mode>.\n"
                         "-V           Display version number.\n-W or -w     Display Weapon Attack Resolution.\n"
                         "-affinity#   Set the process affinity mask to #.\n");
    EXPECT_EQ(folder.Read("orvanel3.ini"), ini);
}

TEST_F(ProgramTest, VersionEndsBeforeTheConfiguration)
{
    // The last argument leaves out orvanel3.ini. A normal start would create the missing file, so
    // its absence afterwards shows that -V ended before that step.
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), {}, false));
    EXPECT_EQ(Start({"-V"}), 4);
    EXPECT_FALSE(std::filesystem::exists(folder.File("orvanel3.ini")));
    EXPECT_EQ(Log().find("Loading configuration"), std::string::npos);
}

TEST_F(ProgramTest, MissingIniIsCreatedFromTheTemplateThenTheNextStartRuns)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), {}, false));
    // The first start only creates the ini and ends with 1. The same command then finds the file
    // and gets as far as the missing scenario, which ends with 7.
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
    // No folder of this name is made, so the resource search comes up empty. The log must then
    // stop short of the annexes, which load after the resources.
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
    // The folder exists but holds nothing, so the start fails for want of a database and not for
    // want of a folder.
    std::filesystem::create_directories(folder.Path() / "EMPTY");
    EXPECT_EQ(Start({"-T", "-R"}), 1);
    // The ini says "EMPTY" while the message shows "EMPTY/": the separator is added when the path
    // is taken from the configuration.
    ExpectInOrder(Log(), {"Loading Annexes...", "Orvanel could not load the database indicated by the configuration\nEMPTY/\n"});
}

TEST_F(ProgramTest, DatabaseNotMatchingItsSignatureIsFatal)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    std::string container = folder.Read("ANNEX/annex.vkb");
    // Changing the last byte below needs a nonempty string, since back() on an empty one is
    // undefined.
    ASSERT_FALSE(container.empty());
    // An exclusive or with a nonzero value changes the byte whatever it was, while the file keeps
    // its length. The damaged database ends the start with 100, unlike the 1 of a missing one.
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
    // Two runs are asked for, and both are tried although the first fails; that is why the last
    // expected log entry is listed twice.
    EXPECT_EQ(Start({"-T", "-R2", "Convoy.scn"}), 7);
    const std::string log = Log();
    ExpectInOrder(log, {"System Time Zone : UTC", "Loading Allegro...", "Loading user options (.opt files)...",
                        "Loading configuration...Orvanel3", "Run in Window enabled.", "Scenario directory: ",
                        "Annex directory: ", "Loading default mission parameters...complete.",
                        "Loading application extensions...\nSignature extension...not loaded.\nMedia widget...not loaded.\n"
                        "Done loading application extensions.",
                        "Initializing Sound Manager...", "Loading Annexes...", "Annexes loaded successfully.",
                        "Unable to load scenario file", "Unable to load scenario file"});
    // An automatic run must not fall back to the start screen, where it would wait for a person.
    EXPECT_EQ(log.find("Start screen opened."), std::string::npos);
    // The option file is present, yet a run whose scenario never loaded leaves no such log. The
    // successful run with the same option, further down, does expect one.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "ATOut" / "AALog_Convoy.001.txt"));
}

TEST_F(ProgramTest, MediaWidgetLoadsOnlyInWindowedPlayWhenRegistered)
{
    const char* kept = std::getenv("ORVANEL_COM_REGISTRY");
    // Copied at once, because the string getenv points to may be gone after the setenv calls
    // below.
    const std::string before = kept ? kept : "";
    // The widget is registered in both rounds, so the window mode is the only difference that can
    // decide whether it loads.
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "in a window" : "full screen");
        programdata::IniKeys keys;
        keys.runInWindow = windowed;
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        folder.Write("SCENARIO/Convoy.scn", "not a scenario");
        // The widget's server registered in this folder's own registry file, which the program inherits.
        ::setenv("ORVANEL_COM_REGISTRY", (folder.Dir() + "com-registry").c_str(), 1);
        // The library is loaded into the test process only to register itself; it reads the
        // registry variable set just before, and the program started later inherits the same
        // value.
        void* lib = ::dlopen(ORVANEL_ZELMAR, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<std::int32_t (*)()>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg(), 0);
        ::dlclose(lib);
        // The scenario cannot load, so the run ends by itself with 7, but the extensions are
        // handled earlier and their log lines are already written.
        EXPECT_EQ(Start({"-T", "-R2", "Convoy.scn"}), 7);
        // No viewer program in the folder: its start fails, the widget is still in use.
        ExpectInOrder(Log(), {"Signature extension...not loaded.", windowed ? "Media widget...loaded.\n" : "Media widget...not loaded.\n",
                              "Done loading application extensions."});
    }
    // An originally unset variable is unset again and not left as an empty string, which would be
    // a different state.
    if (kept)
        ::setenv("ORVANEL_COM_REGISTRY", before.c_str(), 1);
    else
        ::unsetenv("ORVANEL_COM_REGISTRY");
}

TEST_F(ProgramTest, StartScreenUntilTheWindowIsClosed)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    std::filesystem::create_directories(folder.Path() / "options");
    folder.Write("options/UseNukes.opt", "");
    // If an assertion below ends the test early, the destructor kills the program, so none is left
    // running on the shared display.
    ProgramRun run(folder.Dir(), {"-T"});
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
    ASSERT_NE(window, 0u);
    const auto deadline = Clock::now() + kPatience;
    // Running out of time does not fail here; the missing line is caught by the log check at the
    // end of the test.
    while (Log().find("Start screen opened.") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Pointer moves and clicks on the empty start screen do not end the program; closing it does.
    for (const char* step : {"mousemove --window %1 100 100", "click 1", "mousemove --window %1 300 200"}) {
        // The arguments are passed as a list, so the title stays one argument despite its spaces.
        // The search puts the window on xdotool's stack, where %1 in the steps refers to it.
        std::vector<std::string> args{"xdotool", "search", "--name", kTitle};
        std::string rest = step;
        // Splits the step at its spaces: "click 1" gives "click" and "1". For the last word, next
        // is set to the size, and the increment then takes at beyond the end and stops the loop.
        for (std::size_t at = 0, next; at < rest.size(); at = next + 1) {
            next = rest.find(' ', at);
            if (next == std::string::npos) next = rest.size();
            args.push_back(rest.substr(at, next - at));
        }
        RunCommand(args);
    }
    // Gives the program time to react to the input, so that an exit caused by it would show in the
    // check that follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run.Running());
    // The start screen is the scenario selection window over the program's screen: its title and its
    // four buttons are read back, the red frame of the window stands inside the display.
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    ASSERT_TRUE(reader.Capture(window, width, height, pixels));
    reader.SaveScreenshot(window, "start_screen");
    // The pixel lookup below computes y * width + x without a bounds check, so the buffer has to
    // hold exactly one entry per pixel.
    ASSERT_EQ(width * height, static_cast<int>(pixels.size()));
    std::string shown;
    // The text may not be drawn yet, so it is read up to 20 times with 250 ms between reads, less
    // than five seconds of waiting in all.
    for (int attempt = 0; attempt < 20 && shown.find("Scenario Selection") == std::string::npos; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shown = JoinedText(reader.ReadText(window, 0, 0, 640, 480));
    }
    for (const char* text : {"Scenario Selection", "BattleSet", "Load File", "VCR Playback", "Exit"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in: " << shown;
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
    // Both corners are included, and one clearly red pixel is enough: (200,30,30) counts,
    // (200,60,30) does not.
    auto anyIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (const Rgb p = at(x, y); p.r > 120 && p.g < 40 && p.b < 40) return true;
        return false;
    };
    EXPECT_TRUE(anyIn(20, 200, 100, 280)) << "red frame on the left";
    // This area mirrors the left one on the 640-pixel width: 640 - 100 = 540 and 640 - 20 = 620.
    EXPECT_TRUE(anyIn(540, 200, 620, 280)) << "red frame on the right";
    // This asks the window to close, as a window manager's close button does, so the program ends
    // by its own path and must return 0.
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(), 0);
    ExpectInOrder(Log(), {"Annexes loaded successfully.", "Start screen opened."});
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "ATOut"));
}
TEST_F(ProgramTest, UsageAndVersionAlsoGoToTheTerminal)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    EXPECT_EQ(Start({"-?"}), 2);
    // Kept before the -V start below overwrites stdout.txt. The switches are looked for after a
    // line break, so a mention inside another switch's description does not count.
    const std::string usage = Out();
    // Every switch the parser takes.
    for (const char* sw : {"-?", "-a or -A", "-C<value>", "-F<seed>", "-I<path>", "-k ", "-L or -l", "-n or -N<name>",
                           "-O<path>", "-R[<count>]", "-S or -s<section>", "-T or -t", "-v<mode>", "-V ", "-W or -w",
                           "-affinity#"})
        EXPECT_NE(usage.find(std::string("\n") + sw), std::string::npos) << sw << "\n" << usage;
    EXPECT_EQ(Start({"-V"}), 4);
    EXPECT_EQ(Out(), "Orvanel 3 Version 3.10.1.0\n");
}

TEST_F(ProgramTest, AStartThatEndsEarlySaysWhyOnStandardError)
{
    struct Case {
        const char* name;
        bool withIni;
        const char* annexDir;
        const char* resDir;
        std::vector<std::string> args;
        int code;
        const char* said;
    };
    // The last two cases give a scenario that loads, so only the clock can stop them: one has no
    // -C, the other a value outside the dial's list, and both count as a stopped clock.
    const Case cases[] = {
        {"first start", false, "ANNEX", "RESOURCE", {"-T", "-R"}, 1, "orvanel3.ini was created from "},
        {"no database", true, "EMPTY", "RESOURCE", {"-T", "-R"}, 1, "no platform database could be loaded from EMPTY/"},
        {"no resources", true, "ANNEX", "NORES", {"-T", "-R"}, 1, "no usable resource files"},
        {"no scenario", true, "ANNEX", "RESOURCE", {"-T", "-R", "-C1800"}, 7, "automatic run without a scenario to run"},
        {"missing scenario", true, "ANNEX", "RESOURCE", {"-T", "-R", "-C1800", "Missing.scn"}, 7,
         "scenario not found: Missing.scn"},
        {"scenario that does not load", true, "ANNEX", "RESOURCE", {"-T", "-R", "-C1800", "Convoy.scn"}, 7,
         "Convoy.scn did not start"},
        {"stopped clock", true, "ANNEX", "RESOURCE", {"-T", "-R", "Sample.scn"}, 7,
         "automatic run with the clock stopped: give -C with one of 1, 5, 15, 30, 60, 300, 900, 1800"},
        {"not a dial value", true, "ANNEX", "RESOURCE", {"-T", "-R", "-C7", "Sample.scn"}, 7,
         "automatic run with the clock stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, because a start may change it: the first one creates an ini that
        // would alter the cases after it.
        TempFolder own{"programstart"};
        programdata::IniKeys keys;
        keys.annexDir = c.annexDir;
        keys.resDir = c.resDir;
        ASSERT_TRUE(programdata::WriteProgramFolder(own.Dir(), keys, c.withIni));
        std::filesystem::create_directories(own.Path() / "EMPTY");
        own.Write("SCENARIO/Convoy.scn", "not a scenario");
        ScenarioFixtureOptions options;
        options.name = "Sample";
        options.withUnitAndEvents = false;
        ASSERT_FALSE(WriteFixtureScenario(own.Dir() + "SCENARIO/", options).empty());
        EXPECT_EQ(ProgramRun(own.Dir(), c.args).Wait(), c.code);
        const std::string err = own.Read("stderr.txt");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        // The reason must stand in the debug log too, in the same words as on standard error.
        EXPECT_NE(own.Read("debug_Q7_b0.txt").find(c.said), std::string::npos);
    }
}

// Without an X display the introduction cannot take the screen: the start ends with code 6 and says
// why on standard error (with -T the display's own opening says it).
TEST_F(ProgramTest, WithoutADisplayAStartEndsWithSixAndSaysWhy)
{
    // With a valid scenario and, below, a valid clock value, the missing display is the only thing
    // left to end the start.
    WriteFolderWithScenario();
    const char* set = std::getenv("DISPLAY");
    const std::string display = set ? set : "";
    // The program inherits this process's environment, so the variable has to be removed here. The
    // checks in the loop are nonfatal, so the restoring line after it is still reached.
    unsetenv("DISPLAY");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-R", "-C1800", "Sample.scn"}, std::vector<std::string>{"-T", "-R", "-C1800", "Sample.scn"}}) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(Start(args), 6);
        EXPECT_NE(Err().find("the display could not be opened"), std::string::npos) << Err();
    }
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(ProgramTest, ScenarioNamesWithEitherSeparatorOrAbsoluteOpen)
{
    WriteFolderWithScenario();
    // The names differ in separator, letter case and folder but all lead to the one scenario file.
    // The last names a folder that does not exist, and the file is still found.
    for (const std::string& name : {std::string("SCENARIO/Sample.SCN"), std::string("SCENARIO\\Sample.SCN"),
                                    std::string("./SCENARIO/sample.scn"), folder.Dir() + "SCENARIO/Sample.SCN",
                                    std::string("NOWHERE/Sample.SCN")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Start({"-T", "-R", "-C1800", name}), 0) << Err();
        EXPECT_EQ(Log().find("Unable to load scenario file"), std::string::npos);
    }
    // A folder named on the command line is looked in, never made.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "NOWHERE"));
}

TEST_F(ProgramTest, AutomaticRunsMakeTheirOutputFoldersAndFailWhenTheyCannotWrite)
{
    programdata::IniKeys keys;
    keys.extra = "VCROut=ON\n";
    WriteFolderWithScenario(keys);
    std::filesystem::create_directories(folder.Path() / "options");
    folder.Write("options/AALog.opt", "");
    // Neither runs nor runs/first exists yet, so the program has to make both levels.
    EXPECT_EQ(Start({"-T", "-R", "-C1800", "-Oruns/first", "Sample.scn"}), 0) << Err();
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "runs" / "first" / "Session.001.VCR"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "runs" / "first" / "AALog_Sample.001.txt"));
    // Nothing can be written under /proc, not even by root.
    EXPECT_EQ(Start({"-T", "-R", "-C1800", "-O/proc/", "Sample.scn"}), 7);
    EXPECT_NE(Err().find("Cannot write the recording /proc/Session.001.VCR"), std::string::npos) << Err();
}

TEST_F(ProgramTest, AutomaticRunsEndByTheirTimeAndLeaveNumberedResults)
{
    WriteFolderWithScenario();
    EXPECT_EQ(Start({"-T", "-R", "-C1800", "-Oruns", "Sample.scn"}), 0) << Err();
    // The second run must take the next free number and not overwrite the first result, which
    // gives 001 and 002 but no 003.
    EXPECT_EQ(Start({"-T", "-R", "-C1800", "-Oruns", "Sample.scn"}), 0) << Err();
    // The fixture scenario holds no sides yet: the reports are there, one a run, with nothing to say.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "runs" / "Sample001-Results.TXT"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "runs" / "Sample002-Results.TXT"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "runs" / "Sample003-Results.TXT"));
}

TEST_F(ProgramTest, AnIdleStartScreenWaitsInsteadOfSpinning)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    ProgramRun run(folder.Dir(), {"-T"});
    const auto deadline = Clock::now() + kPatience;
    while (Log().find("Start screen opened.") == std::string::npos && Clock::now() < deadline && run.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The measurement needs a live process: once it is gone, its proc entry is gone too and no
    // ticks can be read.
    ASSERT_TRUE(run.Running());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the start's own work is done
    const long before = CpuTicks(run.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long after = CpuTicks(run.Pid());
    // The elapsed time is measured, as a sleep may last longer than asked on a busy machine.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_GE(before, 0);
    // Ticks divided by ticks per second give CPU seconds, and divided by the elapsed time the
    // share of one core. At 100 ticks a second, 15 ticks over 3 seconds give 0.05; the limit of
    // 0.10 would be 30 ticks.
    const double share = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    EXPECT_LT(share, 0.10) << "of one core, in the main loop";
}
}  // namespace

// The X server going away under the running program (its window with it) ends the program at once,
// with the code of a missing display and the reason on standard error and in the debug log; nothing
// of it is freed while it still draws (the sanitizers report nothing).
TEST_F(ProgramTest, ALostDisplayEndsTheProgramWithSixAndSaysWhy)
{
    ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir()));
    // Remembered so that DISPLAY can be pointed back at the shared server for the tests that
    // follow.
    const std::string shared = XEnvironment::server->Display();
    // This test takes its server away, which must not happen to the one the other tests use.
    auto own = std::make_unique<XvfbServer>("800x600x24");
    ProgramRun run(folder.Dir(), {"-T"});
    {
        // The reader lives in its own block so that the test's connection is closed before the
        // server goes; by default Xlib ends a process whose connection breaks.
        XWindowReader reader;
        ASSERT_TRUE(reader.Connected());
        EXPECT_NE(reader.FindWindow(kTitle, 640, 480, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience)), 0u);
    }
    const auto deadline = Clock::now() + kPatience;
    while (Log().find("Start screen opened.") == std::string::npos && Clock::now() < deadline && run.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(run.Running()) << Err();
    // Destroying the server is the event under test, so it comes only after the start screen is
    // logged and the program is known to be running.
    own.reset();
    // The running program keeps its own copy of the environment, so this affects only later
    // starts.
    setenv("DISPLAY", shared.c_str(), 1);
    EXPECT_EQ(run.Wait(std::chrono::seconds(60)), 6) << Err();
    const std::string reason = "the display was lost";
    EXPECT_NE(Err().find(reason), std::string::npos) << Err();
    // Reports of the address and undefined-behaviour sanitizers go to standard error and carry
    // these words, so a build with them fails here on a memory error during the shutdown.
    EXPECT_EQ(Err().find("Sanitizer"), std::string::npos) << Err();
    EXPECT_EQ(Err().find("runtime error"), std::string::npos) << Err();
    ExpectInOrder(Log(), {"Start screen opened.", reason});
}

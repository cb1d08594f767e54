// The program shell's pieces without a window: switches, screen sizes, configuration keys and template,
// user options, after-action log, the main loop with scripted input and stand-in sessions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CommandLine.h"
#include "Arena/CurrentSession.h"
#include "Arena/FailureHandlers.h"
#include "Arena/GameMain.h"
#include "Arena/GameSettings.h"
#include "Arena/IniConfig.h"
#include "Arena/MainLoop.h"
#include "Arena/EditorBuild.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "MISSION/MissionSettings.h"
#include "annex/AnnexSettings.h"
#include "common/IniFile.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/UserEventQueue.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
/// Program-wide settings back at their start values around every test.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // The session is closed before the settings go back, and the close count is zeroed after
        // it, so that nothing this close adds is carried into the next test.
        if (CurrentSession()) CloseCurrentSession();
        SessionCloseCount() = 0;
        // Tests install lambdas that capture the fixture or their own locals. Both hooks are
        // emptied here because the captured objects do not outlive the test, while the hooks do.
        SetUIEventPump({});
        SetScenarioFileStarter({});
        Reset();
    }
    // Also called in the middle of tests: switches write into the program-wide settings and stay
    // there, so a second Parse without a Reset would see what the first one left.
    static void Reset()
    {
        ResetProgramSettings();
        ResetGameSettings();
        ResetMissionRules();
        ResetFailedRepetitions();
        for (UserOption& o : UserOptions()) o.on = false;
    }
    // Puts a program name at index 0, where argv carries it, and hands the rest to the parser. The
    // returned options hold just part of the outcome; switches such as -C, -R and -F show up in
    // Program() instead, so a test has to look at both.
    static CommandLineOptions Parse(std::vector<const char*> args)
    {
        args.insert(args.begin(), "Orvanel3");
        CommandLineOptions options;
        ParseCommandLine(options, static_cast<int>(args.size()), args.data());
        return options;
    }
};

TEST_F(ShellTest, CommandLineSwitches)
{
    // The value of -L has to be attached. Here "5" is a separate argument, so it becomes the
    // scenario name, the unit stays 0, and ComputeExecutionUnit turns that 0 into the default of
    // 15.
    CommandLineOptions o = Parse({"-L", "5"});
    EXPECT_EQ(o.executionUnit, 0);
    EXPECT_EQ(o.scenario, "5");
    EXPECT_EQ(ComputeExecutionUnit(o.executionUnit), 15);

    // This pair ends at 0, so 30 is then put in by hand; otherwise the next check could not tell
    // "left alone" from "set to 0".
    Parse({"-C30", "-C7"});
    EXPECT_EQ(Program().startCompression, 0);
    Program().startCompression = 30;
    Parse({"-C", "-affinity3"});
    EXPECT_EQ(Program().startCompression, 30);  // -C without a value and -affinity leave it
    EXPECT_FALSE(Program().autosaveEnabled);
    // The mask is held between 0 and 256: 300 comes down to 256 and -4 goes up to 0.
    EXPECT_EQ(ClampAffinityMask(300), 256);
    EXPECT_EQ(ClampAffinityMask(-4), 0);

    Reset();
    // One letter short of -affinity, so it is not taken as that switch and autosave stays on. The
    // full word turns autosave off in capitals as well.
    Parse({"-affinit"});
    EXPECT_TRUE(Program().autosaveEnabled);
    Reset();
    Parse({"-AFFINITY1"});
    EXPECT_FALSE(Program().autosaveEnabled);

    Reset();
    // A bare -R means one repetition that starts from the stored random state. With a count, as in
    // -R3, the stored state is not used; a count of 0 is raised to 1, so an automatic run has at
    // least one repetition.
    Parse({"-R"});
    EXPECT_TRUE(Program().autoRunMode);
    EXPECT_EQ(Program().repeatCount, 1u);
    EXPECT_TRUE(Program().useStoredRandomState);
    Reset();
    Parse({"-R3"});
    EXPECT_EQ(Program().repeatCount, 3u);
    EXPECT_FALSE(Program().useStoredRandomState);
    Reset();
    Parse({"-R0"});
    EXPECT_EQ(Program().repeatCount, 1u);
    EXPECT_FALSE(Program().editorAutoRun) << "the game's build";
    {
        // The editor build is selected for this block. Under it -r also sets editorAutoRun, which
        // -R0 left off in the game's build just above, and -T does not set it.
        EditorBuildScope editors;
        Reset();
        Parse({"-r"});
        EXPECT_TRUE(Program().autoRunMode);
        EXPECT_TRUE(Program().editorAutoRun);
        Reset();
        Parse({"-T"});
        EXPECT_FALSE(Program().editorAutoRun);
    }

    // Letter case matters for these switches: -I gives a folder but -i is unknown, -k is a flag
    // but -K is unknown, and -v and -V do different things. With -Z12 that makes the three unknown
    // ones. Of two plain arguments the later one becomes the scenario.
    o = Parse({"-i", "-K", "-Z12", "-Z8264", "first", "second", "-Ifolder", "-SMine", "-v105", "-V", "-?", "-k", "-T"});
    EXPECT_EQ(o.unknownCount, 3);
    EXPECT_TRUE(Program().gisOverlayMode);
    EXPECT_EQ(o.scenario, "second");
    EXPECT_EQ(o.iniFolder, "folder/");
    EXPECT_EQ(o.section, "Mine");
    EXPECT_EQ(o.videoMode, 105);
    EXPECT_EQ(o.flags, CommandLineOptions::kVersion | CommandLineOptions::kUsage | CommandLineOptions::kKeyboardLog |
                           CommandLineOptions::kSkipIntro);
    // Folder strings end in a slash because file names are appended to them directly; that is also
    // why "-Ifolder" comes back as "folder/".
    EXPECT_EQ(o.workingFolder.back(), '/');

    Reset();
    // The session name is cut to 31 characters rather than refused.
    Parse({"-F123", "-nAVeryLongSessionNameThatGoesOnAndOnForever", "-W"});
    EXPECT_EQ(Program().randomSeed, 123u);
    EXPECT_EQ(Program().defaultSessionName.size(), 31u);
    EXPECT_TRUE(Program().showAttackResolution);

    // Over-long values are cut to their fields.
    const std::string longName(600, 'x');
    o = Parse({longName.c_str(), ("-S" + longName).c_str()});
    EXPECT_EQ(o.scenario.size(), 254u);
    EXPECT_EQ(o.section.size(), 79u);
    // A number too large for 32 bits stops at the largest value instead of wrapping round to an
    // arbitrary smaller one.
    EXPECT_EQ(LeadingDecimal("99999999999999"), 0xFFFFFFFFu);
}

TEST_F(ShellTest, AffinityResultsAreLogged)
{
    TempFolder folder("affinity");
    const std::string logName = folder.File("affinity.log");
    // The count of 3 passed below has to match this array, program name included.
    const char* refused[] = {"Orvanel3", "-affinity0", "-Onowhere"};
    CommandLineOptions options;
    ParseCommandLine(options, 3, refused, logName);
    // The logger lets go of the file before it is read back. Carriage returns are then removed so
    // that the expected text can be written with plain newlines.
    Logger::Release(logName);
    std::string log = ReadAll(logName);
    std::erase(log, '\r');
    // An empty mask is refused by the system: its error code is logged and start-up goes on.
    EXPECT_EQ(log, "Error setting affinity mask. Windows error code: 22\nATOut directory set to: nowhere\n");
    // The log line shows the folder as it was typed, while the stored setting has the closing
    // slash added.
    EXPECT_EQ(Program().autoRunFolder, "nowhere/");
}

TEST_F(ShellTest, UsageTextLines)
{
    const std::string usage = CommandLineUsage();
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // text begins with the heading.
    EXPECT_EQ(usage.rfind("Command Line Switches for Orvanel3\n", 0), 0u);
    EXPECT_NE(usage.find("-L or -l\t  Maximum execution unit length (default 15s).\n"), std::string::npos);
    EXPECT_NE(usage.find("-affinity#   Set the process affinity mask to #.\n"), std::string::npos);
    // Every switch the parser takes but the access-coded -Z.
    for (const char* line : {"\n-C<value>    ", "\n-F<seed>     ", "\n-k           ", "\n-O<path>     ", "\n-R[<count>]  "})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    // Counts the lines of the whole text, so a line added to or removed from the usage text means
    // changing this number too.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 18);
}

TEST_F(ShellTest, ScreenSizeAndExecutionUnit)
{
    // A width in a window is rounded up to a multiple of 4 and the missing height is three
    // quarters of it: 1022 becomes 1024, and 1024 * 3 / 4 = 768. A given height is rounded the
    // same way in a window, 481 to 484, but kept on the full screen. Without a window, widths such
    // as 101, 103 and 105 select a mode. A given mode wins over the width, as in the 640 row with
    // mode 5. Rejected sizes still come back as 640 x 480, marked invalid.
    struct Case {
        int w, h, mode;
        bool window;
        ScreenSize want;
    } cases[] = {
        {800, 0, 0, true, {800, 600, true}},       {1022, 0, 0, true, {1024, 768, true}},
        {640, 0, 5, true, {800, 600, true}},       {103, 0, 0, false, {800, 600, true}},
        {100, 0, 0, false, {640, 480, false}},     {105, 0, 0, false, {1024, 768, true}},
        {101, 0, 0, false, {640, 480, true}},      {1024, 0, 0, false, {1024, 768, true}},
        {640, 481, 0, true, {640, 484, true}},     {640, 481, 0, false, {640, 481, true}},
        {2, 0, 0, true, {640, 480, false}},        {65535, 0, 0, true, {65536, 49152, true}},
    };
    for (const Case& c : cases) {
        const ScreenSize s = ComputeScreenSize(c.w, c.h, c.mode, c.window);
        EXPECT_EQ(s.width, c.want.width) << c.w << " " << c.mode;
        EXPECT_EQ(s.height, c.want.height) << c.w << " " << c.mode;
        EXPECT_EQ(s.valid, c.want.valid) << c.w;
    }
    // Of the lengths tried, 3 and 5 are kept, while 4 and 0 give the default of 15.
    EXPECT_EQ(ComputeExecutionUnit(4), 15);
    EXPECT_EQ(ComputeExecutionUnit(5), 5);
    EXPECT_EQ(ComputeExecutionUnit(0), 15);
    EXPECT_EQ(ComputeExecutionUnit(3), 3);
}

/// Reads the keys of an ini text with the given section list.
class IniKeysTest : public ShellTest {
protected:
    // Writes the text as the configuration file, reads it and returns a new result for each call.
    // The resource loader is replaced by one that reports the given status, so no resource files
    // are needed. What the keys put into Game(), the mission rules and the options member is not
    // reset between calls, so a later read in the same test starts from the earlier values.
    IniResult Read(const std::string& text, const std::string& sections = "Orvanel3", int resourceStatus = 0,
                   int* code = nullptr)
    {
        Program().programFolder = folder.Dir();
        const std::string path = folder.Write("orvanel3.ini", text);
        IniFile ini(path);
        IniResult result;
        IniServices services;
        services.createResourceLoader = [resourceStatus](IniFile&, const std::string&) { return resourceStatus; };
        const int rc = ReadIniKeys(ini, sections, result, options, services, "");
        if (code) *code = rc;
        return result;
    }
    TempFolder folder{"ini"};
    CommandLineOptions options;
};

TEST_F(IniKeysTest, KeysInTheirFields)
{
    // With a width key alone the height stays 0, the case in which ComputeScreenSize works the
    // height out for itself.
    IniResult r = Read("[Orvanel3]\nVideoWidth=1024\n");
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(r.animations, 1);
    // The mode number travels in the width field: 105 arrives as a width, and 101 stands there
    // when neither key is present. ComputeScreenSize tells such numbers from real widths.
    r = Read("[Orvanel3]\nVideoMode=105\n");
    EXPECT_EQ(r.width, 105);
    r = Read("[Orvanel3]\n");
    EXPECT_EQ(r.width, 101);
    // The bits 0x18881 are added to whatever the key says. The default of 7 is joined with them
    // here, and MapPreferences=0 further down still gives 0x18881.
    EXPECT_EQ(Game().mapPreferences, 7u | 0x18881u);
    EXPECT_EQ(Game().mapRangeRings, 0u);
    r = Read("[Orvanel3]\nMapRangeRings=37\n");
    EXPECT_EQ(Game().mapRangeRings, 37u);
    // 511 is 0x1FF; the bits above 0x7F are dropped.
    r = Read("[Orvanel3]\nMapRangeRings=511\n");
    EXPECT_EQ(Game().mapRangeRings, 0x7Fu) << "only the ring flags";
    // 266 is 256 + 10, so it would pass for 10 if the value were cut to a byte before the check.
    // It has to give 0 like the other values that are not in the list.
    for (auto [text, want] : {std::pair{"10", 10}, {"5", 5}, {"1", 1}, {"0", 0}, {"7", 0}, {"-5", 0}, {"266", 0}}) {
        r = Read(std::string("[Orvanel3]\nLatLonIncrement=") + text + "\n");
        EXPECT_EQ(Game().latLonIncrement, want) << text << ": only the line intervals the map draws";
    }

    // One text with many odd values. "Off" in mixed case does not switch the animations off,
    // whereas "off" and "OFF" in the reads below do. Numbers out of range go to the nearest limit,
    // 5000 to 1000 and 3 to 2, Sound=257 keeps its low byte, 1, and a value that is no number
    // reads as 0.
    r = Read("[Orvanel3]\nAnimations=Off\nWeaponLaunch=off\nMapPreferences=0\nExecutiveOfficerBoxAppears=8\n"
             "DefaultPursuitRadius=5000\nSymbolSet=3\nSonarLogOut=compact\nVCROut=on\nScenario=Convoy.scn\n"
             "Sound=257\nButtonSize=abc\nOPTION1=5\nOPTION3=8264\n");
    EXPECT_EQ(r.animations, 1);
    EXPECT_FALSE(Game().weaponLaunchAnimations);
    EXPECT_EQ(Game().mapPreferences, 0x18881u);
    // The value 8 comes back with 0x80 added.
    EXPECT_EQ(Game().executiveOfficerBoxAppears, 0x88);
    EXPECT_EQ(GetMissionRules().defaultPursuitRadius, 1000);
    EXPECT_EQ(Game().symbolSet, 2);
    EXPECT_EQ(Game().sonarLogMode, 1);
    EXPECT_TRUE(Game().vcrOut);
    EXPECT_EQ(options.scenario, "Convoy.scn");
    EXPECT_EQ(Game().soundBits, 1);
    EXPECT_EQ(Game().buttonSize, 0);
    EXPECT_FALSE(Program().gisOverlayMode);  // OPTION2 is missing: OPTION3 is never read

    // A negative radius goes to the lower limit, 0, as 5000 went to the upper one above.
    r = Read("[Orvanel3]\nAnimations=off\nDefaultPursuitRadius=-20\nAnimationPersist=on\n");
    EXPECT_EQ(r.animations, 0);
    EXPECT_EQ(r.animationsPersist, 1);
    EXPECT_EQ(GetMissionRules().defaultPursuitRadius, 0);
    r = Read("[Orvanel3]\nAnimations=OFF\nExecutiveOfficerBoxAppears=70000\n");
    EXPECT_EQ(r.animations, 0);
    // The field has 16 bits, so 70000 wraps to 70000 - 65536 = 4464. The 0x80 that was added to 8
    // is not added to this value.
    EXPECT_EQ(Game().executiveOfficerBoxAppears, static_cast<std::uint16_t>(70000));
}

TEST_F(IniKeysTest, FoldersAndTheAnnexKey)
{
    const std::string logName = folder.File("keys.log");
    Program().programFolder = folder.Dir();
    // One absolute folder and two relative ones with backslashes. The relative ones are placed
    // under the program folder with the leading ".\" dropped, and all three end in a forward
    // slash.
    folder.Write("orvanel3.ini", "[Orvanel3]\nAnnexDir=" + folder.Dir() + "db\nDoctrineDir=.\\sets\nAnnexKey=sesame-42\nExportDir=.\\export\n");
    IniFile ini(folder.File("orvanel3.ini"));
    IniResult result;
    ASSERT_EQ(ReadIniKeys(ini, "Orvanel3", result, options, IniServices{}, logName), 0);
    Logger::Release(logName);
    EXPECT_EQ(Game().annexDir, folder.Dir() + "db/");
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "db"));  // absolute folders are made
    EXPECT_EQ(Game().doctrineDir, folder.Dir() + "sets/");
    EXPECT_EQ(Game().exportDir, folder.Dir() + "export/");
    EXPECT_EQ(AnnexCipherKey(), "sesame-42");
    const std::string log = ReadAll(logName);
    EXPECT_NE(log.find("Annex directory: " + folder.Dir() + "db/"), std::string::npos);
    // The log names the annex directory, but the cipher key must not turn up in it.
    EXPECT_EQ(log.find("sesame"), std::string::npos);
    // The key is kept program-wide and the fixture's Reset has no call for it, so the test puts it
    // back itself.
    SetAnnexCipherKey("");
}

// Only the editor builds read the class restrictions, each logged after the ballistic logging line;
// either word's case switches them on.
TEST_F(IniKeysTest, TheEditorsReadTheClassRestrictionKeys)
{
    const std::string text = "[Orvanel3]\nClassRestrictionByTime=On\nClassRestrictionByCountry=on\n";
    struct Case {
        bool editor;
        bool on;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        const std::string logName = folder.File(c.editor ? "editor.log" : "game.log");
        // Both flags are cleared before each read, so what is found afterwards comes from this
        // round's keys and not from the round before.
        Game().classRestrictionByTime = Game().classRestrictionByCountry = false;
        Program().programFolder = folder.Dir();
        folder.Write("orvanel3.ini", text);
        IniFile ini(folder.File("orvanel3.ini"));
        IniResult result;
        {
            // The build selection is program-wide, so the earlier choice is kept and put back once
            // the keys are read.
            const bool was = EditorBuildSelected();
            SelectEditorBuild(c.editor);
            ASSERT_EQ(ReadIniKeys(ini, "Orvanel3", result, options, IniServices{}, logName), 0);
            SelectEditorBuild(was);
        }
        Logger::Release(logName);
        EXPECT_EQ(Game().classRestrictionByTime, c.on) << c.editor;
        EXPECT_EQ(Game().classRestrictionByCountry, c.on) << c.editor;
        const std::string log = ReadAll(logName);
        const std::size_t ballistic = log.find("Ballistic resolution logging: ");
        ASSERT_NE(ballistic, std::string::npos);
        // Positions in the log stand for the order of writing: the ballistic line, then the class
        // restriction, then the country restriction. In the game's build neither restriction line
        // may appear, although the keys are in the file.
        const std::size_t time = log.find("Class Restriction: enabled"), country = log.find("Country Restriction: enabled");
        if (c.editor) {
            EXPECT_GT(time, ballistic) << log;
            EXPECT_GT(country, time) << log;
        } else {
            EXPECT_EQ(log.find("Restriction"), std::string::npos) << log;
        }
    }
    Game().classRestrictionByTime = Game().classRestrictionByCountry = false;
}

TEST_F(IniKeysTest, NamedSectionFallsBackToTheMainOne)
{
    // The fallback works key by key, not section by section. RunInWindow is found in MySection and
    // wins over the "off" below it, while VideoWidth is missing there and so comes from Orvanel3.
    const IniResult r = Read("[MySection]\nRunInWindow=on\n[Orvanel3]\nRunInWindow=off\nVideoWidth=800\n",
                             "MySection,Orvanel3");
    EXPECT_EQ(r.runInWindow, 1);
    EXPECT_EQ(r.width, 800);
}

TEST_F(IniKeysTest, UserOptionBeatsTheKey)
{
    std::filesystem::create_directories(folder.Path() / "options");
    // An option is switched on by the presence of its .opt file; this one is empty. It keeps
    // redundant strikes on against the key's "off", while PatrolRestricted, with no such file,
    // follows its key.
    folder.Write("options/MissionStrikeRedundant.opt", "");
    LoadUserOptions(folder.Dir());
    Read("[Orvanel3]\nRedundantStrikesEnabled=off\nPatrolRestricted=on\n");
    EXPECT_TRUE(GetMissionRules().redundantStrikes);
    EXPECT_TRUE(GetMissionRules().patrolRestricted);
    EXPECT_FALSE(GetMissionRules().strikePersistentProsecute);
    // A total of 1 shows that the one file did not switch on a second option.
    int on = 0;
    for (const UserOption& o : UserOptions()) on += o.on;
    EXPECT_EQ(on, 1);
}

TEST_F(IniKeysTest, NoOptionsFolderLeavesEveryOptionOff)
{
    // Switched on beforehand to show that loading clears options left on earlier, even when there
    // is no options folder to read.
    UserOptions()[0].on = true;
    LoadUserOptions(folder.Dir());
    for (const UserOption& o : UserOptions()) EXPECT_FALSE(o.on) << o.name;
}

TEST_F(IniKeysTest, UnusableResourcesEndTheStep)
{
    int code = 0;
    // The loader's status becomes the return code of the whole step, so a caller can tell that
    // start-up should not go on.
    Read("[Orvanel3]\n", "Orvanel3", 1, &code);
    EXPECT_EQ(code, 1);
}

TEST_F(IniKeysTest, ResourceFolderScan)
{
    std::filesystem::create_directories(folder.Path() / "res");
    const std::string ini = "[Orvanel3]\nResDirCount=1\nResDir1=" + folder.Dir() + "res\n";
    folder.Write("orvanel3.ini", ini);
    IniFile empty(folder.File("orvanel3.ini"));
    EXPECT_EQ(ResourceLoader::Initialize(empty, "Orvanel3", folder.Dir(), ""), ResourceLoader::kNoFiles);
    // The explicit length of 6 keeps the terminating zero inside the first entry; a plain literal
    // would end before it. Load returns "first" without that zero below. The two files also show
    // that the extension is found in capitals and in small letters.
    folder.Write("res/a.RES", programdata::ResourceFileBytes(7, {std::string("first\0", 6), "second"}));
    folder.Write("res/b.res", programdata::ResourceFileBytes(8, {"y"}));
    IniFile two(folder.File("orvanel3.ini"));
    EXPECT_EQ(ResourceLoader::Initialize(two, "Orvanel3", folder.Dir(), ""), ResourceLoader::kUsable);
    const std::vector<ResourceFileEntry> files = ResourceLoader::Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].fileId, 8);

    // Entries by index; a missing index or file gives nothing.
    EXPECT_EQ(ResourceLoader::Load(0x70000), "first");
    // LoadBytes hands out a pointer into the cache and keeps the entry in use until Free is called
    // for the same number. Load returns the text and leaves its entry unused.
    const std::string* second = ResourceLoader::LoadBytes(0x70001);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second, "second");
    EXPECT_EQ(ResourceLoader::LoadBytes(0x70002), nullptr);
    EXPECT_EQ(ResourceLoader::LoadBytes(0x90000), nullptr);
    // The allocation-failure handler frees what nobody holds.
    EXPECT_EQ(ResourceLoader::CachedCount(), 2u);
    EXPECT_EQ(ResourceCache().LowestUnusedLevel(), 1);
    // The first release frees just 0x70000, since 0x70001 is still held. After Free the second
    // release takes that one too and the cache is empty. The pointer in "second" is not to be read
    // from then on.
    EXPECT_EQ(ResourceCache().ReleaseUpTo(1), 1);
    ResourceLoader::Free(0x70001);
    EXPECT_EQ(ResourceCache().ReleaseUpTo(1), 1);
    EXPECT_EQ(ResourceLoader::CachedCount(), 0u);

    // A table claiming more bytes than the file holds is refused, not allocated.
    std::string damaged = programdata::ResourceFileBytes(9, {"abc"});
    damaged[10] = '\x7f';  // the end offset of entry 0
    folder.Write("res/d.RES", damaged);
    folder.Write("res/c.RES", programdata::ResourceFileBytes(7, {"z"}));
    IniFile dup(folder.File("orvanel3.ini"));
    // Files a.RES and c.RES both carry id 7. The status reports this, yet the loader goes on
    // serving entries, and nothing can be loaded from the damaged file 9.
    EXPECT_EQ(ResourceLoader::Initialize(dup, "Orvanel3", folder.Dir(), ""), ResourceLoader::kDuplicateIds);
    EXPECT_EQ(ResourceLoader::LoadBytes(0x90000), nullptr);
    EXPECT_EQ(ResourceLoader::Load(0x70001), "second");  // the first file of an id wins
    // The loader's state is not part of the fixture's Reset, so its files are dropped here before
    // the temporary folder goes away.
    ResourceLoader::Shutdown();
}

TEST_F(ShellTest, TemplateCopy)
{
    // Copying starts after the first two adjacent # characters, and each @ in the copied part
    // becomes the program folder. Single # characters do not count, so "#a #b" is skipped as part
    // of the preamble, and a template without a pair gives an empty text.
    EXPECT_EQ(ExpandIniTemplate("##\nA=@x\n", "/w/"), "\nA=/w/x\n");
    EXPECT_EQ(ExpandIniTemplate("head #a #b ## tail @", "/w/"), " tail /w/");
    EXPECT_EQ(ExpandIniTemplate("no pair at all", "/w/"), "");
    EXPECT_EQ(ExpandIniTemplate("ends with #", "/w/"), "");

    TempFolder folder("template");
    folder.Write("default.ini", "preamble\n##[Orvanel3]\nAnnexDir=@ANNEX\n");
    EXPECT_EQ(CreateIniFromTemplate(folder.File("default.ini"), folder.File("orvanel3.ini"), "/prog/", ""), 1);
    EXPECT_EQ(folder.Read("orvanel3.ini"), "[Orvanel3]\nAnnexDir=/prog/ANNEX\n");
    // The return value is 1 here as well, although nothing is created. Whether the new file exists
    // is what tells the two cases apart.
    EXPECT_EQ(CreateIniFromTemplate(folder.File("missing.ini"), folder.File("new.ini"), "/prog/", ""), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.File("new.ini")));
}

TEST_F(ShellTest, TimeZoneLineNamesTheZone)
{
    const std::string line = TimeZoneLine();
    EXPECT_EQ(line.rfind("System Time Zone : UTC", 0), 0u);
    EXPECT_NE(line.find(", "), std::string::npos);
}

TEST_F(ShellTest, AfterActionEntryForm)
{
    // An entry is a newline, the time, a newline and the text, closed so that two newlines follow
    // the text. "one\n" gets one more, "two\n\n" gets none, and an empty text still gets both of
    // its own, since the newline after the time is not counted.
    EXPECT_EQ(FormatAfterActionEntry(3600, "Contact lost"), "\n3600\nContact lost\n\n");
    EXPECT_EQ(FormatAfterActionEntry(5, "one\n"), "\n5\none\n\n");
    EXPECT_EQ(FormatAfterActionEntry(5, "two\n\n"), "\n5\ntwo\n\n");
    EXPECT_EQ(FormatAfterActionEntry(5, ""), "\n5\n\n\n");
}

/// Sessions whose after-action logs go into a temporary folder.
class AfterActionLogTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because its Reset would otherwise undo the program folder
        // set on the next line.
        ShellTest::SetUp();
        Program().programFolder = folder.Dir();
    }
    // Starts a new session and returns the path of its log, which is empty when none was opened.
    // The name has to be set before the log is opened, because the file name is built from it.
    std::string StartScenario(const std::string& name)
    {
        NewSession();
        CurrentSession()->filePath = folder.Dir() + "Convoy.scn";
        CurrentSession()->header.SetName(name);
        OpenAfterActionLog();
        return CurrentSession()->afterActionLogPath;
    }
    TempFolder folder{"aalog"};
};

TEST_F(AfterActionLogTest, OffWritesNothing)
{
    // The option is off after the reset. Both ways of writing then do nothing, and not even the
    // log folder is made.
    EXPECT_EQ(StartScenario("Convoy"), "");
    WriteAfterActionLogEntry("ignored");
    LogAfterAction("ignored");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "AALogs"));
}

TEST_F(AfterActionLogTest, NumberedLogsBesideTheScenario)
{
    SetUserOption(UserOptionId::AALog, true);
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        // The same name three times gives a new number each time, 001 to 003, so an earlier log is
        // not overwritten.
        paths.push_back(StartScenario("Convoy"));
        CurrentSession()->arena->SetGameTime(3600);
        LogAfterAction("Contact lost");
        Logger::Release(paths.back());
    }
    for (int i = 0; i < 3; ++i) {
        const std::string want = folder.Dir() + "AALogs/AALog_Convoy.00" + std::to_string(i + 1) + ".txt";
        EXPECT_EQ(paths[i], want);
        // Entries are formed with plain newlines and reach the file as carriage return and newline
        // pairs.
        EXPECT_EQ(ReadAll(want), "\r\n3600\r\nContact lost\r\n\r\n");
    }
    EXPECT_EQ(StartScenario(""), "");  // a scenario without a name gets no log
    // Slashes and the colon become underscores, so a scenario name cannot lead out of the log
    // folder. The dots stay, as they are harmless without slashes.
    EXPECT_EQ(StartScenario("a/../b:c"), folder.Dir() + "AALogs/AALog_a_.._b_c.001.txt");
    Logger::Release(CurrentSession()->afterActionLogPath);
}

TEST_F(AfterActionLogTest, ClosingTheWorldWritesTheWeaponStatusBesideTheLog)
{
    annexdata::FillFixtureAnnexes();
    SetUserOption(UserOptionId::AALog, true);
    const std::string aalog = StartScenario("Convoy");
    Side* blue = CurrentSession()->arena->Sides().AddSide(1, "Blue");
    ASSERT_NE(blue, nullptr);
    // Two results of kind 0 and one of kind 1 are what the report must show as "2  Launched" and
    // "1  Hit".
    blue->CountWeaponResult(annexdata::id::kSsm, 0);
    blue->CountWeaponResult(annexdata::id::kSsm, 0);
    blue->CountWeaponResult(annexdata::id::kSsm, 1);
    // Closing the world is what writes the report, so the counts have to be in place before it.
    // The report lands beside the log with the same scenario name and number.
    CurrentSession()->CloseWorld();
    Logger::Release(aalog);
    const std::string text = ReadAll(folder.Dir() + "AALogs/WeaponStatus_Convoy.001.txt");
    EXPECT_NE(text.find("Blue\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AS-9 anti-ship missile"), std::string::npos) << text;
    EXPECT_NE(text.find("2  Launched"), std::string::npos) << text;
    EXPECT_NE(text.find("1  Hit"), std::string::npos) << text;

    // Without the after-action log there is no weapon status log either.
    SetUserOption(UserOptionId::AALog, false);
    StartScenario("Quiet");
    CurrentSession()->CloseWorld();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "AALogs" / "WeaponStatus_Quiet.001.txt"));
    annexdata::ResetAnnexes();
}

TEST_F(AfterActionLogTest, GameMessagesAndOptionLinesGoIntoTheLog)
{
    SetUserOption(UserOptionId::AALog, true);
    SetUserOption(UserOptionId::UseNukes, true);
    std::vector<std::string> posted;
    // The listener holds a reference to the local vector, so it is taken out again as soon as the
    // options have been logged.
    SetGameMessageListener([&](const std::string& text) { posted.push_back(text); });
    const std::string path = StartScenario("Convoy");
    CurrentSession()->arena->SetGameTime(42);
    LogUserOptions();
    SetGameMessageListener({});
    Logger::Release(path);
    // A message goes both ways: the listener gets the bare line with its newline, and the log gets
    // it as an entry stamped with the game time, 42.
    EXPECT_EQ(posted, (std::vector<std::string>{"User Option 'AALog' is on.\n", "User Option 'UseNukes' is on.\n"}));
    EXPECT_EQ(ReadAll(path), "\r\n42\r\nUser Option 'AALog' is on.\r\n\r\n\r\n42\r\nUser Option 'UseNukes' is on.\r\n\r\n");
}

TEST_F(AfterActionLogTest, StartedScenarioGetsCompressionAndLog)
{
    EXPECT_FALSE(StartScenarioFile(folder.Dir() + "Convoy.scn"));  // no loader yet
    SetUserOption(UserOptionId::AALog, true);
    Program().startCompression = 300;
    // Stands in for reading a scenario file: it makes a session with a path and a name, or fails
    // for a path containing "Broken". The compression and the log checked below are therefore the
    // work of StartScenarioFile itself.
    SetScenarioFileLoader([this](const std::string& path) {
        if (path.find("Broken") != std::string::npos) return false;
        NewSession();
        CurrentSession()->filePath = path;
        CurrentSession()->header.SetName("Convoy");
        return true;
    });
    EXPECT_FALSE(StartScenarioFile(folder.Dir() + "Broken.scn"));
    ASSERT_TRUE(StartScenarioFile(folder.Dir() + "Convoy.scn"));
    // The loader captures the fixture and, unlike the starter and the input pump, is not emptied
    // by TearDown.
    SetScenarioFileLoader({});
    EXPECT_EQ(CurrentSession()->arena->GetTimeCompression(), 300);
    EXPECT_EQ(CurrentSession()->afterActionLogPath, folder.Dir() + "AALogs/AALog_Convoy.001.txt");
    Logger::Release(CurrentSession()->afterActionLogPath);
}

TEST_F(AfterActionLogTest, AutoRunLogsGoToTheOutputFolder)
{
    SetUserOption(UserOptionId::AALog, true);
    Program().autoRunMode = true;
    Program().autoRunFolder = folder.Dir() + "ATOut/";
    // The output folder is made beforehand. In an automatic run the log goes straight into it,
    // without an AALogs folder in between.
    std::filesystem::create_directories(folder.Path() / "ATOut");
    const std::string path = StartScenario("Convoy");
    EXPECT_EQ(path, folder.Dir() + "ATOut/AALog_Convoy.001.txt");
    Logger::Release(path);
}

/// The main loop with scripted input and stand-in scenario starts.
class MainLoopTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Each call hands the loop the next scripted result, or no value once the script is used
        // up, which stands for a pass without input. The calls are counted so that tests can tell
        // how many passes took input.
        SetUIEventPump([this]() -> std::optional<int> {
            ++pumps;
            if (script.empty()) return std::nullopt;
            const int r = script.front();
            script.pop();
            return r;
        });
    }
    std::queue<int> script;
    int pumps = 0;
};

TEST_F(MainLoopTest, ExitAndLastWindowClosedEndTheLoop)
{
    // Results 0 and 5 let the loop go on, while 1000 or -3 ends it. Three pumps show that it ended
    // on the third result and not earlier.
    for (int end : {1000, -3}) {
        script = {};
        for (int r : {0, 5, end}) script.push(r);
        pumps = 0;
        MainLoop(CommandLineOptions{});
        EXPECT_EQ(pumps, 3) << end;
    }
}

TEST_F(MainLoopTest, PassesRunWithoutInput)
{
    // An empty script is not a reason to stop: each pass asks for input once and reports that the
    // loop should continue.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(MainLoopPass(CommandLineOptions{}));
    EXPECT_EQ(pumps, 50);
}

// Writes its id into the test's list when executed. With chain set it also queues a follower with
// the next id, whose own chain is off so that the queue runs empty. The list is held by reference,
// so clones write into the same one and it has to outlive them.
struct CountingEvent : UserEvent {
    CountingEvent(std::vector<int>& log, int id, bool chain) : log(log), id(id), chain(chain) {}
    void Execute() override
    {
        log.push_back(id);
        if (chain) QueueUserEvent(std::make_unique<CountingEvent>(log, id + 1, false));
    }
    std::unique_ptr<UserEvent> Clone() const override { return std::make_unique<CountingEvent>(*this); }
    std::vector<int>& log;
    int id;
    bool chain;
};

TEST_F(MainLoopTest, UserEventQueuedByAnotherRunsInTheSamePass)
{
    std::vector<int> log;
    QueueUserEvent(std::make_unique<CountingEvent>(log, 1, true));
    EXPECT_TRUE(MainLoopPass(CommandLineOptions{}));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_TRUE(UserEventQueueEmpty());
}

// Long work in steps: one step a pass, before the pass's input event, again while it asks for it; a
// step posted by a step waits for the next pass.
TEST_F(MainLoopTest, AStepRunsOnceAPassUntilItIsDone)
{
    std::vector<std::string> log;
    int left = 3;
    PostMainLoopStep([&] {
        // The text is made before the count goes down, so it records both which step ran and how
        // many input events came before it. "step 3 after 0 pumps" proves that the step precedes
        // the input of its own pass.
        log.push_back("step " + std::to_string(left) + " after " + std::to_string(pumps) + " pumps");
        if (--left == 0) PostMainLoopStep([&] { log.push_back("then"); return false; });
        return left > 0;
    });
    // Three passes take the three steps, the fourth runs the step posted by the last of them, and
    // the fifth finds nothing waiting but still takes input.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(MainLoopPass(CommandLineOptions{}));
    EXPECT_EQ(log, (std::vector<std::string>{"step 3 after 0 pumps", "step 2 after 1 pumps", "step 1 after 2 pumps", "then"}));
    EXPECT_FALSE(MainLoopStepWaiting());
    EXPECT_EQ(pumps, 5);
}

TEST_F(MainLoopTest, AutoRunRepeatsTheScenario)
{
    TempFolder folder("autorun");
    Program().programFolder = folder.Dir();
    Game().scenarioDir = folder.Dir();
    // The file has to exist, since the lookup returns false for a scenario it cannot find. Its
    // content does not matter, because the starter below never reads it.
    folder.Write("Convoy.scn", "x");
    int starts = 0;
    // A stand-in start: a session whose world closes on its first cycle.
    SetScenarioFileStarter([&](const std::string& path) {
        EXPECT_EQ(path, folder.Dir() + "Convoy.scn");
        ++starts;
        NewSession();
        CurrentSession()->closing = 1;
        return true;
    });
    CommandLineOptions options;
    options.scenario = "Convoy.scn";
    Program().autoRunMode = true;
    Program().repeatCount = 3;
    // The first of the three starts happens here, before the loop. The loop makes the other two as
    // each world closes, then ends by itself without any scripted input and with no session left
    // open.
    ASSERT_TRUE(StartCommandLineScenario(options.scenario));
    MainLoop(options);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(FailedRepetitions(), 0u);
}

TEST_F(MainLoopTest, FailedRestartsCount)
{
    Program().autoRunMode = true;
    Program().repeatCount = 3;
    CommandLineOptions options;
    options.scenario = "Missing.scn";
    // The loop adds one failure for each of the two remaining repetitions, 1 + 2 = 3, and then
    // ends, so a scenario that cannot be started does not keep it running.
    CountFailedRepetition();  // the first start, as start-up counts it
    MainLoop(options);
    EXPECT_EQ(FailedRepetitions(), 3u);
}

TEST_F(MainLoopTest, QuitInAutoRunStartsTheNextRepetition)
{
    Program().autoRunMode = true;
    Program().repeatCount = 2;
    int starts = 0;
    SetScenarioFileStarter([&](const std::string&) {
        ++starts;
        NewSession();
        return true;
    });
    TempFolder folder("quit");
    Game().scenarioDir = folder.Dir();
    folder.Write("S.scn", "x");
    CommandLineOptions options;
    options.scenario = "S.scn";
    StartCommandLineScenario(options.scenario);
    // In an automatic run the exit result ends the current repetition, not the program. The first
    // 1000 leads to the second start, and the second one, with both repetitions used, ends the
    // loop.
    script.push(1000);
    script.push(1000);
    MainLoop(options);
    EXPECT_EQ(starts, 2);
}

TEST_F(ShellTest, CommandLineScenarioLookup)
{
    TempFolder folder("lookup");
    Program().programFolder = folder.Dir();
    std::filesystem::create_directories(folder.Path() / "scen");
    std::filesystem::create_directories(folder.Path() / "other");
    folder.Write("scen/Convoy.scn", "x");
    Game().scenarioDir = folder.Dir() + "scen/";
    std::vector<std::string> started;
    SetScenarioFileStarter([&](const std::string& p) {
        started.push_back(p);
        return true;
    });
    EXPECT_FALSE(StartCommandLineScenario(""));
    // There is no such file in "other", so the file name alone is looked up in the scenario
    // folder. The path handed to the starter is the one that was found, not the one that was asked
    // for.
    EXPECT_TRUE(StartCommandLineScenario((folder.Dir() + "other\\Convoy.scn")));
    EXPECT_TRUE(StartCommandLineScenario("Convoy.scn"));
    EXPECT_FALSE(StartCommandLineScenario("Nothing.scn"));
    // The empty name and the missing file return false without reaching the starter, so two calls
    // are recorded.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], folder.Dir() + "scen/Convoy.scn");
    SetScenarioFileStarter({});
}
}  // namespace

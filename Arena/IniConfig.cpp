/*
 * Turns the ini file into the settings the program runs on: Game(), Program(), the mission rules
 * and the IniResult handed back to the start-up. ReadIniFile settles the folders, finds the file
 * or has it created from the template, starts the game library and loads the user options;
 * ReadIniKeys then reads the keys in a fixed order through Keys. The program folder must be known
 * beforehand, because paths are resolved against it. The user options must be loaded before the
 * keys, because mission rules combine both. A non-zero return tells the caller to end the start.
 */
#include "Arena/IniConfig.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "Arena/EditorBuild.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "MISSION/MissionSettings.h"
#include "annex/AnnexSettings.h"
#include "common/IniFile.h"
#include "common/fixpath.h"
#include "gameui/PaletteFile.h"
#include "gameui/UserEventQueue.h"
#include "gameui/WindowScheme.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"

namespace {
// Writes whole lines to the named log, or nothing when the name is empty, so callers need no test
// of their own.
class IniLog {
public:
    explicit IniLog(const std::string& name) : m_name(name) {}
    void Line(const std::string& text) const
    {
        if (!m_name.empty()) *Logger::GetInstance(m_name) << text << "\n";
    }

private:
    // A reference, not a copy: the name passed in must outlive this object, so do not construct it
    // from a temporary string.
    const std::string& m_name;
};

bool SameNoCase(const std::string& a, const char* b)
{
    const std::string other(b);
    // Comparing the sizes first keeps std::equal from reading past the shorter text. The casts are
    // needed because std::tolower is undefined for negative char values.
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

/// Lookups on one section list.
class Keys {
public:
    // Keeps references to the file and the section list; both must live as long as this object.
    Keys(IniFile& ini, const std::string& sections) : m_ini(ini), m_sections(sections) {}
    /// The value cut to `most` characters; false when the key is missing.
    bool Text(const char* key, std::string& value, std::size_t most)
    {
        // Read into a local first, so a missing key leaves the caller's value alone. DotPath and
        // the file lists rely on this to keep their defaults.
        std::string read;
        if (!m_ini.GetString(m_sections, key, read, most + 1)) return false;
        value = read;
        return true;
    }
    bool Integer(const char* key, std::int32_t& value)
    {
        // The number that stands for a missing key could also be written in the file, so the
        // status is asked when it turns up. On false, value is left unchanged.
        const std::int32_t v = m_ini.GetLong(m_sections, key);
        if (v == IniFile::kMissingInteger && m_ini.GetStatus() != IniStatus::Success) return false;
        value = v;
        return true;
    }
    /// Switch keys of four characters: missing gives the default.
    bool Switch(const char* key, const char* onWord, bool whenMissing)
    {
        std::string v;
        // The default applies only to a missing key. A key that is present with another word, such
        // as "yes", is off even where the default is on.
        return Text(key, v, 4) ? SameNoCase(v, onWord) : whenMissing;
    }
    /// Off only for "OFF" (any case); anything else, or a missing key, is on.
    bool NotOff(const char* key)
    {
        std::string v;
        // Four characters are read, one more than "OFF" has, so a longer word such as "offline" is
        // cut to "offl" and still counts as on.
        return !(Text(key, v, 4) && SameNoCase(v, "OFF"));
    }

private:
    IniFile& m_ini;
    const std::string& m_sections;
};

/// A folder key: checked against the program folder (created when absolute); empty when missing.
std::string Folder(Keys& keys, const char* key)
{
    std::string folder;
    // An empty value skips FixPath and stays empty, so it does not turn into the program folder.
    if (keys.Text(key, folder, 254) && !folder.empty()) FixPath(folder, Program().programFolder);
    return folder;
}

std::string DotPath(Keys& keys, const char* key, const char* whenMissing)
{
    // The default goes through the same expansion as a value from the file, so
    // ".\\resource\\default.pal" also ends up relative to the program folder.
    std::string path = whenMissing;
    keys.Text(key, path, 254);
    ExpandDotPath(path, Program().programFolder);
    return path;
}
}  // namespace

// One object, built at the first call and shared by all callers; references to it stay valid for
// the rest of the run.
GameSettings& Game()
{
    static GameSettings settings;
    return settings;
}
// Assigns over the existing object, so references obtained from Game() earlier see the defaults.
void ResetGameSettings() { Game() = GameSettings{}; }

std::string TimeZoneLine()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff;
    const char* name = local.tm_zone ? local.tm_zone : "";
    // tm_gmtoff is in seconds east of UTC, and the division keeps whole hours: 3600 gives "UTC+1",
    // 19800 gives "UTC+5", and an offset of 0 is written "UTC-0".
    return "System Time Zone : UTC" + std::string(offset <= 0 ? "-" : "+") + std::to_string(std::labs(offset) / 3600) + ", " + name;
}

// Drops everything up to and including the first "##", then copies the rest with every '@'
// replaced by the working folder. "notes##Path=@maps" with "/game/" gives "Path=/game/maps". A
// template without "##" gives an empty text.
std::string ExpandIniTemplate(const std::string& text, const std::string& workingDir)
{
    std::string out;
    std::size_t i = 0;
    bool copying = false;
    while (!copying && i < text.size()) {
        // A '#' is consumed together with the character after it, whatever that is, so the marker
        // is found only where the pairs line up: in "#a##" the pair "#a" is passed over and "##"
        // then starts the copy.
        if (text[i] == '#' && i + 1 < text.size()) {
            copying = text[i + 1] == '#';
            i += 2;
        } else {
            ++i;
        }
    }
    for (; copying && i < text.size(); ++i) {
        if (text[i] == '@')
            out += workingDir;
        else
            out += text[i];
    }
    return out;
}

// Returns 1 on each path, including success: the caller ends the start either way, and reason says
// whether the file was made or what prevented it.
int CreateIniFromTemplate(const std::string& templatePath, const std::string& iniPath, const std::string& workingDir,
                          const std::string& logName, std::string& reason)
{
    const IniLog log(logName);
    log.Line("Orvanel3.ini not found.  Creating Orvanel3.ini from default.ini.  On some systems, Orvanel3 may exit, or give strange error messages  after creating Orvanel3.ini.  Try running Orvanel3 again if this happens.");
    log.Line("");
    log.Line("Hit any key to continue.");
    log.Line("");
    std::ifstream in(plat::ToNativePath(templatePath), std::ios::binary);
    if (!in) {
        log.Line("Could not find Orvanel3.ini file.");
        log.Line(" Could not find default.ini file in RESOURCE directory.");
        log.Line("  Please reinstall Orvanel3, or copy default.ini from");
        log.Line("   the Orvanel 3 CD into your RESOURCE directory.");
        reason = "no " + iniPath + ", and no template " + plat::ToNativePath(templatePath) + " to create it from";
        return 1;
    }
    // The parentheses round the iterators keep this line from being read as the declaration of a
    // function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(plat::ToNativePath(iniPath), std::ios::binary | std::ios::trunc);
    if (workingDir.empty()) {
        log.Line("Could not get working directory path.");
        reason = "the working folder cannot be read";
        return 1;
    }
    if (!out) {
        log.Line("Unable to create " + iniPath + " even though it doesn't exist?!?!");
        reason = "cannot create " + iniPath;
        return 1;
    }
    out << ExpandIniTemplate(text, workingDir);
    // Output is buffered, so a full disk may show only at the flush; testing the stream before it
    // could miss the failure.
    out.flush();
    if (!out) {
        log.Line("Could not write Orvanel3.ini file.");
        log.Line(" Please delete the file: " + iniPath);
        log.Line("  And then try again.");
        reason = "cannot write " + iniPath;
        return 1;
    }
    out.close();
    log.Line("Orvanel3.ini has been successfully created.  Attempting to continue now.  If the program exits, or gives an error message, please try running it again.");
    log.Line("");
    log.Line("Press any key to continue.");
    log.Line("");
    reason = iniPath + " was created from " + plat::ToNativePath(templatePath) + "; start the program again";
    return 1;
}

// Prepares everything the keys depend on and then reads them. Returns 0 when the settings are
// usable; otherwise the caller must stop, with the cause in result.stopReason where one was
// recorded.
int ReadIniFile(CommandLineOptions& options, IniResult& result, const IniServices& services, const std::string& logName)
{
    const IniLog log(logName);
    ProgramSettings& program = Program();
    result = IniResult{};
    log.Line(TimeZoneLine());
    ResetPaletteFile();
    // Both are put back here because ReadIniKeys leaves them unchanged when their keys are
    // missing; without this, values from an earlier read would remain.
    Game().saveScenarioList = ".SCN";
    Game().saveGameList = ".SAV";

    // Still empty only when the command line gave no output folder.
    if (program.autoRunFolder.empty()) program.autoRunFolder = program.programFolder + "ATOut\\";
    FixPath(program.autoRunFolder, program.programFolder);

    std::string iniFolder = options.iniFolder;
    if (!iniFolder.empty())
        FixPath(iniFolder, program.programFolder);
    else
        iniFolder = program.programFolder;
    const std::string iniPath = iniFolder + "orvanel3.ini";

    // Done before the game library and the extensions start; ShutdownProgram makes the matching
    // CoUninitialize call.
    plat::CoInitializeEx(nullptr, plat::COINIT_MULTITHREADED);

    const std::string native = plat::ToNativePath(iniPath);
    if (!std::ifstream(native).is_open()) {
        char cwd[1024];
        // getcwd gives no trailing slash, so one is added for the template's '@' to be followed
        // directly by a name. On failure the text is empty, which CreateIniFromTemplate reports as
        // an error.
        const std::string working = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string();
        return CreateIniFromTemplate(program.programFolder + "RESOURCE\\default.ini", native, working, logName,
                                     result.stopReason);
    }
    IniFile ini(native);
    if (ini.GetStatus() == IniStatus::OpenFailed || !ini.is_open()) {
        log.Line("Could not find Orvanel3.INI file.");
        log.Line(" Please reinstall Orvanel3, or copy default.ini");
        log.Line("  from the CD into your RESOURCE directory.");
        result.stopReason = "cannot open " + native;
        return 1;
    }
    log.Line("Loading Allegro...");
    log.Line("Initializing keyboard...");
    log.Line("Initializing mouse...");
    // Runs only once the ini is open, so a start that merely creates the file does not bring up
    // the library.
    if (services.startGameLibrary) services.startGameLibrary();
    log.Line("Loading user options (.opt files)...");
    // Must come before ReadIniKeys, which asks UserOptionOn for several mission rules.
    LoadUserOptions(program.programFolder);

    // A section "Test" chosen by the options gives the list "Test,Orvanel3", and without one the
    // list is just "Orvanel3". The same list goes to the resource loader and to the program's own
    // keys.
    const std::string sections = options.section.empty() ? std::string("Orvanel3") : options.section + ",Orvanel3";
    log.Line("Loading configuration..." + sections);
    return ReadIniKeys(ini, sections, result, options, services, logName);
}

// Reads the keys in order and applies each as it goes, so an early return leaves the later
// settings as they were. Most values that are missing or out of range get a fallback instead of
// stopping the start.
int ReadIniKeys(IniFile& ini, const std::string& sections, IniResult& result, CommandLineOptions& options,
                const IniServices& services, const std::string& logName)
{
    const IniLog log(logName);
    Keys keys(ini, sections);
    GameSettings& game = Game();
    MissionRules& missions = GetMissionRules();
    const std::string& pf = Program().programFolder;
    // Shared by the integer keys and written only when a key is found. Use it only where Integer
    // returned true; otherwise it still holds an earlier key's number.
    std::int32_t n = 0;
    std::string text;

    // The height is read only along with VideoWidth. The older mode keys put a mode number in
    // width instead, and ComputeScreenSize later tells the two apart by their size.
    if (keys.Integer("VideoWidth", n)) {
        result.width = static_cast<std::uint16_t>(n);
        if (keys.Integer("VideoHeight", n)) result.height = static_cast<std::uint16_t>(n);
    } else if (keys.Integer("VideoMode", n) || keys.Integer("SVGAMode", n)) {
        result.width = static_cast<std::uint16_t>(n);
    } else {
        result.width = 101;
    }
    log.Line("Initializing video...Horizontal:" + std::to_string(result.width) + " Vertical:" + std::to_string(result.height));
    result.runInWindow = keys.Switch("RunInWindow", "on", false) ? 1 : 0;
    log.Line(std::string("Run in Window ") + (result.runInWindow ? "enabled." : "disabled."));
    game.soundBits = keys.Integer("Sound", n) ? static_cast<std::uint8_t>(n) : 0;
    if (keys.Text("SignatureEditorTitle", text, 127)) game.signatureEditorTitle = text;
    if (keys.Text("WindowScheme", text, 254)) {
        ExpandDotPath(text, pf);
        game.windowScheme = text;
        log.Line("Window scheme: " + text);
        // A key that is present but leaves an empty path switches the scheme off, just as a
        // missing key does.
        SetWindowSchemeEnabled(!game.windowScheme.empty());
    } else {
        game.windowScheme.clear();
        SetWindowSchemeEnabled(false);
        log.Line("Window scheme: disabled");
    }
    log.Line("Initializing sounds...");
    result.animations = 1;
    result.animationsPersist = 0;
    // A program that never animates does not look at the key. Otherwise only the spellings "OFF"
    // and "off" disable animations; other text leaves them on.
    if (services.animationsAlwaysOff) result.animations = 0;
    else if (keys.Text("Animations", text, 4) && (text == "OFF" || text == "off")) result.animations = 0;
    log.Line(std::string("Animation: ") + (result.animations ? "enabled." : "disabled."));
    result.animationsPersist = !services.animationsAlwaysOff && keys.Switch("AnimationPersist", "ON", false) ? 1 : 0;
    if (result.animations) log.Line(std::string("Animations Persist: ") + (result.animationsPersist ? "enabled." : "disabled."));
    game.weaponLaunchAnimations = keys.NotOff("WeaponLaunch");
    game.weaponHitAnimations = keys.NotOff("WeaponHit");
    missions.planeLaunchAnimations = keys.NotOff("PlaneLaunch");
    missions.planeLandAnimations = keys.NotOff("PlaneLand");
    game.pointDefenseAnimations = keys.NotOff("PointDefense");
    game.aircraftLogistics = keys.Switch("AircraftLogistics", "on", false);
    game.gunAttackResolutionOutput = keys.Switch("GunAttackResolutionOutput", "on", false);
    game.damageModelDetailedOutput = keys.Switch("DamageModelDetailedOutput", "on", false);
    // A user option turns a mission rule on whatever the key says.
    missions.redundantStrikes = keys.Switch("RedundantStrikesEnabled", "on", missions.redundantStrikes) ||
                                UserOptionOn(UserOptionId::MissionStrikeRedundant);
    // The current rule is passed as the default, so a missing key leaves it as it was. With the
    // key "off" and the user option on, the result is on; with the key "off" and the option off,
    // it is off.
    missions.strikePersistentProsecute = keys.Switch("StrikePersistentProsecute", "on", missions.strikePersistentProsecute) ||
                                         UserOptionOn(UserOptionId::MissionStrikePersistence);
    missions.patrolRestricted = keys.Switch("PatrolRestricted", "on", missions.patrolRestricted) ||
                                UserOptionOn(UserOptionId::MissionPatrolRestrictedZone);
    missions.reconTypeRestricted = keys.Switch("ReconTypeRestricted", "on", missions.reconTypeRestricted) ||
                                   UserOptionOn(UserOptionId::MissionReconRestrictType);
    // These five rules have no ini key: each is assigned straight from its user option, so an
    // option that is off clears the rule.
    missions.noSubSpeedResumption = UserOptionOn(UserOptionId::NoSubSpeedResumption);
    missions.aggressiveTransit = UserOptionOn(UserOptionId::MissionTransitAggressive);
    missions.aggressivePatrol = UserOptionOn(UserOptionId::MissionPatrolAggressive);
    missions.weaponsFreeBefore370 = UserOptionOn(UserOptionId::MissionDefaultWeaponsFree370);
    missions.alternateBombRange = UserOptionOn(UserOptionId::AlternateBombRange);
    log.Line(std::string("Damage Model Detailed logging: ") + (game.damageModelDetailedOutput ? "enabled" : "disabled"));
    log.Line(std::string("Ballistic resolution logging: ") + (game.gunAttackResolutionOutput ? "1" : "0"));
    if (EditorBuildSelected()) {
        // Only the editors' class lists read them.
        game.classRestrictionByTime = keys.Switch("ClassRestrictionByTime", "on", false);
        log.Line(std::string("Class Restriction: ") + (game.classRestrictionByTime ? "enabled" : "disabled"));
        game.classRestrictionByCountry = keys.Switch("ClassRestrictionByCountry", "ON", false);
        log.Line(std::string("Country Restriction: ") + (game.classRestrictionByCountry ? "enabled" : "disabled"));
    }
    // Limited to 0 to 1000: 1500 becomes 1000 and -5 becomes 0. Without the key the rule keeps its
    // present value.
    if (keys.Integer("DefaultPursuitRadius", n)) missions.defaultPursuitRadius = std::clamp(n, 0, 1000);

    // The loader must come up before the folder keys are read: a failure returns here, and the
    // folders below stay unset. Without a createResourceLoader callback the step counts as passed.
    const int resourceStatus = services.createResourceLoader ? services.createResourceLoader(ini, sections) : 0;
    if (resourceStatus != 0) {
        log.Line("Resource File Specification Invalid");
        result.stopReason = "no usable resource files in the folders the ResDir keys of the configuration name";
        return 1;
    }

    game.musicDir = Folder(keys, "MusicDir");
    log.Line("Music directory: " + game.musicDir);
    game.introDir = Folder(keys, "IntroDir");
    log.Line("Intro directory: " + game.introDir);
    game.animDir = Folder(keys, "AnimDir");
    log.Line("Animation directory: " + game.animDir);
    game.mapDir = Folder(keys, "MapDir");
    log.Line("Map directory: " + game.mapDir);
    game.scenarioDir = Folder(keys, "ScenarioDir");
    log.Line("Scenario directory: " + game.scenarioDir);
    // Set again before the lookup, because Text leaves the old list in place when the key is
    // missing.
    game.loadList = "*.*";
    keys.Text("LoadList", game.loadList, 254);
    keys.Text("SaveScenarioList", game.saveScenarioList, 254);
    keys.Text("SaveGameList", game.saveGameList, 254);
    game.scratchFile = DotPath(keys, "Scratchfile", "temp.map");
    log.Line("Scratch file directory: " + game.scratchFile);
    // The bits of 0x18881 are on whatever the key says: 0 gives 0x18881, 2 gives 0x18883, and a
    // missing key, read as 7, gives 0x18887.
    game.mapPreferences = static_cast<std::uint32_t>(keys.Integer("MapPreferences", n) ? n : 7) | 0x18881u;
    // Any number other than 0 selects set 2; a missing key or 0 selects set 1. HandOverSettings
    // passes the choice on to SelectSymbolSet.
    game.symbolSet = keys.Integer("SymbolSet", n) && n != 0 ? 2 : 1;
    log.Line(std::string("Icon Style: ") + (game.symbolSet == 1 ? "NTDS" : "Stylized"));
    SetWindowSchemePath(game.windowScheme);
    game.latLonIncrement = 0;
    if (keys.Integer("LatLonIncrement", n)) {
        // The map draws lines every 1, 5 or 10 degrees; anything else would stop the preferences dialog.
        if (n == 0 || n == 1 || n == 5 || n == 10)
            game.latLonIncrement = static_cast<std::uint8_t>(n);
        else
            log.Line("LatLonIncrement " + std::to_string(n) + " is not 0, 1, 5 or 10: no latitude/longitude lines");
    }
    // Keeps the low seven bits, so 200 is stored as 72 and stray higher bits do not reach the
    // map's ring flags.
    game.mapRangeRings = keys.Integer("MapRangeRings", n) ? static_cast<std::uint32_t>(n) & 0x7F : 0;
    game.palettePath = DotPath(keys, "Palette", ".\\resource\\default.pal");
    log.Line("Default palette directory: " + game.palettePath);
    OpenPaletteFile(game.palettePath);
    game.defaultPalettes = DotPath(keys, "DefaultPalettes", ".\\resource\\pal.bin");
    log.Line("Default palette file: " + game.defaultPalettes);
    SetDefaultPalettesPath(game.defaultPalettes);
    game.annexDir = Folder(keys, "AnnexDir");
    log.Line("Annex directory: " + game.annexDir);
    game.exportDir = Folder(keys, "ExportDir");
    // The container key is a secret: read, handed over, never logged. It is not cut: a key the
    // container refuses fails the load instead of quietly becoming another key.
    std::string annexKey;
    keys.Text("AnnexKey", annexKey, 254);
    SetAnnexCipherKey(annexKey);
    game.doctrineDir = Folder(keys, "DoctrineDir");
    log.Line("Doctrine directory: " + game.doctrineDir);
    game.executiveOfficerBoxAppears = keys.Integer("ExecutiveOfficerBoxAppears", n) ? static_cast<std::uint16_t>(n) : 0xFFFF;
    // Bit 0x8 brings bit 0x80 with it: 0x0008 is stored as 0x0088. The value for a missing key,
    // 0xFFFF, already has both.
    if (game.executiveOfficerBoxAppears & 0x8) game.executiveOfficerBoxAppears |= 0x80;
    game.executiveOfficerAssistance = keys.Integer("ExecutiveOfficerAssistance", n) ? static_cast<std::uint16_t>(n) : 0;
    game.realismLevel = keys.Integer("RealismLevel", n) ? static_cast<std::uint16_t>(n) : 0;
    game.buttonSize = keys.Integer("ButtonSize", n) ? static_cast<std::uint8_t>(n) : 1;
    game.mouseSpeed = keys.Integer("MouseSpeed", n) ? n : 2;
    game.vcrOut = keys.Switch("VCROut", "ON", false);
    // Replaces whatever options.scenario held before. Guarded passes the result to
    // StartCommandLineScenario, so a configured scenario is searched for in the same way as one
    // from the command line.
    if (keys.Text("Scenario", text, 254)) options.scenario = text;
    // "ON" gives 2 and "COMPACT" gives 1, in any case; other text gives 0. A missing key leaves
    // the mode unchanged.
    if (keys.Text("SonarLogOut", text, 254)) game.sonarLogMode = SameNoCase(text, "ON") ? 2 : (SameNoCase(text, "COMPACT") ? 1 : 0);
    if (services.readProgramKeys) {
        // The program's own code is returned unchanged and becomes the exit code. No reason is set
        // here, so Guarded uses its general text unless one was already recorded.
        if (const int code = services.readProgramKeys(ini, sections); code != 0) return code;
    }
    for (int k = 1; k <= 99; ++k) {
        // Stops at the first number that is missing: with OPTION1 and OPTION3 in the file, OPTION3
        // is not read. Keep the numbering without gaps.
        if (!keys.Text(("OPTION" + std::to_string(k)).c_str(), text, 254)) break;
        if (text == std::to_string(kGisOverlayAccessCode)) Program().gisOverlayMode = true;
    }
    return 0;
}

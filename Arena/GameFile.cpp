#include "Arena/GameFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/HeaderNotes.h"
#include "Arena/ProgramSettings.h"
#include "Map/GISManager.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Arena/UserOptions.h"
#include "Event/TimeControlEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/TankerEvent.h"
#include "MISSION/MissionSettings.h"
#include "Map/Zoom_Window.h"
#include "common/DiagnosticHandlers.h"
#include "common/WorldIdSets.h"
#include "common/WeatherAtPosition.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/Weather.h"
#include "gameui/FormWindow.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSection.h"
#include "gameui/WindowScheme.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PlaybackControls.h"
#include "gameui/SideSelection.h"
#include "gameui/SymbolSets.h"
#include "Arena/XOAssistance.h"
#include "navigation/Navigator.h"
#include "platform/Paths.h"

namespace {
constexpr std::size_t kMaxNotes = 8096;
std::string g_currentPath;
std::string g_mapFolder;

std::string FolderOf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool Fail(std::string& error, const char* message)
{
    error = message;
    return false;
}

// What a game file sets beyond its own session: applied only once the whole file was accepted.
struct ProgramWideSettings {
    bool saved = false;
    bool replayBase = false;  ///< the file a recording starts from: no difficulty is in force
    std::uint16_t xo = 0;
    std::uint8_t symbols = 0;
    InterfaceLayout layout;
};

// The program-wide state the world record sets while it is read (the world id sets and the dial),
// put back when the file is refused: the game in play keeps its own.
class ProgramStateSnapshot {
public:
    ProgramStateSnapshot() : m_dial(TimeCompression().dialValue), m_stopped(TimeCompression().stopped)
    {
        TheWorldIdSets().Write(m_idSets);
    }
    void Restore()
    {
        TimeCompression().dialValue = m_dial;
        TimeCompression().stopped = m_stopped;
        ByteReader r(m_idSets.Data());
        TheWorldIdSets().Read(r);
    }

private:
    std::uint16_t m_dial;
    std::uint8_t m_stopped;
    ByteWriter m_idSets;
};

// Resets the session's file mode however reading or writing ends.
struct IoModeScope {
    Session& s;
    IoModeScope(Session& session, Session::IoMode mode) : s(session) { s.ioMode = mode; }
    ~IoModeScope() { s.ioMode = Session::IoMode::Idle; }
};
}  // namespace

bool WriteGameFile(Session& session, ByteWriter& w, bool scenario)
{
    if (!session.arena || !session.navigator) return false;
    ThreadSafe guard(session.WorldLock());
    IoModeScope mode(session, scenario ? Session::IoMode::ReadingScenario : Session::IoMode::ReadingOrSaving);
    session.header.SetScenarioFlag(scenario ? 1 : 0);
    if (!session.header.Write(w)) return false;
    if (!scenario) {
        w.u16(session.realismLevel);
        w.u16(XOAssistance());
        w.u8(CurrentSymbolSet());
    }
    if (!session.map || !session.map->Write(w)) return false;
    WriteWeatherSection(session.weather, w);
    if (!session.arena->Write(w)) return false;
    if (!session.navigator->Write(w)) return false;
    if (!scenario) {
        const std::string& notes = session.orderOfBattleNotes;
        w.u16(static_cast<std::uint16_t>(std::min(notes.size(), kMaxNotes)));
        w.bytes(std::string_view(notes).substr(0, kMaxNotes));
    }
    InterfaceLayout layout;
    layout.sideWindow = session.sideWindowPlacement;
    layout.mapWindows = session.hostedMapWindows;  // written only while no map is on screen
    if (const OrderOfBattle_Window* oob = OrderOfBattle_Window::Current()) layout.orderOfBattle = oob->Placement();
    layout.formationWindows = session.hosted ? session.hostedFormationWindows : OpenFormWindows();
    TakeMessageLogRecord(layout);
    TakeStatusBarRecord(layout);
    return SaveInterfaceSection(w, layout) && w.ok();
}

namespace {
// Sections 1 to 8 into the session; what reaches beyond it is left in `settings`.
bool ReadSections(Session& session, ByteReader& r, const std::string& mapDir, std::string& error,
                  ProgramWideSettings& settings)
{
    if (!session.arena || !session.navigator) return Fail(error, "Failed to load Arena!");
    ThreadSafe guard(session.WorldLock());
    session.gis.reset();
    PostGameMessage("Loading Scenario Info...");
    std::string notes;
    const bool headerRead = session.header.Read(r, error, notes);
    PostHeaderNotes(notes);
    if (!headerRead) return false;
    const FormatVersion version = session.header.GetFileVersion();
    session.fileVersion = version;
    const bool saved = session.header.IsSavedGame();
    IoModeScope mode(session, saved ? Session::IoMode::ReadingOrSaving : Session::IoMode::ReadingScenario);
    if (saved) {
        const std::uint16_t realism = r.u16();
        const std::uint16_t xo = r.u16();
        const std::uint8_t symbols = r.u8();
        if (!r.ok()) return Fail(error, "Failed to load Scenario Info!");
        session.realismLevel = realism;
        settings.saved = true;
        settings.xo = xo;
        settings.symbols = symbols;
    }
    PostGameMessage("Loading Map...");
    session.map = std::make_unique<Map>();
    if (!Create_Map(*session.map, r, mapDir) || !r.ok()) return Fail(error, "Failed to load Map!");
    PostGameMessage("Loading Weather...");
    InstallWeatherGrid();
    if (!ReadWeatherSection(session.weather, r, version) || !r.ok()) {
        session.weather = WeatherHolder{};  // a grid cut short is not kept
        return Fail(error, "Failed to load Weather!");
    }
    PostGameMessage("Loading Arena...");
    std::uint16_t stored = 0;
    if (!session.arena->Read(r, version, stored) || !r.ok()) return Fail(error, "Failed to load Arena!");
    ValidateAircraftLoadouts(session.arena->Units());
    TankerEvent::BindLoaded(*session.arena);
    ScheduleAlarmEvent();
    PostGameMessage("Loading Navigator...");
    if (!session.navigator->Read(r)) return Fail(error, "Failed to load Navigator!");
    if (saved) {
        const std::uint16_t length = r.u16();
        if (length > kMaxNotes) r.Fail("Order of Battle notes too long");
        const std::string_view text = r.bytes(length);
        if (!r.ok()) return Fail(error, "Failed to load Order of Battle notes!");
        session.orderOfBattleNotes = std::string(text.substr(0, text.find('\0')));
    }
    PostGameMessage("Loading Interface...");
    // Older files keep the message log's width and height in pixels.
    const bool widthScaled = !(version < FormatVersion(3, 7, 2, 19));
    if (!LoadInterfaceSection(r, settings.layout, widthScaled) || !r.ok()) return Fail(error, "Failed to load Interface!");
    session.sideWindowPlacement = settings.layout.sideWindow;
    if (Program().gisOverlayMode) {
        PostGameMessage("Setting up GIS Manager...");
        session.CreateGISManager();
    }
    return true;
}

void ApplyProgramWide(Session& session, ProgramWideSettings& settings)
{
    if (settings.saved) {
        SetXOAssistance(settings.xo);
        SelectSymbolSet(settings.symbols);
    }
    if (settings.layout.orderOfBattle) OpenOrderOfBattleWindow(&*settings.layout.orderOfBattle);
    OpenFormWindows() = std::move(settings.layout.formationWindows);
    ApplyInterfaceLayoutWindows(settings.layout);
    PostGameMessage("Done Loading Scenario.");
    LogUserOptions();
    if (!settings.replayBase) LogDifficultySettings(session);
}
}  // namespace

namespace {
/// Closes the game in play once a new file was read beside it. Its windows close and its log empties,
/// but the lines the read posted since the mark ("Loading ...") belong to the new game and stay.
void CloseSessionKeepingLoadLines(std::uint64_t logMark)
{
    if (!CurrentSession()) return;
    const std::string loading = MessageLinesSince(logMark);
    CloseCurrentSession();
    RestoreMessageLines(loading);
}

// While a recording is opened beside the game in play, its base file's program-wide settings wait here
// until the whole recording was accepted.
ProgramWideSettings* g_deferredSettings = nullptr;
}  // namespace

bool ReadGameFile(Session& session, ByteReader& r, const std::string& mapDir, std::string& error, InterfaceLayout* layout)
{
    ProgramStateSnapshot before;
    ProgramWideSettings settings;
    settings.replayBase = session.readingReplayBase;
    if (!ReadSections(session, r, mapDir, error, settings)) {
        before.Restore();
        return false;
    }
    if (g_deferredSettings) {
        *g_deferredSettings = std::move(settings);
        return true;
    }
    ApplyProgramWide(session, settings);
    if (layout) *layout = std::move(settings.layout);
    return true;
}

std::string DifficultySettingsText(const Session& session)
{
    const std::uint16_t realism = session.realismLevel;
    std::string text;
    const auto line = [&text](const char* s) { (text += s) += '\n'; };
    if (realism == 0) line("Difficulty Setting: Full Realism");
    if (realism & 0x1) line("Difficulty Setting: Automatic Datalinks");
    if (realism & 0x2) line("Difficulty Setting: Instant Side Identification");
    if (realism & 0x4) line("Difficulty Setting: Instant Identification");
    if (realism & 0x8) line("Difficulty Setting: Instant Detection");
    if (realism & 0x100) line("Difficulty Setting: Real-Time Enforced");
    line(session.aircraftLogistics ? "Difficulty Setting: Aircraft Logistics Enforced"
                                   : "Difficulty Setting: Aircraft Logistics Unenforced");
    const MissionRules& m = GetMissionRules();
    if (m.redundantStrikes) line("Mission Setting: Redundant Strikes Enabled");
    if (m.strikePersistentProsecute) line("Mission Setting: Strike Persistent Prosecute (Deprecated)");
    if (m.patrolRestricted) line("Mission Setting: Restricted Patrols Enabled");
    if (m.reconTypeRestricted) line("Mission Setting: Restricted Recon By Type Enabled");
    if (m.aggressiveTransit) line("Mission Setting: Aggressive transit missions");
    if (m.aggressivePatrol) line("Mission Setting: Aggressive patrol missions");
    if (m.weaponsFreeBefore370) line("Mission Default: Old ( before 3.7.0) missions set to Weapons Free!");
    if (m.noSubSpeedResumption) line("General Setting: Subs not to resume speed on plot");
    if (m.alternateBombRange) line("General Setting: Alternate bomb range calculations enabled");
    return text;
}

void LogDifficultySettings(const Session& session) { PostGameMessage(DifficultySettingsText(session)); }

namespace {
// The maps draw no units or zones while a file is read into a session that may be made current before
// it is whole; the flag goes off on every way out.
struct ScenarioLoadingFlag {
    ScenarioLoadingFlag() { SetScenarioLoading(true); }
    ~ScenarioLoadingFlag() { SetScenarioLoading(false); }
    ScenarioLoadingFlag(const ScenarioLoadingFlag&) = delete;
    ScenarioLoadingFlag& operator=(const ScenarioLoadingFlag&) = delete;
    void End() { SetScenarioLoading(false); }
};
}  // namespace

bool LoadScenarioFile(const std::string& path)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    if (!in) {
        ReportError("Cannot open " + path);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScenarioLoadingFlag loading;
    // The whole file is read into a new session beside the game in play, which is closed only once
    // the file was accepted: a refused file leaves that game as it was.
    Session* previous = CurrentSession();
    const std::uint64_t logMark = MessageLogMark();
    auto* s = new Session;
    SetCurrentSession(s);
    s->arena->StartVictoryTimer();
    s->filePath = path;
    // A new recording names this file (written at game time 0). An automatic run is for its output:
    // one that cannot be recorded fails at once rather than running with the recording dropped.
    if (!WriteVcrHeader(*s, path) && s->replayRecording && !s->replayPath.empty() && GetSessionSettings().autoRun) {
        ReportError("Cannot write the recording " + s->replayPath);
        SetCurrentSession(nullptr);
        delete s;
        SetCurrentSession(previous);
        return false;
    }
    ByteReader r(bytes);
    std::string error;
    ProgramStateSnapshot before;
    ProgramWideSettings settings;
    if (!ReadSections(*s, r, MapFolderFor(path), error, settings)) {
        SetCurrentSession(nullptr);
        delete s;
        before.Restore();
        SetCurrentSession(previous);
        ReportError(r.ok() ? error : error + " (" + r.Error() + ")");
        return false;
    }
    SetCurrentSession(previous);
    CloseSessionKeepingLoadLines(logMark);
    SetCurrentSession(s);
    g_currentPath = path;
    ApplyProgramWide(*s, settings);
    s->arena->BindChangeTracking(s->replayRecording ? 1 : 0);
    s->state = Session::kStateLoaded;
    InstallGameFileSaver();
    loading.End();
    OpenLoadedGameWindows(settings.layout);
    return true;
}

void OpenLoadedGameWindows(const InterfaceLayout& layout)
{
    OpenGameWindows();
    ApplyMapWindowRecords(layout);
    OpenFormationWindowsOfRecords();
    ApplyWindowSchemeAfterLoad();
    BringFrontWindowForward(layout);
}

bool LoadHostedGame(Session& s, const std::string& path, std::string& error)
{
    std::ifstream in(plat::ToNativePath(path), std::ios::binary);
    if (!in) {
        error = "Cannot open " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    s.arena->StartVictoryTimer();
    s.filePath = path;
    WriteVcrHeader(s, path);
    ByteReader r(bytes);
    ProgramStateSnapshot before;
    ProgramWideSettings settings;
    if (!ReadSections(s, r, MapFolderFor(path), error, settings)) {
        before.Restore();
        if (!r.ok()) error += " (" + r.Error() + ")";
        return false;
    }
    s.hostedMapWindows = std::move(settings.layout.mapWindows);
    s.hostedFormationWindows = std::move(settings.layout.formationWindows);
    s.hosted = true;
    s.arena->BindChangeTracking(s.replayRecording ? 1 : 0);
    s.state = Session::kStateLoaded;
    return true;
}

bool LoadScenarioOrReplay(const std::string& path)
{
    const std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    if (strcasecmp(extension.c_str(), ".VCR") != 0) return LoadScenarioFile(path);
    // Like a game file, the recording (its base file and the frames up to its start) is read into a new
    // session beside the game in play; the base file's windows and settings wait until it was accepted.
    Session* previous = CurrentSession();
    ProgramStateSnapshot before;
    ProgramWideSettings settings;
    ScenarioLoadingFlag loading;
    const std::uint64_t logMark = MessageLogMark();
    auto* s = new Session;
    SetCurrentSession(s);
    s->arena->StartVictoryTimer();
    std::string error;
    g_deferredSettings = &settings;
    const bool opened = s->OpenReplay(path, error);
    g_deferredSettings = nullptr;
    if (!opened) {
        SetCurrentSession(nullptr);
        delete s;
        before.Restore();
        SetCurrentSession(previous);
        ReportError(error);
        return false;
    }
    SetCurrentSession(previous);
    CloseSessionKeepingLoadLines(logMark);
    SetCurrentSession(s);
    g_currentPath = path;
    ApplyProgramWide(*s, settings);
    // Nobody watches an automatic run: the replay plays through at once and ends the run.
    if (GetSessionSettings().autoRun) s->playbackMode = Session::PlaybackMode::Fast;
    loading.End();
    OpenGameWindows();
    OpenPlaybackControls();
    BringFrontWindowForward(settings.layout);
    // Whose picture the maps show: the viewer may watch any side's networks, or all of them. In front
    // of the window the file left in front (the message log, which it stands over).
    OpenSideWindow();
    return true;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

namespace {
/// For its lifetime the side manager's current side is the one player side; the flags come back after.
class CurrentSidePlays {
public:
    explicit CurrentSidePlays(SideManager& sides) : m_sides(sides)
    {
        for (Side* side = sides.Sides().First(); side; side = SideList::Next(side)) {
            m_flags.emplace_back(side->GetId(), side->playerFlag.Get());
            // Raw: the write is no change of the world's.
            side->playerFlag.SetRaw(side->GetId() == sides.CurrentSide() ? 1 : 0);
        }
    }
    ~CurrentSidePlays()
    {
        for (const auto& [id, flag] : m_flags)
            if (Side* side = m_sides.Find(id)) side->playerFlag.SetRaw(flag);
    }
    CurrentSidePlays(const CurrentSidePlays&) = delete;
    CurrentSidePlays& operator=(const CurrentSidePlays&) = delete;

private:
    SideManager& m_sides;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> m_flags;
};
}  // namespace

std::string SavedGameName(const std::string& path)
{
    // Only a dot in the last path component starts an extension.
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot) + ".SAV";
    return path;
}

namespace {
const GameFileVariant* g_variant = &GameGameFiles();
}

const GameFileVariant& GameGameFiles()
{
    static const GameFileVariant game{SavedGameName, [](const std::string&) { return false; }, false};
    return game;
}

void SelectGameFileVariant(const GameFileVariant& variant) { g_variant = &variant; }
const GameFileVariant& GameFileVariantInUse() { return *g_variant; }

bool SaveGameFile(const std::string& path)
{
    Session* s = CurrentSession();
    if (!s || !s->arena) return false;
    const std::string target = g_variant->targetName(path);
    const bool scenario = g_variant->isScenario(target);
    ByteWriter w;
    bool written = false;
    if (!scenario && g_variant->currentSidePlaysSavedGames) {
        CurrentSidePlays plays(s->arena->Sides());
        written = WriteGameFile(*s, w, scenario);
    } else {
        written = WriteGameFile(*s, w, scenario);
    }
    if (!written) {
        ReportError("Scenario not saved: the game could not be written");
        return false;
    }
    if (!WriteFileReplacing(plat::ToNativePath(target), w.Data())) {
        ReportError("File Stream did not open!  Scenario not saved!");
        return false;
    }
    return true;
}

bool SaveCurrentGame(const std::string& path)
{
    if (!SaveGameFile(path)) return false;
    Session* s = CurrentSession();
    g_currentPath = g_variant->targetName(path);
    s->filePath = g_currentPath;
    WriteVcrHeader(*s, g_currentPath);
    return true;
}

void InstallGameFileSaver() { SetSaveGameWriter(SaveGameFile); }

void SetAutosaveEnabled(bool on) { Program().autosaveEnabled = on; }
bool AutosaveEnabled() { return Program().autosaveEnabled; }

void CountAutosaveSecond(Session& session)
{
    if (!IsMapLoaded() || !AutosaveEnabled()) return;
    if (++session.autosaveCounter < 10) return;
    session.autosaveCounter = 0;
    if (!session.autosavePath.empty()) SaveGameFile(session.autosavePath);
}

const std::string& CurrentScenarioPath() { return g_currentPath; }
void SetMapFolder(const std::string& folder) { g_mapFolder = folder; }
std::string MapFolderForFolder(const std::string& scenarioFolder)
{
    if (!g_mapFolder.empty()) return g_mapFolder;
    if (!Game().mapDir.empty()) return Game().mapDir;
    return scenarioFolder;
}
std::string MapFolderFor(const std::string& path) { return MapFolderForFolder(FolderOf(path)); }

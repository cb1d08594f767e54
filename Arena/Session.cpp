/*
 * Builds, steps and tears down one game session. NewSession makes the object current before
 * starting its victory timer; Cycle then ticks the world or plays the replay, and updates the
 * weather. Ending takes two stages: Cycle sees `closing` and CloseWorld drops the world and raises
 * SessionCloseCount, then CloseCurrentSession deletes the session, whose destructor clears that
 * count.
 */
#include "Arena/Session.h"
#include "Arena/SessionNames.h"

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ReplayFrameSource.h"
#include "Arena/SessionSettings.h"
#include "Map/GISManager.h"
#include "common/DiagnosticHandlers.h"
#include "common/fixpath.h"
#include "gameui/FormWindowState.h"
#include "gameui/MapWindowRecord.h"
#include "gameui/ResetScenarioUI.h"
#include "navigation/Navigator.h"
#include "zephlib/IPublisher.h"

namespace {
constexpr std::size_t kMaxAutosaveName = 31;

std::string OutputFolder(const SessionSettings& settings)
{
    // Either slash counts as a terminator, so "out" becomes "out/". An empty setting stays empty,
    // which leaves the file names relative to the working folder.
    std::string folder = settings.autoRun ? settings.autoRunOutputDir : settings.scenarioDir;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// An output path the session names; a name that does not fit is reported, not cut.
std::string Numbered(const std::string& base, const std::string& suffix)
{
    // On failure the caller stores the empty path returned here; for a recording, that makes the
    // replay writer refuse every header and frame.
    std::string path;
    if (!MakeNumberedFileName(base, suffix, 3, path)) {
        ReportError("No free output file name for " + base + "NNN" + suffix + " (path too long or every number taken)");
        return {};
    }
    return path;
}
}  // namespace

std::atomic<std::uint32_t>& SessionCloseCount()
{
    static std::atomic<std::uint32_t> count{0};
    return count;
}

std::string FileNameSafe(const std::string& text)
{
    // Each refused byte becomes one '_', so the length never changes: "A/B" gives "A_B", ".."
    // gives "__", and an empty name stays empty.
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == ' ' ||
                        c == '_' || c == '-' || c == '.' || c == '(' || c == ')';
        out += ok ? c : '_';
    }
    // A name of dots alone would climb folders.
    if (out.find_first_not_of('.') == std::string::npos) out = std::string(out.size(), '_');
    return out;
}

Session::Session()
{
    const SessionSettings& settings = GetSessionSettings();
    m_publisher = IPublisher::Create("PublishOrvanelEvents");
    realismLevel.SetRaw(settings.realismLevel);
    aircraftLogistics.SetRaw(settings.aircraftLogistics ? 1 : 0);
    name.SetRaw(settings.defaultSessionName);
    replayRecording = settings.replayRecording ? 1 : 0;
    // The name and replayRecording must be set before this call, since both decide which paths are
    // made.
    NameOutputFiles();
    // The map stays null until a map section is read: CurrentMap() answers none until then.
    navigator = std::make_unique<Navigator>();
    // The world is built last because it is handed this session: the settings, paths and navigator
    // are in place by now.
    arena = std::make_unique<Arena>(*this);
}

Session::~Session()
{
    playback.reset();
    arena.reset();  // before the other members: the world's units and events still look at the session
    navigator.reset();
    weather.weather.reset();
    gis.reset();
    SessionCloseCount() = 0;
}

void Session::CreateGISManager()
{
    gis.reset();
    // The manager receives a plain pointer to the map, null when no map section has been read; the
    // session keeps ownership.
    gis = std::make_unique<GISManager>(filePath, map.get());
    gis->Load();
}

void Session::DrawGIS(const XYRect& area)
{
    if (gis) gis->DrawAll(area);
}

namespace {
void NamePaths(Session& s)
{
    const SessionSettings& settings = GetSessionSettings();
    const std::string folder = OutputFolder(settings);
    const std::string safe = FileNameSafe(s.name.Get());
    // When recording is off, replayPath keeps its earlier value; nothing clears it here. The sonar
    // path below behaves the same way.
    if (s.replayRecording) s.replayPath = Numbered(folder + safe + ".", ".VCR");
    // The limit of 31 applies to the session name alone; folder, number and suffix are added to
    // it.
    s.autosavePath = Numbered(folder + safe.substr(0, kMaxAutosaveName) + ".", "-AUTO.SAV");
    if (settings.sonarLogMode != 0) s.sonarLogPath = Numbered(folder + safe + ".", "-SonarLog.txt");
}
}  // namespace

void Session::NameOutputFiles() { NamePaths(*this); }

void NameSessionOutputFiles(Session& session, const std::string& name)
{
    session.name.SetRaw(name);
    NamePaths(session);
}

void Session::Cycle() { Cycle(Arena::MonotonicMs()); }

void Session::Cycle(std::uint32_t now_ms)
{
    if (!closing) {
        if (arena) {
            if (replayPlayback) {
                PlayReplay(now_ms);
            } else {
                arena->Tick(now_ms);
                // Counts world ticks only; replay passes do not raise it.
                ++cycle;
            }
        }
        if (weather.weather) {
            weather.weather->Update(weather.updateDue);
            // Cleared after the update has received it, so one alarm is passed on once.
            weather.updateDue = 0;
        }
    }
    // Tested again after the step, so a tick that sets `closing` loses its world in the same pass.
    if (CurrentSession() == this && closing) CloseWorld();
}

void Session::CloseWorld()
{
    // Later passes may come here again while `closing` stays set; without a world they do nothing,
    // so the count rises once for each world.
    if (!arena) return;
    // The weapon-status log goes with an open after-action log, while the sides still hold the tally.
    if (!afterActionLogPath.empty() && CurrentSession() == this) {
        std::string failure;
        if (!WriteWeaponStatusLog(&failure)) ReportError(failure);
    }
    ++SessionCloseCount();
    arena.reset();
}

int NewSession()
{
    // The old session goes before the new one is built: its destructor zeroes the close count,
    // which would otherwise still ask for a session to be removed.
    if (CurrentSession()) CloseCurrentSession();
    auto* s = new Session;
    SetCurrentSession(s);
    s->arena->StartVictoryTimer();
    return 0;
}

void CloseCurrentSession()
{
    Session* s = CurrentSession();
    if (!s) return;
    ResetScenarioUI();
    // Cleared before the delete, so code run during teardown finds no current session instead of
    // one half destroyed.
    SetCurrentSession(nullptr);
    delete s;
}

bool IsMapLoaded()
{
    const Session* s = CurrentSession();
    return s && s->map && s->map->HasBoundary();
}

// Whole games through the game's one loading entry point, LoadScenarioOrReplay, with the game's own
// unit classes and hooks and the sample database. Byte 0 (modulo 3) names the file: a scenario (.SCN), a
// saved game (.SAV) or a recording (.VCR, over the sample scenario beside it). The promises checked: a
// refused file is reported and leaves the game in play and the program-wide settings (XO assistance,
// symbol set, world id sets, dial) as they were; an accepted game file runs with its clock moving, what
// it saves loads again and saves the same bytes, and a recording made of it plays to its end and back;
// an accepted recording plays both ways.
#include <filesystem>
#include <fstream>
#include <memory>

#include "FuzzTarget.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Event/MessageEvents.h"
#include "common/DiagnosticHandlers.h"
#include "common/WorldIdSets.h"
#include "common/GameErrors.h"
#include "gameui/SymbolSets.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/SampleWorld.h"

namespace {

enum Kind : char { kScenario, kSaved, kRecording, kKinds };
const char* const kNames[] = {"Input.SCN", "Input.SAV", "Input.VCR"};

struct Fixture {
    std::string folder;
    std::string scenario;  // the sample scenario's path
};

int g_errors = 0;

const Fixture& Prepare()
{
    static const Fixture fixture = [] {
        SetErrorHandler([](const std::string&) { ++g_errors; });
        SetGameMessageListener([](const std::string&) {});
        SetRepeatableRun(true);
        Fixture f;
        f.folder = FuzzFolder() + "/game/";
        std::error_code ec;
        std::filesystem::create_directories(f.folder, ec);
        std::string error;
        f.scenario = sample::WriteSampleScenario(f.folder, sample::DefaultMapDataFolder(), error);
        // The game's own start: the sample database, every unit class and the aircraft and weapon models.
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        return f;
    }();
    return fixture;
}

/// What a refused file must leave as it was.
struct ProgramState {
    Session* session;
    std::uint16_t xo;
    int symbols;
    std::uint16_t dial;
    std::uint8_t stopped;
    std::string idSets;

    static ProgramState Now()
    {
        ByteWriter w;
        TheWorldIdSets().Write(w);
        return {CurrentSession(), XOAssistance(), CurrentSymbolSet(), TimeCompression().dialValue, TimeCompression().stopped,
                w.Data()};
    }
    bool operator==(const ProgramState&) const = default;
};

std::string SaveBytes(const Fixture& f, const std::string& name)
{
    const std::string path = f.folder + name;
    return SaveGame(path) ? FuzzReadFile(path) : std::string();
}

/// A game in play for the input to replace: the sample scenario.
void GameInPlay(const Fixture& f)
{
    Session* s = CurrentSession();
    if (s && s->arena && s->state == Session::kStateLoaded && !s->replayPlayback) return;
    LoadScenarioOrReplay(f.scenario);
}

/// Runs the current game with the clock going for up to `passes` main-loop passes or until the game
/// time reached `until`; false when the game ended meanwhile.
bool RunGame(Session& s, int passes, std::uint32_t until, std::uint16_t compression)
{
    s.arena->SetTimeCompression(compression);
    static std::uint32_t now = 1000;
    for (int i = 0; i < passes && CurrentSession() == &s && s.arena && s.arena->GameTime() < until; ++i) s.Cycle(now += 1000);
    return CurrentSession() == &s && s.arena;
}

/// The saved game at `path` loaded with recording on and run a little; the recording it made opens
/// and plays both ways, ending at the game time of its last frame.
void RecordingOfAGamePlaysBothWays(const Fixture& f, const std::string& path)
{
    const SessionSettings plain = GetSessionSettings();
    SessionSettings recording = plain;
    recording.replayRecording = true;
    recording.scenarioDir = f.folder;
    SetSessionSettings(recording);
    const bool loaded = LoadScenarioOrReplay(path);
    SetSessionSettings(plain);
    FuzzCheck(loaded, "a saved game loads with recording on");
    Session& s = *CurrentSession();
    const std::string vcr = s.replayPath;
    std::uint32_t lastFrameTime = 0;
    std::string lastFrame;
    const int passes = 64 + 8 * static_cast<int>(s.arena->Units().Count());
    s.arena->SetTimeCompression(15);
    const std::uint32_t start = s.arena->GameTime();
    static std::uint32_t now = 1000;
    for (int i = 0; i < passes && CurrentSession() == &s && s.arena && s.arena->GameTime() < start + 60; ++i) {
        s.Cycle(now += 1000);
        if (CurrentSession() == &s && s.arena && s.arena->LastChangeFrame() != lastFrame) {
            lastFrame = s.arena->LastChangeFrame();
            lastFrameTime = s.arena->GameTime();
        }
    }
    if (CurrentSession() != &s || !s.arena || lastFrame.empty()) {
        std::filesystem::remove(vcr);
        return;  // the game ended, or its clock never moved
    }
    const bool opened = LoadScenarioOrReplay(vcr);
    FuzzCheck(opened, "the recording of a game opens");
    Session& r = *CurrentSession();
    int frames = 0;
    while (frames < 10000 && r.StepReplay(true)) ++frames;
    FuzzCheck(r.PlaybackError().empty() && frames > 0, "a recording the game made plays to its end");
    FuzzCheck(r.arena->GameTime() == lastFrameTime, "the end of the recording is the game's last frame");
    while (frames > 0 && r.StepReplay(false)) --frames;
    FuzzCheck(frames == 0 && r.PlaybackError().empty(), "and back to its start");
    std::filesystem::remove(vcr);
}

/// The sample world grown with a group holding a group, a path point with an order event, a contact and
/// a queued event, run ten minutes (contacts and missions move), saved by the game's writer.
std::string RichSavedGame(const Fixture& f)
{
    if (!LoadScenarioOrReplay(f.scenario)) return {};
    Session& s = *CurrentSession();
    Arena& w = *s.arena;
    auto g = std::make_unique<Group>();
    g->SetId(40);
    g->SetGroupId(40);
    g->sideId = sample::kBlue;
    Group& outer = *static_cast<Group*>(w.Units().Insert(std::move(g)));
    outer.AddMember(sample::kSurfaceGroup, nullptr);
    if (Unit* sub = w.Units().Find(sample::kSubmarine)) {
        auto* p = new PathPoint();
        p->SetLocation(sub->location);
        p->events.Append(new StaffNoteEvent(0, 0));
        sub->path.Append(p);
    }
    if (Network* n = w.Networks().Find(sample::kBlueNetwork)) {
        auto c = std::make_unique<Contact>();
        c->SetId(3);
        n->Contacts().Insert(std::move(c));
    }
    w.Events().Schedule(new StaffNoteEvent(0, 900), false);
    if (!RunGame(s, 20000, 600, 15)) return {};
    return SaveBytes(f, "Rich.SAV");
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const Fixture& f = Prepare();
    if (f.scenario.empty()) return 0;
    const int kind = (data[0] & 0x7F) % kKinds;
    const std::string path = FuzzWriteFile(std::string("game/") + kNames[kind], FuzzBytes(data + 1, size - 1));
    GameInPlay(f);
    const ProgramState before = ProgramState::Now();
    const int errors = g_errors;
    if (!LoadScenarioOrReplay(path)) {
        FuzzCheck(g_errors > errors, "a refused file is reported");
        FuzzCheck(ProgramState::Now() == before, "a refused file changes nothing");
        return 0;
    }
    Session* s = CurrentSession();
    FuzzCheck(s && s->arena, "an accepted file leaves a world");
    if (kind == kRecording) {
        // A damaged frame pauses playback with its reason; nothing else may go wrong either way.
        for (int i = 0; i < 400 && s->StepReplay(true); ++i) {}
        for (int i = 0; i < 400 && s->StepReplay(false); ++i) {}
        return 0;
    }
    // A few ticks with the clock going.
    s->arena->SetTimeCompression(1);
    const std::uint32_t start = s->arena->GameTime();
    std::uint32_t now = 1000;
    // Movement takes one unit per pass: a file of many units needs as many passes per tick.
    const int passes = 64 + 4 * static_cast<int>(s->arena->Units().Count());
    for (int i = 0; i < passes && CurrentSession() == s && s->arena && s->arena->GameTime() == start; ++i) s->Cycle(now += 1000);
    if (CurrentSession() != s || !s->arena) return 0;  // the game ended
    // The file's own queue may stop the clock (a compression or freeze event): then it rightly stands.
    if (s->arena->GetTimeCompression() != 0) FuzzCheck(s->arena->GameTime() != start, "the clock moves");
    // Saved, it loads again; a second round gives the same bytes.
    const std::string first = SaveBytes(f, "Round1.SAV");
    FuzzCheck(!first.empty(), "an accepted game saves");
    FuzzCheck(LoadScenarioOrReplay(f.folder + "Round1.SAV"), "what the game saved loads again");
    const std::string second = SaveBytes(f, "Round2.SAV");
    FuzzCheck(LoadScenarioOrReplay(f.folder + "Round2.SAV"), "the second round loads");
    const std::string third = SaveBytes(f, "Round3.SAV");
    FuzzCheck(second == third, "load then save gives the same bytes");
    RecordingOfAGamePlaysBothWays(f, f.folder + "Round2.SAV");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const Fixture& f = Prepare();
    std::vector<FuzzSeed> seeds;
    const std::string scenario = FuzzReadFile(f.scenario);
    seeds.push_back({"scenario", std::string(1, kScenario) + scenario});
    if (LoadScenarioOrReplay(f.scenario)) seeds.push_back({"saved-game", std::string(1, kSaved) + SaveBytes(f, "Plain.SAV")});
    if (const std::string rich = RichSavedGame(f); !rich.empty()) seeds.push_back({"saved-game-groups", std::string(1, kSaved) + rich});
    // A recording of the sample played two minutes, naming the scenario beside it.
    SessionSettings settings;
    settings.replayRecording = true;
    settings.scenarioDir = f.folder;
    SetSessionSettings(settings);
    if (LoadScenarioOrReplay(f.scenario)) {
        Session& s = *CurrentSession();
        RunGame(s, 20000, 120, 15);
        const std::string vcr = FuzzReadFile(s.replayPath);
        NewSession();
        if (!vcr.empty()) seeds.push_back({"recording", std::string(1, kRecording) + vcr});
    }
    SetSessionSettings(SessionSettings{});
    return seeds;
}

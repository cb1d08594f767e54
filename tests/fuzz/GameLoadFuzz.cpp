// Whole games through the game's one loading entry point, LoadScenarioOrReplay. Byte 0 (modulo 3)
// names the file: a scenario (.SCN), a saved game (.SAV) or a recording (.VCR, over the fixture scenario
// beside it). The promises checked: a refused file is reported and leaves the game in play and the
// program-wide settings (XO assistance, symbol set, world id sets, dial) as they were; an accepted game
// file runs with its clock moving, and what it saves loads again and saves the same bytes.
#include <filesystem>
#include <fstream>
#include <memory>

#include "FuzzTarget.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Group.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SaveGame.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "Event/MessageEvents.h"
#include "common/DiagnosticHandlers.h"
#include "common/WorldIdSets.h"
#include "gameui/GameErrors.h"
#include "gameui/SymbolSets.h"
#include "gameui/XOAssistance.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "support/ScenarioFixture.h"
#include "support/TestUnit.h"

namespace {

enum Kind : char { kScenario, kSaved, kRecording, kKinds };
const char* const kNames[] = {"Input.SCN", "Input.SAV", "Input.VCR"};

struct Fixture {
    std::string folder;
    std::string scenario;  // the fixture scenario's path
};

int g_errors = 0;

const Fixture& Prepare()
{
    static const Fixture fixture = [] {
        SetErrorHandler([](const std::string&) { ++g_errors; });
        SetGameMessageListener([](const std::string&) {});
        testunit::RegisterTestUnits();
        SetRepeatableRun(true);
        Fixture f;
        f.folder = FuzzFolder() + "/game/";
        std::error_code ec;
        std::filesystem::create_directories(f.folder, ec);
        f.scenario = WriteFixtureScenario(f.folder);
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
    std::string idSets;

    static ProgramState Now()
    {
        ByteWriter w;
        TheWorldIdSets().Write(w);
        return {CurrentSession(), XOAssistance(), CurrentSymbolSet(), TimeCompression().dialValue, w.Data()};
    }
    bool operator==(const ProgramState&) const = default;
};

std::string SaveBytes(const Fixture& f, const std::string& name)
{
    const std::string path = f.folder + name;
    return SaveGame(path) ? FuzzReadFile(path) : std::string();
}

/// A game in play for the input to replace: the fixture scenario.
void GameInPlay(const Fixture& f)
{
    Session* s = CurrentSession();
    if (s && s->arena && s->state == Session::kStateLoaded && !s->replayPlayback) return;
    LoadScenarioOrReplay(f.scenario);
}

/// The fixture world grown with groups and their stations, a path point with an order event, contacts
/// and queued events, saved by the game's writer.
std::string RichSavedGame(const Fixture& f)
{
    if (!LoadScenarioOrReplay(f.scenario)) return {};
    Arena& w = *CurrentSession()->arena;
    auto g = std::make_unique<Group>();
    g->SetId(10);
    g->SetGroupId(10);
    g->sideId = 1;
    Group& group = *static_cast<Group*>(w.Units().Insert(std::move(g)));
    group.AddMember(1, nullptr);
    auto* p = new PathPoint();
    p->SetLocation(LatLonPoint{122880, 122880});
    p->events.Append(new StaffNoteEvent(0, 0));
    w.Units().Find(1)->path.Append(p);
    if (Network* n = w.Networks().Find(2)) {
        auto c = std::make_unique<Contact>();
        c->SetId(3);
        n->Contacts().Insert(std::move(c));
    }
    w.Events().Schedule(new StaffNoteEvent(0, 120), false);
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
        if (kind != kRecording) FuzzCheck(ProgramState::Now() == before, "a refused game file changes nothing");
        return 0;
    }
    Session* s = CurrentSession();
    FuzzCheck(s && s->arena, "an accepted file leaves a world");
    if (kind == kRecording) {
        for (int i = 0; i < 4; ++i) s->StepReplay(true);
        for (int i = 0; i < 2; ++i) s->StepReplay(false);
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
    // A recording of the fixture played a minute, naming the scenario beside it.
    SessionSettings settings;
    settings.autoRun = true;
    settings.autoRunOutputDir = f.folder;
    settings.replayRecording = true;
    SetSessionSettings(settings);
    if (LoadScenarioOrReplay(f.scenario)) {
        Session* s = CurrentSession();
        s->arena->SetTimeCompression(15);
        std::uint32_t now = 1000;
        for (int i = 0; i < 400 && s->arena && s->arena->GameTime() < 60; ++i) s->Cycle(now += 1000);
        const std::string vcr = FuzzReadFile(s->replayPath);
        NewSession();
        if (!vcr.empty()) seeds.push_back({"recording", std::string(1, kRecording) + vcr});
    }
    SetSessionSettings(SessionSettings{});
    return seeds;
}

// A two-player evening on the players' screens, in legs: the first leg starts the real server and the
// clients of Ann and Bob, each on a private X screen, and leaves them running for the next; each leg is
// a test of its own, run in order (tests/programs/CMakeLists.txt), and the last one ends the evening.
// They chat in the lobby and both read it; they begin the two-player battle and the clients send no
// order of their own; the hour runs out, both read their evaluations and are back in the lobby, and
// the hosted game kept its after-action log. A PNG per step under screens/client-windows/evening_*.
#include "programs/ClientScreens.h"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {

/// What the legs hand on: the screens, what runs on them and the port.
struct Evening {
    std::string serverScreen, annScreen, bobScreen;
    pid_t serverX = -1, annX = -1, bobX = -1, server = -1, ann = -1, bob = -1;
    std::uint16_t port = 0;

    static std::string Dir() { return std::filesystem::current_path().string() + "/evening/"; }
    bool Save() const
    {
        std::ofstream out(Dir() + "evening.txt", std::ios::trunc);
        out << serverScreen << ' ' << annScreen << ' ' << bobScreen << ' ' << serverX << ' ' << annX << ' ' << bobX << ' ' << server
            << ' ' << ann << ' ' << bob << ' ' << port << '\n';
        return static_cast<bool>(out);
    }
    bool Load()
    {
        std::ifstream in(Dir() + "evening.txt");
        in >> serverScreen >> annScreen >> bobScreen >> serverX >> annX >> bobX >> server >> ann >> bob >> port;
        return static_cast<bool>(in);
    }
    /// Everything a leg left running stops: only what is still the evening's (a pid of an evening long
    /// gone may be another program's by now).
    void Stop() const
    {
        for (const pid_t p : {server, ann, bob})
            if (Runs(p, {ORVANEL3_BINARY, ORVANEL3_SERVER_BINARY}, "")) kill(p, SIGKILL);
        const std::pair<pid_t, std::string> screens[] = {{serverX, serverScreen}, {annX, annScreen}, {bobX, bobScreen}};
        for (const auto& [p, screen] : screens)
            if (Serves(p, screen)) kill(p, SIGTERM);
    }
    /// Whether `pid` is the X server of `screen` (":N"): its lock file holds the server's pid.
    static bool Serves(pid_t pid, const std::string& screen)
    {
        if (pid <= 0 || screen.size() < 2) return false;
        std::ifstream in("/tmp/.X" + screen.substr(1) + "-lock");
        pid_t holder = -1;
        return static_cast<bool>(in >> holder) && holder == pid;
    }
    /// Whether `pid` runs one of `programs` (its command's first word ends so) with `argument` among its
    /// arguments (none asked when empty).
    static bool Runs(pid_t pid, std::initializer_list<std::string> programs, const std::string& argument)
    {
        if (pid <= 0) return false;
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        if (words.empty()) return false;
        const auto endsWith = [](const std::string& text, const std::string& end) {
            return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
        };
        bool program = false;
        for (const std::string& p : programs) program = program || endsWith(words[0], std::filesystem::path(p).filename().string());
        return program && (argument.empty() || std::find(words.begin() + 1, words.end(), argument) != words.end());
    }
};

class EveningLegs : public testing::Test {
protected:
    /// The evening the legs before left: false (and the reason) when there is none to take over.
    void TakeOver()
    {
        ASSERT_TRUE(evening.Load()) << "no evening to take over: run the legs in order from EveningLegs.Arrive";
        ann = std::make_unique<Player>("Ann", evening.annScreen, Evening::Dir() + "Ann/");
        bob = std::make_unique<Player>("Bob", evening.bobScreen, Evening::Dir() + "Bob/");
        for (Player* p : Both()) {
            p->shots = "client-windows/evening_";
            ASSERT_TRUE(p->Attach(p->name == "Ann" ? evening.ann : evening.bob)) << p->name << " is not there " << p->Log();
        }
    }
    std::vector<Player*> Both() { return {ann.get(), bob.get()}; }
    std::string ServerDir() const { return Evening::Dir() + "server/"; }
    std::string ServerLog() const { return ServerLogText(ServerDir()); }
    std::string SessionLog() const { return ReadFile(ServerDir() + "MPLOGS/Alpha.001-Hub.EVT"); }
    std::string States() const { return ServerDir() + "STATE/"; }
    /// The player says `text` on the lobby's chat line (typed again when a key was lost under load);
    /// true once `reader` shows it as the player's line.
    static bool SayInTheLobby(Player& p, const std::string& text, Player& reader)
    {
        const std::string heard = p.name + " (all) : " + text;
        for (int attempt = 0; attempt < 3; ++attempt) {
            p.ClickAt(320, 381);  // the chat line, under the chat list
            p.screen->Type(text);
            p.Keys({"Return"});
            if (reader.Has(heard, 15s)) return true;
        }
        return false;
    }
    Evening evening;
    std::unique_ptr<Player> ann, bob;
};

}  // namespace

// The server (with the two-player battle in its lobby) and Ann's and Bob's clients come up and meet in
// the lobby; all of them are left running for the next legs.
TEST_F(EveningLegs, Arrive)
{
    if (evening.Load()) evening.Stop();  // what an earlier evening left behind
    std::error_code ec;
    std::filesystem::remove_all(Evening::Dir(), ec);
    std::filesystem::create_directories(Evening::Dir() + "server/SCENARIO");
    // They end with this run of the legs at the latest, should the last leg never come.
    XvfbServer serverX("1024x768x24", XvfbServer::kOutlivesTest), annX("800x600x24", XvfbServer::kOutlivesTest),
        bobX("800x600x24", XvfbServer::kOutlivesTest);
    evening.serverScreen = serverX.Display();
    evening.annScreen = annX.Display();
    evening.bobScreen = bobX.Display();
    evening.serverX = serverX.Pid();
    evening.annX = annX.Pid();
    evening.bobX = bobX.Pid();
    for (XvfbServer* x : {&serverX, &annX, &bobX}) x->Keep();

    programdata::IniKeys keys;
    keys.videoWidth = 800;
    keys.videoHeight = 600;
    keys.extra = "ServerPort=0\nServerName=Hub\nMPLogging=ON\nMPLogDir=MPLOGS\nMPStateDir=STATE\n";
    ASSERT_TRUE(programdata::WriteProgramFolder(ServerDir(), keys));
    // The server keeps the hosted game's after-action log (the option's file only has to be there).
    std::filesystem::create_directories(ServerDir() + "options");
    std::ofstream(ServerDir() + "options/AALog.opt") << "on\n";
    std::string error;
    const std::string scenarios = ServerDir() + "SCENARIO/";
    ASSERT_FALSE(sample::WriteTwoPlayerScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
    ASSERT_TRUE(sample::WriteTwoPlayerBattleSet(scenarios));
    setenv("DISPLAY", evening.serverScreen.c_str(), 1);
    ProgramRun server(ServerDir(), {"-T"}, ORVANEL3_SERVER_BINARY);
    server.Keep();
    evening.server = server.Pid();
    evening.port = ServerListeningPort(ServerDir());
    ASSERT_TRUE(evening.Save());
    ASSERT_NE(evening.port, 0) << ServerLog();

    ann = std::make_unique<Player>("Ann", evening.annScreen, Evening::Dir() + "Ann/");
    bob = std::make_unique<Player>("Bob", evening.bobScreen, Evening::Dir() + "Bob/");
    for (Player* p : Both()) {
        std::filesystem::create_directories(p->folder.Dir());
        ASSERT_TRUE(p->Start(evening.port, "MPStateDir=STATE\n")) << p->name << p->Log();
        p->run->Keep();
        (p->name == "Ann" ? evening.ann : evening.bob) = p->run->Pid();
        ASSERT_TRUE(evening.Save());
    }
    for (Player* p : Both())
        ASSERT_TRUE(p->Has("Connected To Server : Hub as " + p->name)) << p->Shows("Connected To Server : Hub as " + p->name);
}

// In the lobby each reads the other's line, and the own one, in the lobby's chat list.
TEST_F(EveningLegs, LobbyChat)
{
    TakeOver();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(SayInTheLobby(*ann, "evening all", *bob)) << bob->Shows("Ann (all) : evening all", 1s);
    EXPECT_TRUE(ann->Has("Ann (all) : evening all", 10s)) << ann->Shows("Ann (all)", 1s);
    EXPECT_TRUE(SayInTheLobby(*bob, "evening Ann", *ann)) << ann->Shows("Bob (all) : evening Ann", 1s);
    ann->Shot("1_ann_lobby_chat");
    bob->Shot("1_bob_lobby_chat");
}

// They meet in Alpha: Ann creates it, Bob joins, she picks the two-player battle and gives Blue to
// herself and Red to Bob.
TEST_F(EveningLegs, TheyMeetInAlpha)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "2_", TwoPlayerBattle());
}

// Ann begins the game: both see the map, and the clients sent the server no order of their own at the
// start (only what a player orders goes).
TEST_F(EveningLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ann->Click("Begin Scenario", "", 1);
    WaitForTheGame(Both());
    if (HasFatalFailure()) return;
    ann->Shot("3_ann_map");
    bob->Shot("3_bob_map");
    ASSERT_TRUE(WaitFor([&] { return LastUpdate(States(), "Alpha") >= 2; }, 30s)) << ServerLog();
    std::string refused;
    std::istringstream log(SessionLog());
    for (std::string line; std::getline(log, line);)
        if (line.find(" refused") != std::string::npos) refused += line + "\n";
    EXPECT_TRUE(refused.empty()) << refused;
}

// Both ask for the top compression: the hour runs out and each reads an evaluation that does not say
// the game ended early.
TEST_F(EveningLegs, BothReadTheirEvaluations)
{
    TakeOver();
    if (HasFatalFailure()) return;
    for (Player* p : Both()) {
        StartTheClock(*p);
        AskTheTopCompression(*p);
    }
    constexpr const char* kResults = "End of Scenario Evaluation";
    for (Player* p : Both()) {
        // Alerts on the way hold the clock; each is answered.
        const auto deadline = std::chrono::steady_clock::now() + 50s;
        while (!p->Has(kResults, 2s) && std::chrono::steady_clock::now() < deadline) {
            p->AnswerStaffAlerts(1);
            p->ClickAt(150, 100);
            AskTheTopCompression(*p);
        }
        const std::string results = p->Shows(kResults, 5s);
        p->Shot("7_" + p->name + "_results");
        ASSERT_NE(results.find(kResults), std::string::npos) << p->name << results;
        EXPECT_EQ(results.find("Terminated Before Duration"), std::string::npos) << p->name << results;
    }
}

// From the evaluation End Scenario leads each back to the lobby, where Alpha is gone; the hosted game
// kept its after-action log.
TEST_F(EveningLegs, BothAreBackInTheLobby)
{
    TakeOver();
    if (HasFatalFailure()) return;
    constexpr const char* kResults = "End of Scenario Evaluation";
    for (Player* p : Both()) {
        // The windows over the evaluation first: each closed by its Continue.
        for (int closed = 0; closed < 6; ++closed) {
            p->Use();
            std::vector<TextLine> lines;
            p->screen->Text(p->screen->Whole(), ScreenDriver::Has(kResults), &lines, 5s);
            const auto [x, y] = ScreenDriver::Find(lines, "Continue");
            if (x < 0) break;
            p->screen->Click(x + 16, y, 600, 8);
            p->screen->Screen(ScreenDriver::Lacks("Continue"), 5s);
        }
        ASSERT_TRUE(p->Click("End Scenario", "Create Session")) << p->name << p->Shows("Create Session", 1s);
        const std::string lobby = p->Shows("Connected To Server : Hub as " + p->name);
        EXPECT_NE(lobby.find("Connected To Server : Hub as " + p->name), std::string::npos) << p->name << lobby;
        p->Shot("8_" + p->name + "_lobby_again");
    }
    for (Player* p : Both()) {
        p->Use();
        const std::string lobby = p->screen->Screen(ScreenDriver::Lacks("Alpha ("), 20s);
        EXPECT_EQ(lobby.find("Alpha ("), std::string::npos) << p->name << lobby;
    }
    // The hosted game kept its after-action log beside its scenario (what it holds is what happened:
    // the alerts its players were given, the combat).
    std::vector<std::string> logs;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ServerDir() + "SCENARIO/AALogs", ec))
        logs.push_back(e.path().filename().string());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "AALog_TwoPlayer.001.txt"), logs.end()) << logs.size() << " logs";
}

// The evening ends: both clients and the server close their windows and end, having reported nothing
// amiss; the screens go.
TEST_F(EveningLegs, GoodNight)
{
    TakeOver();
    if (!HasFatalFailure()) {
        for (Player* p : Both()) {
            p->Use();
            p->reader.SendDeleteWindow(p->window);
            EXPECT_TRUE(p->run->WaitGone(60s)) << p->name;
        }
        ProgramRun server(evening.server);
        setenv("DISPLAY", evening.serverScreen.c_str(), 1);
        XWindowReader reader;
        const unsigned long window = reader.FindWindow(kTitle, 800, 600, 30s);
        if (window != 0) reader.SendDeleteWindow(window);
        EXPECT_TRUE(server.WaitGone(60s));
        for (const std::string& folder : {ServerDir(), ann->folder.Dir(), bob->folder.Dir()}) {
            const std::string err = ReadFile(folder + "stderr.txt");
            EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << folder << err.substr(0, 4000);
        }
    }
    // Whatever the legs left stops, also after a failed leg; the readers leave their screens first (a
    // reader whose screen dies ends the test). The folders stay for a look when anything failed.
    ann.reset();
    bob.reset();
    evening.Stop();
    if (!HasFailure()) {
        std::error_code ec;
        std::filesystem::remove_all(Evening::Dir(), ec);
    }
}

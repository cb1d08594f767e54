#pragma once
// Players of the real server on screen: each client on its own private X screen, driven by xdotool and
// read back from its window; the server on one more. Shared by the client screen tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "annex/DatabaseSignature.h"
#include "common/ByteReader.h"
#include "programs/ProgramRun.h"
#include "programs/ServerLog.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace clientscreens {
using namespace std::chrono_literals;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
/// Fewer colours than this where the map goes: no map is drawn.
const int kMapColours = 6;
/// From the middle of the chat window's title down to the middle of its chat line, in pixels.
const int kChatLineBelowTitle = 90;
/// The Main Map of a client's game (window pixels): its tool bar's buttons, a spot of open sea east of the
/// islands that gives the map the keys, and the drawn map.
namespace mainmap {
const int kBarY = 53, kAttackX = 71, kPathX = 126, kSpeedX = 152;
const int kSeaX = 560, kSeaY = 90;
const int kLeft = 8, kTop = 66, kWidth = 620, kHeight = 250;
}  // namespace mainmap
/// The map's marks: the player's own units, and a contact of a hostile side (its diamond).
const Rgb kOwnMark{65, 227, 65}, kHostileMark{255, 65, 65};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

/// The highest k of the state files "<name>.<k>.SAV" in the folder (0 when there is none).
inline std::uint32_t LastUpdate(const std::string& folder, const std::string& name)
{
    std::uint32_t last = 0;
    std::error_code ec;
    const std::regex file(name + "\\.([0-9]+)\\.SAV");
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string n = e.path().filename().string();
        if (std::regex_match(n, m, file)) last = std::max<std::uint32_t>(last, static_cast<std::uint32_t>(std::stoul(m[1])));
    }
    return last;
}

/// Reads the server's and the clients' state files (and saved games) in this process, with its own
/// readers, while it lives: the unit classes and models are registered, the database signature is not
/// checked (the server signs with its own folder's database).
class StateFileReader {
public:
    StateFileReader()
    {
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        SetScenarioSignatureSkipped(true);
    }
    ~StateFileReader()
    {
        SetScenarioSignatureSkipped(false);
        SetCurrentSession(nullptr);
    }
    StateFileReader(const StateFileReader&) = delete;
    StateFileReader& operator=(const StateFileReader&) = delete;
    /// Reads the file into a scratch game and lets `look` see it (the current game while it looks); the
    /// reason when it does not read, else empty. The current game is put back afterwards.
    static std::string Read(const std::string& path, const std::string& mapDir, const std::function<void(Session&)>& look)
    {
        const std::string bytes = ReadFile(path);
        if (bytes.empty()) return "no file " + path;
        Session* was = CurrentSession();
        auto game = std::make_unique<Session>();
        SetCurrentSession(game.get());
        ByteReader r(bytes);
        std::string error;
        if (ReadGameFile(*game, r, mapDir, error)) look(*game);
        else if (error.empty()) error = "does not read: " + path;
        game.reset();
        SetCurrentSession(was);
        return error;
    }
};

/// One player: a private X screen, the client program on it and its window read back.
struct Player {
    explicit Player(std::string playerName)
        : name(std::move(playerName)), x(std::make_unique<XvfbServer>("800x600x24")), display(Shown(x->Display())),
          owned(std::make_unique<TempFolder>("mpclient")), folder{owned->Dir()}
    {
    }
    /// A player on a given X screen with its program folder at `dir` (the caller keeps both): a test that
    /// leaves the player for the next one, or the next one taking it over (`Attach`).
    Player(std::string playerName, const std::string& screen, const std::string& dir)
        : name(std::move(playerName)), display(Shown(screen)), folder{dir}
    {
    }
    /// Takes over the client a previous test left running with this pid, and its window.
    bool Attach(pid_t pid)
    {
        run = std::make_unique<ProgramRun>(pid);
        window = reader.FindWindow(kTitle, 640, 480, 30s);
        if (window == 0 || !run->Running()) return false;
        screen = std::make_unique<ScreenDriver>(reader, window, 640, 480, 0);
        return true;
    }
    void Use() const { setenv("DISPLAY", display.c_str(), 1); }
    /// `more`: further ini lines.
    bool Start(std::uint16_t port, const std::string& more = "")
    {
        programdata::IniKeys keys;
        // Map data but no database: that comes from the server.
        // The multiplayer log tells the tests which updates the client acknowledged.
        keys.extra = "ServerIP=127.0.0.1\nServerPort=" + std::to_string(port) + "\nPlayerName=" + name + "\nMapDir=" +
                     sample::DefaultMapDataFolder() + "\nMPLogging=ON\nMPLogDir=MPLOGS\n" + more;
        if (!programdata::WriteProgramFolder(folder.Dir(), keys)) return false;
        std::filesystem::remove_all(folder.Dir() + "ANNEX");
        Use();
        if (exitFile.empty())
            run = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-T"}, ORVANEL3_BINARY);
        else  // a later test process, which cannot wait for it, reads its exit code
            run = std::make_unique<ProgramRun>(folder.Dir(), std::vector<std::string>{"-c", "\"$0\" -T; echo $? >\"$1\"", ORVANEL3_BINARY, exitFile},
                                               "/bin/sh");
        window = reader.FindWindow(kTitle, 640, 480, 60s);
        if (window == 0) return false;
        screen = std::make_unique<ScreenDriver>(reader, window, 640, 480, 0);
        return true;
    }
    std::string Log() const { return ReadFile(folder.Dir() + "debug_Q7Client_b0.txt"); }
    /// How many updates the client has acknowledged in this run, by its multiplayer logs (the start's
    /// acknowledgement goes to the session, the updates' to the server).
    int UpdatesAcknowledged() const
    {
        int count = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.Dir() + "MPLOGS", ec)) {
            const std::string text = ReadFile(e.path().string());
            for (std::size_t at = text.find(" of type 21 sent to session default"); at != std::string::npos;
                 at = text.find(" of type 21 sent to session default", at + 1))
                ++count;
        }
        return count;
    }
    /// The window's text once it holds `words` (the last read when it never does).
    std::string Shows(const std::string& words, std::chrono::seconds patience = 60s)
    {
        Use();
        return screen->Screen(ScreenDriver::Has(words), patience);
    }
    bool Has(const std::string& words, std::chrono::seconds patience = 60s)
    {
        return Shows(words, patience).find(words) != std::string::npos;
    }
    /// Clicks the words and waits for `then`; a click lost under load is tried again. `then` empty: the
    /// click is sent once and nothing waited for.
    bool Click(const std::string& words, const std::string& then, int attempts = 3)
    {
        if (then.empty()) return ClickUntil(words, {}, "", 1);
        return ClickUntil(words, ScreenDriver::Has(then), "\"" + then + "\"", attempts);
    }
    /// Clicks the words until they are gone (a button that closes its page or dialog).
    bool ClickAway(const std::string& words, int attempts = 3)
    {
        return ClickUntil(words, ScreenDriver::Lacks(words), "\"" + words + "\" gone", attempts);
    }
    /// Clicks the words and waits until the whole window's text is `done` (`what` says so in a
    /// failure). What the click is to bring about must not hold before it: such a wait would prove
    /// nothing, and the test fails saying so. A click whose page did not follow within ten seconds is
    /// tried again while its words still show; once they are gone it was taken, and the page is waited
    /// for (a click sent again then would land on the next page).
    bool ClickUntil(const std::string& words, const ScreenDriver::Want& done, const std::string& what, int attempts = 3)
    {
        Use();
        std::vector<TextLine> lines;
        const std::string before = screen->Text(screen->Whole(), ScreenDriver::Has(words), &lines, 30s);
        if (done && done(before)) {
            ADD_FAILURE() << name << ": the click on \"" << words << "\" waits for " << what
                          << ", which holds before the click, so the wait would not show the click was taken. The screen: " << before;
            return false;
        }
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const auto [x, y] = ScreenDriver::Find(lines, words);
            if (x < 0) return false;
            screen->Click(x + 24, y, 600, 8);  // inside the word, clear of a list's left edge
            if (!done) return true;
            std::string now = screen->Text(screen->Whole(), done, nullptr, 10s);
            if (done(now)) return true;
            now = screen->Text(screen->Whole(), [&](const std::string& t) { return done(t) || t.find(words) == std::string::npos; }, &lines, 1s);
            if (done(now)) return true;
            if (now.find(words) == std::string::npos) return done(screen->Text(screen->Whole(), done, nullptr, 50s));
        }
        return false;
    }
    /// Clicks the list row that holds `words` and waits until it is drawn chosen (framed); false when
    /// it never changes (a click lost as the list is laid out again is tried again).
    bool ChooseRow(const std::string& words)
    {
        Use();
        std::vector<TextLine> lines;
        screen->Text(screen->Whole(), ScreenDriver::Has(words), &lines, 30s);
        const auto [x, y] = ScreenDriver::Find(lines, words);
        if (x < 0) return false;
        return ClickChanging(x + 24, y, x - 12, y - 12, 200, 24);
    }
    void Keys(const std::vector<std::string>& keys)
    {
        Use();
        screen->Focus();
        screen->Keys(keys);
    }
    /// How many colours the box shows (an empty sea is one or two; a drawn map many more).
    int Colours(int left, int top, int width, int height)
    {
        Use();
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        if (!reader.Capture(window, w, h, pixels)) return 0;
        std::set<std::uint32_t> seen;
        for (int y = top; y < std::min(top + height, h); ++y)
            for (int x = left; x < std::min(left + width, w); ++x) {
                const Rgb& c = pixels[static_cast<std::size_t>(y) * w + x];
                seen.insert(static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b));
            }
        return static_cast<int>(seen.size());
    }
    void Shot(const std::string& step)
    {
        Use();
        reader.SaveScreenshot(window, shots + step);
    }
    /// A click at window coordinates (a spot of open map gives the map the keys).
    void ClickAt(int x, int y)
    {
        Use();
        screen->Click(x, y, 600, 8);
    }
    /// What the box shows, as one number (equal numbers: nothing in it changed).
    std::uint64_t Look(int left, int top, int width, int height)
    {
        Use();
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        if (!reader.Capture(window, w, h, pixels)) return 0;
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = std::max(0, top); y < std::min(top + height, h); ++y)
            for (int x = std::max(0, left); x < std::min(left + width, w); ++x) {
                const Rgb& c = pixels[static_cast<std::size_t>(y) * w + x];
                hash = (hash ^ static_cast<std::uint64_t>(c.r << 16 | c.g << 8 | c.b)) * 1099511628211ull;
            }
        return hash;
    }
    /// Where the box shows the colour.
    std::vector<std::pair<int, int>> PixelsOf(const Rgb& colour, int left, int top, int width, int height)
    {
        Use();
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        std::vector<std::pair<int, int>> found;
        if (!reader.Capture(window, w, h, pixels)) return found;
        for (int y = std::max(0, top); y < std::min(top + height, h); ++y)
            for (int x = std::max(0, left); x < std::min(left + width, w); ++x) {
                const Rgb& c = pixels[static_cast<std::size_t>(y) * w + x];
                if (c.r == colour.r && c.g == colour.g && c.b == colour.b) found.emplace_back(x, y);
            }
        return found;
    }
    /// A click at window coordinates that must change what the box shows (a button pressed, a point
    /// drawn); tried again when it did not, as a click lost under load. Only after ten seconds: a click
    /// taken but slow to show, sent again, would undo a toggle or add a second point.
    bool ClickChanging(int x, int y, int left, int top, int width, int height, int attempts = 3)
    {
        const std::uint64_t before = Look(left, top, width, height);
        for (int attempt = 0; attempt < attempts; ++attempt) {
            ClickAt(x, y);
            if (WaitFor([&] { return Look(left, top, width, height) != before; }, 10s)) return true;
        }
        return false;
    }
    /// The first item of the game's pull-down `title` (its words do not always read back: it is
    /// clicked where it stands, once the pull-down has opened there). False when the bar has no such
    /// title or its pull-down did not open.
    bool FirstMenuItem(const std::string& title)
    {
        Use();
        ScreenDriver game(reader, window, 640, 480, 22);
        const std::vector<TextLine> bar = game.Lines(game.Bar(), ScreenDriver::Has(title));
        const auto [x, y] = ScreenDriver::Find(bar, title);
        if (x < 0) return false;
        // Where the first item opens under the title: a click there before it has opened would land on
        // what is under the bar.
        const int left = x, top = 23, width = 80, height = 10;
        const std::uint64_t closed = Look(left, top, width, height);
        game.Click(x + 4, 11);
        if (!WaitFor([&] { return Look(left, top, width, height) != closed; }, 5s)) return false;
        game.Click(x + 24, 27, 600, 8);
        return true;
    }
    /// Answers every staff alert shown with Continue, the top one first (a click lost under load is
    /// tried again); false when one stays.
    bool AnswerStaffAlerts(int attempts = 6)
    {
        for (int attempt = 0; attempt < attempts && Has("Staff Alert", 1s); ++attempt) {
            Use();
            std::vector<TextLine> lines;
            const std::string before = screen->Text(screen->Whole(), ScreenDriver::Has("Continue"), &lines, 10s);
            const auto [x, y] = ScreenDriver::Find(lines, "Continue");
            if (x >= 0) screen->Click(x + 16, y, 600, 8);
            Use();
            // Alerts stack: once the top one has closed, the one under it may still read "Staff Alert".
            screen->Screen([&](const std::string& t) { return t.find("Staff Alert") == std::string::npos || t != before; }, 10s);
        }
        return !Has("Staff Alert", 1s);
    }

    /// A program folder given by path (its owner removes it).
    struct Folder {
        std::string dir;
        std::string Dir() const { return dir; }
    };
    /// The screen made current, so the reader (made next) connects to it.
    static std::string Shown(const std::string& screen)
    {
        setenv("DISPLAY", screen.c_str(), 1);
        return screen;
    }

    std::string name;
    /// Where the client's exit code is written when it ends (none when empty): set before Start for a
    /// client a later test process ends.
    std::string exitFile;
    /// The PNGs' folder under screens/.
    std::string shots = "client-windows/";
    std::unique_ptr<XvfbServer> x;  // none when the screen is given
    std::string display;
    XWindowReader reader;
    std::unique_ptr<TempFolder> owned;  // none when the folder is given
    /// The program folder (Dir() ends with '/').
    Folder folder;
    std::unique_ptr<ProgramRun> run;
    unsigned long window = 0;
    std::unique_ptr<ScreenDriver> screen;
};

/// What a run of legs hands on from one test process to the next (each leg a test of its own, run in
/// order by CTest): the screens, what runs on them and the server's port, in `<folder>kept.txt` under
/// the tests' working folder.
struct KeptRun {
    std::string serverScreen, annScreen, bobScreen, cidScreen = "-";
    pid_t serverX = -1, annX = -1, bobX = -1, cidX = -1, server = -1, ann = -1, bob = -1, cid = -1, relay = -1;
    std::uint16_t port = 0;
    /// Bob's program folder under the run's (a client he starts again gets one of its own).
    std::string bobFolder = "Bob";

    /// The run's folder (ends with '/').
    static std::string In(const std::string& folder) { return std::filesystem::current_path().string() + "/" + folder + "/"; }
    bool Save(const std::string& dir) const
    {
        std::ofstream out(dir + "kept.txt", std::ios::trunc);
        out << serverScreen << ' ' << annScreen << ' ' << bobScreen << ' ' << serverX << ' ' << annX << ' ' << bobX << ' ' << server
            << ' ' << ann << ' ' << bob << ' ' << port << ' ' << cidScreen << ' ' << cidX << ' ' << cid << ' ' << relay << ' '
            << bobFolder << '\n';
        return static_cast<bool>(out);
    }
    bool Load(const std::string& dir)
    {
        std::ifstream in(dir + "kept.txt");
        in >> serverScreen >> annScreen >> bobScreen >> serverX >> annX >> bobX >> server >> ann >> bob >> port >> cidScreen >> cidX >>
            cid >> relay >> bobFolder;
        return static_cast<bool>(in);
    }
    /// Everything a leg left running stops: only what is still the run's (a pid of a run long gone may
    /// be another program's by now). A client run under the shell that keeps its exit code (`Player::
    /// exitFile`) is stopped with its shell.
    void Stop() const
    {
        for (const pid_t p : {server, ann, bob, cid}) {
            if (Runs(p, {"sh"}, ORVANEL3_BINARY))
                for (const pid_t child : Children(p))
                    if (Runs(child, {ORVANEL3_BINARY}, "")) kill(child, SIGKILL);
            if (Runs(p, {ORVANEL3_BINARY, ORVANEL3_SERVER_BINARY}, "") || Runs(p, {"sh"}, ORVANEL3_BINARY)) kill(p, SIGKILL);
        }
        if (Runs(relay, {ORVANEL_MP_RELAY_BINARY}, "")) kill(relay, SIGTERM);
        const std::pair<pid_t, std::string> screens[] = {{serverX, serverScreen}, {annX, annScreen}, {bobX, bobScreen}, {cidX, cidScreen}};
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
    static std::vector<pid_t> Children(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        std::vector<pid_t> children;
        for (pid_t c = 0; in >> c;) children.push_back(c);
        return children;
    }
};

/// A battle set of the server's scenario folder: its name, a word of its description (shown when it
/// is chosen), the entry to choose and words of that scenario's description.
struct Battle {
    std::string set, word, scenario, about;
};
inline Battle SampleBattle() { return {sample::kBattleSetName, "exercise", "Sample", "carrier group"}; }
inline Battle TwoPlayerBattle() { return {sample::kTwoPlayerBattleSetName, "destroyer", "TwoPlayer", "two players"}; }

/// On the lobby's sessions page the player chooses the session: its row drawn chosen, then `member`
/// read in the players-in-session list beside it (what shows there before the choice is another
/// session's, or none). False when the member never shows there.
inline bool ChooseSession(Player& p, const std::string& session, const std::string& member)
{
    constexpr int kMembersLeft = 434, kListsTop = 50;  // the players-in-session list, right of the sessions
    p.ChooseRow(session);
    p.Use();
    return WaitFor([&] {
        const ScreenDriver::Box members{kMembersLeft, kListsTop, 640 - kMembersLeft, 250};
        return ScreenDriver::Find(p.screen->Lines(members, ScreenDriver::Has(member), 1s), member).first >= 0;
    }, 10s);
}
/// The player chooses the session (`chosen` runs then, the first time) and joins it: true once the
/// session's page shows `page`. The session list forgets its choice whenever a session's news rebuilds
/// it, so a join that did not follow chooses the session again before Join is clicked again.
inline bool JoinSession(Player& p, const std::string& session, const std::string& member, const std::string& page,
                        const std::function<void()>& chosen = {})
{
    for (int round = 0; round < 3; ++round) {
        const bool listed = ChooseSession(p, session, member);
        if (round == 0 && chosen) chosen();
        if (listed && p.Click("Join Session", page, 1)) return true;
        if (p.Has(page, 1s)) return true;
    }
    return false;
}

/// On the sides page, the controller gives each player his side: the player's row is chosen (drawn
/// framed) before the side is clicked in the sides list, and a round that went astray (a row's click
/// lost while the list was laid out again) is gone through again. True once every row reads so.
inline bool GiveSides(Player& controller, const std::vector<std::pair<std::string, std::string>>& sides)
{
    constexpr int kSidesListLeft = 220;  // right of the players' list
    for (int round = 0;; ++round) {
        bool all = true;
        for (const auto& [who, side] : sides) {
            const std::string wanted = who + " : " + side;
            if (controller.Has(wanted, 1s)) continue;
            all = false;
            if (round == 3) break;
            controller.ChooseRow(who + " :");
            controller.Use();
            std::vector<TextLine> lines;
            controller.screen->Text(controller.screen->Whole(), ScreenDriver::Has(side), &lines, 30s);
            const auto [x, y] = ScreenDriver::Find(lines, side, 0, kSidesListLeft);
            if (x < 0) return false;
            controller.ClickAt(x + 24, y);
            controller.Has(wanted, 10s);
        }
        if (all || round == 3) return all;
    }
}

/// Ann creates "Alpha", Bob joins; Ann chooses the battle set and scenario and gives Blue to herself
/// and Red to Bob. The PNGs' names start with `prefix`.
inline void MeetInAlpha(Player& ann, Player& bob, const std::string& prefix, const Battle& battle = SampleBattle())
{
    // Ann names a new session.
    ASSERT_TRUE(ann.Click("Create Session", "Enter Name for New Session")) << ann.Shows("Enter Name");
    ann.Shot(prefix + "2_new_session");
    ann.Keys({"shift+a", "l", "p", "h", "a", "Return"});
    EXPECT_TRUE(ann.Has("Battlesets")) << ann.Shows("Battlesets");
    EXPECT_TRUE(ann.Has(battle.set)) << ann.Shows(battle.set);
    ann.Shot(prefix + "3_battlesets");

    // Bob joins it.
    ASSERT_TRUE(JoinSession(bob, "Alpha (Open)", "Ann", "Battlesets", [&] { bob.Shot(prefix + "4_bob_chooses"); }))
        << bob.Shows("Battlesets");
    EXPECT_TRUE(bob.Has(battle.set));
    const std::string bobsPage = bob.Shows("Lobby");
    EXPECT_EQ(bobsPage.find("Select Battleset"), std::string::npos) << bobsPage;
    bob.Shot(prefix + "5_bob_joined");

    // Ann's battleset and scenario: Bob's page follows with the same entry.
    ASSERT_TRUE(ann.Click(battle.set, battle.word)) << ann.Shows(battle.word);
    EXPECT_TRUE(bob.Has(battle.word)) << bob.Shows(battle.word);
    // The battle sets' list holds "Scenarios" too: the controller's Select Scenario button shows the page.
    ASSERT_TRUE(ann.Click("Select Battleset", "Select Scenario")) << ann.Shows("Select Scenario");
    EXPECT_TRUE(ann.Has("Scenarios")) << ann.Shows("Scenarios");
    ASSERT_TRUE(ann.Click(battle.scenario, battle.about)) << ann.Shows(battle.about);
    EXPECT_TRUE(bob.Has(battle.about)) << bob.Shows(battle.about);
    EXPECT_TRUE(bob.Has("Scenarios")) << bob.Shows("Scenarios");
    bob.Shot(prefix + "5_bob_follows");
    ASSERT_TRUE(ann.Click("Select Scenario", "Sides")) << ann.Shows("Sides");
    EXPECT_TRUE(ann.Has("Ann : SPECTATOR")) << ann.Shows("Ann : SPECTATOR");
    EXPECT_TRUE(ann.Has("Bob : SPECTATOR")) << ann.Shows("Bob : SPECTATOR");
    EXPECT_TRUE(bob.Has("Bob : SPECTATOR")) << bob.Shows("Bob : SPECTATOR");
    ann.Shot(prefix + "6_sides");

    // Blue to Ann, Red to Bob.
    ASSERT_TRUE(GiveSides(ann, {{"Ann", "Blue"}, {"Bob", "Red"}})) << ann.Shows("Bob : Red");
    EXPECT_TRUE(bob.Has("Bob : Red")) << bob.Shows("Bob : Red");
    ann.Shot(prefix + "7_sides_given");
    bob.Shot(prefix + "7_bob_sides");
}
/// After "Begin Scenario": waits until each player's start data is read (the chat window and a drawn
/// map; the desk before it is one flat colour), then answers the staff alert the sample raises at the
/// start (while it shows, the clock is held). An alert that opens first over the chat window is
/// answered first.
inline void WaitForTheGame(const std::vector<Player*>& players)
{
    std::vector<int> acknowledged;
    for (Player* p : players) acknowledged.push_back(p->UpdatesAcknowledged());
    for (Player* p : players) {
        p->Use();
        const std::string first = p->screen->Screen([](const std::string& t) {
            return t.find("Chat Window") != std::string::npos || t.find("Staff Alert") != std::string::npos;
        }, 60s);
        if (first.find("Staff Alert") != std::string::npos) {
            EXPECT_TRUE(p->AnswerStaffAlerts()) << p->name;
        }
        const std::string shown = p->Shows("Chat Window");
        ASSERT_NE(shown.find("Chat Window"), std::string::npos) << p->name << shown;
        ASSERT_TRUE(WaitFor([&] { return p->Colours(0, 30, 640, 290) >= kMapColours; }, 60s))
            << p->name << " shows " << p->Colours(0, 30, 640, 290) << " colours where the map is\n" << p->Log();
    }
    // The server sends the start's alerts before the first update after the start data (the stopped clock
    // raises none later): once a player acknowledged that update, every alert he is to see is open.
    for (std::size_t i = 0; i < players.size(); ++i) {
        Player* p = players[i];
        EXPECT_TRUE(WaitFor([&] { return p->UpdatesAcknowledged() > acknowledged[i]; }, 60s))
            << p->name << " acknowledged no update after the start";
        if (!p->Has("Staff Alert", 1s)) continue;
        EXPECT_TRUE(p->AnswerStaffAlerts()) << p->name;
    }
}
/// Once Ann has given out the sides in "Alpha": `cid` joins it and stays without a side; both read him
/// as a spectator.
inline void JoinAlphaAsSpectator(Player& cid, Player& ann, const std::string& prefix)
{
    ASSERT_TRUE(JoinSession(cid, "Alpha (Open)", "Ann", "Sides")) << cid.Shows("Sides");
    const std::string watcher = cid.name + " : SPECTATOR";
    EXPECT_TRUE(cid.Has(watcher)) << cid.Shows(watcher);
    EXPECT_TRUE(ann.Has(watcher)) << ann.Shows(watcher);
    EXPECT_TRUE(cid.Has("Bob : Red")) << cid.Shows("Bob : Red");
    cid.Shot(prefix + "8_cid_joined");
    ann.Shot(prefix + "8_ann_sees_cid");
}
/// Starts the player's clock: a click on the map gives it the keys, then F12 (the client asks the
/// server for the dial's compression).
inline void StartTheClock(Player& p)
{
    p.Use();
    p.screen->Click(150, 100, 600, 8);
    p.Keys({"F12"});
}
/// A spot of open sea gives the map the keys; Space selects the next own unit in view and boxes it (a
/// key lost under load is given again, after ten seconds: one taken but slow to show, given again, would
/// select the unit after). False when the map never changed. Until the clock runs nothing else moves on
/// the map, so a change there is the key's.
inline bool SelectTheNextOwnUnit(Player& p)
{
    using namespace mainmap;
    const std::uint64_t before = p.Look(kLeft, kTop, kWidth, kHeight);
    for (int attempt = 0; attempt < 3; ++attempt) {
        p.ClickAt(kSeaX, kSeaY);
        p.Keys({"space"});
        if (WaitFor([&] { return p.Look(kLeft, kTop, kWidth, kHeight) != before; }, 10s)) return true;
    }
    return false;
}
/// The dial up to its top step (five steps from 15; more presses stay at the top, so a key lost
/// under load does no harm). A step is asked of the server only while the session's clock runs: each
/// update of a stopped session (another player's clock not started yet) stops the player's own dial, and
/// steps taken then move the dial alone; so a wait for the fast clock asks again.
inline void AskTheTopCompression(Player& p) { p.Keys(std::vector<std::string>(8, "KP_Add")); }

inline constexpr const char* kResults = "End of Scenario Evaluation";
inline constexpr const char* kPlayOn = "like to continue playing";

/// Plays on until the players' evaluations show: the question whether to go on once a side has met its
/// conditions (its staff alert holds the clock) is answered "Yes" (tried again when the click was lost);
/// while neither shows, the top compression is asked again (the steps asked while the session was still
/// stopped never reached the server).
inline void PlayUntilTheResults(const std::vector<Player*>& players, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::set<Player*> done;
    while (done.size() < players.size() && std::chrono::steady_clock::now() < deadline) {
        for (Player* p : players) {
            if (done.count(p) != 0) continue;
            p->Use();
            std::vector<TextLine> lines;
            const std::string shown = p->screen->Text(p->screen->Whole(), [](const std::string& t) {
                return t.find(kResults) != std::string::npos || t.find(kPlayOn) != std::string::npos;
            }, &lines, 5s);
            if (shown.find(kResults) != std::string::npos) {
                done.insert(p);
            } else if (shown.find(kPlayOn) != std::string::npos) {
                p->Shot("play_on_" + p->name);
                const auto [x, y] = ScreenDriver::Find(lines, "Yes");
                if (x < 0) continue;
                p->screen->Click(x + 8, y, 600, 8);
                // Clicked again only once it has had the time to close: a second click sent while it closes
                // would land on the map.
                p->screen->Screen(ScreenDriver::Lacks(kPlayOn), 10s);
            } else {
                AskTheTopCompression(*p);
            }
        }
    }
}

/// The player's evaluation came and does not say the game ended early.
inline void ReadTheResults(Player& p, const std::string& step)
{
    const std::string results = p.Shows(kResults, 10s);
    p.Shot(step + "_" + p.name + "_results");
    ASSERT_NE(results.find("End of Scenario Evaluation"), std::string::npos) << p.name << results << "\n" << p.Log();
    EXPECT_EQ(results.find("Terminated Before Duration"), std::string::npos) << p.name << results;
}
/// From the evaluation End Scenario leads to the lobby.
inline void GoBackToTheLobby(Player& p, const std::string& step)
{
    // The windows over the evaluation first: the outcome's picture and any staff alert, each closed by
    // its Continue.
    for (int closed = 0; closed < 6; ++closed) {
        p.Use();
        std::vector<TextLine> lines;
        p.screen->Text(p.screen->Whole(), ScreenDriver::Has(kResults), &lines, 10s);
        const auto [x, y] = ScreenDriver::Find(lines, "Continue");
        if (x < 0) break;
        p.screen->Click(x + 16, y, 600, 8);
        p.screen->Screen(ScreenDriver::Lacks("Continue"), 5s);
    }
    ASSERT_TRUE(p.Click("End Scenario", "Create Session")) << p.name << p.Shows("Create Session", 1s);
    const std::string lobby = p.Shows("Connected To Server : Hub as " + p.name);
    EXPECT_NE(lobby.find("Connected To Server : Hub as " + p.name), std::string::npos) << p.name << lobby;
    EXPECT_EQ(lobby.find("End of Scenario Evaluation"), std::string::npos) << p.name << lobby;
    p.Shot(step + "_" + p.name + "_lobby_again");
}
/// From their evaluations End Scenario brings each back to the lobby, where the session Alpha is gone.
inline void BackInTheLobbyWithAlphaGone(const std::vector<Player*>& players, const std::string& step)
{
    for (Player* p : players) {
        GoBackToTheLobby(*p, step);
        if (testing::Test::HasFatalFailure()) return;
    }
    for (Player* p : players) {
        p->Use();
        const std::string lobby = p->screen->Screen(ScreenDriver::Lacks("Alpha ("), 30s);
        EXPECT_EQ(lobby.find("Alpha ("), std::string::npos) << p->name << lobby;
    }
}
/// The player's evaluation came and does not say the game ended early; End Scenario leads to the lobby.
inline void ReadTheResultsAndGoBack(Player& p, const std::string& step)
{
    ReadTheResults(p, step);
    if (testing::Test::HasFatalFailure()) return;
    GoBackToTheLobby(p, step);
}

/// The loopback relay (tests/support/MpRelay.h) as a process of its own, kept from one leg to the next as
/// the programs are: a player connects through it, one leg cuts it, a later one restores it. Its status
/// file is `<folder>relay.txt`.
class KeptRelay {
public:
    /// Starts one for the server's port, in the folder (made when missing; ends with '/'); -1 when it
    /// does not start.
    static pid_t Start(const std::string& folder, std::uint16_t serverPort)
    {
        std::filesystem::create_directories(folder);
        ProgramRun run(folder, {std::to_string(serverPort), folder + "relay.txt"}, ORVANEL_MP_RELAY_BINARY);
        run.Keep();
        return run.Pid();
    }
    KeptRelay(pid_t pid, std::string folder) : m_pid(pid), m_folder(std::move(folder)) {}
    /// The port it listens on once it does (0 when it never says so).
    std::uint16_t Port() const
    {
        WaitFor([&] { return Read().port != 0; }, 10s);
        return Read().port;
    }
    /// Every connection it carries closed, both sides, and its port: new connections are refused.
    bool Cut() const
    {
        kill(m_pid, SIGUSR1);
        return WaitFor([&] { return Read().cut; }, 10s);
    }
    /// The same port listens again; false when it could not be taken again.
    bool Restore() const
    {
        kill(m_pid, SIGUSR2);
        return WaitFor([&] { const Status s = Read(); return !s.cut && s.listening; }, 10s);
    }
    /// Connections carried since it began.
    int Relayed() const { return Read().relayed; }

private:
    struct Status {
        std::uint16_t port = 0;
        int relayed = 0;
        bool cut = false, listening = false;
    };
    Status Read() const
    {
        std::ifstream in(m_folder + "relay.txt");
        Status s;
        int cut = 0, listening = 0;
        if (in >> s.port >> s.relayed >> cut >> listening) s.cut = cut != 0, s.listening = listening != 0;
        return s;
    }
    pid_t m_pid;
    std::string m_folder;
};

/// A leg of a run kept in `<tests' working folder>/<folder>/`: the first leg (`Arrive`) starts the
/// screens, the server and Ann's and Bob's clients (and Cid's, and a relay for Bob, when the run asks
/// for them) and leaves them running; the next take them over; the last (`Leave`) ends them. The PNGs'
/// names start with `shotPrefix` under screens/client-windows/.
class LegsTest : public testing::Test {
protected:
    LegsTest(const std::string& folder, std::string shotPrefix) : dir(KeptRun::In(folder)), prefix(std::move(shotPrefix)) {}
    std::string ServerDir() const { return dir + "server/"; }
    std::string ServerLog() const { return ServerLogText(ServerDir()); }
    std::string ExitFile(const std::string& player) const { return dir + player + ".exit"; }
    std::string RelayDir() const { return dir + "relay/"; }
    std::vector<Player*> Both() { return {ann.get(), bob.get()}; }
    /// Every player of the run still there (Cid last).
    std::vector<Player*> Everyone()
    {
        std::vector<Player*> all;
        for (Player* p : {ann.get(), bob.get(), cid.get()})
            if (p) all.push_back(p);
        return all;
    }
    /// The server's folder holds the two-player battle (`scenario` names it and its end; `more` writes
    /// what else the run wants there) and `serverKeys` as more ini lines; the clients get `clientKeys`.
    /// All are connected at the end (Bob through the relay when `bobThroughRelay`).
    void Arrive(const std::string& serverKeys, const std::string& clientKeys, const std::function<void()>& more = {},
                const sample::Options& scenario = {"TwoPlayer", sample::kTwoPlayerEndTime})
    {
        if (kept.Load(dir)) kept.Stop();  // what an earlier run left behind
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(ServerDir() + "SCENARIO");
        // They end with this run of the legs at the latest, should the last leg never come.
        XvfbServer serverX("1024x768x24", XvfbServer::kOutlivesTest), annX("800x600x24", XvfbServer::kOutlivesTest),
            bobX("800x600x24", XvfbServer::kOutlivesTest);
        kept.serverScreen = serverX.Display();
        kept.annScreen = annX.Display();
        kept.bobScreen = bobX.Display();
        kept.serverX = serverX.Pid();
        kept.annX = annX.Pid();
        kept.bobX = bobX.Pid();
        for (XvfbServer* x : {&serverX, &annX, &bobX}) x->Keep();
        if (withCid) {
            XvfbServer cidX("800x600x24", XvfbServer::kOutlivesTest);
            kept.cidScreen = cidX.Display();
            kept.cidX = cidX.Pid();
            cidX.Keep();
        }

        programdata::IniKeys keys;
        keys.videoWidth = 800;
        keys.videoHeight = 600;
        keys.extra = "ServerPort=0\nServerName=Hub\nMPLogging=ON\nMPLogDir=MPLOGS\n" + serverKeys;
        ASSERT_TRUE(programdata::WriteProgramFolder(ServerDir(), keys));
        if (more) more();
        std::string error;
        const std::string scenarios = ServerDir() + "SCENARIO/";
        ASSERT_FALSE(sample::WriteTwoPlayerScenario(scenarios, sample::DefaultMapDataFolder(), error, scenario).empty()) << error;
        ASSERT_TRUE(sample::WriteTwoPlayerBattleSet(scenarios));
        setenv("DISPLAY", kept.serverScreen.c_str(), 1);
        ProgramRun server(ServerDir(), {"-T"}, ORVANEL3_SERVER_BINARY);
        server.Keep();
        kept.server = server.Pid();
        kept.port = ServerListeningPort(ServerDir());
        ASSERT_TRUE(kept.Save(dir));
        ASSERT_NE(kept.port, 0) << ServerLog();
        std::uint16_t bobsPort = kept.port;
        if (bobThroughRelay) {
            kept.relay = KeptRelay::Start(RelayDir(), kept.port);
            ASSERT_TRUE(kept.Save(dir));
            relay = std::make_unique<KeptRelay>(kept.relay, RelayDir());
            bobsPort = relay->Port();
            ASSERT_NE(bobsPort, 0) << ReadFile(RelayDir() + "stderr.txt");
        }

        ann = std::make_unique<Player>("Ann", kept.annScreen, dir + "Ann/");
        bob = std::make_unique<Player>("Bob", kept.bobScreen, dir + kept.bobFolder + "/");
        if (withCid) cid = std::make_unique<Player>("Cid", kept.cidScreen, dir + "Cid/");
        for (Player* p : Everyone()) {
            std::filesystem::create_directories(p->folder.Dir());
            p->shots = "client-windows/" + prefix;
            p->exitFile = ExitFile(p->name);
            ASSERT_TRUE(p->Start(p == bob.get() ? bobsPort : kept.port, clientKeys)) << p->name << p->Log();
            p->run->Keep();
            KeptPid(*p) = p->run->Pid();
            ASSERT_TRUE(kept.Save(dir));
        }
        for (Player* p : Everyone())
            ASSERT_TRUE(p->Has("Connected To Server : Hub as " + p->name)) << p->Shows("Connected To Server : Hub as " + p->name);
    }
    /// The run the legs before left (a fatal failure when there is none to take over).
    void TakeOver()
    {
        ASSERT_TRUE(kept.Load(dir)) << "nothing to take over in " << dir << ": run the legs in order from the first";
        // A player whose client a leg ended is not there.
        if (kept.ann > 0) ann = std::make_unique<Player>("Ann", kept.annScreen, dir + "Ann/");
        if (kept.bob > 0) bob = std::make_unique<Player>("Bob", kept.bobScreen, dir + kept.bobFolder + "/");
        if (kept.cid > 0) cid = std::make_unique<Player>("Cid", kept.cidScreen, dir + "Cid/");
        if (kept.relay > 0) relay = std::make_unique<KeptRelay>(kept.relay, RelayDir());
        for (Player* p : Everyone()) {
            p->shots = "client-windows/" + prefix;
            p->exitFile = ExitFile(p->name);
            ASSERT_TRUE(p->Attach(KeptPid(*p))) << p->name << " is not there " << p->Log();
        }
    }
    /// The player closes the window; the client ends with code 0 (its exit code file says so).
    static void CloseAndEnd(Player& p)
    {
        p.Use();
        p.reader.SendDeleteWindow(p.window);
        EXPECT_TRUE(p.run->WaitGone(60s)) << p.name;
        std::ifstream in(p.exitFile);
        int code = -1;
        EXPECT_TRUE(static_cast<bool>(in >> code)) << p.name << ": no exit code";
        EXPECT_EQ(code, 0) << p.name << p.Log();
    }
    /// The player closes the window and the client ends with code 0; the legs after go on without it.
    void EndClient(std::unique_ptr<Player>& p)
    {
        CloseAndEnd(*p);
        KeptPid(*p) = -1;
        EXPECT_TRUE(kept.Save(dir));
        p.reset();
    }
    /// Bob's client, ended, starts again on his screen (in a program folder of its own, `folder` under
    /// the run's) connected to `port`; the legs after take it over. False when it did not come up.
    bool StartBobAgain(std::uint16_t port, const std::string& folder)
    {
        kept.bobFolder = folder;
        bob = std::make_unique<Player>("Bob", kept.bobScreen, dir + folder + "/");
        std::filesystem::create_directories(bob->folder.Dir());
        bob->shots = "client-windows/" + prefix;
        bob->exitFile = ExitFile("Bob");
        std::filesystem::remove(bob->exitFile);
        if (!bob->Start(port)) return false;
        bob->run->Keep();
        kept.bob = bob->run->Pid();
        return kept.Save(dir);
    }
    /// Every client closes its window and ends with code 0; then `afterTheClients` (what the run looks
    /// at once they have gone, the server still up), then the server; what ran reported nothing amiss.
    /// Whatever the legs left stops, also after a failed leg; the folder stays for a look when anything
    /// failed.
    void Leave(const std::function<void()>& afterTheClients = {})
    {
        TakeOver();
        if (!HasFatalFailure()) {
            for (Player* p : Everyone()) CloseAndEnd(*p);
            if (afterTheClients) afterTheClients();
            ProgramRun server(kept.server);
            setenv("DISPLAY", kept.serverScreen.c_str(), 1);
            XWindowReader reader;
            const unsigned long window = reader.FindWindow(kTitle, 800, 600, 30s);
            if (window != 0) reader.SendDeleteWindow(window);
            EXPECT_TRUE(server.WaitGone(60s));
            std::vector<std::string> folders{ServerDir()};
            for (Player* p : Everyone()) folders.push_back(p->folder.Dir());
            for (const std::string& folder : folders) {
                const std::string err = ReadFile(folder + "stderr.txt");
                EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << folder << err.substr(0, 4000);
            }
        }
        ann.reset();
        bob.reset();
        cid.reset();
        kept.Stop();
        if (!HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    /// Where the player's client's pid is kept.
    pid_t& KeptPid(const Player& p) { return p.name == "Ann" ? kept.ann : p.name == "Bob" ? kept.bob : kept.cid; }
    /// The run's folder (ends with '/').
    const std::string dir;
    const std::string prefix;
    /// Set by a run's constructor: Cid's client joins the run on a screen of his own; Bob connects
    /// through a relay the legs can cut.
    bool withCid = false, bobThroughRelay = false;
    KeptRun kept;
    std::unique_ptr<Player> ann, bob, cid;
    std::unique_ptr<KeptRelay> relay;
};

class ClientScreensTest : public testing::Test {
protected:
    std::string ServerLog() const { return ServerLogText(server.Dir()); }
    /// The real server on its own X screen, its scenario folder holding the sample battle set.
    std::uint16_t StartServer()
    {
        programdata::IniKeys keys;
        keys.videoWidth = 800;
        keys.videoHeight = 600;
        keys.extra = "ServerPort=0\nServerName=Hub\nMPLogging=ON\nMPLogDir=MPLOGS\n" + serverKeys;
        if (!programdata::WriteProgramFolder(server.Dir(), keys)) return 0;
        const std::string scenarios = server.Dir() + "SCENARIO/";
        std::filesystem::create_directories(scenarios);
        std::string error;
        if (sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) return 0;
        if (sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) return 0;
        if (!sample::WriteSampleBattleSet(scenarios)) return 0;
        if (sample::WriteTwoPlayerScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) return 0;
        if (!sample::WriteTwoPlayerBattleSet(scenarios)) return 0;
        setenv("DISPLAY", serverScreen.Display().c_str(), 1);
        serverRun = std::make_unique<ProgramRun>(server.Dir(), std::vector<std::string>{"-T"}, ORVANEL3_SERVER_BINARY);
        return ServerListeningPort(server.Dir());
    }
    // The steps above, as the tests written against the fixture call them.
    using Battle = clientscreens::Battle;
    static Battle SampleBattle() { return clientscreens::SampleBattle(); }
    static Battle TwoPlayerBattle() { return clientscreens::TwoPlayerBattle(); }
    void MeetInAlpha(Player& ann, Player& bob, const std::string& prefix, const Battle& battle = SampleBattle())
    {
        clientscreens::MeetInAlpha(ann, bob, prefix, battle);
    }
    void WaitForTheGame(const std::vector<Player*>& players) { clientscreens::WaitForTheGame(players); }
    void JoinAlphaAsSpectator(Player& cid, Player& ann, const std::string& prefix) { clientscreens::JoinAlphaAsSpectator(cid, ann, prefix); }
    static void StartTheClock(Player& p) { clientscreens::StartTheClock(p); }
    static void AskTheTopCompression(Player& p) { clientscreens::AskTheTopCompression(p); }
    /// More ini lines for the server (set before StartServer).
    std::string serverKeys;
    XvfbServer serverScreen{"1024x768x24"};
    TempFolder server{"mpserver"};
    std::unique_ptr<ProgramRun> serverRun;
};
}  // namespace clientscreens

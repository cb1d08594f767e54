// The two-player game on screen with a spectator and a lost connection, in legs (each a test of its own,
// run in order: tests/programs/CMakeLists.txt; the first starts the server, the relay and the three
// clients, the last ends them): Ann (Blue) and Bob (Red, through a relay a leg cuts) play, Cid joins
// without a side and watches. Every client writes its world after
// each update it applies ("MPStateDir"), the server after each one it sends; Cid's copies are the
// server's. The relay is cut: Ann and Cid are told and play on, Bob is told and stays up; restored, Bob's
// "~Reconnect" brings back the roster, the database and the closed session. A PNG per step under
// screens/client-windows/.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "annex/DatabaseSignature.h"
#include "common/StreamHelpers.h"
#include "programs/ClientScreens.h"
#include "support/ReplicaImage.h"

using namespace std::chrono_literals;
using namespace clientscreens;

namespace {
class ReconnectLegs : public LegsTest {
protected:
    ReconnectLegs() : LegsTest("reconnect", "reconnect_")
    {
        withCid = true;
        bobThroughRelay = true;
    }
    std::string States() const { return ServerDir() + "STATE/"; }
    static std::uint32_t LastOf(Player& p) { return LastUpdate(p.folder.Dir() + "STATE/", p.name); }
    /// A number a leg hands on to a later one, in the run's folder (0 when none was written).
    void Hand(const std::string& name, std::uint32_t value) const { std::ofstream(dir + name + ".txt") << value << '\n'; }
    std::uint32_t Handed(const std::string& name) const
    {
        std::ifstream in(dir + name + ".txt");
        std::uint32_t value = 0;
        in >> value;
        return value;
    }
};

/// The replica image of the game in a state file.
std::string ImageOf(const std::string& path, const std::string& mapDir)
{
    std::string image;
    const std::string error = StateFileReader::Read(path, mapDir, [&](Session& game) { image = replicaimage::OfReadBack(*game.arena); });
    return error.empty() ? image : "does not read: " + error;
}

/// Where the map is: below the map window's title and tool bar, above the chat window.
constexpr int kMapTop = 66, kMapBottom = 320;
/// The colour a player's map draws the player's own units in.
constexpr Rgb kOwnUnit{65, 227, 65};

std::uint32_t Packed(const Rgb& c) { return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b); }

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
};

std::vector<Rgb> MapPixels(Player& p, int& width)
{
    p.Use();
    int height = 0;
    std::vector<Rgb> pixels;
    if (!p.reader.Capture(p.window, width, height, pixels) || height < kMapBottom) pixels.clear();
    return pixels;
}

/// The box round the player's own units on the map.
Box OwnUnits(Player& p)
{
    int w = 0;
    const std::vector<Rgb> pixels = MapPixels(p, w);
    Box b;
    for (int y = kMapTop; y < kMapBottom && !pixels.empty(); ++y)
        for (int x = 0; x < w; ++x)
            if (Packed(pixels[static_cast<std::size_t>(y) * w + x]) == Packed(kOwnUnit)) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

/// How many pixels in the box are not the sea's colour (the map's commonest), leaving out those in
/// `except` (the player's own units, where the two sides stand close enough to share the map's pixels).
int DrawnIn(Player& p, const Box& b, const Box* except = nullptr)
{
    int w = 0;
    const std::vector<Rgb> pixels = MapPixels(p, w);
    if (pixels.empty() || b.Empty()) return 0;
    std::map<std::uint32_t, int> counts;
    for (int y = kMapTop; y < kMapBottom; ++y)
        for (int x = 0; x < w; ++x) ++counts[Packed(pixels[static_cast<std::size_t>(y) * w + x])];
    const std::uint32_t sea =
        std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) { return l.second < r.second; })->first;
    int drawn = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            if (except && x >= except->left && x <= except->right && y >= except->top && y <= except->bottom) continue;
            drawn += Packed(pixels[static_cast<std::size_t>(y) * w + x]) != sea ? 1 : 0;
        }
    return drawn;
}

}  // namespace

// The server and a relay to it (each keeping its worlds, as every client does); Ann and Cid connect
// to the server, Bob through the relay.
TEST_F(ReconnectLegs, Arrive)
{
    Arrive("MPStateDir=STATE\n", "MPStateDir=STATE\n");
}

// Ann and Bob meet in Alpha (Blue and Red); Cid joins it without a side.
TEST_F(ReconnectLegs, TheyMeetInAlphaAndCidJoinsToWatch)
{
    TakeOver();
    if (HasFatalFailure()) return;
    MeetInAlpha(*ann, *bob, "", TwoPlayerBattle());
    if (HasFatalFailure()) return;
    JoinAlphaAsSpectator(*cid, *ann, "");
}

// Ann begins it: Ann's and Bob's games start (Cid's is waited for in the next leg).
TEST_F(ReconnectLegs, TheGameBegins)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ann->ClickAway("Begin Scenario")) << ann->Shows("Begin Scenario", 1s);
    WaitForTheGame(Both());
    if (HasFatalFailure()) return;
    ann->Shot("10_ann_plays_blue");
    bob->Shot("10_bob_plays_red");
}

// Cid's game starts too. He watches without a side: the view selection is open and his map shows both
// sides' units, each where its own player's map has it; Ann's map does not show Bob's units, at most her
// network's contact on his destroyer (a small diamond where Cid's map draws his units' symbols). An alert
// popping up over a map is answered and the maps looked at again. A few updates reach everyone.
TEST_F(ReconnectLegs, CidWatchesBothSides)
{
    TakeOver();
    if (HasFatalFailure()) return;
    Player& ann = *this->ann;
    Player& bob = *this->bob;
    Player& cid = *this->cid;
    WaitForTheGame({&cid});
    if (HasFatalFailure()) return;
    cid.Shot("10_cid_watches");
    EXPECT_TRUE(cid.Has("Current Side")) << cid.Shows("Current Side", 1s);
    Box anns, bobs;
    int annsInCids = 0, bobsInCids = 0, bobsInAnns = -1, annsOwn = 0;
    const auto watched = [&] {
        for (Player* p : {&ann, &bob, &cid}) p->AnswerStaffAlerts();
        anns = OwnUnits(ann), bobs = OwnUnits(bob);
        annsOwn = DrawnIn(ann, anns);
        annsInCids = DrawnIn(cid, anns), bobsInCids = DrawnIn(cid, bobs), bobsInAnns = DrawnIn(ann, bobs, &anns);
        return !anns.Empty() && !bobs.Empty() && annsInCids >= annsOwn / 2 && bobsInCids > 20 && bobsInAnns >= 0 &&
               bobsInAnns < bobsInCids / 2;
    };
    bool seen = false;
    for (int attempt = 0; attempt < 4 && !seen; ++attempt) seen = watched();
    EXPECT_TRUE(seen) << "Ann's units " << annsOwn << " pixels, in Cid's map " << annsInCids << "; Bob's units in Cid's map "
                      << bobsInCids << ", in Ann's " << bobsInAnns;
    cid.Shot("10_cid_sees_both_sides");
    ASSERT_TRUE(WaitFor([&] { return LastOf(cid) >= 3 && LastOf(bob) >= 3; }, 60s)) << cid.Log() << bob.Log();
}

// The relay is cut: Ann and Cid are told and play on (their state files go on past the cut); Bob is
// told and his client stays up.
TEST_F(ReconnectLegs, TheRelayIsCutAndAllAreTold)
{
    TakeOver();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(relay->Cut());
    const std::uint32_t atTheCut = LastUpdate(States(), "Alpha");
    Hand("cut", atTheCut);
    for (Player* p : {ann.get(), cid.get()}) {
        EXPECT_TRUE(p->Has("Bob has disconnected.", 60s)) << p->name << p->Shows("Bob has disconnected.", 1s);
        p->Shot("11_" + p->name + "_told");
    }
    // The alert wraps its line: "You have been disconnected from" / "the server."
    EXPECT_TRUE(bob->Has("You have been disconnected from", 60s)) << bob->Shows("You have been disconnected", 1s);
    EXPECT_TRUE(bob->Has("the server.", 1s));
    EXPECT_TRUE(bob->Has("Reconnect", 1s)) << bob->Shows("Reconnect", 1s);
    bob->Shot("11_bob_told");
    EXPECT_TRUE(bob->run->Running());
    EXPECT_TRUE(WaitFor([&] { return LastOf(*ann) >= atTheCut + 2 && LastOf(*cid) >= atTheCut + 2; }, 60s))
        << "at the cut " << atTheCut << ", Ann " << LastOf(*ann) << ", Cid " << LastOf(*cid) << "\n" << ann->Log() << cid->Log();
}

// Restored: Bob's "Reconnect" brings back the sessions (listed again from the server), the roster of
// Alpha and the database (read after the reconnect as after the first connection).
TEST_F(ReconnectLegs, BobReconnectsOnceTheRelayIsRestored)
{
    TakeOver();
    if (HasFatalFailure()) return;
    Player& bob = *this->bob;
    ASSERT_TRUE(relay->Restore());
    bob.Shot("12_bob_before_reconnect");
    // (Once the click is taken, the button reads "Create Session": a click lost under load is tried again
    // only while it reads "Reconnect".)
    const std::string connected = "Connected To Server : Hub as Bob";
    bob.Click("Reconnect", connected);
    EXPECT_TRUE(bob.Has(connected)) << bob.Shows(connected, 1s) << bob.Log();
    // The sessions were listed again when the reconnect began: what shows now came from the server.
    EXPECT_TRUE(bob.Has("Alpha (Closed)")) << bob.Shows("Alpha (Closed)", 1s);
    EXPECT_TRUE(bob.Has("Create Session", 1s));
    bob.Shot("13_bob_reconnected");
    EXPECT_EQ(relay->Relayed(), 2);
    // The roster again: Alpha's players.
    EXPECT_TRUE(ChooseSession(bob, "Alpha (Closed)", "Ann")) << bob.Shows("Ann", 1s);
    EXPECT_TRUE(bob.Has("Cid", 10s)) << bob.Shows("Cid", 1s);
    bob.Shot("14_bob_sees_alpha");
    const std::string dropped = "The connection to the server ended";
    const std::string read = "Cross referencing complete.";
    EXPECT_TRUE(WaitFor([&] {
        const std::string log = bob.Log();
        const std::size_t drop = log.find(dropped);
        return drop != std::string::npos && log.find(read) < drop && log.find(read, drop) != std::string::npos;
    }, 60s)) << bob.Log();
}

// Cid's copies of the world are the server's, update for update (the start data, update 1, leaves no
// file); then all three close their windows and end with code 0, and the server, the relay and the
// screens go.
TEST_F(ReconnectLegs, CidsCopiesWereTheServersAndTheyLeave)
{
    TakeOver();
    if (!HasFatalFailure()) {
        const StateFileReader reading;
        const std::string serverState = States();
        const std::string mapDir = ServerDir() + "SCENARIO/";
        const std::uint32_t last = LastOf(*cid);
        int compared = 0;
        const auto theirsAt = [&](std::uint32_t k) { return serverState + "Alpha." + std::to_string(k) + ".SAV"; };
        const auto hisAt = [&](std::uint32_t k) { return cid->folder.Dir() + "STATE/Cid." + std::to_string(k) + ".SAV"; };
        std::vector<std::uint32_t> written;
        for (std::uint32_t k = 2; k <= last; ++k) {
            const bool both = std::filesystem::exists(theirsAt(k)) && std::filesystem::exists(hisAt(k));
            EXPECT_TRUE(both) << theirsAt(k) << " and " << hisAt(k);
            if (both) written.push_back(k);
        }
        // On a slow machine the legs leave hundreds of updates: at most a dozen, spread from the first to
        // the last, are read and compared (a whole world read each is seconds under the sanitizers).
        constexpr std::size_t kCompared = 12;
        std::vector<std::uint32_t> picked = written;
        if (written.size() > kCompared) {
            picked.clear();
            for (std::size_t i = 0; i < kCompared; ++i) picked.push_back(written[i * (written.size() - 1) / (kCompared - 1)]);
        }
        for (const std::uint32_t k : picked) {
            SCOPED_TRACE("update " + std::to_string(k));
            const std::string theirs = theirsAt(k), his = hisAt(k);
            const std::string image = ImageOf(theirs, mapDir);
            EXPECT_EQ(image.rfind("does not read", 0), std::string::npos) << image;
            EXPECT_GT(image.size(), 200u);
            EXPECT_EQ(ImageOf(his, mapDir), image);
            ++compared;
        }
        EXPECT_GE(compared, 4);
    }
    Leave();
}

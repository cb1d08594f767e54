// The server under load, as a bounded run on loopback: the real Orvanel3Server (under a private Xvfb
// for its status window) hosts 8 sessions of the sample, each with 4 test clients that take two sides
// (two players each), ask for the 300 dial and acknowledge every update, for 30 game minutes. Counters:
// the server's CPU a session (per cent of one core, over the hosted run), its resident memory when the
// last game began and at the end, the wall time of the hosted run, and the clients' update interval
// (1,000 ms when a session keeps pace with its dial) on average and at worst. Not run by CI.
// ORVANEL_SERVER_BINARY (and ORVANEL_SERVER_LIBS, its libraries' folder) run another build's server, for
// figures before and after a change taken in one run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MPLR/Catalogue.h"
#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "programs/ProgramRun.h"
#include "support/MpTestClient.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "uikit/XvfbServer.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using mptest::MpTestClient;

constexpr int kSessions = 8, kClients = 4;
constexpr std::uint16_t kDial = 300;
constexpr std::uint32_t kGameSeconds = 30 * 60;
constexpr auto kPatience = 120s;  // the whole hosted run is bounded by this

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Seconds of CPU the process used (user and system), from /proc.
double CpuSeconds(pid_t pid)
{
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    for (int i = 1; i <= 13 && in >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    in >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// Resident memory of the process in kilobytes, from /proc.
double ResidentKb(pid_t pid)
{
    std::smatch m;
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    return std::regex_search(status, m, std::regex("VmRSS:\\s+([0-9]+)")) ? std::stod(m[1]) : 0;
}

struct Block {
    std::uint32_t number = 0, time = 0;
};
/// The number and game time an update block carries (its first fields).
Block ReadBlock(const mptest::Received& r)
{
    auto m = r.Decode();
    auto* chunk = dynamic_cast<ChunkMessage*>(m.get());
    if (chunk == nullptr || chunk->chunk.size() < 8) return {};
    ByteReader br(chunk->chunk);
    Block b;
    b.number = br.u32();
    b.time = br.u32();
    return b;
}

/// One player: acknowledges every update of its session until the game time reaches the end.
struct Player {
    std::unique_ptr<MpTestClient> client;
    std::string name, session;
    std::vector<double> intervals_ms;
    std::uint32_t lastTime = 0;
    bool failed = false;
    void Play(const Clock::time_point deadline)
    {
        Clock::time_point last{};
        while (lastTime < kGameSeconds && Clock::now() < deadline) {
            const mptest::Received r = client->Next(1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
            if (r.type != 1) break;
            const Block b = ReadBlock(r);
            const Clock::time_point now = Clock::now();
            if (last != Clock::time_point{}) intervals_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            lastTime = b.time;
            if (!client->Send(MsgClientAck(name, b.number), session)) break;
        }
        failed = lastTime < kGameSeconds;
    }
};

void BM_ServerUnderLoad(benchmark::State& state)
{
    for (auto _ : state) {
        XvfbServer display;
        TempFolder folder("serverload");
        programdata::IniKeys keys;
        keys.extra = "ServerPort=0\nServerName=Hub\nUpdateTimeout=60000\n";
        std::string error;
        if (!programdata::WriteProgramFolder(folder.Dir(), keys) ||
            sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error).empty()) {
            state.SkipWithError(("no program folder: " + error).c_str());
            return;
        }
        const char* other = std::getenv("ORVANEL_SERVER_BINARY");
        const char* libs = std::getenv("ORVANEL_SERVER_LIBS");
        if (libs) setenv("LD_LIBRARY_PATH", libs, 1);  // the server's alone: this process has its own
        ProgramRun server(folder.Dir(), {"-T"}, other ? other : ORVANEL3_SERVER_BINARY);
        if (libs) unsetenv("LD_LIBRARY_PATH");
        std::uint16_t port = 0;
        for (const auto until = Clock::now() + 60s; port == 0 && Clock::now() < until; std::this_thread::sleep_for(50ms)) {
            std::smatch m;
            const std::string log = ReadFile(folder.Dir() + "debug_Q7Server_b0.txt");
            if (std::regex_search(log, m, std::regex("listening on port ([0-9]+)"))) port = static_cast<std::uint16_t>(std::stoi(m[1]));
        }
        if (port == 0) {
            state.SkipWithError("the server did not listen");
            return;
        }

        std::vector<Player> players(kSessions * kClients);
        for (int s = 0; s < kSessions; ++s)
            for (int c = 0; c < kClients; ++c) {
                Player& p = players[static_cast<std::size_t>(s * kClients + c)];
                p.name = "S" + std::to_string(s + 1) + "P" + std::to_string(c + 1);
                p.session = "Game" + std::to_string(s + 1);
                p.client = std::make_unique<MpTestClient>(port, p.name);
                if (p.client->Next(44, 60s).type != 44) return state.SkipWithError("a client was not greeted");
            }
        // The sample's place in the catalogue.
        MpTestClient& first = *players[0].client;
        first.Send(MsgGetBattlesets());
        auto catalogue = first.Next(30, 60s).Decode();
        auto* list = dynamic_cast<MsgBattlesetList*>(catalogue.get());
        std::int16_t sample = -1;
        if (list && !list->catalogue.entries.empty())
            for (const auto& [key, entry] : list->catalogue.entries.at(0).scenarios.entries)
                if (entry.fileName == "Sample.SCN") sample = static_cast<std::int16_t>(key);
        if (sample < 0) return state.SkipWithError("no sample in the catalogue");

        // Each session: made by its first player, joined by the others, the sample loaded, two players
        // a side, all asking for the dial, begun; everyone takes the start data and acknowledges it.
        for (int s = 0; s < kSessions; ++s) {
            Player* p = &players[static_cast<std::size_t>(s * kClients)];
            p[0].client->Send(MsgCreateSession(p[0].session, p[0].name));
            if (p[0].client->Next(33, 60s).type != 33) return state.SkipWithError("a session was not made");
            for (int c = 1; c < kClients; ++c) p[c].client->Send(MsgClientJoinSession(p[c].name, static_cast<std::uint32_t>(s + 1)));
            std::this_thread::sleep_for(300ms);
            p[0].client->Send(MsgSelectBattleset(0), p[0].session);
            p[0].client->Send(MsgSelectScenario(sample, 1), p[0].session);
            for (int c = 0; c < kClients; ++c)
                if (p[c].client->Next(31, 60s).type != 31) return state.SkipWithError("the sides were not told");
            for (int c = 0; c < kClients; ++c) {
                ClientData d;
                d.name = p[c].name;
                d.sideId = static_cast<std::uint16_t>(1 + c / 2);
                d.requestedCompression = kDial;
                p[0].client->Send(MsgClientStatusChange(d));
                if (c != 0) p[c].client->Send(MsgClientStatusChange(d));
            }
            std::this_thread::sleep_for(300ms);
            p[0].client->Send(MsgBeginScenario(0), p[0].session);
            for (int c = 0; c < kClients; ++c) {
                if (p[c].client->Next(3, 60s).type != 3) return state.SkipWithError("a game did not begin");
                p[c].client->Send(MsgClientAck(p[c].name, 1), p[c].session);
            }
        }

        const double cpuBefore = CpuSeconds(server.Pid());
        const double memoryBefore = ResidentKb(server.Pid());
        const Clock::time_point start = Clock::now(), deadline = start + kPatience;
        std::vector<std::thread> threads;
        for (Player& p : players) threads.emplace_back([&p, deadline] { p.Play(deadline); });
        for (std::thread& t : threads) t.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(server.Pid()) - cpuBefore;
        const double memoryAfter = ResidentKb(server.Pid());
        state.SetIterationTime(wall);

        std::vector<double> intervals;
        int failed = 0;
        for (const Player& p : players) {
            intervals.insert(intervals.end(), p.intervals_ms.begin(), p.intervals_ms.end());
            failed += p.failed ? 1 : 0;
        }
        if (failed != 0) state.SkipWithError((std::to_string(failed) + " players did not reach the game's 30th minute").c_str());
        double sum = 0, worst = 0;
        for (double i : intervals) {
            sum += i;
            worst = std::max(worst, i);
        }
        state.counters["cpu_percent_of_a_core_per_session"] = wall > 0 ? 100.0 * cpu / wall / kSessions : 0;
        state.counters["server_rss_kb_at_start"] = memoryBefore;
        state.counters["server_rss_kb_at_end"] = memoryAfter;
        state.counters["update_interval_ms_mean"] = intervals.empty() ? 0 : sum / static_cast<double>(intervals.size());
        state.counters["update_interval_ms_worst"] = worst;
        state.counters["hosted_run_s"] = wall;
    }
}
BENCHMARK(BM_ServerUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
}  // namespace

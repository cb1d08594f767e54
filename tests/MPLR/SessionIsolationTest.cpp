// Two games hosted side by side keep apart what the game program keeps program-wide: each session's
// world id sets, its property sets (the mission parameter sets its sides make and its own copies of the
// program's) and its dial state are its own. The two sessions load the same scenario at once, every round started on
// one latch so the loads overlap, and each edits its Blue patrol's parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Session.h"
#include "Arena/SessionFinder.h"
#include "Arena/TimeCompression.h"
#include "MISSION/MissionRec.h"
#include "MISSION/MissionSettings.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerSession.h"
#include "common/PropertySetManager.h"
#include "common/WorldIdSets.h"
#include "gameui/SideSelection.h"
#include "scenario/Side.h"
#include "support/MpFakeNetwork.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

using mptest::RunHere;

/// What one session's game holds: its Blue patrol's parameter set and value, the value its register
/// gives for that set's name, and the size of its world's ship id set.
struct Seen {
    std::string setName;
    std::int32_t missionValue = -1, registeredValue = -1;
    std::size_t ships = 0;
    std::uint16_t dial = 0;
    std::string error;
};

constexpr const char* kProperty = "MissionTargetConcern";

class SessionIsolationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        InitMissionParameterDefaults();
        std::string error;
        scenario = sample::WriteTwoPlayerScenario(folder.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(scenario.empty()) << error;
        ServerSession::KeepGamesApart();
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        Pump();
        for (const char* name : {"Ann", "Bob"}) {
            queue->OnJoined(name);
            Pump();
            net.Deliver(name, mptest::Envelope(name, 0, MsgCreateSession(std::string("Game") + name, name)));
            Pump();
        }
        ASSERT_EQ(queue->SessionCount(), 2u);
    }
    void TearDown() override
    {
        queue.reset();
        FindSessionsBy(nullptr);
        SetViewFlagsSource(nullptr);
        SetWorldIdSetsSource(nullptr);
        SetPropertySetScope(nullptr);
        SetTimeCompressionSource(nullptr);
    }
    void Pump()
    {
        while (queue->ProcessNetworkMessages()) {
        }
    }
    /// Runs `call(session, index)` on both sessions' threads at once and waits for both.
    void OnBothAtOnce(const std::function<void(ServerSession&, int)>& call)
    {
        std::latch start(2);
        std::atomic<int> done{0};
        for (int i = 0; i < 2; ++i) {
            ServerSession* s = queue->FindSession(static_cast<std::uint32_t>(i + 1));
            ASSERT_NE(s, nullptr);
            s->Messages().Append(new RunHere([&, s, i] {
                start.arrive_and_wait();
                call(*s, i);
                ++done;
            }));
        }
        queue->OnMessage();
        for (const auto limit = std::chrono::steady_clock::now() + 60s; done.load() < 2 && std::chrono::steady_clock::now() < limit;)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(done.load(), 2);
    }
    /// On a session's thread: what its game holds now.
    static Seen Look(ServerSession& s)
    {
        Seen seen;
        Session* game = s.Game();
        Side* blue = game != nullptr && game->arena ? game->arena->Sides().Find(sample::kBlue) : nullptr;
        if (blue == nullptr) {
            seen.error = "no Blue";
            return seen;
        }
        for (const std::uint16_t id : blue->operations.MissionIds()) {
            const std::string* name = blue->operations.MissionName(id);
            MissionRec* mission = blue->operations.FindMission(id);
            if (name == nullptr || *name != sample::kTwoPlayerBlueMission || mission == nullptr || !mission->parameters) continue;
            seen.setName = mission->parameters->GetName();
            mission->parameters->GetInteger(kProperty, seen.missionValue);
            SmartPointer<PropertySet> registered;
            if (GetPropertySet(seen.setName, registered)) registered->GetInteger(kProperty, seen.registeredValue);
        }
        seen.ships = TheWorldIdSets().Set(AnnexKind::Ship).Count();
        seen.dial = TimeCompression().dialValue;
        return seen;
    }

    TempFolder folder{"isolation"};
    std::string scenario;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(SessionIsolationTest, TwoGamesOfOneScenarioLoadedAtOnceKeepTheirOwnIdSetsAndMissionParameters)
{
    const std::size_t programShips = TheWorldIdSets().Set(AnnexKind::Ship).Count();
    const std::uint16_t programDial = TimeCompression().dialValue;
    SmartPointer<PropertySet> programDefault;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Patrol", programDefault));
    std::int32_t programValue = -1;
    programDefault->GetInteger(kProperty, programValue);

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Seen loaded[2], edited[2], reloaded[2];
        // Both load the scenario at once; each side's missions take the side's own copies of their sets
        // ("Blue_..."), as the game's Join Mission Profiles makes them, and each game gives its Blue
        // patrol a value of its own.
        OnBothAtOnce([&](ServerSession& s, int i) {
            std::string error;
            if (!s.LoadGame(scenario, error)) {
                loaded[i].error = error;
                return;
            }
            loaded[i] = Look(s);
            s.Game()->arena->Sides().Find(sample::kBlue)->operations.CopyParameterSetsForSide();
            SmartPointer<PropertySet> own;
            const Seen copied = Look(s);
            if (GetPropertySet(copied.setName, own)) own->SetInteger(kProperty, 1000 + 10 * round + i);
            TimeCompression().dialValue = i == 0 ? 5 : 300;
        });
        if (HasFatalFailure()) return;
        // Each sees its own value, not the other's, after both have edited.
        OnBothAtOnce([&](ServerSession& s, int i) { edited[i] = Look(s); });
        if (HasFatalFailure()) return;
        // Loaded again at once: the edits are gone with the games that made them.
        OnBothAtOnce([&](ServerSession& s, int i) {
            std::string error;
            if (s.LoadGame(scenario, error)) reloaded[i] = Look(s);
            else reloaded[i].error = error;
        });
        if (HasFatalFailure()) return;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("session " + std::to_string(i + 1));
            ASSERT_TRUE(loaded[i].error.empty()) << loaded[i].error;
            ASSERT_TRUE(reloaded[i].error.empty()) << reloaded[i].error;
            EXPECT_GT(loaded[i].ships, 0u);  // the destroyer and the submarine's classes
            EXPECT_EQ(loaded[i].ships, loaded[1 - i].ships);
            EXPECT_EQ(edited[i].setName, std::string("Blue_") + loaded[i].setName);
            EXPECT_EQ(edited[i].missionValue, 1000 + 10 * round + i);
            EXPECT_EQ(edited[i].registeredValue, 1000 + 10 * round + i);
            EXPECT_EQ(edited[i].ships, loaded[i].ships);
            EXPECT_EQ(edited[i].dial, i == 0 ? 5u : 300u);
            EXPECT_EQ(reloaded[i].setName, loaded[i].setName);
            EXPECT_EQ(reloaded[i].missionValue, loaded[i].missionValue);
        }
    }
    // The program's own sets are as they were: no game's sets reached them.
    EXPECT_EQ(TheWorldIdSets().Set(AnnexKind::Ship).Count(), programShips);
    EXPECT_EQ(TimeCompression().dialValue, programDial);
    SmartPointer<PropertySet> blueCopy;
    EXPECT_FALSE(GetPropertySet("Blue_MissionDefault_Patrol", blueCopy));
    std::int32_t value = -1;
    programDefault->GetInteger(kProperty, value);
    EXPECT_EQ(value, programValue);
}

// The victory scenario played headless as a player plays it (not an automatic run, Blue played): Halyard's
// order sinks Corvina while Bowline holds its box; Blue's conditions hold from the first check after the
// sinking and are announced half an hour and one check later; the answer ends the game with both
// reports or lets it go on without the check. Saved after the sinking, the game reloads to the same
// bytes and announces on the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <sstream>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "gameui/SideSelection.h"
#include "Arena/XOAssistance.h"
#include "scenario/ReferencePoint.h"
#include "Arena/Components/Mount.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "common/RandomGen.h"
#include "Event/EventTypes.h"
#include "annex/AnnexLists.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryHooks.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"
#include "support/AnnexTestData.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SessionSettings.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/ShowScenarioResults.h"
#include "support/SampleWorld.h"
#include "support/HexBytes.h"
#include "support/TempFolder.h"
#include "support/UICallLog.h"
#include "support/WorldFixture.h"

namespace {

class VictoryScenarioTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        std::string error;
        path = sample::WriteVictoryScenario(dir.Dir(), sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(path.empty()) << error;
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        ResetAllUnitsLostQuestion();
        // A seeded world: every run fires the same rounds with the same hits.
        settings.randomSeed = 4401;
        SetSessionSettings(settings);
    }
    void TearDown() override
    {
        CloseCurrentSession();
        SetCurrentSession(nullptr);
        old.reset();
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Arena& Game() { return *CurrentSession()->arena; }
    /// Plays until `t` or until `stop` holds.
    template <class Stop>
    void PlayUntil(std::uint32_t t, Stop stop)
    {
        Session* s = CurrentSession();
        s->arena->SetTimeCompression(60);
        for (int i = 0; i < 2000000 && s->arena && !s->closing && s->arena->GameTime() < t && !stop(); ++i)
            s->Cycle(now_ms += 250);
    }
    void PlayUntil(std::uint32_t t)
    {
        PlayUntil(t, [] { return false; });
    }
    VictoryManager& Side(std::uint16_t id) { return Game().Sides().Find(id)->victory; }
    bool FrigateSunk()
    {
        Unit* f = Game().Units().Find(sample::kVictoryFrigate);
        return !f || f->IsRemoved();
    }

    TempFolder dir{"victoryscenario"};
    std::unique_ptr<Session> old;
    std::string path;
    std::uint32_t now_ms = 1000;
};

/// The game seconds at which the staff asked a question, and the questions.
struct Questions {
    Questions(Arena& world)
    {
        SetUICallListener([this, &world](const UICallRecord& r) {
            // Only the questions: staff alerts (a sinking's report) open the same window.
            if (r.call == UICall::StaffWindow && r.text.find(victory::Text(8061284)) != std::string::npos)
                times.push_back(world.GameTime()), texts.push_back(r.text);
            if (r.call == UICall::Sound) sounds.push_back(r.value);
            if (r.call == UICall::ResultWindow) results.push_back(r.value);
        });
    }
    ~Questions() { SetUICallListener(nullptr); }
    std::vector<std::uint32_t> times, sounds, results;
    std::vector<std::string> texts;
};

std::string Save(Session& s)
{
    ByteWriter w;
    EXPECT_TRUE(WriteGameFile(s, w, false));
    return w.Data();
}

/// The game's one alarm event as a save writes it.
std::string AlarmRecord(Session& s)
{
    GameEvent* alarm = s.arena->Events().FindNext(nullptr, Code(EventType::Alarm));
    EXPECT_NE(alarm, nullptr);
    ByteWriter w;
    if (alarm) alarm->Write(w);
    EXPECT_EQ(s.arena->Events().FindNext(alarm, Code(EventType::Alarm)), nullptr) << "one alarm";
    return w.Data();
}

/// A save's bytes without its alarm record.
std::string WithoutAlarm(std::string bytes, const std::string& alarm)
{
    const auto at = bytes.find(alarm);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes.erase(at, alarm.size());
    return bytes;
}

TEST_F(VictoryScenarioTest, HalyardsGunStopsOnceCorvinaIsGone)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    auto* halyard = dynamic_cast<Ship*>(Game().Units().Find(sample::kVictoryShooter));
    ASSERT_NE(halyard, nullptr);
    const auto rounds = [halyard] {
        for (Mount* m = halyard->mounts.First(); m; m = IDListOf<Mount>::Next(m))
            for (const auto& e : m->weapons)
                if (e.weaponId == sample::kVictoryWeapon) return static_cast<int>(e.count);
        return -1;
    };
    const int loaded = rounds();
    ASSERT_GT(loaded, 0);
    PlayUntil(3 * 3600, [this] { return FrigateSunk(); });
    ASSERT_TRUE(FrigateSunk()) << "the gun sinks the frigate";
    const int atSinking = rounds();
    EXPECT_LT(atSinking, loaded) << "the gun fired";
    EXPECT_GT(loaded - atSinking, 0);
    EXPECT_LT(loaded - atSinking, sample::kVictoryRounds) << "the order was not fired out before the sinking";
    // Two more hours, the time the order's rounds would have lasted: not one more round at the wreck's
    // contact, and the order is gone from Halyard's pending attacks.
    PlayUntil(Game().GameTime() + 2 * 3600);
    EXPECT_EQ(rounds(), atSinking);
    EXPECT_EQ(halyard->pendingAttacks.Count(), 0u);
}

/// The first game second at which Blue's conditions were found met by a check, then the announcement.
struct Timing {
    std::uint32_t firstMet = 0, announced = 0;
};

TEST_F(VictoryScenarioTest, HalyardSinksCorvinaAndBlueIsAnnouncedHalfAnHourAfterItsFirstMetCheck)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    ASSERT_FALSE(GetSessionSettings().autoRun);
    Questions asked(Game());
    PlayUntil(3 * 3600, [this] { return FrigateSunk(); });
    ASSERT_TRUE(FrigateSunk()) << "the gun sinks the frigate";
    const std::uint32_t sunkAt = Game().GameTime();

    // The loss reached Red's losses and both trees at once.
    ThingManager& losses = Side(sample::kRed).UnitLosses();
    ASSERT_EQ(losses.Count(), 1u);
    auto* dead = dynamic_cast<DeadThing*>(losses.First());
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->count.Get(), 1u);
    EXPECT_EQ(dead->classId.Get(), annexdata::id::kDestroyer);
    EXPECT_EQ(dead->letter.Get(), 'S');
    EXPECT_EQ(Side(sample::kBlue).UnitLosses().Count(), 0u);
    EXPECT_FALSE(Side(sample::kRed).IsMet()) << "Red had to keep its frigate";
    EXPECT_GT(Side(sample::kBlue).WeaponLosses().Count(), 0u) << "the rounds fired";

    Timing t;
    PlayUntil(sunkAt + 3 * 3600, [&] {
        if (t.firstMet == 0) t.firstMet = Side(sample::kBlue).VictoryTime();
        return !asked.times.empty();
    });
    ASSERT_NE(t.firstMet, 0u);
    ASSERT_EQ(asked.times.size(), 1u);
    EXPECT_GE(t.firstMet, sunkAt);
    // The first periodic check after the sinking (a check a minute, the clock in 15-second steps).
    EXPECT_LE(t.firstMet, sunkAt + 60 + 15);
    EXPECT_EQ(asked.times[0], t.firstMet + 1860);
    EXPECT_EQ(asked.texts[0], victory::Text(8061284) + victory::Text(8061285) + "\n");
    EXPECT_NE(std::find(asked.sounds.begin(), asked.sounds.end(), 0x60003u), asked.sounds.end());
    EXPECT_TRUE(Side(sample::kBlue).IsMet());

    // "End": the end-of-scenario text holds both sides' reports, the frigate among Red's losses, and the
    // session closes.
    VictoryAnswer(sample::kBlue, false);
    EXPECT_EQ(CurrentSession()->closing, 1);
    ASSERT_FALSE(asked.results.empty());
    EXPECT_EQ(asked.results.back(), 1u) << "the result window shows Blue's victory";
    const std::string& text = EndOfScenarioText();
    const auto blue = text.find("Blue:"), red = text.find("Red:"), redLosses = text.find("Red\n");
    ASSERT_NE(blue, std::string::npos) << text;
    ASSERT_NE(red, std::string::npos) << text;
    ASSERT_NE(redLosses, std::string::npos) << text;
    std::ostringstream frigate;
    dead->Print(frigate, "");
    EXPECT_NE(text.find(frigate.str(), redLosses), std::string::npos) << text;
}

// Saved just before the gun fight and loaded again, the game tells the screens of Halyard's launch and
// of Corvina's hit as it shows them: a ship's gun has no animation of its own, so each plays its sound
// (the gun's launch 0x70005, the hit 0x7000C), and no animation is asked for.
TEST_F(VictoryScenarioTest, SavedJustBeforeTheGunFightTheLaunchAndTheHitPlayTheirSounds)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    PlayUntil(sample::kVictoryAttackTime - 15);
    ASSERT_EQ(FindNextEvent(nullptr, Code(EventType::GunFire)), nullptr) << "no round fired yet";
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "VictoryLaunch.scn"));
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "VictoryLaunch.SAV")) << (errors.empty() ? "" : errors.back());
    ASSERT_LT(Game().GameTime(), sample::kVictoryAttackTime);
    UICallLog calls;
    const auto has = [&](UICall call, std::uint32_t value, const char* text) {
        for (const UICallRecord& r : calls.Calls())
            if (r.call == call && r.value == value && (!text || r.text == text)) return true;
        return false;
    };
    PlayUntil(3600, [&] { return has(UICall::WeaponAnimation, sample::kVictoryWeapon, "hit"); });
    EXPECT_TRUE(has(UICall::WeaponAnimation, sample::kVictoryWeapon, "launch"));
    EXPECT_TRUE(has(UICall::Sound, 0x70005u, nullptr)) << "a ship's gun launching";
    ASSERT_TRUE(has(UICall::WeaponAnimation, sample::kVictoryWeapon, "hit")) << "no hit within the hour";
    EXPECT_TRUE(has(UICall::Sound, 0x7000Cu, nullptr)) << "the hit's sound";
    EXPECT_EQ(calls.Count(UICall::Animation), 0u);
}

TEST_F(VictoryScenarioTest, ContinuingMutesBlueAndEndsThePeriodicCheck)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Questions asked(Game());
    PlayUntil(3 * 3600, [&] { return !asked.times.empty(); });
    ASSERT_EQ(asked.times.size(), 1u);
    VictoryAnswer(sample::kBlue, true);
    EXPECT_TRUE(Side(sample::kBlue).Announced());
    EXPECT_EQ(Game().Events().FindNext(nullptr, Code(EventType::VictoryTimer)), nullptr);
    EXPECT_EQ(CurrentSession()->closing, 0);
    PlayUntil(Game().GameTime() + 2 * 3600);
    EXPECT_EQ(asked.times.size(), 1u) << "asked once";
}

TEST_F(VictoryScenarioTest, SavedAfterTheSinkingItReloadsToTheSameBytesAndAnnouncesOnTime)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    PlayUntil(3 * 3600, [this] { return FrigateSunk(); });
    ASSERT_TRUE(FrigateSunk());
    PlayUntil(Game().GameTime() + 5);
    Session* game = CurrentSession();
    const std::string saved = Save(*game);

    // Loaded as a repeatable run loads it (the generator's saved state restored), the game saves the same
    // bytes from its second generation on.
    SessionSettings stored = GetSessionSettings();
    stored.randomSeed = 0;
    SetSessionSettings(stored);
    SetRepeatableRun(true);
    auto load = [this](const std::string& bytes) {
        auto loaded = std::make_unique<Session>();
        SetCurrentSession(loaded.get());
        ByteReader r(bytes);
        std::string error;
        EXPECT_TRUE(ReadGameFile(*loaded, r, dir.Dir(), error)) << error;
        return loaded;
    };
    auto first = load(saved);
    const std::string once = Save(*first);
    // The first save after the load differs from the loaded file in the alarm alone: a load drops the
    // file's alarm and schedules the default one, first due at 900, which catches up at the next tick.
    // A load never reads an alarm back, so both files load to the same game (the saves below agree).
    const std::string savedAlarm = AlarmRecord(*game), loadedAlarm = AlarmRecord(*first);
    EXPECT_NE(savedAlarm, loadedAlarm) << "the loaded game's alarm is the default one";
    EXPECT_TRUE(WithoutAlarm(saved, savedAlarm) == WithoutAlarm(once, loadedAlarm));
    auto loaded = load(once);
    const std::string again = Save(*loaded);
    std::size_t at = 0;
    while (at < again.size() && at < once.size() && again[at] == once[at]) ++at;
    EXPECT_TRUE(again == once) << "sizes " << again.size() << "/" << once.size() << ", first difference at " << at;
    // The losses and the tree's state travel; the wait for the announcement does not.
    EXPECT_EQ(Side(sample::kRed).UnitLosses().Count(), 1u);
    EXPECT_TRUE(Side(sample::kBlue).Root()->GetFirstChild()->IsMet()) << "the sinking counted";
    EXPECT_EQ(Side(sample::kBlue).VictoryTime(), 0u);

    // Both games run on in step: the same first met check, the announcement 1860 s after it.
    auto announce = [this](Session& s) {
        SetCurrentSession(&s);
        Questions asked(*s.arena);
        Timing t;
        PlayUntil(s.arena->GameTime() + 3 * 3600, [&] {
            if (t.firstMet == 0) t.firstMet = Side(sample::kBlue).VictoryTime();
            return !asked.times.empty();
        });
        EXPECT_EQ(asked.times.size(), 1u);
        t.announced = asked.times.empty() ? 0 : asked.times[0];
        return t;
    };
    const std::uint32_t from = loaded->arena->GameTime();
    const Timing reloaded = announce(*loaded), original = announce(*game);
    EXPECT_NE(reloaded.firstMet, 0u);
    EXPECT_LE(reloaded.firstMet, from + 75);
    EXPECT_EQ(reloaded.announced, reloaded.firstMet + 1860);
    EXPECT_EQ(reloaded.firstMet, original.firstMet);
    EXPECT_EQ(reloaded.announced, original.announced);
    SetCurrentSession(game);
    old = std::move(loaded);
    first.reset();
}

// A saved game carries the generator's state. Loaded in a repeatable run, the game saved at 45 s plays on
// draw for draw as the game it was saved from: at the hour both save the same bytes (but for the alarm a
// load schedules afresh), the same weapon losses and Corvina sunk at the same second or afloat in both. In
// any other run the block is read and dropped and the loaded game draws from its own generator, here the
// session's seed again.
TEST_F(VictoryScenarioTest, LoadedInARepeatableRunTheSaveFromBeforeTheFightPlaysOnAsTheGameItWasSavedFrom)
{
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    PlayUntil(45);
    Session* game = CurrentSession();
    const std::string at45 = Save(*game);
    const RandomGen::Block drawn = game->arena->Random().SaveBlock();
    std::uint32_t sunkAt = 0;
    const auto playToTheHour = [&] {
        PlayUntil(3600, [&] { return FrigateSunk(); });
        sunkAt = FrigateSunk() ? Game().GameTime() : 0;
        PlayUntil(3600);
    };
    playToTheHour();
    const std::uint32_t sunkUninterrupted = sunkAt;
    const std::uint32_t lossesUninterrupted = Side(sample::kBlue).WeaponLosses().Count();
    ASSERT_GT(lossesUninterrupted, 0u) << "the gun fired: the rolls decide the fight";
    const std::string uninterrupted = Save(*game);

    auto load = [this, &at45] {
        auto loaded = std::make_unique<Session>();
        SetCurrentSession(loaded.get());
        ByteReader r(at45);
        std::string error;
        EXPECT_TRUE(ReadGameFile(*loaded, r, dir.Dir(), error)) << error;
        return loaded;
    };
    // A plain load: the file's block is dropped, the generator is the new session's, seeded afresh.
    auto plain = load();
    {
        RandomGen seeded;
        seeded.Seed(settings.randomSeed);
        EXPECT_FALSE(plain->arena->Random().SaveBlock() == drawn) << "the file's draws are not taken up";
        EXPECT_TRUE(plain->arena->Random().SaveBlock() == seeded.SaveBlock()) << "the session's seed again";
    }
    SetCurrentSession(game);
    plain.reset();

    // A repeatable run (a given seed would win over the file's draws).
    settings.randomSeed = 0;
    SetSessionSettings(settings);
    SetRepeatableRun(true);
    auto repeated = load();
    EXPECT_TRUE(repeated->arena->Random().SaveBlock() == drawn) << "the saved draws taken up";
    playToTheHour();
    EXPECT_EQ(sunkAt, sunkUninterrupted);
    EXPECT_EQ(Side(sample::kBlue).WeaponLosses().Count(), lossesUninterrupted);
    const std::string replayed = Save(*repeated);
    const std::string a = WithoutAlarm(uninterrupted, AlarmRecord(*game)), b = WithoutAlarm(replayed, AlarmRecord(*repeated));
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    EXPECT_TRUE(a == b) << "sizes " << a.size() << "/" << b.size() << ", first difference at " << at;
    SetCurrentSession(game);
    old = std::move(repeated);
}

/// Every side's victory bookkeeping (tree, losses, violations, friendly fire) at the game time.
std::string VictoryState(Arena& world)
{
    ByteWriter w;
    w.u32(world.GameTime());
    for (::Side* side = world.Sides().Sides().First(); side; side = IDListOf<::Side>::Next(side)) side->victory.Write(w);
    return w.Data();
}

// The recording of the fight plays frame by frame forward and back: the sinking reaching Red's losses and
// Blue's tree, the rounds in Blue's weapon losses and the box's tracking records move with the frames.
TEST_F(VictoryScenarioTest, TheRecordingPlaysFrameByFrameBothWays)
{
    settings.replayRecording = true;
    settings.scenarioDir = dir.Dir();
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(path)) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    Arena& world = *rs->arena;
    std::vector<std::string> states{VictoryState(world)};
    std::string last;
    std::uint32_t sunkAt = 0;
    world.SetTimeCompression(60);
    for (int i = 0; i < 400000 && world.GameTime() < 3 * 3600; ++i) {
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(now_ms += 250);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(VictoryState(world));
        }
        if (!sunkAt && FrigateSunk()) sunkAt = world.GameTime();
        // A few checks after the sinking: Blue's tree met and its on-station records timed.
        if (sunkAt && world.GameTime() > sunkAt + 300 && phase == Arena::kReplayFrame) break;
    }
    ASSERT_NE(sunkAt, 0u) << "the gun sinks the frigate";
    ASSERT_TRUE(Side(sample::kBlue).IsMet());
    std::size_t changes = 0;
    for (std::size_t k = 1; k < states.size(); ++k) changes += states[k].substr(4) != states[k - 1].substr(4);
    EXPECT_GE(changes, 5u) << "the bookkeeping changed in the frames recorded";
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    NewSession();
    std::string error;
    ASSERT_TRUE(CurrentSession()->OpenReplay(vcr, error)) << error;
    Session& r = *CurrentSession();
    ASSERT_TRUE(VictoryState(*r.arena) == states[0]);
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(r.StepReplay(true)) << r.PlaybackError() << " forward to frame " << k;
        ASSERT_TRUE(VictoryState(*r.arena) == states[k]) << "forward to frame " << k << " of " << states.size();
    }
    EXPECT_EQ(r.arena->Sides().Find(sample::kRed)->victory.UnitLosses().Count(), 1u);
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(r.StepReplay(false)) << r.PlaybackError() << " back to frame " << k;
        ASSERT_TRUE(VictoryState(*r.arena) == states[k]) << "back to frame " << k << " of " << states.size();
    }
    EXPECT_EQ(r.arena->Sides().Find(sample::kRed)->victory.UnitLosses().Count(), 0u);
    CloseCurrentSession();
}

// ---- launches called off when a side is taken over ----

class LaunchAbortTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        MakeSession();
        World().Sides().AddSide(1, "Blue");
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        session.reset();
        RegisterUnitClass('S', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    template <class T>
    T& Add(std::unique_ptr<T> u)
    {
        u->sideId = 1;
        u->networkId = 2;
        return *static_cast<T*>(World().Units().Insert(std::move(u)));
    }
    Group& AddGroup(std::uint16_t id)
    {
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->SetGroupId(id);
        return Add(std::move(g));
    }
    PlaneRec& AddEntry(Ship& host, std::uint16_t id, std::uint8_t count)
    {
        auto rec = std::make_unique<PlaneRec>(id);
        rec->hostId = host.GetId();
        rec->classId = annexdata::id::kHelicopter;
        rec->loadoutId = annexdata::id::kAsw;
        rec->count = count;
        rec->spaceEach = 2;
        return *host.aircraft.Insert(std::move(rec));
    }
    std::size_t Queued(EventType t)
    {
        std::size_t n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(t)); e; e = World().Events().FindNext(e, Code(t))) ++n;
        return n;
    }
    /// An aircraft of the entry about to appear in the world.
    void QueueAppearance(std::uint16_t host, std::uint16_t entry, char kind = 'P')
    {
        auto* e = new NewUnitEvent("Seahawk", kind, 1, annexdata::id::kHelicopter, 0, nullptr, host, entry, 0, 0);
        e->SetTime(World().GameTime() + 30);
        World().Events().Schedule(e, false);
    }
};

TEST_F(LaunchAbortTest, AGroupOfAGroupCallsOffItsMembersLaunchesAndPutsWaitingAircraftBack)
{
    Ship& carrier = Add(std::make_unique<Ship>(5, annexdata::id::kCarrier));
    Ship& other = Add(std::make_unique<Ship>(6, annexdata::id::kDestroyer));
    Group& inner = AddGroup(20);
    inner.AddMember(5, nullptr);
    Group& outer = AddGroup(21);
    outer.AddMember(20, nullptr);
    outer.AddMember(6, nullptr);
    ASSERT_EQ(carrier.groupId.Get(), 20);
    ASSERT_EQ(other.groupId.Get(), 21);
    PlaneRec& launching = AddEntry(carrier, 1, 2);
    auto* launch = new LaunchAircraftEvent(5, 1);  // the entry is launching from here on
    ASSERT_TRUE(launching.IsLaunching());
    launch->SetTime(60);
    World().Events().Schedule(launch, false);
    auto* otherLaunch = new LaunchAircraftEvent(6, 1);  // another host's: stays
    otherLaunch->SetTime(60);
    World().Events().Schedule(otherLaunch, false);
    PlaneRec& waiting = AddEntry(carrier, 2, 1);
    QueueAppearance(5, 2);
    QueueAppearance(5, 2, 'A');
    QueueAppearance(5, 2, 'S');  // not an aircraft: stays
    PlaneRec& full = AddEntry(carrier, 3, 255);
    QueueAppearance(5, 3);

    AbortPendingLaunches(21);
    EXPECT_FALSE(launching.IsLaunching());
    EXPECT_EQ(launching.Station(), nullptr);
    EXPECT_EQ(Queued(EventType::LaunchAircraft), 1u) << "the other host's launch stays";
    EXPECT_EQ(waiting.count.Get(), 3) << "both waiting aircraft are back aboard";
    EXPECT_EQ(Queued(EventType::NewUnit), 1u);
    EXPECT_EQ(waiting.status & PlaneRec::kReadyBits, PlaneRec::kReadyBits);
    // The full entry keeps its 255; the aircraft put back forms an entry of its own.
    EXPECT_EQ(full.count.Get(), 255);
    ASSERT_EQ(carrier.aircraft.Count(), 4u);
    PlaneRec* added = carrier.aircraft.Last();
    EXPECT_EQ(added->count.Get(), 1);
    EXPECT_EQ(added->classId, annexdata::id::kHelicopter);
    EXPECT_EQ(added->loadoutId.Get(), annexdata::id::kAsw);
    EXPECT_EQ(outer.airStations.Count(), 0u);
    EXPECT_EQ(inner.airStations.Count(), 0u);
    AbortPendingLaunches(99);  // no such unit: nothing
}

TEST_F(LaunchAbortTest, TakingASideOverFromTheScenarioCallsOffItsGroupsLaunchesUnlessTheXOKeepsThem)
{
    Ship& carrier = Add(std::make_unique<Ship>(5, annexdata::id::kCarrier));
    AddGroup(20).AddMember(5, nullptr);
    AddEntry(carrier, 2, 1);
    session->header.SetScenarioFlag(1);  // a game started from its scenario
    SetXOAssistance(0x40);  // the executive officer keeps pending launches
    QueueAppearance(5, 2);
    World().Sides().Find(1)->SetCurrent(1, 1);
    EXPECT_EQ(Queued(EventType::NewUnit), 1u) << "kept";
    SetXOAssistance(0);
    World().Sides().Find(1)->SetCurrent(1, 1);
    EXPECT_EQ(Queued(EventType::NewUnit), 0u);
    EXPECT_EQ(carrier.aircraft.Find(2)->count.Get(), 2);
}

// ---- unit facts ----

TEST_F(LaunchAbortTest, SignatureClassesByTheBeamRadarSignature)
{
    struct Sized : Ship {
        Sized() : Ship(7, annexdata::id::kDestroyer) {}
        std::int16_t GetRadarSignature(std::int32_t aspect, std::int32_t elevation) override
        {
            asked = aspect;
            EXPECT_EQ(elevation, 0);
            return value;
        }
        std::int16_t value = 0;
        std::int32_t asked = 0;
    };
    Sized& u = Add(std::make_unique<Sized>());
    const std::pair<std::int16_t, std::uint8_t> table[] = {{300, 16}, {285, 16}, {284, 8}, {236, 8}, {235, 4}, {151, 4},
                                                            {150, 2}, {-30, 2}, {-31, 1}, {-32768, 1}};
    for (const auto& [value, expected] : table) {
        u.value = value;
        EXPECT_EQ(GetSignatureClass(7), expected) << value;
    }
    EXPECT_EQ(u.asked, 22118400) << "on the beam";
    EXPECT_EQ(GetSignatureClass(8), 0);
}

TEST_F(LaunchAbortTest, DateStampsAndTheSelectedReferencePoint)
{
    StartDate start;
    start.year = 2026 - 1900;
    start.month = 12;
    start.day = 31;
    start.hour = 23;
    World().SetStartDate(start);
    const GameDateTime stamp = GameTimeToDateStamp(3600 + 61);
    EXPECT_EQ(stamp.YearsSince1900(), 127) << "past midnight on new year's eve";
    EXPECT_EQ(stamp.Month(), 0);
    EXPECT_EQ(stamp.Day(), 1);
    EXPECT_EQ(stamp.Hour(), 0);
    EXPECT_EQ(stamp.Minute(), 1);
    EXPECT_EQ(stamp.Second(), 1);

    Side& blue = *World().Sides().Find(1);
    World().Sides().SetCurrentSide(&blue);
    ReferencePoint* alpha = blue.AddReferencePoint(LatLonPoint(0, 0));
    SetSelectedRefPointId(alpha->GetId());
    EXPECT_EQ(GetSelectedReferencePoint(), alpha);
    SetSelectedRefPointId(static_cast<std::uint16_t>(alpha->GetId() + 1));
    EXPECT_EQ(GetSelectedReferencePoint(), nullptr);
    SetSelectedRefPointId(0);
    SetCurrentSession(nullptr);
    EXPECT_EQ(GetSelectedReferencePoint(), nullptr) << "no world";
    SetCurrentSession(session.get());
}

}  // namespace

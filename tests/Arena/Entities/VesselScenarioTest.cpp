// A destroyer and a diesel boat under way in a saved game: the game reloads to the same bytes, and a
// recording of them steaming, diving and charging plays back frame by frame in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/Session.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitMovement.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixture.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
constexpr std::int32_t kNm = 4096;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Where two snapshots first differ (for the failure message).
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

/// Clock and every unit's full record, without the projected map point: a player projects it when it
/// draws, the recording game (no map window) never does. Without `fuel` the tanks read empty: a frame
/// carries the fuel storages only as they are after it, so stepping back cannot restore them.
std::string Snapshot(Session& s, bool fuel = true)
{
    ByteWriter w;
    w.u32(s.arena->GameTime());
    for (Unit* u = s.arena->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        const std::int32_t x = u->mapX, y = u->mapY;
        const std::uint8_t stale = u->mapPointStale;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tanks;
        for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next()) {
            tanks.emplace_back(f->amount, f->fraction);
            if (!fuel) {
                f->amount.SetRaw(0);
                f->fraction.SetRaw(0);
            }
        }
        u->mapX.SetRaw(0);
        u->mapY.SetRaw(0);
        u->mapPointStale.SetRaw(0);
        u->Write(w);
        u->mapX.SetRaw(x);
        u->mapY.SetRaw(y);
        u->mapPointStale.SetRaw(stale);
        std::size_t i = 0;
        for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next(), ++i) {
            f->amount.SetRaw(tanks[i].first);
            f->fraction.SetRaw(tanks[i].second);
        }
    }
    return w.Data();
}

class VesselScenarioTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        RegisterVesselClasses();
        SetRepeatableRun(true);
        // Manoeuvre requests are counted; the rest of the step is the real one.
        MovementSinks sinks;
        sinks.maneuverRequest = [](Unit&, bool) {};
        SetMovementSinks(sinks);
        Sub::SetSensorStateSink([](Unit&, std::uint16_t, std::uint8_t) {});
        ScenarioFixtureOptions options;
        options.withUnitAndEvents = false;
        options.endTime = 100000;
        const std::string empty = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(empty.empty());
        ASSERT_TRUE(LoadScenarioFile(empty)) << (errors.empty() ? "" : errors.back());
        Arena& world = *CurrentSession()->arena;
        auto ddg = std::make_unique<Ship>(1, id::kDestroyer);
        ddg->SetLocation(LatLonPoint(10 * kNm, 10 * kNm));
        auto ssk = std::make_unique<Sub>(2, id::kDieselSub);
        ssk->SetLocation(LatLonPoint(-10 * kNm, 20 * kNm));
        ssk->SetAltitude(-50);
        ssk->orderedAltitude = -120.0;
        for (auto [unit, lat, lon] : {std::tuple<Unit*, int, int>{ddg.get(), 20, 40}, {ssk.get(), -30, 20}}) {
            auto* p = new PathPoint();
            p->SetLocation(LatLonPoint(lat * kNm, lon * kNm));
            unit->path.Append(p);
        }
        world.Units().Insert(std::move(ddg));
        world.Units().Insert(std::move(ssk));
        world.Units().Find(1)->SetSpeed(25, 0.0, true);
        world.Units().Find(2)->SetSpeed(6, -50.0, true);
        ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Fleet.scn"));
        CloseCurrentSession();
        saved = dir.Dir() + "Fleet.SAV";
    }
    void TearDown() override
    {
        CloseCurrentSession();
        Sub::SetSensorStateSink({});
        SetMovementSinks({});
        SetRepeatableRun(false);
        SetAutosaveEnabled(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }

    TempFolder dir{"vesselscenario"};
    std::string saved;
};

TEST_F(VesselScenarioTest, SavedGameReloadsToTheSameBytes)
{
    ASSERT_TRUE(LoadScenarioFile(saved)) << (errors.empty() ? "" : errors.back());
    Arena& world = *CurrentSession()->arena;
    auto* ddg = dynamic_cast<Ship*>(world.Units().Find(1));
    auto* ssk = dynamic_cast<Sub*>(world.Units().Find(2));
    ASSERT_NE(ddg, nullptr);
    ASSERT_NE(ssk, nullptr);
    EXPECT_EQ(ddg->speed, 25);
    EXPECT_EQ(ssk->path.Count(), 1u);
    EXPECT_GT(ddg->mounts.Count(), 0u);
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Again.scn"));
    EXPECT_EQ(ReadAll(dir.Dir() + "Again.SAV"), ReadAll(saved));
}

TEST_F(VesselScenarioTest, RecordingPlaysBackBothWays)
{
    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(saved)) << (errors.empty() ? "" : errors.back());
    Session* s = CurrentSession();
    const std::string vcr = s->replayPath;
    std::vector<std::string> states{Snapshot(*s)}, dry{Snapshot(*s, false)};
    Arena& world = *s->arena;
    world.SetTimeCompression(15);
    std::string last;
    std::uint32_t now = 1000;
    for (int i = 0; i < 5000 && world.GameTime() < 400; ++i, now += 1000) {
        const std::uint8_t phase = world.GetPhase();
        s->Cycle(now);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(Snapshot(*s));
            dry.push_back(Snapshot(*s, false));
        }
    }
    ASSERT_GE(states.size(), 8u);
    // Both are under way.
    EXPECT_NE(world.Units().Find(1)->location, LatLonPoint(10 * kNm, 10 * kNm));
    EXPECT_NE(world.Units().Find(2)->location, LatLonPoint(-10 * kNm, 20 * kNm));
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    NewSession();
    std::string error;
    ASSERT_TRUE(CurrentSession()->OpenReplay(vcr, error)) << error;
    Session& r = *CurrentSession();
    EXPECT_EQ(Snapshot(r), states[0]);
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(r.StepReplay(true)) << r.PlaybackError();
        ASSERT_TRUE(Snapshot(r) == states[k]) << "forward to frame " << k << ": " << FirstDifference(Snapshot(r), states[k]);
    }
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(r.StepReplay(false)) << r.PlaybackError();
        ASSERT_TRUE(Snapshot(r, false) == dry[k]) << "back to frame " << k << ": " << FirstDifference(Snapshot(r, false), dry[k]);
    }
}

}  // namespace

// An attack under way in a world stepped by its own tick: a save in the middle of it loads, saves and
// loads again to the same bytes, and the game played on from the save ends like the uninterrupted one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Entities/PlaneHooks.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/AttackEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "../Formation/FormationFixture.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;

class AttackSaveTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        SetRepeatableRun(true);
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        old.clear();
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        FormationFixture::TearDown();
    }
    /// The destroyer (side 1, a computer side) and its hostile target `nm` miles north, seen on the
    /// shooter's network.
    Ship& Engage(double nm)
    {
        Ship& s = AddShip(1, sea);
        Ship& t = AddShip(2, At(sea, static_cast<std::int32_t>(nm * kNm), 0));
        t.sideId = 2;
        Network* net = World().Networks().Insert(std::make_unique<Network>(3));
        s.JoinNetwork(net, 0);
        net->AddContact(std::make_unique<Contact>(t, 1));
        return s;
    }
    static std::string Save(Session& s)
    {
        ByteWriter w;
        EXPECT_TRUE(WriteGameFile(s, w, false));
        return w.Data();
    }
    std::unique_ptr<Session> Load(const std::string& bytes)
    {
        auto loaded = std::make_unique<Session>();
        SetCurrentSession(loaded.get());
        ByteReader r(bytes);
        std::string error;
        EXPECT_TRUE(ReadGameFile(*loaded, r, dir.Dir(), error)) << error << ": " << r.Error() << " at " << r.Pos();
        return loaded;
    }
    /// Clock and every unit's record, without the projected map point (only a drawing player sets it).
    /// Without `fuel` the tanks read empty: a frame carries the fuel storages only as they are after it,
    /// so stepping back cannot restore them.
    static std::string Snapshot(Arena& world, bool fuel = true)
    {
        ByteWriter w;
        w.u32(world.GameTime());
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            const std::int32_t x = u->mapX, y = u->mapY;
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
            u->Write(w);
            u->mapX.SetRaw(x);
            u->mapY.SetRaw(y);
            std::size_t i = 0;
            for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next(), ++i) {
                f->amount.SetRaw(tanks[i].first);
                f->fraction.SetRaw(tanks[i].second);
            }
        }
        return w.Data();
    }
    std::string Snapshot() { return Snapshot(World()); }
    /// Goes on in a session loaded from `bytes` (the sessions left behind are kept to the end).
    void Restart(const std::string& bytes)
    {
        auto loaded = Load(bytes);
        session.swap(loaded);
        SetCurrentSession(session.get());
        old.push_back(std::move(loaded));
    }
    std::vector<std::unique_ptr<Session>> old;
    static std::string FirstDifference(const std::string& a, const std::string& b)
    {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " +
               std::to_string(i);
    }
};

/// What a unit of the attack shows: its weapons left and pending, and the weapons in flight.
std::string Summary(Arena& world)
{
    std::string out;
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        out += std::to_string(u->GetId()) + u->TypeLetter();
        for (Mount* m = u->mounts.First(); m; m = IDListOf<Mount>::Next(m))
            for (const WeaponRec& e : m->weapons) out += " " + std::to_string(e.count);
        if (const PendingAttack* p = u->pendingAttacks.Find(2)) out += " pending " + std::to_string(p->WeaponsAllocated());
        out += "; ";
    }
    return out;
}

struct MidAttackCase {
    const char* name;
    std::uint16_t weapon;
    std::uint8_t quantity;
    std::uint32_t saveAt, endAt;  ///< seconds after the order
};

class MidAttackSave : public AttackSaveTest, public ::testing::WithParamInterface<MidAttackCase> {};

// The gun fires a round a minute; the missiles leave one a pass and fly a while.
INSTANTIATE_TEST_SUITE_P(Weapons, MidAttackSave,
                         ::testing::Values(MidAttackCase{"gun", id::kGun, 12, 150, 450},
                                           MidAttackCase{"missiles", id::kSsm, 4, 30, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MidAttackSave, GoesOnLikeTheUninterruptedGame)
{
    const MidAttackCase& c = GetParam();
    {
        for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
        Engage(3);
        // The game starts from its saved form, as a player's does.
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        session->header.SetName("Attack");
        Restart(Save(*session));
        auto& s = *static_cast<Ship*>(FindUnit(1));
        Mount* mount = nullptr;
        for (Mount* m = s.mounts.First(); m; m = IDListOf<Mount>::Next(m))
            if (!m->weapons.empty() && m->weapons[0].weaponId == c.weapon) mount = m;
        ASSERT_NE(mount, nullptr);
        AttackRec rec;
        rec.attackerId = 1;
        rec.targetId = 2;
        rec.mountId = mount->GetId();
        rec.weaponEntryId = mount->weapons[0].id;
        rec.weaponId = c.weapon;
        rec.quantity = c.quantity;
        const std::uint32_t start = World().GameTime();
        const std::uint16_t before = mount->weapons[0].count;
        auto* launch = new LaunchAttackEvent({rec});
        launch->SetTime(start);
        ScheduleEvent(launch);
        RunUntil(start + c.saveAt);
        // Under way at the save: fired already, and more to fire or still in flight.
        ASSERT_LT(mount->weapons[0].count, before) << Summary(World());
        ASSERT_TRUE(s.pendingAttacks.Find(2) != nullptr || Summary(World()).find('W') != std::string::npos) << Summary(World());
        const std::string mid = Save(*session);

        RunUntil(start + c.endAt);
        const std::string uninterrupted = Snapshot();
        const std::string summary = Summary(World());
        const std::string uninterruptedSave = Save(*session);

        // The saved game loads, saves and loads again to the same bytes (a load sets each unit's throttle
        // again from its ordered speed, so the first save after it may differ there).
        EXPECT_TRUE(ReloadsToTheSameBytes(mid));
        RunUntil(start + c.endAt);
        EXPECT_EQ(Summary(World()), summary);
        EXPECT_TRUE(Snapshot() == uninterrupted) << FirstDifference(Snapshot(), uninterrupted);
        EXPECT_TRUE(Save(*session) == uninterruptedSave) << FirstDifference(Save(*session), uninterruptedSave);
    }
}

// A recording of the gun attack plays back frame by frame both ways: the mount's clock, ready shots and
// free room and the entry's rounds and count move with the frames.
TEST_F(AttackSaveTest, AGunAttackRecordedPlaysBackBothWays)
{
    for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
    Ship& s = Engage(3);
    Mount* gun = nullptr;
    for (Mount* m = s.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (!m->weapons.empty() && m->weapons[0].weaponId == id::kGun) gun = m;
    ASSERT_NE(gun, nullptr);
    const std::uint16_t gunId = gun->GetId();
    AttackRec rec;
    rec.attackerId = 1;
    rec.targetId = 2;
    rec.mountId = gunId;
    rec.weaponEntryId = gun->weapons[0].id;
    rec.weaponId = id::kGun;
    rec.quantity = 6;
    auto* launch = new LaunchAttackEvent({rec});
    launch->SetTime(World().GameTime());
    ScheduleEvent(launch);
    const std::uint16_t carried = gun->weapons[0].count;
    session->header.SetName("Gun");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Gun.scn"));
    SetCurrentSession(nullptr);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Gun.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    Arena& world = *rs->arena;
    std::vector<std::string> states{Snapshot(world)}, dry{Snapshot(world, false)};
    std::vector<std::uint16_t> counts{carried};
    world.SetTimeCompression(15);
    std::string last;
    std::uint32_t now = 1000;
    for (int i = 0; i < 5000 && world.GameTime() < 420; ++i, now += 1000) {
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(now);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(Snapshot(world));
            dry.push_back(Snapshot(world, false));
            counts.push_back(world.Units().Find(1)->mounts.Find(gunId)->weapons[0].count);
        }
    }
    ASSERT_GE(states.size(), 8u);
    ASSERT_LT(counts.back(), carried) << "the gun fired while it was recorded";
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    NewSession();
    std::string error;
    ASSERT_TRUE(CurrentSession()->OpenReplay(vcr, error)) << error;
    Session& r = *CurrentSession();
    EXPECT_EQ(Snapshot(*r.arena), states[0]);
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(r.StepReplay(true)) << r.PlaybackError();
        EXPECT_EQ(r.arena->Units().Find(1)->mounts.Find(gunId)->weapons[0].count, counts[k]) << "forward to frame " << k;
        ASSERT_TRUE(Snapshot(*r.arena) == states[k]) << "forward to frame " << k << ": " << FirstDifference(Snapshot(*r.arena), states[k]);
    }
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(r.StepReplay(false)) << r.PlaybackError();
        EXPECT_EQ(r.arena->Units().Find(1)->mounts.Find(gunId)->weapons[0].count, counts[k]) << "back to frame " << k;
        ASSERT_TRUE(Snapshot(*r.arena, false) == dry[k]) << "back to frame " << k << ": " << FirstDifference(Snapshot(*r.arena, false), dry[k]);
    }
    CloseCurrentSession();
}

}  // namespace

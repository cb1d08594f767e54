// An engagement from the order to the sinking, in a world stepped by its own tick: a computer destroyer's
// attack orders on a hostile ship forty miles off send missiles that fly, acquire, hit and damage the
// ship until it sinks; every launch ends in one fate. A save with weapons in flight goes on to the same
// end, and a recording of the engagement plays back frame by frame both ways.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Components/Mount.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Sub.h"
#include "Arena/UserOptions.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Event/AttackEvents.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexFuelStorage.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexWeapon.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"
#include "support/ReplayBothWays.h"
#include "../Formation/FormationFixture.h"

namespace {

using namespace formtest;
namespace id = annexdata::id;
namespace fate = weapon::fate;

constexpr std::uint16_t kShooter = 1, kTarget = 2;

class WeaponEngagementTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        annexdata::AddWeaponRunFixtureRecords();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });  // as a database load does
        SetRepeatableRun(true);
        // A new world's generator starts from the clock; the engagement's hits and criticals are drawn.
        GetArenaRandomGen()->Seed(20261228);
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        // A magazine of missiles deep enough for the sinking.
        FindWeaponRec(id::kRecSsm)->count = 12;
        FindWeaponRec(id::kRecSsm)->maxCount = 12;
        FindAnnexMount(id::kSsmLauncher)->capacity = 12;
        // The fixture's motor burns a minute, short of forty miles: fuel for the missile's whole reach.
        FindAnnexFuelStorage(id::kRocketFuel)->capacity = 1200;
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        FormationFixture::TearDown();
    }
    /// The destroyer (side 1, a computer side) and the hostile ship `nm` miles north (1,200 points without
    /// armour, a gun and a SAM launcher of its own), seen on the shooter's network; the missile seeker is
    /// one that finds ships.
    void Place(double nm)
    {
        AddShip(kShooter, sea);
        auto* t = static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(kTarget, id::kBigTarget)));
        t->sideId = 2;
        t->SetLocation(At(sea, static_cast<std::int32_t>(nm * kNm), 0));
        t->navigationFlags = 0xF0000FFF;
        Network* net = World().Networks().Insert(std::make_unique<Network>(3));
        FindUnit(kShooter)->JoinNetwork(net, 0);
        net->AddContact(std::make_unique<Contact>(*t, 1));
        // The target's own network, where its sensors report the missiles its point defence fires at.
        t->JoinNetwork(World().Networks().Insert(std::make_unique<Network>(4)), 0);
        AnnexSensor& seeker = *FindAnnexSensor(id::kMissileSeeker);
        seeker.searchType |= sensing::TargetMask(*t);
        seeker.activeDetectionDiff = -2200;
    }
    /// The computer's order to attack the target with whatever reaches it.
    static void Order()
    {
        AttackEvent order;
        order.attackers = {kShooter};
        order.targets = {kTarget};
        order.HandleEvent();
    }
    Mount* MissileMount()
    {
        Unit* s = FindUnit(kShooter);
        for (Mount* m = s ? s->mounts.First() : nullptr; m; m = IDListOf<Mount>::Next(m))
            if (!m->weapons.empty() && m->weapons[0].weaponId == id::kSsm) return m;
        return nullptr;
    }
    /// Missiles left on the launcher (an emptied entry may be gone).
    std::uint16_t MissilesLeft()
    {
        Mount* m = MissileMount();
        return m ? m->weapons[0].count : 0;
    }
    int InFlight()
    {
        int n = 0;
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->TypeLetter() == 'W') ++n;
        return n;
    }
    std::uint32_t Tally(std::uint8_t f) { return FindSide(1)->weaponTally[id::kSsm][f]; }

    /// What one step of the engagement showed.
    struct Watch {
        bool acquired = false;           ///< a missile in flight held the target on its seeker
        std::uint32_t filledAt = 0;      ///< game time the damage reached the capacity
        std::uint32_t goneAt = 0;        ///< game time the target left the world
        std::int16_t speedHits = 0;      ///< most speed hits seen
        std::uint32_t damage = 0;        ///< most damage seen
        bool criticals = false;          ///< a critical hit queued on the target or one of its systems damaged
        int orders = 0;
    };
    /// Steps the world 15 s at a time until `until`, ordering again whenever the destroyer has nothing
    /// pending and nothing in flight while the target lives.
    void Fight(Watch& w, std::uint32_t until)
    {
        while (World().GameTime() < until) {
            Unit* s = FindUnit(kShooter);
            Unit* t = FindUnit(kTarget);
            if (!t) {
                if (w.goneAt == 0) w.goneAt = World().GameTime();
                if (InFlight() == 0) return;
            }
            if (t && s && s->pendingAttacks.Count() == 0 && InFlight() == 0 && MissilesLeft() > 0) {
                Order();
                ++w.orders;
            }
            RunUntil(World().GameTime() + 15);
            for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
                if (auto* missile = dynamic_cast<Weapon*>(u); missile && missile->acquired.Get() && missile->targetId.Get() == kTarget)
                    w.acquired = true;
            if (Unit* target = FindUnit(kTarget)) {
                auto& ship = static_cast<Ship&>(*target);
                w.speedHits = std::max<std::int16_t>(w.speedHits, ship.speedHits.Get());
                const std::uint32_t d = ship.damageModel ? ship.damageModel->GetDamage() : 0;
                w.damage = std::max(w.damage, d);
                if (w.filledAt == 0 && d >= ship.GetDamageCapacity()) w.filledAt = World().GameTime();
                if (World().Events().FindNextOfUnit(nullptr, Code(EventType::Critical), kTarget)) w.criticals = true;
                for (Sensor* s = ship.sensors.First(); s; s = IDListOf<Sensor>::Next(s))
                    if (s->IsDamagedOrWorse()) w.criticals = true;
            }
        }
    }

};

TEST_F(WeaponEngagementTest, ADestroyersMissilesSinkAShipFortyMilesOffAndEveryLaunchEndsInOneFate)
{
    Place(40);
    Mount* missiles = MissileMount();
    ASSERT_NE(missiles, nullptr);
    const std::uint16_t carried = missiles->weapons[0].count;
    Watch w;
    const std::uint32_t start = World().GameTime();
    Fight(w, start + 4 * 3600);

    ASSERT_EQ(FindUnit(kTarget), nullptr) << "sunk and deleted; damage " << w.damage << ", missiles left "
                                          << MissilesLeft() << ", orders " << w.orders;
    EXPECT_TRUE(w.acquired) << "the seekers took the target";
    EXPECT_GT(w.speedHits, 0) << "a quarter of the capacity slows the ship";
    EXPECT_TRUE(w.criticals) << "hits strike the ship's systems";
    ASSERT_NE(w.filledAt, 0u);
    EXPECT_GE(w.goneAt - w.filledAt, 20u * 60 - 15) << "the hit reaching the capacity sinks it 20 to 120 minutes later";
    EXPECT_LE(w.goneAt - w.filledAt, 120u * 60 + 15);
    const std::uint32_t launched = Tally(fate::kLaunched);
    EXPECT_EQ(launched, static_cast<std::uint32_t>(carried - MissilesLeft()));
    EXPECT_GE(Tally(fate::kHit), 1u);
    std::uint32_t ended = 0;
    for (std::uint8_t f = fate::kHit; f <= fate::kFailedIllumination; ++f) ended += Tally(f);
    EXPECT_EQ(ended, launched) << "hits " << Tally(fate::kHit) << ", shot down " << Tally(fate::kShotDown) << ", missed "
                               << Tally(fate::kMissed);
    EXPECT_EQ(InFlight(), 0);
}

TEST_F(WeaponEngagementTest, ASaveWithMissilesInFlightGoesOnToTheSameEnd)
{
    Place(40);
    // The game starts from its saved form, as a player's does.
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Engagement");
    Restart(Save(*session));
    Watch w;
    const std::uint32_t start = World().GameTime();
    // Until the first missiles are well under way.
    for (int i = 0; i < 100 && InFlight() == 0; ++i) Fight(w, World().GameTime() + 15);
    Fight(w, World().GameTime() + 60);
    ASSERT_GT(InFlight(), 0);
    const std::string mid = Save(*session);
    const Watch atSave = w;

    const std::uint32_t end = start + 3 * 3600;
    Fight(w, end);
    ASSERT_NE(w.goneAt, 0u) << "the target sank before the end";
    const std::string uninterrupted = Save(*session);
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "a saved game with weapons in flight reloads to the same bytes";
    Watch again = atSave;
    Fight(again, end);
    EXPECT_EQ(again.goneAt, w.goneAt);
    EXPECT_EQ(again.filledAt, w.filledAt);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
    EXPECT_TRUE(Save(*session) == uninterrupted);
}

// Missiles on a base: each hit falls on one of its facilities that a land-attack weapon can strike,
// drawn from the world's generator; a game saved before the hits and reloaded takes the same damage.
// A surface group and an air group have no damage of their own: a hit on them changes nothing.
TEST_F(WeaponEngagementTest, HitsOnABaseDamageItsFacilitiesAndASaveBetweenGivesTheSameResult)
{
    constexpr std::uint16_t kBase = 50, kField = 51, kBunker = 52;
    auto made = std::make_unique<Base>();
    made->SetId(kBase);
    made->sideId = 2;
    made->SetLocation(At(sea, 10 * kNm, 0));
    Base& base = *static_cast<Base*>(World().Units().Insert(std::move(made)));
    for (const auto& [unitId, record] : {std::pair{kField, id::kAirfield}, std::pair{kBunker, id::kBunker}}) {
        auto f = std::make_unique<Facility>(record);
        f->SetId(unitId);
        f->sideId = 2;
        f->SetLocation(base.location);
        World().Units().Insert(std::move(f));
        base.AddMember(unitId, nullptr);
    }
    ASSERT_EQ(base.members.Count(), 2u);
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Base");
    const std::string before = Save(*session);

    const auto damageOf = [](std::uint16_t unitId) {
        Unit* u = FindUnit(unitId);
        return u && u->damageModel ? u->damageModel->GetDamage() : 0u;
    };
    // Six land-attack missiles on the base; the damage each facility has after each hit.
    const auto strike = [&] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> after;
        for (std::uint16_t n = 0; n < 6; ++n) {
            auto w = std::make_unique<Weapon>(id::kSsm, static_cast<std::uint16_t>(600 + n));
            w->sideId = 1;
            w->legalTargets = 0x7E0;  // land targets
            w->SetLocation(FindUnit(kBase)->location);
            auto& missile = *static_cast<Weapon*>(World().Units().Insert(std::move(w)));
            ApplyWarheads(missile, FindUnit(kBase), 100);
            after.emplace_back(damageOf(kField), damageOf(kBunker));
            World().Units().Erase(&missile);
        }
        return after;
    };
    const auto live = strike();
    EXPECT_GT(live.back().first + live.back().second, 0u) << "the base's facilities took the hits";
    EXPECT_GT(live.front().first + live.front().second, 0u) << "the first hit damaged a facility";
    for (std::size_t i = 1; i < live.size(); ++i)
        EXPECT_GE(live[i].first + live[i].second, live[i - 1].first + live[i - 1].second) << "hit " << i;
    EXPECT_NE(FindUnit(kBase), nullptr);

    Restart(before);
    ASSERT_NE(dynamic_cast<Base*>(FindUnit(kBase)), nullptr);
    EXPECT_EQ(damageOf(kField) + damageOf(kBunker), 0u);
    EXPECT_EQ(strike(), live) << "the same facilities take the same damage after a reload";

    // Groups take no damage of their own; their members are not hit through them.
    Group& g = AddGroup(60, sea);
    AddShip(61, sea);
    g.AddMember(61, nullptr);
    auto w = std::make_unique<Weapon>(id::kSsm, 620);
    w->sideId = 2;
    auto& missile = *static_cast<Weapon*>(World().Units().Insert(std::move(w)));
    ApplyWarheads(missile, &g, 100);
    EXPECT_EQ(damageOf(61), 0u);
}

/// Where two states part, with the bytes around it in both.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::string hex;
    for (const std::string* x : {&a, &b}) {
        hex += "\n";
        for (std::size_t j = i >= 40 ? i - 40 : 0; j < std::min(x->size(), i + 16); ++j) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>((*x)[j]));
            hex += buf;
            hex += j + 1 == i ? "|" : " ";
        }
    }
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " + std::to_string(i) + hex;
}

/// Clock and every unit's record, without the map point and its stale mark (only a drawing player
/// sets them). Without `fuel` the tanks are left out: a frame carries the tanks only as they are after
/// it, so stepping back cannot restore them.
std::string EngagementState(Arena& world, bool fuel, std::string* index = nullptr)
{
    ByteWriter w;
    w.u32(world.GameTime());
    for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (index) *index += " " + std::to_string(u->GetId()) + u->TypeLetter() + "@" + std::to_string(w.Size());
        const std::int32_t x = u->mapX, y = u->mapY;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tanks;
        for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next()) {
            tanks.emplace_back(f->amount, f->fraction);
            if (!fuel) f->amount.SetRaw(0), f->fraction.SetRaw(0);
        }
        const std::uint8_t stale = u->mapPointStale;
        u->mapX.SetRaw(0);
        u->mapY.SetRaw(0);
        u->mapPointStale.SetRaw(0);
        ByteWriter record;
        u->Write(record);
        std::string bytes = record.Data();
        if (!fuel && u->fuelStorages.Count() != 0) {
            // Nor the tanks at all: a unit stepped back over its end comes back without them.
            ByteWriter tanksNow;
            u->fuelStorages.Write(tanksNow);
            if (const std::size_t at = bytes.find(tanksNow.Data()); at != std::string::npos)
                bytes.replace(at, tanksNow.Size(), std::string(2, '\0'));  // an empty list: its count
        }
        w.bytes(bytes);
        u->mapX.SetRaw(x);
        u->mapY.SetRaw(y);
        u->mapPointStale.SetRaw(stale);
        std::size_t i = 0;
        for (FuelStorage* f = u->fuelStorages.First(); f; f = f->Next(), ++i)
            f->amount.SetRaw(tanks[i].first), f->fraction.SetRaw(tanks[i].second);
    }
    return w.Data();
}

/// The units of a state and where each one's record starts.
std::string Index(Arena& world)
{
    std::string index;
    EngagementState(world, true, &index);
    return index;
}

// The engagement recorded from its saved start: missiles leaving, flying, acquiring and hitting, the
// target's damage growing. Played back, every frame forward and back shows what was recorded.
TEST_F(WeaponEngagementTest, TheRecordedEngagementPlaysFrameByFrameBothWays)
{
    Place(20);
    auto* order = new AttackEvent();
    order->attackers = {kShooter};
    order->targets = {kTarget};
    order->SetTime(World().GameTime());
    ScheduleEvent(order);
    session->header.SetName("Engagement");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Engagement.scn"));
    SetCurrentSession(nullptr);

    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Engagement.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    Arena& world = *rs->arena;
    std::vector<std::string> states{EngagementState(world, true)}, dry{EngagementState(world, false)};
    std::vector<int> flying{0};
    std::vector<std::uint32_t> damage{0};
    const auto flyingIn = [](Arena& a) {
        int n = 0;
        for (Unit* u = a.Units().First(); u; u = IDListOf<Unit>::Next(u)) n += u->TypeLetter() == 'W';
        return n;
    };
    const auto damageOf = [](Arena& a) {
        Unit* t = a.Units().Find(kTarget);
        return t && t->damageModel ? t->damageModel->GetDamage() : 0xFFFFFFFFu;
    };
    const std::uint32_t start = world.GameTime();
    world.SetTimeCompression(15);
    std::string last;
    std::uint32_t now = 1000;
    bool flew = false, acquired = false;
    for (int i = 0; i < 20000 && world.GameTime() < start + 1800; ++i, now += 1000) {
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(now);
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(EngagementState(world, true));
            dry.push_back(EngagementState(world, false));
            flying.push_back(flyingIn(world));
            damage.push_back(damageOf(world));

            flew = flew || flying.back() > 0;
            for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
                if (auto* m = dynamic_cast<Weapon*>(u); m && m->acquired.Get()) acquired = true;
            // Until the first volley has ended in hits.
            if (flew && flying.back() == 0 && damage.back() > 0) break;
        }
    }
    ASSERT_TRUE(flew) << "missiles flew while it was recorded";
    EXPECT_TRUE(acquired) << "their seekers took the target";
    ASSERT_GT(damage.back(), 0u) << "and hit";
    ASSERT_GE(states.size(), 6u);
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    // The weapons in flight and the damage done are checked at each frame besides the state.
    const auto at = [&](bool live) {
        return [&, live](Arena& a, std::size_t k) {
            EXPECT_EQ(flyingIn(a), flying[k]) << "frame " << k;
            EXPECT_EQ(damageOf(a), damage[k]) << "frame " << k;
            return EngagementState(a, live);
        };
    };
    // Both ways with the tanks: a frame stepped back restores the fuel it burnt.
    EXPECT_TRUE(replaycheck::PlaysBothWays(vcr, states, at(true), states, at(true), [](Arena& a, const std::string& shown, const std::string& want) {
        return FirstDifference(shown, want) + Index(a);
    }));
}

/// A target defended by one mount that reaches a missile at the end of its flight.
struct Defence {
    const char* name;
    std::uint16_t mount;
    std::uint16_t weapon;
};
void PrintTo(const Defence& d, std::ostream* os) { *os << d.name; }
class PointDefenceTest : public WeaponEngagementTest, public testing::WithParamInterface<Defence> {};

TEST_P(PointDefenceTest, TheTargetsMountShootsIncomingMissilesDown)
{
    const Defence& d = GetParam();
    FindAnnexShip(id::kBigTarget)->mounts = {{d.mount, 0xFF}};
    // Sure to hit a sea-skimmer, even at the ship's side.
    AnnexWeapon& w = *FindAnnexWeapon(d.weapon);
    w.airToAirNear = 69;
    w.weaponFlags |= 0x4000;
    w.minLaunchRange_dnm = 0;
    Place(40);
    Unit* target = FindUnit(kTarget);
    ASSERT_NE(target, nullptr);
    Mount* defender = target->mounts.First();
    ASSERT_NE(defender, nullptr);
    const std::uint16_t rounds = defender->weapons[0].count;
    Watch watch;
    const std::uint32_t start = World().GameTime();
    while (Tally(fate::kShotDown) == 0 && World().GameTime() < start + 2 * 3600 && (FindUnit(kTarget) || InFlight() > 0))
        Fight(watch, World().GameTime() + 15);
    // Until what is in the air has ended.
    for (int i = 0; i < 400 && InFlight() > 0; ++i) RunUntil(World().GameTime() + 15);

    EXPECT_GE(Tally(fate::kShotDown), 1u) << "hits " << Tally(fate::kHit) << ", launched " << Tally(fate::kLaunched);
    if (Unit* still = FindUnit(kTarget)) {
        EXPECT_LT(still->mounts.First()->weapons[0].count, rounds) << "the defence spent rounds";
    }
    std::uint32_t ended = 0;
    for (std::uint8_t f = fate::kHit; f <= fate::kFailedIllumination; ++f) ended += Tally(f);
    EXPECT_EQ(ended, Tally(fate::kLaunched)) << "a missile shot down ends in that one fate";
}

INSTANTIATE_TEST_SUITE_P(GunAndSam, PointDefenceTest,
                         testing::Values(Defence{"gun", id::kGunMount, id::kGun}, Defence{"sam", id::kSamLauncher, id::kSam}),
                         [](const testing::TestParamInfo<Defence>& i) { return std::string(i.param.name); });

/// One kind of engagement between two ships, or a ship and a boat: what the shooter carries, what it
/// fires at and how far off, and whether the target fires back.
struct Engagement {
    const char* name;
    std::uint16_t weapon;        ///< the weapon whose fates are counted
    char target;                 ///< 'S' a ship of the shooter's class, 'U' a diesel boat at 50 m
    double nm;                   ///< range to the target
    bool duel;                   ///< the target's side orders attacks back with the same weapon
    bool flies;                  ///< a weapon in flight (its fates are counted), not a round resolved at once
    void (*arm)();               ///< database changes before the units are built
};
void PrintTo(const Engagement& e, std::ostream* os) { *os << e.name; }

/// The destroyer carries only tubes, loaded with `weapon`.
void TubesOnly(std::uint16_t weapon)
{
    FindAnnexShip(id::kDestroyer)->mounts = {{id::kTorpedoTubes, 0xFF}};
    WeaponRec& rec = *FindWeaponRec(id::kRecTorpedo);
    rec.weaponId = weapon;
    rec.count = rec.maxCount = 12;
    FindAnnexMount(id::kTorpedoTubes)->capacity = 12;
}

class EngagementCaseTest : public WeaponEngagementTest, public testing::WithParamInterface<Engagement> {
protected:
    void TearDown() override
    {
        SetUserOption(UserOptionId::UseNukes, false);
        WeaponEngagementTest::TearDown();
    }
    /// Both units, each seen on the other's network.
    void PlaceBoth(const Engagement& e)
    {
        Unit& shooter = AddShip(kShooter, sea);
        std::unique_ptr<Unit> made;
        if (e.target == 'U') {
            auto boat = std::make_unique<Sub>(kTarget, id::kDieselSub);
            boat->SetAltitude(-50);
            boat->orderedAltitude = -50.0;
            made = std::move(boat);
        } else {
            made = std::make_unique<Ship>(kTarget, id::kDestroyer);
        }
        Unit& target = *World().Units().Insert(std::move(made));
        target.sideId = 2;
        target.SetLocation(At(sea, static_cast<std::int32_t>(e.nm * kNm), 0));
        target.navigationFlags = 0xF0000FFF;
        Network* own = World().Networks().Insert(std::make_unique<Network>(3));
        Network* theirs = World().Networks().Insert(std::make_unique<Network>(4));
        shooter.JoinNetwork(own, 0);
        target.JoinNetwork(theirs, 0);
        // Under way side by side: a contact seen stopped is taken for a probable kill and not fired at.
        for (Unit* u : {&shooter, &target}) u->SetSpeed(6, u->altitude.Get(), true);
        own->AddContact(std::make_unique<Contact>(target, 1));
        theirs->AddContact(std::make_unique<Contact>(shooter, 1));
        for (std::uint16_t seeker : {id::kMissileSeeker, id::kTorpedoSeeker}) {
            AnnexSensor& s = *FindAnnexSensor(seeker);
            s.searchType |= sensing::TargetMask(target) | sensing::TargetMask(shooter);
            s.activeDetectionDiff = -2200;
        }
    }
    static std::uint32_t Hits(std::uint8_t side, std::uint16_t weapon) { return FindSide(side)->weaponTally[weapon][fate::kHit]; }
    static std::uint32_t DamageOf(std::uint16_t id)
    {
        Unit* u = FindUnit(id);
        return u && u->damageModel ? u->damageModel->GetDamage() : 0xFFFFFFFFu;  // gone: sunk
    }
};

TEST_P(EngagementCaseTest, TheWeaponReachesItsTargetAndDamagesIt)
{
    const Engagement& e = GetParam();
    e.arm();
    PlaceBoth(e);
    const std::uint32_t start = World().GameTime();
    auto done = [&] {
        const bool hit = (!e.flies || Hits(1, e.weapon) > 0) && DamageOf(kTarget) > 0;
        const bool answered = !e.duel || DamageOf(kShooter) > 0;
        return hit && answered;
    };
    while (!done() && World().GameTime() < start + 2 * 3600) {
        const std::pair<std::uint16_t, std::uint16_t> pairs[] = {{kShooter, kTarget}, {kTarget, kShooter}};
        for (auto [from, to] : pairs) {
            if (from == kTarget && !e.duel) continue;
            Unit* a = FindUnit(from);
            if (!a || !FindUnit(to) || a->pendingAttacks.Count() != 0) continue;
            AttackEvent order;
            order.attackers = {from};
            order.targets = {to};
            order.HandleEvent();
        }
        RunUntil(World().GameTime() + 15);
    }
    if (e.flies) {
        const std::uint32_t launched = FindSide(1)->weaponTally[e.weapon][fate::kLaunched];
        EXPECT_GE(Hits(1, e.weapon), 1u) << "launched " << launched << ", missed " << FindSide(1)->weaponTally[e.weapon][fate::kMissed];
        EXPECT_GE(launched, Hits(1, e.weapon));
    }
    EXPECT_GT(DamageOf(kTarget), 0u) << "the target took damage or sank";
    if (e.duel) {
        EXPECT_GT(DamageOf(kShooter), 0u) << "the target fired back";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngagementCaseTest,
    testing::Values(
        Engagement{"torpedo_on_a_ship", id::kTorpedo, 'S', 3, false, true, [] { TubesOnly(id::kTorpedo); }},
        // Inside half the charge's reach, where its near hit chance holds.
        Engagement{"depth_charge_on_a_sub", id::kDepthCharge, 'U', 0.2, false, false, [] { TubesOnly(id::kDepthCharge); }},
        Engagement{"airburst_on_a_ship", id::kSsm, 'S', 20, false, true,
                   [] {
                       FindAnnexShip(id::kDestroyer)->mounts = {{id::kSsmLauncher, 0xFF}};
                       FindAnnexWeapon(id::kSsm)->warheads = {id::kNuclearWarhead};
                       SetUserOption(UserOptionId::UseNukes, true);
                   }},
        Engagement{"gun_duel", id::kGun, 'S', 3, true, false, [] { FindAnnexShip(id::kDestroyer)->mounts = {{id::kGunMount, 0xFF}}; }}),
    [](const testing::TestParamInfo<Engagement>& i) { return std::string(i.param.name); });

}  // namespace

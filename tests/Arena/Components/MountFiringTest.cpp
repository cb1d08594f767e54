/*
 * Exercises the path from weapon clocks to launches: entry and mount clocks bring rounds and shots
 * ready, an attack order is evaluated into attack records, mounts spend those records, and each
 * launch or burst ends up as a queued event. The fixtures build on one another, so a later group
 * reuses the ships, entries, mounts and contacts set up by the helpers of the earlier ones. World,
 * annex tables, user options, dialogs and the victory recorders are shared state, which is why
 * tests change annex records before firing and compare recorder totals with a value read
 * beforehand. Events stay in the queue until a test drains it or takes one out and handles it by
 * hand. Where the outcome depends on chance, the tests retry a limited number of times or accept a
 * range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Arena/Components/AttackEvaluation.h"
#include "Arena/Components/CloseToAttack.h"
#include "Arena/Components/FireWeapons.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/MountFire.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/UserOptions.h"
#include "Event/AttackEvents.h"
#include "Event/CreateEvent.h"
#include "Event/ReloadEvent.h"
#include "Event/WeaponFireEvents.h"
#include "annex/AnnexLists.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UIRecorder.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "Event/NewUnitEvent.h"
#include "Map/Map.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// --- Fire clocks ------------------------------------------------------------------------------------

TEST(FireClock, EntryClockByRate)
{
    // The first four columns are the state before the step and its length in seconds; the last two
    // are the timer and the ready rounds expected after it.
    struct Case {
        std::int8_t rate;
        std::int8_t timer;
        std::uint8_t ready;
        std::uint32_t seconds;
        std::int8_t wantTimer;
        std::int8_t wantReady;
    };
    // At rate 5, 15 s give 15 / 5 = 3 rounds and a timer refilled to 5. At rate 20 the same step
    // only brings the timer from 20 down to 5. With 5 s left on the timer one round comes ready
    // and the timer rests at 0, so the 10 s left over are not credited. Rate 0 readies a round at
    // once, and a negative rate with a round already ready adds none.
    for (const Case& c : {Case{5, 0, 0, 15, 5, 3}, Case{20, 0, 0, 15, 5, 0}, Case{20, 5, 0, 15, 0, 1}, Case{0, 0, 0, 1, 0, 1},
                          Case{-2, 0, 1, 10, -2, 1}}) {
        WeaponRec e;
        e.rateOfFire = c.rate;
        e.fireTimer = c.timer;
        e.roundsReady = c.ready;
        e.AdvanceFireClock(c.seconds);
        EXPECT_EQ(e.fireTimer, c.wantTimer) << int{c.rate} << " " << c.seconds;
        // roundsReady is unsigned and wantReady signed, so the cast compares them in one type.
        EXPECT_EQ(static_cast<std::int8_t>(e.roundsReady), c.wantReady) << int{c.rate} << " " << c.seconds;
    }
}

TEST(FireClock, MountClockAndSlowFire)
{
    Mount m;
    m.rateOfFire = 10;
    // 35 s cover three cycles of 10 s, which gives three shots and leaves the timer at 5.
    m.AdvanceCycle(35);
    EXPECT_EQ(m.readyShots, 3);
    EXPECT_EQ(m.timer, 5);
    // One shot a minute: after a shot the timer is -2; two 30-second units bring the next one.
    Mount slow;
    // A negative rate counts in units of 30 s rather than in seconds, so -2 is 60 s and the timer
    // climbs from -2 towards zero.
    slow.rateOfFire = -2;
    slow.readyShots = 1;
    EXPECT_TRUE(slow.TakeShot());
    EXPECT_EQ(slow.timer, -2);
    slow.AdvanceCycle(30);
    EXPECT_EQ(slow.timer, -1);
    // This step uses up the last unit but grants no shot yet. The shot appears in the next call,
    // even one of a single second, so code that waits for it must allow one more step.
    slow.AdvanceCycle(30);
    EXPECT_EQ(slow.readyShots, 0);
    slow.AdvanceCycle(1);
    EXPECT_EQ(slow.readyShots, 1);
    // A magazine with nothing in transfer keeps its clocks still.
    Mount mag;
    mag.mountFlags = Mount::kFlagMagazine;
    mag.rateOfFire = 5;
    // On a mount without the magazine flag these 15 s at rate 5 would be worth three shots; here
    // inTransfer is still zero, so none appear.
    mag.AdvanceCycle(15);
    EXPECT_EQ(mag.readyShots, 0);
}

TEST(FireClock, ReadyDelay)
{
    Mount m;
    m.rateOfFire = -1;
    m.allocated = 2;
    m.timer = 3;
    // Each allocated shot costs one full cycle, 30 s at rate -1, and the running timer comes on
    // top: 2 * 30 + 3 = 63 s.
    EXPECT_EQ(m.GetReadyDelay(), 2u * 30u + 3u);
    m.allocated = 0;
    m.timer = -1;
    // A negative timer is itself in 30 s units, so -1 with nothing allocated is a wait of 30 s,
    // not of -1.
    EXPECT_EQ(m.GetReadyDelay(), 30u);
}

// --- Mount records ----------------------------------------------------------------------------------

class MountRecordTest : public WorldFixture {
protected:
    // The base fixture goes first because the rest needs its world. The three annex fills come
    // before any unit is made, since ships and planes are built from those tables by database id.
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        annexdata::AddAttackFixtureRecords();
        // Mount::Read takes its layout from the session's file version, not from an argument, so
        // the version has to be set before anything is read back.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
    }
    void TearDown() override
    {
        // Tests edit annex weapons in place through FindAnnexWeapon, so the tables are emptied
        // here and the next SetUp starts from unedited records.
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // Gives the fields mostly different values, some negative, so that a swapped, skipped or
    // wrongly signed field shows up after a round trip.
    static void Fill(Mount& m)
    {
        m.SetId(3);
        m.state = 2;
        m.spare = 0x01020304;
        WeaponRec e;
        e.id = 1;
        e.weaponId = id::kSsm;
        e.count = 4;
        e.maxCount = 8;
        e.rateOfFire = -1;
        e.fireTimer = -1;
        e.roundsReady = 2;
        e.reserveValue = 1;
        e.loadSize = 1;
        m.weapons.push_back(e);
        m.rateOfFire = 10;
        m.timer = 4;
        m.readyShots = 1;
        m.databaseId = 2;
        m.arcs = 0x11;
        m.capacity = 8;
        m.inTransfer = 1;
        m.mountFlags = 0;
        // Derived from the entries and the capacity, so it comes last: 8 slots less 4 rounds of
        // load size 1 leaves 4 free.
        m.RecalculateFreeCapacity();
    }
};

TEST_F(MountRecordTest, RoundTripAndTheOldLayout)
{
    Mount m;
    Fill(m);
    ByteWriter w;
    m.Write(w);
    {
        ByteReader r(w.Data());
        Mount back;
        back.Read(r);
        ASSERT_TRUE(r.ok()) << r.Error();
        // A reader that stops early would still report ok, so the leftover count is what proves
        // that Write and Read agree on the length.
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(back.GetId(), 3);
        EXPECT_EQ(back.spare, 0x01020304u);
        ASSERT_EQ(back.weapons.size(), 1u);
        EXPECT_EQ(back.weapons[0].fireTimer, -1);
        EXPECT_EQ(back.weapons[0].roundsReady, 2);
        EXPECT_EQ(back.weapons[0].reserveValue, 1);
        EXPECT_EQ(back.timer, 4);
        EXPECT_EQ(back.readyShots, 1);
        EXPECT_EQ(back.inTransfer, 1);
        EXPECT_EQ(back.freeCapacity, 4);
    }
    // A 3.6 file holds the queued shots before the in-transfer count.
    std::string old = w.Data();
    // The record's last six bytes begin with the in-transfer count, so inserting here puts the
    // extra two-byte value 7 directly in front of it.
    old.insert(old.size() - 6, std::string("\x07\x00", 2));
    session->fileVersion = FormatVersion(3, 6, 0, 0);
    ByteReader r(old);
    Mount back;
    back.Read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    // The inserted 7 has to be read past. Had the old layout been taken for the current one, 7
    // would land here instead of 1 and two bytes would be left over.
    EXPECT_EQ(back.inTransfer, 1);
    // Cut short anywhere: a failed read, the mount untouched.
    for (std::size_t n : {std::size_t{3}, std::size_t{12}, w.Data().size() - 1}) {
        const std::string cut = w.Data().substr(0, n);
        ByteReader c(cut);
        // The id 9 differs from the 3 in the record, so a Read that stored fields before it
        // noticed the short input would be caught.
        Mount none(9);
        none.Read(c);
        EXPECT_FALSE(c.ok()) << n;
        EXPECT_EQ(none.GetId(), 9) << n;
        EXPECT_TRUE(none.weapons.empty()) << n;
    }
}

TEST_F(MountRecordTest, OverfilledMountIsCutWithItsReport)
{
    Mount m;
    Fill(m);
    m.capacity = 2;
    // Six rounds at two to a slot need three slots, one more than the capacity of 2.
    m.weapons[0].count = 6;
    m.weapons[0].loadSize = 2;  // 3 slots in 2
    m.freeCapacity = 0;
    ByteWriter w;
    m.Write(w);
    ByteReader r(w.Data());
    Mount back;
    back.Read(r);
    ASSERT_TRUE(r.ok());
    // Whole slots decide what stays: 2 slots * 2 rounds = 4, so 6 - 4 = 2 rounds are dropped, and
    // the report has to contain that number.
    EXPECT_EQ(back.weapons[0].count, 4);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("is overfilled, discarding excess weapons"), std::string::npos);
    EXPECT_NE(errors.back().find("2 "), std::string::npos);
}

TEST_F(MountRecordTest, SemiActiveMissileHoldsItsDirectorForTheLastFifteenSeconds)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kSam);
    w->weaponFlags |= 0x2000;
    w->intercept.valid = 1;
    w->intercept.cruiseSpeed_kt = 600;
    // The world owns the unit once it is inserted; the reference is only borrowed and ends when
    // the world drops the unit.
    testunit::TestUnit& a = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 1)));
    testunit::TestUnit& b = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 2)));
    a.SetLocation(LatLonPoint(0, 0));
    // Positions count 4096 to the nautical mile, and on the equator a step in longitude is as long
    // as one in latitude.
    b.SetLocation(LatLonPoint(0, 10 * 4096));  // 10 nm: 60 s at 600 kt
    std::uint32_t from = 0, to = 0;
    // Starts at 4 so that the zero expected below proves the call wrote to it.
    std::uint16_t hold = 4;
    ASSERT_TRUE(Mount::DirectorWindow(id::kSam, a, 2, false, from, to, hold));
    // Taken from the weapon's own speed at the target's altitude, which need not be exactly the
    // 600 knots entered above.
    const double flight = 10.0 * 3600.0 / w->GetCruiseSpeedAtAltitude(b.altitude);
    // The flight has to last longer than the 15 s window, or the window would open before the
    // present time and the length check below would mean nothing.
    ASSERT_GT(flight, 16.0);
    EXPECT_NEAR(static_cast<double>(to - World().GameTime()), flight, 1.0);
    // The window is counted back from impact: for a 60 s flight it runs from second 45 to second
    // 60, and the director is free until then.
    EXPECT_EQ(to - from, 15u);
    EXPECT_EQ(hold, 0);
    // A weapon without director flags needs none.
    Mount m;
    std::uint16_t mid = 7, sid = 7;
    // Clears the director bits, among them the 0x2000 set above. Later tests clear the same mask
    // so that their launches do not depend on an illuminator.
    w->weaponFlags &= ~0x2001u;
    // Success with both ids zero means no director is needed. The ids start at 7 to show that they
    // are reset rather than left alone.
    EXPECT_TRUE(m.FindDirector(mid, sid, id::kSam, a, 2, true, 1, false));
    EXPECT_EQ(mid, 0);
    EXPECT_EQ(sid, 0);
}

// --- Reloads ----------------------------------------------------------------------------------------

class ReloadTest : public MountRecordTest {};

TEST_F(ReloadTest, TimedReloadMovesStepByStepAndEnds)
{
    Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
    Mount* vls = s.mounts.Find(1);
    Mount* mag = s.magazines.Find(1);
    ASSERT_TRUE(vls && mag);
    vls->weapons[0].count = 0;
    // The count was changed directly, so the free slots have to be worked out again before
    // StartReload can find room.
    vls->RecalculateFreeCapacity();
    const std::uint16_t inMag = mag->weapons[0].count;
    mag->weapons[0].rateOfFire = -1;  // a step every 30 s
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    EXPECT_EQ(vls->state, Mount::kStateReloading);
    // StartReload only reserves the rounds and queues this event; the rounds themselves move when
    // the event is handled.
    auto* e = static_cast<ReloadEvent*>(World().Events().FindNext(nullptr, Code(EventType::Reload)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTime(), World().GameTime() + 30);
    const std::uint16_t quantity = e->remaining;
    EXPECT_EQ(quantity, vls->weapons[0].maxCount);
    // Two rounds ready at each step.
    int steps = 0;
    // Passing false takes the event out of the queue without deleting it, and the unique_ptr on
    // the next line becomes its only owner.
    World().Events().Remove(e, false);
    std::unique_ptr<ReloadEvent> owned(e);
    // HandleEvent returns true while rounds remain to be moved. The limit of 20 ends the loop if
    // it never finishes, and the step count check then fails.
    for (bool again = true; again && steps < 20; ++steps) {
        // No clock runs in this loop, so the ready rounds are put back by hand; otherwise the
        // second step would find none and abandon the reload.
        mag->weapons[0].roundsReady = 2;
        again = owned->HandleEvent();
    }
    // Rounds up, because an odd last round still takes a step of its own: 5 rounds at two a step
    // need 3 steps.
    EXPECT_EQ(steps, (quantity + 1) / 2);
    EXPECT_EQ(vls->weapons[0].count, quantity);
    // What the mount gained the magazine lost, so no round is created or dropped on the way.
    EXPECT_EQ(mag->weapons[0].count, inMag - quantity);
    EXPECT_EQ(vls->state, Mount::kStateOperational);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(mag->inTransfer, 0);
    EXPECT_EQ(vls->weapons[0].reserveValue, 0);
}

TEST_F(ReloadTest, AStepThatMovesNothingAbandonsAndADeletedReloadGivesBack)
{
    Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
    Mount* vls = s.mounts.Find(1);
    Mount* mag = s.magazines.Find(1);
    vls->weapons[0].count = 0;
    vls->RecalculateFreeCapacity();
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    auto* e = static_cast<ReloadEvent*>(World().Events().FindNext(nullptr, Code(EventType::Reload)));
    ASSERT_NE(e, nullptr);
    World().Events().Remove(e, false);
    std::unique_ptr<ReloadEvent> owned(e);
    mag->weapons[0].roundsReady = 0;  // nothing ready, room in the mount
    // False ends the event, unlike the true of a step that leaves more to do.
    EXPECT_FALSE(owned->HandleEvent());
    // A reload hands back what it still owes when it is destroyed. Zero here means the release has
    // already been made and the destructor does not make it a second time.
    EXPECT_EQ(owned->remaining, 0);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(mag->weapons[0].reserveValue, 0);
    // A second reload deleted while queued hands its reservation back.
    ASSERT_TRUE(vls->StartReload(s, s.magazines, 0, 0));
    EXPECT_GT(mag->inTransfer, 0);
    // Clearing the queue destroys the event without handling it, so the reservation can only come
    // back through its destruction.
    World().Events().Clear();
    EXPECT_EQ(mag->inTransfer, 0);
    EXPECT_EQ(vls->inTransfer, 0);
    EXPECT_EQ(vls->state, Mount::kStateOperational);
}

// --- Weapon fire and point defence -----------------------------------------------------------------

class FireTest : public MountRecordTest {
protected:
    // Puts a destroyer with id 1 at the origin. Order() names attacker 1, so the two have to stay
    // in step, and one world can hold only one such shooter.
    Ship& Shooter()
    {
        Ship& s = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kDestroyer)));
        s.SetLocation(LatLonPoint(0, 0));
        return s;
    }
    int Count(EventType type)
    {
        int n = 0;
        // A null start gives the first event of the type and a null result ends the walk. Only
        // events still queued are counted, so handled ones no longer show.
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(type)); e; e = World().Events().FindNext(e, Code(type))) ++n;
        return n;
    }
    // The entry id is fixed at 1, which Order() relies on. A full entry is assumed (count equals
    // maxCount), and rate 0 leaves launches unspaced by the entry.
    static WeaponRec Entry(std::uint16_t weapon, std::uint16_t count, std::uint8_t ready, std::int8_t rate = 0)
    {
        WeaponRec e;
        e.id = 1;
        e.weaponId = weapon;
        e.count = count;
        e.maxCount = count;
        e.roundsReady = ready;
        e.rateOfFire = rate;
        return e;
    }
};

TEST_F(FireTest, LaunchCountsFollowReadyRoundsOrTheCount)
{
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    for (AnnexWeapon* w : {FindAnnexWeapon(id::kSsm), FindAnnexWeapon(id::kSonobuoy)}) w->weaponFlags &= ~0x2001u;
    WeaponRec missiles = Entry(id::kSsm, 6, 2, 10);
    // Four are asked for but only two rounds are ready, so two leave and 6 - 2 = 4 stay in the
    // entry.
    EXPECT_EQ(FireWeapons(nullptr, m, missiles, 0, 4, 1, nullptr), 2);
    EXPECT_EQ(missiles.count, 4);
    EXPECT_EQ(Count(EventType::NewUnit), 2);
    // Spaced by the entry's rate.
    GameEvent* first = World().Events().FindNext(nullptr, Code(EventType::NewUnit));
    GameEvent* second = World().Events().FindNext(first, Code(EventType::NewUnit));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->GetTime() - first->GetTime(), 10u);
    WeaponRec buoys = Entry(id::kSonobuoy, 4, 0);
    // No sonobuoy is ready, yet all four leave: for this weapon the limit is the count held, not
    // the ready rounds.
    EXPECT_EQ(FireWeapons(nullptr, m, buoys, 0, 4, 1, nullptr), 4);
    WeaponRec few = Entry(id::kSonobuoy, 2, 0);
    EXPECT_EQ(FireWeapons(nullptr, m, few, 0, 4, 1, nullptr), 2) << "never more than the count";
    EXPECT_EQ(few.count, 0);
}

TEST_F(FireTest, AGunsRoundsEndInTheSidesTallyAndAHitSeenByThePlayerShowsItsAnimation)
{
    // Both sides must exist before the shots, because the tally is read straight through FindSide
    // without a null check.
    for (std::uint16_t side : {1, 2})
        if (!FindSide(side)) World().Sides().AddSide(side);
    Ship& s = Shooter();
    s.sideId = 1;
    s.networkId = 5;
    // Network 5 becomes the one the player watches. The shooter belongs to it, and that is what
    // makes the hits visible and the animation call happen.
    World().SetCurrentNetworkId(5);
    Ship& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
    t.sideId = 2;
    t.SetLocation(LatLonPoint(0, 4 * 4096));
    AnnexWeapon& shell = *FindAnnexWeapon(id::kGun);
    shell.weaponFlags &= ~0x2001u;
    shell.surfaceHitNear_pct = 100;  // near or far, with the slow target's 10 more: every round hits
    shell.surfaceHitFar_pct = 100;
    Contact c(t, 1);
    WeaponRec gun = Entry(id::kGun, 100, 5);
    ASSERT_EQ(FireWeapons(&c, *s.mounts.First(), gun, 0, 5, 1, nullptr), 5);
    // Looks the side up at each call, so it reads the current total for this gun and one fate, not
    // a copy taken earlier.
    const auto tally = [&](std::uint8_t fate) { return FindSide(1)->weaponTally[id::kGun][fate]; };
    EXPECT_EQ(tally(weapon::fate::kLaunched), 5u) << "five rounds fired";
    auto* burst = static_cast<GunFireEvent*>(World().Events().FindNext(nullptr, Code(EventType::GunFire)));
    ASSERT_NE(burst, nullptr);
    std::vector<UICallRecord> calls;
    // The listener holds a reference to the local vector, so it has to be removed before the
    // vector goes out of scope.
    SetUICallListener([&calls](const UICallRecord& r) { calls.push_back(r); });
    // Takes the burst out of the queue first, because the test handles and deletes it itself and
    // the queue must not keep a pointer to it.
    CancelEvent(burst);
    burst->HandleEvent();
    delete burst;
    SetUICallListener(nullptr);
    // Every launched round has to be closed by exactly one outcome, so the hits and misses
    // together equal the five launched.
    EXPECT_EQ(tally(weapon::fate::kHit) + tally(weapon::fate::kMissed), 5u) << "each round lands as a hit or a miss";
    EXPECT_EQ(tally(weapon::fate::kHit), 5u);
    const bool animated = std::any_of(calls.begin(), calls.end(), [](const UICallRecord& r) {
        return r.call == UICall::WeaponAnimation && r.value == id::kGun && r.text == "hit";
    });
    EXPECT_TRUE(animated) << "the player's network saw the hits";
    // A burst whose target is gone closes its rounds too.
    WeaponRec more = Entry(id::kGun, 100, 5);
    ASSERT_EQ(FireWeapons(&c, *s.mounts.First(), more, 0, 2, 1, nullptr), 2);
    // The burst is already queued when its target disappears, so the loss is only noticed when the
    // event is handled.
    t.MarkRemoved();
    auto* late = static_cast<GunFireEvent*>(World().Events().FindNext(nullptr, Code(EventType::GunFire)));
    ASSERT_NE(late, nullptr);
    CancelEvent(late);
    late->HandleEvent();
    delete late;
    // Both rounds count as having no target, not as misses, which keeps the launched total
    // balanced by the outcomes.
    EXPECT_EQ(tally(weapon::fate::kNoTarget), 2u);
}

TEST_F(FireTest, GunFiresOneFireEventAndOneGunFireEvent)
{
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    FindAnnexWeapon(id::kGun)->weaponFlags &= ~0x2001u;
    WeaponRec gun = Entry(id::kGun, 100, 5);
    EXPECT_EQ(FireWeapons(nullptr, m, gun, 0, 5, 1, nullptr), 5);
    EXPECT_EQ(Count(EventType::Fire), 1);
    // A burst is one event whatever its size; the number of rounds travels in shotCount.
    ASSERT_EQ(Count(EventType::GunFire), 1);
    auto* g = static_cast<GunFireEvent*>(World().Events().FindNext(nullptr, Code(EventType::GunFire)));
    EXPECT_EQ(g->shotCount, 5);
    EXPECT_EQ(gun.count, 95);
    EXPECT_EQ(gun.roundsReady, 0);

    // Fired at a contact, the rounds are counted on it; a missile launch is not counted there.
    Contact c;
    // This contact has an id and a place but no unit behind it, which is enough for firing and for
    // counting the rounds.
    c.SetId(7);
    c.location = LatLonPoint(0, 4 * 4096);
    WeaponRec more = Entry(id::kGun, 100, 5);
    // Takes three of the five ready rounds. The next call asks for five, gets the two that are
    // left, and brings the contact's total to 3 + 2 = 5.
    EXPECT_EQ(FireWeapons(&c, m, more, 0, 3, 1, nullptr), 3);
    EXPECT_EQ(c.roundsFired, 3u);
    EXPECT_EQ(FireWeapons(&c, m, more, 0, 5, 1, nullptr), 2) << "two rounds were left ready";
    EXPECT_EQ(c.roundsFired, 5u);
    WeaponRec missiles = Entry(id::kSsm, 4, 4);
    FireWeapons(&c, m, missiles, 0, 2, 1, nullptr);
    EXPECT_EQ(c.roundsFired, 5u);
}

TEST_F(FireTest, PointDefenceChanceIsClampedAndTheFirstHitStops)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kGun);
    testunit::TestUnit& incoming = *static_cast<testunit::TestUnit*>(World().Units().Insert(std::make_unique<testunit::TestUnit>('S', 9)));
    incoming.SetLocation(LatLonPoint(0, 4 * 4096));
    incoming.SetAltitude(5000);
    incoming.speed.SetRaw(500);
    w->weaponFlags |= 0x4000;
    w->airToAirNear = 90;
    // Ratings of 90 and -60 give 95 and 5: the results show the upper and lower limit of the
    // chance, not the rating itself.
    EXPECT_EQ(PointDefenceHitChance(id::kGun, incoming), 95);
    w->airToAirNear = -60;
    EXPECT_EQ(PointDefenceHitChance(id::kGun, incoming), 5);
    // A sure hit: one round is enough.
    w->airToAirNear = 69;  // 99 %
    w->minLaunchRange_dnm = 0;
    // Besides the director bits this clears 0x10, which ties a weapon to its mount's arcs, so the
    // direction of the target cannot stop the fire.
    w->weaponFlags &= ~0x2011u;
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    std::uint8_t hits = 0;
    int em = 0, ac = 0, ir = 0;
    std::string log;
    int fired = 0;
    // One round in a hundred misses: then the second fires and hits; either way firing stops at the hit.
    for (int tries = 0; tries < 20 && !(hits == 1 && fired == 1); ++tries) {
        // Each try starts with a fresh entry and a cleared hit count, so rounds spent by an
        // earlier try do not carry over.
        WeaponRec gun = Entry(id::kGun, 10, 2);
        hits = 0;
        // Two rounds are offered against unit 9, and the result is the number actually spent: 1
        // when the first round hits.
        fired = ResolvePointDefenceFire(hits, em, ac, ir, gun, m, 9, true, 2, log);
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(fired, 1);
}

TEST_F(FireTest, DecoyRaisesTheBestCounterMeasureOnly)
{
    AnnexWeapon* d = FindAnnexWeapon(id::kDecoy);
    d->weaponFlags &= ~0x2011u;
    // For a decoy the near rating is used as the EM value and the far rating as the IR value,
    // which is why 40 is set against em and 60 against ir below.
    d->airToAirNear = 40;
    d->airToAirFar = 60;
    Weapon& missile = *static_cast<Weapon*>(World().Units().Insert(std::make_unique<Weapon>(id::kSsm, 9)));
    missile.SetLocation(LatLonPoint(0, 4 * 4096));
    Ship& s = Shooter();
    Mount& m = *s.mounts.First();
    std::uint8_t hits = 0;
    int em = 50, ac = 0, ir = 0;
    std::string log;
    WeaponRec decoy = Entry(id::kDecoy, 2, 1);
    // Each counter-measure value is only ever raised to the better of old and new: em keeps 50
    // against 40, while ir goes from 0 to 60.
    EXPECT_EQ(ResolvePointDefenceFire(hits, em, ac, ir, decoy, m, 9, true, 1, log), 1) << "the IR value took effect";
    EXPECT_EQ(em, 50) << "40 does not lower 50";
    EXPECT_EQ(ir, 60);
}

// --- Firing from mounts -----------------------------------------------------------------------------

class MountFireTest : public FireTest {
protected:
    static constexpr std::int32_t kNm = 4096;
    /// A hand-built mount of the unit holding one entry (id 1).
    static Mount& AddMount(Unit& u, std::uint16_t mountId, const WeaponRec& entry, std::int8_t readyShots, std::uint32_t flags = 0)
    {
        auto m = std::make_unique<Mount>(mountId);
        m->weapons.push_back(entry);
        m->state = Mount::kStateOperational;
        m->capacity = 40;
        m->mountFlags = flags;
        m->readyShots = readyShots;
        // The mount is built outside the unit, so the link back to its owner has to be set by
        // hand.
        m->owner = &u;
        // Needs the entry and the capacity in place, so it runs after both and before the mount is
        // handed over.
        m->RecalculateFreeCapacity();
        // The unit takes ownership; the returned reference is good until the mount is erased from
        // the unit's list.
        return *u.mounts.Insert(std::move(m));
    }
    /// A target ship `nm` miles north of the shooter and the shooter's network (3) holding its contact.
    Contact& TargetNorth(Unit& shooter, double nm, std::uint16_t targetId = 2)
    {
        Ship& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(targetId, id::kDestroyer)));
        t.SetLocation(LatLonPoint(static_cast<std::int32_t>(nm * kNm), 0));
        Network* net = World().Networks().Find(3);
        // The network is made and joined only on the first call. A second target for the same
        // shooter is added to the network that already exists.
        if (!net) {
            net = World().Networks().Insert(std::make_unique<Network>(3));
            shooter.JoinNetwork(net, 0);
        }
        net->AddContact(std::make_unique<Contact>(t, 1));
        // A contact carries its target's id, so it can be looked up by targetId. It belongs to the
        // network, and the reference is borrowed from there.
        return *net->FindContact(targetId);
    }
    // Leaves weaponId unset: the mount and entry ids are what lead FireAttack to the weapon.
    // Attacker 1 and entry 1 match Shooter() and Entry().
    static AttackRec Order(std::uint16_t target, std::uint16_t mount, std::uint8_t quantity)
    {
        AttackRec r;
        r.attackerId = 1;
        r.targetId = target;
        r.mountId = mount;
        r.weaponEntryId = 1;
        r.quantity = quantity;
        return r;
    }
    // Pass the previous result to get the next launch, or nothing for the first; null means there
    // are no more in the queue.
    NewUnitEvent* Launched(NewUnitEvent* after = nullptr)
    {
        return static_cast<NewUnitEvent*>(World().Events().FindNext(after, Code(EventType::NewUnit)));
    }
};

TEST_F(MountFireTest, OneReadyShotLetsOneMissileLeavePerPass)
{
    Ship& s = Shooter();
    TargetNorth(s, 5);
    Mount& m = AddMount(s, 9, Entry(id::kSsm, 4, 2), 1);
    AttackRec r = Order(2, 9, 4);
    // Four are ordered and two rounds are ready, but the mount has a single ready shot, so one
    // leaves. The record drops to 3, and false says it is unfinished and must be tried again.
    EXPECT_FALSE(m.FireAttack(r));
    EXPECT_EQ(r.quantity, 3);
    EXPECT_EQ(m.weapons[0].count, 3);
    EXPECT_EQ(m.readyShots, 0);
    EXPECT_EQ(m.currentWeapon, id::kSsm);
    EXPECT_EQ(Count(EventType::NewUnit), 1);
    // No ready shot: the record waits.
    EXPECT_FALSE(m.FireAttack(r));
    EXPECT_EQ(r.quantity, 3);
    m.readyShots = 1;
    // This uses the second and last ready round of the entry, so from here on the entry is the
    // limit, not the mount.
    EXPECT_FALSE(m.FireAttack(r));
    EXPECT_EQ(r.quantity, 2);
    // The entry's own ready rounds are spent: nothing more however many shots the mount has.
    m.readyShots = 5;
    EXPECT_FALSE(m.FireAttack(r));
    EXPECT_EQ(r.quantity, 2);
    EXPECT_EQ(Count(EventType::NewUnit), 2);
    // The seeker takes over short of the target: the aim point is a tenth of a mile nearer.
    NewUnitEvent* e = Launched();
    ASSERT_NE(e, nullptr);
    // One point is the launch position and the other the aim point; the checks below read both.
    ASSERT_EQ(e->path.Count(), 2u);
    const PathPoint* aim = e->path.First()->Next();
    // 5 * 4096 - 409 = 20071 units north, with 8 units allowed for rounding.
    EXPECT_NEAR(aim->location.latitude, 5 * kNm - kNm / 10, 8);
    EXPECT_GE(e->path.First()->altitude.Get(), 11.0) << "missiles leave at 11 m at least";
    // A record whose entry is gone, or empty, is finished.
    AttackRec gone = Order(2, 9, 1);
    gone.weaponEntryId = 7;
    // True means the caller can drop the record. Finding no such entry finishes it just as firing
    // everything would.
    EXPECT_TRUE(m.FireAttack(gone));
    m.weapons[0].count = 0;
    EXPECT_TRUE(m.FireAttack(r));
}

TEST_F(MountFireTest, ARackDropsItsBombsWholeWithoutReadyShots)
{
    Ship& s = Shooter();
    const LatLonPoint aim(kNm, 0);
    Mount& rack = AddMount(s, 9, Entry(id::kBomb, 4, 0), 0, Mount::kFlagLoadout);
    // The rack has no ready shot and the entry no ready round, yet all four go: the loadout flag
    // leaves only the count as a limit.
    EXPECT_EQ(rack.FireAtPoint(aim, rack.weapons[0], 4, 1, 0), 4);
    EXPECT_EQ(rack.weapons[0].count, 0);
    EXPECT_EQ(rack.readyShots, 0);
    ASSERT_EQ(Count(EventType::GunFire), 1);
    EXPECT_EQ(static_cast<GunFireEvent*>(World().Events().FindNext(nullptr, Code(EventType::GunFire)))->shotCount, 4);
    // The same bombs on a mount that is no rack wait for ready shots.
    Mount& plain = AddMount(s, 10, Entry(id::kBomb, 4, 0), 0);
    EXPECT_EQ(plain.FireAtPoint(aim, plain.weapons[0], 4, 1, 0), 0);
    EXPECT_EQ(plain.weapons[0].count, 4);
    plain.readyShots = 1;
    plain.weapons[0].roundsReady = 3;
    // Four asked for, three rounds ready, one shot ready: the smallest number wins, and one bomb
    // leaves.
    EXPECT_EQ(plain.FireAtPoint(aim, plain.weapons[0], 4, 1, 0), 1);
    EXPECT_EQ(plain.readyShots, 0);
}

TEST_F(MountFireTest, AGunAtAContactFreesTheSlotsItEmptied)
{
    Ship& s = Shooter();
    TargetNorth(s, 4);
    FindAnnexWeapon(id::kGun)->weaponFlags &= ~0x2001u;
    WeaponRec shells = Entry(id::kGun, 6, 5);
    shells.loadSize = 2;
    Mount& gun = AddMount(s, 9, shells, 3);
    const std::uint16_t freeBefore = gun.freeCapacity;
    AttackRec r = Order(2, 9, 5);
    // The mount's three ready shots are the limit, below the five ordered and the five rounds
    // ready, so two stay on the record.
    EXPECT_FALSE(gun.FireAttack(r));
    EXPECT_EQ(r.quantity, 2);
    EXPECT_EQ(gun.weapons[0].count, 3);
    EXPECT_EQ(gun.freeCapacity, freeBefore + 1) << "6 rounds in 3 slots, 3 in 2";
    ASSERT_EQ(Count(EventType::GunFire), 1);
    EXPECT_EQ(Count(EventType::Fire), 1);
}

TEST_F(MountFireTest, ATorpedoNeverRunsAcrossLand)
{
    // The land check needs a map in the session, which most of the other tests do without.
    session->map = std::make_unique<Map>();
    TempFolder dir{"torpedo"};
    MapTestData d(2, -2, -2, 2, 1, -100);
    // A closed outline, its first point repeated at the end. It spans 0.4 to 0.6 on the axis along
    // which the ship, at 0.2, fires.
    d.Add(MapKind::Coast, 1, 0, MapTestData::Outline({{0.8, 0.4}, {0.8, 0.6}, {0.2, 0.6}, {0.2, 0.4}, {0.8, 0.4}}));
    ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    World().Sides().AddSide(1);
    Ship& s = Shooter();
    s.SetLocation(DegPoint(0.5, 0.2));
    s.sideId = 1;
    FindAnnexWeapon(id::kTorpedo)->weaponFlags &= ~0x2001u;
    // The far point is 0.6 degrees away, about 36 miles, and 1000 tenths of a mile is 100 miles,
    // so range cannot be the reason for the refusal.
    FindAnnexWeapon(id::kTorpedo)->maxLaunchRange_dnm = 1000;  // the island, not the range, stops it
    Mount& tubes = AddMount(s, 9, Entry(id::kTorpedo, 3, 3), 3);
    const LatLonPoint beyondTheIsland = DegPoint(0.5, 0.8), openSea = DegPoint(0.5, 0.3);
    // The straight run from 0.2 to 0.8 crosses the land between 0.4 and 0.6, so nothing leaves and
    // nothing is spent; the run to 0.3 ends before the shore.
    EXPECT_EQ(tubes.FireAtPoint(beyondTheIsland, tubes.weapons[0], 1, 1, 0), 0);
    EXPECT_EQ(Count(EventType::NewUnit), 0);
    EXPECT_EQ(tubes.weapons[0].count, 3);
    EXPECT_EQ(tubes.FireAtPoint(openSea, tubes.weapons[0], 1, 1, 0), 1);
    EXPECT_EQ(Count(EventType::NewUnit), 1);
    // At a contact behind the island the record is given up.
    Ship& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
    t.SetLocation(beyondTheIsland);
    Network* net = World().Networks().Insert(std::make_unique<Network>(3));
    s.JoinNetwork(net, 0);
    net->AddContact(std::make_unique<Contact>(t, 1));
    AttackRec r = Order(2, 9, 2);
    // Waiting would not help while land lies between, so the quantity is set to zero and true lets
    // the record be dropped instead of retried.
    EXPECT_TRUE(tubes.FireAttack(r));
    EXPECT_EQ(r.quantity, 0);
    EXPECT_EQ(Count(EventType::NewUnit), 1);
}

TEST_F(MountFireTest, FiringOnANeutralTurnsItsSideHostile)
{
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    World().Sides().AddSidePostures(1);
    World().Sides().AddSidePostures(2);
    FindSide(1)->playerFlag = 1;
    Ship& s = Shooter();
    s.sideId = 1;
    Contact& c = TargetNorth(s, 4);
    // The unit gets its side after the contact was made, so the contact itself does not know it.
    // That is the unidentified case tested first.
    FindUnit(2)->sideId = 2;
    World().SetCurrentNetworkId(3);
    ASSERT_EQ(FindSide(1)->GetPosture(2), 3);
    FindAnnexWeapon(id::kGun)->weaponFlags &= ~0x2001u;
    Mount& gun = AddMount(s, 9, Entry(id::kGun, 10, 5), 5);
    // The recorder is shared, so only the difference from this value is checked.
    const unsigned before = VictoryRecorders().neutralAttacks;
    // Unidentified: the contact is marked hostile, the side's own posture stays.
    AttackRec r = Order(2, 9, 1);
    gun.FireAttack(r);
    EXPECT_EQ(VictoryRecorders().neutralAttacks, before + 1);
    EXPECT_EQ(c.markedHostile, 1);
    EXPECT_EQ(FindSide(1)->GetPosture(2), 3);
    EXPECT_EQ(FindSide(2)->GetPosture(1), 1) << "the side fired on turns hostile";
    // Identified: the firing side turns hostile toward it.
    FindSide(2)->SetPosture(1, 3);
    c.side = 2;
    AttackRec again = Order(2, 9, 1);
    gun.FireAttack(again);
    EXPECT_EQ(FindSide(1)->GetPosture(2), 1);
}

TEST_F(MountFireTest, PointDefenceOffersTheSmallestOfRecordShotsAndRounds)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kGun);
    w->weaponFlags &= ~0x2001u;
    w->minLaunchRange_dnm = 0;
    w->airToAirNear = -60;  // 5 %: nearly always missing
    Ship& s = Shooter();
    Weapon& missile = *static_cast<Weapon*>(World().Units().Insert(std::make_unique<Weapon>(id::kSsm, 9)));
    missile.SetLocation(LatLonPoint(2 * kNm, 0));
    Mount& m = AddMount(s, 9, Entry(id::kGun, 10, 5), 2);
    m.arcs = 0x1;
    PointDefenceEngagement g;
    g.record = Order(9, 9, 3);
    // Record 3, shots 2 and rounds 5 allow at most two rounds. At 5 % the first usually misses and
    // the second follows, but a lucky first hit stops at one, hence the range checked below.
    const std::uint8_t used = m.FirePointDefense(g, 0x1);
    EXPECT_GE(used, 1);
    EXPECT_LE(used, 2) << "two ready shots";
    EXPECT_EQ(g.result, used);
    EXPECT_EQ(m.readyShots, 2 - used);
    EXPECT_EQ(m.weapons[0].count, 10 - used);
    // An arc-limited weapon outside the mount's arcs, or an entry that is gone, fires nothing.
    w->weaponFlags |= 0x10;
    m.readyShots = 2;
    // With 0x10 set the threat's arc must meet the mount's arcs; 0x2 and 0x1 share no bit, so no
    // shot is spent.
    EXPECT_EQ(m.FirePointDefense(g, 0x2), 0);
    g.record.weaponEntryId = 4;
    EXPECT_EQ(m.FirePointDefense(g, 0x1), 0);
    EXPECT_EQ(m.readyShots, 2);
}

TEST_F(MountFireTest, AUnitsPointDefenceFiresThroughItsMounts)
{
    AnnexWeapon* w = FindAnnexWeapon(id::kGun);
    w->weaponFlags &= ~0x2011u;
    w->weaponFlags |= 0x4000;
    w->minLaunchRange_dnm = 0;
    w->airToAirNear = 69;  // 99 %
    Ship& s = Shooter();
    Weapon& missile = *static_cast<Weapon*>(World().Units().Insert(std::make_unique<Weapon>(id::kSsm, 9)));
    missile.SetLocation(LatLonPoint(2 * kNm, 0));
    missile.SetAltitude(500);
    while (s.mounts.First()) s.mounts.Erase(s.mounts.First());
    // The ship's own mounts have just been removed, so this gun is the only thing that can bring
    // the missile down.
    Mount& m = AddMount(s, 9, Entry(id::kGun, 10, 5), 2, 0x4);
    m.arcs = 0xFF;
    Network* net = World().Networks().Insert(std::make_unique<Network>(3));
    s.JoinNetwork(net, 0);
    std::uint32_t ecm = 0, acoustic = 0, ircm = 0;
    std::uint32_t down = 0;
    for (int tries = 0; tries < 10 && down == 0; ++tries) {
        // No clock runs between the tries, so shots and rounds are refilled by hand; the loop ends
        // with the first kill.
        m.readyShots = 2;
        m.weapons[0].roundsReady = 5;
        down = s.PointDefense(missile, ecm, acoustic, ircm);
    }
    EXPECT_EQ(down, 1u);
    EXPECT_LT(m.weapons[0].count, 10);
}

TEST_F(MountFireTest, AComputerShipOrderedToAttackFiresFromItsMounts)
{
    for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
    Ship& s = Shooter();
    TargetNorth(s, 5);
    Mount* ssm = nullptr;
    Mount* gun = nullptr;
    // Finds each mount by the weapon in its first entry, so a mount that carries the weapon only
    // in a later entry is passed over.
    for (Mount* m = s.mounts.First(); m; m = IDListOf<Mount>::Next(m)) {
        if (m->weapons.empty()) continue;
        if (m->weapons[0].weaponId == id::kSsm) ssm = m;
        if (m->weapons[0].weaponId == id::kGun) gun = m;
    }
    ASSERT_TRUE(ssm && gun);
    const std::uint16_t missilesBefore = ssm->weapons[0].count, shellsBefore = gun->weapons[0].count;
    const std::uint32_t spentBefore = VictoryRecorders().weaponsSpent;
    AttackEvent order;
    order.attackers = {1};
    order.targets = {2};
    EXPECT_FALSE(order.HandleEvent());
    auto* launch = static_cast<LaunchAttackEvent*>(World().Events().FindNext(nullptr, Code(EventType::LaunchAttack)));
    ASSERT_NE(launch, nullptr) << "a computer side's order launches without the dialog";
    const PendingAttack* pending = s.pendingAttacks.Find(2);
    ASSERT_NE(pending, nullptr);
    std::uint32_t missilesOrdered = 0;
    // Several records can name the same mount, so their quantities are added up to get the limit
    // checked at the end.
    for (const AttackRec& a : pending->attacks)
        if (a.mountId == ssm->GetId()) missilesOrdered += a.quantity;
    ASSERT_GT(missilesOrdered, 0u);
    // The launch event retries each step while the mounts' clocks bring shots ready.
    std::uint32_t now = World().GameTime();
    for (int second = 0; second < 600 && s.pendingAttacks.Count() > 0; ++second) {
        // ProcessNext returns false as long as it may have more to do for this time, so the empty
        // loop runs until everything due now is handled.
        while (!World().Events().ProcessNext(now)) {
        }
        // The clocks advance after the events of this second, so a shot that becomes ready here is
        // used in the next pass at the earliest.
        s.UpdateMountsForStep(1);
        World().SetGameTime(++now);
    }
    EXPECT_EQ(s.pendingAttacks.Count(), 0u) << "every ordered weapon left";
    EXPECT_LT(ssm->weapons[0].count, missilesBefore);
    // The missiles spent may not exceed the order; it is written as a sum so that the unsigned
    // counts cannot wrap below zero.
    EXPECT_GE(ssm->weapons[0].count + missilesOrdered, missilesBefore) << "never more than ordered";
    EXPECT_GT(VictoryRecorders().weaponsSpent, spentBefore);
    // The shots set aside for the order have to be released once it is done, or they would go on
    // lengthening the mount's ready delay.
    EXPECT_EQ(ssm->allocated, 0u);

    // With the missiles gone, a second ship nearby gets the gun.
    ssm->weapons[0].count = 0;
    TargetNorth(s, 3, 3);
    AttackEvent second;
    second.attackers = {1};
    second.targets = {3};
    EXPECT_FALSE(second.HandleEvent());
    ASSERT_NE(s.pendingAttacks.Find(3), nullptr);
    const std::uint32_t roundsOrdered = s.pendingAttacks.Find(3)->WeaponsAllocated();
    // The gun fires a round a minute: five minutes bring five.
    for (int step = 0; step < 300; ++step) {
        while (!World().Events().ProcessNext(now)) {
        }
        s.UpdateMountsForStep(1);
        World().SetGameTime(++now);
    }
    const std::uint32_t fired = shellsBefore - gun->weapons[0].count;
    EXPECT_GE(fired, 5u);
    // The sixth round allows for one that was ready at the start, in addition to the five that the
    // clock brings.
    EXPECT_LE(fired, 6u);
    ASSERT_NE(s.pendingAttacks.Find(3), nullptr);
    EXPECT_EQ(s.pendingAttacks.Find(3)->WeaponsAllocated(), roundsOrdered - fired) << "the rest waits for the next shots";
}

TEST_F(MountFireTest, AFrigatesArmsHomeOnTheRadarPickedInTheArmDialog)
{
    auto& f = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kArmFrigate)));
    f.SetLocation(LatLonPoint(0, 0));
    // The player's ship: the emitter choice is the player's.
    World().Sides().AddSide(1);
    FindSide(1)->playerFlag = 1;
    FindSide(1)->operations.AssignUnit(1, OperationsManager::kNoMission);
    f.sideId = 1;
    Contact& c = TargetNorth(f, 20);
    // The radar bit marks the contact as an emitter; the category built from the ship's type alone
    // does not show it radiating.
    c.category = c.category.Get() | kTargetRadar;  // seen radiating
    Unit& target = *FindUnit(2);
    std::vector<std::uint16_t> radars;
    // Types 1 and 6 are switched on, but only the ids of type 1 are collected, so the dialog's
    // lists can be checked for leaving the other one out.
    for (Sensor* r = target.sensors.First(); r; r = IDListOf<Sensor>::Next(r)) {
        // The ESM too: a passive sensor is never offered. The jammer stays off.
        if (r->GetSensorType() == 1 || r->GetSensorType() == 6) r->state = sensor::kActive;
        if (r->GetSensorType() == 7) r->state = 0;
        if (r->GetSensorType() == 1) radars.push_back(r->GetId());
    }
    ASSERT_EQ(radars.size(), 2u) << "the destroyer carries its radar fore and aft";
    // Closes a dialog that may still be open, so that the one found below is certain to come from
    // this order.
    CancelOpenDialog();
    AttackEvent order;
    order.attackers = {1};
    order.targets = {2};
    EXPECT_FALSE(order.HandleEvent());
    ASSERT_NE(World().Events().FindNext(nullptr, Code(EventType::ARMAttack)), nullptr) << "the emitters are chosen first";
    std::uint32_t now = World().GameTime();
    // The order only queues the ARM event; draining the queue handles it, and that is what opens
    // the dialog.
    while (!World().Events().ProcessNext(now)) {
    }
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_EQ(OpenDialog()->title, "ARM Target Selection");
    ASSERT_EQ(OpenDialog()->lists.size(), 1u);
    DialogList& rows = OpenDialog()->lists[0];
    ASSERT_FALSE(rows.empty());
    for (dialog_list_member& row : rows) {
        ASSERT_EQ(row.sub.size(), 2u) << "both radars, nothing else";
        // The player picks the aft radar.
        static_cast<ArmItem*>(row.data.get())->record.targetSensorId = radars[1];
    }
    // The launches follow only after this confirmation, with the sensor ids written into the rows
    // above.
    ASSERT_TRUE(ConfirmOpenDialog());
    // Each launch is one new-unit event naming the emitter its weapon homes on.
    std::vector<std::uint16_t> homedOn;
    std::vector<const GameEvent*> seen;
    for (int second = 0; second < 120 && homedOn.size() < 3; ++second) {
        // The queue is inspected before each call of ProcessNext, because a launch that has been
        // handled is gone and would be missed.
        do {
            for (NewUnitEvent* e = Launched(); e; e = Launched(e)) {
                // A launch can wait in the queue over several turns, so the ones already noted are
                // skipped and each counts once.
                if (e->databaseId != id::kArm || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                seen.push_back(e);
                homedOn.push_back(e->fourth);
            }
        } while (!World().Events().ProcessNext(now));
        f.UpdateMountsForStep(1);
        World().SetGameTime(++now);
    }
    // The loop below would pass on an empty list, so at least one launch is required first.
    ASSERT_FALSE(homedOn.empty()) << "the missiles left";
    for (std::uint16_t sensorId : homedOn) EXPECT_EQ(sensorId, radars[1]);
}

TEST_F(MountFireTest, AFrigatesSemiActiveSamsFlyUnderItsRadarsIllumination)
{
    InstallAircraftAndWeaponModels();
    auto& f = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(1, id::kArmFrigate)));
    f.SetLocation(LatLonPoint(0, 0));
    // A fighter 20 miles north at 3,000 m, flying south.
    auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(id::kFighter, 2, id::kAirToAir)));
    plane.SetLocation(LatLonPoint(20 * kNm, 0));
    plane.SetAltitude(3000);
    // Courses count 245760 to the degree.
    plane.course = 180 * 245760;
    plane.SetSpeed(400, 3000, false);
    Network* net = World().Networks().Insert(std::make_unique<Network>(3));
    f.JoinNetwork(net, 0);
    net->AddContact(std::make_unique<Contact>(plane, 1));
    Contact& c = *net->FindContact(2);
    ASSERT_NE(c.category.Get() & kTargetAircraft, 0u) << "seen as an aircraft";
    Mount* rail = nullptr;
    for (Mount* m = f.mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (!m->weapons.empty() && m->weapons[0].weaponId == id::kSemiActiveSam) rail = m;
    ASSERT_NE(rail, nullptr);
    Sensor* radar = rail->sensors.First();
    ASSERT_NE(radar, nullptr) << "the rail's illuminator";
    ASSERT_EQ(radar->annexId, id::kIlluminator);
    // A passive illuminator lights nothing: the SAM's record says so.
    std::vector<AttackRec> offered;
    AttackTarget at;
    at.contactId = 2;
    at.targetType = c.category;
    // Runs the evaluation without an order, so the status can be read before anything is
    // allocated.
    f.CollectMountAttacks(at, offered);
    auto sam = std::find_if(offered.begin(), offered.end(), [](const AttackRec& a) { return a.weaponId == id::kSemiActiveSam; });
    ASSERT_NE(sam, offered.end());
    EXPECT_EQ(sam->status, AttackStatus::kNotIlluminated);
    radar->state = sensor::kStandby;  // waits until it lights a target
    const std::uint16_t before = rail->weapons[0].count;

    AttackEvent order;
    order.attackers = {1};
    order.targets = {2};
    EXPECT_FALSE(order.HandleEvent());
    // The computer side's order allocates at once, so the pending attack exists before any event
    // has been processed.
    const PendingAttack* pending = f.pendingAttacks.Find(2);
    ASSERT_NE(pending, nullptr) << "the SAMs are allocated";
    ASSERT_FALSE(pending->attacks.empty());
    EXPECT_EQ(pending->attacks[0].weaponId, id::kSemiActiveSam);
    // Each missile names the radar that lights the target for it.
    std::vector<const GameEvent*> seen;
    std::uint32_t now = World().GameTime();
    const std::uint32_t ordered = now;
    for (int second = 0; second < 120 && seen.size() < 2; ++second) {
        do {
            for (NewUnitEvent* e = Launched(); e; e = Launched(e)) {
                if (e->databaseId != id::kSemiActiveSam || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                seen.push_back(e);
                // For this launch third holds the firing mount and fourth the guiding radar, the
                // same field that names the emitter for an anti-radar missile.
                EXPECT_EQ(e->third, rail->GetId());
                EXPECT_EQ(e->fourth, radar->GetId());
            }
        } while (!World().Events().ProcessNext(now));
        f.UpdateMountsForStep(1);
        World().SetGameTime(++now);
    }
    ASSERT_FALSE(seen.empty()) << "the missiles left";
    EXPECT_LT(rail->weapons[0].count, before);
    // The illuminator keeps a channel for the fighter over the end of the flights, not over all of them:
    // the light goes on when the window opens.
    ASSERT_GE(radar->ChannelCount(), 1u);
    // The channel books its time by target id, and 2 is the fighter.
    const DirectorAllocationTimer* window = radar->Channel(0).Find(2);
    ASSERT_NE(window, nullptr);
    // Even with the fighter closing at 400 knots the flight takes about 20 * 3600 / 1000 = 72 s,
    // so a window that covers only the last 15 s opens well after second 30.
    EXPECT_GT(window->start, ordered + 30) << "20 miles at 600 knots take two minutes";
    EXPECT_GE(window->end - window->start, 15u);
    // The booking and the actual lighting are kept apart: the window is already in the channel
    // while the list of targets being lit has no entry yet.
    EXPECT_EQ(radar->directing.Find(2), nullptr) << "not lit yet at the launch";
}

TEST_F(MountFireTest, ARackDropsItsBombsWholeOnTheShipBelow)
{
    InstallAircraftAndWeaponModels();
    // The fighter's strike loadout hangs its bombs on a rack; the attack aircraft carries a rack of its own.
    struct Case {
        const char* what;
        std::uint16_t plane, loadout;
    };
    for (const Case& c : {Case{"strike loadout", id::kFighter, id::kStrike}, Case{"fixed rack", id::kRackBomber, 0}}) {
        SCOPED_TRACE(c.what);
        // A new session gives each case an empty world, since both planes use id 1 and both
        // targets id 2.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        auto& plane = *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(c.plane, 1, c.loadout)));
        plane.SetLocation(LatLonPoint(0, 0));
        plane.SetAltitude(1000);
        plane.SetSpeed(400, 1000, false);
        Mount* rack = plane.LoadoutMount();
        ASSERT_NE(rack, nullptr);
        ASSERT_NE(rack->mountFlags & Mount::kFlagLoadout, 0u);
        WeaponRec* bombs = nullptr;
        for (WeaponRec& e : rack->weapons)
            if (e.weaponId == id::kBomb) bombs = &e;
        ASSERT_NE(bombs, nullptr);
        const std::uint16_t carried = bombs->count;
        // With a single bomb, dropping the load in one stick would prove nothing.
        ASSERT_GT(carried, 1);
        bombs->roundsReady = 0;
        rack->readyShots = 0;  // a rack waits for no shots
        TargetNorth(plane, 0.3);  // a third of a mile ahead
        const std::uint32_t spentBefore = VictoryRecorders().weaponsSpent;

        // The evaluation offers the bombs; the player takes all of them in the Attack Dialog.
        std::vector<AttackRec> offered;
        AttackTarget at;
        at.contactId = 2;
        at.targetType = World().Networks().Find(3)->FindContact(2)->category;
        plane.CollectMountAttacks(at, offered);
        auto rec = std::find_if(offered.begin(), offered.end(),
                                [rack](const AttackRec& a) { return a.weaponId == id::kBomb && a.mountId == rack->GetId(); });
        ASSERT_NE(rec, offered.end());
        // Status 0 means that no check of the evaluation failed; a record with a failure bit would
        // be left out of the launch.
        ASSERT_EQ(rec->status, 0) << "in reach";
        // The record holds its quantity in eight bits, so a load above 255 would be cut.
        rec->quantity = static_cast<std::uint8_t>(carried);
        // The queue takes the event over when it is scheduled, so it is not deleted here.
        auto* launch = new LaunchAttackEvent({*rec});
        launch->SetTime(World().GameTime());
        ScheduleEvent(launch);
        const std::uint32_t ordered = carried;
        std::uint32_t now = World().GameTime();
        // Each stick is one gun-fire event of the bombs dropped together.
        std::vector<std::uint16_t> sticks;
        std::vector<const GameEvent*> seen;
        for (int second = 0; second < 5; ++second) {
            do {
                // Looks at the queue before every processed event and remembers what it saw, so a
                // stick that falls within the same second is caught and counted once.
                for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::GunFire)); e;
                     e = World().Events().FindNext(e, Code(EventType::GunFire))) {
                    if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                    seen.push_back(e);
                    sticks.push_back(static_cast<GunFireEvent*>(e)->shotCount);
                }
            } while (!World().Events().ProcessNext(now));
            World().SetGameTime(++now);
        }
        ASSERT_EQ(sticks.size(), 1u) << "one stick";
        EXPECT_EQ(sticks[0], ordered) << "every ordered bomb in the one pass";
        EXPECT_EQ(bombs->count, carried - ordered);
        // Nothing is left over for a later pass, so the pending attack is removed together with
        // its last record.
        EXPECT_EQ(plane.pendingAttacks.Find(2), nullptr);
        EXPECT_GT(VictoryRecorders().weaponsSpent, spentBefore);
    }
}

TEST_F(MountFireTest, ThePlayersOrderOutOfReachIsOfferedToCloseBeforeTheDialog)
{
    for (std::uint16_t w : {id::kSsm, id::kGun}) FindAnnexWeapon(w)->weaponFlags &= ~0x2001u;
    Ship& s = Shooter();
    TargetNorth(s, 3000);  // beyond every weapon
    World().SetCurrentNetworkId(3);
    CancelOpenDialog();
    std::vector<AttackRec> offered;
    struct Restore {
        // The callback refers to the local vector, and a failed ASSERT leaves the test at once.
        // The destructor takes the callback away on every way out, before the vector is destroyed.
        ~Restore() { SetCloseToAttackOffer(nullptr); }
    } restore;
    SetCloseToAttackOffer([&offered](const std::vector<AttackRec>& records) {
        offered = records;
        // True reports that the offer was made, and the order then stops without opening the
        // dialog.
        return true;
    });
    SetMapCommandMode(kAttackClickMode);
    AttackEvent order;
    order.attackers = {1};
    order.targets = {2};
    EXPECT_FALSE(order.HandleEvent());
    EXPECT_EQ(MapCommandMode(), 0) << "the offer ends the attack pick";
    ASSERT_FALSE(offered.empty());
    // Bits 12 to 14 are masked off before the comparison, so a record that carries them as well
    // still counts as out of range.
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                            [](const AttackRec& a) { return (a.status & 0x8FFF) == AttackStatus::kOutOfRange; }));
    EXPECT_EQ(OpenDialog(), nullptr) << "an offer made ends the order";

    // No offer made (no window for the question here): the dialog shows the reasons.
    SetCloseToAttackOffer(nullptr);
    AttackEvent again;
    again.attackers = {1};
    again.targets = {2};
    EXPECT_FALSE(again.HandleEvent());
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Attack Dialog");
    // While the dialog is open nothing is launched; the order waits for the player.
    EXPECT_EQ(World().Events().FindNext(nullptr, Code(EventType::LaunchAttack)), nullptr);
    // Closed here so that the last check really shows that the empty order opens no dialog.
    CancelOpenDialog();
    // An order without targets is reported, and ends the pick too.
    SetMapCommandMode(kAttackClickMode);
    AttackEvent empty;
    empty.attackers = {1};
    EXPECT_FALSE(empty.HandleEvent());
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(OpenDialog(), nullptr);
}

// --- Attack evaluation ------------------------------------------------------------------------------

class EvaluateTest : public MountFireTest {
protected:
    /// The record the entry offers against the ship `nm` miles north, filter 0 (none dropped).
    std::vector<AttackRec> Evaluate(Mount& m, std::uint32_t mask, double nm, std::uint32_t filter = 0)
    {
        EvaluationTarget t;
        t.mask = mask;
        t.targetId = 2;
        t.range = static_cast<std::int32_t>(nm * kNm);
        // The same direction and distance that TargetNorth uses, so the range and the position
        // agree with each other.
        t.position = LatLonPoint(t.range, 0);
        std::vector<AttackRec> out;
        EvaluateAttack(m.weapons[0], t, out, m, 1, filter);
        return out;
    }
};

TEST_F(EvaluateTest, EachFailedCheckLeavesItsBit)
{
    Ship& s = Shooter();
    TargetNorth(s, 5);
    struct Row {
        const char* what;
        std::uint16_t weapon;
        std::uint16_t held, reserved;
        std::uint32_t mask;
        double nm;
        std::uint16_t minRange;
        std::uint16_t status;
    };
    // Each row fails exactly one check. A minimum of 80 tenths is 8 miles against a target at 5,
    // and 4 rounds with 4 reserved leave none.
    for (const Row& row : {Row{"ready", id::kSsm, 4, 0, 0x1, 5, 0, 0},
                           Row{"all held back", id::kSsm, 4, 4, 0x1, 5, 0, AttackStatus::kNoAmmo},
                           Row{"beyond reach", id::kGun, 10, 0, 0x1, 20, 0, AttackStatus::kOutOfRange},
                           Row{"inside the minimum range", id::kSsm, 4, 0, 0x1, 5, 80, AttackStatus::kTooClose},
                           Row{"no air weapon", id::kSsm, 4, 0, 0x4, 5, 0, AttackStatus::kNotCapable}}) {
        FindAnnexWeapon(row.weapon)->minLaunchRange_dnm = row.minRange;
        WeaponRec e = Entry(row.weapon, row.held, 1);
        e.reservedCount = row.reserved;
        Mount& m = AddMount(s, 9, e, 1);
        const std::vector<AttackRec> out = Evaluate(m, row.mask, row.nm);
        ASSERT_EQ(out.size(), 1u) << row.what;
        EXPECT_EQ(out[0].status, row.status) << row.what;
        // Reserved rounds are not offered: 4 - 4 = 0 in the held-back row, and the full count in
        // the others.
        EXPECT_EQ(out[0].quantity, row.held - row.reserved) << row.what;
        // The filter drops records that share its bits.
        EXPECT_EQ(Evaluate(m, row.mask, row.nm, kEvaluateDropNoAmmo | kEvaluateDropNotCapable).size(),
                  (row.status & 0x3) ? 0u : 1u)
            << row.what;
        // The mount is removed after each row because the next one is added under the same id.
        s.mounts.Erase(&m);
        // Reset because a later row uses the same missile and would otherwise fail for being too
        // close as well.
        FindAnnexWeapon(row.weapon)->minLaunchRange_dnm = 0;
    }
    AttackRec labelled;
    labelled.weaponId = id::kGun;
    labelled.status = AttackStatus::kOutOfRange;
    // A search from position 0 that returns 0 means the label begins with this text, whatever
    // follows it.
    EXPECT_EQ(labelled.Label().rfind("Out Of Range", 0), 0u);
    labelled.status = AttackStatus::kNoAmmo;
    EXPECT_EQ(labelled.Label().rfind("No Ammo Ready", 0), 0u);
}

TEST_F(EvaluateTest, ASecondMountWithTheSameWeaponCopiesTheFirstRecord)
{
    Ship& s = Shooter();
    TargetNorth(s, 5);
    Mount& first = AddMount(s, 9, Entry(id::kSsm, 4, 1), 1);
    WeaponRec other = Entry(id::kSsm, 2, 1);
    other.id = 3;
    Mount& second = AddMount(s, 10, other, 1);
    std::vector<AttackRec> out = Evaluate(first, 0x1, 5);
    EvaluationTarget t;
    t.mask = 0x1;
    t.targetId = 2;
    t.range = 5 * kNm;
    // The list already holds the first mount's record for the same weapon and target. That record
    // is copied, and only the mount, the entry and the quantity are replaced.
    EvaluateAttack(second.weapons[0], t, out, second, 1, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].mountId, 10);
    EXPECT_EQ(out[1].weaponEntryId, 3);
    EXPECT_EQ(out[1].quantity, 2);
    EXPECT_EQ(out[1].timeToImpact, out[0].timeToImpact) << "copied, not evaluated again";
    // An empty entry is skipped when empties are dropped.
    second.weapons[0].count = 0;
    // True means the entry has been dealt with, here by leaving it out, so the caller has nothing
    // left to evaluate.
    EXPECT_TRUE(ReuseAttack(2, 1, second.weapons[0], out, second, kEvaluateDropNoAmmo));
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(EvaluateTest, ABombOnATargetAboveTheBomberStillReachesItsLeastRange)
{
    Ship& s = Shooter();
    Contact& c = TargetNorth(s, 1.5);
    c.SetAltitude(100);  // above the ship: nothing to fall through
    c.SetFlags(0x10);
    // Five tenths is half a mile, short of the 1.5 miles to the target, so the bomb is out of
    // range unless the option extends its reach.
    FindAnnexWeapon(id::kBomb)->maxLaunchRange_dnm = 5;
    Mount& m = AddMount(s, 9, Entry(id::kBomb, 4, 1), 1);
    EXPECT_TRUE(Evaluate(m, 0x1, 1.5)[0].status & AttackStatus::kOutOfRange);
    SetUserOption(UserOptionId::AlternateBombRange, true);
    const std::vector<AttackRec> out = Evaluate(m, 0x1, 1.5);
    // The option is global, so it is switched back before the checks, one of which can end the
    // test early.
    SetUserOption(UserOptionId::AlternateBombRange, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].status & AttackStatus::kOutOfRange) << "the least reach, 2 miles, covers 1.5";
}

TEST_F(EvaluateTest, AirTargetsAreWorthOneOrTwo)
{
    Ship& s = Shooter();
    TargetNorth(s, 5);
    AnnexWeapon* gun = FindAnnexWeapon(id::kGun);
    Mount& m = AddMount(s, 9, Entry(id::kGun, 10, 1), 1);
    // Mask 0x4 asks for the value against an aircraft, 0x8 against a missile and 0x1 against a
    // ship, where the warhead rating counts instead.
    EXPECT_EQ(Evaluate(m, 0x4, 2)[0].damageValue, 1) << "aircraft";
    gun->airToAirNear = 80;  // 95 near
    EXPECT_EQ(Evaluate(m, 0x8, 2)[0].damageValue, 2) << "a missile well inside half range";
    gun->airToAirFar = 10;
    // At 2 miles the high near rating gave 2; at 6 miles the far rating of 10 is used and the
    // value falls back to 1.
    EXPECT_EQ(Evaluate(m, 0x8, 6)[0].damageValue, 1) << "beyond half range the far rating counts";
    EXPECT_EQ(Evaluate(m, 0x1, 2)[0].damageValue, gun->GetWarheadRating());
}

// --- Event records ----------------------------------------------------------------------------------

std::unique_ptr<GameEvent> RoundTrip(const GameEvent& e, const FormatVersion& v = FormatVersion(3, 10, 0, 20))
{
    // Write puts the type code in front. It is read first to choose the class, and Read then takes
    // the rest, so Read itself never sees the code.
    ByteWriter w;
    e.Write(w);
    ByteReader r(w.Data());
    auto back = CreateEvent(r.u8());
    if (!back) return nullptr;
    back->Read(r, v);
    // Bytes left over count as a failure too, so a result that is not null also proves that the
    // record's length is right.
    if (!r.ok() || r.Left() != 0) return nullptr;
    return back;
}

TEST_F(FireTest, EventRecordsRoundTripAndOldGunRangesConvert)
{
    GunFireEvent g;
    g.firerNetworkId = 3;
    g.targetUnitId = 4;
    g.weaponClassId = id::kGun;
    g.fireRange = 7 * 4096;
    g.shotCount = 5;
    g.firingUnitId = 1;
    auto back = RoundTrip(g);
    ASSERT_NE(back, nullptr);
    // The current layout stores the range in map units, so it comes back without conversion.
    EXPECT_EQ(static_cast<GunFireEvent&>(*back).fireRange, 7u * 4096u);
    // A 3.6 file: range in miles, no firer.
    ByteWriter old;
    // Written without a type code, because Read is called directly on the event below.
    old.u16(3);
    old.u16(4);
    old.u16(id::kGun);
    old.u32(7);
    old.i32(0);
    old.i32(0);
    old.u16(5);
    old.u16(1);
    old.u32(100);
    ByteReader r(old.Data());
    GunFireEvent read;
    read.Read(r, FormatVersion(3, 6, 0, 0));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    // The old range of 7 miles is turned into map units, 7 * 4096 = 28672, the same value the
    // current layout stores.
    EXPECT_EQ(read.fireRange, 7u * 4096u);
    EXPECT_EQ(read.firingUnitId, 0);
    EXPECT_EQ(read.GetTime(), 100u);

    FireEvent f;
    f.firingUnitId = 1;
    f.weaponCount = 3;
    f.fireRange = 1234;
    ASSERT_NE(RoundTrip(f), nullptr);
    DropTargetEvent d;
    d.SetUnitId(12);
    ASSERT_NE(RoundTrip(d), nullptr);
    WeaponDetonationEvent det;
    det.mode = WeaponDetonationEvent::kHit;
    det.flags = 3;
    det.effectiveness = 80;
    auto db = RoundTrip(det);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(static_cast<WeaponDetonationEvent&>(*db).effectiveness, 80);
    ReloadEvent rl(0, 6, 1, 1, 1, false, 1, 1, true);
    rl.remaining = 0;  // owes nothing when it is destroyed here
    ASSERT_NE(RoundTrip(rl), nullptr);
    AttackEvent order;
    order.attackers = {1, 2};
    order.targets = {7};
    auto ob = RoundTrip(order);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(static_cast<AttackEvent&>(*ob).attackers.size(), 2u);
    ARMAttackEvent arm;
    arm.records.resize(2);
    arm.automatic = 0;
    auto ab = RoundTrip(arm);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(static_cast<ARMAttackEvent&>(*ab).records.size(), 2u);
    // A list count beyond the bytes fails the read.
    ByteWriter bad;
    bad.u8(Code(EventType::LaunchAttack));
    // Announces 500 records and then ends, so the count has to be checked against the bytes that
    // remain.
    bad.u16(500);
    ByteReader br(bad.Data());
    auto la = CreateEvent(br.u8());
    la->Read(br, FormatVersion(3, 10, 0, 20));
    EXPECT_FALSE(br.ok());
    // The failed read leaves the list empty, with no half-read records that could later be
    // launched.
    EXPECT_TRUE(static_cast<LaunchAttackEvent&>(*la).records.empty());
}

TEST_F(FireTest, AnArmOnlyListMakesAnArmEventAndAnEmptyLaunch)
{
    AnnexWeapon* arm = FindAnnexWeapon(id::kSsm);
    // This makes the missile an anti-radar weapon for the test, so its records need an emitter
    // chosen first.
    arm->legalTargets = 16;
    Ship& s = Shooter();
    Ship& t = *static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(2, id::kDestroyer)));
    AttackRec a;
    a.attackerId = s.GetId();
    a.targetId = t.GetId();
    a.weaponId = id::kSsm;
    a.mountId = s.mounts.First()->GetId();
    a.weaponEntryId = s.mounts.First()->weapons[0].id;
    a.quantity = 1;
    LaunchAttackEvent launch({a, a});
    // The records are sorted out while the event is being constructed, so the list is already
    // empty before the event is handled.
    EXPECT_TRUE(launch.records.empty());
    EXPECT_FALSE(launch.HandleEvent());
    auto* e = static_cast<ARMAttackEvent*>(World().Events().FindNext(nullptr, Code(EventType::ARMAttack)));
    ASSERT_NE(e, nullptr);
    // Both records share a single ARM event, so the player chooses emitters for the whole order at
    // once.
    EXPECT_EQ(e->records.size(), 2u);
    // A dead record never reaches its attacker.
    AttackRec dead = a;
    dead.status = AttackStatus::kOutOfRange;
    // Makes the weapon an ordinary one again, so that the record can only be dropped for its
    // status.
    arm->legalTargets = 1;
    LaunchAttackEvent none({dead});
    EXPECT_TRUE(none.records.empty());
}

}  // namespace

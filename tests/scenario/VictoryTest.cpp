/*
 * Exercises the victory bookkeeping from its smallest part upwards: lists of things (unit
 * selectors and records of losses or visits), the conditions that hold such lists, the manager
 * that keeps one side's condition tree and losses, and the free functions that feed unit events to
 * them. Tests with the fixture mostly act on side 1: they set raw fields or a unit's damage, move
 * the game time, call Check or Evaluate, and then read the state. Stored forms are checked by
 * writing to a string, reading that back and writing again. Format version, build kind and
 * auto-run mode are settings shared by the process, so tests change them through scoped objects.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>

#include <filesystem>
#include <fstream>

#include "Arena/Arena.h"
#include "Arena/ProgramSettings.h"
#include "gameui/ShowScenarioResults.h"
#include "support/TempFolder.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "common/GameErrors.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryHooks.h"
#include "scenario/VictoryManager.h"
#include "scenario/VictoryThings.h"
#include "scenario/VictoryTimerEvent.h"
#include "support/HexBytes.h"
#include "support/TestUnit.h"
#include "support/UICallLog.h"
#include "support/WorldFixture.h"

namespace {
// A channel is a bit in a mask, so it can be ORed with a client's bit when both are tracked at
// once.
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

/// A unit whose damage the test sets.
class HurtUnit : public testunit::TestUnit {
public:
    HurtUnit(char letter, std::uint16_t id) : TestUnit(letter, id) {}
    std::uint32_t GetDamagePercent() override { return damage; }
    // In percent. A condition sees a new value only when it next asks the unit, so a test sets
    // this first and then calls Check or Evaluate.
    std::uint32_t damage = 0;
};

// Runs the callback on a fresh writer and returns what it wrote, so that two stored forms can be
// compared as strings or searched for a fragment.
std::string Bytes(const std::function<void(ByteWriter&)>& write)
{
    ByteWriter w;
    write(w);
    return w.Data();
}

// Fixture with three sides, where 1 and 2 are hostile to each other and side 1 is the current one.
// Tests add units and conditions to this world and read the game messages it collects.
class VictoryTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession();
        session->fileVersion = testunit::CurrentFileVersion();
        session->state = Session::kStateLoaded;  // changes are recorded on channel 0
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
        Sides().AddSide(1, "Blue");
        Sides().AddSide(2, "Red");
        Sides().AddSide(3, "Neutral");
        // Posture has a direction, so hostility needs one call each way. Side 3 gets no posture
        // here, which leaves it out of the enemy counts below.
        Sides().SetPosture(1, 2, Posture::Hostile);
        Sides().SetPosture(2, 1, Posture::Hostile);
        Sides().SetCurrentSide(1);
        // The question whether to go on after losing all units is asked once and then remembered,
        // so a question left over from an earlier test would suppress the one a later test waits
        // for.
        ResetAllUnitsLostQuestion();
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it is taken away before the fixture goes; a
        // message sent later would otherwise push into a destroyed vector.
        SetGameMessageListener(nullptr);
        testunit::UnregisterTestUnits();
        WorldFixture::TearDown();
    }
    SideManager& Sides() { return World().Sides(); }
    // Puts a unit into the world, which takes ownership; the returned reference is good as long as
    // the world keeps the unit. An empty name becomes one made from the id, such as "Unit 10". The
    // cast relies on Insert handing back the very object it was given.
    HurtUnit& AddUnit(std::uint16_t id, std::uint16_t side, char letter = 'S', std::uint16_t classId = 0,
                      const std::string& name = {})
    {
        auto u = std::make_unique<HurtUnit>(letter, id);
        u->sideId.SetRaw(side);
        u->databaseId.SetRaw(classId);
        u->name = name.empty() ? "Unit " + std::to_string(id) : name;
        return *static_cast<HurtUnit*>(World().Units().Insert(std::move(u)));
    }
    // Side 1 must exist, because the result of Find is dereferenced without a test; SetUp adds it.
    VictoryManager& Blue() { return Sides().Find(1)->victory; }
    std::vector<std::string> messages;
};

// ---- things ----

TEST(VictoryThings, EqualsIsAsymmetricAndLossesMergeByClassAndLetter)
{
    ThingManager m;
    m.Add(std::make_unique<DeadThing>(120, 'S', 2));
    m.Add(std::make_unique<DeadThing>(120, 'S', 1));
    ASSERT_EQ(m.Count(), 1u);
    // The two losses of class 120 and letter 'S' share one entry, whose count is 2 + 1 = 3. The
    // same class with letter 'P' opens a second entry.
    EXPECT_EQ(static_cast<DeadThing*>(m.First())->count.Get(), 3u);
    m.Add(std::make_unique<DeadThing>(120, 'P', 1));
    EXPECT_EQ(m.Count(), 2u);

    // The held thing decides equality. A held letter 'P' covers a new selector for class 99 with
    // letter 'P', but a held class 7 does not cover the wider letter 'P'. What a list ends up
    // holding therefore depends on the order in which things are added.
    ThingManager byLetter, byClass;
    byLetter.Add(std::make_unique<UnitTypeThing>('P'));
    byClass.Add(std::make_unique<ClassIDThing>(7, 'P'));
    EXPECT_TRUE(byLetter.ContainsEqual(ClassIDThing(99, 'P')));
    EXPECT_TRUE(byClass.ContainsEqual(ClassIDThing(7, 'P')));
    EXPECT_FALSE(byClass.ContainsEqual(UnitTypeThing('P')));
    EXPECT_FALSE(byClass.ContainsEqual(DeadThing(7, 'P', 1)));
    // Events compare by side and names only.
    EXPECT_TRUE(ViolatedThing(1, "a", "b", 0, 5).Equals(ViolatedThing(1, "a", "b", 1, 9)));
    // Side and names agree here, but the kinds differ, and things of these two kinds are never
    // merged even with the same content.
    EXPECT_FALSE(FriendlyFireVictim(1, "a", "b").Equals(ViolatedThing(1, "a", "b", 0, 0)));
}

TEST(VictoryThings, AllFlaggedAndRemoveFirstMatch)
{
    // An empty list counts as fully flagged, so a caller that needs at least one entry has to look
    // at Count as well.
    ThingManager empty;
    EXPECT_TRUE(empty.AllFlagged());
    ThingManager v;
    v.Add(std::make_unique<ViolatedThing>(3, "a", "b", 1, 0));
    EXPECT_TRUE(v.AllFlagged());
    // The fourth argument is the flag. One entry without it is enough to turn the answer for the
    // whole list.
    v.Add(std::make_unique<ViolatedThing>(3, "a", "c", 0, 0));
    EXPECT_FALSE(v.AllFlagged());

    testunit::TestUnit ship('S', 5);
    ship.databaseId.SetRaw(7);
    ThingManager m;
    m.Add(std::make_unique<ClassIDThing>(7, 'S'));
    m.Add(std::make_unique<UnitTypeThing>('S'));  // a letter selector after a class one is no duplicate
    ASSERT_EQ(m.Count(), 2u);
    // Both selectors match the ship, by class 7 and by letter 'S'. Only the first in list order
    // goes, and the one left behind keeps its id 2: removal does not renumber.
    m.RemoveFirstMatch(ship);
    ASSERT_EQ(m.Count(), 1u);
    EXPECT_EQ(m.First()->GetKind(), SomeThing::kUnitType);
    EXPECT_EQ(m.First()->GetId(), 2);
}

TEST(VictoryThings, EveryKindWritesAndReadsBackAndNamesAreCutAtTheBar)
{
    ThingManager m;
    m.Add(std::make_unique<ClassIDThing>(7, 'S'));
    m.Add(std::make_unique<SubTypeThing>("FF|G"));
    m.Add(std::make_unique<UniqueIDThing>(4, "Perry|old"));
    m.Add(std::make_unique<UnitTypeThing>('U'));
    m.Add(std::make_unique<DeadThing>(9, 'P', 3));
    m.Add(std::make_unique<ViolatedThing>(3, "Frigate", "Trawler", 1, 30));
    m.Add(std::make_unique<FriendlyFireVictim>(1, "Destroyer", "Tanker"));
    m.Add(std::make_unique<PlaceVictoryThing>(6, "Picket"));
    // Comparing a second write with the first covers the ids and each stored field of all eight
    // things without naming them, and nothing left in the reader shows that the read ended exactly
    // where the write did.
    const std::string once = Bytes([&](ByteWriter& w) { m.Write(w); });
    ByteReader r(once);
    ThingManager copy;
    ASSERT_TRUE(copy.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(Bytes([&](ByteWriter& w) { copy.Write(w); }), once);
    ASSERT_EQ(copy.Count(), 8u);

    testunit::TestUnit perry('S', 4);
    perry.name = "Perry|old";  // the unit's own name stays as it is
    // The stored name was cut to "Perry", and a match by unique id compares the unit's whole name
    // with it, so id 4 alone is not enough.
    EXPECT_FALSE(copy.AnyMatches(perry));
    perry.name = "Perry";
    EXPECT_TRUE(copy.AnyMatches(perry));
    // New ids continue above those read.
    copy.Add(std::make_unique<UnitTypeThing>('F'));
    // The eight things added above got the ids 1 to 8, so the next one is 9; restarting at 1 would
    // give two entries the same id.
    EXPECT_EQ(copy.List().Last()->GetId(), 9);
}

TEST(VictoryThings, LegacyListsGetNewIdsAndDamageFailsTheReadKeepingTheList)
{
    victory::VersionOverride old(FormatVersion(3, 6, 0, 0));
    // The legacy list has a 32-bit count and then, for each entry, a kind byte and its fields
    // without an id. The first two entries are equal on purpose.
    const std::string legacy = Bytes([](ByteWriter& w) {
        w.u32(3);
        for (int i = 0; i < 2; ++i) {
            w.u8(SomeThing::kUniqueId);
            w.u16(5);
            w.str16("Alpha");
        }
        w.u8(SomeThing::kUnitType);
        w.u32('P');
    });
    ThingManager m;
    ByteReader r(legacy);
    ASSERT_TRUE(m.ReadLegacy(r)) << r.Error();
    // Three entries were stored, but the second "Alpha" equals the first and is dropped. The ids 1
    // and 2 are given out to those that stay, without a gap for the dropped one.
    ASSERT_EQ(m.Count(), 2u);
    EXPECT_EQ(m.First()->GetId(), 1);
    EXPECT_EQ(ThingManager::Next(m.First())->GetId(), 2);

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each case breaks a list in one place: a kind that does not exist, a count far larger than
    // the bytes can hold, or a name that announces more than the two bytes that follow.
    const Case cases[] = {
        {"kind 9", Bytes([](ByteWriter& w) { w.u32(1); w.u8(9); w.u32(0); }), "kind 9"},
        {"kind 0", Bytes([](ByteWriter& w) { w.u32(1); w.u8(0); w.u32(0); }), "kind 0"},
        {"count beyond the bytes", Bytes([](ByteWriter& w) { w.u32(0x40000000); w.u8(4); }), ""},
        {"truncated name", Bytes([](ByteWriter& w) { w.u32(1); w.u8(3); w.u16(5); w.u16(40); w.bytes("ab", 2); }), ""},
    };
    for (const Case& c : cases) {
        ByteReader bad(c.bytes);
        EXPECT_FALSE(m.ReadLegacy(bad)) << c.what;
        EXPECT_FALSE(bad.ok()) << c.what;
        EXPECT_NE(bad.Error().find(c.reason), std::string::npos) << c.what << ": " << bad.Error();
        // A failed read must not touch what was held before, here the two entries from the good
        // read above.
        EXPECT_EQ(m.Count(), 2u) << c.what;
    }
    // The current form refuses an unknown kind as well.
    victory::VersionOverride current(FormatVersion(3, 10, 0, 28));
    // In the current form the count has 16 bits instead of 32, and each entry carries an id
    // besides its kind.
    const std::string badKind = Bytes([](ByteWriter& w) { w.u16(1); w.u8(12); w.u16(1); w.u32(0); });
    ByteReader cr(badKind);
    EXPECT_FALSE(m.Read(cr));
    EXPECT_EQ(m.Count(), 2u);
}

// Lists that hold a record of every unit are searched by unit id: whatever was added, merged, taken
// out, read or changed behind the manager's back, a find gives what a walk in list order gives.
TEST(VictoryThings, FindsByUnitIdGiveWhatAWalkInListOrderGives)
{
    // Sixteen units: ids 1 to 8, each under two names. Units sharing an id make sure that a find
    // by id still compares the name.
    std::vector<std::unique_ptr<testunit::TestUnit>> units;
    for (std::uint16_t id = 1; id <= 8; ++id)
        for (const char* name : {"Alpha", "Bravo"}) {
            units.push_back(std::make_unique<testunit::TestUnit>('S', id));
            units.back()->name = name;
        }
    // The reference answer: the first entry in list order that matches the unit, found without any
    // index.
    auto walked = [](const ThingManager& m, Unit& u) -> SomeThing* {
        for (SomeThing* t = m.First(); t; t = ThingManager::Next(t))
            if (t->Matches(u)) return t;
        return nullptr;
    };
    // The held thing is asked, not the new one, because Equals depends on which side it is called
    // on.
    auto firstEqual = [](const ThingManager& m, const SomeThing& n) -> SomeThing* {
        for (SomeThing* t = m.First(); t; t = ThingManager::Next(t))
            if (t->Equals(n)) return t;
        return nullptr;
    };
    // A fixed seed makes the sequence the same on each run, so the step number in a failure
    // message can be reached again.
    std::mt19937 draw(4404);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(draw() % n); };
    ThingManager m;
    int indexedFinds = 0;
    for (int step = 0; step < 3000; ++step) {
        testunit::TestUnit& u = *units[pick(units.size())];
        // Of 100 draws, 40 add, 20 remove the first match, 10 release an entry, 8 remove by id, 4
        // insert past the manager, 2 write and read back, 1 copies, and 1 empties a list of more
        // than 40 entries. The other 14 change nothing and only run the comparison.
        const std::uint32_t op = pick(100);
        if (op < 40) {
            std::unique_ptr<SomeThing> t;
            if (op < 20) t = std::make_unique<PlaceVictoryThing>(u.GetId(), u.name);
            else if (op < 37) t = std::make_unique<UniqueIDThing>(u.GetId(), u.name);
            else t = std::make_unique<UnitTypeThing>(op == 37 ? 'S' : 'P');  // a walked kind now and then
            // Looked up before Add, which takes the thing over and leaves t empty. An equal entry
            // means the new one is absorbed and the count stays; otherwise it grows by one.
            SomeThing* equal = firstEqual(m, *t);
            const std::uint32_t before = m.Count();
            m.Add(std::move(t));
            EXPECT_EQ(m.Count(), before + (equal ? 0u : 1u)) << "step " << step;
        } else if (op < 60) {
            SomeThing* expected = walked(m, u);
            const std::uint32_t before = m.Count();
            m.RemoveFirstMatch(u);
            EXPECT_EQ(m.Count(), before - (expected ? 1u : 0u)) << "step " << step;
        } else if (op < 70) {
            if (SomeThing* t = m.FindMatch(u)) {
                // Release gives up ownership, so the entry is destroyed with this variable unless
                // it is added again, which happens about half the time.
                auto out = m.Release(t);  // as deny moves a record between its lists
                ASSERT_EQ(out.get(), t);
                if (pick(2)) m.Add(std::move(out));
            }
        } else if (op < 78) {
            // Ids run from 1 to one past the highest, so a removal that finds nothing is tried
            // too; an empty list gives id 1. Going through as_const only reads the list, whereas
            // the mutable List() is the door for changes the manager does not see.
            m.RemoveById(static_cast<std::uint16_t>(1 + pick(std::as_const(m).List().HighestId() + 1u)));
        } else if (op < 82) {
            // Changed behind the manager's back: an equal id behind the first, in the list's own order.
            if (SomeThing* first = m.First()) {
                auto twin = std::make_unique<UniqueIDThing>(u.GetId(), u.name);
                twin->SetId(first->GetId());
                // Inserting straight into the list skips the test for an equal entry, so the list
                // can now hold two entries that Add would have kept as one, and two with the same
                // id.
                m.List().Insert(std::move(twin));
            }
        } else if (op < 84) {
            const std::string bytes = Bytes([&](ByteWriter& w) { m.Write(w); });
            ByteReader r(bytes);
            ThingManager read;
            ASSERT_TRUE(read.Read(r)) << r.Error();
            m.TakeAll(read);
        } else if (op < 85) {
            ThingManager copy;
            copy.CopyFrom(m);
            m.TakeAll(copy);
        } else if (op < 86 && m.Count() > 40) {
            while (m.First()) m.RemoveById(m.First()->GetId());
        }
        // All sixteen units are compared after each step, by pointer and not just by presence:
        // with several matching entries the find must return the earliest one.
        for (auto& each : units) {
            SomeThing* expected = walked(m, *each);
            ASSERT_EQ(m.FindMatch(*each), expected) << "step " << step << ", unit " << each->GetId() << " " << each->name;
            ASSERT_EQ(m.AnyMatches(*each), expected != nullptr);
            indexedFinds += expected != nullptr;
        }
    }
    // Guards against a run that proves little because the lists were nearly always empty: of 3000
    // x 16 = 48000 finds, more than 1000 must have had an entry to return.
    EXPECT_GT(indexedFinds, 1000);
}

TEST_F(VictoryTest, ALossCountChangeIsRecordedAndPlayedBothWays)
{
    ThingManager m;
    // Tracking starts before the first Add, so that the add itself lands in the first record and
    // the copy can be built from records alone.
    m.ResetTracking(kReplay);
    m.Add(std::make_unique<DeadThing>(7, 'S', 1));
    ByteWriter first;
    m.Record(first);

    ThingManager copy;
    copy.ResetTracking(kReplay);
    ByteReader r1(first.Data());
    // The list's Playback returns 0 on success, while the manager's, used further down, returns
    // true. The two results must not be tested the same way.
    ASSERT_EQ(copy.Playback(r1, true), 0) << r1.Error();
    ASSERT_EQ(copy.Count(), 1u);

    // The loss merges into the held entry, 1 + 4 = 5, so the second record describes a changed
    // count and not a new thing.
    m.Add(std::make_unique<DeadThing>(7, 'S', 4));
    ByteWriter second;
    m.Record(second);
    ByteReader r2(second.Data());
    ASSERT_EQ(copy.Playback(r2, true), 0) << r2.Error();
    EXPECT_EQ(static_cast<DeadThing*>(copy.First())->count.Get(), 5u);
    // The same bytes need a new reader because r2 has already moved through them. Played backwards
    // they bring the count from 5 to 1, so one record serves both directions.
    ByteReader back(second.Data());
    ASSERT_EQ(copy.Playback(back, false), 0);
    EXPECT_EQ(static_cast<DeadThing*>(copy.First())->count.Get(), 1u);
}

// ---- conditions ----

TEST_F(VictoryTest, CompositeNeedsItsRequiredCountOfChildren)
{
    // Each row holds the required count, how many of the three children are met, and the expected
    // state. A required count of 0 is met even with no child met.
    for (const auto& [required, met, expected] : {std::tuple{1, 1, 1}, {3, 2, 0}, {3, 3, 1}, {0, 0, 1}}) {
        VictoryConditionComposite c;
        c.required.SetRaw(static_cast<std::uint16_t>(required));
        for (int i = 0; i < 3; ++i) {
            auto child = std::make_unique<VictoryConditionDamage>();
            child->number.SetRaw(5);
            child->state.SetRaw(i < met ? 1 : 0);
            c.AddChild(std::move(child));
        }
        // Evaluating without a unit must leave the children's states as they were set above, since
        // the expected results rest on them.
        c.Evaluate(nullptr, 1);
        EXPECT_EQ(c.state.Get(), expected) << required << " of 3 with " << met << " met";
    }
}

TEST_F(VictoryTest, DamageCountsEachEnemyUnitOnceAtItsPercent)
{
    VictoryConditionDamage d;
    d.number.SetRaw(2);
    d.percent.SetRaw(50);
    d.AddThing(std::make_unique<UnitTypeThing>('S'));
    HurtUnit& first = AddUnit(10, 2);
    HurtUnit& second = AddUnit(11, 2);
    HurtUnit& own = AddUnit(12, 1);
    first.damage = 60;
    d.Evaluate(&first, 1);
    // The second call for the same unit at 60 % must not count it again: the number stays at 1 of
    // the 2 needed.
    d.Evaluate(&first, 1);
    EXPECT_EQ(d.countedNumber.Get(), 1);
    EXPECT_EQ(d.state.Get(), 0);
    own.damage = 100;
    d.Evaluate(&own, 1);  // not an enemy
    // The limit includes its own value: 49 is below the 50 percent set above and does not count,
    // while 50 does and brings the number to 2, which meets the condition.
    second.damage = 49;
    d.Evaluate(&second, 1);
    EXPECT_EQ(d.state.Get(), 0);
    second.damage = 50;
    d.Evaluate(&second, 1);
    EXPECT_EQ(d.countedNumber.Get(), 2);
    EXPECT_EQ(d.state.Get(), 1);

    // Side 0 is reported and evaluates nothing.
    VictoryConditionDamage zero;
    zero.AddThing(std::make_unique<UnitTypeThing>('S'));
    messages.clear();
    zero.Evaluate(&first, 0);
    EXPECT_EQ(zero.countedNumber.Get(), 0);
    EXPECT_FALSE(messages.empty());
}

TEST_F(VictoryTest, LossReportsAddTheirCountAndProtectFails)
{
    VictoryConditionDamage d;
    d.number.SetRaw(3);
    d.AddThing(std::make_unique<ClassIDThing>(40, 'P'));
    // Class, letter and count are followed by the side that owns the condition and the side that
    // lost the units. One report of 3 reaches the required 3 at once.
    d.ReportLoss(40, 'P', 3, 1, 2);
    EXPECT_EQ(d.countedNumber.Get(), 3);
    EXPECT_EQ(d.state.Get(), 1);
    EXPECT_EQ(d.counted.Count(), 0u);  // reported losses are not listed

    // A protect condition starts out met and can only be lost. Side 2's loss leaves it alone; the
    // 2 units lost by its own side reach its number and turn the state to 0.
    VictoryConditionProtect p;
    EXPECT_EQ(p.state.Get(), 1);
    p.number.SetRaw(2);
    p.AddThing(std::make_unique<UnitTypeThing>('P'));
    p.ReportLoss(40, 'P', 1, 1, 2);  // the enemy's loss
    EXPECT_EQ(p.state.Get(), 1);
    p.ReportLoss(40, 'P', 2, 1, 1);
    EXPECT_EQ(p.state.Get(), 0);
}

TEST_F(VictoryTest, ConditionRecordsByVersionAndBadKindsFailTheRead)
{
    auto root = std::make_unique<VictoryConditionComposite>();
    auto d = std::make_unique<VictoryConditionDamage>();
    d->expectedState.SetRaw(1);
    d->number.SetRaw(2);
    d->AddThing(std::make_unique<UnitTypeThing>('S'));
    root->AddChild(std::move(d));
    auto deny = std::make_unique<VictoryConditionDeny>();
    // Left at 0, the state would be read back as 1, and the second write below would differ from
    // the first.
    deny->state.SetRaw(1);  // as a read gives it
    root->AddChild(std::move(deny));
    const std::string bytes = Bytes([&](ByteWriter& w) { VictoryCondition::WriteTree(root.get(), w); });
    {
        ByteReader r(bytes);
        bool ok = false;
        auto back = VictoryCondition::ReadTree(r, ok);
        ASSERT_TRUE(ok && back) << r.Error();
        EXPECT_EQ(Bytes([&](ByteWriter& w) { VictoryCondition::WriteTree(back.get(), w); }), bytes);
        EXPECT_EQ(back->GetFirstChild()->expectedState.Get(), 1);
        // A deny condition that has not failed reads as met.
        EXPECT_EQ(static_cast<VictoryCondition*>(back->GetFirstChild()->Next())->state.Get(), 1);
    }
    {
        // 3.7.1.0 has no expected-state byte: the same bytes no longer fit.
        victory::VersionOverride old(FormatVersion(3, 7, 1, 0));
        ByteReader r(bytes);
        bool ok = false;
        auto back = VictoryCondition::ReadTree(r, ok);
        // Without that byte the fields after it shift by one, so the read may run into nonsense or
        // stop in the wrong place. Either outcome is accepted; a clean read to the end is not.
        EXPECT_TRUE(!ok || r.Left() != 0);
    }
    for (std::uint8_t kind : {1, 2, 8, 200}) {
        std::string bad = bytes;
        // The first byte of a stored tree is the kind of its root.
        bad[0] = static_cast<char>(kind);
        ByteReader r(bad);
        // Starts as true so that the check below proves ReadTree cleared it.
        bool ok = true;
        EXPECT_EQ(VictoryCondition::ReadTree(r, ok), nullptr);
        EXPECT_FALSE(ok);
        EXPECT_NE(r.Error().find(std::to_string(kind)), std::string::npos) << r.Error();
    }
    // A bad child kind fails the whole tree.
    std::string badChild = bytes;
    // The offset follows the layout of the composite's record: a field added before the children
    // moves the child's kind byte, and this index has to move with it.
    badChild[1 + 4 + 4] = 9;  // root kind, id, state, expected, required, count, then the child's kind
    ByteReader r(badChild);
    bool ok = true;
    EXPECT_EQ(VictoryCondition::ReadTree(r, ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST_F(VictoryTest, LegacyTreesMakeGroupsThatNeedEveryMember)
{
    victory::VersionOverride old(FormatVersion(3, 6, 0, 0));
    const std::string bytes = Bytes([](ByteWriter& w) {
        // Two members of one group, told apart by the hostile byte, followed by a single 0 that
        // ends the group.
        for (std::uint8_t hostile : {1, 0}) {
            w.u8(1);
            w.u16(1);
            w.u16(100);
            w.u16(0);
            w.u8(hostile ? 0 : 1);
            w.u8(hostile);
            w.u32(0);
            w.u32(0);
        }
        w.u8(0);
    });
    ByteReader r(bytes);
    // The number of groups is passed in, because these bytes begin directly with the first member.
    auto root = VictoryCondition::ReadLegacyTree(r, 1);
    ASSERT_NE(root, nullptr) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    VictoryCondition* group = root->GetFirstChild();
    ASSERT_NE(group, nullptr);
    // A group gets its required number from its members, two here, so that all of them must be
    // met. The hostile member has become a damage condition and the other a protect one, in stored
    // order.
    EXPECT_EQ(group->GetNumber(), 2);
    VictoryCondition* first = group->GetFirstChild();
    EXPECT_EQ(first->GetKind(), VictoryCondition::kDamage);
    EXPECT_EQ(static_cast<VictoryCondition*>(first->Next())->GetKind(), VictoryCondition::kProtect);
}

// ---- the manager ----

TEST_F(VictoryTest, TheRootMustHoldHalfAnHourBeforeTheAnnouncement)
{
    UICallLog calls;
    auto root = std::make_unique<VictoryConditionDamage>();
    // The state is set directly, and the condition has no things to count, so checks without a
    // unit only run the timing.
    root->state.SetRaw(1);
    Blue().SetRoot(std::move(root));
    World().SetGameTime(61);
    Blue().Check(nullptr);
    EXPECT_EQ(Blue().VictoryTime(), 61u);
    // 1861 - 61 is exactly 1800 seconds, which is not enough yet. The start time must stay at 61
    // through this check.
    World().SetGameTime(1861);
    Blue().Check(nullptr);
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 0u);
    // Unmet once: the wait starts again.
    Blue().Root()->state.SetRaw(0);
    World().SetGameTime(1891);
    Blue().Check(nullptr);
    // 0 means that no wait is running, both here after the state was lost and below after the
    // announcement.
    EXPECT_EQ(Blue().VictoryTime(), 0u);
    Blue().Root()->state.SetRaw(1);
    World().SetGameTime(1921);
    Blue().Check(nullptr);
    EXPECT_EQ(Blue().VictoryTime(), 1921u);
    // 3781 - 1921 = 1860 seconds, past the 1800 of the wait, and counted from the second start:
    // the first, broken wait adds nothing.
    World().SetGameTime(3781);
    Blue().Check(nullptr);
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 1u);
    EXPECT_EQ(Blue().VictoryTime(), 0u);
    bool sound = false;
    for (const auto& c : calls.Calls()) sound |= c.call == UICall::Sound && c.value == 0x60003;
    EXPECT_TRUE(sound);

    // Continuing mutes the side and stops the periodic check.
    World().Events().Schedule(new VictoryTimerEvent(3841), false);
    auto timers = [this] {
        int n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::VictoryTimer)); e;
             e = World().Events().FindNext(e, Code(EventType::VictoryTimer)))
            ++n;
        return n;
    };
    // The answer is measured against the number of timers before it, so the test does not depend
    // on what else is in the event queue.
    const int before = timers();
    VictoryAnswer(1, true);
    EXPECT_TRUE(Blue().Announced());
    EXPECT_EQ(timers(), before - 1);
    // From 9000 to 11000 are 2000 seconds, enough for another announcement if the side were not
    // muted; the window count stays at 1.
    World().SetGameTime(9000);
    Blue().Check(nullptr);
    World().SetGameTime(11000);
    Blue().Check(nullptr);
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 1u);
}

TEST_F(VictoryTest, TheServerAnnouncesNothingAndAClientOnlyTimesAndAnnounces)
{
    // The build is a global setting. The destructor puts it back to Game however the test ends, so
    // later tests do not run as a client or a server.
    struct Restore {
        ~Restore() { victory::SetBuild(victory::Build::Game); }
    } restore;
    UICallLog calls;
    auto d = std::make_unique<VictoryConditionDamage>();
    d->number.SetRaw(1);
    d->AddThing(std::make_unique<UnitTypeThing>('S'));
    Blue().SetRoot(std::move(d));
    HurtUnit& enemy = AddUnit(80, 2);
    enemy.damage = 100;
    // The same check with the same destroyed enemy is made twice: as a client it leaves the
    // condition unmet, as a server it meets it.
    victory::SetBuild(victory::Build::Client);
    Blue().Check(&enemy);
    EXPECT_FALSE(Blue().IsMet());  // its server evaluates
    victory::SetBuild(victory::Build::Server);
    Blue().Check(&enemy);
    EXPECT_TRUE(Blue().IsMet());
    World().SetGameTime(61);
    Blue().Check(nullptr);
    // 1860 seconds have passed, which is long enough to announce in a game, yet the server opens
    // no window and has no wait running afterwards.
    World().SetGameTime(1921);
    Blue().Check(nullptr);
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 0u);
    EXPECT_EQ(Blue().VictoryTime(), 0u);
    // The condition is still met from the server's check. The client starts its own wait at 1981
    // and announces at 3841, again 1860 seconds later.
    victory::SetBuild(victory::Build::Client);
    World().SetGameTime(1981);
    Blue().Check(nullptr);
    World().SetGameTime(3841);
    Blue().Check(nullptr);
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 1u);
}

TEST_F(VictoryTest, LossesViolationsAndFriendlyFire)
{
    Blue().AddLoss(12, 'S', 1);
    Blue().AddLoss(12, 'S', 1);
    // The letter 'W' sends a loss to the weapon list, so the unit list keeps its single entry with
    // 1 + 1 = 2.
    Blue().AddLoss(30, 'W', 4);
    ASSERT_EQ(Blue().UnitLosses().Count(), 1u);
    EXPECT_EQ(static_cast<DeadThing*>(Blue().UnitLosses().First())->count.Get(), 2u);
    EXPECT_EQ(Blue().WeaponLosses().Count(), 1u);

    HurtUnit& trawler = AddUnit(20, 3, 'S', 0, "Trawler");
    AddUnit(21, 1, 'S', 0, "Frigate");
    // The second argument is the firer's id. With 0 there is nobody to name and no friendly fire
    // is recorded; unit 21 exists, so the next call is.
    Blue().RecordFriendlyFire(&trawler, 0, 1);
    EXPECT_EQ(Blue().FriendlyFire().Count(), 0u);
    Blue().RecordFriendlyFire(&trawler, 21, 1);
    EXPECT_EQ(Blue().FriendlyFire().Count(), 1u);
    // A violation without a firer's id is kept, unlike friendly fire, and gets a fixed name in
    // place of the firer's.
    Blue().RecordViolation(&trawler, 3, 1, 0, 0);
    ASSERT_EQ(Blue().Violations().Count(), 1u);
    EXPECT_EQ(static_cast<ViolatedThing*>(Blue().Violations().First())->firerName, "Unknown Violating Unit");
    Blue().RecordViolation(&trawler, 0, 1, 0, 21);  // side 0: reported, nothing kept
    Blue().RecordViolation(nullptr, 3, 1, 0, 21);
    EXPECT_EQ(Blue().Violations().Count(), 1u);

    // A destroyed own unit is a loss; a damaged one is not.
    HurtUnit& ship = AddUnit(22, 1, 'S', 12);
    ship.damage = 40;
    Blue().Check(&ship);
    EXPECT_EQ(static_cast<DeadThing*>(Blue().UnitLosses().First())->count.Get(), 2u);
    ship.damage = 100;
    Blue().Check(&ship);
    EXPECT_EQ(static_cast<DeadThing*>(Blue().UnitLosses().First())->count.Get(), 3u);
}

TEST_F(VictoryTest, ManagerRecordsInBothFormsAndADamagedOneKeepsWhatWasHeld)
{
    auto root = std::make_unique<VictoryConditionOnStation>();
    root->AddThing(std::make_unique<UnitTypeThing>('S'));
    root->area = Q7Rect(10, -10, -10, 10);
    Blue().SetRoot(std::move(root));
    Blue().AddLoss(3, 'P', 2);
    const std::string bytes = Bytes([&](ByteWriter& w) { Blue().Write(w); });
    VictoryManager copy;
    ByteReader r(bytes);
    ASSERT_TRUE(copy.Read(r)) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(copy.SideId(), 1);
    EXPECT_EQ(Bytes([&](ByteWriter& w) { copy.Write(w); }), bytes);

    // Cuts after the first byte, in the middle and just before the last byte, so the read fails at
    // an early, a middle and a late stage. Each time the manager must keep its tree and its loss
    // list.
    for (std::size_t cut : {std::size_t(1), bytes.size() / 2, bytes.size() - 1}) {
        ByteReader shortR(std::string_view(bytes).substr(0, cut));
        EXPECT_FALSE(Blue().Read(shortR)) << cut;
        EXPECT_NE(Blue().Root(), nullptr);
        EXPECT_EQ(Blue().UnitLosses().Count(), 1u);
    }

    // Legacy with no groups: no root.
    victory::VersionOverride old(FormatVersion(3, 6, 0, 0));
    // A group count of 0, side 2 and four empty lists. The copy still has the tree and side from
    // the read above, so a missing root shows that the old one was replaced.
    const std::string legacy = Bytes([](ByteWriter& w) {
        w.u8(0);
        w.u16(2);
        for (int i = 0; i < 4; ++i) w.u32(0);
    });
    ByteReader lr(legacy);
    ASSERT_TRUE(copy.Read(lr)) << lr.Error();
    EXPECT_EQ(copy.Root(), nullptr);
    EXPECT_EQ(copy.SideId(), 2);

    // An old deny record stored with state 0 and not failed reads as met, as a current one does, so
    // saving and loading it again keeps its state.
    const std::string oldDeny = Bytes([](ByteWriter& w) {
        w.u8(0);  // state
        Q7Rect(10, -10, -10, 10).Write(w);
        w.u32(0);
        w.u32(600);
        w.u32(0);
        w.u16(1);
        w.u8(1);  // hostile: deny
        w.u8(1);
        w.u8(0);  // not failed
        w.u8(0);
        for (int i = 0; i < 4; ++i) w.u32(0);
    });
    VictoryConditionDeny deny;
    ByteReader dr(oldDeny);
    ASSERT_TRUE(deny.ReadLegacy(dr)) << dr.Error();
    EXPECT_EQ(deny.state.Get(), 1);
}

TEST_F(VictoryTest, ChangeRecordsPlayForwardAndBack)
{
    auto root = std::make_unique<VictoryConditionDamage>();
    root->number.SetRaw(1);
    root->AddThing(std::make_unique<UnitTypeThing>('S'));
    Blue().SetRoot(std::move(root));
    const std::string whole = Bytes([&](ByteWriter& w) { Blue().Write(w); });
    VictoryManager copy;
    ByteReader r(whole);
    ASSERT_TRUE(copy.Read(r));
    // Tracking starts only after the copy was read, so both managers hold the same state when the
    // first change is recorded.
    Blue().SetChangeTracking(kReplay);
    copy.SetChangeTracking(kReplay);
    ByteWriter drop;
    // Takes away whatever is already marked as changed, so that the record made below holds just
    // the check and the loss that follow.
    Blue().Record(drop);

    HurtUnit& enemy = AddUnit(30, 2);
    enemy.damage = 100;
    Blue().Check(&enemy);
    Blue().AddLoss(5, 'W', 1);
    ASSERT_TRUE(Blue().IsMet());
    const std::string changes = Bytes([&](ByteWriter& w) { Blue().Record(w); });
    ByteReader f(changes);
    ASSERT_TRUE(copy.Playback(f, true)) << f.Error();
    EXPECT_TRUE(copy.IsMet());
    EXPECT_EQ(copy.WeaponLosses().Count(), 1u);
    // Playing the changes must not add the selector a second time: the copy already had it from
    // the full read.
    EXPECT_EQ(copy.Root()->GetThings()->Count(), 1u);
    // Undoing uses the very bytes that were played forward, through a new reader that starts at
    // their beginning.
    ByteReader b(changes);
    ASSERT_TRUE(copy.Playback(b, false)) << b.Error();
    EXPECT_FALSE(copy.IsMet());
    EXPECT_EQ(copy.WeaponLosses().Count(), 0u);
}

// The per-client write: what a client never had goes whole, a change goes as its members, and a write
// right after carries nothing but empty bitmaps; the replay channel's marks are left alone.
TEST_F(VictoryTest, ClientWritesSendNewPartsWholeThenOnlyTheirChanges)
{
    constexpr std::uint32_t kClient = 0x2;
    auto root = std::make_unique<VictoryConditionDamage>();
    root->number.SetRaw(2);
    root->percent.SetRaw(50);
    root->AddThing(std::make_unique<UnitTypeThing>('S'));
    Blue().SetRoot(std::move(root));
    // Both channels are tracked together, so the test can show that writing for the client does
    // not clear the marks meant for the replay.
    Blue().SetChangeTracking(kReplay | kClient);
    // The first write uses up what is new at this point. Its bytes are the form of a write with no
    // changes, to which later quiet writes are compared.
    const std::string quiet = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    EXPECT_EQ(Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); }), quiet) << "nothing new twice";

    // A first loss: the unit-loss list sends the new thing whole with its id, 'N', kind and record.
    Blue().AddLoss(120, 'S', 2);
    const std::string loss = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    const std::string record = Bytes([&](ByteWriter& w) {
        w.u8(SomeThing::kDead);
        Blue().UnitLosses().First()->Write(w);
    });
    const std::uint16_t id = Blue().UnitLosses().First()->GetId();
    // The id is stored in two bytes with the low one first; building it as one char and a zero
    // works because the id here is below 256.
    EXPECT_NE(loss.find(std::string{static_cast<char>(id), '\0', 'N'} + record), std::string::npos) << HexBytes(loss);
    EXPECT_EQ(Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); }), quiet);

    // The same class lost again merges: a change of the held thing ('C') carrying the count 3.
    Blue().AddLoss(120, 'S', 1);
    const std::string merged = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    EXPECT_NE(merged.find(std::string{static_cast<char>(id), '\0', 'C'}), std::string::npos) << HexBytes(merged);
    EXPECT_NE(merged.find(Bytes([](ByteWriter& w) { w.u32(3); })), std::string::npos) << HexBytes(merged);
    EXPECT_EQ(merged.find(record), std::string::npos) << "not whole again";

    // The tree bound before the client joined is new to it: its first change sends it whole ('N' and
    // the tree); the second enemy ship at 60 % meets it: 'C', the state and the counted number.
    HurtUnit& first = AddUnit(30, 2);
    first.damage = 60;
    Blue().Check(&first);
    // Written after the check, so this tree already has the first ship counted, as has the one
    // sent to the client.
    const std::string whole = Bytes([&](ByteWriter& w) { VictoryCondition::WriteTree(Blue().Root(), w); });
    const std::string sent = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    EXPECT_NE(sent.find(std::string{'N'} + whole), std::string::npos) << HexBytes(sent);
    HurtUnit& second = AddUnit(31, 2);
    second.damage = 60;
    Blue().Check(&second);
    ASSERT_TRUE(Blue().IsMet());
    const std::string met = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    EXPECT_NE(met.find('C'), std::string::npos) << HexBytes(met);
    EXPECT_EQ(met.find(whole), std::string::npos) << "not whole again";
    EXPECT_NE(met.find(Bytes([](ByteWriter& w) { w.u16(2); })), std::string::npos) << "two counted";
    EXPECT_EQ(Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); }), quiet);

    // The replay channel still holds every change for its frame.
    EXPECT_TRUE(Blue().Tracker().IsChanged(kReplay));
    EXPECT_FALSE(Blue().Tracker().IsChanged(kClient));

    // A new tree goes whole to the client.
    auto other = std::make_unique<VictoryConditionProtect>();
    other->AddThing(std::make_unique<UnitTypeThing>('U'));
    Blue().SetRoot(std::move(other));
    const std::string tree = Bytes([&](ByteWriter& w) { VictoryCondition::WriteTree(Blue().Root(), w); });
    const std::string fresh = Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); });
    EXPECT_NE(fresh.find(std::string{'N'} + tree), std::string::npos) << HexBytes(fresh);
    EXPECT_EQ(Bytes([&](ByteWriter& w) { Blue().WriteClientChanges(w, kClient); }), quiet);
}

// ---- unit events ----

TEST_F(VictoryTest, BulkLossesReachTheTreesAndTheLosingSide)
{
    auto root = std::make_unique<VictoryConditionDamage>();
    root->number.SetRaw(3);
    root->AddThing(std::make_unique<ClassIDThing>(40, 'P'));
    Blue().SetRoot(std::move(root));
    // The arguments are class, losing side, letter and count. A count of 0 must leave no entry
    // behind, not even one with nothing in it.
    CheckVictoryConditions2(40, 2, 'P', 0);
    EXPECT_EQ(Sides().Find(2)->victory.UnitLosses().Count(), 0u);
    CheckVictoryConditions2(40, 2, 'P', 3);
    // One call does two things: it reports the loss to side 1's tree, which needs 3, and enters it
    // in the list of side 2, which lost the units.
    EXPECT_TRUE(Blue().IsMet());
    ASSERT_EQ(Sides().Find(2)->victory.UnitLosses().Count(), 1u);
    EXPECT_EQ(Blue().UnitLosses().Count(), 0u);

    // From here there is no session. The count is looked at before the session, so 0 stays silent
    // while 1 gives a message, and GetVictoryManager returns null, which callers must expect.
    session.reset();
    SetCurrentSession(nullptr);
    messages.clear();
    CheckVictoryConditions2(40, 2, 'P', 0);  // count 0: nothing, not even a message
    EXPECT_TRUE(messages.empty());
    CheckVictoryConditions2(40, 2, 'P', 1);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(GetVictoryManager(1), nullptr);
}

TEST_F(VictoryTest, AllUnitsLostIsAskedOnceEvenWhenTheyAreOnlyFlagged)
{
    UICallLog calls;
    HurtUnit& last = AddUnit(40, 1);
    AddUnit(41, 2);
    CheckVictoryConditions(static_cast<Unit*>(nullptr));
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 0u);
    // The unit stays in the world's list and is only flagged as removed; a test for an empty list
    // would miss that the side has nothing left.
    last.SetFlags(Unit::kFlagRemoved);
    CheckVictoryConditions(static_cast<Unit*>(nullptr));
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 1u);
    CheckVictoryConditions(static_cast<Unit*>(nullptr));
    EXPECT_EQ(calls.Count(UICall::StaffWindow), 1u);
    // Answering with 0 in place of a side belongs to this question and opens the side window,
    // whereas a side's number, as used above, mutes that side.
    VictoryAnswer(0, true);
    EXPECT_EQ(calls.Count(UICall::SideWindowOpen), 1u);
}

// ---- area ----

TEST_F(VictoryTest, OnStationRelativeCountsAUnitThatStayedItsTime)
{
    auto station = std::make_unique<VictoryConditionOnStation>();
    station->number.SetRaw(1);
    // With absolute off, the 600 seconds are counted for each unit from its own entry into the
    // area.
    station->absolute.SetRaw(0);
    station->deltaTime.SetRaw(600);
    station->area = Q7Rect(1000, -1000, -1000, 1000);
    station->AddThing(std::make_unique<UnitTypeThing>('S'));
    Blue().SetRoot(std::move(station));
    HurtUnit& picket = AddUnit(50, 1);
    picket.location = LatLonPoint(1000, 1000);  // on the corner: inside
    picket.mapPointStale.SetRaw(1);
    HurtUnit& raider = AddUnit(51, 2);
    raider.mapPointStale.SetRaw(1);
    // Checks once a minute from 61 to 601. The last one finds the unit 601 - 61 = 540 seconds on
    // station, still short of 600.
    for (std::uint32_t t = 61; t < 661; t += 60) {
        World().SetGameTime(t);
        Blue().Check(nullptr);
        EXPECT_FALSE(Blue().IsMet()) << t;
    }
    EXPECT_EQ(picket.mapPointStale.Get(), 0) << "an area check brings a moved unit's map point up to date";
    EXPECT_EQ(raider.mapPointStale.Get(), 1) << "an enemy is none of an on-station check's business";
    auto* area = static_cast<VictoryConditionArea*>(Blue().Root());
    ASSERT_EQ(area->first.Count(), 1u);
    // The entry time is that of the first check that found the unit inside, and the checks after
    // it must not move it forward.
    EXPECT_EQ(static_cast<PlaceVictoryThing*>(area->first.First())->entryTime.Get(), 61u);
    // 661 - 61 = 600 seconds: reaching the time exactly is enough.
    World().SetGameTime(661);
    Blue().Check(nullptr);
    EXPECT_TRUE(Blue().IsMet());
    EXPECT_EQ(area->done.Get(), 1);
    // Damage events leave area conditions alone.
    picket.damage = 100;
    area->Evaluate(&picket, 1);
    EXPECT_EQ(area->counted.Count(), 1u);
}

TEST_F(VictoryTest, DenyFailsOnTheSecondIntruder)
{
    auto deny = std::make_unique<VictoryConditionDeny>();
    deny->number.SetRaw(2);
    deny->startTime.SetRaw(60);
    deny->area = Q7Rect(1000, -1000, -1000, 1000);
    deny->AddThing(std::make_unique<UnitTypeThing>('U'));
    {
        const std::string bytes = Bytes([&](ByteWriter& w) { deny->Write(w); });
        ByteReader r(bytes);
        deny->Read(r);
    }
    EXPECT_EQ(deny->state.Get(), 1);
    Blue().SetRoot(std::move(deny));
    HurtUnit& sub1 = AddUnit(60, 2, 'U');
    sub1.location = LatLonPoint(0, 0);
    sub1.mapPointStale.SetRaw(1);
    AddUnit(62, 1, 'U').location = LatLonPoint(0, 0);  // not hostile
    // The first submarine is counted but is only 1 of the 2 needed, so the condition still holds.
    World().SetGameTime(120);
    Blue().Check(nullptr);
    EXPECT_EQ(sub1.mapPointStale.Get(), 0);
    auto* area = static_cast<VictoryConditionArea*>(Blue().Root());
    EXPECT_TRUE(Blue().IsMet());
    EXPECT_EQ(area->counted.Count(), 1u);
    // The second submarine brings the count to 2 at the next check, which fails the condition for
    // its side.
    AddUnit(61, 2, 'U').location = LatLonPoint(0, 0);
    World().SetGameTime(180);
    Blue().Check(nullptr);
    EXPECT_FALSE(Blue().IsMet());
    EXPECT_EQ(area->failed.Get(), 1);
}

TEST_F(VictoryTest, ReportsNameTheSideAndTheExpectedState)
{
    auto root = std::make_unique<VictoryConditionDamage>();
    root->expectedState.SetRaw(1);
    root->AddThing(std::make_unique<UniqueIDThing>(7, "Red Frigate"));
    Blue().SetRoot(std::move(root));
    Blue().AddLoss(12, 'S', 2);
    std::ostringstream report, losses;
    Blue().WriteReport(report, false);
    Blue().WriteLossReport(losses);
    EXPECT_NE(report.str().find("Blue:"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("Red Frigate"), std::string::npos) << report.str();
    EXPECT_NE(losses.str().find("2 "), std::string::npos) << losses.str();

    // No side 9 exists, so the report has no name to print; the manager sends one game message.
    VictoryManager orphan(9);
    std::ostringstream none;
    messages.clear();
    orphan.WriteReport(none, false);
    EXPECT_EQ(messages.size(), 1u);

    // A side without conditions is told it has none, not that it missed them.
    Blue().SetRoot(nullptr);
    std::ostringstream without;
    Blue().WriteReport(without, false);
    // (Texts as the resources give them: their numbers when none are loaded.)
    EXPECT_NE(without.str().find(victory::Stripped(0x7B0300)), std::string::npos) << without.str();  // "... has no victory conditions."
    EXPECT_EQ(without.str().find(victory::Stripped(0x7B013F)), std::string::npos) << without.str();  // "... has not met ..."
    EXPECT_NE(without.str().find(victory::Text(0x7B0154) + "\n" + victory::Text(0x7B0301) + "\n"), std::string::npos) << without.str();
}
TEST_F(VictoryTest, TheResultsFileHoldsEverySidesReportsAndTheExpectedStates)
{
    // Opposite conditions on the same kind of unit: Blue needs one 'S' destroyed, Red must not
    // lose one.
    auto sink = std::make_unique<VictoryConditionDamage>();
    sink->number.SetRaw(1);
    sink->percent.SetRaw(100);
    sink->expectedState.SetRaw(1);
    sink->AddThing(std::make_unique<UnitTypeThing>('S'));
    Blue().SetRoot(std::move(sink));
    auto keep = std::make_unique<VictoryConditionProtect>();
    keep->number.SetRaw(1);
    keep->percent.SetRaw(100);
    keep->AddThing(std::make_unique<UnitTypeThing>('S'));
    Sides().Find(2)->victory.SetRoot(std::move(keep));
    HurtUnit& frigate = AddUnit(70, 2, 'S', 33, "Frigate");
    frigate.damage = 100;
    // This single event reaches both sides. The destroyed frigate meets Blue's condition, breaks
    // Red's, and is entered as Red's loss.
    CheckVictoryConditions(frigate);
    EXPECT_TRUE(Blue().IsMet());
    EXPECT_FALSE(Sides().Find(2)->victory.IsMet());
    ASSERT_EQ(Sides().Find(2)->victory.UnitLosses().Count(), 1u);

    // Auto-run mode belongs to the whole program, so it is switched off again however the test
    // ends, including by a failed ASSERT.
    struct AutoRun {
        AutoRun() { Program().autoRunMode = true; }
        ~AutoRun() { Program().autoRunMode = false; }
    } autoRun;
    TempFolder folder("victory-results");
    const std::string path = WriteResultsReport(folder.Dir(), "Victory");
    // The folder is new, so the number after the base name is the first one, 001.
    EXPECT_EQ(std::filesystem::path(path).filename(), "Victory001-Results.TXT");
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Blue's part must come first: searches started at `red` then cannot be satisfied by a line
    // from Blue's report.
    const auto blue = text.find("Blue:"), red = text.find("Red:");
    ASSERT_NE(blue, std::string::npos) << text;
    ASSERT_NE(red, std::string::npos) << text;
    EXPECT_LT(blue, red);
    EXPECT_NE(text.find("(Expected State: Complete)", blue), std::string::npos) << text;
    EXPECT_NE(text.find("(Expected State: Failure)", red), std::string::npos) << text;
    // Red's loss report lists the frigate's class once.
    EXPECT_NE(text.find("\n        1 ", red), std::string::npos) << text;
}
}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/Session.h"
#include "Event/CreateEvent.h"
#include "Event/GameEventManager.h"
#include "Event/TimeControlEvents.h"
#include "Event/UnitFateEvents.h"
#include "Event/ProbeEvent.h"
#include "scenario/VictoryTimerEvent.h"
#include "support/WorldFixture.h"
#include "zephlib/IPublisher.h"

namespace {
using Names = std::vector<std::string>;

// A queue on its own (no publication channel), reading the game time from `clock`.
class QueueTest : public WorldFixture {
protected:
    Datatype<std::uint32_t> clock;
    GameEventManager queue{nullptr, &clock, false};
    Names handled;

    ProbeEvent* Probe(const std::string& name, std::uint32_t t, std::uint16_t unit = 0, std::uint8_t type = 67)
    {
        return new ProbeEvent(name, t, unit, type, &handled);
    }
    /// As while a recording of `form` plays: no records of the queue's own.
    void Replaying(const FormatVersion& form = ReplayFormatVersion())
    {
        session->replayRecording = 0;
        session->replayPlayback = 1;
        session->replayFileVersion = form;
    }
    std::string Saved(GameEventManager& q)
    {
        ByteWriter w;
        EXPECT_TRUE(q.Save(w));
        return HexBytes(w.Data());
    }
    void ExpectInvariants()
    {
        const GameEvent* marker = nullptr;
        bool timed = false;
        std::uint32_t previous = 0;
        for (const GameEvent* e = queue.First(); e; e = e->Next()) {
            if (e->GetTime() == 0) {
                EXPECT_FALSE(timed) << "time-0 event behind a timed one";
                marker = e;
            } else {
                EXPECT_GE(e->GetTime(), previous);
                previous = e->GetTime();
                timed = true;
            }
        }
        EXPECT_EQ(queue.Marker(), marker);
        EXPECT_EQ(queue.Latest(), queue.Last() ? queue.Last()->GetTime() : 0u);
    }
    // Removes a unit's events and checks the outcome against a walk of the queue: the same events
    // left, and the removal records written in queue order, byte for byte.
    void ExpectRemovalAsAWalk(GameEventManager& q, std::uint16_t unit, std::uint8_t type)
    {
        ByteWriter drop;
        q.WriteRecords(drop);
        ByteWriter want;
        Names left;
        const std::vector<std::string> all = QueueNames(q.First());
        std::size_t i = 0;
        // A removal's place counts the events of its time still ahead of it: those kept.
        std::uint32_t keptOfTime = 0;
        for (const GameEvent* e = q.First(); e; e = e->Next(), ++i) {
            if (!e->Prev() || e->Prev()->GetTime() != e->GetTime()) keptOfTime = 0;
            if (e->GetUnitId() == unit && (type == 0 || e->GetType() == type)) {
                if (e->GetSerial() == 0) continue;
                want.u8(static_cast<std::uint8_t>(EventRecordKind::Remove));
                want.u32(e->GetSerial());
                want.u32(keptOfTime);
                e->Write(want);
            } else {
                left.push_back(all[i]);
                ++keptOfTime;
            }
        }
        q.RemoveUnitEvents(unit, type);
        EXPECT_EQ(QueueNames(q.First()), left) << "unit " << unit << " type " << int(type);
        EXPECT_EQ(HexBytes(q.PendingRecords()), HexBytes(want.Data())) << "unit " << unit << " type " << int(type);
    }
    // A unit's events found one after another from the index, from the head and from an event of any
    // unit, are the ones a walk of the queue meets, in its order.
    void ExpectFindsAsAWalk(GameEventManager& q, std::uint16_t unit, std::uint8_t type)
    {
        const auto matches = [&](const GameEvent* e) {
            return e->GetUnitId() == unit && (type == kAnyEventType || e->GetType() == type);
        };
        std::vector<const GameEvent*> walked, found;
        for (const GameEvent* e = q.First(); e; e = e->Next())
            if (matches(e)) walked.push_back(e);
        for (GameEvent* e = q.FindNextOfUnit(nullptr, type, unit); e; e = q.FindNextOfUnit(e, type, unit)) {
            found.push_back(e);
            if (found.size() > q.Count()) break;
        }
        EXPECT_EQ(found, walked) << "unit " << unit << " type " << int(type);
        for (GameEvent* from = q.First(); from; from = from->Next()) {
            const GameEvent* want = nullptr;
            for (const GameEvent* e = from->Next(); e && !want; e = e->Next())
                if (matches(e)) want = e;
            ASSERT_EQ(q.FindNextOfUnit(from, type, unit), want) << "unit " << unit << " type " << int(type);
        }
    }
};

TEST_F(QueueTest, TimeZeroEventsGoFirstInOrderWithTheMarkerOnTheLast)
{
    queue.Schedule(Probe("T", 500), true);
    queue.Schedule(Probe("A", 0), true);
    queue.Schedule(Probe("B", 0), true);
    queue.Schedule(Probe("C", 0), true);
    EXPECT_EQ(QueueNames(queue.First()), (Names{"A", "B", "C", "T"}));
    ASSERT_NE(queue.Marker(), nullptr);
    EXPECT_EQ(static_cast<ProbeEvent*>(queue.Marker())->Name(), "C");
    ExpectInvariants();
}

TEST_F(QueueTest, EqualTimesAreHandledFirstInFirstOut)
{
    queue.Schedule(Probe("X", 500), true);
    queue.Schedule(Probe("Y", 500), true);
    queue.Schedule(Probe("Z", 500), true);
    EXPECT_TRUE(queue.ProcessNext(499));  // not yet due
    while (!queue.ProcessNext(500)) {}
    EXPECT_EQ(handled, (Names{"X", "Y", "Z"}));
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.Latest(), 0u);
}

// Every insertion path (after the marker, tail, from the tail, from the head) against a plain stable
// sort, with the game time moving so the midpoint changes.
TEST_F(QueueTest, RandomSchedulesKeepTheOrderAndFirstInFirstOut)
{
    std::mt19937 gen(7);
    std::vector<std::pair<std::uint32_t, std::string>> expected;
    for (int i = 0; i < 400; ++i) {
        clock = static_cast<std::uint32_t>(gen() % 1000);
        const std::uint32_t t = gen() % 5 == 0 ? 0 : gen() % 2000;
        const std::string name = "e" + std::to_string(i);
        queue.Schedule(Probe(name, t), false);
        expected.emplace_back(t, name);
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    Names want;
    for (auto& [t, n] : expected) want.push_back(n);
    EXPECT_EQ(QueueNames(queue.First()), want);
    ExpectInvariants();
}

// Schedules with many equal times, removals from anywhere and handling, against a plain model: the
// queue is always the events in time order, each behind those scheduled earlier at its time.
TEST_F(QueueTest, MixedOperationsMatchAModelQueue)
{
    std::mt19937 gen(19);
    std::vector<std::pair<std::uint32_t, std::string>> model;
    std::vector<std::pair<std::string, ProbeEvent*>> queued;  // names kept apart: handled events are gone
    std::uint32_t now = 0;
    for (int i = 0; i < 3000; ++i) {
        const unsigned op = gen() % 10;
        if (op < 6) {
            const std::uint32_t t = gen() % 4 == 0 ? 0 : now + gen() % 30;
            const std::string name = "e" + std::to_string(i);
            auto* p = Probe(name, t);
            queue.Schedule(p, false);
            queued.emplace_back(name, p);
            auto at = std::upper_bound(model.begin(), model.end(), t, [](std::uint32_t v, auto& m) { return v < m.first; });
            model.insert(at, {t, name});
        } else if (op < 8 && !queued.empty()) {
            const std::size_t k = gen() % queued.size();
            auto [name, p] = queued[k];
            queue.Remove(p, false);
            model.erase(std::find_if(model.begin(), model.end(), [&](auto& m) { return m.second == name; }));
            queued.erase(queued.begin() + static_cast<std::ptrdiff_t>(k));
            delete p;
        } else {
            now += gen() % 5;
            if (!queue.ProcessNext(now)) {
                const std::string name = handled.back();
                model.erase(model.begin());
                queued.erase(std::find_if(queued.begin(), queued.end(), [&](auto& q) { return q.first == name; }));
            }
        }
        if (i % 50 == 0) {
            Names want;
            for (auto& [t, n] : model) want.push_back(n);
            ASSERT_EQ(QueueNames(queue.First()), want) << "after operation " << i;
            ExpectInvariants();
        }
    }
}

TEST_F(QueueTest, AnEventInThePastIsPlacedByTimeAndHandledNext)
{
    clock = 1000;
    queue.Schedule(Probe("late", 2000), false);
    queue.Schedule(Probe("past", 10), false);
    EXPECT_EQ(QueueNames(queue.First()), (Names{"past", "late"}));
    EXPECT_FALSE(queue.ProcessNext(1000));
    EXPECT_EQ(handled, (Names{"past"}));
}

TEST_F(QueueTest, PublishedEventsAreMergedFirstAndHandledByTheNextCall)
{
    ByteWriter w;
    w.u16(1);
    TimesUpEvent(0).Write(w);
    ASSERT_TRUE(queue.TakeInPublication(w.Data()));
    EXPECT_EQ(queue.IntakeCount(), 1u);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(queue.ProcessNext(0));  // merged, nothing handled: the head was taken before
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.IntakeCount(), 0u);
    EXPECT_FALSE(queue.ProcessNext(0));
    EXPECT_EQ(queue.Count(), 0u);
}

// The move is recorded, so a frame played backward finds the event where, and as, it was.
TEST_F(QueueTest, AnEventLeftDueGoesBackBehindItsTimeAndItsMoveIsRecorded)
{
    MakeSession(true);
    int runs = 0;
    auto* again = Probe("again", 100);
    again->handle = [&](ProbeEvent&) { return ++runs < 3; };  // true twice without moving its time
    queue.Schedule(again, true);
    queue.Schedule(Probe("other", 100), true);
    ByteWriter scheduled;
    queue.WriteRecords(scheduled);
    EXPECT_FALSE(queue.ProcessNext(100));
    ByteWriter moved;
    queue.WriteRecords(moved);
    // Remove(serial 1, first of its time, at 100), Schedule(serial 1, at 100), End.
    EXPECT_EQ(HexBytes(moved.Data()), "01 01 00 00 00 00 00 00 00 43 64 00 00 00 00 01 00 00 00 43 64 00 00 00 02");
    EXPECT_EQ(QueueNames(queue.First()), (Names{"other", "again"}));
    while (!queue.ProcessNext(100)) {}
    EXPECT_EQ(handled, (Names{"again", "other", "again", "again"}));
}

TEST_F(QueueTest, ARescheduledEventLeavesAndComesBackUnderOneSerial)
{
    MakeSession(true);
    auto* p = Probe("p", 100);
    p->handle = [](ProbeEvent& e) {
        e.SetTime(160);
        return true;
    };
    queue.Schedule(p, true);
    EXPECT_EQ(p->GetSerial(), 1u);
    ByteWriter first;
    queue.WriteRecords(first);
    EXPECT_FALSE(queue.ProcessNext(100));
    ByteWriter block;
    queue.WriteRecords(block);
    // Remove(serial 1, first of its time, event at 100), Schedule(serial 1, event at 160), End.
    EXPECT_EQ(HexBytes(block.Data()), "01 01 00 00 00 00 00 00 00 43 64 00 00 00 00 01 00 00 00 43 A0 00 00 00 02");
    EXPECT_EQ(queue.NextSerial(), 2u);
}

TEST_F(QueueTest, ScheduleRecordBytesOfATimesUpEvent)
{
    MakeSession(true);
    queue.Schedule(new TimesUpEvent(900), true);
    ByteWriter w;
    queue.WriteRecords(w);
    EXPECT_EQ(HexBytes(w.Data()), "00 01 00 00 00 49 84 03 00 00 02");
    ByteWriter empty;
    queue.WriteRecords(empty);
    EXPECT_EQ(HexBytes(empty.Data()), "02");
}

TEST_F(QueueTest, NothingIsRecordedWhileNotRecordingAndNoRemovalsWhileReplaying)
{
    MakeSession(false);
    queue.Schedule(Probe("p", 5), true);
    EXPECT_EQ(queue.PendingRecords(), "");
    EXPECT_EQ(queue.First()->GetSerial(), 0u);
    session->replayRecording = 1;
    session->replayPlayback = 1;
    queue.Schedule(Probe("q", 6), true);
    const std::string before = queue.PendingRecords();
    queue.RemoveUnitEvents(0, 0);
    EXPECT_EQ(queue.PendingRecords(), before);
}

TEST_F(QueueTest, RemoveUnitEventsByUnitAndType)
{
    struct Case {
        std::uint16_t unit;
        std::uint8_t type;
        Names left;
    };
    const Case cases[] = {
        {7, 0, {"n0", "u8", "n1"}},               // every type of unit 7
        {7, 61, {"n0", "u7a", "u8", "n1"}},       // only its SetSpeed events
        {0, 0, {"u7a", "u7b", "u8"}},             // unit 0 means the events without a unit
        {9, 0, {"n0", "u7a", "u7b", "u8", "n1"}}, // nothing of unit 9
    };
    MakeSession(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " type " << int(c.type));
        queue.Clear();
        queue.Schedule(Probe("n0", 1, 0), true);
        queue.Schedule(Probe("u7a", 2, 7, 67), true);
        queue.Schedule(Probe("u7b", 3, 7, 61), true);
        queue.Schedule(Probe("u8", 4, 8, 61), true);
        queue.Schedule(Probe("n1", 5, 0), true);
        ByteWriter drop;
        queue.WriteRecords(drop);
        queue.RemoveUnitEvents(c.unit, c.type);
        EXPECT_EQ(QueueNames(queue.First()), c.left);
        ExpectInvariants();
        // One Remove record per removed event: kind, serial, place, the probe's 5 bytes.
        const std::size_t removed = 5 - c.left.size();
        EXPECT_EQ(queue.PendingRecords().size(), removed * 14);
    }
}

// The unit index against a walk of the queue, over schedules at few distinct times (inserts crowd one
// place until its order keys run out), handling with requeues, single removals and removals by unit.
TEST_F(QueueTest, FindingAndRemovingAUnitsEventsMatchAWalkOfTheQueue)
{
    MakeSession(true);
    std::mt19937 gen(35);
    std::uint32_t now = 0;
    std::vector<ProbeEvent*> queued;
    for (int i = 0; i < 4000; ++i) {
        const unsigned op = gen() % 12;
        if (op < 6) {
            const std::uint32_t t = gen() % 5 == 0 ? 0 : now + gen() % 4;
            const auto unit = static_cast<std::uint16_t>(gen() % 6);
            auto* p = Probe("e" + std::to_string(i), t, unit, gen() % 2 ? 61 : 67);
            if (gen() % 3 == 0) p->handle = [&](ProbeEvent& e) {
                e.SetTime(now + 1 + gen() % 3);
                return true;
            };
            queue.Schedule(p, true);
        } else if (op < 7 && queue.Count() != 0) {
            GameEvent* e = queue.First();
            for (unsigned k = gen() % queue.Count(); k; --k) e = e->Next();
            queue.Remove(e, true);
            delete e;
        } else if (op < 9) {
            now += gen() % 2;
            queue.ProcessNext(now);
        } else {
            const auto unit = static_cast<std::uint16_t>(gen() % 7);
            const std::uint8_t types[] = {0, 61, 67};
            const std::uint8_t found[] = {kAnyEventType, 61, 67};
            ExpectFindsAsAWalk(queue, unit, found[gen() % 3]);
            ExpectRemovalAsAWalk(queue, unit, types[gen() % 3]);
        }
        if (HasFailure()) FAIL() << "after operation " << i;
    }
    ExpectInvariants();
}

// Loaded lists and replayed blocks are found and removed by unit as the queue holds them.
TEST_F(QueueTest, LoadedAndReplayedEventsAreFoundByTheirUnit)
{
    MakeSession(true);
    const std::uint8_t types[] = {Code(EventType::SetSpeed), Code(EventType::SetAlt), Code(EventType::Critical)};
    std::mt19937 gen(53);
    GameEventManager recorder(nullptr, nullptr, false);
    for (int i = 0; i < 300; ++i) {
        auto e = CreateEvent(types[gen() % 3]);
        ASSERT_TRUE(e);
        e->SetUnitId(static_cast<std::uint16_t>(1 + gen() % 5));
        e->SetTime(gen() % 4 == 0 ? 0 : 10 + gen() % 20);
        recorder.Schedule(e.release(), true);
    }
    ByteWriter saved;
    ASSERT_TRUE(recorder.Save(saved));
    ByteWriter block;
    recorder.WriteRecords(block);

    for (int unit = 1; unit <= 5; ++unit) {
        SCOPED_TRACE(testing::Message() << "unit " << unit);
        GameEventManager loaded(nullptr, nullptr, false);
        ByteReader r(saved.Data());
        ASSERT_TRUE(loaded.Load(r, FormatVersion()));
        ExpectFindsAsAWalk(loaded, static_cast<std::uint16_t>(unit), types[(unit + 1) % 3]);
        ExpectFindsAsAWalk(loaded, static_cast<std::uint16_t>(unit), kAnyEventType);
        ExpectRemovalAsAWalk(loaded, static_cast<std::uint16_t>(unit), types[unit % 3]);
        ExpectRemovalAsAWalk(loaded, static_cast<std::uint16_t>(unit), 0);

        queue.Clear();
        ByteReader forward(block.Data());
        ASSERT_TRUE(queue.ReadFrameRecords(forward, true, FormatVersion()));
        const Names played = QueueNames(queue.First());
        ExpectFindsAsAWalk(queue, static_cast<std::uint16_t>(unit), types[unit % 3]);
        ExpectRemovalAsAWalk(queue, static_cast<std::uint16_t>(unit), 0);
        // Played back, the block removes what it scheduled; the removed unit's events are gone already.
        ByteReader back(block.Data());
        ASSERT_TRUE(queue.ReadFrameRecords(back, false, FormatVersion()));
        EXPECT_EQ(queue.Count(), 0u);
        EXPECT_EQ(played.size(), 300u);
    }
}

TEST_F(QueueTest, FindNextByTypeOrAny)
{
    EXPECT_EQ(queue.FindNext(nullptr, kAnyEventType), nullptr);
    queue.Schedule(Probe("a", 1, 0, 61), false);
    queue.Schedule(Probe("b", 2, 0, 62), false);
    queue.Schedule(Probe("c", 3, 0, 61), false);
    EXPECT_EQ(queue.FindNext(nullptr, kAnyEventType), queue.First());
    GameEvent* first = queue.FindNext(nullptr, 61);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<ProbeEvent*>(first)->Name(), "a");
    EXPECT_EQ(static_cast<ProbeEvent*>(queue.FindNext(first, 61))->Name(), "c");
    EXPECT_EQ(queue.FindNext(nullptr, 99), nullptr);
}

TEST_F(QueueTest, RemovingTheLastOrTheMarkerRepairsLatestAndMarker)
{
    auto* a = Probe("a", 0);
    auto* b = Probe("b", 0);
    auto* t = Probe("t", 300);
    queue.Schedule(a, false);
    queue.Schedule(b, false);
    queue.Schedule(Probe("s", 200), false);
    queue.Schedule(t, false);
    queue.Remove(t, false);
    EXPECT_EQ(queue.Latest(), 200u);
    queue.Remove(b, false);
    EXPECT_EQ(queue.Marker(), a);
    ExpectInvariants();
    delete t;
    delete b;
}

TEST_F(QueueTest, LoadOfAnUnorderedListSortsItWithFreshSerials)
{
    MakeSession(true);
    queue.Schedule(Probe("old", 50), true);  // serial 1
    ByteWriter w;
    w.u16(5);
    VictoryTimerEvent(900).Write(w);
    TimesUpEvent(0).Write(w);
    VictoryTimerEvent(10).Write(w);
    StopFreezeEvent().Write(w);  // time 0
    TimesUpEvent(400).Write(w);
    ByteReader r(w.Data());
    ASSERT_TRUE(queue.Load(r, FormatVersion()));
    EXPECT_EQ(QueueNames(queue.First()), (Names{"#73@0", "#89@0", "#74@10", "old", "#73@400", "#74@900"}));
    ExpectInvariants();
    // Consecutive serials in queue order, from the next serial on.
    std::uint32_t serial = queue.First()->GetSerial();
    for (GameEvent* e = queue.First(); e; e = e->Next()) EXPECT_EQ(e->GetSerial(), serial++);
    EXPECT_EQ(queue.NextSerial(), serial);
}

TEST_F(QueueTest, SortingALoadedListSurvivesAMovedEventDeletingItsSuccessor)
{
    // A unit's damage report replaces its queued ones when scheduled: moving the first back deletes
    // the second, the event the sort was about to look at.
    MakeSession(true);
    GameEventManager& events = World().Events();
    ByteWriter w;
    w.u16(4);
    for (std::uint32_t t : {100u, 50u}) {
        UnitDamagedEvent damaged(5);
        damaged.SetTime(t);
        damaged.Write(w);
    }
    VictoryTimerEvent(10).Write(w);
    TimesUpEvent(400).Write(w);
    ByteReader r(w.Data());
    ASSERT_TRUE(events.Load(r, FormatVersion()));
    EXPECT_EQ(QueueNames(events.First()), (Names{"#74@10", "#" + std::to_string(Code(EventType::UnitDamaged)) + "@100", "#73@400"}));
    events.Clear();
}

TEST_F(QueueTest, DamagedListsAreRefusedWholeAndQueueNothing)
{
    ByteWriter good;
    good.u16(2);
    TimesUpEvent(5).Write(good);
    TimesUpEvent(6).Write(good);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string unknown = good.Data();
    unknown[2 + 5] = 65;  // the second event's type byte
    const Case cases[] = {
        {"truncated event", good.Data().substr(0, good.Size() - 1)},
        {"count beyond the bytes", std::string("\xff\xff\x49\x00\x00\x00\x00", 7)},
        {"unknown type", unknown},
        {"type 0", std::string("\x01\x00\x00", 3)},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes);
        EXPECT_FALSE(queue.Load(r, FormatVersion()));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(queue.Count(), 0u);
        EXPECT_FALSE(queue.TakeInPublication(c.bytes));
        EXPECT_EQ(queue.IntakeCount(), 0u);
    }
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Attempted to create an event of unknown type: 65\n"), errors.end());
}

TEST_F(QueueTest, SaveThenLoadGivesTheSameBytes)
{
    queue.Schedule(AlarmEvent::MakeDefault(), false);
    queue.Schedule(new TimesUpEvent(0), false);
    queue.Schedule(new VictoryTimerEvent(61), false);
    ByteWriter first;
    ASSERT_TRUE(queue.Save(first));
    GameEventManager other(nullptr, nullptr, false);
    ByteReader r(first.Data());
    ASSERT_TRUE(other.Load(r, FormatVersion()));
    ByteWriter second;
    ASSERT_TRUE(other.Save(second));
    EXPECT_EQ(HexBytes(second.Data()), HexBytes(first.Data()));
}

// Forward then backward leaves the queue as it was: a plain schedule, a handled event and a requeue.
TEST_F(QueueTest, ABlockPlayedForwardThenBackLeavesTheQueueAsItWas)
{
    MakeSession(true);
    // Recorded by another queue: Schedule(victory 100), Schedule(times-up 50), its handling's Remove,
    // Schedule(stop 0).
    GameEventManager recorder(nullptr, nullptr, false);
    recorder.Schedule(new VictoryTimerEvent(100), true);
    recorder.Schedule(new TimesUpEvent(50), true);
    EXPECT_FALSE(recorder.ProcessNext(60));  // TimesUp handled: Remove record
    recorder.Schedule(new StopFreezeEvent(), true);
    ByteWriter block;
    recorder.WriteRecords(block);

    queue.Schedule(Probe("keep", 70), false);
    const Names before = QueueNames(queue.First());
    {
        ByteReader r(block.Data());
        ASSERT_TRUE(queue.ReadFrameRecords(r, true, FormatVersion()));
    }
    EXPECT_EQ(QueueNames(queue.First()), (Names{"#89@0", "keep", "#74@100"}));
    Replaying();
    {
        ByteReader r(block.Data());
        ASSERT_TRUE(queue.ReadFrameRecords(r, false, FormatVersion()));
    }
    EXPECT_EQ(QueueNames(queue.First()), before);
    ExpectInvariants();
}

// Events of one time come back to their places played either way: time-0 ones around the marker, one
// taken out of the middle, the handled head, an event left due and handled again. Probes of types 73
// and 74 write what a times-up and a victory-timer event write, which playback makes of them.
TEST_F(QueueTest, EventsOfOneTimeKeepTheirPlacesSteppedBackAndForward)
{
    MakeSession(true);
    constexpr std::uint8_t kT = Code(EventType::TimesUp), kV = Code(EventType::VictoryTimer);
    GameEventManager recorder(nullptr, nullptr, false);
    ProbeEvent* zero[3] = {};
    for (int i = 0; i < 3; ++i) recorder.Schedule(zero[i] = Probe("zero", 0, 0, i == 1 ? kV : kT), true);
    recorder.Schedule(Probe("x", 100, 0, kV), true);
    auto* y = Probe("y", 100, 0, kT);
    bool once = true;
    y->handle = [&](ProbeEvent&) { return std::exchange(once, false); };  // left due once
    recorder.Schedule(y, true);
    recorder.Schedule(Probe("z", 100, 5, kV), true);
    recorder.Schedule(Probe("w", 100, 0, kT), true);
    recorder.Schedule(Probe("q", 200, 0, kV), true);
    std::vector<std::string> blocks, states;
    const auto frame = [&] {
        ByteWriter w;
        recorder.WriteRecords(w);
        blocks.push_back(w.Data());
        states.push_back(Saved(recorder));
    };
    frame();
    recorder.Remove(zero[1], true);  // the middle time-0 event
    delete zero[1];
    recorder.RemoveUnitEvents(5, 0);  // z, from the middle of its time
    EXPECT_FALSE(recorder.ProcessNext(100));
    frame();
    while (!recorder.ProcessNext(100)) {}  // the last time-0 event, x, y moved behind w, w, y
    recorder.Schedule(Probe("n", 200, 0, kT), true);
    frame();
    EXPECT_EQ(handled, (Names{"zero", "zero", "x", "y", "w", "y"}));

    Replaying();
    const auto play = [&](std::size_t k, bool forward) {
        ByteReader r(blocks[k]);
        ASSERT_TRUE(queue.ReadFrameRecords(r, forward, FormatVersion()));
        EXPECT_EQ(Saved(queue), states[forward ? k : k - 1]) << (forward ? "forward over " : "back over ") << k;
        ExpectInvariants();
    };
    for (std::size_t k = 0; k < blocks.size(); ++k) play(k, true);
    for (std::size_t k = blocks.size(); k-- > 1;) play(k, false);
    for (std::size_t k = 1; k < blocks.size(); ++k) play(k, true);
}

// A recording made before removals carried their place still plays: an event put back goes behind
// the events of its time. Played events never run their OnSchedule, whose doings the records hold.
TEST_F(QueueTest, OlderBlocksPutAnEventBackBehindItsTimeAndPlaybackRunsNoOnSchedule)
{
    MakeSession(false);
    queue.Schedule(new VictoryTimerEvent(100), false);
    Replaying(FormatVersion(1, 0, 23, 0));
    // Remove(serial 9, times-up at 100), End: the form without the place.
    const std::string old("\x01\x09\x00\x00\x00\x49\x64\x00\x00\x00\x02", 11);
    ByteReader back(old);
    ASSERT_TRUE(queue.ReadFrameRecords(back, false, FormatVersion()));
    EXPECT_EQ(QueueNames(queue.First()), (Names{"#74@100", "#73@100"}));

    // A damage report for unit 4 in the world's queue: a second one's OnSchedule would take it out.
    MakeSession(true);
    GameEventManager recorder(nullptr, nullptr, false);
    auto* later = new UnitDamagedEvent(4);
    later->SetTime(60);
    recorder.Schedule(later, true);
    ByteWriter block;
    recorder.WriteRecords(block);
    MakeSession(false);
    ASSERT_NE(session->arena, nullptr);
    GameEventManager& world = session->arena->Events();
    auto* earlier = new UnitDamagedEvent(4);
    earlier->SetTime(50);
    world.Schedule(earlier, false);
    Replaying();
    ByteReader forward(block.Data());
    ASSERT_TRUE(world.ReadFrameRecords(forward, true, FormatVersion()));
    EXPECT_EQ(QueueNames(world.First()), (Names{"#98@50", "#98@60"}));
}

TEST_F(QueueTest, RequeueBlocksUndoToTheOldTime)
{
    MakeSession(true);
    GameEventManager recorder(nullptr, nullptr, false);
    recorder.Schedule(new VictoryTimerEvent(100), true);
    ByteWriter first;
    recorder.WriteRecords(first);
    EXPECT_FALSE(recorder.ProcessNext(100));  // requeued at 160: Remove then Schedule, one serial
    ByteWriter second;
    recorder.WriteRecords(second);

    for (const auto& b : {first.Data(), second.Data()}) {
        ByteReader r(b);
        ASSERT_TRUE(queue.ReadFrameRecords(r, true, FormatVersion()));
    }
    EXPECT_EQ(QueueNames(queue.First()), (Names{"#74@160"}));
    Replaying();
    ByteReader back(second.Data());
    ASSERT_TRUE(queue.ReadFrameRecords(back, false, FormatVersion()));
    EXPECT_EQ(QueueNames(queue.First()), (Names{"#74@100"}));
}

TEST_F(QueueTest, DamagedBlocksChangeNothing)
{
    MakeSession(true);
    GameEventManager recorder(nullptr, nullptr, false);
    recorder.Schedule(new TimesUpEvent(9), true);
    recorder.Schedule(new TimesUpEvent(10), true);
    ByteWriter block;
    recorder.WriteRecords(block);
    const std::string good = block.Data();
    std::string badKind = good;
    badKind[10] = 7;  // second record's kind
    std::string badType = good;
    badType[15] = 65;
    const std::string cases[] = {good.substr(0, good.size() - 1), good.substr(0, 7), badKind, badType, ""};
    for (const auto& bytes : cases) {
        ByteReader r(bytes);
        EXPECT_FALSE(queue.ReadFrameRecords(r, true, FormatVersion()));
        EXPECT_EQ(queue.Count(), 0u);
    }
    // The End byte alone changes nothing.
    queue.Schedule(Probe("x", 3), false);
    ByteReader end(std::string_view("\x02", 1));
    EXPECT_TRUE(queue.ReadFrameRecords(end, true, FormatVersion()));
    EXPECT_EQ(QueueNames(queue.First()), (Names{"x"}));
}

TEST_F(QueueTest, ASerialNotQueuedOnlyDropsTheEventItCarried)
{
    MakeSession(true);
    GameEventManager recorder(nullptr, nullptr, false);
    auto* e = new TimesUpEvent(30);
    recorder.Schedule(e, true);
    recorder.Remove(e, true);
    delete e;
    ByteWriter block;
    recorder.WriteRecords(block);
    ByteReader r(block.Data());
    // Forward: scheduled then removed again.
    ASSERT_TRUE(queue.ReadFrameRecords(r, true, FormatVersion()));
    EXPECT_EQ(queue.Count(), 0u);
}

TEST_F(QueueTest, ClearEmptiesBothListsAndTheQueueStartsAfresh)
{
    queue.Schedule(Probe("a", 0), false);
    queue.Schedule(Probe("b", 40), false);
    ASSERT_TRUE(queue.TakeInPublication(std::string("\x01\x00\x49\x05\x00\x00\x00", 7)));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.IntakeCount(), 0u);
    queue.Schedule(Probe("c", 0), false);
    queue.Schedule(Probe("d", 10), false);
    EXPECT_EQ(QueueNames(queue.First()), (Names{"c", "d"}));
    ExpectInvariants();
}

TEST_F(QueueTest, ReadingAListDropsCompressionChangesAndScenarioFixes)
{
    ByteWriter w;
    w.u16(3);
    SetTimeCompressionEvent(60).Write(w);
    TimesUpEvent(3).Write(w);
    SetTimeCompressionEvent(0).Write(w);
    ByteReader r(w.Data());
    ListOf<GameEvent> list;
    ASSERT_TRUE(ReadEventList(r, list, FormatVersion(), false));
    EXPECT_EQ(QueueNames(list.First()), (Names{"#73@3"}));
}

// The real channel: a publication from another thread reaches the world's queue.
TEST_F(QueueTest, PublicationsOnTheChannelReachTheWorldsIntake)
{
    MakeSession();
    GameEventManager& worldQueue = World().Events();
    ByteWriter w;
    w.u16(2);
    TimesUpEvent(0).Write(w);
    StopFreezeEvent().Write(w);
    std::thread publisher([&] {
        IPublisher::Create(GameEventManager::kChannelName)->Publish(GameEventManager::kPublicationType, w.Data().data(),
                                                                   static_cast<std::uint32_t>(w.Size()), kNotSequenced);
    });
    publisher.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worldQueue.IntakeCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worldQueue.IntakeCount(), 2u);
}
}  // namespace

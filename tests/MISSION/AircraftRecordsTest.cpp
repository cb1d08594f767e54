// Aircraft entries, air facilities and the mission references that follow the entries: records,
// change records, moves between missions, splits, readying and losses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationRecord.h"
#include "Arena/Session.h"
#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Math/NavMath.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexPlane.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "navigation/PathPoint.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftLoadouts.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexAirFacility.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWeapon.h"
#include "annex/WeaponRec.h"
#include "scenario/Side.h"
#include "support/AnnexTestData.h"
#include "support/MissionTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Two entries count as equal here when their serialised bytes are equal, so the tests compare
// whatever Write covers in one step instead of field by field.
std::string Bytes(const PlaneRec& e)
{
    ByteWriter w;
    e.Write(w);
    return w.Data();
}

// Gives each test a carrier with unit id 50 on side 1, empty missions 3 and 4 and a clock at 1000.
// An aircraft entry lives in the carrier's list, while a mission holds a reference that names it
// by host and entry id, so most tests change one side and check that the other followed. Both
// pointers kept here are borrowed: the world's unit list owns the carrier, and the operations
// manager is a member of the side.
class AircraftRecordsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last; TearDown resets the annexes before
        // it hands over to the base.
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        // Some reads take the file version from the session and not from an argument,
        // ReadHighestId among them, so it has to be current unless a test lowers it.
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1);
        World().Sides().SetCurrentSide(1);
        // Expected times in the tests count from this value: a 45-minute loadout begun now is
        // ready at 1000 + 2700 = 3700.
        World().SetGameTime(1000);
        auto s = std::make_unique<Ship>(50, id::kCarrier);
        s->sideId = 1;
        s->name = "Carrier";
        // Ownership moves into the unit list. The cast back is valid because the object just
        // inserted is a Ship.
        cv = static_cast<Ship*>(World().Units().Insert(std::move(s)));
        ops = &FindSide(1)->operations;
        AddTestMission(*ops, 3);
        AddTestMission(*ops, 4);
    }
    void TearDown() override
    {
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    /// An entry of the carrier on a mission, with a reference there.
    PlaneRec& AddEntry(std::uint16_t entryId, std::uint8_t count, std::uint16_t loadout = id::kAirToAir,
                       std::uint16_t mission = 3, std::uint32_t status = PlaneRec::kReadyBits)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = 50;
        e->classId = id::kFighter;
        e->count = count;
        e->loadoutId = loadout;
        e->spaceEach = 2;
        e->status = status;
        e->missionId = mission;
        // The entry goes into the carrier's list before the reference is made, because AddPlaneRef
        // is given nothing but ids and has to find the entry through them.
        PlaneRec& in = *cv->aircraft.Insert(std::move(e));
        // A mission number that does not exist leaves the entry with that number but without a
        // reference. The test of moves uses this with mission 9 to get an entry that no mission
        // knows.
        if (MissionRec* m = ops->FindMission(mission)) m->AddPlaneRef(50, entryId, 0);
        return in;
    }
    // Returns the first queued readying for the entry id, or null when there is none. The host is
    // not compared, which is enough while the carrier is the only host. An entry can have two
    // readyings queued for a moment, and then this may not be the one wanted.
    ReadyAircraftEvent* QueuedReadying(std::uint16_t entryId)
    {
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::ReadyAircraft)); e; e = FindNextEvent(e, Code(EventType::ReadyAircraft)))
            if (static_cast<ReadyAircraftEvent*>(e)->entryId == entryId) return static_cast<ReadyAircraftEvent*>(e);
        return nullptr;
    }
    Ship* cv = nullptr;
    OperationsManager* ops = nullptr;
};

// ---- records ----

TEST_F(AircraftRecordsTest, AnEntryWritesReadsAndWritesTheSameBytesWithItsStationAndSubstitutions)
{
    PlaneRec& e = AddEntry(4, 6, id::kStrike);
    e.readyingStart = 900;
    e.readyTime = 3600;
    e.spareWord = 3;
    e.spareLong = 0x01020304;
    e.airGroupId = 17;
    e.launchPending = 1;
    // The station and the substitution below are the optional parts of an entry; with both present
    // the round trip and the cuts also run through those parts of the record.
    auto station = StationRecord::Create(StationRecord::kCap);
    station->outerRange = 40000;
    e.SetStation(station.get());
    e.substitutions.Insert(std::make_unique<IDNumRec>(0, 33));
    const std::string first = Bytes(e);
    ByteReader r(first);
    // Nothing left in the reader shows that reading consumes exactly what writing produced; the
    // equal bytes of the second write then show that the values survived.
    auto back = IDListTraits<PlaneRec>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(Bytes(*back), first);
    ASSERT_TRUE(back->Station());
    EXPECT_EQ(back->Station()->kind, StationRecord::kCap);
    EXPECT_EQ(back->count, 6);

    // Every cut fails the reader; a list read of it inserts nothing.
    for (std::size_t n = 0; n < first.size(); ++n) {
        ByteWriter w;
        // A list starts with a 16-bit count. It promises one entry while just n bytes of it
        // follow, so n = 0 is a count with nothing behind it and the last round lacks a single
        // byte.
        w.u16(1);
        w.bytes(first.substr(0, n));
        ByteReader cut(w.Data());
        PlaneRecList list;
        EXPECT_FALSE(list.Read(cut)) << n;
        EXPECT_EQ(list.Count(), 0u) << n;
    }
    // A station kind outside the kinds fails with its reason.
    std::string bad = first;
    // The sum is the width of the fields written before the station's kind, which puts the kind at
    // byte 21. A field added or widened in front of the station moves it, and the sum has to
    // follow.
    bad[2 + 4 + 2 + 2 + 2 + 1 + 2 + 1 + 1 + 2 + 2] = 99;
    ByteReader br(bad);
    EXPECT_FALSE(IDListTraits<PlaneRec>::ReadNew(br));
    EXPECT_NE(br.Error().find("station kind"), std::string::npos) << br.Error();
}

// Ids must not be handed out twice, even when the entry that had one is gone, so a list remembers
// its highest id separately from the entries it holds. The file carries that number in a word
// after the list.
TEST_F(AircraftRecordsTest, AHostsListKeepsItsHighestEntryIdAndOlderFilesReadWithout)
{
    // Entries 1 to 5 handed out, all gone again but the first: the next landing gets 6, also after a reload.
    for (std::uint16_t n = 1; n <= 5; ++n) ASSERT_EQ(AddAircraft(cv->aircraft, 50, id::kFighter, 1, id::kAirToAir, 0)->GetId(), n);
    for (std::uint16_t n = 2; n <= 5; ++n) cv->aircraft.Erase(cv->aircraft.Find(n));
    ByteWriter w;
    cv->aircraft.Write(w);
    // The word is not part of the list's own Write. Whoever stores a list has to write it right
    // afterwards, and a reader has to follow the same order.
    cv->aircraft.WriteHighestId(w);
    const std::string bytes = w.Data();
    // Reads a list and then its highest id under the session's current file version. The list is
    // returned even after a failed read, so a caller that expects failure just drops it.
    const auto readBack = [&](const std::string& b, bool expectOk = true) {
        auto list = std::make_unique<PlaneRecList>();
        ByteReader r(b);
        // The word is read only after the list itself succeeded, since its position depends on
        // where the entries end.
        const bool ok = list->Read(r) && list->ReadHighestId(r);
        EXPECT_EQ(ok, expectOk) << r.Error();
        if (ok) { EXPECT_EQ(r.Left(), 0u); }
        return list;
    };
    // Only entry 1 is in the file, but the stored word says 5, so the next id is 6 and not 2.
    EXPECT_EQ(readBack(bytes)->NextFreeId(), 6);
    // A file of 3.10.0.28 has no such word: the entries read stand for it, as before.
    session->fileVersion = FormatVersion(3, 10, 0, 28);
    // The word is the last two bytes. Without it the highest id among the entries read counts,
    // here 1, which makes 2 the next.
    EXPECT_EQ(readBack(bytes.substr(0, bytes.size() - 2))->NextFreeId(), 2);
    // Cut inside the word: the read fails.
    session->fileVersion = testunit::CurrentFileVersion();
    readBack(bytes.substr(0, bytes.size() - 1), false);
    // A lower word never lowers what the entries read gave.
    std::string low = bytes;
    // Zeroing both bytes stores a highest id of 0, below entry 1. The larger of the two numbers
    // holds, so the next id is 2; taking the word as it stands would give 1, which is in use.
    low[low.size() - 2] = 0;
    low[low.size() - 1] = 0;
    EXPECT_EQ(readBack(low)->NextFreeId(), 2);
}

// Reading repairs an entry that was stored without these values. The ready time becomes the start
// of the readying plus the loadout's time, with 30 minutes when the loadout gives none or cannot
// be found.
TEST_F(AircraftRecordsTest, AStoredEntryWithoutReadyTimeOrSizeGetsThemBack)
{
    struct Case {
        std::uint16_t loadout;
        // For the strike loadout 900 + 45 * 60 gives 3600; the two rows that fall back on 30
        // minutes give 900 + 1800 = 2700.
        std::uint32_t status, expectedReady;
    } cases[] = {
        {id::kAsw, 0, 900 + 1800},          // no ready minutes
        {id::kStrike, 0, 900 + 45 * 60},
        {999, 0x20, 900 + 1800},             // loadout missing
        {id::kStrike, PlaneRec::kReadyBits, 0},  // ready: left alone
    };
    for (const Case& c : cases) {
        PlaneRec e(1);
        e.classId = id::kFighter;
        e.loadoutId = c.loadout;
        e.status = c.status;
        // Deliberately different from the game time of 1000, so a result counted from the clock
        // instead of the start of the readying would be 100 off.
        e.readyingStart = 900;
        const std::string bytes = Bytes(e);
        ByteReader r(bytes);
        PlaneRec back;
        ASSERT_TRUE(back.Read(r));
        EXPECT_EQ(back.readyTime, c.expectedReady) << c.loadout;
        // The size was not set on the entry either; reading takes it from the class.
        EXPECT_EQ(back.spaceEach, PlaneRec::SizeOfClass(id::kFighter));
    }
}

// One word yields both numbers: the low byte is the size class and the high byte is scaled by a
// factor that depends on it. In the rows 3 at size 0x10 gives 6, and 4 at size 0x80 gives 32. A
// size class such as 0x30 that has no factor gives a capacity of 0 but is still stored.
TEST_F(AircraftRecordsTest, AirFacilitiesTakeSizeAndCapacityFromTheSizeWord)
{
    struct Case {
        // In 0x2880 the high byte is 40, and 40 * 8 = 320 does not fit the one-byte capacity, so
        // it stops at 255 instead of wrapping to 64.
        std::uint16_t sizeWord;
        std::uint8_t capacity;
        std::uint32_t sizeClass;
    } cases[] = {
        {0x0310, 6, 16}, {0x0480, 32, 128}, {0x2880, 255, 128}, {0x0330, 0, 0x30}, {0x0300, 0, 0},
    };
    for (const Case& c : cases) {
        // Writes into the shared annex record, so each round replaces the last one's word, and
        // 0x0300 stays in place for the rest of the test. TearDown resets the annexes.
        const_cast<AnnexAirFacility*>(AirFacilityAnnex->Find(id::kRunway))->sizeAndCapacity = c.sizeWord;
        auto f = AirFacility::FromDatabase(id::kRunway);
        EXPECT_EQ(f->capacity[0], c.capacity) << std::hex << c.sizeWord;
        EXPECT_EQ(f->capacity[3], c.capacity);
        EXPECT_EQ(f->sizeClass, c.sizeClass);
        EXPECT_EQ(f->usableSizeClass, c.sizeClass);
    }
    // An unknown id still gives a facility object, with its type, size and capacity at 0, so
    // callers get no null to test for.
    auto none = AirFacility::FromDatabase(999);
    EXPECT_EQ(none->type, 0u);
    EXPECT_EQ(none->usableSizeClass, 0u);
    EXPECT_EQ(none->capacity[0], 0);

    auto f = AirFacility::FromDatabase(id::kRunway);
    f->SetId(3);
    f->armour = 4;
    f->cuts = 2;
    // The list of aircraft has a variable length, so one element makes the round trip and the cuts
    // cover its contents as well as its count.
    f->aircraftList.Insert(std::make_unique<IDRec>(7));
    ByteWriter w;
    f->Write(w);
    ByteReader r(w.Data());
    AirFacility back;
    ASSERT_TRUE(back.Read(r));
    ByteWriter again;
    back.Write(again);
    EXPECT_EQ(again.Data(), w.Data());
    for (std::size_t n = 0; n < w.Data().size(); ++n) {
        const std::string part = w.Data().substr(0, n);
        ByteReader cut(part);
        AirFacility partial;
        // A cut may show in the return value or in the reader's state; either one counts as a
        // failure. Both together must not claim success for any shorter length.
        EXPECT_FALSE(partial.Read(cut) && cut.ok()) << n;
    }
}

// A change record holds enough to go both ways. The same bytes take the entry from the new state
// back to the old one and then forward again.
TEST_F(AircraftRecordsTest, EntryChangesPlayForwardAndBack)
{
    PlaneRecList list;
    auto e = std::make_unique<PlaneRec>(2);
    e->classId = id::kFighter;
    e->count = 4;
    PlaneRec& entry = *list.Insert(std::move(e));
    // The list and the entry both start out as new on the replay channel. Clearing that first
    // makes the record below describe changes to an existing entry instead of its arrival.
    list.ResetTracking(MemberChangeTracker::kReplayChannel);
    entry.ClearNewFlags(MemberChangeTracker::kReplayChannel);
    ByteWriter none;
    // The contents of this first record are thrown away; it leaves the entry's present state as
    // the point from which the next one counts.
    list.Record(none);
    const std::string before = Bytes(entry);

    // The changes cover different kinds of fields: a small number, a bit set, an owned object that
    // did not exist before, and a time.
    entry.count = 3;
    entry.status.SetBits(0x20);
    auto station = StationRecord::Create(StationRecord::kAew);
    entry.SetStation(station.get());
    entry.readyTime = 4000;
    ByteWriter w;
    ASSERT_TRUE(list.Record(w));
    const std::string after = Bytes(entry);

    // Playback starts backwards because the entry is in its newer state. The forward run needs the
    // older state this leaves, and a reader of its own, since the first one has used up its bytes.
    ByteReader back(w.Data());
    ASSERT_TRUE(list.Playback(back, false)) << back.Error();
    EXPECT_EQ(Bytes(entry), before);
    ByteReader forward(w.Data());
    ASSERT_TRUE(list.Playback(forward, true)) << forward.Error();
    EXPECT_EQ(Bytes(entry), after);
}

// ---- references ----

TEST_F(AircraftRecordsTest, ReferencesMirrorTheirEntry)
{
    PlaneRec& ready = AddEntry(1, 5);
    // Adds bits outside the ready bits, so the comparison below shows that a reference takes over
    // the ready bits and drops these two.
    ready.status = PlaneRec::kReadyBits | 0x30000000;
    PlaneRecRef fromReady(1, ready);
    EXPECT_EQ(fromReady.minutesToReady, 0);
    EXPECT_EQ(fromReady.status, PlaneRec::kReadyBits);
    EXPECT_EQ(fromReady.launchState, PlaneRecRef::kIdle);
    PlaneRec& readying = AddEntry(2, 2, id::kAirToAir, 3, 0x20);
    // 150 seconds from now is two and a half minutes, and a reference counts the whole minutes: 2.
    readying.readyTime = 1000 + 150;
    EXPECT_EQ(PlaneRecRef(2, readying).minutesToReady, 2);

    PlaneRecRef two(3, readying);
    PlaneRecRef three(4, ready);
    // Asking for 3 out of a reference of 2 is refused. The result is null and the count stays at
    // 2, so a caller has to test the result before using it.
    three.count = 3;
    EXPECT_FALSE(two.SplitOff(three));
    EXPECT_EQ(two.count, 2);
    PlaneRecRef five(5, ready);
    two.count = 2;
    // The count of the argument says how many to split off: 5 gives 2 away and keeps 3.
    auto off = five.SplitOff(two);
    ASSERT_TRUE(off);
    EXPECT_EQ(five.count, 3);
    EXPECT_EQ(off->count, 2);
}

TEST_F(AircraftRecordsTest, AReferenceOfAnOlderFileHasNoMission)
{
    PlaneRecRef ref(7, AddEntry(1, 5));
    // The arguments are the launch data, the task and the target, in that order.
    ref.SetLaunchTask(0x55, 6, 9);
    ByteWriter w;
    ref.Write(w);
    ASSERT_EQ(w.Data().size(), PlaneRecRef::kRecordBytes);
    ByteReader now(w.Data());
    PlaneRecRef back;
    ASSERT_TRUE(back.Read(now, FormatVersion(3, 10, 0, 26)));
    EXPECT_EQ(back.missionId, 3);
    EXPECT_EQ(back.launchData, 0x55u);
    const std::string oldBytes = w.Data().substr(0, PlaneRecRef::kOldRecordBytes);
    ByteReader old(oldBytes);
    PlaneRecRef older;
    ASSERT_TRUE(older.Read(old, FormatVersion(3, 10, 0, 25)));
    // A mission of 0 means that none was stored. The launch task lies in the common part and
    // survives.
    EXPECT_EQ(older.missionId, 0);
    EXPECT_EQ(older.launchTask, 6);
    ByteReader cut(oldBytes);
    // The short bytes read as a newer record run out before the mission number, and that is a
    // failure, not a mission of 0.
    EXPECT_FALSE(PlaneRecRef().Read(cut, FormatVersion(3, 10, 0, 26)));
}

// This reference stands by itself in no mission's list, so changing its loadout works on the copy
// alone. With logistics off the time is the loadout's own, or 30 minutes when it names none.
TEST_F(AircraftRecordsTest, AWorkingCopyWithoutLogisticsTakesTheLoadoutsReadyTime)
{
    CurrentSession()->aircraftLogistics = 0;
    PlaneRecRef ref(1, AddEntry(1, 2));
    ref.ChangeLoadout(id::kAsw);  // no ready minutes
    EXPECT_EQ(ref.minutesToReady, 30);
    ref.ChangeLoadout(id::kStrike);
    EXPECT_EQ(ref.minutesToReady, 45);
}

// Covers the two ways a mission's references are stored: in full with the mission's record, and as
// changes that can be played in both directions.
TEST_F(AircraftRecordsTest, MissionsWriteReadAndPlayTheirReferences)
{
    AddEntry(1, 5);
    AddEntry(2, 3);
    MissionRec& m = *ops->FindMission(3);
    ASSERT_EQ(m.aircraft.Count(), 2u);
    // Every read before 3.10.1.2 turns the automatic defence on; an own set that has it reads back alike.
    m.parameters = AdoptSmart<PropertySet>(new PropertySet);
    m.parameters->SetName("Air_Set");
    m.parameters->SetInteger("MissionAutoDefenseWeaponsFree", 1);
    ByteWriter w;
    // WriteRecord leaves out the kind, but ReadNew expects it in front, so it has to be written by
    // hand here and again for the second copy.
    w.u16(m.kind);
    m.WriteRecord(w);
    ByteReader r(w.Data());
    auto back = IDListTraits<MissionRec>::ReadNew(r);
    ASSERT_TRUE(back) << r.Error();
    ASSERT_EQ(back->aircraft.Count(), 2u);
    EXPECT_EQ(back->aircraft.Last()->count, 3);
    ByteWriter again;
    again.u16(back->kind);
    back->WriteRecord(again);
    EXPECT_EQ(again.Data(), w.Data());

    // A reference's count change and a new reference, forward and back.
    CurrentSession()->state = Session::kStateLoaded;
    // Bound only after the two references and the property set are in place. They form the
    // starting state, so playing back returns to two references and not to an empty mission.
    m.BindTracker(MemberChangeTracker::kReplayChannel);
    m.aircraft.First()->count = 4;
    // This adds the entry to the carrier as well, but the record below is the mission's, so
    // playback removes and restores the reference and leaves the carrier's list alone.
    AddEntry(3, 1);
    ByteWriter changes;
    m.Record(changes);
    ByteReader bw(changes.Data());
    // Back comes first because the mission is in its newer state: the count goes from 4 to 5 and
    // the third reference disappears. The forward run then brings both changes back.
    m.Playback(bw, false);
    ASSERT_TRUE(bw.ok()) << bw.Error();
    EXPECT_EQ(m.aircraft.First()->count, 5);
    EXPECT_EQ(m.aircraft.Count(), 2u);
    ByteReader fw(changes.Data());
    m.Playback(fw, true);
    ASSERT_TRUE(fw.ok()) << fw.Error();
    EXPECT_EQ(m.aircraft.First()->count, 4);
    EXPECT_EQ(m.aircraft.Count(), 3u);
}

// An entry's mission number and the list holding its reference must agree. Moving through the
// entry or through the operations manager has to keep both in step, with NoMission, number 1, as
// the place for whatever has no valid target.
TEST_F(AircraftRecordsTest, ReferencesMoveBetweenMissions)
{
    PlaneRec& e = AddEntry(1, 5);
    // Called on the entry, this also moves the reference from mission 3 to 4 and updates the
    // number stored inside it.
    e.SetMission(4, true);
    EXPECT_EQ(ops->FindMission(3)->aircraft.Count(), 0u);
    ASSERT_EQ(ops->FindMission(4)->aircraft.Count(), 1u);
    EXPECT_EQ(ops->FindMission(4)->aircraft.First()->missionId, 4);
    // A target that does not exist sends it to NoMission.
    ops->MovePlaneRecRef(1, 50, 4, 40);
    EXPECT_EQ(ops->FindMission(4)->aircraft.Count(), 0u);
    EXPECT_NE(ops->FindMission(1)->FindPlaneRef(50, 1), nullptr);
    // Without one in the source a new reference made from the entry joins NoMission.
    PlaneRec& lone = AddEntry(2, 2, id::kAirToAir, 9);
    // The arguments are entry, host, source and target. Mission 3 exists, yet the new reference
    // does not go there: with nothing to take from the source, the entry lands in NoMission and
    // its own number is corrected from 9 to 1.
    ops->MovePlaneRecRef(2, 50, 9, 3);
    EXPECT_NE(ops->FindMission(1)->FindPlaneRef(50, 2), nullptr);
    EXPECT_EQ(lone.missionId, 1);
    ops->MovePlaneRecRef(2, 50, 3, 3);  // from equals to: nothing
    EXPECT_EQ(ops->FindMission(3)->FindPlaneRef(50, 2), nullptr);
}

// ---- entries ----

TEST_F(AircraftRecordsTest, AnEntryAddedWithoutALandingUnitIsReadyOnTheHostsMission)
{
    // The carrier's own mission decides where the new entry belongs, so it is assigned before the
    // aircraft are added.
    ops->AssignUnit(50, 4);
    // The last argument names the landing unit. With 0 nothing has just flown, so the aircraft
    // count as ready and no readying is needed.
    PlaneRec* e = cv->aircraft.AddAircraft(50, id::kFighter, 3, id::kAirToAir, 0);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsReady());
    EXPECT_EQ(e->missionId, 4);
    EXPECT_EQ(e->spaceEach, PlaneRec::SizeOfClass(id::kFighter));
    ASSERT_NE(ops->FindMission(4)->FindPlaneRef(50, e->GetId()), nullptr);
    EXPECT_EQ(ops->FindMission(4)->FindPlaneRef(50, e->GetId())->count, 3);
    const std::size_t before = cv->aircraft.Count();
    // An unknown class gives null and the list keeps its length, so no half-made entry stays
    // behind.
    EXPECT_EQ(cv->aircraft.AddAircraft(50, 999, 1, 0, 0), nullptr);
    EXPECT_EQ(cv->aircraft.Count(), before);
}

// Splitting has to keep four things in step: the count of the old entry, the new entry, the
// pending readying, and the mission's reference to each of the two entries.
TEST_F(AircraftRecordsTest, SplittingTwoOfSixClonesTheReadyingAndTellsTheMission)
{
    PlaneRec& e = AddEntry(1, 6, id::kAirToAir, 3, 0);
    // The entry starts with no status bits, so this queues a readying, which gives the split
    // something to clone.
    e.ChangeLoadout(id::kAirToAir, true, 0xFFFF, false);
    ASSERT_NE(QueuedReadying(1), nullptr);
    // The request goes both ways. Going in, its entry id names the entry to split and its count
    // how many to take; coming back, the id is that of the entry made.
    PlaneRecRef request(0);
    request.hostId = 50;
    request.entryId = 1;
    request.count = 2;
    request.loadoutId = id::kAirToAir;
    ASSERT_TRUE(cv->aircraft.SplitPlaneRec(request, true, 0xFFFF));
    EXPECT_NE(request.entryId, 1);
    EXPECT_EQ(e.count, 4);
    const PlaneRec* made = cv->aircraft.Find(request.entryId);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->count, 2);
    // Without a readying of its own the new entry would have nothing queued that makes its two
    // aircraft ready.
    EXPECT_NE(QueuedReadying(request.entryId), nullptr);
    MissionRec& m = *ops->FindMission(3);
    ASSERT_NE(m.FindPlaneRef(50, request.entryId), nullptr);
    EXPECT_EQ(m.FindPlaneRef(50, request.entryId)->count, 2);
    EXPECT_EQ(m.FindPlaneRef(50, 1)->count, 4);

    PlaneRecRef missing(0);
    missing.hostId = 50;
    missing.entryId = 77;
    EXPECT_FALSE(cv->aircraft.SplitPlaneRec(missing, true, 0xFFFF));
    // After a failure the id is 0, so the request no longer names an entry that cannot be found.
    EXPECT_EQ(missing.entryId, 0);
}

// The entry, its queued launch and its reference go together when the last aircraft is lost. The
// result tells whether the entry is gone, and it decides whether a pointer to the entry may still
// be used.
TEST_F(AircraftRecordsTest, DestroyingAllAircraftRemovesTheEntryItsLaunchAndReference)
{
    AddEntry(1, 2);
    ScheduleEvent(new LaunchAircraftEvent(50, 1));
    ASSERT_NE(FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, 50), nullptr);
    // One of two is lost, the entry stays with 1, and the result is false.
    EXPECT_FALSE(cv->aircraft.Find(1)->DestroyAircraft(1));
    EXPECT_EQ(cv->aircraft.Find(1)->count, 1);
    // Asking for more than are left counts as all of them. The call erases the entry it runs on,
    // which is why these lines look the entry up again each time instead of keeping a pointer.
    EXPECT_TRUE(cv->aircraft.Find(1)->DestroyAircraft(5));
    EXPECT_EQ(cv->aircraft.Find(1), nullptr);
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, 50), nullptr);
    EXPECT_EQ(ops->FindMission(3)->FindPlaneRef(50, 1), nullptr);

    // With its host gone nothing changes.
    PlaneRec orphan(3);
    // No unit has id 77, so the entry cannot reach the list it would belong to, and its count must
    // stay as it was.
    orphan.hostId = 77;
    orphan.count = 2;
    EXPECT_FALSE(orphan.DestroyAircraft(2));
    EXPECT_EQ(orphan.count, 2);
}

// A launch happens aircraft by aircraft. Each one that gets airborne lowers the reference's count
// by one and joins the mission as a member with the task stored in the reference.
TEST_F(AircraftRecordsTest, EachAircraftTakingOffLowersItsReferenceAndFliesTheLaunchTask)
{
    AddEntry(1, 2);
    MissionRec& m = *ops->FindMission(3);
    m.FindPlaneRef(50, 1)->SetLaunchTask(0x4, 5, 70);
    // Puts one aircraft of entry 1 into the air by handling the creation event directly, without
    // the queue, and returns the id of the unit built, or 0 when none was.
    const auto launch = [&] {
        auto* at = new PathPoint();
        at->SetLocation(cv->location);
        NewUnitEvent e("", 'P', 1, id::kFighter, 0, at, 50, 1, 0, 0);
        e.HandleEvent();
        return e.BuiltUnitId();
    };
    const std::uint16_t first = launch();
    ASSERT_NE(first, 0);
    ASSERT_NE(m.FindPlaneRef(50, 1), nullptr);
    EXPECT_EQ(m.FindPlaneRef(50, 1)->count, 1) << "one of two is up";
    const MissionUnitRec* rec = m.FindUnitRec(first);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->task, 5);
    EXPECT_EQ(rec->taskTarget, 70);
    EXPECT_EQ(rec->taskData, 0x4u);
    EXPECT_NE(FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, first), nullptr) << "stepped on its launch task";

    const std::uint16_t second = launch();
    ASSERT_NE(second, 0);
    EXPECT_EQ(m.FindPlaneRef(50, 1), nullptr) << "the last one up takes the reference with it";
    // The reference disappears with this aircraft, but the task still arrives, so it has to be
    // read from the reference before that is removed.
    EXPECT_EQ(m.FindUnitRec(second)->task, 5);
}

// An entry describes aircraft in one common state. When some are damaged they need an entry of
// their own, with a reference on the same mission.
TEST_F(AircraftRecordsTest, DamagingPartOfAnEntrySplitsTheDamagedAircraftOff)
{
    PlaneRec& e = AddEntry(1, 5);
    // False means that the entry itself still exists: 5 - 3 leaves 2 undamaged aircraft under the
    // old id, and the damaged three get the next free id, 2.
    EXPECT_FALSE(e.DamageAircraft(3));
    EXPECT_EQ(e.count, 2);
    PlaneRec* damaged = cv->aircraft.Find(2);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->count, 3);
    EXPECT_FALSE(damaged->status & PlaneRec::kServiceable);
    EXPECT_EQ(ops->FindMission(3)->FindPlaneRef(50, 2)->count, 3);
    // The aircraft are already unserviceable, so more damage destroys them. The entry is erased
    // and the pointer must not be used after this line.
    EXPECT_TRUE(damaged->DamageAircraft(3));  // damaged again: destroyed
    EXPECT_EQ(cv->aircraft.Find(2), nullptr);
}

// ---- readying ----

TEST_F(AircraftRecordsTest, ReadyingTakesTheLoadoutsTimeAndNeverComesEarlier)
{
    struct Case {
        std::uint16_t loadout;
        // Counted from the game time: 1000 + 45 * 60 = 3700 for the strike loadout, and 1000 +
        // 1800 = 2800 for the one without ready minutes.
        std::uint32_t readyAt;
    } cases[] = {{id::kStrike, 3700}, {id::kAsw, 2800}};
    std::uint16_t entryId = 1;
    for (const Case& c : cases) {
        PlaneRec& e = AddEntry(entryId, 2, 0, 3, 0);
        e.ChangeLoadout(c.loadout, true, 0xFFFF, false);
        ReadyAircraftEvent* ready = QueuedReadying(entryId);
        ASSERT_TRUE(ready);
        // Handling a fresh event starts the readying. It returns true and moves its own time to
        // the end of the work, so the same event object serves for the start and the finish.
        ASSERT_TRUE(ready->HandleEvent());
        EXPECT_EQ(ready->GetTime(), c.readyAt);
        EXPECT_EQ(e.status, PlaneRec::kReadying);
        EXPECT_EQ(e.loadoutId, c.loadout);
        EXPECT_EQ(ops->FindMission(3)->FindPlaneRef(50, entryId)->loadoutId, c.loadout);
        ++entryId;
    }
    // A second change while readying: the 20-minute loadout keeps the strike's 3700.
    cv->aircraft.Find(1)->ChangeLoadout(id::kAirToAir, true, 0xFFFF, false);
    // Two events for entry 1 are queued at this point: the running one, and the new one still in
    // phase 0. The helper could return either, so the loop selects by phase.
    ReadyAircraftEvent* second = nullptr;
    for (GameEvent* g = FindNextEvent(nullptr, Code(EventType::ReadyAircraft)); g; g = FindNextEvent(g, Code(EventType::ReadyAircraft)))
        if (static_cast<ReadyAircraftEvent*>(g)->entryId == 1 && static_cast<ReadyAircraftEvent*>(g)->phase == 0)
            second = static_cast<ReadyAircraftEvent*>(g);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->HandleEvent());
    // Twenty minutes from 1000 would be 2200. The later of the two times holds, so swapping to a
    // quicker loadout cannot shorten a readying that has begun.
    EXPECT_EQ(second->GetTime(), 3700u);
    int queued = 0;
    for (GameEvent* g = FindNextEvent(nullptr, Code(EventType::ReadyAircraft)); g; g = FindNextEvent(g, Code(EventType::ReadyAircraft)))
        if (static_cast<ReadyAircraftEvent*>(g)->entryId == 1) ++queued;
    // Starting the second readying removes the first; with both left, the entry would be finished
    // twice.
    EXPECT_EQ(queued, 1);
}

// When a readying ends, the entry joins a ready one with the same class, loadout and mission,
// which keeps the host's list short. The id of the ready entry survives and the readied one is
// erased.
TEST_F(AircraftRecordsTest, AReadiedEntryMergesIntoAnIdenticalReadyOneAndKeepsItsLaunch)
{
    MissionRec& m = *ops->FindMission(3);
    // Set so that the end of the readying can be seen to clear it: newly ready aircraft are a
    // reason for the mission to look at launches again.
    m.flags.SetBits(MissionRec::kLaunchHold);
    AddEntry(1, 2);
    PlaneRec& readying = AddEntry(2, 3, id::kAirToAir, 3, 0x0F);  // damaged: readying clears it
    ReadyAircraftEvent ready(2, id::kAirToAir, 50);
    // Phase 1 is the finishing stage. The event is handled directly and was not queued, and it
    // answers false because it is done and needs no later time.
    ready.phase = 1;
    EXPECT_FALSE(ready.HandleEvent());
    EXPECT_EQ(cv->aircraft.Find(2), nullptr);
    // 2 + 3 aircraft. The reference grows with the entry, and the one for entry 2 goes. From here
    // on the variable for entry 2 refers to an erased object.
    EXPECT_EQ(cv->aircraft.Find(1)->count, 5);
    EXPECT_EQ(m.FindPlaneRef(50, 1)->count, 5);
    EXPECT_EQ(m.FindPlaneRef(50, 2), nullptr);
    EXPECT_FALSE(m.flags & MissionRec::kLaunchHold);
    (void)readying;

    // Ready while a launch is pending: the launching bit stays and nothing merges.
    PlaneRec& launching = AddEntry(3, 1, id::kAirToAir, 3, 0);
    launching.SetLaunching(true);
    ReadyAircraftEvent again(3, id::kAirToAir, 50);
    again.phase = 1;
    EXPECT_FALSE(again.HandleEvent());
    ASSERT_NE(cv->aircraft.Find(3), nullptr);
    EXPECT_EQ(launching.status, 0x210Fu);
}

TEST_F(AircraftRecordsTest, EventFourteenReadsBackAndCloneCarriesEverything)
{
    // The arguments differ from one another, so two fields read in the wrong order would change
    // the bytes.
    ReadyAircraftEvent e(4, id::kStrike, 50, 12, 7, 8);
    e.phase = 1;
    e.SetTime(5000);
    ByteWriter w;
    e.Write(w);
    // The first byte written is not read back by Read, so the body begins after it.
    const std::string body = w.Data().substr(1);
    ByteReader r(body);
    ReadyAircraftEvent back;
    back.Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.Left(), 0u);
    std::unique_ptr<GameEvent> clone(back.Clone());
    ByteWriter again;
    clone->Write(again);
    EXPECT_EQ(again.Data(), w.Data());
    // Before 3.7.0.0 the requested delay is worked out from the time.
    const std::string oldBody = w.Data().substr(1, w.Data().size() - 3);
    ByteReader old(oldBody);
    ReadyAircraftEvent older;
    older.Read(old, FormatVersion(3, 6, 0, 0));
    ASSERT_TRUE(old.ok());
    // Minutes are rounded up: 4000 seconds are 66.7 minutes, and (4000 + 59) / 60 gives 67.
    EXPECT_EQ(older.requestedDelay, (5000 - 1000 + 59) / 60);
}

// ---- loadout choice ----

TEST_F(AircraftRecordsTest, WithoutLogisticsEveryListedLoadoutIsAvailable)
{
    // With logistics off the stock is not counted. The answer is then -1 for a loadout the class
    // lists, meaning no limit, and 0 for one it may not carry.
    CurrentSession()->aircraftLogistics = 0;
    EXPECT_EQ(CheckLoadoutAvailable(id::kStrike, id::kFighter, cv), -1);
    EXPECT_EQ(CheckLoadoutAvailable(id::kAsw, id::kFighter, cv), 0) << "not one of the class's loadouts";
    EXPECT_EQ(CheckLoadoutAvailable(id::kStrike, 999, cv), 0);
    CurrentSession()->aircraftLogistics = 1;
    // With logistics on the weapons come from the host's magazines, so without a host nothing is
    // available.
    EXPECT_EQ(CheckLoadoutAvailable(id::kStrike, id::kFighter, nullptr), 0);
}

// A score multiplies each weapon's rating by its number, except for a gun, which counts once
// however many rounds it has. The choice then takes the best score among the class's loadouts.
TEST_F(AircraftRecordsTest, LoadoutScoresCountAGunOnceAndEqualScoresKeepTheEarlierLoadout)
{
    CurrentSession()->aircraftLogistics = 0;
    auto* aa = const_cast<AnnexLoadout*>(LoadoutAnnex->Find(id::kAirToAir));
    auto* strike = const_cast<AnnexLoadout*>(LoadoutAnnex->Find(id::kStrike));
    aa->weaponRecs = {id::kRecAam};
    auto* rec = const_cast<WeaponRec*>(FindWeaponRec(id::kRecAam));
    rec->count = 4;
    auto* weapon = const_cast<AnnexWeapon*>(FindAnnexWeapon(rec->weaponId));
    ASSERT_TRUE(weapon && weapon->CanTarget(kTargetAircraft));
    const std::uint32_t rating = weapon->GetTargetRating(kTargetAircraft);
    ASSERT_NE(rating, 0u);
    EXPECT_EQ(ScoreLoadout(id::kAirToAir, kTargetAircraft), 4 * rating);
    const std::uint32_t type = weapon->weaponType;
    weapon->weaponType = 8;  // a gun counts once
    EXPECT_EQ(ScoreLoadout(id::kAirToAir, kTargetAircraft), rating);
    // Put back before the comparison below, which is meant to run with the missile's own type.
    weapon->weaponType = type;

    // The same weapons in both: the class's first listed loadout is chosen.
    strike->weaponRecs = aa->weaponRecs;
    // Both the weapons and the target types have to match, since either could make the scores
    // differ and the order in the list would no longer decide.
    strike->targetTypes = aa->targetTypes;
    EXPECT_EQ(SelectBestLoadout(kTargetAircraft, id::kFighter, cv), id::kAirToAir);
    // None able to attack the mask: 0.
    EXPECT_EQ(SelectBestLoadout(kTargetSubmarine, id::kFighter, cv), 0);
    EXPECT_EQ(SelectBestLoadout(kTargetAircraft, id::kFighter, nullptr), 0);
}

// ---- disbanding and release ----

TEST_F(AircraftRecordsTest, ADisbandedMissionHandsMembersAndAircraftToItsFollowOnOrNoMission)
{
    struct Case {
        // The receiving mission is the named follow-on if it exists and is not the disbanded
        // mission itself; otherwise it is number 1. The last row would hand the members back to
        // the mission that is ending.
        std::uint32_t followOn;
        std::uint16_t receiver;
    } cases[] = {{0, 1}, {44, 1}, {4, 4}, {3, 1}};  // none, missing, named, itself
    for (const Case& c : cases) {
        MissionRec& m = AddTestMission(*ops, 3);
        ops->AssignUnit(50, 3);
        auto plane = std::make_unique<Plane>(id::kFighter, 60, id::kAirToAir);
        plane->sideId = 1;
        World().Units().Insert(std::move(plane));
        ops->AssignUnit(60, 3);
        ops->AssignUnit(61, 3);  // a member whose unit is gone
        // A landing planned under the old mission must not outlive it; the check below finds it
        // removed from the queue.
        ScheduleEvent(new LandAircraftEvent(60, 50));
        AddEntry(1, 4);
        // An ordinary task, so that the join task found at the receiver shows that a member starts
        // afresh there and does not carry its old task along.
        m.FindUnitRec(50)->task = 5;
        m.followOn = c.followOn;
        m.Disband();
        EXPECT_TRUE(m.flags & MissionRec::kEnded);
        EXPECT_EQ(m.units.Count(), 0u) << c.followOn;
        EXPECT_EQ(m.aircraft.Count(), 0u) << c.followOn;
        MissionRec& to = *ops->FindMission(c.receiver);
        ASSERT_NE(to.FindUnitRec(50), nullptr) << c.followOn;
        EXPECT_EQ(to.FindUnitRec(50)->task, MissionUnitRec::kTaskJoin);
        EXPECT_NE(to.FindUnitRec(60), nullptr);
        EXPECT_NE(to.FindPlaneRef(50, 1), nullptr) << c.followOn;
        EXPECT_EQ(cv->aircraft.Find(1)->missionId, c.receiver);
        EXPECT_EQ(FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, 60), nullptr);
        // Next round: a fresh mission 3 and no entry 1.
        to.RemovePlaneRef(50, 1);
        cv->aircraft.Erase(cv->aircraft.Find(1));
        ops->Missions().Erase(&m);
        World().Units().Erase(World().Units().Find(60));
    }
}

// Release sorts the members by what they carry: a home mission is honoured if one is set, a member
// of a group stays, and the rest go to mission 1. Aircraft on the hosts have no home mission and
// go there too.
TEST_F(AircraftRecordsTest, ReleasedMembersGoHomeAndAircraftToNoMission)
{
    MissionRec& m = *ops->FindMission(3);
    ops->AssignUnit(50, 3);
    ops->AssignUnit(70, 3);
    m.FindUnitRec(70)->homeMission = 4;
    ops->AssignUnit(71, 3);
    m.FindUnitRec(71)->groupId = 9;  // grouped: stays for its group
    AddEntry(1, 2);
    m.ReleaseUnits();
    EXPECT_NE(ops->FindMission(1)->FindUnitRec(50), nullptr);
    EXPECT_NE(ops->FindMission(4)->FindUnitRec(70), nullptr);
    EXPECT_NE(m.FindUnitRec(71), nullptr);
    EXPECT_EQ(m.aircraft.Count(), 0u);
    EXPECT_NE(ops->FindMission(1)->FindPlaneRef(50, 1), nullptr);
    EXPECT_EQ(cv->aircraft.Find(1)->missionId, 1);
}


// ---- launches ----

std::vector<LaunchAircraftEvent*> QueuedLaunches()
{
    // Collects launches of all hosts in queue order. The pointers belong to the queue and last
    // only as long as their events stay in it.
    std::vector<LaunchAircraftEvent*> out;
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft)))
        out.push_back(static_cast<LaunchAircraftEvent*>(e));
    return out;
}

// With coverage on, a third of the mission's aircraft should be up. Readying aircraft count
// towards the total but cannot be sent, so 6 ready and 6 readying need 12 / 3 = 4, all from the
// first entry.
TEST_F(AircraftRecordsTest, CoverageKeepsAThirdUpAndLaunchesWholeGroupsSplittingTheRest)
{
    MissionRec& m = *ops->FindMission(3);
    m.flags.SetBits(MissionRec::kMaintainCoverage);
    AddEntry(1, 6);                        // ready
    AddEntry(2, 6, id::kAirToAir, 3, 0);   // readying
    // 12 aircraft, none up, group size 4: need 4, so 4 of the ready 6 launch as one group.
    m.LaunchForCoverage();
    auto launches = QueuedLaunches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->entryId, 1);
    EXPECT_EQ(launches[0]->groupSize, 4);
    // The four that launch keep the old entry and reference, so the queued event's id stays right.
    // The two left behind move to a new entry that remains idle on the same mission.
    EXPECT_EQ(cv->aircraft.Find(1)->count, 4);
    EXPECT_EQ(m.FindPlaneRef(50, 1)->count, 4);
    EXPECT_EQ(m.FindPlaneRef(50, 1)->launchState, PlaneRecRef::kLaunchOrdered);
    ASSERT_EQ(m.aircraft.Count(), 3u);
    // The new reference is added at the end of the list, behind those of entries 1 and 2, so it is
    // the third one.
    const PlaneRecRef* rest = PlaneRecRefList::Next(PlaneRecRefList::Next(m.aircraft.First()));
    EXPECT_EQ(rest->count, 2);
    EXPECT_EQ(rest->launchState, PlaneRecRef::kIdle);
    EXPECT_EQ(cv->aircraft.Find(rest->entryId)->count, 2);
    EXPECT_EQ(cv->aircraft.Find(rest->entryId)->missionId, 3);
    EXPECT_TRUE(m.flags & MissionRec::kLaunchHold);
    // The hold makes the cycle run once.
    m.LaunchForCoverage();
    EXPECT_EQ(QueuedLaunches().size(), 1u);
    // With 4 of 12 launching the third is up: nothing more goes.
    m.ClearLaunchHold();
    m.LaunchForCoverage();
    EXPECT_EQ(QueuedLaunches().size(), 1u);
}

TEST_F(AircraftRecordsTest, WithoutCoverageAReferenceLaunchesWholeUnlessItsKindIsReadying)
{
    MissionRec& m = *ops->FindMission(4);
    AddEntry(5, 5, id::kAirToAir, 4);
    // Serviceable but not ready, with the same class and loadout as entry 5, which makes these two
    // aircraft the ones worth waiting for.
    PlaneRec& waiting = AddEntry(6, 2, id::kAirToAir, 4, PlaneRec::kServiceable);
    // Group size 4: the unlimited need wraps (need + 2 is 1) so f is 0 and the whole 5 would go, but a
    // group of the same class and loadout is readying on the host: it waits.
    m.LaunchForCoverage();
    EXPECT_TRUE(QueuedLaunches().empty());
    // With another loadout the readying pair no longer matches entry 5, so there is nothing to
    // wait for. The hold is cleared as well, because it would stop the second run by itself.
    waiting.loadoutId = id::kStrike;
    m.ClearLaunchHold();
    m.LaunchForCoverage();
    auto launches = QueuedLaunches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->entryId, 5);
    EXPECT_EQ(cv->aircraft.Find(5)->count, 5) << "not split";
    // Launching as many as the reference holds never splits; a failed split changes nothing.
    PlaneRecRef ghost(0);
    ghost.hostId = 50;
    ghost.entryId = 99;
    ghost.count = 3;
    // Sending 2 of 3 needs a split, and entry 99 does not exist. The call returns false and the
    // count is back at 3, so the reference still describes what it did before.
    EXPECT_FALSE(m.LaunchPlanes(ghost, 2, 1));
    EXPECT_EQ(ghost.count, 3);
    EXPECT_EQ(m.GetAirGroupSize(), 4);
}

TEST_F(AircraftRecordsTest, AReferenceAddedForAMemberReturningUnreplacedLaunchesOneAircraft)
{
    MissionRec& m = *ops->FindMission(3);
    ops->AssignUnit(70, 3);
    m.FindUnitRec(70)->task = MissionUnitRec::kTaskReturningUnreplaced;
    // Built by hand because AddEntry would make the reference itself without naming a unit. Here
    // the reference must be added for unit 70, whose task asks for a replacement.
    auto e = std::make_unique<PlaneRec>(8);
    e->hostId = 50;
    e->classId = id::kFighter;
    e->count = 3;
    e->loadoutId = id::kAirToAir;
    e->spaceEach = 2;
    e->status = PlaneRec::kReadyBits;
    e->missionId = 3;
    cv->aircraft.Insert(std::move(e));
    // Adding the reference is enough to order the launch; no coverage cycle is run. One aircraft
    // replaces one member, so a single one is split from the three.
    ASSERT_NE(m.AddPlaneRef(50, 8, 70), nullptr);
    auto launches = QueuedLaunches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->groupSize, 1);
    EXPECT_EQ(cv->aircraft.Find(8)->count, 1);
    EXPECT_EQ(m.CountAircraft(), 3u) << "the other two stay as a reference of their own";
}

// The launch hold keeps a mission from ordering launches again. Sending a member home or asking
// for replacements changes the need, so both clear it, but only when they really do something.
TEST_F(AircraftRecordsTest, SendingHomeAndReplacingClearTheLaunchHold)
{
    auto made = std::make_unique<MissionRec>(3, "Base", FindSide(1));
    // The mission's number is set here; the 3 given to the constructor is not the number.
    made->SetId(5);
    MissionRec& m = *ops->Missions().Insert(std::move(made));
    ops->AssignUnit(70, 5);
    m.flags.SetBits(MissionRec::kLaunchHold);
    EXPECT_TRUE(m.SendUnitHome(70, 50));
    EXPECT_EQ(m.FindUnitRec(70)->task, MissionUnitRec::kTaskReturnToBase);
    EXPECT_FALSE(m.flags & MissionRec::kLaunchHold);
    m.flags.SetBits(MissionRec::kLaunchHold);
    EXPECT_TRUE(m.SendUnitHome(70, 50)) << "already going home: nothing more";
    EXPECT_TRUE(m.flags & MissionRec::kLaunchHold);
    EXPECT_TRUE(m.ReplaceReturningAircraft());
    EXPECT_FALSE(m.flags & MissionRec::kLaunchHold);
    m.flags.SetBits(MissionRec::kEnded | MissionRec::kLaunchHold);
    // An ended mission launches no replacements. The call returns false and leaves the hold set.
    EXPECT_FALSE(m.ReplaceReturningAircraft());
    EXPECT_TRUE(m.flags & MissionRec::kLaunchHold);
}

// ---- reach, weapons and the best-armed launch ----

/// The fighter's table made plain: row 1's altitude columns 1,000 / 5,000 / 10,000 / 15,000 m, speeds
/// 300, 400, 500, 600 kn down the rows, range 250 nm in every cell; the class 500 nm, its strike
/// loadout 1,000 nm.
void PlainFighterTable()
{
    auto* f = FindAnnexPlane(id::kFighter);
    f->range_nm = 500;
    // The two ranges pull apart on purpose: the class says 500, the strike loadout raises it to
    // 1000 and the air-to-air loadout sets it to 0, so each source of a range can be told from the
    // others.
    f->loadouts = {{id::kAirToAir, 0}, {id::kStrike, 1000}};
    static constexpr double kAltitudes[] = {1000, 5000, 10000, 15000};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // The table is stored row by row with four columns, so row 1 and column 1 are element
            // 5.
            f->tableAltitude_m[4 * row + col] = kAltitudes[col];
            f->tableSpeed_kt[4 * row + col] = static_cast<std::uint16_t>(300 + 100 * row);
            f->tableRange_nm[4 * row + col] = 250;
        }
}

// Gives a point due north of another, so the test distances lie along a meridian and can be read
// straight from the case table.
LatLonPoint NmNorthOf(const LatLonPoint& from, std::int32_t nm)
{
    LatLonPoint out;
    // Distances are passed in units of 1/4096 nautical mile. The extra 2048 is half a mile: 100
    // becomes 411648, or 100.5, so a small loss in measuring back cannot drop it to 99.
    NavMath::PointAtRangeBearing(nm * 4096 + 2048, out, from, 0);
    return out;
}

// The three conditions are the loadout's range, a table row fast enough and a column high enough.
// Failing one of them is enough to fail the reach and the strike test alike.
TEST_F(AircraftRecordsTest, ReachTestsWeighTheLoadoutsRangeAgainstTheTablesAtSpeedAndAltitude)
{
    PlainFighterTable();
    cv->location = LatLonPoint(0, 0);
    PlaneRec& e = AddEntry(1, 2, id::kStrike);
    EXPECT_EQ(e.GetRange(), 1000);
    // R 1000, G 250: reaching and returning needs h/10 + 2h/5 below 80 (under 160 nm); a strike
    // 3h/20 + h/5 (under about 228 nm).
    struct Case {
        std::int32_t nm;
        std::uint16_t speed;
        double altitude;
        bool reach, strike;
    } cases[] = {
        {100, 400, 3000, true, true},
        {200, 400, 3000, false, true},
        {300, 400, 3000, false, false},
        {100, 700, 3000, false, false},    // faster than every row
        {100, 400, 20000, false, false},   // above every column
    };
    // Worked with the sums above, against the limit of 80: at 100 nm a return flight needs 10 + 40
    // = 50 and passes. At 200 it needs 20 + 80 = 100 and fails, while a strike needs 30 + 40 = 70
    // and passes. At 300 the strike needs 45 + 60 = 105.
    for (const Case& c : cases) {
        const LatLonPoint p = NmNorthOf(cv->location, c.nm);
        EXPECT_EQ(e.CanReachAndReturn(p, c.speed, c.altitude), c.reach) << c.nm << " nm at " << c.speed;
        EXPECT_EQ(e.CanStrikeAndReturn(p, c.speed, c.altitude), c.strike) << c.nm << " nm at " << c.speed;
    }
    const LatLonPoint near = NmNorthOf(cv->location, 10);
    // A listed loadout of range 0 and a loadout the class does not list fail, so does a table cell of 0.
    e.loadoutId = id::kAirToAir;
    EXPECT_EQ(e.GetRange(), 0);
    EXPECT_FALSE(e.CanReachAndReturn(near, 400, 3000));
    e.loadoutId = id::kAsw;
    EXPECT_EQ(e.GetRange(), 500) << "an unlisted loadout leaves the class's range";
    // The range alone would do for 10 miles; the refusal comes from the loadout not being one of
    // the class's.
    EXPECT_FALSE(e.CanReachAndReturn(near, 400, 3000));
    e.loadoutId = 0;
    // No loadout at all is allowed, and the class's own range of 500 applies.
    EXPECT_TRUE(e.CanReachAndReturn(near, 400, 3000));
    // At 400 knots and 3,000 m the lookup lands on row 1, the first that is fast enough, and
    // column 1 with 5,000 m, the first that is high enough. Clearing that one cell therefore
    // blocks the same flight that passed a line earlier.
    FindAnnexPlane(id::kFighter)->tableRange_nm[4 * 1 + 1] = 0;
    EXPECT_FALSE(e.CanReachAndReturn(near, 400, 3000));
    e.classId = 999;
    EXPECT_EQ(e.GetRange(), 0);
    EXPECT_FALSE(e.CanStrikeAndReturn(near, 400, 3000));
}

// Looking up a speed and looking up the ceiling treat the columns differently: the speed uses the
// first three, while the ceiling takes the 15,000 m of the fourth.
TEST_F(AircraftRecordsTest, SpeedAndAltitudeComeFromTheClassesTableRow)
{
    PlainFighterTable();
    auto* f = FindAnnexPlane(id::kFighter);
    PlaneRec& e = AddEntry(1, 2);
    // Row 2 flies 300 + 2 * 100 = 500 knots, and 4,000 m falls under the 5,000 m column.
    EXPECT_EQ(e.GetSpeedAtAltitude(2, 4000), 500);
    // 12,000 m lies above the third column's 10,000. The fourth would cover it but is not looked
    // at, so the speed is 0.
    EXPECT_EQ(e.GetSpeedAtAltitude(2, 12000), 0) << "only the first three columns count";
    double ceiling = 0, floor = 0;
    e.GetAltitudeRange(1, ceiling, floor);
    EXPECT_EQ(ceiling, 15000);
    const std::uint32_t flags = f->planeFlags;
    struct Case {
        std::uint32_t flags;
        double floor;
    } cases[] = {{0, 101}, {0x20, 31}, {0x40, 20}, {0x20000000, 20}, {0x60, 20}};
    // The lowest floor wins when flags combine: 0x60 sets both the bit for 31 and the bit for 20,
    // and the result is 20.
    for (const Case& c : cases) {
        f->planeFlags = c.flags;
        e.GetAltitudeRange(1, ceiling, floor);
        EXPECT_EQ(floor, c.floor) << std::hex << c.flags;
    }
    f->planeFlags = flags;
    e.classId = 999;
    e.GetAltitudeRange(1, ceiling, floor);
    // The ceiling lies below the floor, so no altitude fits in between and an unknown class cannot
    // be given a height to fly at.
    EXPECT_EQ(ceiling, -20);
    EXPECT_EQ(floor, 0);
}

// The reach comes from the loadout alone, while the weapon count adds the class's fixed mounts.
// Without a loadout the reach is therefore 0 and the mounts still count.
TEST_F(AircraftRecordsTest, AttackRangeAndWeaponCountReadTheLoadoutAndTheClassMounts)
{
    auto* aa = FindAnnexLoadout(id::kAirToAir);
    aa->weaponRecs = {id::kRecAam, id::kRecAirGun};
    auto* aam = FindWeaponRec(id::kRecAam);
    aam->count = 4;
    auto* missile = FindAnnexWeapon(aam->weaponId);
    ASSERT_TRUE(missile && missile->CanTarget(kTargetAircraft));
    auto* gunRec = FindWeaponRec(id::kRecAirGun);
    auto* gun = gunRec ? FindAnnexWeapon(gunRec->weaponId) : nullptr;
    ASSERT_TRUE(gun);
    PlaneRec& e = AddEntry(1, 2, id::kAirToAir);
    // Adds up the mounts straight from the annex, so the expected number follows the fixture's
    // data and the check rests on the sum, not on a fixed figure.
    const std::uint32_t mounts = [] {
        std::uint32_t n = 0;
        for (const AnnexArcEntry& m : FindAnnexPlane(id::kFighter)->mounts)
            if (const AnnexMount* mount = FindAnnexMount(m.id)) n += mount->CountEffectiveWeapons(kTargetAircraft, false);
        return n;
    }();
    // A weapon that cannot engage the target adds nothing, so the gun's share depends on what the
    // fixture lets it target.
    const std::uint32_t gunCount = gun->CanTarget(kTargetAircraft) ? gunRec->count : 0;
    EXPECT_EQ(e.CountAttackWeapons(kTargetAircraft), mounts + 4 + gunCount);

    missile->weaponType = 1;
    // Ranges are in tenths of a nautical mile: 150 is 15 miles and the gun's 20 is 2.
    missile->maxLaunchRange_dnm = 150;
    EXPECT_EQ(e.GetAttackRange(kTargetAircraft), 150) << "the missile outreaches a gun's 20";
    missile->maxLaunchRange_dnm = 5;
    // A gun or a bomb has a fixed reach of 20 whatever its launch range, and a weapon that cannot
    // target aircraft has none.
    const std::uint16_t gunReach = gun->CanTarget(kTargetAircraft) && (gun->weaponType == 8 || gun->weaponType == 2) ? 20 : 0;
    // The longest reach among the weapons counts, so a missile cut down to 5 gives way to the gun
    // if that can engage.
    EXPECT_EQ(e.GetAttackRange(kTargetAircraft), std::max<std::uint16_t>(5, gunReach));
    missile->weaponType = 2;  // a bomb reaches 2 nm whatever its launch range
    EXPECT_EQ(e.GetAttackRange(kTargetAircraft), 20);
    missile->weaponType = 256;  // a sonobuoy reaches nothing
    EXPECT_EQ(e.GetAttackRange(kTargetAircraft), gunReach);
    e.loadoutId = 0;
    EXPECT_EQ(e.GetAttackRange(kTargetAircraft), 0);
    EXPECT_EQ(e.CountAttackWeapons(kTargetAircraft), mounts);
}

// The stock is summed over the magazine's entries for a weapon and divided by what one load takes,
// rounded down.
TEST_F(AircraftRecordsTest, WithLogisticsTheCarriersMagazinesArmThreeAircraft)
{
    CurrentSession()->aircraftLogistics = 1;
    auto* aa = FindAnnexLoadout(id::kAirToAir);
    aa->weaponRecs = {id::kRecAam};
    auto* aam = FindWeaponRec(id::kRecAam);
    aam->count = 2;
    // The test only says something if the missile is a weapon drawn from the magazines, so this is
    // checked before the counting.
    ASSERT_TRUE(FindAnnexWeapon(aam->weaponId)->IsPayloadWeapon());
    cv->magazines.RemoveAll();
    auto mag = std::make_unique<Mount>(1);
    mag->weapons.push_back(testunit::MountEntry(1, 4, 0, aam->weaponId, 20, 0, 1));
    mag->weapons.push_back(testunit::MountEntry(2, 3, 0, aam->weaponId, 20, 0, 1));
    cv->magazines.Insert(std::move(mag));
    EXPECT_EQ(CheckLoadoutAvailable(id::kAirToAir, id::kFighter, cv), 3) << "7 missiles, 2 a load";
    cv->magazines.First()->weapons[1].count = 1;
    // 4 + 1 = 5 missiles at 2 a load arm two aircraft, and the odd one is left over.
    EXPECT_EQ(CheckLoadoutAvailable(id::kAirToAir, id::kFighter, cv), 2);
    CurrentSession()->aircraftLogistics = 0;
    EXPECT_EQ(CheckLoadoutAvailable(id::kAirToAir, id::kFighter, cv), -1) << "whatever the magazines hold";
}

// The choice goes by the weapons one aircraft carries, not by the size of the entry, and the
// chosen entry is sent complete without a split.
TEST_F(AircraftRecordsTest, TheBestArmedEntryLaunchesWholeAsOneAirGroup)
{
    auto* aa = FindAnnexLoadout(id::kAirToAir);
    auto* strike = FindAnnexLoadout(id::kStrike);
    aa->weaponRecs = {id::kRecAam};
    strike->weaponRecs = {id::kRecAam};
    auto* aam = FindWeaponRec(id::kRecAam);
    aam->count = 2;
    AddEntry(1, 2, id::kStrike);
    AddEntry(2, 3, id::kAirToAir);
    AddEntry(3, 4, id::kAirToAir);
    // One aircraft of entry 1 now has 4 missiles against 2 in the others. Counted by entry, entry
    // 3 would reach the same 8 missiles with its four aircraft and win as the later one, so the
    // result tells the two ways apart.
    strike->weaponRecs = {id::kRecAam, id::kRecAam};  // entry 1 carries twice the missiles
    MissionRec& m = *ops->FindMission(3);
    // Returns entry id and group size for each queued launch, so one comparison also shows that
    // there was exactly one.
    const auto launched = [&] {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::LaunchAircraft)); e; e = FindNextEvent(e, Code(EventType::LaunchAircraft))) {
            auto* l = static_cast<LaunchAircraftEvent*>(e);
            out.emplace_back(l->entryId, l->groupSize);
        }
        return out;
    };
    EXPECT_TRUE(LaunchBestArmedAircraft(m.aircraft, nullptr, kTargetAircraft));
    EXPECT_EQ(launched(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1, 2}}));
    EXPECT_EQ(m.aircraft.Count(), 3u) << "the mission's list is left as it was";

    // A reference with a launch target is passed over; of equal counts the later wins.
    RemoveUnitEvents(Code(EventType::LaunchAircraft), 50);
    m.FindPlaneRef(50, 1)->launchTarget = 7;
    EXPECT_TRUE(LaunchBestArmedAircraft(m.aircraft, nullptr, kTargetAircraft));
    // With entry 1 passed over, entries 2 and 3 both carry 2 missiles an aircraft, and the later
    // of the two is taken.
    EXPECT_EQ(launched(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{3, 4}}));
    // Nothing able to attack: the only candidate still goes.
    RemoveUnitEvents(Code(EventType::LaunchAircraft), 50);
    PlaneRecRefList one;
    // The list is made for the call and belongs to no mission. The 1 is the reference's place in
    // this list, and the launch goes by the id of entry 2.
    one.Insert(std::make_unique<PlaneRecRef>(1, *cv->aircraft.Find(2)));
    EXPECT_TRUE(LaunchBestArmedAircraft(one, nullptr, kTargetSubmarine));
    EXPECT_EQ(launched(), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 3}}));
    PlaneRecRefList none;
    // False is the answer when there is no candidate at all, which differs from a candidate
    // without suitable weapons.
    EXPECT_FALSE(LaunchBestArmedAircraft(none, nullptr, kTargetAircraft));
}

// A member that fires goes back to waiting once its last attack has left the pending list. The
// release may be reported earlier or for a member with another task, and then nothing changes.
TEST_F(AircraftRecordsTest, AFiringMemberIsReleasedOnlyWithoutAttacksLeft)
{
    MissionRec& m = *ops->FindMission(3);
    ops->AssignUnit(50, 3);
    MissionUnitRec& rec = *m.FindUnitRec(50);
    rec.SetTask(MissionUnitRec::kTaskFiring, 9, 1);
    // One flag is the mission's own mark and the other records a user's choice. The release below
    // clears the first and must keep the second.
    rec.flags = MissionUnitRec::kEmissionsApplied | MissionUnitRec::kSensorsSetByUser;
    cv->pendingAttacks.Insert(std::make_unique<PendingAttack>(1));
    m.OnUnitReleased(rec);
    EXPECT_EQ(rec.task, MissionUnitRec::kTaskFiring) << "an attack is still pending";
    cv->pendingAttacks.RemoveAll();
    m.OnUnitReleased(rec);
    EXPECT_EQ(rec.task, MissionUnitRec::kTaskAwaiting);
    EXPECT_EQ(rec.taskTarget, 0);
    EXPECT_EQ(rec.flags, MissionUnitRec::kSensorsSetByUser);
    rec.SetTask(2, 9, 1);
    m.OnUnitReleased(rec);
    EXPECT_EQ(rec.task, 2) << "only a firing member is released";
}

// Entries loaded from a file may not fit the annexes in use. An unknown class cannot be kept, so
// the entry goes; a loadout that the class does not list can be cleared, and the aircraft stay.
TEST_F(AircraftRecordsTest, ValidatingAfterALoadDropsUnknownClassesAndClearsIllegalLoadouts)
{
    AddEntry(1, 2, id::kAirToAir);
    AddEntry(2, 2, id::kAsw);  // the fighter does not carry the ASW loadout
    // Substitutions belong to the loadout they alter, so they have to be emptied together with it.
    cv->aircraft.Find(2)->substitutions.Insert(std::make_unique<IDNumRec>(2, 1));
    // The class is changed after the insertion because the helper always makes fighters.
    AddEntry(3, 2, id::kAirToAir).classId = 999;
    ValidateAircraftLoadouts(World().Units());
    ASSERT_NE(cv->aircraft.Find(1), nullptr);
    EXPECT_EQ(cv->aircraft.Find(1)->loadoutId, id::kAirToAir);
    ASSERT_NE(cv->aircraft.Find(2), nullptr);
    EXPECT_EQ(cv->aircraft.Find(2)->loadoutId, 0);
    EXPECT_EQ(cv->aircraft.Find(2)->substitutions.Count(), 0u);
    EXPECT_EQ(cv->aircraft.Find(3), nullptr);
}

}  // namespace

namespace {

// During an edit the missions work on copies of their references, and the running lists, the
// entries and their mission numbers stay as they are until the commit carries the result over.
TEST_F(AircraftRecordsTest, EditedAircraftMoveOnlyInTheCopiesUntilTheCommit)
{
    PlaneRec& spare = AddEntry(1, 6, id::kAirToAir, OperationsManager::kNoMission);
    PlaneRec& flight = AddEntry(2, 4);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    MissionRec* three = ops->FindMission(3);
    MissionRec* four = ops->FindMission(4);
    // Opens the edit: from here on the missions have their copied references in editAircraft.
    ops->GetMissionList();
    ASSERT_EQ(three->editAircraft.Count(), 1u);

    // Mission 3 gives its flight back; mission 4 takes the spare aircraft.
    std::unique_ptr<PlaneRecRefList> shown = three->GetEditedAircraftList();
    ASSERT_TRUE(shown);
    // In a list that is handed back, this mark selects the aircraft to be moved.
    shown->First()->removed = 1;
    three->UnassignEditedAircraft(std::move(shown), none->editAircraft);
    // Mission 3 keeps the reference with its mark instead of erasing it, so the commit can still
    // see what has to leave the running mission.
    EXPECT_TRUE(three->editAircraft.First()->removed);
    ASSERT_NE(none->editAircraft.FindRef(50, 2), nullptr);
    auto picked = std::make_unique<PlaneRecRefList>();
    auto p = std::make_unique<PlaneRecRef>(*none->editAircraft.FindRef(50, 1));
    p->removed = 1;
    picked->Insert(std::move(p));
    // The second argument is the edit list that gives the aircraft up, which here is NoMission's
    // copy and not its running list.
    four->AssignEditedAircraft(std::move(picked), &none->editAircraft);
    ASSERT_NE(four->editAircraft.FindRef(50, 1), nullptr);
    EXPECT_EQ(four->editAircraft.FindRef(50, 1)->count, 6);
    EXPECT_NE(three->FindPlaneRef(50, 2), nullptr) << "the running missions are untouched";
    EXPECT_EQ(four->aircraft.Count(), 0u);
    EXPECT_EQ(four->CountAircraft(), 6u) << "the edit counts its copies";

    // The commit moves the running references and also sets the mission numbers of the entries
    // themselves, so both are checked below.
    ops->EndMissionEdit(true);
    EXPECT_EQ(three->aircraft.Count(), 0u);
    ASSERT_NE(four->FindPlaneRef(50, 1), nullptr);
    EXPECT_EQ(four->FindPlaneRef(50, 1)->count, 6);
    EXPECT_EQ(spare.missionId, 4);
    ASSERT_NE(none->FindPlaneRef(50, 2), nullptr);
    EXPECT_EQ(none->FindPlaneRef(50, 1), nullptr);
    EXPECT_EQ(flight.missionId, OperationsManager::kNoMission);
    // The copies are dropped in the missions that gave, took and held aircraft alike, so the next
    // edit starts from the running state.
    for (MissionRec* m : {none, three, four}) {
        EXPECT_EQ(m->editAircraft.Count(), 0u);
        EXPECT_FALSE(m->editSettings);
    }
}

// The same deletion is made twice, once dropped and once committed, so the first half shows that
// nothing leaks out of an edit and the second that the deletion itself works.
TEST_F(AircraftRecordsTest, DroppedAircraftEditsChangeNothing)
{
    AddEntry(2, 4);
    MissionRec* none = ops->FindMission(OperationsManager::kNoMission);
    MissionRec* three = ops->FindMission(3);
    ops->GetMissionList();
    // Deletion in the edit marks the mission's aircraft as removed and adds them to the copies of
    // the mission passed in.
    three->DeleteInEdit(*none);
    EXPECT_TRUE(three->editAircraft.First()->removed);
    EXPECT_NE(none->editAircraft.FindRef(50, 2), nullptr);
    EXPECT_FALSE(three->GetUnitList(nullptr)) << "a mission deleted in the edit lists nothing";
    ops->EndMissionEdit(false);
    EXPECT_NE(three->FindPlaneRef(50, 2), nullptr);
    // The mark is taken back as well; left set, it would make the next edit treat the mission as
    // deleted from the start.
    EXPECT_EQ(three->editDeleted, 0);
    EXPECT_EQ(none->editAircraft.Count(), 0u);
    // Committed, the deleted mission goes and its aircraft are NoMission's.
    ops->GetMissionList();
    three->DeleteInEdit(*none);
    ops->EndMissionEdit(true);
    // The mission object is gone after the commit, so it is looked up by number and the old
    // pointer is not used again.
    EXPECT_EQ(ops->FindMission(3), nullptr);
    EXPECT_NE(none->FindPlaneRef(50, 2), nullptr);
}

}  // namespace

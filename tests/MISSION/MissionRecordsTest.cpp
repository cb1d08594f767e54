// Mission records: the base record at its version gates, the list's kind factory and change records,
// the member records, and the registry the side's operations manager keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Arena/Entities/Sub.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/MissionEvents.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "MISSION/MissionSettings.h"
#include "scenario/Side.h"
#include "support/HexBytes.h"
#include "support/WorldFixture.h"
#include "support/MissionTestData.h"

namespace {
using missiondata::ReadBack;
using missiondata::Written;

/// A mission with every stored field set.
std::unique_ptr<MissionRec> FullMission(std::uint16_t id)
{
    // The plotted class supplies the kind, which is why tests that read this record back expect
    // kind 2 without setting it here.
    auto m = std::make_unique<PlottedMissionRec>(nullptr);
    m->SetId(id);
    m->createCode = 2;
    m->flags.SetRaw(0x80002405);
    m->pursuitRadius = 40;
    m->spare.SetRaw(7);
    // Every slot gets its own value, 100 for the first and 111 for plan[11], so a shifted or
    // swapped entry changes the written bytes. OldRecordingsApplyOnlyTheMembersOfTheirTime also
    // needs plan[11] to start away from the 5 it plays back.
    for (std::size_t i = 0; i < MissionRec::kPlanValues; ++i) m->plan[i].SetRaw(static_cast<std::uint16_t>(100 + i));
    m->startWindow_s = 900;
    m->currentNetwork.SetRaw(3);
    // Unit 12 carries values that differ from a fresh record's, such as spare 77 against the
    // default 10, so a field dropped on the way shows. Unit 14 below keeps what the constructor
    // gives it. Tests look unit 12 up by number, so changing its id or its task of 5 breaks them.
    auto rec = std::make_unique<MissionUnitRec>(12);
    rec->task.SetRaw(5);
    rec->taskData.SetRaw(0x1234);
    rec->zoneWaypoint.SetRaw(4);
    rec->spare = 77;
    m->units.Insert(std::move(rec));
    m->units.Insert(std::make_unique<MissionUnitRec>(14));
    m->networks.Insert(std::make_unique<IDRec>(3));
    m->targetTypes = 0xC7F0;
    m->name = "Picket";
    m->description = "Picket line";
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetName("Picket_Set");
    set->SetInteger("Mission_AirGroupSize", 2);
    // Every read before 3.10.1.2 turns the automatic defence on; a read mission carries it.
    set->SetInteger("MissionAutoDefenseWeaponsFree", 1);
    m->parameters = set;
    m->followOn.SetRaw(9);
    return m;
}

/// The base record of an older layout, written field by field.
struct OldRecord {
    FormatVersion v;
    std::string bytes;
};
// The order of these writes is the record's layout, so it has to follow the reader exactly; one
// field too many or too few shifts everything after it. The version passed here must also be the
// session's file version during the read, since the bytes themselves do not name it.
OldRecord WriteOld(const FormatVersion& v, std::uint16_t flags16, bool followOn)
{
    ByteWriter w;
    w.u16(2);  // kind
    w.u16(5);  // id
    w.u16(2);
    if (v < FormatVersion(2, 1, 0, 0)) w.u16(flags16);
    else w.u32(flags16);
    w.u16(25);
    w.u8(0);
    // Each plan value equals its index. Older layouts hold 0 to 3 only, so plan[3] must read as 3
    // in both forms, while plan[4] stays 0 for the short one instead of picking up bytes of the
    // next field.
    for (int i = 0; i < (v < FormatVersion(2, 1, 0, 0) ? 4 : 12); ++i) w.u16(static_cast<std::uint16_t>(i));
    if (v >= FormatVersion(2, 1, 0, 0)) w.u32(60);
    w.u16(0);
    w.u16(0);  // units
    w.u16(0);  // aircraft
    w.u16(0);  // networks
    w.u32(0);
    // Text lengths grow from one byte to two at 2.1.8.0. The length counts the terminator, so
    // "Old" is stored as 4, and the 0 after it means there is no description.
    if (v < FormatVersion(2, 1, 8, 0)) {
        w.u8(4);
        w.bytes("Old", 4);
        w.u8(0);
    } else {
        w.u16(4);
        w.bytes("Old", 4);
        w.u16(0);
        if (v >= FormatVersion(3, 9, 0, 1) && !(v > FormatVersion(3, 9, 0, 2) && v < FormatVersion(3, 10, 0, 0))) {
            PropertySet set;
            set.SetName("Old_Set");
            set.WriteBinary(w);
        }
        if (followOn) w.u32(33);
    }
    return {v, w.Data()};
}

class MissionRecords : public WorldFixture {
protected:
    // Makes a session with the wanted file version current for as long as the object lives. The
    // destructor body runs before the member session is destroyed, so the current session pointer
    // is cleared before it could dangle, also when a failed ASSERT leaves the test early.
    struct VersionedRead {
        Session s;
        explicit VersionedRead(const FormatVersion& v)
        {
            s.fileVersion = v;
            SetCurrentSession(&s);
        }
        ~VersionedRead() { SetCurrentSession(nullptr); }
    };
};

// Reads a full record back and writes it again. The single checks name the field that went wrong,
// while the byte comparison also covers stored fields that have no check of their own.
TEST_F(MissionRecords, BaseRecordWritesReadsAndWritesTheSame)
{
    auto m = FullMission(5);
    const std::string first = Written(*m);
    std::string error;
    auto back = ReadBack(first, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Id(), 5);
    EXPECT_EQ(back->kind, 2);
    EXPECT_EQ(back->Name(), "Picket");
    EXPECT_EQ(back->description.value_or(""), "Picket line");
    EXPECT_EQ(back->followOn, 9u);
    ASSERT_TRUE(back->units.Find(12));
    EXPECT_EQ(back->units.Find(12)->spare, 77);
    EXPECT_EQ(back->units.Find(12)->zoneWaypoint, 4);
    ASSERT_TRUE(back->parameters);
    std::int32_t size = 0;
    EXPECT_TRUE(back->parameters->GetInteger("Mission_AirGroupSize", size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(HexBytes(Written(*back)), HexBytes(first));

    // No description: length 0 and none back; no name: length 1 and an empty name back.
    m->description.reset();
    m->name.reset();
    back = ReadBack(Written(*m));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->description.has_value());
    EXPECT_EQ(back->Name(), "");
}

TEST_F(MissionRecords, OlderLayoutsAtEveryVersionGate)
{
    struct Case {
        FormatVersion v;
        bool followOn;
        std::uint32_t flags;       // expected
        std::uint32_t window;
        bool ownSet;               // the record's own parameter set is read
        std::uint32_t expectedFollowOn;
    };
    const Case cases[] = {
        {FormatVersion(2, 0, 9, 0), false, 0x10003, 0, false, 0},
        {FormatVersion(2, 1, 0, 0), false, 0x3, 60, false, 0},
        {FormatVersion(3, 9, 0, 1), false, 0x3, 60, true, 0},
        {FormatVersion(3, 9, 0, 5), false, 0x3, 60, false, 0},
        {FormatVersion(3, 10, 0, 12), false, 0x3, 60, true, 0},
        {FormatVersion(3, 10, 0, 13), true, 0x3, 60, true, 33},
    };
    for (const Case& c : cases) {
        const OldRecord old = WriteOld(c.v, 0x3, c.followOn);
        // Must be alive before ReadBack, which takes the version from the current session. It goes
        // out of scope at the end of each pass, so one case's version does not reach the next.
        VersionedRead reading(c.v);
        std::string error;
        auto m = ReadBack(old.bytes, &error);
        ASSERT_TRUE(m) << c.v.ToString() << ": " << error;
        EXPECT_EQ(m->flags, c.flags) << c.v.ToString();
        EXPECT_EQ(m->startWindow_s, c.window) << c.v.ToString();
        EXPECT_EQ(m->Name(), "Old") << c.v.ToString();
        EXPECT_EQ(m->followOn, c.expectedFollowOn) << c.v.ToString();
        EXPECT_EQ(m->plan[3], 3) << c.v.ToString();
        if (c.v < FormatVersion(2, 1, 0, 0)) {
            EXPECT_EQ(m->plan[4], 0) << "no sonar plan before 2.1.0.0";
        }
        if (c.ownSet) {
            ASSERT_TRUE(m->parameters) << c.v.ToString();
            // Telling the sets apart by name shows where the parameters came from: "Old_Set" can
            // only have come out of the record. Without a stored set, a mission may have no
            // parameters or the default of kind 2, and the branch below accepts both.
            EXPECT_EQ(m->parameters->GetName(), "Old_Set");
        } else if (m->parameters) {
            EXPECT_EQ(m->parameters->GetName(), MissionRec::DefaultSetName(2)) << c.v.ToString();
        }
        // Before 3.7.0.0 the radius is the game's default.
        EXPECT_EQ(m->pursuitRadius, c.v < FormatVersion(3, 7, 0, 0) ? 0 : 25) << c.v.ToString();
    }
}

TEST_F(MissionRecords, DamagedRecordsFailWithAReason)
{
    const std::string good = Written(*FullMission(5));
    // Cuts the record at lengths 0, 3, 6 and so on, and stays below the full size, so each piece
    // lacks at least one byte. The empty input is included, and even that must give a reason and
    // not just a null result.
    for (std::size_t cut = 0; cut < good.size(); cut += 3) {
        std::string error;
        EXPECT_FALSE(ReadBack(good.substr(0, cut), &error)) << cut;
        EXPECT_FALSE(error.empty()) << cut;
    }
    // A name length beyond the bytes left.
    ByteWriter w;
    w.u16(2);
    auto m = FullMission(5);
    m->name = "X";
    std::string bytes = Written(*m);
    // The two bytes before the name are its length, low byte first. The search string is built
    // with an explicit size because the terminator belongs to it; as a plain literal it would end
    // after the X. The bytes FF 7F below make the length 32767, far more than the record holds.
    const std::size_t at = bytes.find(std::string("X\0", 2)) - 2;
    bytes[at] = '\xFF';
    bytes[at + 1] = '\x7F';
    std::string error;
    EXPECT_FALSE(ReadBack(bytes, &error));
    EXPECT_NE(error.find("name"), std::string::npos) << error;
    // A stored name without its terminator reads up to the length.
    m->name = "Abc";
    bytes = Written(*m);
    // "Abc" is stored with length 4, terminator included. Overwriting the terminator leaves the
    // length alone, so the reader takes all four bytes and returns "Abcd".
    bytes[bytes.find("Abc") + 3] = 'd';
    auto back = ReadBack(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Name(), "Abcd");
}

TEST_F(MissionRecords, KindsWithoutAClassFailTheRead)
{
    // The kind is the first 16-bit value of the record, low byte first, so patching two bytes
    // changes the kind and leaves the rest valid. The reason must quote the number in parentheses,
    // for example "(65535)" for 0xFFFF.
    for (std::uint16_t kind : {0, 10, 0xFFFF}) {
        std::string bytes = Written(*FullMission(5));
        bytes[0] = static_cast<char>(kind & 0xFF);
        bytes[1] = static_cast<char>(kind >> 8);
        std::string error;
        EXPECT_FALSE(ReadBack(bytes, &error)) << kind;
        EXPECT_NE(error.find("(" + std::to_string(kind) + ")"), std::string::npos) << error;
    }
    // A kind that registers reads.
    MissionRecList::RegisterKind(11, [](Side* s) -> std::unique_ptr<MissionRec> {
        auto m = std::make_unique<PlottedMissionRec>(s);
        // The plotted class brings its own kind, so the factory has to replace it for the mission
        // to carry the number it was registered under.
        m->kind = 11;
        return m;
    });
    std::string bytes = Written(*FullMission(5));
    // Only the low byte needs changing: the record was written with kind 2, so the high byte is
    // already 0.
    bytes[0] = 11;
    EXPECT_TRUE(ReadBack(bytes));
}

// The game creates missions of every kind before each kind has its own class: such a mission keeps
// the common record, so it saves, loads and plays back (it once wrote its kind alone).
TEST_F(MissionRecords, KindsTheGameCreatesWithoutTheirOwnClassKeepTheCommonRecord)
{
    for (std::uint16_t kind = 3; kind <= 8; ++kind) {
        // A kind that has its own class is created by that class and may store more than the
        // common record, so it is left out of this check. The loop covers fewer kinds as more of
        // them are registered.
        if (MissionRecList::IsKindRegistered(kind)) continue;
        auto m = std::make_unique<MissionRec>(6, "Vigil", nullptr);
        m->kind = kind;
        m->SetId(7);
        m->pursuitRadius = 33;
        const std::string bytes = Written(*m);
        std::string error;
        auto back = ReadBack(bytes, &error);
        ASSERT_TRUE(back) << kind << ": " << error;
        EXPECT_EQ(back->kind, kind);
        EXPECT_EQ(back->Id(), 7);
        EXPECT_EQ(back->Name(), "Vigil");
        EXPECT_EQ(back->pursuitRadius, 33);
        EXPECT_EQ(HexBytes(Written(*back)), HexBytes(bytes));
    }
}

// Gives playback tests a loaded session and a side whose changes are tracked on the replay
// channel. Without the tracker bound, later edits would not be gathered for Record.
class MissionPlayback : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession(true);
        session->state = Session::kStateLoaded;
        side = std::make_unique<Side>(1, "Blue");
        side->BindTracker(MemberChangeTracker::kReplayChannel);
    }
    void TearDown() override
    {
        // The side goes first, while the session that the base fixture made still exists, because
        // its missions are released along with it.
        side.reset();
        WorldFixture::TearDown();
    }
    // Returns the side's changes since the last call as one frame. Tests also call it and drop the
    // result, so that their setup is reported there and the next frame holds only the edits under
    // test.
    std::string RecordSide()
    {
        ByteWriter w;
        side->Record(w);
        return w.Data();
    }
    std::unique_ptr<Side> side;
};

TEST_F(MissionPlayback, ListChangesPlayForwardAndBack)
{
    OperationsManager& ops = side->operations;
    const std::uint16_t keep = ops.RegisterMission(FullMission(0));
    const std::uint16_t gone = ops.RegisterMission(FullMission(0));
    RecordSide();  // both new missions are reported

    // One frame: a mission removed, one added, one changed (flags and a member's task).
    ops.Missions().Erase(ops.FindMission(gone));
    const std::uint16_t added = ops.RegisterMission(FullMission(0));
    ops.FindMission(keep)->flags.SetBits(MissionRec::kEnded);
    ops.FindMission(keep)->units.Find(12)->task = 9;
    const std::string frame = RecordSide();

    // The side already stands at the end of the frame, so it is played backward first and forward
    // afterwards. Each direction needs a new reader, since playing uses up the bytes.
    ByteReader back(frame);
    ASSERT_TRUE(side->PlaybackChecked(back, false)) << back.Error() << "\n" << HexBytes(frame);
    // The erased mission is no longer in the list, so playing backward has to rebuild it from the
    // frame. A removal must therefore carry the mission's contents and not only its id.
    EXPECT_TRUE(ops.HasMission(gone));
    EXPECT_FALSE(ops.HasMission(added));
    EXPECT_EQ(ops.FindMission(keep)->flags & MissionRec::kEnded, 0u);
    EXPECT_EQ(ops.FindMission(keep)->units.Find(12)->task, 5);

    ByteReader forward(frame);
    ASSERT_TRUE(side->PlaybackChecked(forward, true)) << forward.Error();
    EXPECT_FALSE(ops.HasMission(gone));
    EXPECT_TRUE(ops.HasMission(added));
    EXPECT_NE(ops.FindMission(keep)->flags & MissionRec::kEnded, 0u);
    EXPECT_EQ(ops.FindMission(keep)->units.Find(12)->task, 9);
}

TEST_F(MissionPlayback, AnInterceptMissionCreatedInAFramePlaysBackAndForth)
{
    OperationsManager& ops = side->operations;
    RecordSide();
    const std::uint16_t id = ops.CreateInterceptMission({4});
    ASSERT_NE(id, 0);
    const std::string frame = RecordSide();
    ByteReader back(frame);
    ASSERT_TRUE(side->PlaybackChecked(back, false)) << back.Error() << "\n" << HexBytes(frame);
    EXPECT_FALSE(ops.HasMission(id));
    ByteReader forward(frame);
    ASSERT_TRUE(side->PlaybackChecked(forward, true)) << forward.Error();
    ASSERT_TRUE(ops.HasMission(id));
    // Checks that the forward pass rebuilt the mission under the right kind. The backward pass had
    // removed it, so this is a new object made from the frame and not the one
    // CreateInterceptMission returned an id for.
    EXPECT_EQ(ops.FindMission(id)->kind, static_cast<std::uint16_t>(MissionKind::Intercept));
}

TEST_F(MissionPlayback, DamagedListChangesFailWithoutEndingTheProgram)
{
    OperationsManager& ops = side->operations;
    const std::uint16_t id = ops.RegisterMission(FullMission(0));
    RecordSide();
    // One edit to a mission that was already reported gives a frame with a single change entry and
    // nothing added or removed.
    ops.FindMission(id)->spare = 3;
    const std::string frame = RecordSide();
    // The change entry's code is found after the list's two empty sections.
    const std::size_t code = frame.find('C');
    ASSERT_NE(code, std::string::npos);
    struct Case {
        char code;
        std::uint16_t id;
        const char* reason;
    };
    for (const Case& c : {Case{'X', id, "Invalid update code in MissionRecList::Playback()"},
                          Case{'C', 99, "does not hold"}}) {
        std::string bad = frame;
        // An entry starts with its code byte, followed by the mission id in two bytes, low byte
        // first. The first case keeps a valid id under an unknown code; the second keeps the valid
        // code but names mission 99, which the side does not have. Both must end in a false result
        // with a reason in the reader.
        bad[code] = c.code;
        bad[code + 1] = static_cast<char>(c.id & 0xFF);
        bad[code + 2] = static_cast<char>(c.id >> 8);
        ByteReader r(bad);
        EXPECT_FALSE(side->PlaybackChecked(r, true));
        EXPECT_NE(r.Error().find(c.reason), std::string::npos) << r.Error();
    }
}

TEST_F(MissionPlayback, OldRecordingsApplyOnlyTheMembersOfTheirTime)
{
    auto m = FullMission(5);
    // Bound after the record is filled and before the edits, so that the five assignments below
    // are tracked for Record.
    m->BindTracker(MemberChangeTracker::kReplayChannel);
    m->currentNetwork = 8;
    m->flags = 0x1;
    m->spare = 2;
    m->plan[11] = 5;
    m->followOn = 40;
    ByteWriter w;
    m->Record(w);
    struct Case {
        FormatVersion v;
        bool flags, followOn;
    };
    for (const Case& c : {Case{FormatVersion(1, 0, 9, 0), false, false}, Case{FormatVersion(1, 0, 20, 0), true, false},
                          Case{FormatVersion(1, 0, 21, 0), true, true}}) {
        session->replayPlayback = 1;
        session->replayFileVersion = c.v;
        // A new target for each version keeps one case's result out of the next. It starts with
        // flags 0x80002405, plan[11] at 111 and follow-on 9, all different from the recorded
        // values, so a member that was passed over can be told from one that was applied.
        auto target = FullMission(5);
        target->BindTracker(0);
        ByteReader r(w.Data());
        target->Playback(r, true);
        EXPECT_EQ(target->currentNetwork, 8) << c.v.ToString();
        EXPECT_EQ(target->flags == 0x1u, c.flags) << c.v.ToString();
        EXPECT_EQ(target->plan[11] == 5, c.flags) << c.v.ToString();
        EXPECT_EQ(target->followOn == 40u, c.followOn) << c.v.ToString();
    }
    session->replayPlayback = 0;
}

TEST_F(MissionRecords, UnitRecordTasksAndLeaving)
{
    MissionUnitRec fresh(3);
    EXPECT_EQ(fresh.task, 0);
    EXPECT_EQ(fresh.count, 0);
    EXPECT_EQ(fresh.homeMission, 1);
    EXPECT_EQ(fresh.spare, 10);
    ByteWriter w;
    fresh.Write(w);
    // The written size must match the constant even for a record with default values, so adding or
    // widening a stored field means changing kRecordBytes too.
    EXPECT_EQ(w.Data().size(), MissionUnitRec::kRecordBytes);

    // ChangeTask leaves a record without a task alone unless the new task is "none" too.
    MissionUnitRec rec(3);
    rec.task = MissionUnitRec::kTaskNone;
    rec.ChangeTask(4, 0, 0);
    EXPECT_EQ(rec.task, MissionUnitRec::kTaskNone);
    // 0x0B is 0x08, 0x02 and 0x01 together. The task change takes off the two low flags and leaves
    // 0x08.
    rec.flags = 0x0B;
    rec.ChangeTask(MissionUnitRec::kTaskNone, 7, 8);
    EXPECT_EQ(rec.taskData, 7u);
    EXPECT_EQ(rec.taskTarget, 8);
    EXPECT_EQ(rec.flags, 0x08) << "a task change clears bits 1 and 2 only";

    // Leaving a mission: tasks 10 and 12 stay, the home mission is set only when it was NoMission.
    struct Case {
        std::uint16_t task, home, expectedTask, expectedHome;
    };
    // The record leaves mission 6. A home of 1 is NoMission and becomes 6, while the last case
    // already has home 4 and keeps it. Task 5 falls back to 0, but 10 and 12 survive. The target
    // is cleared in all four cases, also where the task is kept.
    for (const Case& c : {Case{10, 1, 10, 6}, Case{12, 1, 12, 6}, Case{5, 1, 0, 6}, Case{5, 4, 0, 4}}) {
        MissionUnitRec leaving(3);
        leaving.task = c.task;
        leaving.homeMission = c.home;
        leaving.taskTarget = 9;
        leaving.ResetForRemoval(6);
        EXPECT_EQ(leaving.task, c.expectedTask) << c.task;
        EXPECT_EQ(leaving.homeMission, c.expectedHome) << c.task;
        EXPECT_EQ(leaving.taskTarget, 0);
    }
}

TEST_F(MissionRecords, UnitRecordChangeRecordCarriesOnlyTrackedMembers)
{
    MissionUnitRec rec(3);
    rec.BindTracker(MemberChangeTracker::kReplayChannel);
    rec.count = 5;
    rec.spare = 1;
    rec.isGroup = 1;
    // The three members set above are not tracked: writing them leaves the record unchanged for
    // the replay channel, and a recording will not bring them back.
    EXPECT_FALSE(rec.IsChanged(MemberChangeTracker::kReplayChannel));
    rec.task = 6;
    ByteWriter w;
    rec.Record(w);
    ByteWriter header;
    // A second tracker with the same member count and the same marked member writes the change
    // bits alone. Their size is measured this way instead of being fixed in the test, and the 4
    // bytes on top are the old and the new task, two bytes each.
    MemberChangeTracker probe;
    probe.Reset(MissionUnitRec::kMembers);
    probe.MarkChanged(MemberChangeTracker::kReplayChannel, MissionUnitRec::kTask);
    probe.WriteChangedBits(header, MemberChangeTracker::kReplayChannel);
    EXPECT_EQ(w.Data().size(), header.Data().size() + 4) << "one u16 pair";

    MissionUnitRec other(3);
    other.BindTracker(0);
    ByteReader r(w.Data());
    other.Playback(r, true);
    EXPECT_EQ(other.task, 6);
    ByteReader back(w.Data());
    // Playing backward uses the old half of the pair, so the task returns to 0, the value a fresh
    // record had before it was changed to 6.
    other.Playback(back, false);
    EXPECT_EQ(other.task, 0);
}

TEST_F(MissionRecords, LeavingRechargeStopsASubmarinesRecharge)
{
    MakeSession();
    // The record finds its submarine by unit number, so the 7 here and the 7 of the record must
    // agree. The world owns the boat, and the raw pointer is only for looking at it.
    auto* sub = static_cast<Sub*>(World().Units().Insert(std::make_unique<Sub>(7, 0)));
    MissionUnitRec rec(7);
    rec.task = MissionUnitRec::kTaskRecharging;
    sub->recharging = 1;
    rec.SetTask(MissionUnitRec::kTaskRecharging, 0, 0);
    EXPECT_EQ(sub->recharging, 1) << "the same task keeps the recharge";
    rec.SetTask(MissionUnitRec::kTaskAwaiting, 0, 0);
    EXPECT_EQ(sub->recharging, 0);
}

TEST_F(MissionRecords, ChangeTaskCancelsTheUnitsPendingOrders)
{
    MakeSession();
    World().Units().Insert(std::make_unique<Sub>(7, 0));
    // One order for the record's own unit and one for unit 8. A single event may remain
    // afterwards, which shows that the cancelling goes by unit and does not empty the queue.
    ScheduleEvent(new MissionManeuverEvent(7));
    ScheduleEvent(new MissionManeuverEvent(8));
    MissionUnitRec rec(7);
    rec.ChangeTask(3, 0, 0);
    EXPECT_EQ(World().Events().Count(), 1u);
}

TEST_F(MissionRecords, NewMissionsAreWeaponsFreeAsPlottedIs)
{
    EXPECT_TRUE(MissionRec(9, "Free", nullptr).IsWeaponsFree()) << "a mission without a side";
    Side side(1, "Blue");
    side.playerFlag = 1;
    EXPECT_FALSE(side.operations.FindMission(OperationsManager::kPlotted)->IsWeaponsFree());
    EXPECT_FALSE(MissionRec(9, "Tight", &side).IsWeaponsFree());
    side.operations.FindMission(OperationsManager::kPlotted)->SetWeaponsFree(true);
    // Same side and same way of building as the tight mission above; only the Plotted mission's
    // setting has changed in between, so that is where a new mission gets its own from.
    EXPECT_TRUE(MissionRec(9, "Free", &side).IsWeaponsFree());
    side.operations.Missions().Erase(side.operations.FindMission(OperationsManager::kPlotted));
    EXPECT_FALSE(MissionRec(9, "None", &side).IsWeaponsFree()) << "a side without a Plotted mission";
    // A computer side's missions keep the setting they have; its standing missions fight freely.
    side.playerFlag = 0;
    EXPECT_FALSE(MissionRec(9, "Computer", &side).IsWeaponsFree()) << "no Plotted mission to follow: made tight";
    EXPECT_TRUE(side.operations.FindMission(OperationsManager::kNoMission)->IsWeaponsFree());
    // Unlike the first side, whose Plotted mission was erased above, this one still has its own,
    // so a new mission has something to follow.
    Side computer(2, "Red");
    EXPECT_TRUE(MissionRec(9, "Computer", &computer).IsWeaponsFree()) << "as its Plotted mission";
}

TEST_F(MissionRecords, ManagerRoundTripKeepsMissionsAndRefusesDamage)
{
    Side side(1, "Blue");
    OperationsManager& ops = side.operations;
    const std::uint16_t id = ops.RegisterMission(FullMission(0));
    // A new side already holds two missions, NoMission and Plotted, so the first one registered
    // gets id 3 and the count after reading is 3.
    EXPECT_EQ(id, 3);
    EXPECT_EQ(ops.NextMissionId(), 4);
    ops.AssignUnit(20, id);
    ops.AssignUnit(21, OperationsManager::kPlotted);
    ops.RestoreCurrentUnit(20);
    ByteWriter w;
    ASSERT_TRUE(ops.Write(w));

    Side copy(1, "Blue");
    ByteReader r(w.Data());
    ASSERT_TRUE(copy.operations.Read(r)) << r.Error();
    EXPECT_EQ(copy.operations.MissionCount(), 3u);
    EXPECT_EQ(copy.operations.MissionOf(20), id);
    EXPECT_EQ(copy.operations.MissionOf(21), OperationsManager::kPlotted);
    // Missions that were read must point to the side that read them. Keeping the writer's side
    // would leave them tied to an object with its own lifetime.
    EXPECT_EQ(copy.operations.FindMission(id)->side, &copy);
    ByteWriter again;
    ASSERT_TRUE(copy.operations.Write(again));
    EXPECT_EQ(HexBytes(again.Data()), HexBytes(w.Data()));

    // A damaged list leaves what the manager held.
    std::string bad = w.Data();
    // Losing only the last three bytes lets the read get through most of the data before it fails.
    // The missions and assignments held before must still be there, so the manager may not give
    // them up until the whole read has succeeded.
    bad.resize(bad.size() - 3);
    ByteReader damaged(bad);
    EXPECT_FALSE(copy.operations.Read(damaged));
    EXPECT_EQ(copy.operations.MissionCount(), 3u);
    EXPECT_EQ(copy.operations.MissionOf(20), id);
}

TEST_F(MissionRecords, MembersMoveBetweenMissionsWithTheirRecords)
{
    Side side(1, "Blue");
    OperationsManager& ops = side.operations;
    const std::uint16_t id = ops.RegisterMission(FullMission(0));
    ops.AssignUnit(30, OperationsManager::kNoMission);
    ops.MoveUnitFromCurrent(30, id, false);
    ASSERT_EQ(ops.MissionOf(30), id);
    // Task 7 is not one of those kept on leaving, which are 10 and 12, so the reset can be seen.
    // The home mission is still NoMission at this point, because that is the mission the unit left
    // first; the next move can therefore store this id.
    ops.FindUnitRec(30)->task = 7;
    ops.FindUnitRec(30)->zoneWaypoint = 3;
    ops.MoveUnitFromCurrent(30, 77, false);  // no such mission: NoMission
    EXPECT_EQ(ops.MissionOf(30), OperationsManager::kNoMission);
    MissionUnitRec* rec = ops.FindMission(OperationsManager::kNoMission)->FindUnitRec(30);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->task, 0) << "reset on leaving";
    EXPECT_EQ(rec->homeMission, id) << "the mission left";
    EXPECT_EQ(rec->zoneWaypoint, 0) << "joining clears the waypoint";
    EXPECT_TRUE(ops.EndMission(id));
    // The unit joins after the mission was ended but before the passes remove it. It must not
    // disappear with the mission, so the removal has to hand members that came late to NoMission
    // as well.
    ops.AssignUnit(31, id);
    // Each call does one step and returns true while the pass has more to do. The extra call after
    // the loop takes one step beyond that point before the result is checked.
    while (ops.StepMissionPass2()) {
    }
    ops.StepMissionPass2();
    EXPECT_FALSE(ops.HasMission(id));
    EXPECT_EQ(ops.MissionOf(31), OperationsManager::kNoMission);
}

}  // namespace

namespace {

TEST_F(MissionRecords, ApplySettingsKeepsTheMissionsOwnBitsAndStartsLater)
{
    InitMissionParameterDefaults();
    MakeSession();
    Side side(1, "Blue");
    auto made = std::make_unique<NoMissionRec>("Watch", &side);
    // The kind has to be set before the default parameters are attached, because the default set
    // depends on it. Kind 3 takes the patrol set, which the plan values below rely on.
    made->kind = 3;
    made->AttachDefaultParameters();
    const std::uint16_t id = side.operations.RegisterMission(std::move(made));
    MissionRec& m = *side.operations.FindMission(id);
    m.AttachUnit(std::make_unique<MissionUnitRec>(5))->flags = 0x09;
    // With every other bit set, the result shows exactly which ones survive the settings. The
    // active bit has to be off, since an active mission does not queue a start.
    m.flags = 0xFFFFFFFF & ~MissionRec::kActive;

    MissionSettings s;
    s.pursuitRadius = 30;
    s.flags = 0x80000004;
    s.intermittence[4] = 100;  // sonar from the dialog; radar and ECM from the parameters
    s.startWindow_s = 600;
    // Start times are counted from the game time, so it is fixed before the settings are applied:
    // 1000 gives 1001 for the window and 1050 for a delay of 50.
    World().SetGameTime(1000);
    m.ApplySettings(s);
    // Three parts make up the result: the mission's old bits that are in kKeptBits, the flags of
    // the settings, and the waiting bit, which is there because a start window was given.
    EXPECT_EQ(m.flags, ((0xFFFFFFFF & ~MissionRec::kActive) & MissionRec::kKeptBits) | 0x80000004 | MissionRec::kWaitingStart);
    EXPECT_EQ(m.pursuitRadius, 30);
    // The patrol's own radar plan values.
    EXPECT_EQ(m.plan[0], 900);
    EXPECT_EQ(m.plan[2], 300);
    EXPECT_EQ(m.plan[4], 100);
    EXPECT_EQ(m.plan[8], 300);
    // A window without a delay waits one second, then a random part of the window.
    auto* start = static_cast<MissionActionEvent*>(m.FindStartEvent());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Action(), MissionActionEvent::kDelayedWakeUp);
    EXPECT_EQ(start->GetTime(), 1001u);
    EXPECT_EQ(m.startWindow_s, 600u);

    // Settings again: the queued start is replaced, not doubled.
    s.startDelay_s = 50;
    s.startWindow_s = 0;
    m.ApplySettings(s);
    EXPECT_EQ(World().Events().Count(), 1u);
    start = static_cast<MissionActionEvent*>(m.FindStartEvent());
    // With a delay and no window the start time is exact, so the event wakes the mission directly
    // and there is no random part left to add.
    EXPECT_EQ(start->Action(), MissionActionEvent::kWakeUp);
    EXPECT_EQ(start->GetTime(), 1050u);

    // No delay: the queued start goes and the mission is active; members' plans restart.
    s.startDelay_s = 0;
    m.ApplySettings(s);
    EXPECT_EQ(m.FindStartEvent(), nullptr);
    EXPECT_NE(m.flags & MissionRec::kActive, 0u);
    EXPECT_EQ(m.flags & MissionRec::kWaitingStart, 0u);
    // The member had 0x09. Becoming active removes the 0x01 and leaves 0x08.
    EXPECT_EQ(m.FindUnitRec(5)->flags, 0x08);

    // An active mission given a delay changes neither its waiting state nor its start.
    s.startDelay_s = 90;
    m.ApplySettings(s);
    EXPECT_EQ(m.flags & MissionRec::kWaitingStart, 0u);
    EXPECT_EQ(m.FindStartEvent(), nullptr);
}

TEST_F(MissionRecords, ApplySettingsChoosesTheParameterSet)
{
    // The defaults must be registered first, since four of the five cases fall back to one of them
    // by name.
    InitMissionParameterDefaults();
    auto custom = AdoptSmart<PropertySet>(new PropertySet);
    custom->SetName("Blue_Patrol_Tight");
    custom->DeclareProperty("MissionParameterSet");
    ASSERT_TRUE(RegisterPropertySet(custom));
    struct Case {
        std::uint16_t kind;
        const char* set;
        const char* expected;
    };
    // A set is used only if it is registered and suits the mission's kind. The custom patrol set
    // is taken for kind 3 but refused for kind 2, and the plotted default is refused for kind 3. A
    // refused, unknown or absent set gives the default of the mission's own kind and never leaves
    // the mission without parameters.
    for (const Case& c : {Case{3, "Blue_Patrol_Tight", "Blue_Patrol_Tight"}, Case{2, "Blue_Patrol_Tight", "MissionDefault_Plotted"},
                          Case{3, "MissionDefault_Plotted", "MissionDefault_Patrol"}, Case{3, "Not_Registered", "MissionDefault_Patrol"},
                          Case{3, nullptr, "MissionDefault_Patrol"}}) {
        MissionRec m;
        m.kind = c.kind;
        MissionSettings s;
        // The settings hold the set as a string id, with 0 for none, so an unregistered set still
        // has an id of its own and fails only when the set is looked up.
        s.parameterSet = c.set ? StringRegistry::GetId(c.set) : 0;
        m.ApplySettings(s);
        ASSERT_TRUE(m.parameters);
        EXPECT_EQ(m.parameters->GetName(), c.expected) << c.kind << " " << (c.set ? c.set : "none");
    }
}

}  // namespace

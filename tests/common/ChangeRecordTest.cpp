/*
 * Checks the change records that tracked lists write for a frame and that playback applies forward
 * or backward. A record has three sections, each led by a 16-bit count: ids removed, full records
 * of removed elements, and entries for new ('N') or changed ('C') elements. A changed member is
 * stored as new and old value, which lets one record run both ways. The usual order is to fill a
 * list, attach it to the owner's tracker, mark the session loaded, change the list, record it and
 * play the bytes into a second list.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/IDArcRecList.h"
#include "common/IDNumRecList.h"
#include "common/IDRecList.h"
#include "common/GameErrors.h"
#include "TestRecords.h"

namespace {
// A loaded session with a world tracker that owns the lists under test (member 0, channel 0).
class ChangeRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Elements present while the session is only constructed count as loaded, not new;
        // Loaded() ends that phase.
        session.state = Session::kStateConstructed;
        SetCurrentSession(&session);
        owner.Reset(2);
        SetGameMessageListener([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it has to go before the fixture is destroyed.
        SetGameMessageListener(nullptr);
        SetCurrentSession(nullptr);
    }
    // Ties the list to word 0 of owner under mask 1, which is channel 0. Call it before Loaded(),
    // so that the elements already in the list are known to the channel.
    template <class List>
    void Track(List& list)
    {
        list.Tracker().SetParent(&owner, 1, 0);
        list.ResetTracking(1);
    }
    void Loaded() { session.state = Session::kStateLoaded; }

    // Not a pure read: recording clears the channel's marks and pending removals, so a second call
    // without new changes gives six zero bytes.
    template <class List>
    static std::string Record(List& list)
    {
        ByteWriter w;
        EXPECT_TRUE(list.Record(w));
        return w.Data();
    }
    // Reports the reader's reason here and returns the result, so that callers can stop with
    // ASSERT_TRUE.
    template <class List>
    static bool Play(List& list, const std::string& bytes, bool forward)
    {
        ByteReader r(bytes);
        const bool ok = list.Playback(r, forward);
        if (!ok) ADD_FAILURE() << r.Error();
        if (ok) {
            EXPECT_EQ(r.Left(), 0u) << "playback left bytes unread";
        }
        return ok;
    }
    static std::string Ids(IDRecList& list)
    {
        std::string out;
        for (IDRec* e = list.First(); e; e = IDRecList::Next(e)) out += std::to_string(e->GetId()) + " ";
        return out;
    }

    Session session;
    MemberChangeTracker owner;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(ChangeRecordTest, QuietListRecordsSixZeroBytesBothWays)
{
    IDRecList list;
    list.Insert(new IDRec(1));
    Track(list);
    Loaded();
    const std::string bytes = Record(list);
    EXPECT_EQ(Hex(bytes), "00 00 00 00 00 00");
    for (bool forward : {true, false}) {
        EXPECT_TRUE(Play(list, bytes, forward));
        EXPECT_EQ(Ids(list), "1 ");
    }
}

TEST_F(ChangeRecordTest, WorkedListRecordByteForByteBothDirections)
{
    IDRecList list;
    list.Insert(new IDRec(1));
    list.Insert(new IDRec(2));
    Track(list);
    Loaded();
    list.Insert(new IDRec(5));
    list.Erase(list.Find(2));
    // The marks also reach word 0 of the owner, which tells the parent that this list has
    // something to record.
    EXPECT_TRUE(owner.IsMemberChanged(1, 0));
    const std::string bytes = Record(list);
    // Section by section: one removed id, 2; one removed record, id 2 with has-changes flag 00;
    // one entry, 4E ('N') with the record of id 5.
    EXPECT_EQ(Hex(bytes), "01 00 02 00 01 00 02 00 00 01 00 4E 05 00");
    EXPECT_FALSE(list.Tracker().IsChanged(1));

    // The copy starts where the frame started: forward takes 2 out and puts 5 in, backward takes 5
    // out and rebuilds 2 from its removed record.
    IDRecList copy;
    copy.Insert(new IDRec(1));
    copy.Insert(new IDRec(2));
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(Ids(copy), "1 5 ");
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(Ids(copy), "1 2 ");
    // Nothing left to say at the next record.
    EXPECT_EQ(Hex(Record(list)), "00 00 00 00 00 00");
}

TEST_F(ChangeRecordTest, LoadedElementsAreNotNewAndInsertedThenRemovedLeavesNoTrace)
{
    IDRecList list;
    list.Insert(new IDRec(1));
    Track(list);
    EXPECT_EQ(list.First()->NewFlags(), 0u);
    Loaded();
    // Flag bit 1 means channel 0 has not been told of this element yet. Removing it now cancels
    // the insert, so neither an 'N' entry nor a removed id is due.
    IDRec* passing = list.Insert(new IDRec(9));
    EXPECT_EQ(passing->NewFlags(), 1u);
    list.Erase(passing);
    EXPECT_TRUE(list.RemovedIds().empty());
    EXPECT_EQ(Hex(Record(list)), "00 00 00 00 00 00");
}

TEST_F(ChangeRecordTest, MemberChangeRecordsCEntryAndBackwardRestores)
{
    IDNumRecList list;
    list.Insert(new IDNumRec(2, 5));
    Track(list);
    Loaded();
    list.Find(5)->number = 4;
    const std::string bytes = Record(list);
    // Code 43 ('C'), id 5, then the new value 4 before the old value 2; forward playback takes the
    // first, backward the second.
    EXPECT_EQ(Hex(bytes), "00 00 00 00 01 00 43 05 00 04 00 02 00");

    IDNumRecList copy;
    copy.Insert(new IDNumRec(2, 5));
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(copy.Find(5)->number.Get(), 4);
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(copy.Find(5)->number.Get(), 2);
}

TEST_F(ChangeRecordTest, RemovedElementComesBackWithItsPreviousValues)
{
    TestVesselList list;
    list.Insert(new TestVessel(3, 10, 90, "Tern"));
    Track(list);
    Loaded();
    TestVessel* v = list.Find(3);
    v->speed = 25;
    // Six bytes of section counts, the code, the id, a three-byte change map and the 4-byte speed
    // twice. Recording also makes 25 the old value for later changes.
    ASSERT_EQ(Record(list).size(), 6u + 1 + 2 + 3 + 8);  // one 'C' entry
    v->speed = 30;
    v->name = "Gull";
    list.Erase(v);
    // The removed record carries the changes made since the last record, so backward playback
    // gives speed 25 and name Tern, not the 30 and Gull held at the removal.
    const std::string bytes = Record(list);

    TestVesselList copy;
    copy.Insert(new TestVessel(3, 25, 90, "Tern"));
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(copy.Count(), 0u);
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(ListState(copy), "3:25/90/Tern ");
}

// An element removed and another of its id added before the record (a record rebuilt): stepped back,
// the new one goes and the old one comes back in its place.
TEST_F(ChangeRecordTest, AnElementRebuiltUnderItsIdStepsBackToTheOldOne)
{
    TestVesselList list;
    list.Insert(new TestVessel(3, 25, 90, "Tern"));
    Track(list);
    Loaded();
    list.Erase(list.Find(3));
    list.Insert(new TestVessel(3, 40, 180, "Tern"));
    const std::string bytes = Record(list);

    TestVesselList copy;
    copy.Insert(new TestVessel(3, 25, 90, "Tern"));
    ASSERT_TRUE(Play(copy, bytes, true));
    EXPECT_EQ(ListState(copy), "3:40/180/Tern ");
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(ListState(copy), "3:25/90/Tern ");
}

TEST_F(ChangeRecordTest, SameIdRemovedTwiceKeepsFirstEntryAndBothRecords)
{
    IDRecList list;
    list.Insert(new IDRec(4));
    Track(list);
    Loaded();
    list.Erase(list.Find(4));
    // Re-inserted as known on channel 0 (e.g. read back), then removed again.
    IDRec* again = list.Insert(new IDRec(4));
    // With its new flag left set, the second removal would cancel the insert and record nothing.
    again->SetNewFlags(0);
    list.Erase(again);
    EXPECT_EQ(list.RemovedIds().size(), 1u);
    EXPECT_EQ(list.PendingCount(), 2u);
    // Id 4 is listed once, but both removed records follow, each 04 00 with flag 00, and there are
    // no entries.
    EXPECT_EQ(Hex(Record(list)), "01 00 04 00 02 00 04 00 00 04 00 00 00 00");
}

TEST_F(ChangeRecordTest, RemovalsDuringReplayAreNotReportedOnChannelZero)
{
    IDRecList list;
    list.Insert(new IDRec(1));
    list.Tracker().SetParent(&owner, 3, 0);  // channel 0 and one further channel
    list.ResetTracking(3);
    Loaded();
    // While a replay plays back, channel 0 (bit 1) is left out of the removal: of mask 3 only bit
    // 2 stays owed, and no removed record is kept.
    session.replayPlayback = 1;
    list.First()->SetNewFlags(0);  // both channels have reported it
    list.Erase(list.Find(1));
    EXPECT_EQ(list.RemovedIds().at(1), 2u);
    EXPECT_EQ(list.PendingCount(), 0u);
    EXPECT_EQ(Hex(Record(list)), "00 00 00 00 00 00");
    EXPECT_EQ(list.RemovedIds().at(1), 2u);  // still owed to the other channel
}

TEST_F(ChangeRecordTest, MissingElementIsReportedAndSkipped)
{
    // Two 'C' entries: id 7 (absent) and id 5.
    const std::string bytes("\x00\x00\x00\x00\x02\x00"
                            "C\x07\x00\x09\x00\x01\x00"
                            "C\x05\x00\x04\x00\x02\x00",
                            20);
    // Id 7 is absent, yet its value pair must still be consumed, or the entry for id 5 would be
    // read from the wrong offset.
    IDNumRecList copy;
    copy.Insert(new IDNumRec(2, 5));
    ASSERT_TRUE(Play(copy, bytes, true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Update received for missing IDList object of type IDRec # 7\n");
    EXPECT_EQ(copy.Find(5)->number.Get(), 4);
    EXPECT_EQ(copy.Count(), 1u);
}

TEST_F(ChangeRecordTest, DamagedChangeRecordsAreRejectedWithAReason)
{
    // The literal is split before the A because the hex escape would otherwise swallow it, and
    // lengths are given because the strings hold zero bytes. FF FF reads as 65535, FF 7F as 32767.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"unknown entry code", std::string("\x00\x00\x00\x00\x01\x00" "A\x05\x00", 9), "Invalid update code in Playback()"},
        {"removed-id count beyond stream", std::string("\xFF\xFF\x01\x00", 4), "count 65535"},
        {"entry count beyond stream", std::string("\x00\x00\x00\x00\xFF\x7F" "N", 7), "count 32767"},
        {"truncated new element", std::string("\x00\x00\x00\x00\x01\x00" "N\x05\x00", 9), "truncated"},
        {"bad has-changes flag", std::string("\x00\x00\x01\x00\x05\x00\x07\x00\x07\x00\x00", 11), "flag 7"},
        {"cut inside the sections", std::string("\x00\x00", 2), "truncated"},
    };
    for (const auto& c : cases) {
        IDNumRecList copy;
        copy.Insert(new IDNumRec(2, 5));
        ByteReader r(c.bytes);
        EXPECT_FALSE(copy.Playback(r, true)) << c.what;
        EXPECT_NE(r.Error().find(c.reason), std::string::npos) << c.what << ": " << r.Error();
        EXPECT_TRUE(copy.CheckConsistency());
    }
}

TEST_F(ChangeRecordTest, RemoveAllRecordsEveryKnownElement)
{
    IDRecList list;
    for (std::uint16_t id : {1, 2, 3}) list.Insert(new IDRec(id));
    Track(list);
    Loaded();
    list.Insert(new IDRec(8));  // new: leaves no trace
    list.RemoveAll();
    EXPECT_EQ(list.HighestId(), 0);
    const std::string bytes = Record(list);
    // Three removed ids, then three removed records of id and flag, then no entries; id 8 appears
    // nowhere.
    EXPECT_EQ(Hex(bytes), "03 00 01 00 02 00 03 00 03 00 01 00 00 02 00 00 03 00 00 00 00");
    IDRecList copy;
    ASSERT_TRUE(Play(copy, bytes, false));
    EXPECT_EQ(Ids(copy), "1 2 3 ");
}

TEST_F(ChangeRecordTest, RandomFramesReplayForwardAndBackwardToIdenticalStates)
{
    std::mt19937 rng(20261216);
    TestVesselList world;
    for (int i = 0; i < 40; ++i)
        world.Insert(new TestVessel(world.NextFreeId(), static_cast<std::int32_t>(rng() % 100), 0, "v" + std::to_string(i)));
    ByteWriter start;
    ASSERT_TRUE(world.Write(start));
    Track(world);
    Loaded();

    // states[0] is the start and states[f + 1] the world after frames[f], so there is one state
    // more than frames.
    std::vector<std::string> frames, states{ListState(world)};
    for (int frame = 0; frame < 120; ++frame) {
        const int ops = 1 + static_cast<int>(rng() % 12);
        for (int op = 0; op < ops; ++op) {
            const unsigned kind = rng() % 10;
            // Out of ten, three inserts, two removals and five changes. An empty world always
            // inserts, which keeps the modulo by all.size() below from dividing by zero.
            if (kind < 3 || world.Count() == 0) {
                TestVessel* v = world.Insert(new TestVessel(world.NextFreeId(), 0, 0, "new"));
                if (rng() % 2) v->speed = static_cast<std::int32_t>(rng() % 1000);  // changed in its first frame
            } else if (kind < 5) {
                std::vector<TestVessel*> all;
                for (TestVessel* v = world.First(); v; v = TestVesselList::Next(v)) all.push_back(v);
                TestVessel* v = all[rng() % all.size()];
                // Changed and removed in one frame: stepping back must give the heading from the
                // frame's start.
                if (rng() % 2) v->heading = static_cast<std::uint16_t>(rng());
                world.Erase(v);
            } else {
                std::vector<TestVessel*> all;
                for (TestVessel* v = world.First(); v; v = TestVesselList::Next(v)) all.push_back(v);
                TestVessel* v = all[rng() % all.size()];
                switch (rng() % 3) {
                case 0: v->speed = static_cast<std::int32_t>(rng() % 1000) - 500; break;
                case 1: v->heading = static_cast<std::uint16_t>(rng() % 360); break;
                default: v->name = "n" + std::to_string(rng() % 50); break;
                }
            }
        }
        ByteWriter w;
        ASSERT_TRUE(world.Record(w));
        frames.push_back(w.Data());
        states.push_back(ListState(world));
    }

    session.replayPlayback = 1;
    // The replaying world sets its lists up with mask 0: members bound, nothing recorded.
    MemberChangeTracker replayOwner;
    replayOwner.Reset(1);
    TestVesselList replica;
    replica.Tracker().SetParent(&replayOwner, 0, 0);
    replica.ResetTracking(0);
    ByteReader r(start.Data());
    ASSERT_TRUE(replica.Read(r));
    ASSERT_EQ(ListState(replica), states[0]);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ASSERT_TRUE(Play(replica, frames[f], true)) << "frame " << f;
        ASSERT_EQ(ListState(replica), states[f + 1]) << "forward, frame " << f;
    }
    // Undoing frame f must end in states[f]. The index is tested before it is lowered, which lets
    // an unsigned counter finish at 0.
    for (std::size_t f = frames.size(); f-- > 0;) {
        ASSERT_TRUE(Play(replica, frames[f], false)) << "frame " << f;
        ASSERT_EQ(ListState(replica), states[f]) << "backward, frame " << f;
    }
    // A missing element is reported without failing the playback, so only the absence of messages
    // shows that the changes found their elements.
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(replica.CheckConsistency());
}

TEST_F(ChangeRecordTest, EachChannelReportsARemovalOnce)
{
    IDRecList list;
    list.Insert(new IDRec(6));
    list.Tracker().SetParent(&owner, 3, 0);
    list.ResetTracking(3);
    Loaded();
    list.First()->SetNewFlags(0);  // known on both channels
    list.Erase(list.First());
    // Bits 1 and 2 both still owe the removal. Record() settles bit 1 and WriteRemovedIds() with
    // mask 2 settles bit 2; the id is dropped once no bit remains.
    EXPECT_EQ(list.RemovedIds().at(6), 3u);
    EXPECT_EQ(Hex(Record(list).substr(0, 4)), "01 00 06 00");
    ByteWriter client;
    ASSERT_TRUE(list.WriteRemovedIds(client, 2));
    EXPECT_EQ(Hex(client.Data()), "01 00 06 00");
    EXPECT_TRUE(list.RemovedIds().empty());
    ByteWriter again;
    list.WriteRemovedIds(again, 2);
    EXPECT_EQ(Hex(again.Data()), "00 00");
}

TEST_F(ChangeRecordTest, UntrackedAndDatabaseListsRecordNothing)
{
    Loaded();
    IDRecList untracked;  // like a side's start locations: never linked
    untracked.Insert(new IDRec(1));
    untracked.Erase(untracked.First());
    EXPECT_TRUE(untracked.RemovedIds().empty());
    EXPECT_EQ(untracked.PendingCount(), 0u);

    IDListOfFileMgr<IDArcRec, false> database;
    database.Tracker().Reset(1);  // even with a tracker in use, plain removal records nothing
    database.Insert(new IDArcRec(2, 5));
    database.Erase(database.First());
    EXPECT_TRUE(database.RemovedIds().empty());
    EXPECT_FALSE(database.Tracker().IsChanged(~0u));
}

TEST_F(ChangeRecordTest, RemovingAForeignElementRecordsNothing)
{
    IDRecList list, other;
    list.Insert(new IDRec(1));
    Track(list);
    Loaded();
    // Same id as the list's own element and already known to channel 0, so only the membership
    // check keeps a removal of id 1 from being recorded.
    IDRec* stranger = other.Insert(new IDRec(1));
    stranger->SetNewFlags(0);
    testing::internal::CaptureStderr();
    list.Remove(stranger);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not in this list"), std::string::npos);
    EXPECT_TRUE(list.RemovedIds().empty());
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_EQ(list.Count(), 1u);
}

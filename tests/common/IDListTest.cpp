/*
 * These tests cover the lists of records kept in id order: handing out free ids, the stream
 * format, filtered reading, access by place and change tracking. Most fill a list, write it with a
 * ByteWriter and compare either the bytes or a second list read back from them. Records are handed
 * to the list on insertion and are not deleted by the tests, except where deletion of a listed
 * record is the point. Tests that need a session set the global one and reset it at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Arena/CurrentSession.h"
#include "common/IDArcRecList.h"
#include "common/IDNumRecList.h"
#include "common/IDPosRecList.h"
#include "common/IDRecList.h"
#include "TestRecords.h"
#include "gameui/Game2UI.h"

namespace {
// The list takes over the new records. The order of the ids given here does not matter, since the
// list sorts them, and repeats are kept.
void Fill(IDRecList& list, std::initializer_list<std::uint16_t> ids)
{
    for (auto id : ids) list.Insert(new IDRec(id));
}
}  // namespace

TEST(IDList, NextFreeIdCases)
{
    {
        IDRecList list;
        EXPECT_EQ(list.NextFreeId(), 1);
        // No record was inserted, yet the second call gives 2: NextFreeId itself raises the
        // highest id. Two calls in a row therefore never hand out the same id here, and only
        // RemoveAll starts again at 1.
        EXPECT_EQ(list.NextFreeId(), 2);
        list.RemoveAll();
        EXPECT_EQ(list.NextFreeId(), 1);
    }
    {
        IDRecList list;
        Fill(list, {1, 2, 5});
        EXPECT_EQ(list.HighestId(), 5);
        EXPECT_EQ(list.NextFreeId(), 6);
        // Id 5 is the highest record present, but the call above already raised the highest id to
        // 6, so the next one is 7.
        list.Erase(list.Find(6 - 1));
        EXPECT_EQ(list.NextFreeId(), 7);  // removal leaves highestId where it was
    }
    {
        IDRecList list;
        // With 65535 in use there is nothing above the top, so the search starts over from 1. The
        // id found becomes the new highest id, and the next call goes on from there: 4 and 5 are
        // taken, which gives 6.
        Fill(list, {1, 2, 4, 5, 65535});
        EXPECT_EQ(list.NextFreeId(), 3);  // past the top: the gap at 3
        EXPECT_EQ(list.HighestId(), 3);
        EXPECT_EQ(list.NextFreeId(), 6);  // walks over 4 and 5
    }
    {
        IDRecList list;
        Fill(list, {1, 2, 3, 5, 65535});
        EXPECT_EQ(list.NextFreeId(), 4);  // wrapped: lowest free from 1
        EXPECT_EQ(list.HighestId(), 4);
        EXPECT_EQ(list.NextFreeId(), 6);
    }
    {
        IDRecList list;
        Fill(list, {0, 1, 1, 2, 65535});  // id 0 and a repeated id do not hide the gap at 3
        EXPECT_EQ(list.NextFreeId(), 3);
    }
}

TEST(IDList, NextFreeIdReportsExhaustion)
{
    IDRecList list;
    for (std::uint32_t id = 1; id <= 65535; ++id) list.Insert(new IDRec(static_cast<std::uint16_t>(id)));
    testing::internal::CaptureStderr();
    // Id 0 means that no id is free, so callers must check for it before using the result. Once
    // 40000 is erased, the search finds that single gap.
    EXPECT_EQ(list.NextFreeId(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("every id"), std::string::npos);
    list.Erase(list.Find(40000));
    EXPECT_EQ(list.NextFreeId(), 40000);
}

TEST(IDList, WholeListRoundTrips)
{
    IDRecList ids;
    Fill(ids, {9, 3});
    ByteWriter w;
    ASSERT_TRUE(ids.Write(w));
    // The 16-bit count comes first, then the ids, low byte first. They come out as 3, 9 although
    // they were inserted as 9, 3.
    EXPECT_EQ(Hex(w.Data()), "02 00 03 00 09 00");

    IDRecList back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.Count(), 2u);
    // Reading also restores the highest id, so NextFreeId on a loaded list does not start at 1
    // again.
    EXPECT_EQ(back.HighestId(), 9);

    IDNumRecList nums;
    // The id is the second constructor argument but is written first: 5, then 2.
    nums.Insert(new IDNumRec(2, 5));
    ByteWriter wn;
    nums.Write(wn);
    EXPECT_EQ(Hex(wn.Data()), "01 00 05 00 02 00");

    IDPosRecList pos;
    pos.Insert(new IDPosRec());
    ByteWriter wp;
    pos.Write(wp);
    // A default record writes id 0 and then two 32-bit values of 0x7FFFFFFF.
    EXPECT_EQ(Hex(wp.Data()), "01 00 00 00 FF FF FF 7F FF FF FF 7F");

    IDListOfFileMgr<IDArcRec, false> arcs;
    arcs.Insert(new IDArcRec(7, 0x01020304));
    ByteWriter wa;
    arcs.Write(wa);
    EXPECT_EQ(Hex(wa.Data()), "01 00 07 00 04 03 02 01");
    IDListOfFileMgr<IDArcRec, false> arcsBack;
    ByteReader ra(wa.Data());
    ASSERT_TRUE(arcsBack.Read(ra));
    EXPECT_EQ(arcsBack.Find(7)->value, 0x01020304u);

    TestVesselList vessels;
    vessels.Insert(new TestVessel(4, -3, 90, "Kestrel"));
    vessels.Insert(new TestVessel(2, 12, 180, "Osprey"));
    ByteWriter wv;
    ASSERT_TRUE(vessels.Write(wv));
    TestVesselList vesselsBack;
    ByteReader rv(wv.Data());
    ASSERT_TRUE(vesselsBack.Read(rv));
    // Two inserted ids arrive out of order and the records have names of different length, so this
    // compares the whole state and not just the ids.
    EXPECT_EQ(ListState(vesselsBack), ListState(vessels));
}

TEST(IDList, EmptyListWritesTwoZeroBytesAndReadsNothing)
{
    IDRecList empty, target;
    Fill(target, {4});
    ByteWriter w;
    empty.Write(w);
    EXPECT_EQ(Hex(w.Data()), "00 00");
    ByteReader r(w.Data());
    ASSERT_TRUE(target.Read(r));
    // A count of zero leaves the target's own record 4 in place. A caller that wants the old
    // contents gone has to empty the list first.
    EXPECT_EQ(target.Count(), 1u);
}

TEST(IDList, ReadFilteredKeepsReferencedIdsAndSeesAll)
{
    IDRecList source;
    Fill(source, {1, 2, 3, 4});
    ByteWriter w;
    source.Write(w);
    IDRecList reference;
    Fill(reference, {2, 4, 8});
    IDRecList kept;
    std::vector<std::uint16_t> seen;
    ByteReader r(w.Data());
    // The callback sees the records of the stream before the filter drops any, so 1 and 3 are
    // reported but not kept. Id 8 is in the reference list only and adds nothing.
    ASSERT_TRUE(kept.ReadFiltered(r, reference, [&](IDRec& e) { seen.push_back(e.GetId()); }));
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(kept.Count(), 2u);
    EXPECT_NE(kept.Find(4), nullptr);
    EXPECT_EQ(kept.Find(3), nullptr);
}

TEST(IDList, CopyIdsCopiesEveryIdIncludingRepeats)
{
    IDNumRecList nums;
    nums.Insert(new IDNumRec(1, 3));
    nums.Insert(new IDNumRec(2, 3));
    IDRecList copy;
    copy.CopyIds(IDRecList());
    EXPECT_EQ(copy.Count(), 0u);
    // The source has another record type; only its ids are carried over. Both records have id 3,
    // and both arrive.
    copy.CopyIds(nums);
    EXPECT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy.Find(3)->GetId(), 3);
}

TEST(IDList, ThePlaceIndexFollowsEveryChangeOfTheList)
{
    // The i-th element by place, checked against a walk of the chain after each kind of change:
    // inserts in and out of order, a repeated id, a removal, a deletion while listed, emptying.
    IDRecList list;
    // Follows the links from the first record without using At, so it can serve as the independent
    // measure for it.
    const auto walk = [&] {
        std::vector<const IDRec*> out;
        for (const IDRec* e = list.First(); e; e = IDRecList::Next(e)) out.push_back(e);
        return out;
    };
    const auto same = [&](const char* after) {
        SCOPED_TRACE(after);
        const std::vector<const IDRec*> chain = walk();
        for (std::uint32_t i = 0; i < chain.size(); ++i) EXPECT_EQ(list.At(i), chain[i]) << "place " << i;
        EXPECT_EQ(list.At(static_cast<std::uint32_t>(chain.size())), nullptr) << "past the end";
        EXPECT_TRUE(list.CheckConsistency());
    };
    same("empty");
    for (std::uint16_t id : {30, 10, 20, 9000, 40}) list.Insert(std::make_unique<IDRec>(id));
    same("inserts");
    list.Insert(std::make_unique<IDRec>(20));
    same("a repeated id");
    list.Erase(list.Find(10));
    same("a removal");
    // The record is deleted directly, without telling the list. Its destructor has to unlink it,
    // and the place index must notice, or At would return a dangling pointer.
    delete list.Find(9000);
    same("a deletion while listed");
    list.Insert(std::make_unique<IDRec>(5));
    same("an insert in front");
    list.RemoveAll();
    same("emptied");
}

TEST(IDList, DamagedWholeListsAreRejected)
{
    // The field kept is the number of records left in the list after the failed read. A count of
    // 65535 with 2 bytes behind it is refused before any record is added; in the second case
    // record 1 is complete and stays, while record 2 has one byte of its two.
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t kept;
    } cases[] = {
        {"count larger than stream", std::string("\xFF\xFF\x01\x00", 4), 0},
        {"truncated second record", std::string("\x02\x00\x01\x00\x02", 5), 1},
        {"empty stream", std::string(), 0},
    };
    for (const auto& c : cases) {
        IDRecList list;
        ByteReader r(c.bytes);
        EXPECT_FALSE(list.Read(r)) << c.what;
        EXPECT_FALSE(r.Error().empty()) << c.what;
        EXPECT_EQ(list.Count(), c.kept) << c.what;
    }
    TestVesselList vessels;
    // One vessel with id 1, whose name claims 9 characters while only "ab" follows. The half-read
    // vessel must not enter the list.
    const std::string cutName("\x01\x00\x01\x00\x05\x00\x00\x00\x5A\x00\x09\x00" "ab", 14);
    ByteReader r(cutName);
    EXPECT_FALSE(vessels.Read(r));
    EXPECT_EQ(vessels.Count(), 0u);
}

TEST(IDList, WriteRefusesMoreThan65535Elements)
{
    IDRecList list;
    // The count field has 16 bits, so 65535 is the most it can hold. Write refuses before it puts
    // out a single byte, so the stream is not left with a wrong count.
    for (std::uint32_t i = 0; i < 65536; ++i) list.Insert(new IDRec(static_cast<std::uint16_t>(i)));
    ByteWriter w;
    EXPECT_FALSE(list.Write(w));
    EXPECT_EQ(w.Size(), 0u);
    EXPECT_NE(w.Error().find("65536"), std::string::npos);
}

TEST(IDList, WriteInsideAFrameClearsTheFrameChannelFromNewFlags)
{
    Session s;
    s.state = Session::kStateLoaded;
    SetCurrentSession(&s);
    MemberChangeTracker owner;
    owner.Reset(1);
    IDRecList list;
    list.Tracker().SetParent(&owner, 1, 0);
    list.ResetTracking(1);
    IDRec* e = list.Insert(new IDRec(3));
    EXPECT_EQ(e->NewFlags(), 1u);
    ByteWriter plain;
    list.Write(plain);
    EXPECT_EQ(e->NewFlags(), 1u);
    // The session's mask names the channels being recorded. The plain write above ran with no
    // channel set and kept the new flag; with channel 1 set, the same call clears it.
    s.recordChannelMask = 1;
    ByteWriter frame;
    list.Write(frame);
    EXPECT_EQ(e->NewFlags(), 0u);
    SetCurrentSession(nullptr);
}

TEST(IDList, FindWorksWhenTheTreePartIsNotFirst)
{
    TestVesselList list;
    TestVessel* v = list.Insert(new TestVessel(8, 1, 2, "x"));
    // Find has to convert from the tree part back to the whole vessel. Were the two addresses
    // taken as equal, it would return a shifted pointer, and pad would show any stray write to the
    // front.
    EXPECT_EQ(list.Find(8), v);
    EXPECT_EQ(list.First(), v);
    EXPECT_EQ(v->pad, 7);
    list.Erase(v);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(IDList, SelectionBecomesAnIdList)
{
    SetSelectedUnitIds({7, 3, 7});
    auto list = SelectionToIDRecList();
    // The repeated 7 is kept, giving 3 records, and 3 comes first because the list sorts by id.
    EXPECT_EQ(list->Count(), 3u);
    EXPECT_EQ(list->First()->GetId(), 3);
    SetSelectedUnitIds({});
    EXPECT_EQ(SelectionToIDRecList()->Count(), 0u);
}

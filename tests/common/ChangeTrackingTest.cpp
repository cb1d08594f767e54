/*
 * Checks the tracker that notes which members changed, and the value wrapper that feeds it. A
 * tracker holds one word per member and one bit per channel; a mark also climbs to the parent
 * trackers, each link using its own mask and word. A channel's marks go out as a bitmap and are
 * read back as received flags. A bound Datatype marks its word when an assignment alters the
 * value, and writes new and old value as a pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"

namespace {
std::string Bitmap(MemberChangeTracker& t, MemberChangeTracker::TrackSet mask)
{
    ByteWriter w;
    t.WriteChangedBits(w, mask);
    return w.Data();
}
}  // namespace

TEST(ChangeTracking, BitmapBytes)
{
    MemberChangeTracker t;
    t.Reset(10);
    for (int i : {0, 3, 9}) t.MarkChanged(1, i);
    t.MarkChanged(2, 5);  // another channel: not in a channel-0 bitmap
    // Count 10 as 16 bits, then lowest bit first: members 0 and 3 give 09, member 9 is bit 1 of
    // the second byte, 02.
    EXPECT_EQ(Bitmap(t, 1), std::string("\x0A\x00\x09\x02", 4));

    // Two bytes of count plus one for each eight members begun: 8 gives 3, 9 gives 4.
    struct Case {
        unsigned words;
        std::size_t bytes;
    } sizes[] = {{0, 2}, {8, 3}, {9, 4}, {16, 4}, {17, 5}};
    for (const auto& c : sizes) {
        MemberChangeTracker s;
        s.Reset(c.words);
        EXPECT_EQ(Bitmap(s, 1).size(), c.bytes) << c.words;
    }
}

TEST(ChangeTracking, BitmapReadsBackIntoReceived)
{
    MemberChangeTracker t;
    t.Reset(10);
    for (int i : {0, 3, 9}) t.MarkChanged(1, i);
    const auto bytes = Bitmap(t, 1);
    MemberChangeTracker other;
    other.Reset(10);
    ByteReader r(bytes);
    ASSERT_TRUE(other.ReadChangedBits(r));
    for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(other.IsReceived(i), i == 0 || i == 3 || i == 9) << i;
}

TEST(ChangeTracking, BitsPastTheCountAndEarlierReadsAreDropped)
{
    MemberChangeTracker t;
    t.Reset(12);
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<unsigned> received;
    };
    // The rows run in order on one tracker, so a later row shows that earlier bits are gone. FD
    // has bit 0 and bits 2 to 7 set; with three members only 0 and 2 count.
    const Row rows[] = {
        {"ten members, every bit of both bytes set", std::string("\x0A\x00\xFF\xFF", 4), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"three members after it: the earlier bits are gone", std::string("\x03\x00\xFD", 3), {0, 2}},
        {"no member", std::string("\x00\x00", 2), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteReader r(row.bytes);
        ASSERT_TRUE(t.ReadChangedBits(r));
        EXPECT_EQ(r.Left(), 0u);
        for (unsigned i = 0; i < 12; ++i)
            EXPECT_EQ(t.IsReceived(i), std::find(row.received.begin(), row.received.end(), i) != row.received.end()) << i;
    }
}

TEST(ChangeTracking, DamagedBitmapIsRejected)
{
    MemberChangeTracker small;
    small.Reset(2);
    const std::string tenMembers("\x0A\x00\x09\x02", 4);
    ByteReader tooMany(tenMembers);
    EXPECT_FALSE(small.ReadChangedBits(tooMany));
    EXPECT_NE(tooMany.Error().find("10 members"), std::string::npos);

    MemberChangeTracker t;
    t.Reset(10);
    ByteReader cut(std::string_view(tenMembers).substr(0, 3));
    EXPECT_FALSE(t.ReadChangedBits(cut));
}

TEST(ChangeTracking, MarkWalksParentsWithEachLinkMask)
{
    MemberChangeTracker root, list, element;
    root.Reset(4);
    list.Reset(1);
    element.Reset(5);
    // Each link has its own mask: the mark arrives as 4 in word 0 of the list and as 2 in word 3
    // of the root, not as the 1 given to the element.
    list.SetParent(&root, 2, 3);
    element.SetParent(&list, 4, 0);
    element.MarkChanged(1, 3);
    EXPECT_EQ(element.Word(3), 1u);
    EXPECT_EQ(list.Word(0), 4u);
    EXPECT_EQ(root.Word(3), 2u);
    // Out-of-range index marks no own word but still tells the parents.
    element.MarkChanged(8, 99);
    EXPECT_EQ(list.Word(0), 4u);
}

TEST(ChangeTracking, SetParentAccumulatesMask)
{
    MemberChangeTracker p, t;
    t.SetParent(&p, 1, 0);
    t.SetParent(&p, 2, 1);
    // Masks are or-ed, 1 | 2 = 3, and detaching the parent does not take them back.
    EXPECT_EQ(t.MaskInParent(), 3u);
    t.SetParent(nullptr, 0, 0);
    EXPECT_EQ(t.MaskInParent(), 3u);
    EXPECT_EQ(t.Parent(), nullptr);
}

TEST(ChangeTracking, ResetKeepsHighBitsAndNeverShrinks)
{
    MemberChangeTracker t;
    t.Reset(3);
    t.MarkChanged(0xF, 1);
    // The second reset clears bits 1, 2 and 4 and keeps bit 8, so F becomes 8; asking for two
    // words leaves three.
    t.Reset(2);
    EXPECT_EQ(t.WordCount(), 3u);
    EXPECT_EQ(t.Word(1), 8u);
    EXPECT_FALSE(t.IsMemberChanged(1, 7));
    MemberChangeTracker empty;
    EXPECT_FALSE(empty.IsChanged(~0u));
    empty.Clear(1);  // no words: nothing happens
}

TEST(ChangeTracking, ClearAndIsChangedRanges)
{
    MemberChangeTracker t;
    t.Reset(4);
    for (int i = 0; i < 4; ++i) t.MarkChanged(3, i);
    // Both ends of the range are included, and only bit 1 goes: words 1 and 2 drop from 3 to 2. An
    // end of 99 stops at the last word.
    t.Clear(1, 1, 2);
    EXPECT_EQ(t.Word(0), 3u);
    EXPECT_EQ(t.Word(1), 2u);
    EXPECT_EQ(t.Word(3), 3u);
    EXPECT_TRUE(t.IsChanged(1, 3, 99));
    EXPECT_FALSE(t.IsChanged(1, 1, 2));
    t.Clear(1, 2, 99);
    EXPECT_EQ(t.Word(3), 2u);
}

TEST(Datatype, MarksOnlyWhenValueChanges)
{
    MemberChangeTracker t;
    t.Reset(2);
    Datatype<std::int32_t> v(7);
    v = 8;  // untracked: nothing to mark
    v.Bind(&t, 1, 1);
    v = 8;
    EXPECT_FALSE(t.IsChanged(1));
    v = 9;
    v = 8;  // changed and back: still marked, pair has equal values
    EXPECT_TRUE(t.IsMemberChanged(1, 1));
    ByteWriter w;
    v.WriteChange(w);
    // The old half is 8, not the initial 7, since the assignment before Bind belongs to no change.
    EXPECT_EQ(w.Data(), std::string("\x08\0\0\0\x08\0\0\0", 8));
}

TEST(Datatype, ChangePairRunsBothWays)
{
    MemberChangeTracker t;
    t.Reset(1);
    Datatype<std::uint16_t> n(2);
    n.Bind(&t, 1, 0);
    n = 4;
    ByteWriter w;
    n.WriteChange(w);
    EXPECT_EQ(w.Data(), std::string("\x04\x00\x02\x00", 4));
    // Writing the pair makes the current value the previous one, so a second write gives 4 and 4.
    EXPECT_EQ(n.Previous(), 4);
    ByteWriter again;
    n.WriteChange(again);
    EXPECT_EQ(again.Data(), std::string("\x04\x00\x04\x00", 4));

    Datatype<std::uint16_t> copy(2);
    ByteReader fwd(w.Data());
    copy.ReadChange(fwd, true);
    EXPECT_EQ(copy.Get(), 4);
    EXPECT_EQ(copy.Previous(), 2);
    ByteReader back(w.Data());
    copy.ReadChange(back, false);
    EXPECT_EQ(copy.Get(), 2);

    // Three of four bytes: the value stays 2, although the new value 4 did arrive whole.
    ByteReader cut(std::string_view(w.Data()).substr(0, 3));
    copy.ReadChange(cut, true);
    EXPECT_EQ(copy.Get(), 2);
    EXPECT_FALSE(cut.ok());
}

TEST(Datatype, BitOperationsAndCounters)
{
    MemberChangeTracker t;
    t.Reset(1);
    Datatype<std::uint32_t> flags(0x30);
    flags.Bind(&t, 1, 0);
    flags.SetBits(0x10);
    EXPECT_FALSE(t.IsChanged(1));
    // The argument is the mask of bits to keep: 0x30 & ~0x20 is 0x10.
    flags.ClearBits(~0x20u);
    EXPECT_EQ(flags.Get(), 0x10u);
    EXPECT_TRUE(t.IsChanged(1));
    Datatype<std::uint16_t> counter(5);
    EXPECT_EQ(counter.PostIncrement(), 5);
    EXPECT_EQ(counter.Get(), 6);
    Datatype<double> d(0.5);
    ByteWriter w;
    d.WriteChange(w);
    EXPECT_EQ(w.Size(), 16u);
}

/*
 * These tests cover lists whose links are part of the elements themselves: joining chains,
 * inserting and removing, streaming, and change tracking. Store is an element with tracked members
 * and its own record format, and Waypointish is one whose link part is not its first base. The
 * stream tests write a list and read the bytes back, whole or cut short. In the tracking test a
 * change passes from the element through its list to the owner's tracker, which is cleared between
 * steps so that each check sees only the latest change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/Datatype.h"
#include "common/ListOfFileMgr.h"

namespace {
// Like a platform's fuel store: three tracked 32-bit members, record read consumes what write made.
class Store : public LinkedList<Store> {
public:
    Store() = default;
    explicit Store(std::uint32_t a) { amount.SetRaw(a); }
    // The tracker gets its three members before they are bound, and the bind numbers 0 to 2 must
    // stay below that count. A new tracked member needs a higher count and a number of its own.
    void ResetTracking(TrackSet mask) override
    {
        m_tracker.Reset(3);
        m_tracker.Clear(mask);
        amount.Bind(&m_tracker, mask, 0);
        capacity.Bind(&m_tracker, mask, 1);
        kind.Bind(&m_tracker, mask, 2);
    }
    void Write(ByteWriter& w) const
    {
        w.u32(amount);
        w.u32(capacity);
        w.u32(kind);
    }
    void Read(ByteReader& r)
    {
        // The order must match Write. Values are checked before any is stored, so a truncated
        // record leaves the members as they were.
        const auto a = r.u32(), c = r.u32(), k = r.u32();
        if (!r.ok()) return;
        amount.SetRaw(a);
        capacity.SetRaw(c);
        kind.SetRaw(k);
    }
    Datatype<std::uint32_t> amount, capacity, kind;
};

// A node whose LinkedList part is its second base, as with path points.
class Waypointish : public std::string, public LinkedList<Waypointish> {
public:
    Waypointish() = default;
    explicit Waypointish(const char* s) : std::string(s) {}
};

template <class T>
std::vector<T*> Walk(ListOf<T>& list)
{
    std::vector<T*> out;
    // Stepping with Next yields a pointer to the whole element, also for a type whose link part
    // has an offset.
    for (T* e = list.First(); e; e = e->Next()) out.push_back(e);
    return out;
}

// Links the nodes in the given order and returns the middle one, for three nodes the second. There
// must be at least one node, because the result is taken from the vector unchecked.
Store* Chain(std::vector<Store*> nodes)
{
    for (std::size_t i = 1; i < nodes.size(); ++i) LinkedList<Store>::AppendChain(nodes[i], nodes[i - 1]);
    return nodes[nodes.size() / 2];
}
}  // namespace

TEST(LinkedLists, AppendingAChainByAnyNodeTakesItWhole)
{
    ListOf<Store> list;
    Store *a = new Store(1), *b = new Store(2), *c = new Store(3);
    // Append receives b, in the middle of the chain, and has to find both ends itself to set the
    // first and last element and count all three.
    list.Append(Chain({a, b, c}));
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(list.Last(), c);
    EXPECT_EQ(list.Count(), 3u);
    // Null is accepted by both calls and changes nothing.
    list.Append(nullptr);
    list.InsertHead(nullptr);
    EXPECT_EQ(list.Count(), 3u);
}

TEST(LinkedLists, InsertBeforeHeadAndAfterTailBehaveLikeHeadAndAppend)
{
    ListOf<Waypointish> list;
    auto* m = new Waypointish("m");
    list.Append(m);
    // The order grows as hm, hmt, hmnt, hkmnt. The first two inserts must also move the list's
    // first and last pointers; the later ones fall between existing elements.
    list.InsertBefore(new Waypointish("h"), m);
    list.InsertAfter(new Waypointish("t"), m);
    list.InsertAfter(new Waypointish("n"), m);
    list.InsertBefore(new Waypointish("k"), m);
    std::string order;
    for (auto* e : Walk(list)) order += *e;
    EXPECT_EQ(order, "hkmnt");
    EXPECT_EQ(*list.Last(), "t");
    EXPECT_EQ(list.Count(), 5u);
}

TEST(LinkedLists, RemoveOnlyElementAndDeleteListedElement)
{
    ListOf<Store> list;
    Store* only = new Store(1);
    list.Append(only);
    list.Remove(only);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Count(), 0u);
    // Remove unlinks the element but does not free it; it belongs to the caller again, who deletes
    // it.
    EXPECT_EQ(only->Next(), nullptr);
    delete only;

    Store *a = new Store(1), *b = new Store(2);
    list.Append(a);
    list.Append(b);
    delete a;  // still listed: leaves the list instead of dangling from its head
    EXPECT_EQ(list.First(), b);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(LinkedLists, StreamRoundTripAppendsAndReplaceEmpties)
{
    ListOfFileMgr<Store> list;
    for (std::uint32_t v : {5u, 6u, 7u}) list.Append(new Store(v));
    ByteWriter w;
    ASSERT_TRUE(list.Write(w));
    // A 2-byte count and three records of three 32-bit values each.
    EXPECT_EQ(w.Size(), 2u + 3 * 12);

    ListOfFileMgr<Store> back;
    back.Append(new Store(1));
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    // Read adds the three records to the one already there, while ReadReplace empties the list
    // first.
    EXPECT_EQ(back.Count(), 4u);
    ByteReader r2(w.Data());
    ASSERT_TRUE(back.ReadReplace(r2));
    std::vector<std::uint32_t> amounts;
    for (Store* s : Walk(back)) amounts.push_back(s->amount);
    EXPECT_EQ(amounts, (std::vector<std::uint32_t>{5, 6, 7}));
}

TEST(LinkedLists, DamagedStreamsStopCleanly)
{
    ListOfFileMgr<Store> list;
    // The count says 65535, but a single byte follows, so no element is added.
    const std::string huge("\xFF\xFF\x01", 3);
    ByteReader r(huge);
    EXPECT_FALSE(list.Read(r));
    EXPECT_EQ(list.Count(), 0u);

    ListOfFileMgr<Store> src;
    src.Append(new Store(1));
    src.Append(new Store(2));
    ByteWriter w;
    src.Write(w);
    // The full stream has 2 + 2 * 12 = 26 bytes. Without the last one, the first record is whole
    // and the second lacks a byte, so only the first is kept.
    ByteReader cut(std::string_view(w.Data()).substr(0, w.Size() - 1));
    EXPECT_FALSE(list.Read(cut));
    EXPECT_EQ(list.Count(), 1u);  // what was read stays
    EXPECT_NE(cut.Error().find("truncated"), std::string::npos);
}

TEST(LinkedLists, WriteRefusesMoreThan65535Elements)
{
    ListOfFileMgr<Store> list;
    for (int i = 0; i < 65536; ++i) list.Append(new Store(1));
    ByteWriter w;
    // The 16-bit count cannot express 65536, so nothing is written at all.
    EXPECT_FALSE(list.Write(w));
    EXPECT_EQ(w.Size(), 0u);
}

TEST(LinkedLists, TrackedListAttachesMarksAndClears)
{
    MemberChangeTracker owner;
    owner.Reset(2);
    ListOfFileMgr<Store> list;
    // The list reports to the owner as member 1 on channel 1. ResetTracking must run as well, or
    // appended elements are not tracked, as the untracked list at the end shows.
    list.Tracker().SetParent(&owner, 1, 1);
    list.ResetTracking(1);

    Store* s = new Store(4);
    list.Append(s);
    EXPECT_EQ(s->NewFlags(), 0xFFFFFFFEu);  // no session: every channel but the replay one
    Session session;
    session.state = Session::kStateLoaded;
    SetCurrentSession(&session);
    Store* t = new Store(5);
    list.Append(t);
    // With a loaded session set, the new element is flagged on channel 1 only.
    EXPECT_EQ(t->NewFlags(), 1u);
    // Appending has marked the owner. Clearing it here makes sure that the mark checked next comes
    // from the change of amount.
    owner.Clear(1);

    s->amount = 9;  // bound by the element's own reset
    EXPECT_TRUE(owner.IsMemberChanged(1, 1));
    ByteWriter w;
    // Unlike a plain Write, this also clears the marks of the elements, their new flags and the
    // list's own tracker.
    list.WriteAndReset(w);
    EXPECT_FALSE(s->IsChanged(1));
    EXPECT_EQ(t->NewFlags(), 0u);
    EXPECT_FALSE(list.Tracker().IsChanged(1));

    owner.Clear(1);
    // Taking an element out counts as a change of the list, so the owner, cleared just above, is
    // marked again.
    list.Remove(t);
    delete t;
    EXPECT_TRUE(owner.IsMemberChanged(1, 1));
    SetCurrentSession(nullptr);

    ListOfFileMgr<Store> untracked;
    Store* u = new Store(1);
    untracked.Append(u);
    EXPECT_EQ(u->NewFlags(), 0u);
}

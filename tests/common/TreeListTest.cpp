/*
 * Checks a list that is at once a balanced tree and an ordered chain of records with 16-bit ids.
 * The tests insert, remove or delete records and then compare views that must agree: the chain
 * walked by First and Next, the answers of Find, and the list's own CheckConsistency. The two long
 * tests draw their steps from generators with fixed seeds, so a failing step comes back on the
 * next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Arena/CurrentSession.h"
#include "common/IDListOfBase.h"
#include "common/IDRec.h"
#include "common/IDRecList.h"

namespace {
std::vector<std::uint16_t> ChainIds(IDRecList& list)
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = list.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}
}  // namespace

// Without a rotation, 1, 2, 3 would hang as a chain of height 3 with 1 on top. One rotation puts 2
// at the root with a child on each side, hence height 2 and balance 0.
TEST(TreeList, ThreeAscendingInsertsRotateToBalancedRoot)
{
    IDRecList list;
    for (std::uint16_t id : {1, 2, 3}) list.Insert(new IDRec(id));
    ASSERT_NE(list.RootNode(), nullptr);
    EXPECT_EQ(list.RootNode()->GetId(), 2);
    EXPECT_EQ(list.RootNode()->Balance(), 0);
    EXPECT_EQ(list.RootNode()->Height(), 2);
    EXPECT_EQ(ChainIds(list), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_TRUE(list.CheckConsistency());
}

// A new record goes behind those with the same id, so the chain gives equal ids in the order they
// came and Find answers the oldest.
TEST(TreeList, EqualIdsKeepInsertionOrderAndFindReturnsFirst)
{
    IDRecList list;
    IDRec* first = list.Insert(new IDRec(5));
    list.Insert(new IDRec(3));
    IDRec* second = list.Insert(new IDRec(5));
    list.Insert(new IDRec(5));
    list.Insert(new IDRec(9));
    EXPECT_EQ(ChainIds(list), (std::vector<std::uint16_t>{3, 5, 5, 5, 9}));
    EXPECT_EQ(IDRecList::Next(first), second);
    EXPECT_EQ(list.Find(5), first);
    EXPECT_EQ(list.Find(4), nullptr);
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_TRUE(list.CheckConsistency());
}

TEST(TreeList, RemovingRootAndLeavesKeepsOrderAndBalance)
{
    IDRecList list;
    for (std::uint16_t id : {1, 2, 3}) list.Insert(new IDRec(id));
    IDRec* root = list.Find(2);
    // Remove unlinks the record but leaves it to the caller, hence the delete below. With Erase,
    // as used in other tests here, no delete follows.
    list.Remove(root);
    delete root;
    EXPECT_EQ(ChainIds(list), (std::vector<std::uint16_t>{1, 3}));
    EXPECT_TRUE(list.CheckConsistency());
    EXPECT_EQ(list.Find(2), nullptr);  // the cache was cleared
}

TEST(TreeList, StaysBalancedThroughRandomInsertsAndRemovals)
{
    std::mt19937 rng(42);
    IDRecList list;
    std::vector<IDRec*> live;
    for (int step = 0; step < 4000; ++step) {
        // Two steps in three insert, so about 1333 of 4000 steps remain as net growth. Drawing
        // from 500 ids makes equal ids common.
        if (live.empty() || rng() % 3) {
            live.push_back(list.Insert(new IDRec(static_cast<std::uint16_t>(rng() % 500))));
        } else {
            const std::size_t i = rng() % live.size();
            list.Erase(live[i]);
            live.erase(live.begin() + static_cast<long>(i));
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(list.CheckConsistency()) << step;
        }
    }
    ASSERT_TRUE(list.CheckConsistency());
    // Removal must keep the height logarithmic: at most 1.44 log2(n + 2).
    const double bound = 1.45 * std::log2(static_cast<double>(list.Count()) + 2.0);
    // With about 1333 records the bound is 1.45 * log2(1335), roughly 15, while an unbalanced tree
    // could be far higher.
    EXPECT_LE(list.RootNode()->Height(), bound);
    std::vector<std::uint16_t> ids = ChainIds(list);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.size(), live.size());
}

TEST(TreeList, AscendingRemovalsKeepTreeBalanced)
{
    IDRecList list;
    for (std::uint16_t id = 1; id <= 1000; ++id) list.Insert(new IDRec(id));
    for (std::uint16_t id = 1; id <= 900; ++id) list.Erase(list.Find(id));
    EXPECT_TRUE(list.CheckConsistency());
    // A hundred records remain, and 1.44 * log2(102) is about 9.6, so a balanced tree stays within
    // 10. Removing from one end would leave the tree leaning if removals did not rebalance.
    EXPECT_LE(list.RootNode()->Height(), 10);
}

TEST(TreeList, DeletingAListedRecordTakesItOutOfTheList)
{
    IDRecList list;
    for (std::uint16_t id : {1, 2, 3, 4}) list.Insert(new IDRec(id));
    delete list.Find(1);          // first
    delete list.RootNode();       // the root
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list.CheckConsistency());
}

TEST(TreeList, RecordInTwoListsIsRefused)
{
    IDRecList a, b;
    IDRec* r = a.Insert(new IDRec(1));
    // The refusal is reported on stderr, so the stream is captured to check the message along with
    // the null result.
    testing::internal::CaptureStderr();
    EXPECT_EQ(b.Insert(r), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("already in a list"), std::string::npos);
    EXPECT_EQ(b.Count(), 0u);
}

TEST(TreeList, ChopDownSingleNodeDeletesNothing)
{
    // The record lives on the stack, so an attempt by ChopDownTree to delete the node itself would
    // be an invalid free.
    IDRec lone(4);
    TreeListBase::ChopDownTree(&lone);
    EXPECT_EQ(lone.TreeParent(), nullptr);
    testing::internal::CaptureStderr();
    TreeListBase::ChopDownTree(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("this == NULL"), std::string::npos);
}

TEST(TreeList, BindTrackerMakesNewOnReplayChannelOnlyInLoadedSession)
{
    struct Case {
        bool session;
        std::uint32_t state;
        // The mask 3 holds the bits 1 and 2. Bit 2 is expected in each case and bit 1 just in a
        // loaded session, giving 2 or 3.
        std::uint32_t newFlags;
    } cases[] = {{false, 0, 2}, {true, Session::kStateConstructed, 2}, {true, Session::kStateLoaded, 3}};
    for (const auto& c : cases) {
        Session s;
        s.state = c.state;
        SetCurrentSession(c.session ? &s : nullptr);
        IDRec r(1);
        r.BindTracker(3);
        EXPECT_EQ(r.NewFlags(), c.newFlags);
        // The session is a local of this loop pass, so the global pointer is cleared before it
        // dies.
        SetCurrentSession(nullptr);
    }
}

// Finds through the id table (below kDenseIds) and through the tree (above it) answer the first record
// of an id in chain order, through random inserts (equal ids among them), removals and deletions.
TEST(TreeList, FindAnswersTheFirstRecordOfAnIdOnBothSidesOfTheTable)
{
    IDRecList list;
    std::vector<IDRec*> held;
    std::mt19937 rng(35);
    // Twelve ids for thousands of inserts make duplicates frequent. The ids next to kDenseIds test
    // the change from table to tree, and 65535 is the largest 16-bit id.
    const std::uint16_t pool[] = {0, 1, 2, 7, 40, 41, 300, IDListOfBase::kDenseIds - 1, IDListOfBase::kDenseIds,
                                  IDListOfBase::kDenseIds + 1, 40000, 65535};
    // The plain walk along the chain is the reference answer, independent of both table and tree.
    const auto firstInChain = [&list](std::uint16_t id) -> IDRec* {
        for (IDRec* e = list.First(); e; e = IDRecList::Next(e))
            if (e->GetId() == id) return e;
        return nullptr;
    };
    for (int step = 0; step < 4000; ++step) {
        // Values 0 to 4 insert, 5 to 7 remove and then delete, and 8 and 9 delete a record while
        // it is still listed.
        const unsigned what = rng() % 10;
        if (what < 5 || held.empty()) {
            held.push_back(list.Insert(new IDRec(pool[rng() % std::size(pool)])));
        } else {
            const std::size_t k = rng() % held.size();
            IDRec* e = held[k];
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
            if (what < 8) {
                list.Remove(e);
                delete e;
            } else {
                delete e;  // a listed record deleted takes itself out
            }
        }
        // The pointers in held are dropped together with the list's content; otherwise a later
        // step could pick a record the list no longer holds.
        if (step % 50 == 0) list.RemoveAll(), held.clear();
        ASSERT_TRUE(list.CheckConsistency()) << "step " << step;
        // Ids not present at this step are asked for too, and must give null on both sides.
        for (std::uint16_t id : pool) ASSERT_EQ(list.Find(id), firstInChain(id)) << "id " << id << " step " << step;
    }
}

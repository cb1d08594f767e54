/*
 * Exercises UI_LIST, a doubly linked list whose links live in the elements themselves: sorted and
 * plain insertion, lookup by position, removal and the current element. Each Item has a key that
 * decides its order and a tag that tells equal keys apart, so Contents() reveals on which side of
 * its equals a new element landed. Elements are made with new; once removed from a list they are
 * deleted by the test, while those still linked are not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "uikit/UIList.h"

namespace {
struct Item : UI_ELEMENT {
    Item(int key, int tag) : key(key), tag(tag) {}
    int key, tag;
};
// Negative, zero or positive as a sorts before, with or after b. The tag is left out on purpose,
// so items with the same key count as equal; the subtraction is fine for the small keys used here.
int ByKey(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return static_cast<Item*>(a)->key - static_cast<Item*>(b)->key;
}
/// (key, tag) pairs first to last.
std::vector<std::pair<int, int>> Contents(const UI_LIST& list)
{
    std::vector<std::pair<int, int>> out;
    for (UI_ELEMENT* e = list.First(); e; e = e->Next()) out.emplace_back(static_cast<Item*>(e)->key, static_cast<Item*>(e)->tag);
    return out;
}
}  // namespace

TEST(UIList, AddKeepsOrderAndPutsEqualsAfterTheirEquals)
{
    struct Case {
        const char* name;
        std::vector<int> keys;  // existing elements, tags 0..n-1
        int key;                // new element, tag 99
        std::vector<std::pair<int, int>> expected;
    };
    // A key equal to the first of several elements is the exception to the order of equals: 1 into
    // 1, 5, 9 lands in front of the old 1, whereas 5 into a lone 5 lands behind it.
    const Case cases[] = {
        {"empty", {}, 5, {{5, 99}}},
        {"equal to the only element", {5}, 5, {{5, 0}, {5, 99}}},
        {"equal to the last", {1, 5, 9}, 9, {{1, 0}, {5, 1}, {9, 2}, {9, 99}}},
        {"equal to the first", {1, 5, 9}, 1, {{1, 99}, {1, 0}, {5, 1}, {9, 2}}},
        {"equal to one between", {1, 3, 5, 7, 9}, 5, {{1, 0}, {3, 1}, {5, 2}, {5, 99}, {7, 3}, {9, 4}}},
        {"between neighbours", {1, 9}, 4, {{1, 0}, {4, 99}, {9, 1}}},
        {"into a long run", {0, 2, 4, 6, 8, 10, 12, 14}, 11, {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}, {11, 99}, {12, 6}, {14, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UI_LIST list(ByKey);
        // A null position appends without consulting ByKey, so the starting order is exactly the
        // one in the table and only the Add below is put to the test.
        for (std::size_t i = 0; i < c.keys.size(); ++i) list.InsertBefore(new Item(c.keys[i], static_cast<int>(i)), nullptr);
        list.Add(new Item(c.key, 99));
        EXPECT_EQ(Contents(list), c.expected);
        EXPECT_EQ(list.Count(), static_cast<int>(c.expected.size()));
    }
}

TEST(UIList, WithoutCompareAddAppendsAndInsertBeforeLinksInFront)
{
    UI_LIST list;
    auto* a = new Item(3, 0);
    auto* b = new Item(1, 1);
    list.Add(a);
    list.Add(b);
    // The list goes from 3, 1 to 2, 3, 1, and the null position then appends 0, which leaves b at
    // index 2.
    list.InsertBefore(new Item(2, 2), a);
    list.InsertBefore(new Item(0, 3), nullptr);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int, int>>{{2, 2}, {3, 0}, {1, 1}, {0, 3}}));
    EXPECT_EQ(list.IndexOf(b), 2);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_EQ(UI_LIST().Count(), 0);
}

TEST(UIList, RemoveTouchesOnlyItsOwnListAndClearsCurrent)
{
    UI_LIST one, two;
    auto* a = new Item(1, 0);
    auto* b = new Item(2, 0);
    auto* c = new Item(3, 0);
    one.Add(a);
    one.Add(b);
    two.Add(c);
    one.SetCurrent(a);

    EXPECT_EQ(one.Remove(c), c);  // another list's element: returned, nothing changes
    EXPECT_EQ(one.Count(), 2);
    EXPECT_EQ(two.Count(), 1);
    EXPECT_EQ(two.IndexOf(c), 0);
    EXPECT_EQ(one.Current(), a);

    EXPECT_EQ(one.Remove(b), nullptr);  // the last one: no successor
    EXPECT_EQ(one.Current(), a);        // another element leaves current alone
    // Removing the current element clears current instead of moving it to a neighbour.
    EXPECT_EQ(one.Remove(a), nullptr);
    EXPECT_EQ(one.Current(), nullptr);
    EXPECT_EQ(one.First(), nullptr);
    EXPECT_EQ(one.Last(), nullptr);
    EXPECT_EQ(one.Remove(nullptr), nullptr);
    // Getting the argument itself back means that nothing was unlinked; a real removal returns the
    // follower, or null at the end.
    EXPECT_EQ(one.Remove(a), a);  // in no list
    delete a;
    delete b;
}

TEST(UIList, RemoveReturnsTheFollowerAndRelinks)
{
    UI_LIST list;
    auto* a = list.Add(new Item(1, 0));
    auto* b = list.Add(new Item(2, 0));
    auto* c = list.Add(new Item(3, 0));
    EXPECT_EQ(list.Remove(b), c);
    EXPECT_EQ(a->Next(), c);
    EXPECT_EQ(c->Previous(), a);
    // The removed element's own links are cleared too, so it keeps no pointer into the list it
    // left.
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(b->Previous(), nullptr);
    delete b;
}

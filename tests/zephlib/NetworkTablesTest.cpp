// The endpoint's tables on their own, without sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zephlib/src/NetworkTables.h"

namespace {

std::unique_ptr<char[]> Block(const std::string& s)
{
    std::unique_ptr<char[]> b(new char[s.size()]);
    std::memcpy(b.get(), s.data(), s.size());
    return b;
}

std::string PopText(ReceiveStore& store, const std::string& group)
{
    std::uint32_t size = 0;
    char* b = store.Pop(group, size);
    std::string s = b != nullptr ? std::string(b, size) : "-";
    delete[] b;
    return s;
}

}  // namespace

TEST(ReceiveStore, QueuesPerGroupInArrivalOrder)
{
    ReceiveStore store;
    EXPECT_TRUE(store.HasQueue("default"));
    auto a = Block("one");
    auto b = Block("two");
    EXPECT_TRUE(store.Put(3, a, "default"));
    EXPECT_TRUE(store.Put(3, b, "default"));
    EXPECT_EQ(a, nullptr);  // the store took it

    auto lost = Block("lost");
    EXPECT_FALSE(store.Put(4, lost, "G"));
    EXPECT_NE(lost, nullptr);  // still the caller's

    store.CreateQueue("G");
    auto g = Block("gee");
    EXPECT_TRUE(store.Put(3, g, "G"));
    EXPECT_EQ(PopText(store, "default"), "one");
    EXPECT_EQ(PopText(store, "default"), "two");
    EXPECT_EQ(PopText(store, "default"), "-");

    auto left = Block("left behind");
    EXPECT_TRUE(store.Put(11, left, "G"));
    store.RemoveQueue("G");  // frees what it still holds
    EXPECT_EQ(PopText(store, "G"), "-");
    store.RemoveQueue("default");
    EXPECT_TRUE(store.HasQueue("default"));
}

TEST(GroupRegistry, GroupsLiveWhileTheyHaveMembers)
{
    NetworkTables t(nullptr);
    t.groups.AddMember("G", "A");
    t.groups.AddMember("G", "B");
    t.groups.AddMember("H", "A");
    EXPECT_TRUE(t.store.HasQueue("G"));
    t.groups.RemoveMember("G", "A");
    EXPECT_TRUE(t.groups.Exists("G"));
    EXPECT_TRUE(t.groups.RemoveFromAll("B"));
    EXPECT_FALSE(t.groups.Exists("G"));
    EXPECT_FALSE(t.store.HasQueue("G"));
    EXPECT_FALSE(t.groups.RemoveFromAll("B"));
    t.groups.RemoveMember("H", "nobody");
    EXPECT_TRUE(t.groups.Exists("H"));
    EXPECT_TRUE(t.groups.IsMember("H", "A"));
    t.groups.OnJoined("A");  // without a subscriber nothing is called
    // A group named like the default queue leaves that queue in place when it goes.
    t.groups.AddMember("default", "A");
    t.groups.RemoveFromAll("A");
    EXPECT_TRUE(t.store.HasQueue("default"));
}

TEST(ConnectionRegistry, UniqueNamesCountUpFromOne)
{
    ConnectionRegistry r;
    EXPECT_EQ(r.MakeUnique("N"), "N");
    // Entries are only compared by name here; the connection pointer is never used.
    struct Case { const char* requested; const char* given; };
    const Case cases[] = {{"N", "N"}, {"N", "N1"}, {"N", "N2"}, {"N1", "N11"}, {"M", "M"}};
    int i = 0;
    std::vector<std::shared_ptr<int>> keep;
    for (const auto& c : cases) {
        // Distinct non-null identities without making real connections.
        keep.push_back(std::make_shared<int>(i++));
        auto id = std::shared_ptr<NetworkConnection>(keep.back(), reinterpret_cast<NetworkConnection*>(keep.back().get()));
        EXPECT_EQ(r.Claim(c.requested, id, "", true), c.given) << c.requested;
    }
    EXPECT_EQ(r.NamedCount(), 5u);
    // Removal is by identity: another connection cannot take an entry away.
    EXPECT_FALSE(r.Remove("N", reinterpret_cast<NetworkConnection*>(keep[1].get())));
    EXPECT_TRUE(r.Remove("N", reinterpret_cast<NetworkConnection*>(keep[0].get())));
    EXPECT_EQ(r.MakeUnique("N"), "N");
}

TEST(GroupRegistry, RenamedMemberKeepsItsGroupsUnderTheNewName)
{
    NetworkTables t(nullptr);
    t.groups.AddMember("G", "A");
    t.groups.AddMember("H", "A");
    t.groups.AddMember("H", "B");
    t.groups.RenameMember("A", "C");
    EXPECT_TRUE(t.groups.IsMember("G", "C"));
    EXPECT_TRUE(t.groups.IsMember("H", "C"));
    EXPECT_FALSE(t.groups.IsMember("G", "A"));
    EXPECT_FALSE(t.groups.IsMember("H", "A"));
    EXPECT_TRUE(t.groups.IsMember("H", "B"));
    // When the renamed member goes, its groups go with it.
    t.groups.RemoveFromAll("C");
    EXPECT_FALSE(t.groups.Exists("G"));
    EXPECT_FALSE(t.store.HasQueue("G"));
}

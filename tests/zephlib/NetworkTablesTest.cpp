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
    const auto queued = ReceiveStore::PutResult::Queued;
    EXPECT_EQ(store.Put(3, a, "default"), queued);
    EXPECT_EQ(store.Put(3, b, "default"), queued);
    EXPECT_EQ(a, nullptr);  // the store took it

    auto lost = Block("lost");
    EXPECT_EQ(store.Put(4, lost, "G"), ReceiveStore::PutResult::NoQueue);
    EXPECT_NE(lost, nullptr);  // still the caller's

    store.CreateQueue("G");
    auto g = Block("gee");
    EXPECT_EQ(store.Put(3, g, "G"), queued);
    EXPECT_EQ(PopText(store, "default"), "one");
    EXPECT_EQ(PopText(store, "default"), "two");
    EXPECT_EQ(PopText(store, "default"), "-");

    auto left = Block("left behind");
    EXPECT_EQ(store.Put(11, left, "G"), queued);
    store.RemoveQueue("G");  // frees what it still holds
    EXPECT_EQ(PopText(store, "G"), "-");
    store.RemoveQueue("default");
    EXPECT_TRUE(store.HasQueue("default"));
}

TEST(ReceiveStore, NamesTheSenderAndBoundsEachConnectionsIntake)
{
    const auto bytes = ReceiveStore::s_maxQueuedBytes;
    const auto blocks = ReceiveStore::s_maxQueuedBlocks;
    ReceiveStore::s_maxQueuedBytes = 10;
    ReceiveStore::s_maxQueuedBlocks = 3;
    ReceiveStore store;
    store.CreateQueue("G");
    using R = ReceiveStore::PutResult;
    struct Step {
        const char* text;
        const char* group;
        std::uint64_t from;
        R result;
    };
    // Connection 1 is held to 3 blocks and 10 bytes across all its queues; connection 2 is not held back
    // by 1's use, and blocks of no connection (0) are never counted.
    const Step steps[] = {{"aaaa", "default", 1, R::Queued}, {"bbbb", "G", 1, R::Queued}, {"ccc", "default", 1, R::OverLimit},
                          {"cc", "default", 1, R::Queued},   {"d", "G", 1, R::OverLimit},   {"xxxxxxxxxx", "G", 2, R::Queued},
                          {"e", "nowhere", 1, R::NoQueue},   {"zzzz", "default", 0, R::Queued}};
    for (const Step& st : steps) {
        auto b = Block(st.text);
        EXPECT_EQ(store.Put(static_cast<std::uint32_t>(std::strlen(st.text)), b, st.group,
                            "conn" + std::to_string(st.from), st.from),
                  st.result)
            << st.text;
        EXPECT_EQ(b == nullptr, st.result == R::Queued);
    }
    std::uint32_t size = 0;
    std::string sender;
    std::unique_ptr<char[]> first(store.Pop("default", size, &sender));
    EXPECT_EQ(std::string(first.get(), size), "aaaa");
    EXPECT_EQ(sender, "conn1");
    // Taking a block gives its room back.
    auto again = Block("ffff");
    EXPECT_EQ(store.Put(4, again, "default", "conn1", 1), R::Queued);
    // Removing a group's queue gives back the room of what it held.
    store.RemoveQueue("G");
    auto more = Block("g");
    EXPECT_EQ(store.Put(1, more, "default", "conn1", 1), R::Queued);
    ReceiveStore::s_maxQueuedBytes = bytes;
    ReceiveStore::s_maxQueuedBlocks = blocks;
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

/*
 * Checks the buffer handle by what callers can observe: how raw bytes, text and empty input come
 * back, that a copied handle shares its block, and that the text outlives whichever handle is
 * dropped first. The first test runs a table of inputs through the three ways of reading a handle,
 * the second compares block addresses, and the third copies and drops handles on several threads
 * at once. Each test builds its own handles, so they can run in any order.
 */
#include "zephlib/IDataPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

TEST(IDataPtr, BufferForms)
{
    struct Case {
        const char* name;
        IDataPtr data;
        bool hasBlock;
        std::uint32_t size;
        std::string text;
        std::vector<char> copy;  // empty: GetCopy gives null
    };
    const char bytes[] = {'a', '\0', 'b', 'c'};
    // Bytes need both a pointer and a length: (5, nullptr) and (0, bytes) both count as empty.
    // Text is not visible through GetBuffer, which gives null and size 0, and its copy carries the
    // terminator, so "abc" yields four bytes.
    const Case cases[] = {
        {"empty bytes", IDataPtr(0, nullptr), false, 0, "", {}},
        {"null with length", IDataPtr(5, nullptr), false, 0, "", {}},
        {"length 0 with pointer", IDataPtr(0, bytes), false, 0, "", {}},
        {"bytes", IDataPtr(4, bytes), true, 4, "", {'a', '\0', 'b', 'c'}},
        {"text", IDataPtr(std::string("abc")), false, 0, "abc", {'a', 'b', 'c', '\0'}},
        {"empty text", IDataPtr(std::string()), false, 0, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects 99, so the size check also proves that GetBuffer writes the size when it
        // returns null.
        std::uint32_t size = 99;
        const char* block = c.data.GetBuffer(size);
        EXPECT_EQ(block != nullptr, c.hasBlock);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(c.data.GetString(), c.text);
        std::unique_ptr<char[]> copy(c.data.GetCopy());
        ASSERT_EQ(copy != nullptr, !c.copy.empty());
        if (copy) {
            EXPECT_EQ(std::memcmp(copy.get(), c.copy.data(), c.copy.size()), 0);
        }
    }
}

TEST(IDataPtr, ContentIsCopiedOnceAndSharedByHandles)
{
    char source[3] = {'x', 'y', 'z'};
    IDataPtr first(3, source);
    source[0] = 'Q';  // the buffer holds its own copy
    IDataPtr second(first);
    std::uint32_t a = 0, b = 0;
    EXPECT_EQ(first.GetBuffer(a), second.GetBuffer(b));  // one block, two handles
    EXPECT_EQ(first.GetBuffer(a)[0], 'x');
}

TEST(IDataPtr, CopiesAndReleasesOnManyThreadsKeepTheBufferAlive)
{
    // Each thread copies from a handle that another thread may be dropping; ASan catches an early free.
    for (int round = 0; round < 20; ++round) {
        auto* root = new IDataPtr(std::string("shared text"));
        std::vector<std::thread> threads;
        std::atomic<int> good{0};
        std::vector<std::unique_ptr<IDataPtr>> copies;
        // The copies exist before any thread starts, so no thread ever reads root itself.
        for (int i = 0; i < 4; ++i) copies.push_back(std::make_unique<IDataPtr>(*root));
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                std::unique_ptr<IDataPtr> mine = std::move(copies[i]);
                for (int k = 0; k < 200; ++k) {
                    IDataPtr again(*mine);
                    if (again.GetString() == "shared text") ++good;
                }
            });
        }
        delete root;
        for (auto& t : threads) t.join();
        // 4 threads times 200 copies, each still reading the whole text.
        EXPECT_EQ(good.load(), 800);
    }
}

// The resource loader over .RES files: the offset table, the cache and its reference counts, the
// release passes and the damaged files it must refuse without reading past them.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/ByteWriter.h"
#include "common/IniFile.h"
#include "common/ResourceLoader.h"
#include "support/ProgramTestData.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
class ResourceLoaderTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder.Path() / "res"); }
    void TearDown() override
    {
        ResourceLoader::Shutdown();
        Logger::Release(logName);
    }
    /// Loads the folder res/ with the files written so far.
    std::uint16_t Init()
    {
        folder.Write("orvanel3.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + folder.Dir() + "res\n");
        IniFile ini(folder.File("orvanel3.ini"));
        return ResourceLoader::Initialize(ini, "Orvanel3", folder.Dir(), logName);
    }
    std::string TakeLog()
    {
        Logger::Release(logName);
        std::string text = folder.Read("loader.log");
        std::filesystem::remove(logName);
        return text;
    }
    TempFolder folder{"resloader"};
    std::string logName = folder.File("loader.log");
};

TEST_F(ResourceLoaderTest, TableBoundsAndEmptyEntries)
{
    // Three entries: four offsets, so index 2 is the last valid one.
    folder.Write("res/a.RES", programdata::ResourceFileBytes(7, {"zero", "", "two"}));
    ASSERT_EQ(Init(), ResourceLoader::kUsable);
    TakeLog();

    EXPECT_EQ(ResourceLoader::GetSize(0x70002), 3);
    const std::string* last = ResourceLoader::LoadBytes(0x70002);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, "two");
    ResourceLoader::Free(0x70002);

    // Index count - 1 is the end marker: null (or 0) and the invalid-number lines, nothing thrown.
    EXPECT_EQ(ResourceLoader::LoadBytes(0x70003), nullptr);
    EXPECT_EQ(ResourceLoader::GetSize(0x70003), 0);
    EXPECT_EQ(TakeLog(), "An Invalid Resource Number Was Used!\nResource Number: 70003\n"
                         "An Invalid Resource Number Was Used!\nResource Number: 70003\n");

    // Equal offsets: size 0, null and not cached.
    EXPECT_EQ(ResourceLoader::GetSize(0x70001), 0);
    EXPECT_EQ(ResourceLoader::LoadBytes(0x70001), nullptr);
    EXPECT_EQ(ResourceLoader::References(0x70001), -1);

    // A file id no file carries: null, status 1, nothing logged.
    EXPECT_EQ(ResourceLoader::LoadBytes(0x90000), nullptr);
    EXPECT_EQ(ResourceLoader::GetStatus(), ResourceLoader::kNoFiles);
    EXPECT_EQ(ResourceLoader::Load(0x70000), "zero");
    EXPECT_EQ(ResourceLoader::GetStatus(), ResourceLoader::kUsable);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ResourceLoaderTest, ReferenceCountsAndReleasePasses)
{
    folder.Write("res/a.RES", programdata::ResourceFileBytes(7, {"a", "b", "c"}));
    ASSERT_EQ(Init(), ResourceLoader::kUsable);
    TakeLog();

    const std::string* first = ResourceLoader::LoadBytes(0x70000);
    EXPECT_EQ(ResourceLoader::LoadBytes(0x70000), first);
    EXPECT_EQ(ResourceLoader::References(0x70000), 2);
    ResourceLoader::Free(0x70000);
    ResourceLoader::Free(0x70000);
    EXPECT_EQ(ResourceLoader::References(0x70000), 0);  // still cached
    EXPECT_EQ(TakeLog(), "");
    ResourceLoader::Free(0x70000);
    EXPECT_EQ(TakeLog(), "Free() was called on a resource which was not allocated!\nResource Number: 70000\n"
                         "This is not fatal, but please report it.\n\n");
    // A cached entry at count 0 comes back with the same bytes, counted again.
    EXPECT_EQ(ResourceLoader::LoadBytes(0x70000), first);
    EXPECT_EQ(ResourceLoader::References(0x70000), 1);

    // Every entry held: no pass frees anything.
    ASSERT_NE(ResourceLoader::LoadBytes(0x70001), nullptr);
    EXPECT_FALSE(ResourceLoader::ReleaseUnused(1));
    EXPECT_FALSE(ResourceLoader::ReleaseUnused(0));
    ResourceLoader::Free(0x70001);
    EXPECT_FALSE(ResourceLoader::ReleaseUnused(2));  // unknown modes free nothing
    EXPECT_EQ(ResourceLoader::CachedCount(), 2u);
    EXPECT_TRUE(ResourceLoader::ReleaseUnused(0));
    EXPECT_EQ(ResourceLoader::References(0x70001), -1);
    EXPECT_EQ(ResourceLoader::References(0x70000), 1);
    ResourceLoader::Free(0x70000);
    EXPECT_TRUE(ReleaseUnusedResources());
    EXPECT_EQ(ResourceLoader::CachedCount(), 0u);
    EXPECT_FALSE(ResourceLoader::ReleaseUnused(1));  // empty cache
}

TEST_F(ResourceLoaderTest, OneStreamAcrossFiles)
{
    folder.Write("res/a.RES", programdata::ResourceFileBytes(7, {"seven"}));
    folder.Write("res/b.RES", programdata::ResourceFileBytes(8, {"eight"}));
    ASSERT_EQ(Init(), ResourceLoader::kUsable);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ResourceLoader::Load(0x70000), "seven");
        EXPECT_EQ(ResourceLoader::Load(0x80000), "eight");
        ResourceLoader::ReleaseUnused(1);
    }
}

TEST_F(ResourceLoaderTest, DamagedTablesGiveNothing)
{
    const std::string good = programdata::ResourceFileBytes(9, {"abc", "de"});  // D = 18
    auto withU32 = [&](std::size_t at, std::uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t id;
    };
    const Case cases[] = {
        {"data start below 10", withU32(2, 6), 0x90000},
        {"data start not 6 + 4n", withU32(2, 17), 0x90000},
        {"data start past the end", withU32(2, 4000), 0x90000},
        {"offsets running backwards", withU32(6, 4), 0x90000},
        {"entry past the end of the file", withU32(10, 200), 0x90000},
        {"file cut inside the table", good.substr(0, 12), 0x90001},
        {"file cut inside the entry", good.substr(0, 19), 0x90000},
        {"only the file id", good.substr(0, 2), 0x90000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("res/d.RES", c.bytes);
        ASSERT_EQ(Init(), ResourceLoader::kUsable);
        EXPECT_EQ(ResourceLoader::LoadBytes(c.id), nullptr);
        EXPECT_EQ(ResourceLoader::GetSize(c.id), 0);
        EXPECT_EQ(ResourceLoader::CachedCount(), 0u);
    }
    // After a short read the same file still serves its good entries.
    folder.Write("res/d.RES", good.substr(0, 21));
    ASSERT_EQ(Init(), ResourceLoader::kUsable);
    EXPECT_EQ(ResourceLoader::LoadBytes(0x90001), nullptr);
    EXPECT_EQ(ResourceLoader::Load(0x90000), "abc");
}

TEST_F(ResourceLoaderTest, TextLoadCutsAtZeroButBytesDoNot)
{
    const std::string icon = std::string("\x20\x00\x20\x00", 4) + "pixels";
    folder.Write("res/a.RES", programdata::ResourceFileBytes(3, {icon}));
    ASSERT_EQ(Init(), ResourceLoader::kUsable);
    EXPECT_EQ(ResourceLoader::Load(0x30000), " ");
    const std::string* bytes = ResourceLoader::LoadBytes(0x30000);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, icon);
    ResourceLoader::Free(0x30000);
    // The test seam answers first, for bytes and texts alike, and is never counted.
    ResourceLoader::Register(0x30000, "seam");
    EXPECT_EQ(*ResourceLoader::LoadBytes(0x30000), "seam");
    ResourceLoader::Free(0x30000);
    ResourceLoader::Unregister(0x30000);
    EXPECT_EQ(ResourceLoader::Load(0x30000), " ");
    EXPECT_EQ(TakeLog(), "");
}
}  // namespace

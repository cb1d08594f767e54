// Message bodies: every type's Write is read back equal, and bodies that break their layout fail.
#include <gtest/gtest.h>

#include "MPLR/Messages.h"
#include "MPLR/MessageTypes.h"
#include "support/MpMessageFill.h"
#include "support/MpFakeNetwork.h"

using mptest::Body;

// Types 0 to 70 are tried one by one, and the factory must give a message exactly where
// IsValidMessageType says so. Each message is written, read into a fresh one of its type and
// written again, once with filled fields and once as created. Only bytes are compared here, so a
// field that both Write and Read leave out would go unnoticed.
TEST(Messages, EveryTypeReadsBackWhatItWrote)
{
    int classes = 0;
    for (std::uint32_t type = 0; type <= 70; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<MessageBase> empty = CreateMessage(type);
        EXPECT_EQ(empty != nullptr, IsValidMessageType(type));
        if (!empty) continue;
        ++classes;
        EXPECT_EQ(empty->GetType(), static_cast<int>(type));
        // The filled message comes first, and the empty one is moved in, so `empty` is null from
        // here on.
        std::unique_ptr<MessageBase> variants[] = {mptest::Filled(type), std::move(empty)};
        for (const auto& m : variants) {
            const std::string bytes = Body(*m);
            std::unique_ptr<MessageBase> back = CreateMessage(type);
            ByteReader r(bytes);
            back->Read(r);
            EXPECT_TRUE(r.ok()) << r.Error();
            // A Read that stops early can still report ok, and the bytes it left over give it
            // away.
            EXPECT_EQ(r.Left(), 0u);
            EXPECT_EQ(Body(*back), bytes);
        }
    }
    // A new type changes this count, and one numbered above 70 also needs the loop's bound raised.
    EXPECT_EQ(classes, 63);  // 68, the rename, is the newest
}

// Here the fields themselves are compared, which catches a value lost on the way even when the
// bytes agree.
TEST(Messages, FilledFieldsSurviveTheTrip)
{
    // Sends a message through its bytes into a new one of the same type. The result is a base
    // pointer, so the callers cast by reference, which throws if the factory made another class.
    const auto back = [](const MessageBase& m) {
        std::unique_ptr<MessageBase> b = CreateMessage(static_cast<std::uint32_t>(m.GetType()));
        const std::string bytes = Body(m);
        ByteReader r(bytes);
        b->Read(r);
        return b;
    };
    auto list = back(*mptest::Filled(30));
    EXPECT_EQ(dynamic_cast<MsgBattlesetList&>(*list).catalogue,
              dynamic_cast<MsgBattlesetList&>(*mptest::Filled(30)).catalogue);
    auto status = back(*mptest::Filled(4));
    EXPECT_TRUE(dynamic_cast<MsgClientStatusChange&>(*status).record.SameAs(
        dynamic_cast<MsgClientStatusChange&>(*mptest::Filled(4)).record));
    auto info = back(*mptest::Filled(40));
    EXPECT_EQ(dynamic_cast<MsgSessionInfo&>(*info).info, (SessionInfo{7, "Alpha", 3}));
    auto staff = back(*mptest::Filled(13));
    const auto& alert = dynamic_cast<MsgStaffMessage&>(*staff);
    EXPECT_EQ(alert.text, "Contact bearing 090");  // the terminating zero is the wire's, not the text's
    EXPECT_EQ(alert.userValue, 0xCAFEF00Du);
    EXPECT_EQ(alert.category, 0x104u);
    EXPECT_EQ(alert.unitLetter, static_cast<std::uint32_t>('S'));
    auto sides = back(*mptest::Filled(31));
    EXPECT_EQ(dynamic_cast<MsgScenarioSides&>(*sides).sides, dynamic_cast<MsgScenarioSides&>(*mptest::Filled(31)).sides);
    auto layout = back(*mptest::Filled(23));
    EXPECT_EQ(dynamic_cast<LayoutMessage&>(*layout).numbers, dynamic_cast<LayoutMessage&>(*mptest::Filled(23)).numbers);
}

TEST(Messages, BodiesThatBreakTheirLayoutFail)
{
    // A 16-bit length and then that many characters. 65,535 is the largest length the prefix can
    // hold.
    const auto name = [](std::size_t n, char c = 'a') {
        ByteWriter w;
        w.u16(static_cast<std::uint16_t>(n));
        w.bytes(std::string(n, c));
        return w.Data();
    };
    const auto u32 = [](std::uint32_t v) {
        ByteWriter w;
        w.u32(v);
        return w.Data();
    };
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string body;
        bool ok;
    };
    const std::string create = Body(MsgCreateSession("Alpha", "P1"));
    // Limits come in pairs, the last length that passes and the first that fails: 31 and 32 for
    // names, 8095 and 8096 for chat. The other rows claim more than they carry: name(10) cut to 6
    // bytes promises ten characters and holds four. Literals with zero bytes are given an explicit
    // length, because they would otherwise end at the first zero.
    const Case cases[] = {
        {"a name of 31 bytes", 7, name(31), true},
        {"a name of 32 bytes", 7, name(32), false},
        {"a name of 65,535 bytes", 7, name(65535), false},
        {"a name with '|'", 7, name(3, '|'), false},
        {"a name longer than the payload", 27, name(10).substr(0, 6), false},
        {"truncated create-session", 41, create.substr(0, create.size() - 1), false},
        {"chat of 8095 bytes", 2, std::string("\0\0", 2) + name(8095), true},
        {"chat of 8096 bytes", 2, std::string("\0\0", 2) + name(8096), false},
        {"a session-info block past the payload", 40, u32(100) + "xx", false},
        {"a catalogue count beyond its bytes", 30, u32(4) + u32(1000000), false},
        {"an id list longer than the body", 34, std::string("\1\0\2\0\xFF\0", 6), false},
        {"a chunk of 4 MiB + 1", 44, std::string("\1") + u32(4194305), false},
        {"a side count beyond its block", 31, u32(2) + std::string("\x09\0", 2), false},
        {"a side name past its block", 31, u32(8) + std::string("\1\0\1\0", 4) + u32(50), false},
        {"a staff text past its block", 13, std::string("\4\0\0\0\x10\0", 6), false},
        {"a status record one byte short", 4, Body(*mptest::Filled(4)).substr(0, Body(*mptest::Filled(4)).size() - 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MessageBase> m = CreateMessage(c.type);
        ByteReader r(c.body);
        // Read reports nothing itself, so failure shows only in the reader's state.
        m->Read(r);
        EXPECT_EQ(r.ok(), c.ok) << r.Error();
    }
}

TEST(Messages, ChunksCutAtTheChunkSize)
{
    struct Case {
        std::size_t size;
        std::uint32_t index;
        std::size_t length;
        bool last;
    };
    // An empty block still has one chunk, empty and marked last. With one byte over the chunk
    // size, index 0 is full and not last, index 1 holds the single byte, and any later index gives
    // an empty chunk that is last.
    const Case cases[] = {{0, 0, 0, true},
                          {kChunkSize, 0, kChunkSize, true},
                          {kChunkSize + 1, 0, kChunkSize, false},
                          {kChunkSize + 1, 1, 1, true},
                          {kChunkSize + 1, 2, 0, true},
                          {10, 0xFFFFFFFF, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " #" + std::to_string(c.index));
        std::string block(c.size, 'x');
        // The odd byte at the end shows that the last chunk comes from the right place, as its
        // length alone would not.
        if (c.size > 0) block.back() = 'y';
        bool last = false;
        const std::string chunk = GetBlobChunk(block, c.index, last);
        EXPECT_EQ(chunk.size(), c.length);
        EXPECT_EQ(last, c.last);
        if (c.last && c.length > 0) {
            EXPECT_EQ(chunk.back(), 'y');
        }
    }
}

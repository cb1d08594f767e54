/*
 * Feeds CheckAnimationFile animations built in memory and expects sound ones to be accepted and
 * damaged ones refused. Well-formed bytes come from animdata::MakeAnimation, and the helpers below
 * overwrite single fields in them, so a refusal can be traced to one edit. Compressed chunks are
 * assembled by hand because their row data needs exact bytes. The last test adds random damage to
 * reach combinations the tables do not list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/AnimationTestData.h"
#include "support/TempFolder.h"
#include "uikit/AnimationFile.h"

namespace {
std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}
bool Check(const std::string& s, std::string& error)
{
    AnimationFileInfo info;
    const auto bytes = Bytes(s);
    return CheckAnimationFile(bytes, info, error);
}
// Stores v low byte first, so 0x10000 becomes 00 00 01 00. It overwrites in place and does not
// grow s, so at + 4 must not exceed the string's size.
void PutU32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void PutU16(std::string& s, std::size_t at, std::uint16_t v)
{
    for (int i = 0; i < 2; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
}  // namespace

TEST(AnimationFile, AcceptsTheWrittenFixture)
{
    // Only the frame count is set here, so the 32 x 16 expected below is the fixture's default
    // size.
    animdata::Animation a;
    a.frames = 3;
    const auto bytes = Bytes(animdata::MakeAnimation(a));
    AnimationFileInfo info;
    std::string error;
    ASSERT_TRUE(CheckAnimationFile(bytes, info, error)) << error;
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 16);
    EXPECT_EQ(info.frames, 3);

    TempFolder folder("anim");
    EXPECT_TRUE(CheckAnimationFileAt(folder.Write("a.flc", animdata::MakeAnimation(a)), info, error)) << error;
    EXPECT_FALSE(CheckAnimationFileAt(folder.File("none.flc"), info, error));
}

TEST(AnimationFile, RefusesDamagedAndForeignFiles)
{
    const std::string good = animdata::MakeAnimation({});
    // The first frame starts at 128: its first chunk (the palette) at 144, the copy chunk after it.
    const std::size_t paletteChunk = 144, copyChunk = 144 + 6 + 2 + 2 + 768;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"inside the header", good.substr(0, 100)},
        {"frame header cut", good.substr(0, 128 + 10)},
        {"last frame cut", good.substr(0, good.size() - 5)},
        {"not an animation", std::string(400, 'x')},
    };
    // Each edit gets a fresh copy of good, so damage does not add up from case to case.
    auto changed = [&](const char* name, auto edit) {
        std::string b = good;
        edit(b);
        cases.push_back({name, b});
    };
    changed("16-bit", [](std::string& b) { PutU16(b, 12, 16); });
    changed("zero width", [](std::string& b) { PutU16(b, 8, 0); });
    changed("no frames", [](std::string& b) { PutU16(b, 6, 0); });
    changed("frame bigger than the file", [](std::string& b) { PutU32(b, 128, 0x7FFFFFFF); });
    changed("frame smaller than its header", [](std::string& b) { PutU32(b, 128, 3); });
    changed("unknown frame type", [](std::string& b) { PutU16(b, 132, 0x1234); });
    changed("chunk past its frame", [&](std::string& b) { PutU32(b, paletteChunk, 0x10000); });
    changed("chunk smaller than its header", [&](std::string& b) { PutU32(b, paletteChunk, 2); });
    // The chunk has room for one packet (2 bytes of header and 768 of colours), so a count of 2
    // points past its end.
    changed("too many palette packets", [&](std::string& b) { PutU16(b, paletteChunk + 6, 2); });
    changed("unknown chunk", [&](std::string& b) { PutU16(b, copyChunk + 4, 99); });
    // Height 17 asks for 32 x 17 = 544 pixels, while the copy chunk still holds the 512 of a 32 x
    // 16 picture.
    changed("copy smaller than the picture", [&](std::string& b) { PutU16(b, 10, 17); });
    changed("more chunks than the frame holds", [](std::string& b) { PutU16(b, 134, 3); });
    for (const Case& c : cases) {
        // Declared inside the loop, so text left by an earlier case cannot satisfy the check for a
        // message.
        std::string error;
        EXPECT_FALSE(Check(c.bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(AnimationFile, ChecksCompressedChunksAgainstThePicture)
{
    // A one-frame 4 x 2 animation whose only chunk is given.
    auto file = [](std::uint16_t type, const std::string& data) {
        std::string chunk(6, '\0');
        // Each size counts its own header. With the 9 data bytes of the first case the chunk is
        // 15, the frame 31 and the file 159, so the headers agree and the chunk data decides the
        // answer.
        PutU32(chunk, 0, static_cast<std::uint32_t>(6 + data.size()));
        PutU16(chunk, 4, type);
        chunk += data;
        std::string frame(16, '\0');
        PutU32(frame, 0, static_cast<std::uint32_t>(16 + chunk.size()));
        PutU16(frame, 4, 0xF1FA);
        PutU16(frame, 6, 1);
        std::string head(128, '\0');
        PutU32(head, 0, static_cast<std::uint32_t>(128 + frame.size() + chunk.size()));
        PutU16(head, 4, 0xAF12);
        PutU16(head, 6, 1);
        PutU16(head, 8, 4);
        PutU16(head, 10, 2);
        PutU16(head, 12, 8);
        return head + frame + chunk;
    };
    struct Case {
        const char* name;
        std::uint16_t type;
        std::string data;
        bool good;
    };
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes at which a plain literal would end. Rows are 4 pixels
    // wide: in the first case 04 07 repeats 7 four times, and FC, read as -4, copies four bytes.
    // The line delta past the line skips 3 and writes 2, ending at 5. Word delta counts are byte
    // pairs, so 03 writes 6 pixels; FFFF skips one row, while FFFD skips 3 in a picture of 2.
    const Case cases[] = {
        {"byte run", 15, "\x01\x04\x07\x01\xFC\x01\x02\x03\x04"s, true},
        {"byte run past the line", 15, "\x01\x05\x07\x01\x04\x07"s, false},
        {"byte run cut", 15, "\x01\x04\x07\x01"s, false},
        {"line delta", 12, "\x01\x00\x01\x00\x01\x01\x02\x08\x09"s, true},
        {"line delta past the bottom", 12, "\x01\x00\x02\x00\x00\x00"s, false},
        {"line delta past the line", 12, "\x00\x00\x01\x00\x01\x03\x02\x08\x09"s, false},
        {"word delta", 7, "\x02\x00\x01\x00\x00\x02\x01\x02\x03\x04\x01\x00\x02\xFF\x05\x06"s, true},
        {"word delta skipping a line", 7, "\x01\x00\xFF\xFF\x07\x80\x01\x00\x00\x02\x01\x02\x03\x04"s, true},
        {"word delta past the line", 7, "\x01\x00\x01\x00\x00\x03\x01\x02\x03\x04\x05\x06"s, false},
        {"word delta skips past the bottom", 7, "\x01\x00\xFD\xFF"s, false},
        {"word delta cut", 7, "\x01\x00\x01\x00\x00\x02\x01"s, false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Check(file(c.type, c.data), error), c.good) << c.name << ": " << error;
    }
}

TEST(AnimationFile, SurvivesRandomDamage)
{
    // Byte flips and cuts anywhere: every answer is a clean yes or no (the sanitizers watch the reads).
    animdata::Animation a;
    a.frames = 2;
    const std::string good = animdata::MakeAnimation(a);
    // A fixed seed replays the same damage on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string b = good;
        for (int flips = 1 + next() % 4; flips > 0; --flips) b[next() % b.size()] = static_cast<char>(next() >> 24);
        // Every third file is also cut, to a length from 0 up to one byte less than the whole.
        if (i % 3 == 0) b.resize(next() % b.size());
        std::string error;
        if (!Check(b, error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_GT(refused, 0);
}

/*
 * Runs BlowfishContext against known key, plaintext and ciphertext sets, first one block at a
 * time, then over whole buffers. The block test passes each half as a number, so byte order is
 * left to the buffer test, which spells out the stored bytes. Calls work in place, so each test
 * encrypts, compares, then decrypts the same storage to get its input back. SetKey has to succeed
 * before a context is used, and the last test fixes the key lengths it takes.
 */
#include "annex/BlowfishContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Vector {
    std::string key;  // bytes
    std::uint32_t plainLeft, plainRight, cipherLeft, cipherRight;
};

// Builds the string byte by byte because one made from a literal would stop at the first zero;
// eight zeros here give a key of size 8.
std::string Bytes(std::initializer_list<unsigned> b)
{
    std::string s;
    for (unsigned v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

// Published Blowfish vectors; halves as numbers, so independent of byte order.
const Vector kVectors[] = {
    {Bytes({0, 0, 0, 0, 0, 0, 0, 0}), 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
    {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
    {Bytes({0x30, 0, 0, 0, 0, 0, 0, 0}), 0x10000000, 0x00000001, 0x7D856F9A, 0x613063F2},
    {Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}), 0x11111111, 0x11111111, 0x61F9C380, 0x2281B096},
    {Bytes({0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}), 0x01234567, 0x89ABCDEF, 0x0ACEAB0F, 0xC6A0A28D},
    {Bytes({0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57}), 0x01A1D6D0, 0x39776742, 0x59C68245, 0xEB05282B},
    {"abcdefghijklmnopqrstuvwxyz", 0x424C4F57, 0x46495348, 0x324ED0FE, 0xF413A203},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Vector.
void PrintTo(const Vector& v, std::ostream* os) { *os << v.key.size() << "-byte key"; }

class BlowfishVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(BlowfishVectors, EncryptsAndDecryptsHalves)
{
    const Vector& v = GetParam();
    BlowfishContext bf;
    ASSERT_TRUE(bf.SetKey(reinterpret_cast<const std::uint8_t*>(v.key.data()), v.key.size()));
    std::uint32_t l = v.plainLeft, r = v.plainRight;
    bf.EncryptBlock(l, r);
    EXPECT_EQ(l, v.cipherLeft);
    EXPECT_EQ(r, v.cipherRight);
    bf.DecryptBlock(l, r);
    EXPECT_EQ(l, v.plainLeft);
    EXPECT_EQ(r, v.plainRight);
}

INSTANTIATE_TEST_SUITE_P(Published, BlowfishVectors, ::testing::ValuesIn(kVectors),
                         [](const ::testing::TestParamInfo<Vector>& i) { return "v" + std::to_string(i.index); });

void PutLe(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(BlowfishContext, BufferTakesEachBlockAsTwoLittleEndianHalves)
{
    // Both halves differ in the plaintext and in the ciphertext, so swapping left and right would
    // show.
    const Vector& v = kVectors[2];
    BlowfishContext bf;
    ASSERT_TRUE(bf.SetKey(reinterpret_cast<const std::uint8_t*>(v.key.data()), v.key.size()));
    std::uint8_t buf[16];
    // 0x10000000 and 1 are stored as 00 00 00 10 01 00 00 00.
    PutLe(buf, v.plainLeft);
    PutLe(buf + 4, v.plainRight);
    std::memcpy(buf + 8, buf, 8);
    bf.EncryptBuffer(buf, 16);
    // 7D856F9A 613063F2 stored low byte first.
    const std::uint8_t expected[8] = {0x9A, 0x6F, 0x85, 0x7D, 0xF2, 0x63, 0x30, 0x61};
    EXPECT_EQ(0, std::memcmp(buf, expected, 8));
    EXPECT_EQ(0, std::memcmp(buf + 8, expected, 8)) << "ECB: equal blocks give equal output";
    bf.DecryptBuffer(buf, 16);
    std::uint8_t plain[8];
    PutLe(plain, v.plainLeft);
    PutLe(plain + 4, v.plainRight);
    EXPECT_EQ(0, std::memcmp(buf, plain, 8));
}

TEST(BlowfishContext, BufferLengthCoversThePartBlockHoldingTheLastByte)
{
    BlowfishContext bf;
    const std::string key = "k";
    ASSERT_TRUE(bf.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    std::uint8_t buf[24] = {};
    std::uint8_t orig[24] = {};
    for (int i = 0; i < 24; ++i)
        buf[i] = orig[i] = static_cast<std::uint8_t>(i * 7 + 1);
    bf.EncryptBuffer(buf, 9);  // blocks 0 and 1, not 2
    EXPECT_NE(0, std::memcmp(buf, orig, 8));
    EXPECT_NE(0, std::memcmp(buf + 8, orig + 8, 8));
    EXPECT_EQ(0, std::memcmp(buf + 16, orig + 16, 8));
    // Length 16 names the same two blocks that 9 was rounded up to, so all 24 bytes must match the
    // original again.
    bf.DecryptBuffer(buf, 16);
    EXPECT_EQ(0, std::memcmp(buf, orig, 24));
}

TEST(BlowfishContext, RefusesEmptyAndOverlongKeys)
{
    BlowfishContext bf;
    const std::uint8_t key[80] = {};
    EXPECT_FALSE(bf.SetKey(key, 0));
    // The limit is 72 bytes, the size of Blowfish's 18 subkeys of 4 bytes, so 73 is the first
    // length refused.
    EXPECT_FALSE(bf.SetKey(key, 73));
    EXPECT_FALSE(bf.HasKey());
    EXPECT_TRUE(bf.SetKey(key, 72));
}

}  // namespace

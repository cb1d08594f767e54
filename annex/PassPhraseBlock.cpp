#include "annex/PassPhraseBlock.h"

#include <cstring>

#include "common/ByteReader.h"

namespace {

// Order of the single-bit masks in the scrambler; any permutation serves as long as it never changes.
constexpr std::array<std::uint8_t, 8> kMasks = {0x04, 0x80, 0x10, 0x01, 0x40, 0x02, 0x20, 0x08};

// Padding for the bytes after the text; at least 11 bytes are needed.
constexpr char kPadding[] = "Tessaract~Pelorus-Vane";
static_assert(sizeof(kPadding) - 1 >= 11);

// The no-pass-phrase value: three scrambled blocks that read back with length 16, last block zero.
constexpr std::array<std::uint8_t, 24> kNoPassPhrase = {
    0x11, 0x00, 0x0e, 0x29, 0x3b, 0x19, 0xfb, 0x91, 0x08, 0x00, 0x74, 0x2e, 0x7f, 0x64, 0xff, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::size_t kNoPassPhraseLength = 16;

}  // namespace

void PassPhraseBlock::Scramble(std::uint8_t* block)
{
    std::uint8_t out[8] = {};
    for (std::size_t j = 0; j < 8; ++j)
        for (std::size_t i = 0; i < 8; ++i)
            if (block[i] & kMasks[j])
                out[j] |= kMasks[i];
    std::memcpy(block, out, 8);
}

bool PassPhraseBlock::SetText(std::string_view text)
{
    if (text.size() > kMaxTextBytes)
        return false;
    const std::size_t len = text.size();
    const std::size_t n = (len + 8) / 8;
    std::vector<std::uint8_t> buf(n * kBlockBytes, 0);
    buf[0] = static_cast<std::uint8_t>(len);
    std::memcpy(buf.data() + 1, text.data(), len);
    const std::size_t padCount = n * 8 - len - 1;
    const std::size_t padFrom = (n * 8 - len) / 2;
    std::memcpy(buf.data() + 1 + len, kPadding + padFrom, padCount);
    for (std::size_t b = 0; b < n; ++b)
        Scramble(buf.data() + b * kBlockBytes);
    blocks_ = std::move(buf);
    length_ = len;
    return true;
}

void PassPhraseBlock::SetNone()
{
    blocks_.assign(kNoPassPhrase.begin(), kNoPassPhrase.end());
    length_ = kNoPassPhraseLength;
}

bool PassPhraseBlock::IsNone() const
{
    PassPhraseBlock none;
    return Equals(none);
}

std::string PassPhraseBlock::GetText() const
{
    std::vector<std::uint8_t> plain = blocks_;
    for (std::size_t b = 0; b < plain.size() / kBlockBytes; ++b)
        Scramble(plain.data() + b * kBlockBytes);
    return std::string(reinterpret_cast<const char*>(plain.data()) + 1, length_);
}

PassPhraseBlock::ReadResult PassPhraseBlock::Read(ByteReader& r)
{
    ByteReader probe = r;
    const std::string_view head = probe.bytes(kBlockBytes);
    if (!probe.ok())
        return ReadResult::Truncated;
    std::uint8_t first[8];
    std::memcpy(first, head.data(), 8);
    Scramble(first);
    const int len = static_cast<std::int8_t>(first[0]);
    if (len < 0)
        return ReadResult::BadLength;
    const std::size_t n = (static_cast<std::size_t>(len) + 8) / 8;
    const std::string_view rest = probe.bytes((n - 1) * kBlockBytes);
    if (!probe.ok())
        return ReadResult::Truncated;
    blocks_.assign(head.begin(), head.end());
    blocks_.insert(blocks_.end(), rest.begin(), rest.end());
    length_ = static_cast<std::size_t>(len);
    r = probe;
    return ReadResult::Ok;
}

bool PassPhraseBlock::Equals(const PassPhraseBlock& other) const
{
    // Compare the whole texts (not only the first scrambled bytes, which would miss bits of the
    // last block) without an early exit.
    const std::string a = GetText();
    const std::string b = other.GetText();
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}

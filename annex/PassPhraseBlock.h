#pragma once
// A short text (0 to 127 bytes) kept as scrambled 8-byte blocks: byte 0 the length, then the text,
// then padding taken from a fixed phrase. The container stores the pass phrase's protected form
// this way, and the cipher key constant has the same shape.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ByteReader;

class PassPhraseBlock {
public:
    static constexpr std::size_t kMaxTextBytes = 127;  ///< the length byte is read back as signed
    static constexpr std::size_t kBlockBytes = 8;

    enum class ReadResult : std::uint8_t { Ok = 0, Truncated = 1, BadLength = 2 };

    PassPhraseBlock() { SetNone(); }

    /// False (and nothing changed) when the text is longer than kMaxTextBytes.
    bool SetText(std::string_view text);
    /// The no-pass-phrase value.
    void SetNone();
    bool IsNone() const;

    /// The text (unscrambled), length() bytes.
    std::string GetText() const;
    std::size_t Length() const { return length_; }
    std::size_t BlockCount() const { return blocks_.size() / kBlockBytes; }
    /// The scrambled blocks as they are stored.
    const std::vector<std::uint8_t>& Blocks() const { return blocks_; }

    /// Reads the scrambled blocks; the reader moves on only on success. A negative length byte
    /// or blocks running past the end leave the object (and the reader) unchanged.
    ReadResult Read(ByteReader& r);

    /// Same length and same text; runs in time independent of where the texts differ.
    bool Equals(const PassPhraseBlock& other) const;

    /// The block scrambler: a fixed 8x8 bit transposition, its own inverse.
    static void Scramble(std::uint8_t* block);

private:
    std::vector<std::uint8_t> blocks_;
    std::size_t length_ = 0;
};

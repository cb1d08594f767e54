#pragma once
// Blowfish (64-bit blocks, 16 rounds, standard tables) in ECB mode, backed by libgcrypt.
// Our files store each 8-byte block as two little-endian 32-bit halves, left half first;
// libgcrypt reads halves big-endian, so every block is byte-swapped per half on the way in and out.
#include <cstddef>
#include <cstdint>

class BlowfishContext {
public:
    BlowfishContext();
    ~BlowfishContext();
    BlowfishContext(const BlowfishContext&) = delete;
    BlowfishContext& operator=(const BlowfishContext&) = delete;

    /// Key of 1 to 72 bytes. False (and no usable key) for any other length.
    bool SetKey(const std::uint8_t* key, std::size_t length);
    bool HasKey() const { return keyed_; }

    void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

    /// In place, every 8-byte block from the start up to the one holding byte length-1.
    /// The buffer must hold a whole number of blocks covering `length`.
    void EncryptBuffer(std::uint8_t* buffer, std::size_t length) const;
    void DecryptBuffer(std::uint8_t* buffer, std::size_t length) const;

private:
    void Run(std::uint8_t* buffer, std::size_t length, bool encrypt) const;

    void* handle_ = nullptr;  // gcry_cipher_hd_t, kept opaque so callers need not include gcrypt.h
    bool keyed_ = false;
};

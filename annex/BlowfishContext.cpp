#include "annex/BlowfishContext.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "annex/GcryptSetup.h"

namespace {

gcry_cipher_hd_t Handle(void* h) { return static_cast<gcry_cipher_hd_t>(h); }

// Turns a block of two little-endian halves into libgcrypt's big-endian order and back.
void SwapHalves(std::uint8_t* b)
{
    std::uint32_t half[2];
    std::memcpy(half, b, 8);
    half[0] = __builtin_bswap32(half[0]);
    half[1] = __builtin_bswap32(half[1]);
    std::memcpy(b, half, 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetLe32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

BlowfishContext::BlowfishContext()
{
    EnsureGcryptReady();
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) != 0)
        throw std::runtime_error("BlowfishContext: libgcrypt has no Blowfish");
    handle_ = h;
}

BlowfishContext::~BlowfishContext() { gcry_cipher_close(Handle(handle_)); }

bool BlowfishContext::SetKey(const std::uint8_t* key, std::size_t length)
{
    keyed_ = false;
    if (key == nullptr || length == 0 || length > 72)
        return false;
    const gcry_error_t e = gcry_cipher_setkey(Handle(handle_), key, length);
    // A weak key (repeated S-box entries) is still a valid Blowfish key; the files must open with it.
    keyed_ = e == 0 || gcry_err_code(e) == GPG_ERR_WEAK_KEY;
    return keyed_;
}

void BlowfishContext::Run(std::uint8_t* buffer, std::size_t length, bool encrypt) const
{
    if (!keyed_ || length == 0)
        return;
    const std::size_t bytes = (length + 7) / 8 * 8;
    // One library call per slice, not per block (the call costs more than the block); slices small
    // enough that the swap, cipher and swap back work in the cache.
    constexpr std::size_t kSlice = 32 * 1024;
    for (std::size_t at = 0; at < bytes; at += kSlice) {
        std::uint8_t* slice = buffer + at;
        const std::size_t n = std::min(kSlice, bytes - at);
        for (std::size_t i = 0; i < n; i += 8)
            SwapHalves(slice + i);
        if (encrypt)
            gcry_cipher_encrypt(Handle(handle_), slice, n, nullptr, 0);
        else
            gcry_cipher_decrypt(Handle(handle_), slice, n, nullptr, 0);
        for (std::size_t i = 0; i < n; i += 8)
            SwapHalves(slice + i);
    }
}

void BlowfishContext::EncryptBuffer(std::uint8_t* buffer, std::size_t length) const { Run(buffer, length, true); }
void BlowfishContext::DecryptBuffer(std::uint8_t* buffer, std::size_t length) const { Run(buffer, length, false); }

void BlowfishContext::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint8_t b[8];
    PutLe32(b, left);
    PutLe32(b + 4, right);
    Run(b, 8, true);
    left = GetLe32(b);
    right = GetLe32(b + 4);
}

void BlowfishContext::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint8_t b[8];
    PutLe32(b, left);
    PutLe32(b + 4, right);
    Run(b, 8, false);
    left = GetLe32(b);
    right = GetLe32(b + 4);
}

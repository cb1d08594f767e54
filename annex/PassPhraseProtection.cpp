/*
 * Turns a pass phrase into a text form that carries its own salt and iteration count, and checks a
 * typed phrase against such a form. Protect draws a salt, derives the digest and writes all three
 * fields. Verify parses them back, derives again with the same salt and count, and compares. Both
 * go through Derive, so the two sides use the same algorithm and sizes.
 */
#include "annex/PassPhraseProtection.h"

#include <gcrypt.h>

#include <array>
#include <charconv>
#include <optional>

#include "annex/GcryptSetup.h"

namespace {

constexpr std::string_view kPrefix = "pbkdf2-sha256$";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDigestBytes = 32;

struct ParsedForm {
    std::uint32_t iterations = 0;
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::array<std::uint8_t, kDigestBytes> digest{};
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Capitals are refused: ToHex writes lower case, so a digest has one accepted spelling.
    return -1;
}

template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>& out)
{
    if (text.size() != N * 2)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        const int hi = HexValue(text[2 * i]);
        const int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

std::string ToHex(const std::uint8_t* p, std::size_t n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[p[i] >> 4]);
        s.push_back(kDigits[p[i] & 15]);
    }
    return s;
}

std::optional<ParsedForm> Parse(std::string_view text)
{
    if (text.size() > PassPhraseProtection::kMaxFormBytes || text.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    text.remove_prefix(kPrefix.size());
    const auto d1 = text.find('$');
    // Eight digits are enough for the largest count, 10000000. Ruling out an empty field here also
    // makes iterText[0] below valid.
    if (d1 == std::string_view::npos || d1 == 0 || d1 > 8)
        return std::nullopt;
    ParsedForm f;
    const auto iterText = text.substr(0, d1);
    const auto [end, ec] = std::from_chars(iterText.data(), iterText.data() + iterText.size(), f.iterations);
    // The whole field must be digits: "1000x" stops from_chars early and fails the end test. A
    // leading zero is refused, so each count has one spelling.
    if (ec != std::errc{} || end != iterText.data() + iterText.size() || iterText[0] == '0')
        return std::nullopt;
    if (f.iterations < PassPhraseProtection::kMinIterations || f.iterations > PassPhraseProtection::kMaxIterations)
        return std::nullopt;
    text.remove_prefix(d1 + 1);
    const auto d2 = text.find('$');
    // ParseHex wants exactly 32 and then 64 characters, so another '$' or text after the digest
    // fails too.
    if (d2 == std::string_view::npos || !ParseHex(text.substr(0, d2), f.salt) ||
        !ParseHex(text.substr(d2 + 1), f.digest))
        return std::nullopt;
    return f;
}

bool Derive(std::string_view passPhrase, const std::uint8_t* salt, std::uint32_t iterations, std::uint8_t* out)
{
    EnsureGcryptReady();
    return gcry_kdf_derive(passPhrase.data(), passPhrase.size(), GCRY_KDF_PBKDF2, GCRY_MD_SHA256, salt, kSaltBytes,
                           iterations, kDigestBytes, out) == 0;
}

}  // namespace

std::string PassPhraseProtection::Protect(std::string_view passPhrase, std::uint32_t iterations)
{
    if (passPhrase.empty())
        return {};
    if (iterations < kMinIterations)
        iterations = kMinIterations;
    if (iterations > kMaxIterations)
        iterations = kMaxIterations;
    // The salt is drawn before Derive runs, so the set-up call inside Derive would come too late
    // for gcry_randomize.
    EnsureGcryptReady();
    std::array<std::uint8_t, kSaltBytes> salt{};
    gcry_randomize(salt.data(), salt.size(), GCRY_STRONG_RANDOM);
    std::array<std::uint8_t, kDigestBytes> digest{};
    // A failed derivation returns the same empty string as an empty pass phrase; callers see only
    // that no form was made.
    if (!Derive(passPhrase, salt.data(), iterations, digest.data()))
        return {};
    return std::string(kPrefix) + std::to_string(iterations) + "$" + ToHex(salt.data(), salt.size()) + "$" +
           ToHex(digest.data(), digest.size());
}

bool PassPhraseProtection::Verify(std::string_view passPhrase, std::string_view protectedForm)
{
    if (passPhrase.empty())
        return false;
    const auto form = Parse(protectedForm);
    if (!form)
        return false;
    std::array<std::uint8_t, kDigestBytes> digest{};
    if (!Derive(passPhrase, form->salt.data(), form->iterations, digest.data()))
        return false;
    // Differences from all 32 bytes gather in diff, which stays 0 only when every pair is equal.
    // Leaving at the first mismatch would make the time depend on where the digests differ.
    unsigned diff = 0;
    for (std::size_t i = 0; i < kDigestBytes; ++i)
        diff |= static_cast<unsigned>(digest[i] ^ form->digest[i]);
    return diff == 0;
}

bool PassPhraseProtection::IsProtectedForm(std::string_view text) { return Parse(text).has_value(); }

#pragma once
// The protected form of a pass phrase: a salted PBKDF2-HMAC-SHA-256 digest written as
//   pbkdf2-sha256$<iterations>$<salt, 32 hex digits>$<digest, 64 hex digits>
// (at most 127 printable characters). The pass phrase itself is never stored.
#include <cstdint>
#include <string>
#include <string_view>

class PassPhraseProtection {
public:
    static constexpr std::uint32_t kDefaultIterations = 210000;
    static constexpr std::uint32_t kMinIterations = 1000;       ///< weaker stored forms are refused
    static constexpr std::uint32_t kMaxIterations = 10000000;   ///< bounds the work a crafted form can ask for
    static constexpr std::size_t kMaxFormBytes = 127;

    /// The protected form of a pass phrase with a fresh random salt; empty for an empty pass phrase
    /// (no pass phrase has no protected form). Iterations outside the accepted range are clamped.
    static std::string Protect(std::string_view passPhrase, std::uint32_t iterations = kDefaultIterations);

    /// True when `passPhrase` (as typed) gives `protectedForm` with its salt and iterations.
    /// A malformed form never verifies; the digest comparison runs in constant time.
    static bool Verify(std::string_view passPhrase, std::string_view protectedForm);

    /// Well formed: prefix, iteration count in range, salt and digest of the right length in hex.
    static bool IsProtectedForm(std::string_view text);
};

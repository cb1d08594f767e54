#pragma once
// The enciphered database container "annex.vkb": one Blowfish-enciphered file that holds the whole
// database behind a small header (version, identification word, the edit pass phrase's protected
// form, a list of strings). A container saved with a pass phrase opens locked; a locked container
// refuses to be saved or to take a new pass phrase until unlocked with the typed pass phrase.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "annex/PassPhraseBlock.h"

class BlowfishContext;
class ByteReader;
class ByteWriter;

class AnnexSecureFile {
public:
    static constexpr std::uint32_t kCurrentVersion = 2;
    static constexpr std::uint32_t kDefaultIdentification = 0x4B56414Fu;  ///< "OAVK" little-endian
    static constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;  ///< refuse absurd files before reading
    static constexpr const char* kFileName = "annex.vkb";

    enum class HeaderResult : std::uint8_t { Ok = 0, WrongIdentification = 1, Damaged = 2 };

    /// `cipherKey`: 1 to 63 bytes; the built-in key when empty.
    explicit AnnexSecureFile(std::string path, std::uint32_t identification = kDefaultIdentification,
                             std::string cipherKey = {});

    /// The key held by the built-in 64-byte constant.
    static std::string BuiltInCipherKey();

    /// Reads and deciphers the container; on success writes the payload to `out` and sets ok.
    /// Returns whether the object is unlocked afterwards (false whenever ok is false).
    /// LastError() says why when ok is false.
    bool Open(std::ostream& out, bool& ok);

    /// Keeps a new pass phrase, given as its protected form (empty: no pass phrase). False, with
    /// nothing changed, while locked or when the text is not a well-formed protected form.
    bool SetPassPhrase(std::string_view protectedForm);

    /// Checks a typed pass phrase against the stored protected form (an empty one matches only a
    /// container without pass phrase). locked := no match; returns the match.
    bool Unlock(std::string_view typedPassPhrase);

    /// The header fields; on Ok the reader stands at the payload and the object's strings are the
    /// file's (a version-1 file, which has none, leaves the one empty string of a new object).
    /// Nothing of the object (or the reader) changes unless the whole header is sound.
    HeaderResult ReadHeader(ByteReader& r);
    /// Appends the header (always the current version); false when a string is too long.
    bool WriteHeader(ByteWriter& w);

    /// Enciphers header and payload (read from its beginning) into a temporary file and renames it
    /// over the container. A given path first becomes the object's path. False while locked or
    /// when writing fails; the old container then stays as it was.
    bool Save(std::istream& payload, const std::optional<std::string>& path = std::nullopt);

    /// The file's bytes as Save writes them (header and payload, zero-padded to whole blocks,
    /// enciphered), for a caller that stages the container with other files. False while locked.
    bool BuildFileImage(std::string_view payload, std::vector<std::uint8_t>& out);

    /// Appends unless equal to the last string; texts over 65535 bytes are refused.
    bool AddString(std::string text);

    bool IsLocked() const { return locked_; }
    std::uint32_t Version() const { return version_; }
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Strings() const { return strings_; }
    const PassPhraseBlock& PassPhrase() const { return passPhrase_; }
    const std::string& LastError() const { return lastError_; }
    /// Signature sums of the file bytes the last Open read, so a caller can check that what it
    /// loads is what the database signature vouched for.
    const std::optional<FileSignature>& LastFileSignature() const { return lastFileSignature_; }

private:
    bool SetUpCipher(BlowfishContext& cipher);

    std::uint32_t version_ = kCurrentVersion;
    std::uint32_t identification_;
    PassPhraseBlock passPhrase_;
    bool locked_ = false;
    std::vector<std::string> strings_{std::string{}};
    std::string path_;
    std::string cipherKey_;
    std::string lastError_;
    std::optional<FileSignature> lastFileSignature_;
};

#pragma once
// Reader of ini-style text files: the program's own ini file, the external model tables and the
// property-set files. Every lookup rescans the file from its start; the files are small.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

/// Result of the last operation of an `IniFile`. The property-set reader turns these codes into
/// its message texts, so the numbers are fixed.
enum class IniStatus : std::uint16_t {
    Success = 0,
    SectionNotFound = 1,     ///< none of the listed sections exists
    KeyNotFound = 2,         ///< a listed section exists, but not the key
    EndOfFile = 3,           ///< transient: end of file while scanning
    StringTooLong = 4,       ///< never set by the reader
    SectionNameTooLong = 5,  ///< transient: a header name of 79 or more characters
    KeyNameTooLong = 6,      ///< transient: a key token of 79 or more characters
    NoStringMatch = 7,       ///< never set by the reader
    OpenFailed = 8,
};

class IniFile : public std::ifstream {
public:
    /// Returned by `GetLong` for a missing key, so callers can tell "missing" from any real value.
    static constexpr std::int32_t kMissingInteger = 987654321;
    /// Longest section or key name the files may hold.
    static constexpr std::size_t kMaxNameLength = 78;
    /// Buffer size of `GetLong` and of most callers (254 characters and the terminator).
    static constexpr std::size_t kDefaultBufferSize = 255;

    /// Opens `path` (Windows or Linux style; names are matched ignoring case when the exact one is absent).
    explicit IniFile(const std::string& path);

    IniStatus GetStatus() const { return status_; }

    /// Copies the value of `key` from the first of the comma-separated `sectionList` that has it into
    /// `buffer` (at most `bufferSize` - 1 characters, stopping before `delimiter`, zero-terminated).
    /// "ALL" as the whole list searches the whole file regardless of sections.
    bool GetString(const char* sectionList, const char* key, char* buffer, std::size_t bufferSize,
                   char delimiter = '\n');
    /// The same into a string, with the value cut to `bufferSize` - 1 characters.
    bool GetString(const std::string& sectionList, const std::string& key, std::string& value,
                   std::size_t bufferSize = kDefaultBufferSize, char delimiter = '\n');

    /// The key's value as a signed decimal ("12abc" gives 12, no digits gives 0), or
    /// `kMissingInteger` when the key is missing.
    std::int32_t GetLong(const std::string& sectionList, const std::string& key);

    /// Every key name of the file, in file order, whatever its section (headers excluded).
    std::vector<std::string> GetKeyNames();

private:
    bool FindSection(const std::string& name);
    bool FindKey(const std::string& key, bool wholeFile, int& endChar);
    void SkipLine();
    void Rewind();

    IniStatus status_ = IniStatus::Success;
};

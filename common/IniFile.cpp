/*
 * Looks up values in an INI text by rescanning the stream for each request; no parsed content is
 * kept. GetString walks a comma-separated section list, lets FindSection place the stream just
 * after a header and FindKey just after a key's name, then cuts the value out of what follows. The
 * std::string overload and GetLong go through that same path. Lookups share one stream position
 * and status_, so the order of these steps matters and a new lookup discards the previous
 * position.
 */
#include "common/IniFile.h"

#include "platform/Paths.h"

#include <cstring>
#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t kMaxListEntryLength = 79;  // a longer entry ends the section list

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool EndsKeyToken(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=';
}

bool IsTrailingJunk(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=';
}

}  // namespace

// Binary mode leaves a '\r' before a line end in the data, so the scanners below have to handle it
// themselves.
IniFile::IniFile(const std::string& path)
    : std::ifstream(plat::ToNativePath(path), std::ios::in | std::ios::binary)
{
    status_ = is_open() ? IniStatus::Success : IniStatus::OpenFailed;
}

void IniFile::Rewind()
{
    // A scan that ran into the end of the file leaves the fail bit set, and seekg does nothing
    // until it is cleared.
    clear();
    seekg(0);
}

void IniFile::SkipLine()
{
    for (int c = get(); c != traits_type::eof() && c != '\n'; c = get()) {
    }
}

// On success the stream stands at the start of the line after the header, or at the start of the
// file for "ALL". A header counts only when its '[' is the first character of a line or directly
// follows another header's ']', as in "[A][B]".
bool IniFile::FindSection(const std::string& name)
{
    Rewind();
    if (EqualsIgnoringCase(name, "ALL")) return true;

    int c = get();
    while (true) {
        if (c == traits_type::eof()) {
            status_ = IniStatus::EndOfFile;
            return false;
        }
        if (c == '\n') {
            c = get();
            continue;
        }
        if (c != '[') {
            SkipLine();
            c = get();
            continue;
        }
        std::string header;
        bool complete = false;
        for (c = get(); c != traits_type::eof() && c != '\n'; c = get()) {
            if (c == ']') {
                complete = true;
                break;
            }
            header += static_cast<char>(c);
            if (header.size() > kMaxNameLength) {
                status_ = IniStatus::SectionNameTooLong;
                return false;
            }
        }
        if (c == traits_type::eof()) {
            status_ = IniStatus::EndOfFile;
            return false;
        }
        if (!complete) {  // a line end inside the brackets: not a header
            c = get();
            continue;
        }
        if (EqualsIgnoringCase(header, name)) {
            SkipLine();
            return true;
        }
        c = get();
        if (c != '[') {  // another header may follow on the same line
            if (c != '\n' && c != traits_type::eof()) SkipLine();
            c = get();
        }
    }
}

// Unless wholeFile is set, the scan starts at the current position, so FindSection must have run
// first. endChar receives the character that ended the key, already consumed: '=' for "Speed=30",
// a line end when the key stands alone.
bool IniFile::FindKey(const std::string& key, bool wholeFile, int& endChar)
{
    if (wholeFile) Rewind();
    while (true) {
        int c = get();
        if (c == traits_type::eof()) {
            status_ = IniStatus::EndOfFile;
            return false;
        }
        if (c == '\n') continue;
        // Only a key in the first column counts; an indented line is passed over like a ';'
        // comment.
        if (c == ' ' || c == '\t' || c == '\r' || c == ';' || c == '=') {
            SkipLine();
            continue;
        }
        std::string token;
        for (;; c = get()) {
            if (c == traits_type::eof()) {
                status_ = IniStatus::EndOfFile;
                return false;
            }
            if (EndsKeyToken(c)) break;
            // In a whole-file search a header is instead read as an ordinary token and passed
            // over, so the scan crosses section borders.
            if (!wholeFile && c == '[') {  // the next section has begun
                status_ = IniStatus::KeyNotFound;
                return false;
            }
            token += static_cast<char>(c);
            if (token.size() > kMaxNameLength) {
                status_ = IniStatus::KeyNameTooLong;
                return false;
            }
        }
        if (EqualsIgnoringCase(token, key)) {
            endChar = c;
            return true;
        }
        // The rest of the line is this key's value: never read a value word as a key.
        if (c != '\n') SkipLine();
    }
}

// Given a usable buffer, the result is zero-terminated in every case and empty on failure.
bool IniFile::GetString(const char* sectionList, const char* key, char* buffer, std::size_t bufferSize,
                        char delimiter)
{
    if (buffer == nullptr || bufferSize == 0) return false;
    buffer[0] = '\0';
    if (sectionList == nullptr || key == nullptr) return false;
    if (!is_open()) {
        status_ = IniStatus::OpenFailed;
        return false;
    }

    const std::string list(sectionList);
    const std::string wanted(key);
    const bool wholeFile = EqualsIgnoringCase(list, "ALL");

    bool sectionFound = false;
    bool keyFound = false;
    int endChar = 0;
    std::size_t start = 0;
    // Sections are tried in list order and the first that holds the key wins: with "A,B", B is
    // searched only when A is absent or lacks the key. Blanks next to a comma count as part of the
    // name.
    while (!keyFound) {
        std::size_t comma = list.find(',', start);
        const bool lastEntry = comma == std::string::npos;
        if (lastEntry) comma = list.size();
        const std::string section = list.substr(start, comma - start);
        if (section.size() > kMaxListEntryLength) break;
        if (FindSection(section)) {
            sectionFound = true;
            keyFound = FindKey(wanted, wholeFile, endChar);
        }
        if (lastEntry) break;
        start = comma + 1;
    }
    if (!keyFound) {
        // Replaces the finer status left by the scans: callers learn only whether some listed
        // section was found.
        status_ = sectionFound ? IniStatus::KeyNotFound : IniStatus::SectionNotFound;
        return false;
    }

    // A key whose line holds no value reads as empty, not as the next line.
    std::string value;
    if (endChar != '\n' && endChar != '\r') {
        int c = peek();
        // The key ends at the first blank or '=', so in "Speed = 30" the '=' is still ahead here.
        while (c == ' ' || c == '\t' || c == '=') {
            get();
            c = peek();
        }
        if (c == '"') {
            get();
            c = peek();
        }
        if (c != '\r' && c != '\n') {
            // Keeps one byte for the terminator. Only the delimiter or the end of the file stops
            // the copy earlier, so a delimiter other than '\n' lets a value span lines.
            while (value.size() + 1 < bufferSize) {
                c = peek();
                if (c == traits_type::eof() || c == static_cast<unsigned char>(delimiter)) break;
                value += static_cast<char>(get());
            }
        }
    }
    while (value.size() > 1 && IsTrailingJunk(value.back())) value.pop_back();
    // The closing quote can be last only after the junk is stripped: "Alpha" followed by '\r'
    // loses the '\r', then the quote. Blanks inside the quotes survive.
    if (!value.empty() && value.back() == '"') value.pop_back();

    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    status_ = IniStatus::Success;
    return true;
}

bool IniFile::GetString(const std::string& sectionList, const std::string& key, std::string& value,
                        std::size_t bufferSize, char delimiter)
{
    value.clear();
    if (bufferSize == 0) return false;
    std::string buffer(bufferSize, '\0');
    if (!GetString(sectionList.c_str(), key.c_str(), buffer.data(), bufferSize, delimiter)) return false;
    // Reading the buffer as a C string drops its unused zero bytes.
    value.assign(buffer.c_str());
    return true;
}

// Gives kMissingInteger when GetString fails, but 0 for a value that does not start with a number.
// Parsing stops at the first non-digit, so "12.5" gives 12.
std::int32_t IniFile::GetLong(const std::string& sectionList, const std::string& key)
{
    std::string text;
    if (!GetString(sectionList, key, text, kDefaultBufferSize, '\n')) return kMissingInteger;

    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Saturate rather than overflow on absurdly long digit runs.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
    // The cap of 2147483648 fits only as a negative: "-3000000000" gives -2147483648, while
    // "3000000000" is held at 2147483647.
    const std::int64_t result = negative ? -magnitude : std::min<std::int64_t>(magnitude, kLimit - 1);
    return static_cast<std::int32_t>(result);
}

// Collects the keys of the whole file in file order, across sections and with duplicates kept.
std::vector<std::string> IniFile::GetKeyNames()
{
    std::vector<std::string> names;
    if (!is_open()) return names;
    Rewind();
    for (int c = get(); c != traits_type::eof(); c = get()) {
        if (c == '\n') continue;
        if (c == ' ' || c == '\t' || c == '\r' || c == ';' || c == '=' || c == '[') {
            SkipLine();
            continue;
        }
        std::string token;
        // An overlong name is cut one character past kMaxNameLength and the scan goes on, whereas
        // FindKey gives up on it.
        while (c != traits_type::eof() && !EndsKeyToken(c) && token.size() <= kMaxNameLength) {
            token += static_cast<char>(c);
            c = get();
        }
        names.push_back(std::move(token));
        if (c == traits_type::eof()) break;
        if (c != '\n') SkipLine();
    }
    Rewind();
    return names;
}

/*
 * Turns an ADO-style connection string into an ODBC one. ToOdbc splits the string into pairs and
 * then picks one of three routes: follow a data-link file, pass through a string that already
 * names a driver or DSN, or build a SQLite string from a data source path. ReadFile decodes a
 * data-link file and hands back its first meaningful line, which goes through the same conversion
 * once more. Failures return false with a message in the error argument.
 */
#include "platform/DataLink.h"

#include <glob.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace plat {

namespace {

constexpr std::size_t kMaxUdlBytes = 64 * 1024;  // a data link is one line; anything bigger is not one

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Encodes one code point in one to four bytes, six bits to each continuation byte: 0xE9 becomes
// 0xC3 0xA9. The caller must pass neither surrogates nor values above 0x10FFFF, as nothing is
// checked here.
void AppendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool Utf16LeToUtf8(const std::string& bytes, std::size_t start, std::string& out)
{
    // An odd number of bytes after the mark cannot be whole 16-bit units. The check also keeps
    // bytes[i + 1] within the string.
    if ((bytes.size() - start) % 2 != 0) return false;
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        std::uint32_t u = std::uint8_t(bytes[i]) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs two more bytes for its partner; a file cut off between the
            // halves is refused.
            if (i + 3 >= bytes.size()) return false;
            const std::uint32_t lo = std::uint8_t(bytes[i + 2]) | std::uint32_t(std::uint8_t(bytes[i + 3])) << 8;
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            // Each half carries ten bits: 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The extra step of 2 then skips the low half.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, u);
    }
    return true;
}

// key=value pairs of a connection string; keys lower-cased, values unquoted.
std::vector<std::pair<std::string, std::string>> ParsePairs(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto eq = text.find('=', i);
        // Trailing text without '=' ends the parse quietly, and the pairs found so far are still
        // returned.
        if (eq == std::string::npos) break;
        std::string key = Lower(Trim(text.substr(i, eq - i)));
        std::size_t j = eq + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        std::string value;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'' || text[j] == '{')) {
            // A brace closes with its counterpart, while a quote closes with the same character.
            // Inside either, ';' is ordinary text, so "a;b" in quotes stays one value.
            const char close = text[j] == '{' ? '}' : text[j];
            ++j;
            while (j < text.size()) {
                if (text[j] == close) {
                    if (j + 1 < text.size() && text[j + 1] == close) {  // doubled: literal
                        value += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Anything between the closing quote and the next ';' is skipped.
            const auto semi = text.find(';', j);
            i = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            const auto semi = text.find(';', j);
            value = Trim(text.substr(j, semi == std::string::npos ? std::string::npos : semi - j));
            i = semi == std::string::npos ? text.size() : semi + 1;
        }
        pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

// The first of several equal keys wins. Keys were lower-cased by ParsePairs, so the argument must
// be lower case too. The pointer refers into the vector and lasts only as long as it does.
const std::string* Find(const std::vector<std::pair<std::string, std::string>>& pairs, const char* key)
{
    for (const auto& p : pairs)
        if (p.first == key) return &p.second;
    return nullptr;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // The root keeps its slash: "/x.udl" gives "/", while "/d/x.udl" gives "/d". A bare file name
    // gives an empty folder.
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string Resolve(const std::string& base, const std::string& path)
{
    std::string p = NormalizeSeparators(path);
    // Only a relative path is joined to the base; with no base it stays relative.
    if (!p.empty() && p[0] != '/' && !base.empty()) p = base + (base.back() == '/' ? "" : "/") + p;
    return ResolveCaseInsensitive(p);
}

// The order of the tests sets the priority: a data-link file beats a driver or DSN, which beats a
// data source. depth is 0 for the caller's string and 1 for the one read from a file.
bool ToOdbcAt(const std::string& ado, const std::string& base, std::string& odbc, std::string& error, int depth)
{
    const auto pairs = ParsePairs(ado);
    if (const std::string* udl = Find(pairs, "file name")) {
        // One level of indirection is the limit, so two files that name each other cannot recurse
        // without end.
        if (depth > 0) {
            error = "data-link file refers to another data-link file";
            return false;
        }
        const std::string path = Resolve(base, *udl);
        std::string inner;
        if (!DataLink::ReadFile(path, inner, error)) return false;
        // Relative paths inside the data-link file are taken from that file's own folder, not from
        // the caller's base.
        return ToOdbcAt(inner, FolderOf(path), odbc, error, depth + 1);
    }
    if (Find(pairs, "driver") || Find(pairs, "dsn")) {
        // Handed on unchanged, without rebuilding it from the parsed pairs.
        odbc = ado;
        return true;
    }
    // An empty data source counts as missing and falls through to the error below.
    if (const std::string* file = Find(pairs, "data source"); file && !file->empty()) {
        // NoCreat: a missing database file is an error, not a new empty database.
        odbc = "Driver=" + DataLink::QuoteOdbcValue(DataLink::SqliteDriver()) +
               ";Database=" + DataLink::QuoteOdbcValue(Resolve(base, *file)) + ";NoCreat=1";
        return true;
    }
    error = "connection string names no driver, data source or data-link file";
    return false;
}

}  // namespace

bool DataLink::ReadFile(const std::string& path, std::string& connectionString, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open data-link file " + path;
        return false;
    }
    std::string bytes;
    char buf[4096];
    // The last read usually comes up short and sets the fail state, so gcount is also tested to
    // keep that final part.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
        // Checked after each 4096-byte block, so an oversized file is given up soon after the
        // limit instead of being read whole.
        if (bytes.size() > kMaxUdlBytes) {
            error = "data-link file too large: " + path;
            return false;
        }
    }
    std::string text;
    // The bytes FF FE mark little-endian UTF-16, which is converted from offset 2. A UTF-8 mark is
    // cut off, and text with no mark is taken as it is.
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        if (!Utf16LeToUtf8(bytes, 2, text)) {
            error = "data-link file is not valid UTF-16: " + path;
            return false;
        }
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = bytes.substr(3);
    } else {
        text = std::move(bytes);
    }
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        // Skips blank lines, section headers such as "[oledb]" and ';' comments; the first line
        // left is the connection string.
        if (line.empty() || line[0] == '[' || line[0] == ';') continue;
        connectionString = line;
        return true;
    }
    error = "data-link file holds no connection string: " + path;
    return false;
}

bool DataLink::ToOdbc(const std::string& adoString, const std::string& baseFolder, std::string& odbc,
                      std::string& error)
{
    return ToOdbcAt(adoString, baseFolder, odbc, error, 0);
}

std::string DataLink::SqliteDriver()
{
    // The environment variable is returned without checking that the file exists.
    if (const char* set = std::getenv("ORVANEL_SQLITE_ODBC_DRIVER"); set && *set) return set;
    static const char* const kKnown[] = {
        "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
        "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
        "/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so",
        "/usr/lib/odbc/libsqlite3odbc.so",
    };
    struct stat st{};
    for (const char* p : kKnown)
        if (::stat(p, &st) == 0) return p;
    // Any other multiarch folder the Debian package may have used on this machine.
    glob_t found{};
    // Copied into a string because globfree releases the matched names.
    std::string path;
    if (::glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[0];
    ::globfree(&found);
    // With no library file found, the answer is a driver name for the ODBC driver manager to look
    // up instead of a path.
    return path.empty() ? std::string("SQLite3") : path;
}

// Wraps the value in braces when it holds a separator or brace, or has outer blanks that a parser
// could trim. A closing brace inside is doubled, so "a}b" becomes "{a}}b}".
std::string DataLink::QuoteOdbcValue(const std::string& value)
{
    if (value.find_first_of(";{}=") == std::string::npos && Trim(value) == value) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

}  // namespace plat

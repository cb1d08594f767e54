#include "annex/DatabaseSignature.h"

#include <fstream>
#include <vector>

#include "annex/FileReplace.h"
#include "platform/Paths.h"

namespace {

bool ReadU16(std::istream& in, std::uint16_t& v)
{
    unsigned char b[2];
    if (!in.read(reinterpret_cast<char*>(b), 2))
        return false;
    v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(std::istream& in, std::uint32_t& v)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    v = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    return true;
}

bool ReadByte(std::istream& in, std::uint8_t& v)
{
    char c;
    if (!in.get(c))
        return false;
    v = static_cast<std::uint8_t>(c);
    return true;
}

void PutU16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Field layout after the record version: which record versions carry each field (from, to
// exclusive), its type code and size. The readers go by this table, not by fixed offsets.
struct SignatureField {
    std::uint16_t from, to;
    std::uint8_t type;  // 1 = u16, 2 = u32
};
constexpr SignatureField SignatureFieldTable[] = {
    {1, 65535, 1},  // record version (handled before the others)
    {1, 65535, 2},  // byte count
    {1, 65535, 2},  // word sum
};

constexpr std::uint16_t kMaxRecordVersion = 3;

// The file version, or the first record's version standing for it in old files (stream rewound).
bool ReadFileVersion(std::istream& in, std::uint16_t& v, bool& hasField)
{
    const auto at = in.tellg();
    if (!ReadU16(in, v))
        return false;
    hasField = v >= 3;
    if (!hasField) {
        in.clear();
        in.seekg(at);
    }
    return static_cast<bool>(in);
}

bool AnyCovered(std::uint16_t v)
{
    for (const auto& e : SignatureFileTable)
        if (e.Covers(v))
            return true;
    return false;
}

}  // namespace

DatabaseSignature::DatabaseSignature(std::string annexDir) : annexDir_(std::move(annexDir)) {}

void DatabaseSignature::SetFolder(const std::string& annexDir)
{
    if (annexDir != annexDir_) {
        annexDir_ = annexDir;
        Invalidate();
    }
}

void DatabaseSignature::Invalidate()
{
    cache_.fill(std::nullopt);
    verified_ = false;
    source_ = SignedSource::None;
}

std::string DatabaseSignature::PathOf(const std::string& name) const
{
    return plat::ResolveCaseInsensitive(annexDir_ + name);
}

FileSignature DatabaseSignature::Compute(const std::uint8_t* data, std::size_t size)
{
    // The file's bytes followed by its last byte again (0 for an empty file), as little-endian
    // words, the last one zero-filled; the count is one more than the length.
    FileSignature s;
    s.byteCount = static_cast<std::uint32_t>(size + 1);
    std::uint32_t word = 0;
    unsigned shift = 0;
    auto add = [&](std::uint8_t b) {
        word |= std::uint32_t{b} << shift;
        shift += 8;
        if (shift == 32) {
            s.wordSum += word;
            word = 0;
            shift = 0;
        }
    };
    for (std::size_t i = 0; i < size; ++i)
        add(data[i]);
    add(size ? data[size - 1] : 0);
    if (shift != 0)
        s.wordSum += word;
    return s;
}

std::optional<FileSignature> DatabaseSignature::ComputeForFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return Compute(bytes.data(), bytes.size());
}

std::optional<FileSignature> DatabaseSignature::Cached(std::size_t index)
{
    if (!cache_[index])
        cache_[index] = ComputeForFile(PathOf(SignatureFileTable[index].name));
    return cache_[index];
}

bool DatabaseSignature::ComputeFileSignature(std::istream& in, std::size_t index)
{
    std::uint16_t rv = 0;
    if (!ReadU16(in, rv))
        return false;
    std::uint8_t reserved = 0;
    if (rv >= 2 && !ReadByte(in, reserved))
        return false;
    FileSignature expected;
    if (!ReadU32(in, expected.byteCount) || !ReadU32(in, expected.wordSum))
        return false;
    if (index >= SignatureFileTable.size() || rv > kMaxRecordVersion)
        return false;
    const auto actual = Cached(index);
    return actual && *actual == expected;
}

bool DatabaseSignature::Verify()
{
    if (verified_)
        return true;
    std::ifstream in(PathOf(kFileName), std::ios::binary);
    if (!in)
        return false;
    std::uint16_t v = 0;
    bool hasField = false;
    if (!ReadFileVersion(in, v, hasField))
        return false;
    bool ok = true;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < SignatureFileTable.size() && ok; ++i)
        if (SignatureFileTable[i].Covers(v)) {
            ++covered;
            ok = ComputeFileSignature(in, i);
        }
    verified_ = ok && covered > 0;
    source_ = !verified_ ? SignedSource::None : v >= 3 ? SignedSource::Container : SignedSource::PlainFiles;
    return verified_;
}

bool DatabaseSignature::Write()
{
    Invalidate();
    std::string bytes;
    PutU16(bytes, kCurrentVersion);
    for (const auto& e : SignatureFileTable) {
        if (!e.Covers(kCurrentVersion))
            continue;
        const auto s = ComputeForFile(PathOf(e.name));
        if (!s)
            continue;
        PutU16(bytes, kMaxRecordVersion);
        bytes.push_back(static_cast<char>(kReservedByte));
        PutU32(bytes, s->byteCount);
        PutU32(bytes, s->wordSum);
    }
    std::string path = PathOf(kFileName);
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

bool DatabaseSignature::ReadSignatureRecord(std::istream& in, std::string& out)
{
    const auto at = in.tellg();
    std::uint16_t rv = 0;
    if (!ReadU16(in, rv))
        return false;
    if (rv > kMaxRecordVersion) {
        in.seekg(at);
        return false;
    }
    std::uint8_t reserved = kReservedByte;
    if (rv >= 2) {
        if (!ReadByte(in, reserved))
            return false;
    } else {
        rv = 2;
    }
    std::string rec;
    PutU16(rec, rv);
    rec.push_back(static_cast<char>(reserved));
    for (std::size_t f = 1; f < std::size(SignatureFieldTable); ++f) {
        const auto& field = SignatureFieldTable[f];
        if (rv < field.from || rv >= field.to)
            continue;
        if (field.type == 1) {
            std::uint16_t x = 0;
            if (!ReadU16(in, x))
                return false;
            PutU16(rec, x);
        } else if (field.type == 2) {
            std::uint32_t x = 0;
            if (!ReadU32(in, x))
                return false;
            PutU32(rec, x);
        } else {
            return false;
        }
    }
    out += rec;
    return true;
}

bool DatabaseSignature::ReadDatabaseSignature(std::istream& in, std::string& out)
{
    std::uint16_t v = 0;
    bool hasField = false;
    if (!ReadFileVersion(in, v, hasField) || !AnyCovered(v))
        return false;
    std::string copy;
    if (hasField)
        PutU16(copy, v);
    for (const auto& e : SignatureFileTable)
        if (e.Covers(v) && !ReadSignatureRecord(in, copy))
            return false;
    out += copy;
    return true;
}

bool DatabaseSignature::WriteScenarioSignature(std::ostream& out)
{
    if (!Verify())
        Write();
    std::string copy;
    bool present = false;
    {
        std::ifstream in(PathOf(kFileName), std::ios::binary);
        present = in && ReadDatabaseSignature(in, copy);
    }
    // A signature file that cannot be written or read leaves the scenario unsigned rather than
    // holding the caller up or storing a half copy.
    out.put(present ? 1 : 0);
    if (present)
        out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
    return present && static_cast<bool>(out);
}

bool DatabaseSignature::CheckScenarioSignature(std::istream& in)
{
    std::uint8_t present = 0;
    if (!ReadByte(in, present))
        return false;
    if (present == 0)
        return true;
    if (present != 1)
        return false;
    std::uint16_t v = 0;
    bool hasField = false;
    if (!ReadFileVersion(in, v, hasField))
        return false;
    bool result = true;
    std::size_t covered = 0;
    for (std::size_t i = 0; i < SignatureFileTable.size(); ++i)
        if (SignatureFileTable[i].Covers(v)) {
            ++covered;
            if (!ComputeFileSignature(in, i))
                result = false;
        }
    return result && covered > 0;
}

DatabaseSignature& ProgramDatabaseSignature()
{
    static DatabaseSignature signature;
    return signature;
}

void InvalidateDatabaseSignature() { ProgramDatabaseSignature().Invalidate(); }

/*
 * Computes a byte count and word sum for database files and compares them with a stored signature
 * file or with the copy embedded in a scenario. Verify and CheckScenarioSignature walk
 * SignatureFileTable in order and take one record for each entry that covers the signature's
 * version, so records match files by position alone. Computed signatures stay cached per entry
 * until Invalidate, which must therefore follow a change to the files. WriteScenarioSignature
 * copies the stored signature file rather than the cached figures.
 */
#include "annex/DatabaseSignature.h"

#include <atomic>

#include <fstream>
#include <iterator>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

#include "annex/FileReplace.h"
#include "platform/Paths.h"

namespace {

std::string ReadWholeFile(const std::string& path, bool& opened)
{
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened)
        return {};
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reaching the end of the file does not set bad(), so only a real read error turns the result
    // into a failure, even though some bytes may be returned.
    opened = !in.bad();
    return bytes;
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

// Newest record layout the readers accept, and the one PutRecord writes.
constexpr std::uint16_t kMaxRecordVersion = 3;

// The file version, or the first record's version standing for it in old files (stream rewound).
bool ReadFileVersion(ByteReader& in, std::uint16_t& v, bool& hasField)
{
    ByteReader probe = in;
    v = probe.u16();
    if (!probe.ok())
        return false;
    // A value of 3 or more is a true file version and is consumed. A lower one stays in the
    // stream, because the record reader needs the same two bytes again as its record version.
    hasField = v >= 3;
    if (hasField)
        in = probe;
    return true;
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
    // Clearing verified_ along with the cache matters: Verify returns early while it is set and
    // would not look at the files again.
    cache_.fill(std::nullopt);
    verified_ = false;
    source_ = SignedSource::None;
}

std::string DatabaseSignature::PathOf(const std::string& name) const
{
    // No separator is added between folder and name, so one of the two has to bring it.
    return plat::ResolveCaseInsensitive(annexDir_ + name);
}

FileSignature DatabaseSignature::Compute(const std::uint8_t* data, std::size_t size)
{
    // The file's bytes followed by its last byte again (0 for an empty file), as little-endian
    // words, the last one zero-filled; the count is one more than the length. Whole words are
    // summed four bytes at a time; the tail and the repeated byte make the last word.
    FileSignature s;
    // For the bytes 01 02 03 04 05 the count is 6. The whole word gives 0x04030201, the tail and
    // the repeated byte give 0x0505, and the sum is 0x04030706. Sums wrap at 32 bits.
    s.byteCount = static_cast<std::uint32_t>(size + 1);
    const std::size_t whole = size / 4 * 4;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < whole; i += 4)
        sum += std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 | std::uint32_t{data[i + 2]} << 16 |
               std::uint32_t{data[i + 3]} << 24;
    std::uint32_t word = 0;
    unsigned shift = 0;
    for (std::size_t i = whole; i < size; ++i, shift += 8)
        word |= std::uint32_t{data[i]} << shift;
    // The tail holds at most three bytes, so the shift is at most 24 and the repeated byte still
    // fits in this word.
    word |= std::uint32_t{size ? data[size - 1] : std::uint8_t{0}} << shift;
    s.wordSum = sum + word;
    return s;
}

std::optional<FileSignature> DatabaseSignature::ComputeForFile(const std::string& path)
{
    bool opened = false;
    const std::string bytes = ReadWholeFile(path, opened);
    if (!opened)
        return std::nullopt;
    return Compute(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::optional<FileSignature> DatabaseSignature::Cached(std::size_t index)
{
    // A file that could not be read leaves the slot empty, so the next call tries it again.
    if (!cache_[index])
        cache_[index] = ComputeForFile(PathOf(SignatureFileTable[index].name));
    return cache_[index];
}

bool DatabaseSignature::ComputeFileSignature(ByteReader& in, std::size_t index)
{
    const std::uint16_t rv = in.u16();
    if (rv >= 2)
        in.u8();  // reserved
    // The whole record is read before anything is judged, which leaves the stream at the next
    // record even when this one does not match.
    FileSignature expected;
    expected.byteCount = in.u32();
    expected.wordSum = in.u32();
    if (!in.ok())
        return false;
    if (index >= SignatureFileTable.size() || rv > kMaxRecordVersion)
        return false;
    const auto actual = Cached(index);
    return actual && *actual == expected;
}

bool DatabaseSignature::Verify()
{
    // Only success is remembered. After a failure the signature file is read again on the next
    // call, but data files already cached are not.
    if (verified_)
        return true;
    bool opened = false;
    const std::string bytes = ReadWholeFile(PathOf(kFileName), opened);
    if (!opened)
        return false;
    ByteReader in{std::string_view(bytes)};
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
    // Without the count, a version that covers no file would pass with nothing compared.
    verified_ = ok && covered > 0;
    source_ = !verified_ ? SignedSource::None : v >= 3 ? SignedSource::Container : SignedSource::PlainFiles;
    return verified_;
}

namespace {

void PutRecord(std::string& bytes, const FileSignature& s)
{
    PutU16(bytes, kMaxRecordVersion);
    bytes.push_back(static_cast<char>(DatabaseSignature::kReservedByte));
    PutU32(bytes, s.byteCount);
    PutU32(bytes, s.wordSum);
}

}  // namespace

std::string DatabaseSignature::BytesForContainer(const FileSignature& container)
{
    static_assert(kCurrentVersion == 3, "a current signature covers the container alone");
    // Gives 13 bytes: two for the file version, then an 11-byte record of version, reserved byte,
    // count and sum.
    std::string bytes;
    PutU16(bytes, kCurrentVersion);
    PutRecord(bytes, container);
    return bytes;
}

bool DatabaseSignature::Write()
{
    Invalidate();
    std::string bytes;
    PutU16(bytes, kCurrentVersion);
    for (const auto& e : SignatureFileTable) {
        if (!e.Covers(kCurrentVersion))
            continue;
        // Reads the file directly instead of through the cache. An unreadable file gets no record,
        // which leaves the signature too short for Verify to accept.
        if (const auto s = ComputeForFile(PathOf(e.name)))
            PutRecord(bytes, *s);
    }
    std::string path = PathOf(kFileName);
    return ReplaceFileContents(path, bytes.data(), bytes.size());
}

bool DatabaseSignature::ReadSignatureRecord(ByteReader& in, std::string& out)
{
    ByteReader probe = in;
    std::uint16_t rv = probe.u16();
    if (!probe.ok() || rv > kMaxRecordVersion)
        return false;  // `in` stays before the record
    // Version 1 records have no reserved byte. They are copied out as version 2 with the default
    // one, so 10 bytes read become 11 written.
    std::uint8_t reserved = kReservedByte;
    if (rv >= 2)
        reserved = probe.u8();
    else
        rv = 2;
    if (!probe.ok())
        return false;
    std::string rec;
    PutU16(rec, rv);
    rec.push_back(static_cast<char>(reserved));
    // Starts at 1 because the record version in entry 0 is already copied.
    for (std::size_t f = 1; f < std::size(SignatureFieldTable); ++f) {
        const auto& field = SignatureFieldTable[f];
        if (rv < field.from || rv >= field.to)
            continue;
        if (field.type == 1)
            PutU16(rec, probe.u16());
        else if (field.type == 2)
            PutU32(rec, probe.u32());
        else
            return false;
    }
    if (!probe.ok())
        return false;
    in = probe;
    // Reached only once the whole record was read, so a failure leaves both `in` and `out` as they
    // were.
    out += rec;
    return true;
}

bool DatabaseSignature::ReadDatabaseSignature(ByteReader& in, std::string& out)
{
    std::uint16_t v = 0;
    bool hasField = false;
    if (!ReadFileVersion(in, v, hasField) || !AnyCovered(v))
        return false;
    // Records gather here first, so a failure part way leaves `out` untouched. The stream gets no
    // such care and may already stand past the version and some records.
    std::string copy;
    if (hasField)
        PutU16(copy, v);
    for (const auto& e : SignatureFileTable)
        if (e.Covers(v) && !ReadSignatureRecord(in, copy))
            return false;
    out += copy;
    return true;
}

bool DatabaseSignature::WriteScenarioSignature(ByteWriter& out)
{
    // A missing or mismatching signature file is rewritten from the present files first. The
    // result of that is not tested here, since the read below shows whether a usable signature
    // exists.
    if (!Verify())
        Write();
    std::string copy;
    bool opened = false;
    const std::string bytes = ReadWholeFile(PathOf(kFileName), opened);
    ByteReader in{std::string_view(bytes)};
    const bool present = opened && ReadDatabaseSignature(in, copy);
    // A signature file that cannot be written or read leaves the scenario unsigned rather than
    // holding the caller up or storing a half copy.
    out.u8(present ? 1 : 0);
    if (present)
        out.bytes(copy);
    return present && out.ok();
}

bool DatabaseSignature::CheckScenarioSignature(ByteReader& in)
{
    const std::uint8_t present = in.u8();
    if (!in.ok())
        return false;
    // A scenario stored without a signature passes; nothing is compared.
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
            // Unlike Verify, the loop goes on after a mismatch, so the remaining records are
            // consumed and the caller can read on behind the signature.
            if (!ComputeFileSignature(in, i))
                result = false;
        }
    return result && covered > 0;
}

bool DatabaseSignature::SkipScenarioSignature(ByteReader& in)
{
    const std::uint8_t present = in.u8();
    if (!in.ok() || present > 1)
        return false;
    // The signature is parsed as usual and thrown away, because its length depends on its versions
    // and the stream must end up behind it.
    std::string ignored;
    return present == 0 || ReadDatabaseSignature(in, ignored);
}

DatabaseSignature& ProgramDatabaseSignature()
{
    // Created on first use and shared, so a folder change or Invalidate on it affects the free
    // functions below too.
    static DatabaseSignature signature;
    return signature;
}

void InvalidateDatabaseSignature() { ProgramDatabaseSignature().Invalidate(); }

bool VerifyDatabaseSignature() { return ProgramDatabaseSignature().Verify(); }
bool WriteDatabaseSignature() { return ProgramDatabaseSignature().Write(); }
bool WriteScenarioSignature(ByteWriter& scenario) { return ProgramDatabaseSignature().WriteScenarioSignature(scenario); }
namespace {
std::atomic<bool> g_signatureSkipped{false};
}

void SetScenarioSignatureSkipped(bool skipped) { g_signatureSkipped = skipped; }

bool CheckScenarioSignature(ByteReader& scenario)
{
    // While skipping is on, a well-formed signature passes whatever its figures; only an
    // unreadable one fails.
    if (g_signatureSkipped.load()) return DatabaseSignature::SkipScenarioSignature(scenario);
    return ProgramDatabaseSignature().CheckScenarioSignature(scenario);
}

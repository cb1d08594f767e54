#pragma once
// "signature.bin": the length and a 32-bit word sum of each data file of the database. Detects
// damaged or replaced files (it carries no secret). Version 1 and 2 signatures cover the
// seventeen .DAT files, version 3 covers the container "annex.vkb" alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class ByteReader;
class ByteWriter;

/// One file a signature can cover, with the signature-file versions (inclusive) that cover it.
struct SignatureFileEntry {
    const char* name;
    std::uint16_t fromVersion;
    std::uint16_t toVersion;
    bool Covers(std::uint16_t v) const { return v >= fromVersion && v <= toVersion; }
};

inline constexpr std::array<SignatureFileEntry, 18> SignatureFileTable = {{
    {"AIRFACIL.DAT", 1, 2}, {"COMM.DAT", 1, 2},    {"COUNTRY.DAT", 1, 2},  {"FACILITY.DAT", 1, 2},
    {"FUEL.DAT", 1, 2},     {"INSTALLA.DAT", 1, 2}, {"LOADOUT.DAT", 1, 2}, {"MAGAZINE.DAT", 1, 2},
    {"MOUNT.DAT", 1, 2},    {"PLANE.DAT", 1, 2},    {"PROPULS.DAT", 1, 2}, {"SENSOR.DAT", 1, 2},
    {"SHIP.DAT", 1, 2},     {"SUB.DAT", 1, 2},      {"WARHEAD.DAT", 1, 2}, {"WEAPON.DAT", 1, 2},
    {"WEAPREC.DAT", 1, 2},  {"ANNEX.VKB", 3, 65535},
}};

/// Byte count (file length + 1) and word sum of one file.
struct FileSignature {
    std::uint32_t byteCount = 0;
    std::uint32_t wordSum = 0;
    bool operator==(const FileSignature&) const = default;
};

/// Which form of the database a verified signature vouches for.
enum class SignedSource : std::uint8_t { None = 0, PlainFiles = 1, Container = 2 };

class DatabaseSignature {
public:
    static constexpr std::uint16_t kCurrentVersion = 3;
    static constexpr std::uint8_t kReservedByte = 0;  ///< written, and given to normalised old records
    static constexpr const char* kFileName = "signature.bin";
    static constexpr std::size_t kContainerIndex = 17;  ///< "ANNEX.VKB" in the table

    /// `annexDir` is the database folder as configured, file names appended directly.
    explicit DatabaseSignature(std::string annexDir = {});

    /// A different folder drops the cache and the verified state.
    void SetFolder(const std::string& annexDir);
    const std::string& Folder() const { return annexDir_; }

    /// Does "signature.bin" match the files? Only a success is remembered. A signature that
    /// covers no file (empty, short, unknown version) never verifies.
    bool Verify();
    bool IsVerified() const { return verified_; }
    /// The form the last successful Verify covered; None before one.
    SignedSource VerifiedSource() const { return verified_ ? source_ : SignedSource::None; }

    /// Writes a version 3 signature for the covered files present (temporary file and rename,
    /// so it is complete when this returns). Drops the cache first.
    bool Write();
    /// What Write gives for a container with these sums, for a caller that writes the signature
    /// together with the container.
    static std::string BytesForContainer(const FileSignature& container);

    /// Reads one file record from `in` and compares it with table entry `index` (cached).
    /// False for a short or unknown record, an index outside the table or a missing file.
    bool ComputeFileSignature(ByteReader& in, std::size_t index);

    /// Reads a whole signature and gives its normalised copy (file version only when 3 or more,
    /// every record at least version 2 with its reserved byte). False when it covers nothing or
    /// a record is short or of an unknown version.
    static bool ReadDatabaseSignature(ByteReader& in, std::string& out);
    /// One record, normalised. A record version above 3 is stepped back over and refused.
    static bool ReadSignatureRecord(ByteReader& in, std::string& out);

    /// The scenario header's signature: byte "present", then the normalised signature.
    /// Writes the signature file first when it is missing or stale; never waits.
    bool WriteScenarioSignature(ByteWriter& out);
    /// Compares a scenario's signature with the files; reads it to its end even after a mismatch.
    bool CheckScenarioSignature(ByteReader& in);
    /// The multiplayer client's form (it holds no database): reads past a stored signature.
    /// False only when the stored signature is damaged.
    static bool SkipScenarioSignature(ByteReader& in);

    /// Forget every computed file signature and the verified state: call whenever the database
    /// files are written.
    void Invalidate();

    /// The signature of bytes as the file algorithm sees them.
    static FileSignature Compute(const std::uint8_t* data, std::size_t size);
    /// The signature of a file on disk, uncached; none when it cannot be opened.
    static std::optional<FileSignature> ComputeForFile(const std::string& path);

    /// The sums computed for table entry `index` during this run (by Verify or a check), if any.
    std::optional<FileSignature> CachedSignature(std::size_t index) const
    {
        return index < cache_.size() ? cache_[index] : std::nullopt;
    }

    /// The path of a database file, matched without regard to letter case.
    std::string PathOf(const std::string& name) const;

private:
    std::optional<FileSignature> Cached(std::size_t index);

    std::string annexDir_;
    std::array<std::optional<FileSignature>, SignatureFileTable.size()> cache_{};
    bool verified_ = false;
    SignedSource source_ = SignedSource::None;
};

/// The program's signature state, for the database folder it was last given.
DatabaseSignature& ProgramDatabaseSignature();
/// Drops the program's cached signatures: the database files have been written.
void InvalidateDatabaseSignature();

// The program's signature operations, on the database folder the last load was given.
bool VerifyDatabaseSignature();
bool WriteDatabaseSignature();
bool WriteScenarioSignature(ByteWriter& scenario);
bool CheckScenarioSignature(ByteReader& scenario);
/// The client build holds no database of its own: headers' signatures are read past
/// (DatabaseSignature::SkipScenarioSignature) and a damaged one refuses the header.
void SetScenarioSignatureSkipped(bool skipped);

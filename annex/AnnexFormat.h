#pragma once
// Versions of the database file being read, and the .dat header that carries them.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/FormatVersion.h"

/// Database format version a.b.c.d, most significant first; std::array compares part by part.
using AnnexFormatVersion = std::array<std::uint16_t, 4>;

/// Annex version of current files; 0 marks an old headerless file.
constexpr std::uint32_t kCurrentAnnexVersion = 3;
/// Header format that writers put into current files.
constexpr std::uint32_t kCurrentAnnexHeaderFormat = 2;
/// The header's fifth byte as writers put it; readers pass over it.
constexpr std::uint8_t kAnnexHeaderMark = 9;
/// Taken when a header block carries no version record (header format 0 or 1).
constexpr AnnexFormatVersion DefaultDatabaseFormatVersion{3, 10, 0, 11};

// First database format versions with each later layout.
constexpr AnnexFormatVersion kClimbRateWordVersion{3, 10, 0, 12};   ///< plane climb rate u16 (was u8)
constexpr AnnexFormatVersion kDoubleAltitudeVersion{3, 10, 0, 14};  ///< altitudes f64 (were i16)
constexpr AnnexFormatVersion kDoubleFuelFigureVersion{3, 10, 0, 16};///< fuel/boost f64, reheat figures added
constexpr AnnexFormatVersion kWarheadRadiusVersion{3, 10, 0, 21};   ///< warhead damage and kill radius
/// What writers put into headers: the newest layout this program reads and writes.
constexpr AnnexFormatVersion kCurrentDatabaseFormatVersion = kWarheadRadiusVersion;

/// How the file being read is laid out; handed to every record reader.
struct AnnexFormat {
    std::uint32_t annexVersion = kCurrentAnnexVersion;
    AnnexFormatVersion version = kCurrentDatabaseFormatVersion;
    bool loading = true;  ///< database load (not a scenario reader): weapon records carry their data version
    bool hasDataVersion() const { return annexVersion >= 1; }
    bool atLeast(const AnnexFormatVersion& v) const { return version >= v; }
};

// Values of the file last read. Set by the header readers on the loading thread; the format
// version goes to the core's DatabaseFormatVersion().
extern std::uint32_t AnnexVersion;
/// Leading word of "country.dat", written back unchanged; nothing interprets it.
extern std::uint32_t CountryFileVersion;
/// True while the database loads and is post-processed.
extern std::atomic<bool> AnnexesLoading;

/// The format the globals describe now.
AnnexFormat CurrentAnnexFormat();
AnnexFormatVersion ToAnnexFormatVersion(const FormatVersion& v);

enum class AnnexHeaderStatus : std::uint8_t {
    Current = 0,    ///< annex version 3
    Older = 1,      ///< annex version 0 to 2 (headerless included): warn and go on
    Later = 2,      ///< newer than this program: the file cannot be read
    BadFormat = 3,  ///< header format above 2
    Truncated = 4,
};

inline const char* const kAnnexOlderText = "Annex version older than Program version.";
inline const char* const kAnnexLaterText = "Annex version later than Program version.\nCannot continue!";
inline const char* const kAnnexBadHeaderText = "Invalid Annex Header format, unable to load data annexes";

/// Field 1: the annex version. A value above 0xFFFF (or fewer than four bytes) means an old
/// headerless file: AnnexVersion := 0 and the reader goes back to the start.
AnnexHeaderStatus ReadAnnexHeader(ByteReader& r);
/// Fields 2 to 7: header format, mark byte (not checked: older files of ours carry 0), format version.
/// Nothing for annex version 0/1.
AnnexHeaderStatus ReadAnnexHeaderBlock(ByteReader& r);
/// Annex version 3, header format 2, the mark byte 9, the given format version.
void WriteAnnexHeader(ByteWriter& w, const AnnexFormatVersion& version = kCurrentDatabaseFormatVersion);

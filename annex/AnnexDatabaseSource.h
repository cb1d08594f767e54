#pragma once
// Where the loaded database's lists can be read again one at a time (on-demand loading): the
// .DAT files of the folder, or the container payload kept from start-up. Either way the bytes
// are those the database signature vouched for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "annex/AnnexFormat.h"
#include "annex/AnnexLists.h"

class ByteReader;
class DatabaseSignature;

class AnnexDatabaseSource {
public:
    using ListReader = std::function<bool(ByteReader& r, const AnnexFormat& f)>;
    virtual ~AnnexDatabaseSource() = default;
    /// Positions a reader at the list's record count and hands it over with the list's format.
    /// False (read not called) when the list cannot be had: missing, changed since the check,
    /// or a header this program cannot read.
    virtual bool ReadList(AnnexFileIndex which, const ListReader& read) = 0;
};

/// The .DAT files of a folder. With a signature that verified the .DAT files, a file whose sums
/// no longer match is refused.
class AnnexFileSource : public AnnexDatabaseSource {
public:
    AnnexFileSource(std::string folder, const DatabaseSignature* signature);
    bool ReadList(AnnexFileIndex which, const ListReader& read) override;

private:
    std::string folder_;
    const DatabaseSignature* signature_;  // borrowed; null: no check (the editor)
};

/// The deciphered container payload, kept for the run, with where each list starts.
class AnnexContainerSource : public AnnexDatabaseSource {
public:
    AnnexContainerSource(std::string payload, std::array<std::size_t, kAnnexFileCount> listOffsets,
                         AnnexFormat format);
    bool ReadList(AnnexFileIndex which, const ListReader& read) override;

private:
    std::string payload_;
    std::array<std::size_t, kAnnexFileCount> offsets_;
    AnnexFormat format_;
};

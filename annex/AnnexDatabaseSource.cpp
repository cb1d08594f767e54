/*
 * Reads a single list on demand, from its own file or from a container payload held in memory.
 * Both sources place a ByteReader at the list, pass it with a format to the caller's reader and
 * return that reader's result. The file source can first compare the file with the signature
 * cached for it; the container source relies on offsets noted when the payload was read or
 * written.
 */
#include "annex/AnnexDatabaseSource.h"

#include <strings.h>

#include <fstream>
#include <iterator>

#include "annex/DatabaseSignature.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"
#include "platform/Paths.h"

namespace {

// Index of a list file in the signature table (names there are in capitals).
std::size_t SignatureIndexOf(const char* fileName)
{
    for (std::size_t i = 0; i < SignatureFileTable.size(); ++i)
        if (::strcasecmp(SignatureFileTable[i].name, fileName) == 0)
            return i;
    // The table's size stands for not found, since 0 is a valid index.
    return SignatureFileTable.size();
}

}  // namespace

AnnexFileSource::AnnexFileSource(std::string folder, const DatabaseSignature* signature)
    : folder_(std::move(folder)), signature_(signature)
{
}

bool AnnexFileSource::ReadList(AnnexFileIndex which, const ListReader& read)
{
    const char* name = kAnnexFileNames[static_cast<std::size_t>(which)];
    std::ifstream in(plat::ResolveCaseInsensitive(folder_ + name), std::ios::binary);
    if (!in)
        return false;
    // The whole file is held in memory, so the bytes compared with the signature are the very ones
    // parsed below, even if the file is replaced meanwhile.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    if (signature_ && signature_->VerifiedSource() == SignedSource::PlainFiles) {
        const auto expected = signature_->CachedSignature(SignatureIndexOf(name));
        // A file without a cached signature is refused too.
        if (!expected || *expected != DatabaseSignature::Compute(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
            LogAnnexProgress(std::string(name) + ": changed since the database was checked; not read");
            return false;
        }
    }
    ByteReader r{std::string_view(bytes)};
    if (which == AnnexFileIndex::Country) {
        // The country file starts with a bare version number instead of an annex header; it is
        // skipped here and CountryFileVersion is not touched.
        r.u32();
        return r.ok() && read(r, AnnexFormat{});
    }
    const auto head = ReadAnnexHeader(r);
    if (head == AnnexHeaderStatus::Later || head == AnnexHeaderStatus::Truncated)
        return false;
    // An older header only raises a notice and reading goes on.
    if (head == AnnexHeaderStatus::Older && AnnexNonfatalErrorHook)
        AnnexNonfatalErrorHook(kAnnexOlderText);
    if (ReadAnnexHeaderBlock(r) != AnnexHeaderStatus::Current)
        return false;
    return read(r, CurrentAnnexFormat());
}

AnnexContainerSource::AnnexContainerSource(std::string payload,
                                           std::array<std::size_t, kAnnexFileCount> listOffsets, AnnexFormat format)
    : payload_(std::move(payload)), offsets_(listOffsets), format_(format)
{
}

bool AnnexContainerSource::ReadList(AnnexFileIndex which, const ListReader& read)
{
    const std::size_t at = offsets_[static_cast<std::size_t>(which)];
    // An offset at or past the end leaves no count to read.
    if (at >= payload_.size())
        return false;
    ByteReader r{std::string_view(payload_).substr(at)};
    // The versions the record readers consult are those of the payload's header.
    AnnexVersion = format_.annexVersion;
    const auto& v = format_.version;
    DatabaseFormatVersion() = FormatVersion(v[0], v[1], v[2], v[3]);
    return read(r, format_);
}

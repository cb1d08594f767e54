/*
 * Reads and writes a database container: one Blowfish-enciphered image with a header (version,
 * identification, pass phrase block, strings) followed by the payload. Open deciphers the file,
 * takes over the header, passes on the payload and then tries an empty pass phrase. Save goes the
 * other way through BuildFileImage and replaces the file. The lock state ties them together:
 * reading a header locks the object, and until Unlock succeeds neither saving nor changing the
 * pass phrase is possible.
 */
#include "annex/AnnexSecureFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "annex/BlowfishContext.h"
#include "annex/DatabaseSignature.h"
#include "annex/FileReplace.h"
#include "annex/PassPhraseProtection.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

namespace {

// The built-in cipher key as a scrambled 8-block text; used only when no key is configured.
constexpr std::array<std::uint8_t, 64> kKeyConstant = {
    0xaf, 0x00, 0x15, 0xe4, 0xfb, 0x93, 0x7f, 0x8e, 0x51, 0x00, 0x02, 0xc8, 0xdb, 0x19, 0xff, 0x1b,
    0x46, 0x00, 0xf0, 0xec, 0x8e, 0x7a, 0xff, 0x90, 0x6e, 0x00, 0x31, 0xf7, 0xc8, 0x00, 0xff, 0x16,
    0x58, 0x00, 0xe4, 0x19, 0x03, 0x47, 0xff, 0x38, 0xd9, 0x00, 0x37, 0xc3, 0x88, 0x29, 0xff, 0x42,
    0xe2, 0x00, 0x13, 0xb7, 0x4c, 0x18, 0xff, 0xa0, 0xe1, 0x00, 0xcc, 0x3b, 0x3a, 0x98, 0xff, 0x05};

constexpr std::size_t kMaxKeyBytes = 63;

// ECB enciphers every block alone, so large images are split over a few threads, each with its
// own context of the same key; the bytes are the same as from one context.
void EncipherInSlices(const BlowfishContext& keyed, std::uint8_t* data, std::size_t size, const std::string& key)
{
    // Slices are at least about 2 MiB, so images below 4 MiB stay on the calling thread and 8 MiB
    // or more can use four.
    constexpr std::size_t kMinSlice = std::size_t{2} << 20;
    const std::size_t threads = std::min<std::size_t>({4, std::max(1u, std::thread::hardware_concurrency()),
                                                       size / kMinSlice});
    if (threads <= 1) {
        keyed.EncryptBuffer(data, size);
        return;
    }
    // Slices must start on 8-byte block borders or the result would differ from a single pass. For
    // 8388616 bytes and four threads, 2097154 is rounded up to 2097160, and the last slice gets
    // the remaining 2097136.
    const std::size_t slice = (size / threads + 7) / 8 * 8;
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t at = t * slice;
        if (at >= size)
            break;
        const std::size_t n = std::min(slice, size - at);
        try {
            // The key is captured by reference and the slices do not overlap; the joins below must
            // come before the return, while key and data are still alive.
            workers.emplace_back([data, at, n, &key] {
                BlowfishContext own;
                own.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
                own.EncryptBuffer(data + at, n);
            });
        } catch (const std::system_error&) {
            keyed.EncryptBuffer(data + at, n);  // no thread to be had: this one does it
        }
    }
    // The calling thread takes the first slice itself, which is why the loop starts at 1.
    keyed.EncryptBuffer(data, std::min(slice, size));
    for (std::thread& w : workers)
        w.join();
}

}  // namespace

// An empty key selects the built-in one. Should that fail to unpack, the key stays empty and
// SetUpCipher reports it later.
AnnexSecureFile::AnnexSecureFile(std::string path, std::uint32_t identification, std::string cipherKey)
    : identification_(identification), path_(std::move(path)),
      cipherKey_(cipherKey.empty() ? BuiltInCipherKey() : std::move(cipherKey))
{
}

std::string AnnexSecureFile::BuiltInCipherKey()
{
    PassPhraseBlock block;
    ByteReader r{std::string_view(reinterpret_cast<const char*>(kKeyConstant.data()), kKeyConstant.size())};
    if (block.Read(r) != PassPhraseBlock::ReadResult::Ok)
        return {};
    return block.GetText();
}

bool AnnexSecureFile::SetUpCipher(BlowfishContext& cipher)
{
    if (cipherKey_.empty() || cipherKey_.size() > kMaxKeyBytes ||
        !cipher.SetKey(reinterpret_cast<const std::uint8_t*>(cipherKey_.data()), cipherKey_.size())) {
        lastError_ = "AnnexSecureFile: cipher key must be 1 to 63 bytes";
        return false;
    }
    return true;
}

// The two results differ: ok says the payload was passed on, the return value whether the object
// is also unlocked. True in ok with a false return means a pass phrase is still needed, and
// lastError_ is empty then.
bool AnnexSecureFile::Open(std::ostream& out, bool& ok)
{
    ok = false;
    lastError_.clear();
    lastFileSignature_.reset();
    BlowfishContext cipher;
    if (!SetUpCipher(cipher))
        return false;

    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        lastError_ = "AnnexSecureFile::Open: cannot open " + path_;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg gives -1, so the sign is tested before the conversion to an unsigned size.
    if (end < 0 || static_cast<std::uint64_t>(end) > kMaxFileBytes) {
        lastError_ = "AnnexSecureFile::Open: " + path_ + " is damaged (unreadable or too large)";
        return false;
    }
    const auto len = static_cast<std::size_t>(end);
    // Room is rounded up to whole cipher blocks and zeroed, so 13 bytes get a buffer of 16. An
    // empty file passes here and fails in ReadHeader.
    std::vector<std::uint8_t> buffer((len + 7) / 8 * 8, 0);
    if (len > 0 && !in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(len))) {
        lastError_ = "AnnexSecureFile::Open: cannot read " + path_;
        return false;
    }
    // The signature covers the enciphered bytes as stored, so it has to be taken before the buffer
    // is deciphered in place.
    lastFileSignature_ = DatabaseSignature::Compute(buffer.data(), len);
    cipher.DecryptBuffer(buffer.data(), len);

    ByteReader r{std::string_view(reinterpret_cast<const char*>(buffer.data()), len)};
    switch (ReadHeader(r)) {
    case HeaderResult::Ok:
        break;
    case HeaderResult::WrongIdentification:
        lastError_ = "AnnexSecureFile::Open: " + path_ + " is not a database container for this program";
        return false;
    case HeaderResult::Damaged:
        lastError_ = "AnnexSecureFile::Open: " + path_ + " is damaged (bad header)";
        return false;
    }
    // The payload runs to the end of the file and so includes the up to 7 zero bytes that
    // BuildFileImage adds as padding.
    const std::size_t pos = r.Pos();
    out.write(reinterpret_cast<const char*>(buffer.data() + pos), static_cast<std::streamsize>(len - pos));
    if (!out) {
        lastError_ = "AnnexSecureFile::Open: cannot pass on the payload";
        return false;
    }
    ok = true;
    return Unlock({});
}

// Expects the digest form, not what the user types. An empty argument removes the pass phrase; a
// locked object refuses any change.
bool AnnexSecureFile::SetPassPhrase(std::string_view protectedForm)
{
    if (locked_)
        return false;
    if (protectedForm.empty()) {
        passPhrase_.SetNone();
        return true;
    }
    // Only a digest is kept: anything else (a clear pass phrase, an over-long line) is refused.
    if (!PassPhraseProtection::IsProtectedForm(protectedForm))
        return false;
    return passPhrase_.SetText(protectedForm);
}

// Without a pass phrase only empty text matches; with one, empty text never does. A wrong attempt
// also locks an object that was open.
bool AnnexSecureFile::Unlock(std::string_view typedPassPhrase)
{
    bool match = false;
    if (passPhrase_.IsNone())
        match = typedPassPhrase.empty();
    else if (!typedPassPhrase.empty())
        match = PassPhraseProtection::Verify(typedPassPhrase, passPhrase_.GetText());
    locked_ = !match;
    return match;
}

AnnexSecureFile::HeaderResult AnnexSecureFile::ReadHeader(ByteReader& r)
{
    // Parsing works on a copy of the reader, and members are set only after the last check, so a
    // failure leaves both r and the object as they were.
    ByteReader probe = r;
    const std::uint32_t version = probe.u32();
    const std::uint32_t identification = probe.u32();
    if (!probe.ok())
        return HeaderResult::Damaged;
    // Checked ahead of the pass phrase block so that a foreign file is told apart from a damaged
    // one. A wrong cipher key normally ends here too, as the deciphered number will not match.
    if (identification != identification_)
        return HeaderResult::WrongIdentification;

    PassPhraseBlock block;
    if (block.Read(probe) != PassPhraseBlock::ReadResult::Ok)
        return HeaderResult::Damaged;

    // The file's strings replace the object's: reading them on top would grow the list by the
    // file's own strings on every open, and a load-then-save would not give the file back.
    std::vector<std::string> read{std::string{}};
    // Versions 0 and 1 carry no string list and get a single empty string instead.
    if (version > 1) {
        read.clear();
        const std::uint32_t count = probe.u32();
        // Each string takes at least its two length bytes.
        if (!probe.CheckCount(count, 2, "container strings"))
            return HeaderResult::Damaged;
        // Memory is reserved only after the count has been checked against the data, so a damaged
        // count cannot ask for a huge block.
        read.reserve(count);
        for (std::uint32_t i = 0; i < count && probe.ok(); ++i)
            read.push_back(probe.str16());
        if (!probe.ok())
            return HeaderResult::Damaged;
    }

    version_ = version;
    passPhrase_ = std::move(block);
    locked_ = true;
    strings_ = std::move(read);
    r = probe;
    return HeaderResult::Ok;
}

// Writes the current version even when an older one was read. The field order must stay that of
// ReadHeader; false means the writer refused something, such as an overlong string.
bool AnnexSecureFile::WriteHeader(ByteWriter& w)
{
    version_ = kCurrentVersion;
    w.u32(kCurrentVersion);
    w.u32(identification_);
    w.bytes(passPhrase_.Blocks().data(), passPhrase_.Blocks().size());
    w.u32(static_cast<std::uint32_t>(strings_.size()));
    for (const auto& s : strings_)
        w.str16(s);
    return w.ok();
}

// Header and payload are joined before enciphering, since a cipher block may span the border
// between them. A plain length of 21 is padded with three zeros to 24. On failure, out keeps its
// former content.
bool AnnexSecureFile::BuildFileImage(std::string_view payload, std::vector<std::uint8_t>& out)
{
    lastError_.clear();
    if (locked_) {
        lastError_ = "AnnexSecureFile::Save: the database is locked";
        return false;
    }
    BlowfishContext cipher;
    if (!SetUpCipher(cipher))
        return false;

    ByteWriter header;
    if (!WriteHeader(header)) {
        lastError_ = "AnnexSecureFile::Save: a header string is too long";
        return false;
    }
    const std::size_t plain = header.Size() + payload.size();
    out.clear();
    out.reserve((plain + 7) / 8 * 8);
    out.insert(out.end(), header.Data().begin(), header.Data().end());
    out.insert(out.end(), payload.begin(), payload.end());
    out.resize((plain + 7) / 8 * 8, 0);
    EncipherInSlices(cipher, out.data(), out.size(), cipherKey_);
    return true;
}

bool AnnexSecureFile::Save(std::istream& payload, const std::optional<std::string>& path)
{
    lastError_.clear();
    // A stream already read to its end may have its fail bit set, and seekg would then do nothing;
    // the state is cleared first.
    payload.clear();
    payload.seekg(0, std::ios::beg);
    const std::string bytes{std::istreambuf_iterator<char>(payload), std::istreambuf_iterator<char>()};
    if (payload.bad()) {
        lastError_ = "AnnexSecureFile::Save: cannot read the payload";
        return false;
    }
    std::vector<std::uint8_t> image;
    // The whole image is built before the disk is touched, so a locked object or a bad key leaves
    // the existing file alone.
    if (!BuildFileImage(bytes, image))
        return false;

    if (path)
        path_ = *path;
    std::string why;
    if (!ReplaceFileContents(path_, image.data(), image.size(), &why)) {
        lastError_ = "AnnexSecureFile::Save: " + why;
        return false;
    }
    InvalidateDatabaseSignature();  // the container's sums changed
    return true;
}

// The limit is what a 16-bit length can hold. Repeating the last string adds nothing yet returns
// true; an earlier one is added again, so A, B, A gives three entries.
bool AnnexSecureFile::AddString(std::string text)
{
    if (text.size() > 0xFFFF)
        return false;
    if (strings_.empty() || strings_.back() != text)
        strings_.push_back(std::move(text));
    return true;
}

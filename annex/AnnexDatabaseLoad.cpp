/*
 * Loads the whole database at start-up, from plain files or from one enciphered container, and
 * keeps a source from which lists can be read again on demand. LoadAllAnnexesSecure fills a set of
 * step callbacks and hands them to RunSecureAnnexLoad; the callbacks share a local source that
 * becomes the program's only after a successful result. The payload reader and writer share one
 * layout: headers, country version, then the lists in index order. The container object, the
 * current source and the lock state are file-level variables that outlast a load.
 */
#include "annex/AnnexDatabaseLoad.h"


#include <memory>

#include "annex/AnnexDatabaseSource.h"
#include "annex/AnnexSettings.h"
#include "annex/AnnexSecureFile.h"
#include "annex/DiskAnnex.h"
#include "annex/DatabaseSignature.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/DiagnosticHandlers.h"
#include "platform/Paths.h"

std::function<void(bool)> SetMenuBarDatabaseStateHook;
std::function<void(const std::string&)> AnnexFatalErrorHook;
std::function<bool(const std::string&)> TakeDatabaseEditLockHook;

namespace {

bool g_databaseLocked = false;
// Null from the start of a load until it succeeds; a save replaces it too.
std::unique_ptr<AnnexDatabaseSource> g_source;
std::unique_ptr<AnnexSecureFile> g_container;
std::string g_containerKey;  // the key setting the container object was made with

// The zero bytes that fill the container's last cipher block follow the last list.
constexpr std::size_t kMaxPadding = 7;

void LogLine(const std::string& text)
{
    if (AnnexProgressSink)
        AnnexProgressSink(text);
}

// After a plain load: are the files still those the signature vouched for? A file replaced
// between the check and its read would otherwise be loaded unchecked.
bool DatFilesStillMatch(const DatabaseSignature& signature)
{
    for (std::size_t i = 0; i < SignatureFileTable.size(); ++i) {
        if (!SignatureFileTable[i].Covers(1))
            continue;
        const auto now = DatabaseSignature::ComputeForFile(signature.PathOf(SignatureFileTable[i].name));
        // A file whose signature cannot be computed any more counts as changed.
        if (!now || *now != signature.CachedSignature(i)) {
            LogAnnexProgress(std::string(SignatureFileTable[i].name) + ": changed while the database was loading");
            return false;
        }
    }
    return true;
}

bool AllZero(std::string_view b)
{
    for (auto c : b)
        if (c != '\0')
            return false;
    return true;
}

}  // namespace

bool ReadContainerPayload(std::string_view payload, std::string& error,
                          std::array<std::size_t, kAnnexFileCount>* listOffsets, AnnexFormat* format)
{
    ByteReader r(payload);
    std::string why;
    // Any text in `why` fails the load, whatever the status; a truncated header only gets the
    // container prefix on top.
    if (ReadAnnexHeaders(r, why) == AnnexHeaderStatus::Truncated)
        why = "container: " + why;
    if (!why.empty()) {
        error = why;
        return false;
    }
    AnnexFormat f = CurrentAnnexFormat();
    f.loading = true;
    if (format)
        *format = f;

    const std::uint32_t countryVersion = r.u32();
    if (!r.ok()) {
        error = "container: no country file version";
        return false;
    }
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        const auto which = static_cast<AnnexFileIndex>(i);
        // Taken before the list is read, so the offset points at its count, where
        // AnnexContainerSource starts a later read.
        if (listOffsets)
            (*listOffsets)[i] = r.Pos();
        std::string why;
        const bool ok = which == AnnexFileIndex::Country ? CountryAnnex.ReadList(r, AnnexFormat{}, &why)
                                                         : ReadAnnexList(which, r, f, &why);
        if (!ok) {
            error = std::string("container: ") + kAnnexFileNames[i] + " list: " + why;
            return false;
        }
        if (which == AnnexFileIndex::Plane && LoadExternalPlaneModelsHook)
            LoadExternalPlaneModelsHook();
        if (which == AnnexFileIndex::Weapon && LoadExternalWeaponModelsHook)
            LoadExternalWeaponModelsHook();
    }
    // Stored only after the last list was read, so a damaged payload leaves the earlier number in
    // place, although the lists read up to then stay filled.
    CountryFileVersion = countryVersion;
    // 13 bytes of content padded with 3 zeros to 16 pass quietly; 8 or more bytes left over, or a
    // non-zero one among them, are logged but do not fail the load.
    if (r.Left() > kMaxPadding || !AllZero(payload.substr(r.Pos())))
        LogAnnexProgress("container: " + std::to_string(r.Left()) + " bytes after the last list");
    for (const std::string& problem : CheckAnnexReferences())
        LogAnnexProgress(problem);
    return true;
}

void WriteContainerPayload(ByteWriter& w, std::array<std::size_t, kAnnexFileCount>* listOffsets)
{
    // Mirrors the order in ReadContainerPayload; a change to one needs the same change in the
    // other.
    WriteAnnexHeader(w);
    w.u32(CountryFileVersion);
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        if (listOffsets)
            (*listOffsets)[i] = w.Size();
        WriteAnnexList(static_cast<AnnexFileIndex>(i), w);
    }
}

void UseSavedAnnexPayload(std::string payload, const std::array<std::size_t, kAnnexFileCount>& listOffsets)
{
    AnnexFormat format;
    // The format is built from the current constants, not from the database first loaded, so the
    // payload must have been written in that format.
    format.annexVersion = kCurrentAnnexVersion;
    format.version = kCurrentDatabaseFormatVersion;
    format.loading = true;
    ProgramDiskAnnex().Clear();
    g_source = std::make_unique<AnnexContainerSource>(std::move(payload), listOffsets, format);
}

void EmptyAllAnnexes()
{
    CountryAnnex.RemoveAll();
    // Each list pointer in load order; a list not created yet has nothing to empty.
    auto empty = [](auto* list) {
        if (list)
            list->RemoveAll();
    };
    empty(AirFacilityAnnex);
    empty(CommAnnex);
    empty(FacilityAnnex);
    empty(FuelAnnex);
    empty(InstallationAnnex);
    empty(LoadoutAnnex);
    empty(MountAnnex);
    empty(MagazineAnnex);
    empty(PlaneAnnex);
    empty(PropulsionAnnex);
    empty(SensorAnnex);
    empty(ShipAnnex);
    empty(SubAnnex);
    empty(WeaponAnnex);
    empty(WeaponRecAnnex);
    empty(WarheadAnnex);
}

AnnexSecureFile& GetAnnexSecureFile(const std::string& annexDir)
{
    const std::string path = plat::ResolveCaseInsensitive(annexDir + AnnexSecureFile::kFileName);
    std::string key = AnnexCipherKey();
    // The object is reused while path and key are both unchanged. Otherwise it is replaced and the
    // old one destroyed, so a reference returned earlier must not be kept across such a call.
    if (!g_container || g_container->Path() != path || key != g_containerKey) {
        g_container = std::make_unique<AnnexSecureFile>(path, AnnexSecureFile::kDefaultIdentification, key);
        g_containerKey = std::move(key);
        LogAnnexProgress(path);
    }
    return *g_container;
}

AnnexSecureFile& GetAnnexSecureFile() { return GetAnnexSecureFile(AnnexDir()); }

bool LoadAllAnnexesSecure(AnnexLoaderBuild build, std::string* error)
{
    return LoadAllAnnexesSecure(AnnexDir(), build, error);
}

bool AnnexDatabaseLocked() { return g_databaseLocked; }

AnnexDatabaseSource* AnnexSourceInUse() { return g_source.get(); }

bool LoadAllAnnexesSecure(const std::string& annexDir, AnnexLoaderBuild build, std::string* error)
{
    CreateAllAnnexes();
    DatabaseSignature& signature = ProgramDatabaseSignature();
    signature.SetFolder(annexDir);
    AnnexSecureFile& container = GetAnnexSecureFile(annexDir);
    // Dropped first, so a failed load leaves AnnexSourceInUse null and not pointing at the earlier
    // database.
    g_source.reset();
    // One editor per database: a second one loads but may not save.
    if (build == AnnexLoaderBuild::Editor && TakeDatabaseEditLockHook)
        TakeDatabaseEditLockHook(annexDir);
    // Records read on demand from an earlier database must not mix with the new one.
    ProgramDiskAnnex().Clear();

    // The steps capture this and other locals by reference, so they are valid only during this
    // call.
    std::unique_ptr<AnnexDatabaseSource> source;
    AnnexLoadSteps steps;
    steps.loadPlainFiles = [&] {
        AnnexLoadResult result;
        bool ok = LoadAllAnnexes(annexDir, &result);
        // The editor skips this second check and below gets a source without a signature, so files
        // it has changed can still be read on demand.
        if (ok && build != AnnexLoaderBuild::Editor && signature.VerifiedSource() == SignedSource::PlainFiles)
            ok = DatFilesStillMatch(signature);
        if (ok)
            source = std::make_unique<AnnexFileSource>(
                annexDir, build == AnnexLoaderBuild::Editor ? nullptr : &signature);
        else
            LogAnnexProgress(!result.missingFile.empty() ? result.missingFile + " missing"
                                                         : result.failedFile + ": " + result.error);
        return ok;
    };
    steps.emptyLists = [] { EmptyAllAnnexes(); };
    steps.readContainerPayload = [&](std::string_view payload, std::string& why) {
        // The view's bytes are copied because the source needs them after this step ends; the
        // offsets count from the start of the copy.
        std::string bytes(payload);
        std::array<std::size_t, kAnnexFileCount> offsets{};
        AnnexFormat format;
        if (!ReadContainerPayload(bytes, why, &offsets, &format))
            return false;
        source = std::make_unique<AnnexContainerSource>(std::move(bytes), offsets, format);
        return true;
    };
    steps.postProcess = [build] {
        // A server build passes false for both arguments, the other builds true.
        const bool full = build != AnnexLoaderBuild::Server;
        PostProcessAnnexes(full, full);
    };
    steps.setDatabaseLockState = [](bool locked) {
        g_databaseLocked = locked;
        if (SetMenuBarDatabaseStateHook)
            SetMenuBarDatabaseStateHook(locked);
    };
    steps.log = [](const std::string& text) { LogLine(text); };

    std::string why;
    // Raised just around the load and lowered before the outcome is handled, so the flag is down
    // on the failure returns as well.
    AnnexesLoading = true;
    const SecureLoadResult result =
        RunSecureAnnexLoad(steps, signature, container, build, plat::ResolveCaseInsensitive(annexDir + "password"), why);
    AnnexesLoading = false;
    LogLine("LoadAllAnnexesSecure complete.");
    if (error)
        *error = why;
    // Only a mismatch is raised as fatal; other failures are logged. The function returns false in
    // both cases, so callers must test the result.
    if (result == SecureLoadResult::SignatureMismatch) {
        if (AnnexFatalErrorHook)
            AnnexFatalErrorHook(why);
        else
            ReportFatalError(why);
        return false;
    }
    if (result != SecureLoadResult::Loaded) {
        LogAnnexProgress(why);
        return false;
    }
    g_source = std::move(source);
    return true;
}

#include "editor/database/SaveAnnexes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <string_view>
#include <vector>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSecureFile.h"
#include "annex/AnnexSettings.h"
#include "annex/DatabaseSignature.h"
#include "annex/FileReplace.h"
#include "common/ByteWriter.h"
#include "editor/database/DatabaseEditLock.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"

namespace {

// What a record of each list is called in a refusal, in load order.
constexpr std::array<const char*, kAnnexFileCount> kRecordKindNames = {
    "country", "air facility", "comm",   "facility", "fuel storage", "installation",  "loadout", "mount", "magazine",
    "plane",   "propulsion",   "sensor", "ship",     "sub",          "weapon", "weapon record", "warhead",
};

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string WriteErrorText(const std::string& name) { return "Error writing to " + Upper(name); }

// The file as the folder holds it (any letter case), else the name as written.
std::string PathIn(const std::string& folder, const std::string& name)
{
    return plat::ResolveCaseInsensitive(folder + name);
}

template <class T>
std::string FirstRefused(const AnnexList<T>* list, const char* kind)
{
    std::string found;
    if (!list)
        return found;
    list->ForEach([&](const T& rec) {
        if (!found.empty())
            return;
        if (const char* bad = rec.Check())
            found = std::string(kind) + " " + std::to_string(rec.id) + ": " + bad;
    });
    return found;
}

// The payload and where each list starts in it. The writer is kept from save to save: cleared,
// it keeps its memory, so a save does not grow a new buffer of the whole database step by step.
struct ContainerPayload {
    ByteWriter& bytes;
    std::array<std::size_t, kAnnexFileCount> offsets{};
};

ByteWriter& PayloadScratch()
{
    static ByteWriter writer;
    writer.Clear();
    return writer;
}

// A list file is the payload's annex header (before the country word) and the list's own bytes;
// "country.dat" is the country word and the country list, which follow each other in the payload.
// Cut from the payload, so every list is written once per save.
std::array<std::string_view, 2> DatFilePieces(const ContainerPayload& payload, std::size_t index)
{
    const std::string_view data = payload.bytes.Data();
    const std::size_t listEnd = index + 1 < kAnnexFileCount ? payload.offsets[index + 1] : data.size();
    const std::size_t countryWord = payload.offsets[0] - 4;
    if (index == 0)
        return {data.substr(countryWord, listEnd - countryWord), std::string_view{}};
    return {data.substr(0, countryWord), data.substr(payload.offsets[index], listEnd - payload.offsets[index])};
}

// Stages the seventeen list files; false with the failing file's message in `error`.
bool StageDatFiles(StagedFileSet& set, const std::string& folder, const ContainerPayload& payload, std::string& error,
                   std::string& detail)
{
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        const auto [head, list] = DatFilePieces(payload, i);
        if (!set.Stage(PathIn(folder, kAnnexFileNames[i]), {head, list}, &detail)) {
            error = WriteErrorText(kAnnexFileNames[i]);
            return false;
        }
    }
    return true;
}

// A rename that failed (every file then has its old contents again) names its file.
std::string CommitErrorText(const StagedFileSet& set)
{
    const std::string& path = set.FailedPath();
    if (path.empty())
        return kEncryptedSaveErrorText;
    return WriteErrorText(path.substr(path.find_last_of('/') + 1));
}

SaveAnnexesResult Refuse(SaveAnnexesResult r, std::string text)
{
    r.error = std::move(text);
    ReportNonfatalError(r.error);
    return r;
}

SaveAnnexesResult Save()
{
    SaveAnnexesResult result;
    const std::string folder = AnnexDir();
    if (!RequireDatabaseEditLock(folder)) {
        result.error = ProgramDatabaseEditLock().Message();
        return result;  // already reported
    }
    AnnexSecureFile& container = GetAnnexSecureFile(folder);
    if (container.IsLocked())
        return Refuse(result, "Database save refused: the database is locked; unlock it with its edit password first");
    if (std::string bad = FirstRefusedRecord(); !bad.empty())
        return Refuse(result, "Database save refused: " + bad);
    // A rename would replace a read-only container without asking: the mode bits say whether its
    // owner meant it to be written (access() answers yes to root whatever the bits).
    const std::string containerPath = PathIn(folder, AnnexSecureFile::kFileName);
    struct stat st {};
    if (::stat(containerPath.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
        return Refuse(result, "Database save refused: " + containerPath + " is read-only");

    PostGameMessage(kWritingEncodedDatabaseText);

    ContainerPayload payload{PayloadScratch()};
    WriteContainerPayload(payload.bytes, &payload.offsets);
    if (!payload.bytes.ok())
        return Refuse(result, WriteErrorText(AnnexSecureFile::kFileName));

    // The lists first: the disk writes them back while the container is enciphered. The signature
    // goes with the files it vouches for, so no moment has a new container under an old signature.
    StagedFileSet set;
    std::string detail, error;
    if (!StageDatFiles(set, folder, payload, error, detail))
        return Refuse(result, error);
    static std::vector<std::uint8_t> image;  // kept from save to save, as the payload's writer
    if (!container.BuildFileImage(payload.bytes.Data(), image))
        return Refuse(result, WriteErrorText(AnnexSecureFile::kFileName));
    if (!set.Stage(containerPath, image.data(), image.size(), &detail))
        return Refuse(result, WriteErrorText(AnnexSecureFile::kFileName));
    // The pass phrase goes with the container as its protected form, readable by the owner alone.
    const std::string line = container.PassPhrase().IsNone() ? std::string{} : container.PassPhrase().GetText() + "\n";
    if (!set.Stage(PathIn(folder, kPassPhraseFileName), line.data(), line.size(), &detail, 0600))
        return Refuse(result, WriteErrorText(kPassPhraseFileName));
    DatabaseSignature& signature = ProgramDatabaseSignature();
    signature.SetFolder(folder);
    const std::string signatureBytes =
        DatabaseSignature::BytesForContainer(DatabaseSignature::Compute(image.data(), image.size()));
    if (!set.Stage(signature.PathOf(DatabaseSignature::kFileName), signatureBytes.data(), signatureBytes.size(),
                   &detail))
        return Refuse(result, WriteErrorText(DatabaseSignature::kFileName));
    if (!set.Commit(&detail))
        return Refuse(result, CommitErrorText(set));
    InvalidateDatabaseSignature();
    UseSavedAnnexPayload(payload.bytes.Data(), payload.offsets);

    result.checks = RunSanityChecks();
    result.saved = true;
    PostGameMessage(kEncodedDatabaseWrittenText);
    return result;
}

}  // namespace

std::string FirstRefusedRecord()
{
    std::string bad = FirstRefused(&CountryAnnex, kRecordKindNames[0]);
    const auto next = [&](const auto* list, std::size_t index) {
        if (bad.empty())
            bad = FirstRefused(list, kRecordKindNames[index]);
    };
    next(AirFacilityAnnex, 1);
    next(CommAnnex, 2);
    next(FacilityAnnex, 3);
    next(FuelAnnex, 4);
    next(InstallationAnnex, 5);
    next(LoadoutAnnex, 6);
    next(MountAnnex, 7);
    next(MagazineAnnex, 8);
    next(PlaneAnnex, 9);
    next(PropulsionAnnex, 10);
    next(SensorAnnex, 11);
    next(ShipAnnex, 12);
    next(SubAnnex, 13);
    next(WeaponAnnex, 14);
    next(WeaponRecAnnex, 15);
    next(WarheadAnnex, 16);
    return bad;
}

SaveAnnexesResult SaveAnnexesReport()
{
    try {
        return Save();
    } catch (const std::exception&) {
        SaveAnnexesResult r;
        return Refuse(r, kEncryptedSaveErrorText);
    }
}

bool SaveAnnexes() { return SaveAnnexesReport().saved; }

bool WriteAnnexDatFiles()
{
    const std::string folder = AnnexDir();
    if (!RequireDatabaseEditLock(folder))
        return false;
    ContainerPayload payload{PayloadScratch()};
    WriteContainerPayload(payload.bytes, &payload.offsets);
    StagedFileSet set;
    std::string error, detail;
    if (!payload.bytes.ok()) {
        ReportNonfatalError(kEncryptedSaveErrorText);
        return false;
    }
    if (!StageDatFiles(set, folder, payload, error, detail) || !set.Commit(&detail)) {
        ReportNonfatalError(error.empty() ? CommitErrorText(set) : error);
        return false;
    }
    InvalidateDatabaseSignature();
    return true;
}

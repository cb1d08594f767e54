// The enciphered container "annex.vkb" (byte 0 even): header, pass-phrase block, strings and the
// deciphered payload; and the payload alone (byte 0 odd), as the container gives it to the loader.
#include <sstream>

#include "FuzzAnnex.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/PassPhraseProtection.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/SaveAnnexes.h"
#include "common/ByteWriter.h"

namespace {

void ReadPayload(std::string_view payload)
{
    annexdata::ResetAnnexes();
    std::string error;
    ReadContainerPayload(payload, error);
    annexdata::ResetAnnexes();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string& folder = FuzzAnnexFolder();
    if (size == 0) return 0;
    const std::string_view rest = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1) {
        ReadPayload(rest);
        return 0;
    }
    const std::string path = folder + AnnexSecureFile::kFileName;
    annexdata::WriteBytes(path, std::string(rest));
    AnnexSecureFile container(path);
    std::ostringstream payload;
    bool ok = false;
    container.Open(payload, ok);
    if (ok) ReadPayload(payload.str());
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // The containers SAVE ANNEXES writes, without and with an edit pass phrase.
    const std::string& folder = FuzzAnnexFolder();
    const std::string path = folder + AnnexSecureFile::kFileName;
    std::vector<FuzzSeed> seeds{{"container", std::string(1, '\0') + annexdata::ReadBytes(path)}};
    annexdata::FillFixtureAnnexes();
    ByteWriter w;
    WriteContainerPayload(w);
    seeds.push_back({"payload", std::string(1, '\1') + w.Data()});
    GetAnnexSecureFile(folder).AddString("made by the fuzz seeds");
    SetDatabasePassword("sesame");
    SaveAnnexes();
    seeds.push_back({"container-locked", std::string(1, '\0') + annexdata::ReadBytes(path)});
    annexdata::ResetAnnexes();
    return seeds;
}

// The enciphered container "annex.vkb" (byte 0 even): header, pass-phrase block, strings and the
// deciphered payload; and the payload alone (byte 0 odd), as the container gives it to the loader.
#include <sstream>

#include "FuzzAnnex.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/PassPhraseProtection.h"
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
    const std::string& folder = FuzzAnnexFolder();
    annexdata::FillFixtureAnnexes();
    ByteWriter w;
    WriteContainerPayload(w);
    annexdata::ResetAnnexes();
    std::vector<FuzzSeed> seeds{{"payload", std::string(1, '\1') + w.Data()}};
    const std::string path = folder + AnnexSecureFile::kFileName;
    for (const bool locked : {false, true}) {
        AnnexSecureFile container(path);
        if (locked) container.SetPassPhrase(PassPhraseProtection::Protect("sesame", 16));
        container.AddString("made by the fuzz seeds");
        std::istringstream payload(w.Data());
        container.Save(payload);
        seeds.push_back({locked ? "container-locked" : "container", std::string(1, '\0') + annexdata::ReadBytes(path)});
    }
    return seeds;
}

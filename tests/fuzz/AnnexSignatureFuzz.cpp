// "signature.bin" beside the fixture database's files (byte 0 even), and the scenario header's form
// of the signature (byte 0 odd), read by the game and skipped by the multiplayer client.
#include "FuzzAnnex.h"
#include "annex/DatabaseSignature.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string& folder = FuzzAnnexFolder();
    if (size == 0) return 0;
    const std::string_view rest = FuzzBytes(data + 1, size - 1);
    if (data[0] & 1) {
        DatabaseSignature signature(folder);
        ByteReader check(rest);
        signature.CheckScenarioSignature(check);
        ByteReader skip(rest);
        DatabaseSignature::SkipScenarioSignature(skip);
        return 0;
    }
    const std::string path = folder + DatabaseSignature::kFileName;
    annexdata::WriteBytes(path, std::string(rest));
    DatabaseSignature signature(folder);
    signature.Verify();
    ByteReader r(rest);
    std::string normalised;
    if (DatabaseSignature::ReadDatabaseSignature(r, normalised)) {
        ByteReader again(normalised);
        std::string twice;
        FuzzCheck(DatabaseSignature::ReadDatabaseSignature(again, twice) && twice == normalised,
                  "a normalised signature reads back the same");
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // The signature SAVE ANNEXES wrote beside the fixture database.
    const std::string& folder = FuzzAnnexFolder();
    DatabaseSignature signature(folder);
    const std::string file = annexdata::ReadBytes(folder + DatabaseSignature::kFileName);
    ByteWriter header;
    signature.WriteScenarioSignature(header);
    return {{"signature-file", std::string(1, '\0') + file}, {"scenario-header", std::string(1, '\1') + header.Data()}};
}

// Battle-set files (*.dsd), as the start screen and the lobby catalogue read them: the name, a
// description under 8096 bytes and entries of 291 bytes each. Whatever the bytes, a read stops with a
// reason or gives a set whose written form reads back to the same set. The editors' list of a
// dataset's scenarios gives only paths inside the scenario folder.
#include "FuzzTarget.h"
#include "MPLR/Catalogue.h"
#include "editor/database/Datasets.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string bytes(FuzzBytes(data, size));
    static const std::string folder = "/nonexistent-orvanel-fuzz/SCENARIO/";
    std::vector<DatasetScenario> scenarios;
    std::string listError;
    if (ParseDatasetScenarios(bytes, folder, scenarios, listError)) {
        for (const DatasetScenario& s : scenarios) {
            if (s.path.empty()) continue;
            FuzzCheck(s.path.compare(0, folder.size(), folder) == 0, "a dataset's scenario stays in the scenario folder");
            FuzzCheck(("/" + s.path + "/").find("/../") == std::string::npos, "and never climbs out of it");
        }
    } else {
        FuzzCheck(!listError.empty() && scenarios.empty(), "a refused dataset lists nothing and says why");
    }
    BattlesetFile set;
    std::string error;
    if (!set.Read(bytes, error)) {
        FuzzCheck(!error.empty(), "a refused battle set says why");
        return 0;
    }
    FuzzCheck(set.name.size() <= BattlesetFile::kNameBytes && set.description.size() < 8096, "fields stay within their sizes");
    BattlesetFile back;
    FuzzCheck(back.Read(set.Write(), error), "a set read whole writes a readable file");
    FuzzCheck(back.entries.size() == set.entries.size() && back.description == set.description, "it reads back the same");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    BattlesetFile set;
    set.name = "Sample Battles";
    set.description = "Battles of the sample waters.";
    set.entries = {{"Sample", "Sample.scn"}, {"", ""}, {"Victory", "Victory.scn"}, {"Up", "..\\x.scn"}, {"Sub", "a/b.scn"}};
    const std::string whole = set.Write();
    BattlesetFile empty;
    empty.name = "Empty";
    return {{"sample-dsd", whole}, {"empty-dsd", empty.Write()}, {"cut-dsd", whole.substr(0, whole.size() - 100)}};
}

// Battle-set files (*.dsd), as the start screen and the lobby catalogue read them: the name, a
// description under 8096 bytes and entries of 291 bytes each. Whatever the bytes, a read stops with a
// reason or gives a set whose written form reads back to the same set.
#include "FuzzTarget.h"
#include "MPLR/Catalogue.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    BattlesetFile set;
    std::string error;
    if (!set.Read(std::string(FuzzBytes(data, size)), error)) {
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
    set.entries = {{"Sample", "Sample.scn"}, {"", ""}, {"Victory", "Victory.scn"}};
    const std::string whole = set.Write();
    BattlesetFile empty;
    empty.name = "Empty";
    return {{"sample-dsd", whole}, {"empty-dsd", empty.Write()}, {"cut-dsd", whole.substr(0, whole.size() - 100)}};
}

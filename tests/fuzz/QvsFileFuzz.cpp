// A ".QVS" file of the property-set folder, read through LoadPropertySet as the game loads sets.
// Sets it names that are not in the folder fail to load; the file may name itself.
#include "FuzzTarget.h"
#include "common/DiagnosticHandlers.h"
#include "common/PropertySet.h"
#include "common/PropertySetManager.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    static const bool ready = [] {
        SetErrorHandler([](const std::string&) {});
        SetBaseDirectory(FuzzFolder() + "/");
        return true;
    }();
    (void)ready;
    FuzzWriteFile("Fuzzed.QVS", FuzzBytes(data, size));
    SmartPointer<PropertySet> set;
    LoadPropertySet("Fuzzed", set, true);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    SetErrorHandler([](const std::string&) {});
    SetBaseDirectory(FuzzFolder() + "/");
    auto parent = AdoptSmart<PropertySet>(new PropertySet);
    parent->SetName("Fuzzed");
    parent->SetInteger("fuzz.speed", 30);
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetName("Fuzz.Child");
    set->SetParent(parent);
    set->SetInteger("fuzz.count", -1);
    set->SetReal("fuzz.range", 0.125);
    set->SetString("fuzz.text", "words ; kept");
    set->SetPropertySet("fuzz.ref", parent);
    set->DeclareProperty("fuzz.marker");
    std::vector<FuzzSeed> seeds;
    for (auto* s : {set.Get(), parent.Get()}) {
        const std::string path = FuzzFolder() + "/seed.qvs";
        s->WriteText(path);
        const std::string bytes = FuzzReadFile(path);
        seeds.push_back({s->GetName(), bytes});
    }
    return seeds;
}

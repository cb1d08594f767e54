// The property set's stream form (name, path, parent name, items): read, then written and read again.
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/DiagnosticHandlers.h"
#include "common/PropertySet.h"

// Input that ReadBinary refuses, or a set that WriteBinary refuses, ends the run without a
// finding. After that the first written form, not the input, is the reference: a fresh set must
// read it and write the same bytes again. The seeds are one set with several kinds of item and one
// left as constructed.
ORVANEL_FUZZ_TARGET(data, size)
{
    // The comma expression lets a static initialiser install the empty handler once, on the first
    // input.
    static const bool quiet = (SetErrorHandler([](const std::string&) {}), true);
    (void)quiet;
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    ByteReader r(FuzzBytes(data, size));
    if (!set->ReadBinary(r)) return 0;
    ByteWriter once;
    if (!set->WriteBinary(once)) return 0;
    auto again = AdoptSmart<PropertySet>(new PropertySet);
    ByteReader back(once.Data());
    FuzzCheck(again->ReadBinary(back), "a written set reads back");
    ByteWriter twice;
    again->WriteBinary(twice);
    FuzzCheck(twice.Data() == once.Data(), "a set read back writes the same bytes");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->SetName("Fuzz.Set");
    set->SetInteger("fuzz.count", -12);
    set->SetReal("fuzz.range", 2.5);
    set->SetString("fuzz.text", "two words");
    set->DeclareProperty("fuzz.marker");
    set->SetPropertySet("fuzz.ref", SmartPointer<PropertySet>());
    ByteWriter full;
    set->WriteBinary(full);
    auto empty = AdoptSmart<PropertySet>(new PropertySet);
    ByteWriter none;
    empty->WriteBinary(none);
    return {{"items", full.Data()}, {"empty", none.Data()}};
}

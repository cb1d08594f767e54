// The component registry file: looked up, then a class registered into it and looked up again.
#include <cstdlib>

#include "FuzzTarget.h"
#include "platform/ComRegistry.h"
#include "platform/Guid.h"

namespace {

// Parsed once and kept. The result is dereferenced unchecked, so the literal has to remain a
// well-formed GUID.
const plat::CLSID& Known()
{
    static const plat::CLSID id = *plat::GuidFromString("{307B6E01-EDF5-11DB-9EDF-001676B09DDB}");
    return id;
}
const plat::CLSID& Added()
{
    static const plat::CLSID id = *plat::GuidFromString("{6A1F0C2E-93B4-4D5A-8E21-0F3C5B7D9A11}");
    return id;
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string path = FuzzWriteFile("com-registry", FuzzBytes(data, size));
    ::setenv("ORVANEL_COM_REGISTRY", path.c_str(), 1);
    // The answer is dropped, since the file may hold anything; the lookup only has to get through
    // it.
    plat::ComRegistry::Lookup(Known());
    // A refused registration is accepted as an outcome. Only a reported success obliges the next
    // lookup to give back the same path.
    if (plat::ComRegistry::Register(Added(), "/usr/lib/orvanel/added.so") == plat::S_OK) {
        const auto found = plat::ComRegistry::Lookup(Added());
        FuzzCheck(found && *found == "/usr/lib/orvanel/added.so", "a registered class is found");
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::string path = FuzzFolder() + "/com-registry";
    ::setenv("ORVANEL_COM_REGISTRY", path.c_str(), 1);
    plat::ComRegistry::Register(Known(), "/opt/orvanel/lib/libsensors.so");
    plat::ComRegistry::Register(Added(), "/opt/orvanel/lib/libweapons.so");
    const std::string bytes = FuzzReadFile(path);
    // The second seed keeps just the first line, newline included, behind a comment and a blank
    // line. With no newline, npos + 1 wraps to 0 and nothing is kept.
    return {{"two-classes", bytes}, {"comments", "# made by hand\n\n" + bytes.substr(0, bytes.find('\n') + 1)}};
}

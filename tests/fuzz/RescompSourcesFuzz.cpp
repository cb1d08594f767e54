// The resource compiler's manifests: any text is parsed into entries or refused with a named line.
#include "FuzzTarget.h"
#include "tools/rescomp/ResFile.h"
#include "tools/rescomp/ResourceCompiler.h"

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string text(FuzzBytes(data, size));
    rescomp::CompiledSet set;
    std::string fault;
    // Pixel maps are looked up in a folder that does not exist: their lines fail, named.
    if (rescomp::ParseManifest("fuzz.rsm", text, "/nonexistent/", set, fault)) {
        for (const rescomp::ResSource& f : set.resFiles) {
            const std::vector<std::string> entries = rescomp::EntryList(f);
            FuzzCheck(entries.size() <= 0xFFFF, "indexes stay below 0xFFFF");
            FuzzCheck(rescomp::ResFileBytes(f.fileId, entries).size() >= 10, "a file has its table");
        }
    } else {
        FuzzCheck(fault.rfind("fuzz.rsm:", 0) == 0, "a fault names the manifest and line");
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"texts.rsm", "# texts\nfile 0x7B TEXT.RES\n0x67 text \"Main Map\"\n2 text \"tab\\there \\x41\"\n"},
        {"kinds.rsm", "file 1 P.RES\n8 palette\n3 tone 440 20 880\n4 hex 00 ff\n5 pcx drawn pause 0 16 8\n"},
        {"loose.rsm", "animation ANIM a.flc burst 8 8 2 10\nwave INTRO q.wav 330 10\n"},
        {"faults.rsm", "file 5 A.RES\n0 text \"a\"\n0 text \"b\"\n"},
    };
}

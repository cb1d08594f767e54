// The help compiler: any source compiles into entries that read back through the game's loader
// unchanged, or is refused with its line named.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "FuzzTarget.h"
#include "common/IniFile.h"
#include "common/ResourceLoader.h"
#include "tools/rescomp/HelpCompiler.h"
#include "tools/rescomp/ResFile.h"

// Compiles arbitrary source text and holds the compiler to one of two outcomes: a refusal whose
// message starts with the source name, or a set of entries that the game's loader returns byte for
// byte. Accepted entries are packed into a resource file in a per-process folder, loaded one at a
// time by id and compared, and the loader is shut down before the next input.
ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string source(FuzzBytes(data, size));
    std::vector<std::string> entries;
    std::string fault;
    // Names under eight characters succeed with the name itself as content and longer ones fail,
    // so both outcomes of an attachment can be reached.
    const auto reader = [](const std::string& name, std::string& bytes) {
        bytes = name;
        return name.size() < 8;
    };
    if (!rescomp::CompileHypertext("fuzz", source, 0x88, reader, entries, fault)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test against the name given to the compiler.
        FuzzCheck(fault.rfind("fuzz:", 0) == 0, "a fault names the source and line");
        return 0;
    }
    FuzzCheck(entries.size() >= 10, "a book has its nine fixed entries and a topic");
    static const std::string folder = [] {
        const std::string f = (std::filesystem::temp_directory_path() / ("orvanel_fuzz_help_" + std::to_string(::getpid()))).string() + "/";
        std::filesystem::create_directories(f);
        std::ofstream(f + "book.ini") << "[Orvanel3]\nResDirCount=1\nResDir1=" << f << "\n";
        return f;
    }();
    std::ofstream(folder + "BOOK.RES", std::ios::binary | std::ios::trunc) << rescomp::ResFileBytes(0x88, entries);
    IniFile ini(folder + "book.ini");
    if (ResourceLoader::Initialize(ini, "Orvanel3", folder, "") == ResourceLoader::kUsable) {
        for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
            // The id holds the file id 0x88 above the low 16 bits and the entry's index in them:
            // entry 5 is 0x880005.
            const std::string* back = ResourceLoader::LoadBytes(0x880000 + static_cast<std::uint32_t>(i));
            // An empty entry is expected to load as null, so null is a failure only where the
            // entry has bytes.
            FuzzCheck(entries[i].empty() ? back == nullptr : back && *back == entries[i], "every entry reads back");
            // Freed after the comparison, which still reads the loaded bytes.
            if (back) ResourceLoader::Free(0x880000 + static_cast<std::uint32_t>(i));
        }
    }
    ResourceLoader::Shutdown();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {
        {"two-topics.txt", "@A@@@ A and B\n@B@@@B text"},
        {"keywords.txt", "intro\n@Sea@@Sea Power@Naval@@Sea Power here\n@Air@pic@@Air and Sea\n"},
        {"long-word.txt", "@K@@@" + std::string(100, 'x') + " K end"},
    };
}

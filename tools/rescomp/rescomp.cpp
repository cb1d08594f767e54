// rescomp --sources <folder> --out <folder>: compiles the game's resources (see ResourceCompiler.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/rescomp/ResourceCompiler.h"

int main(int argc, char** argv)
{
    std::string sources, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sources") == 0) sources = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    }
    if (sources.empty() || out.empty()) {
        std::fprintf(stderr, "usage: rescomp --sources <folder> --out <folder>\n");
        return 2;
    }
    std::string fault;
    if (!rescomp::Compile(sources, out, fault)) {
        std::fprintf(stderr, "rescomp: %s\n", fault.c_str());
        return 1;
    }
    return 0;
}

#pragma once
// What every fuzz target file provides: LLVMFuzzerTestOneInput, fed the bytes through the same entry
// point a file or peer reaches, and FuzzSeeds, the target's starting inputs made by the project's own
// writers. A target checks nothing beyond "no crash, no sanitizer report, no unbounded allocation",
// unless a round trip is cheap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FuzzSeed {
    std::string name;   ///< file name in the corpus folder
    std::string bytes;
};

/// Defined by each target file.
std::vector<FuzzSeed> FuzzSeeds();

#define ORVANEL_FUZZ_TARGET(data, size) \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)

inline std::string_view FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// A folder of this process for targets whose reader takes a path; made on first use, emptied at exit.
const std::string& FuzzFolder();
/// Writes the bytes to FuzzFolder()/name and returns the path.
std::string FuzzWriteFile(const std::string& name, std::string_view bytes);

/// Fails the run (a finding) when a round trip does not give back what was read.
void FuzzCheck(bool condition, const char* what);
/// The whole content of a file (empty when missing): seeds written through a writer that takes a path.
std::string FuzzReadFile(const std::string& path);

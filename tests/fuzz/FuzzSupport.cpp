/*
 * Gives the fuzz targets one temporary folder per process, whole-file writes into it by name,
 * whole-file reads by full path, and the check that aborts the run.
 */
#include "FuzzTarget.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct Folder {
    std::string path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanel_fuzz_XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the folder's real name only once the
        // call succeeds.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& FuzzFolder()
{
    static Folder folder;
    return folder.path;
}

std::string FuzzWriteFile(const std::string& name, std::string_view bytes)
{
    const std::string file = FuzzFolder() + "/" + name;
    // The unnamed stream closes when this statement ends, so the file is complete before its path
    // is returned.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

void FuzzCheck(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

std::string FuzzReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

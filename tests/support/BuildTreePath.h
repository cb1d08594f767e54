#pragma once
// Files of the build and source trees that test programs, benchmarks and the sample writers name. CMake
// gives each by its path relative to the programs' folder (orvanel_build_paths), made whole here from the
// running program's own path: no object holds the folder of its clone, so the compiler cache serves a
// build of the same sources in any other folder. CMake includes this header into the targets it gives
// such names to.
#include <unistd.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

/// `relative` (to the folder of the running program) as an absolute path; the text lives until the
/// process ends.
inline const char* BuildTreePath(const char* relative)
{
    static const std::filesystem::path programs = [] {
        char exe[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        return std::filesystem::path(n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string()).parent_path();
    }();
    static std::mutex lock;
    static std::deque<std::string> made;  // a deque keeps its elements in place, so the texts stay put
    const std::string path = (programs / relative).lexically_normal().string();
    std::lock_guard<std::mutex> hold(lock);
    for (const std::string& known : made)
        if (known == path) return known.c_str();
    return made.emplace_back(path).c_str();
}

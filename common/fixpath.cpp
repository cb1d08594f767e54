/*
 * Turns a configured folder into a path ready for file names, creating missing folders on the way,
 * and finds unused numbered file names. FixPath expands a leading dot through ExpandDotPath, makes
 * sure of a closing separator, then walks a drive or Linux absolute path piece by piece from its
 * root. Other paths only get their separators normalized.
 */
#include "common/fixpath.h"

#include "common/DiagnosticHandlers.h"
#include "platform/Paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool ExistsAnyCase(const std::string& path)
{
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // existing name.
    struct stat st {};
    return ::lstat(plat::ToNativePath(path).c_str(), &st) == 0;
}

[[noreturn]] void ReportPathError(const std::string& path, const std::string& problem)
{
    ReportFatalError("Error Checking Path " + path + ", " + problem);
}

}  // namespace

bool ExpandDotPath(std::string& path, const std::string& baseFolder)
{
    // Both characters must match, so "..\data" and ".data" pass through unchanged.
    if (path.size() < 2 || path[0] != '.' || !IsSeparator(path[1])) return true;
    std::string expanded = baseFolder + path.substr(2);
    if (expanded.size() > kMaxPathLength) return false;
    path = std::move(expanded);
    return true;
}

bool FixPath(std::string& path, const std::string& baseFolder)
{
    if (!ExpandDotPath(path, baseFolder)) ReportPathError(path, "path too long");
    if (path.empty()) return true;
    if (!IsSeparator(path.back())) {
        // Without room for the separator, file names appended later would run into the last folder name.
        if (path.size() >= kMaxPathLength) ReportPathError(path, "path too long");
        const bool linuxStyle = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
        path += linuxStyle ? '/' : '\\';
    }

    const bool linuxAbsolute = path[0] == '/';
    const bool drive = plat::HasDriveLetter(path);
    if (!drive && !linuxAbsolute) {
        path = plat::NormalizeSeparators(path);
        return true;
    }

    std::string current;  // the folder reached so far, native, ending with '/'
    std::size_t pos = 0;
    if (drive) {
        const char letter = path[0];
        const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        std::error_code ec;
        current = isLetter ? plat::DriveRoot(letter) : std::string();
        if (current.empty() || !fs::is_directory(current, ec)) ReportPathError(path, "invalid drive specification");
        pos = 2;
    } else {
        current = "/";
    }
    // The separator is optional here: "C:data" is walked from the drive's root just like
    // "C:\data".
    if (pos < path.size() && IsSeparator(path[pos])) ++pos;
    const std::size_t rootLength = current.size();

    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string piece = path.substr(pos, end - pos);
        const std::size_t next = end < path.size() ? end + 1 : end;
        if (piece.empty() || piece == ".") {
            // "a\\b" and "a\.\b" stay in the same folder
        } else if (piece == "..") {
            // Searching from size - 2 skips the closing '/': "/a/b/" has size 5, the search from 3
            // finds the '/' at 2, and erasing from 3 leaves "/a/". At the root ".." is ignored, so
            // the walk cannot climb above it.
            if (current.size() > rootLength) current.erase(current.find_last_of('/', current.size() - 2) + 1);
        } else {
            std::string folder = plat::ToNativePath(current + piece);
            std::error_code ec;
            if (!fs::is_directory(folder, ec)) {
                // A folder that does not exist yet is created with the spelling given in the path.
                folder = current + piece;
                if (!fs::create_directory(folder, ec) || !fs::is_directory(folder, ec))
                    ReportPathError(path, "invalid path specification at " + path.substr(next));
            }
            current = folder + '/';
        }
        pos = next;
    }
    path = current;
    return true;
}

bool MakeNumberedFileName(const std::string& baseName, const std::string& suffix, int digits,
                          std::string& out, std::size_t outSize)
{
    // Nine digits at most keep limit, then 1000000000, within a 32-bit int.
    if (digits <= 0 || digits > 9) return false;
    // Using >= leaves a byte for the terminator: an outSize of 255 admits names up to 254
    // characters.
    if (baseName.size() + suffix.size() + static_cast<std::size_t>(digits) >= outSize) return false;
    int limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    // With 3 digits limit is 1000, so the numbers tried run from 001 to 999.
    for (int k = 1; k < limit; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", digits, k);
        std::string name = baseName + number + suffix;
        if (!ExistsAnyCase(name)) {
            out = std::move(name);
            return true;
        }
    }
    return false;
}

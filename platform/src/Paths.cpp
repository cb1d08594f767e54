/*
 * Maps Windows-style paths to files on a case-sensitive system. ToNativePath turns backslashes
 * into slashes, replaces a drive letter by the folder from DriveRoot, and then corrects the case
 * of each component against the real directory entries through FindEntry. ResolveCaseInsensitive
 * does the same correction without drives. The drive table is shared by all threads and guarded by
 * g_driveMutex.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {

std::string NormalizeSeparators(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

namespace {

bool Exists(const std::string& p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring ASCII case, or empty.
std::string FindEntry(const std::string& dir, const std::string& name)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        // The first match in directory order wins, so if "Data" and "DATA" both exist, a request
        // for "data" may get either. Callers try the exact spelling first.
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

// The correction is all or nothing: if one component has no match, the normalized input comes back
// unchanged. ToNativePath instead keeps the components it has already corrected.
std::string ResolveCaseInsensitive(const std::string& path)
{
    const std::string norm = NormalizeSeparators(path);
    if (norm.empty() || Exists(norm)) return norm;

    std::vector<std::string> parts;
    std::string cur;
    for (char c : norm) {
        if (c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);

    std::string built;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i == 0 && part.empty()) {  // absolute path
            built.assign(1, '/');
            continue;
        }
        // Empty parts come from doubled or trailing slashes and are copied as they are, like "."
        // and "..", so the shape of the path is kept.
        if (part.empty() || part == "." || part == "..") {
            built += part;
            if (i + 1 < parts.size()) built += '/';
            continue;
        }
        std::string candidate = built;
        candidate.append(part);
        if (!Exists(candidate)) {
            const std::string match = FindEntry(built.empty() ? "." : built, part);
            if (match.empty()) return norm;
            candidate.resize(built.size());
            candidate.append(match);
        }
        built = std::move(candidate);
        if (i + 1 < parts.size()) built += '/';
    }
    return built;
}

namespace {

std::mutex g_driveMutex;
// Three states per drive: unset falls back to the environment, a folder replaces it, and an empty
// string says that the drive does not exist.
std::optional<std::string> g_driveRoots[26];  // set by SetDriveRoot; empty string: no drive

int DriveIndex(char letter)
{
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// Only the colon is tested, so "1:x" passes too; DriveRoot then returns an empty root for it.
bool HasDriveLetter(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':';
}

// The table comes first, then ORVANEL_DRIVE_ with the upper-case letter, then "/". A non-empty
// root ends in a slash, so callers can append directly. An environment variable set to nothing
// gives an empty root, meaning no drive.
std::string DriveRoot(char letter)
{
    const int index = DriveIndex(letter);
    if (index < 0) return {};
    {
        std::lock_guard<std::mutex> lock(g_driveMutex);
        if (g_driveRoots[index]) return WithTrailingSlash(NormalizeSeparators(*g_driveRoots[index]));
    }
    const std::string var = std::string("ORVANEL_DRIVE_") + static_cast<char>('A' + index);
    if (const char* env = std::getenv(var.c_str())) return WithTrailingSlash(NormalizeSeparators(env));
    return "/";
}

void SetDriveRoot(char letter, const std::string& folder)
{
    const int index = DriveIndex(letter);
    if (index < 0) return;
    std::lock_guard<std::mutex> lock(g_driveMutex);
    g_driveRoots[index] = folder;
}

void ResetDriveRoots()
{
    std::lock_guard<std::mutex> lock(g_driveMutex);
    for (auto& root : g_driveRoots) root.reset();
}

std::string ToNativePath(const std::string& path)
{
    std::string norm = NormalizeSeparators(path);
    if (HasDriveLetter(norm)) {
        const std::string root = DriveRoot(norm[0]);
        // Without a root the path keeps its drive prefix and only its slashes are changed.
        if (root.empty()) return norm;
        size_t start = 2;
        while (start < norm.size() && norm[start] == '/') ++start;
        // With the default root, "C:\Data\a.txt" becomes "/Data/a.txt". Slashes after the colon
        // are skipped because the root already ends in one, and "C:a.txt" is therefore taken from
        // the root as well.
        norm = root + norm.substr(start);
    }
    if (norm.empty() || Exists(norm)) return norm;

    // Resolve component by component while the components exist; keep the rest as written.
    std::string built;
    size_t pos = 0;
    if (norm[0] == '/') {
        built = "/";
        pos = 1;
    }
    // The bound includes norm.size() so that a path ending in a slash gets one last empty part and
    // keeps that slash.
    while (pos <= norm.size()) {
        size_t slash = norm.find('/', pos);
        const bool last = slash == std::string::npos;
        if (last) slash = norm.size();
        const std::string part = norm.substr(pos, slash - pos);
        std::string candidate = built + part;
        if (!part.empty() && part != "." && part != ".." && !Exists(candidate)) {
            const std::string match = FindEntry(built.empty() ? "." : built, part);
            // With "/Data" on disk, "/data/New/x.txt" becomes "/Data/New/x.txt": the existing part
            // is corrected and the rest stays as written, which suits files about to be created.
            if (match.empty()) return built + norm.substr(pos);
            candidate = built + match;
        }
        built = candidate;
        if (last) break;
        built += '/';
        pos = slash + 1;
    }
    return built;
}

}  // namespace plat

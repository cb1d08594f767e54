#include "platform/Paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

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
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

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
            built = "/";
            continue;
        }
        if (part.empty() || part == "." || part == "..") {
            built += part;
            if (i + 1 < parts.size()) built += '/';
            continue;
        }
        std::string candidate = built + part;
        if (!Exists(candidate)) {
            const std::string match = FindEntry(built.empty() ? "." : built, part);
            if (match.empty()) return norm;
            candidate = built + match;
        }
        built = candidate;
        if (i + 1 < parts.size()) built += '/';
    }
    return built;
}

}  // namespace plat

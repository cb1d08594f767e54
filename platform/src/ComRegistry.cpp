/*
 * Keeps a per-user text file that maps class ids to library paths, one "{id}=path" entry a line.
 * Lookups parse the file afresh each time, so they see what other processes have written. Changes
 * run as read, modify and rewrite under one process-wide lock, and the new content goes to a
 * temporary file that is renamed over the old one. Failures come back as HRESULTs or empty
 * results.
 */
#include "platform/ComRegistry.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace plat {

namespace {

std::mutex& WriteLock()
{
    static std::mutex lock;
    return lock;
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The path is absolute: both ReadEntries and Register turn away others.
struct Entry {
    GUID clsid;
    std::string path;
};

// Well-formed entries only; anything else in the file is ignored (and dropped on rewrite).
std::vector<Entry> ReadEntries(const std::string& file)
{
    // A file that cannot be opened ends the loop at once and yields no entries, so a first
    // Register starts from an empty list.
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // The first '=' splits the line, so the path itself may contain more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const auto id = GuidFromString(Trim(line.substr(0, eq)));
        const std::string path = Trim(line.substr(eq + 1));
        if (!id || path.empty() || path[0] != '/') continue;
        entries.push_back({*id, path});
    }
    return entries;
}

bool MakeParents(const std::string& file)
{
    // Starts at 1 to skip the root slash: for "/a/b/c" it creates "/a" and then "/a/b", but not
    // the final component, which is the file.
    for (std::size_t pos = 1; (pos = file.find('/', pos)) != std::string::npos; ++pos) {
        const std::string dir = file.substr(0, pos);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

HRESULT WriteEntries(const std::string& file, const std::vector<Entry>& entries)
{
    if (!MakeParents(file)) return REGDB_E_WRITEREGDB;
    // The temporary file sits beside the target, so the rename stays within one file system; the
    // process id keeps two processes off the same name.
    const std::string temp = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) return REGDB_E_WRITEREGDB;
        out << "# In-process component servers: {class id}=library path\n";
        for (const Entry& e : entries) out << GuidToString(e.clsid) << '=' << e.path << '\n';
        // Buffered write errors, such as a full disk, only show after the flush, so it must come
        // before the check.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return REGDB_E_WRITEREGDB;
        }
    }
    // rename replaces the target in one step, so a concurrent Lookup reads either the old file or
    // the new one, not a half-written mix.
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return REGDB_E_WRITEREGDB;
    }
    return S_OK;
}

}  // namespace

std::string ComRegistry::FilePath()
{
    // An empty override counts as unset, and a relative XDG_CONFIG_HOME is passed over in favour
    // of HOME.
    if (const char* set = std::getenv("ORVANEL_COM_REGISTRY"); set && *set) return set;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/orvanel/com-registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/orvanel/com-registry";
}

std::optional<std::string> ComRegistry::Lookup(const CLSID& clsid)
{
    for (const Entry& e : ReadEntries(FilePath()))
        if (e.clsid == clsid) return e.path;
    return std::nullopt;
}

HRESULT ComRegistry::Register(const CLSID& clsid, const std::string& libraryPath)
{
    // A newline in the path would split the entry into two lines when the file is read back.
    if (libraryPath.empty() || libraryPath[0] != '/' || libraryPath.find('\n') != std::string::npos)
        return E_INVALIDARG;
    // Held from the read to the rewrite; otherwise two threads could start from the same list and
    // the later write would lose the earlier change.
    std::lock_guard<std::mutex> g(WriteLock());
    const std::string file = FilePath();
    std::vector<Entry> entries = ReadEntries(file);
    bool replaced = false;
    for (Entry& e : entries) {
        if (e.clsid == clsid) {
            e.path = libraryPath;
            replaced = true;
        }
    }
    if (!replaced) entries.push_back({clsid, libraryPath});
    return WriteEntries(file, entries);
}

HRESULT ComRegistry::Unregister(const CLSID& clsid)
{
    std::lock_guard<std::mutex> g(WriteLock());
    const std::string file = FilePath();
    std::vector<Entry> entries = ReadEntries(file);
    const auto before = entries.size();
    std::erase_if(entries, [&](const Entry& e) { return e.clsid == clsid; });
    // Nothing matched, so the file is left untouched.
    if (entries.size() == before) return S_FALSE;
    return WriteEntries(file, entries);
}

std::string ComRegistry::ModulePathOf(const void* address)
{
    Dl_info info{};
    if (!::dladdr(address, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    // Gives an absolute path with links resolved, the form Register accepts; if that fails, the
    // loader's own name for the module is returned.
    if (::realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace plat

/*
 * Finds resource files, reads single entries from them on demand and keeps those in a counted
 * cache. Initialize notes the id held in each file's first two bytes, and LoadBytes uses it to
 * pick the file for a resource number. LoadBytes raises an entry's count and Free lowers it; at
 * zero the entry stays cached until ReleaseUpTo drops it or Initialize or Shutdown clears
 * everything. One mutex guards this shared state. Registered texts are stored apart from the cache
 * and are looked up first.
 */
#include "gameui/ResourceLoader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "Arena/FailureHandlers.h"
#include "common/IniFile.h"
#include "common/fixpath.h"
#include "zephlib/Logger.h"

namespace {
// refs counts the LoadBytes calls not yet matched by Free, and zero means releasable, not gone.
// The level stays at 1, so ReleaseUpTo(0) frees nothing and ReleaseUpTo(1) frees every
// unreferenced entry.
struct Cached {
    std::string bytes;
    std::int32_t level = 1;
    std::int32_t refs = 0;
};

struct State {
    std::map<std::uint32_t, std::string> texts;
    std::vector<ResourceFileEntry> files;
    std::uint16_t status = ResourceLoader::kNoFiles;
    std::map<std::uint32_t, std::unique_ptr<Cached>> cache;
};

// Recursive because Load calls LoadBytes and Free while it already holds the lock; a plain mutex
// would deadlock there.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex m;
    return m;
}
State& S()
{
    static State s;
    return s;
}

void Log(const std::string& logName, const std::string& text)
{
    if (!logName.empty()) *Logger::GetInstance(logName) << text;
}

bool HasResExtension(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext == ".RES";
}

// The folder is joined to the names as it stands, so it must end in a separator. An unreadable
// folder yields no names instead of an exception, because the error_code forms are used.
void AddDirectory(const std::string& folder, const std::string& logName, std::vector<ResourceFileEntry>& files)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && HasResExtension(it->path().filename().string())) names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes it repeatable which file comes first when two
    // share an id.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        Log(logName, "Resource file not found in " + folder + "\n");
        return;
    }
    for (const std::string& name : names) {
        const std::string path = (folder + name).substr(0, 255);
        std::ifstream in(path, std::ios::binary);
        unsigned char id[2];
        if (!in || !in.read(reinterpret_cast<char*>(id), 2)) {
            Log(logName, "Unable to open " + path + " for reading.  Reason Unknown\n");
            continue;
        }
        // The id is stored low byte first: the bytes 34 12 in hex give 0x1234.
        files.push_back({static_cast<std::uint16_t>(id[0] | (id[1] << 8)), path});
    }
}

// The top byte is widened before the shift, since a value of 0x80 or more would not fit a signed
// int.
std::uint32_t U32(const unsigned char* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24); }

/// The entry's bytes from its file; false when the file, its table or the entry is missing or damaged.
bool ReadEntry(const std::string& path, std::uint16_t index, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    unsigned char head[6];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head), 6)) return false;
    const std::uint32_t dataStart = U32(head + 2);
    if (dataStart < 6 || dataStart > fileSize) return false;
    // After the six header bytes comes a table of 4-byte offsets, and entry i runs from offset i
    // to offset i + 1. A dataStart of 18 means 3 offsets and so 2 entries, with indexes 0 and 1.
    const std::uint32_t offsets = (dataStart - 6) / 4;
    // The test for fewer than two offsets must come first, because offsets - 2 would wrap around
    // to a huge number.
    if (offsets < 2 || index > offsets - 2) return false;
    unsigned char pair[8];
    // Two neighbouring offsets are read at once: for index 1 these are the bytes 10 to 17.
    in.seekg(6 + 4 * static_cast<std::streamoff>(index));
    if (!in.read(reinterpret_cast<char*>(pair), 8)) return false;
    const std::uint32_t from = U32(pair), to = U32(pair + 4);
    // The size claimed by the table is bounded by the bytes the file holds.
    if (to < from || dataStart + static_cast<std::uint64_t>(to) > fileSize) return false;
    // Equal offsets are a valid empty entry. Otherwise the buffer gets its full size first,
    // because read fills it in place.
    out.assign(to - from, '\0');
    in.seekg(static_cast<std::streamoff>(dataStart) + from);
    return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(out.size())));
}

class Cache : public ReleasableCache {
public:
    std::int32_t LowestUnusedLevel() override { return ResourceLoader::LowestUnusedLevel(); }
    int ReleaseUpTo(std::int32_t level) override { return ResourceLoader::ReleaseUpTo(level); }
};
}  // namespace

// The text is copied before Free, so the caller holds no reference. The entry stays cached at
// count zero, and a repeated call needs no file access until it is released.
std::string ResourceLoader::Load(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    const auto it = S().texts.find(id);
    if (it != S().texts.end()) return it->second;
    const std::string* bytes = LoadBytes(id);
    if (!bytes) return {};
    std::string text = bytes->substr(0, bytes->find('\0'));
    Free(id);
    return text;
}

void ResourceLoader::Register(std::uint32_t id, std::string text)
{
    std::lock_guard hold(Lock());
    S().texts[id] = std::move(text);
}

// Scans the disk into a local list and takes the lock for the final exchange, so lookups meanwhile
// still see the old files. Clearing the cache ends all pointers handed out by LoadBytes, so nobody
// may hold one across this call.
std::uint16_t ResourceLoader::Initialize(IniFile& ini, const std::string& sections, const std::string& programFolder,
                                         const std::string& logName)
{
    std::vector<ResourceFileEntry> files;
    std::int32_t count = ini.GetLong(sections, "ResDirCount");
    if (count == IniFile::kMissingInteger || count < 1) count = 0;
    count = std::min<std::int32_t>(count, 99);
    char cwd[256];
    std::string folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : programFolder;
    if (count == 0) AddDirectory(folder, logName, files);
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::string key = "ResDir" + std::to_string(k);
        std::string value;
        if (ini.GetString(sections, key, value, 255))
            folder = value;
        else
            Log(logName, key + " not found in Orvanel3.INI\n");
        // FixPath works on a copy, because folder carries over: a round whose key is missing uses
        // the previous value.
        std::string checked = folder;
        if (FixPath(checked, programFolder)) AddDirectory(checked, logName, files);
    }
    std::uint16_t status = kUsable;
    if (files.empty()) {
        Log(logName, "No Resource Files Found!\n\n");
        status = kNoFiles;
    }
    // Each clashing pair is logged, but both files stay listed and LoadBytes takes the first. With
    // no files the loops do nothing, so kNoFiles is kept.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (files[i].fileId == files[j].fileId) {
                Log(logName, "Resource Loader Error!   Duplicate .RES file IDs found.\n");
                Log(logName, "Resource file: " + files[i].path + " has ID# " + std::to_string(files[i].fileId) + "\n");
                Log(logName, "Resource file: " + files[j].path + " has ID# " + std::to_string(files[j].fileId) + "\n");
                status = kDuplicateIds;
            }
    std::lock_guard hold(Lock());
    S().files = std::move(files);
    S().status = status;
    S().cache.clear();
    return status;
}

std::uint16_t ResourceLoader::GetStatus()
{
    std::lock_guard hold(Lock());
    return S().status;
}

std::vector<ResourceFileEntry> ResourceLoader::Files()
{
    std::lock_guard hold(Lock());
    return S().files;
}

// Each non-null result needs one Free with the same id. A failed read caches nothing, so the next
// call tries the file again.
const std::string* ResourceLoader::LoadBytes(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    auto& cache = S().cache;
    if (auto it = cache.find(id); it != cache.end()) {
        ++it->second->refs;
        return &it->second->bytes;
    }
    // The high half picks the file and the low half the entry: 0x00120003 is entry 3 of the file
    // with id 0x12.
    const auto file = std::find_if(S().files.begin(), S().files.end(), [id](const ResourceFileEntry& f) { return f.fileId == id >> 16; });
    if (file == S().files.end()) return nullptr;
    auto entry = std::make_unique<Cached>();
    if (!ReadEntry(file->path, static_cast<std::uint16_t>(id & 0xFFFF), entry->bytes)) return nullptr;
    entry->refs = 1;
    // Taken before the entry is moved into the map; the move passes on ownership but not the
    // object, so the address holds.
    const std::string* bytes = &entry->bytes;
    cache.emplace(id, std::move(entry));
    return bytes;
}

// Counts down without erasing. An unknown id or a count already at zero is ignored.
void ResourceLoader::Free(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    if (auto it = S().cache.find(id); it != S().cache.end() && it->second->refs > 0) --it->second->refs;
}

std::int32_t ResourceLoader::LowestUnusedLevel()
{
    std::lock_guard hold(Lock());
    // Zero serves as "none found yet", which works because a cached level is never 0.
    std::int32_t lowest = 0;
    for (const auto& [id, e] : S().cache)
        if (e->refs == 0 && (lowest == 0 || e->level < lowest)) lowest = e->level;
    return lowest;
}

int ResourceLoader::ReleaseUpTo(std::int32_t level)
{
    std::lock_guard hold(Lock());
    int freed = 0;
    for (auto it = S().cache.begin(); it != S().cache.end();) {
        if (it->second->refs == 0 && it->second->level <= level) {
            // Continues from the iterator erase returns, since the erased one can no longer be
            // advanced.
            it = S().cache.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

std::size_t ResourceLoader::CachedCount()
{
    std::lock_guard hold(Lock());
    return S().cache.size();
}

// Registered texts are not touched, so Load still finds them afterwards.
void ResourceLoader::Shutdown()
{
    std::lock_guard hold(Lock());
    S().cache.clear();
    S().files.clear();
    S().status = kNoFiles;
}

ReleasableCache& ResourceCache()
{
    static Cache cache;
    return cache;
}

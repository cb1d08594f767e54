/*
 * Serves numbered byte blocks out of indexed .RES files and keeps what it has read in a
 * reference-counted cache. Initialize builds the file list; LoadBytes then looks in the registered
 * bytes, in the cache, and last in the file named by the high half of the id, where OpenFileOf
 * switches the shared stream, FindSpan locates the entry and ReadAt fetches it. All of this works
 * on one State object behind one lock. A pointer from LoadBytes stays good while its reference is
 * held, but Initialize and Shutdown empty the cache whatever the counts, so no pointer may be kept
 * across them.
 */
#include "common/ResourceLoader.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "common/IniFile.h"
#include "common/ReleasableCache.h"
#include "common/fixpath.h"
#include "zephlib/Logger.h"

namespace {
// One entry read from a file. The level starts at 1 because LowestUnusedLevel answers 0 for
// "none"; at refs 0 the entry stays until a release pass takes it.
struct Cached {
    std::string bytes;
    std::int32_t level = 1;
    std::int32_t refs = 0;
};

/// Where an entry lies in its file, from the file's table.
struct EntrySpan {
    std::uint64_t from = 0;
    std::uint32_t size = 0;
};

// Shared by all methods and touched only with Lock() held. The stream, openFileId and openFileSize
// belong together: a change of file must set all three, or FindSpan would check one file's table
// against another file's size.
struct State {
    std::map<std::uint32_t, std::string> registered;
    std::vector<ResourceFileEntry> files;
    std::uint16_t status = ResourceLoader::kNoFiles;
    std::map<std::uint32_t, std::unique_ptr<Cached>> cache;
    std::string logName;
    // The one input stream, over the file of openFileId (-1: none).
    std::ifstream stream;
    std::int32_t openFileId = -1;
    std::uint64_t openFileSize = 0;
};

// Recursive because locked methods call one another: Load calls LoadBytes and Free, ReleaseUnused
// calls ReleaseUpTo. A plain mutex would deadlock there.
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

// Takes the name as an argument because Initialize logs before it has stored the name in State. An
// empty name turns logging off.
void Log(const std::string& logName, const std::string& text)
{
    if (!logName.empty()) *Logger::GetInstance(logName) << text;
}

std::string Hex(std::uint32_t id)
{
    // Eight hex digits and the terminator need nine bytes, so the widest id fits.
    char buf[12];
    std::snprintf(buf, sizeof buf, "%x", id);
    return buf;
}

// Case does not matter: "a.res" and "A.Res" both pass. The cast to unsigned char is needed because
// toupper is undefined for negative values.
bool HasResExtension(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext == ".RES";
}

// Appends the folder's .RES files to the list, reading just the two-byte file id at the start of
// each. A file that cannot be opened or is shorter than two bytes is logged and left out.
void AddDirectory(const std::string& folder, const std::string& logName, std::vector<ResourceFileEntry>& files)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && HasResExtension(it->path().filename().string())) names.push_back(it->path().filename().string());
    // Directory order is unspecified. Sorting makes it predictable which file comes first, and so
    // which one answers when two carry the same id.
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
        // The id is stored low byte first: bytes 7B 00 give 0x7B, which serves resource ids
        // 0x7B0000 to 0x7BFFFF.
        files.push_back({static_cast<std::uint16_t>(id[0] | (id[1] << 8)), path});
    }
}

// Little-endian. The top byte is widened to unsigned before the shift, since a value of 0x80 or
// more would otherwise run into the sign bit of int.
std::uint32_t U32(const unsigned char* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24); }

/// Opens the file of id's file id unless it is the open one; false when no listed file carries it or
/// it does not open.
bool OpenFileOf(std::uint32_t id)
{
    State& s = S();
    // At most 65535 after the shift, so it cannot equal the -1 that stands for "no file open".
    const std::int32_t fileId = static_cast<std::int32_t>(id >> 16);
    if (fileId == s.openFileId) {
        s.status = ResourceLoader::kUsable;
        return true;
    }
    const auto file = std::find_if(s.files.begin(), s.files.end(), [fileId](const ResourceFileEntry& f) { return f.fileId == fileId; });
    // The old file is let go before the new one is tried, so after a failure openFileId is -1 and
    // the next request starts afresh instead of reading a closed stream.
    s.stream = std::ifstream();
    s.openFileId = -1;
    if (file == s.files.end()) {
        s.status = ResourceLoader::kNoFiles;
        return false;
    }
    s.stream.open(file->path, std::ios::binary);
    if (!s.stream) {
        s.stream = std::ifstream();
        s.status = ResourceLoader::kNoFiles;
        return false;
    }
    s.stream.seekg(0, std::ios::end);
    s.openFileSize = static_cast<std::uint64_t>(s.stream.tellg());
    s.stream.seekg(0);
    s.openFileId = fileId;
    s.status = ResourceLoader::kUsable;
    return true;
}

bool ReadAt(std::uint64_t at, void* into, std::size_t n)
{
    State& s = S();
    // A failed state left on the stream would make the seek and the read fail too, so it is
    // cleared first.
    s.stream.clear();
    s.stream.seekg(static_cast<std::streamoff>(at));
    if (s.stream.read(static_cast<char*>(into), static_cast<std::streamsize>(n))) return true;
    s.stream.clear();  // a short read must not spoil the next request for this file
    return false;
}

enum class SpanResult { Ok, Unreadable, InvalidIndex };

/// The entry's place from the open file's table. The table must start at 10 or later, hold whole
/// offsets and lie in the file; an entry running backwards or past the end is unreadable.
SpanResult FindSpan(std::uint32_t id, EntrySpan& span)
{
    State& s = S();
    unsigned char d[4];
    if (!ReadAt(2, d, 4)) return SpanResult::Unreadable;
    const std::uint32_t dataStart = U32(d);
    if (dataStart < 10 || (dataStart - 6) % 4 != 0 || dataStart > s.openFileSize) return SpanResult::Unreadable;
    const std::uint32_t offsets = (dataStart - 6) / 4;
    const std::uint32_t index = id & 0xFFFF;
    // An entry needs its own offset and the next one. With three offsets, index 1 passes (3 > 3 is
    // false) and index 2 fails.
    if (index + 2 > offsets) {
        Log(s.logName, "An Invalid Resource Number Was Used!\n");
        Log(s.logName, "Resource Number: " + Hex(id) + "\n");
        return SpanResult::InvalidIndex;
    }
    unsigned char pair[8];
    if (!ReadAt(6 + 4 * static_cast<std::uint64_t>(index), pair, 8)) return SpanResult::Unreadable;
    const std::uint32_t from = U32(pair), to = U32(pair + 4);
    // The sum is done in 64 bits because two 32-bit values could wrap round and slip under the
    // file size.
    if (to < from || dataStart + static_cast<std::uint64_t>(to) > s.openFileSize) return SpanResult::Unreadable;
    span.from = dataStart + static_cast<std::uint64_t>(from);
    span.size = to - from;
    return SpanResult::Ok;
}

// Lets the allocation-failure handler reach the static loader through the ReleasableCache
// interface; it holds no state of its own.
class Cache : public ReleasableCache {
public:
    std::int32_t LowestUnusedLevel() override { return ResourceLoader::LowestUnusedLevel(); }
    int ReleaseUpTo(std::int32_t level) override { return ResourceLoader::ReleaseUpTo(level); }
};
}  // namespace

// Copies the text while the reference is held, then gives it back. The entry stays cached at its
// earlier count, so a repeated Load needs no file access.
std::string ResourceLoader::Load(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    const std::string* bytes = LoadBytes(id);
    if (!bytes) return {};
    std::string text = bytes->substr(0, bytes->find('\0'));
    Free(id);
    return text;
}

void ResourceLoader::Register(std::uint32_t id, std::string bytes)
{
    std::lock_guard hold(Lock());
    S().registered[id] = std::move(bytes);
}

void ResourceLoader::Unregister(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    S().registered.erase(id);
}

// Scans the folders into a local list without holding the lock, then swaps the result in under it.
// Duplicate file ids are logged and change the status, but both files stay listed.
std::uint16_t ResourceLoader::Initialize(IniFile& ini, const std::string& sections, const std::string& programFolder,
                                         const std::string& logName)
{
    std::vector<ResourceFileEntry> files;
    std::int32_t count = ini.GetLong(sections, "ResDirCount");
    if (count == IniFile::kMissingInteger || count < 1) count = 0;
    count = std::min<std::int32_t>(count, 99);
    char cwd[256];
    // getcwd fails when the path does not fit the buffer; the program folder then takes its place.
    std::string folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : programFolder;
    if (count == 0) AddDirectory(folder, logName, files);
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::string key = "ResDir" + std::to_string(k);
        std::string value;
        if (ini.GetString(sections, key, value, 255))
            folder = value;
        else
            Log(logName, key + " not found in Orvanel3.INI\n");
        std::string checked = folder;
        if (FixPath(checked, programFolder)) AddDirectory(checked, logName, files);
    }
    std::uint16_t status = kUsable;
    if (files.empty()) {
        Log(logName, "No Resource Files Found!\n\n");
        status = kNoFiles;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (files[i].fileId == files[j].fileId) {
                Log(logName, "Resource Loader Error!   Duplicate .RES file IDs found.\n");
                Log(logName, "Resource file: " + files[i].path + " has ID# " + std::to_string(files[i].fileId) + "\n");
                Log(logName, "Resource file: " + files[j].path + " has ID# " + std::to_string(files[j].fileId) + "\n");
                status = kDuplicateIds;
            }
    std::lock_guard hold(Lock());
    State& s = S();
    s.files = std::move(files);
    s.status = status;
    // Bytes cached from the earlier files could differ from what the new list holds under the same
    // id.
    s.cache.clear();
    s.logName = logName;
    s.stream = std::ifstream();
    // Without this, OpenFileOf would take a matching file id for the file already open and skip
    // the new path.
    s.openFileId = -1;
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

// Each success on a file resource adds one reference. A failure caches nothing, so the next call
// tries the file again.
const std::string* ResourceLoader::LoadBytes(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    State& s = S();
    // Registered bytes are not counted, which is why Free returns early for them, and they leave
    // the status as it was.
    if (auto r = s.registered.find(id); r != s.registered.end()) return &r->second;
    s.status = kUsable;
    if (auto it = s.cache.find(id); it != s.cache.end()) {
        ++it->second->refs;
        return &it->second->bytes;
    }
    EntrySpan span;
    if (!OpenFileOf(id) || FindSpan(id, span) != SpanResult::Ok || span.size == 0) return nullptr;
    auto entry = std::make_unique<Cached>();
    entry->bytes.resize(span.size);
    if (!ReadAt(span.from, entry->bytes.data(), span.size)) return nullptr;
    entry->refs = 1;
    // Taken before the entry moves into the map. The pointer stays good because moving the
    // unique_ptr does not move the Cached object it owns.
    const std::string* bytes = &entry->bytes;
    s.cache.emplace(id, std::move(entry));
    return bytes;
}

void ResourceLoader::Free(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    State& s = S();
    if (s.registered.count(id)) return;
    if (auto it = s.cache.find(id); it != s.cache.end() && it->second->refs > 0) {
        --it->second->refs;
        s.status = kUsable;
        return;
    }
    Log(s.logName, "Free() was called on a resource which was not allocated!\n");
    Log(s.logName, "Resource Number: " + Hex(id) + "\n");
    Log(s.logName, "This is not fatal, but please report it.\n\n");
}

// Reads the table without loading the entry or adding a reference, though it may switch the open
// file. An empty entry also gives 0.
std::int32_t ResourceLoader::GetSize(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    State& s = S();
    if (auto r = s.registered.find(id); r != s.registered.end()) return static_cast<std::int32_t>(r->second.size());
    EntrySpan span;
    if (!OpenFileOf(id) || FindSpan(id, span) != SpanResult::Ok) return 0;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(span.size, 0x7FFFFFFF));
}

bool ResourceLoader::ReleaseUnused(int mode)
{
    std::lock_guard hold(Lock());
    if (S().cache.empty()) return false;
    if (mode == 1) return ReleaseUpTo(INT32_MAX) > 0;
    if (mode != 0) return false;
    const std::int32_t lowest = LowestUnusedLevel();
    // A lowest level of 0 means every entry is referenced, so there is nothing to release.
    return lowest != 0 && ReleaseUpTo(lowest) > 0;
}

std::int32_t ResourceLoader::LowestUnusedLevel()
{
    std::lock_guard hold(Lock());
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
            // erase answers the following entry, so the loop must not advance again in this
            // branch.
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

// Looks at the cache alone, so an id that is merely registered gives -1.
std::int32_t ResourceLoader::References(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    const auto it = S().cache.find(id);
    return it == S().cache.end() ? -1 : it->second->refs;
}

void ResourceLoader::Shutdown()
{
    std::lock_guard hold(Lock());
    State& s = S();
    s.cache.clear();
    s.files.clear();
    s.status = kNoFiles;
    s.stream = std::ifstream();
    s.openFileId = -1;
    s.logName.clear();
}

bool ReleaseUnusedResources() { return ResourceLoader::ReleaseUnused(1); }

ReleasableCache& ResourceCache()
{
    static Cache cache;
    return cache;
}

// An entry that starts with a zero byte yields an empty text and so the fallback as well. A null
// fallback gives an empty string.
std::string ResourceLoader::LoadOr(std::uint32_t id, const char* fallback)
{
    std::string text = Load(id);
    return text.empty() ? std::string(fallback ? fallback : "") : text;
}

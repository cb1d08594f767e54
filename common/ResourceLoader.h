#pragma once
// Numbered resources (ResourceId: file id in the high 16 bits, entry index in the low 16 bits) from the
// .RES files of the configured resource folders, kept in a cache with reference counts that the
// allocation-failure handler may empty. One input stream stays open on the file used last.
// Ids registered with Register (a test seam) are answered before any file.
#include <cstdint>
#include <string>
#include <vector>

class IniFile;
class ReleasableCache;

struct ResourceFileEntry {
    std::uint16_t fileId = 0;
    std::string path;
};

class ResourceLoader {
public:
    static constexpr std::uint32_t kMessageBase = 0x7B0000;
    enum Status : std::uint16_t { kUsable = 0, kNoFiles = 1, kDuplicateIds = 2 };

    /// The text of that resource id: a registered text, else the entry's bytes up to its first zero
    /// byte; empty when there is neither. Binary resources go through LoadBytes.
    static std::string Load(std::uint32_t id);
    /// Load, or the fallback when the resource gives nothing.
    static std::string LoadOr(std::uint32_t id, const char* fallback);
    /// Test seam: the bytes answered for id by Load and LoadBytes, whatever the files hold.
    static void Register(std::uint32_t id, std::string bytes);
    static void Unregister(std::uint32_t id);

    /// Finds the .RES files of ResDir1..ResDirN (ResDirCount; the working folder when missing or
    /// below 1), logging to logName. Returns the status; the first file of a file id wins.
    static std::uint16_t Initialize(IniFile& ini, const std::string& sections, const std::string& programFolder,
                                    const std::string& logName);
    static std::uint16_t GetStatus();
    static std::vector<ResourceFileEntry> Files();

    /// The entry's bytes, referenced until the matching Free; null when the file or entry is missing,
    /// damaged or empty. An index beyond the file's table is logged.
    static const std::string* LoadBytes(std::uint32_t id);
    /// Gives one reference back; the bytes stay cached at count 0 until a release pass. A Free without
    /// a reference is logged and otherwise ignored.
    static void Free(std::uint32_t id);
    /// The entry's size in bytes from the file's table; 0 when the file is missing, unreadable or
    /// damaged, or the index is beyond its table (logged).
    static std::int32_t GetSize(std::uint32_t id);
    /// Mode 1 frees every unreferenced entry; mode 0 those of the lowest level among them; any other
    /// mode frees nothing. True when something was freed.
    static bool ReleaseUnused(int mode);
    /// Lowest level among unreferenced cached entries; 0 when there is none.
    static std::int32_t LowestUnusedLevel();
    /// Frees the unreferenced entries whose level is not above level; how many.
    static int ReleaseUpTo(std::int32_t level);
    static std::size_t CachedCount();
    /// The reference count of a cached id; -1 when it is not cached.
    static std::int32_t References(std::uint32_t id);
    /// Forgets the files and frees the cache (registered ids stay).
    static void Shutdown();
};

/// ResourceLoader::ReleaseUnused(1).
bool ReleaseUnusedResources();

/// The loader's cache as the allocation-failure handler walks it.
ReleasableCache& ResourceCache();

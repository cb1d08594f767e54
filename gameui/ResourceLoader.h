#pragma once
// Numbered resources (ResourceId: file id in the high 16 bits, entry index in the low 16 bits) from the
// .RES files of the configured resource folders, kept in a cache with reference counts that the
// allocation-failure handler may empty. Message texts (0x7B0000 + n) registered at start-up come first.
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
    /// byte; empty when there is neither.
    static std::string Load(std::uint32_t id);
    static void Register(std::uint32_t id, std::string text);

    /// Finds the .RES files of ResDir1..ResDirN (ResDirCount; the working folder when missing or
    /// below 1), logging to logName. Returns the status; the first file of a file id wins.
    static std::uint16_t Initialize(IniFile& ini, const std::string& sections, const std::string& programFolder,
                                    const std::string& logName);
    static std::uint16_t GetStatus();
    static std::vector<ResourceFileEntry> Files();

    /// The entry's bytes, referenced until the matching Free; null when the file or entry is missing
    /// or damaged.
    static const std::string* LoadBytes(std::uint32_t id);
    static void Free(std::uint32_t id);
    /// Lowest level among unreferenced cached entries; 0 when there is none.
    static std::int32_t LowestUnusedLevel();
    /// Frees the unreferenced entries whose level is not above level; how many.
    static int ReleaseUpTo(std::int32_t level);
    static std::size_t CachedCount();
    /// Forgets the files and frees the cache.
    static void Shutdown();
};

/// The loader's cache as the allocation-failure handler walks it.
ReleasableCache& ResourceCache();

#pragma once
// Process-wide table of property and property-set names and their ids. Ids are 1, 2, 3, ... in order of
// first request, valid for one run only (files store names). Names compare case-sensitively.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class StringRegistry {
public:
    /// Id of the name, registering it with the next id when new.
    static std::uint32_t GetId(const std::string& name);
    static std::uint32_t GetID(const char* name);
    /// Id of the name when it is registered, else 0 (nothing is registered).
    static std::uint32_t FindId(const std::string& name);
    /// Empties out; true and the name when the id was handed out, false otherwise.
    static bool GetString(std::uint32_t id, std::string& out);

    StringRegistry(const StringRegistry&) = delete;
    StringRegistry& operator=(const StringRegistry&) = delete;
    virtual ~StringRegistry() = default;

private:
    StringRegistry() = default;
    static StringRegistry& Instance();

    std::map<std::string, std::uint32_t> m_nameToId;
    std::map<std::uint32_t, std::string> m_idToName;
    std::mutex m_lock;  // property sets may be built on several threads
};

inline std::uint32_t GetId(const std::string& name)
{
    return StringRegistry::GetId(name);
}
inline std::uint32_t GetID(const char* name)
{
    return StringRegistry::GetID(name);
}
inline bool GetString(std::uint32_t id, std::string& out)
{
    return StringRegistry::GetString(id, out);
}

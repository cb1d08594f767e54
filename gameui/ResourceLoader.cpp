#include "gameui/ResourceLoader.h"

#include <map>
#include <mutex>

namespace {
std::mutex& Lock()
{
    static std::mutex m;
    return m;
}
std::map<std::uint32_t, std::string>& Texts()
{
    static std::map<std::uint32_t, std::string> texts;
    return texts;
}
}  // namespace

std::string ResourceLoader::Load(std::uint32_t id)
{
    std::lock_guard hold(Lock());
    const auto it = Texts().find(id);
    return it == Texts().end() ? std::string() : it->second;
}

void ResourceLoader::Register(std::uint32_t id, std::string text)
{
    std::lock_guard hold(Lock());
    Texts()[id] = std::move(text);
}

#pragma once
// Shared by the component-layer tests: the test server's path and a temporary registry file.
#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/TempFolder.h"
#include "platform/Guid.h"

namespace comtest {

inline const std::string kServerPath = ORVANEL_TEST_COMPONENT;  // absolute, from the build
inline const std::string kRegserverPath = ORVANEL_REGSERVER;

inline constexpr plat::CLSID kWithSetup = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
inline constexpr plat::CLSID kPlain = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};
inline constexpr plat::CLSID kUnknown = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x03}};

/// Points the registry setting at a file in a fresh folder for the life of the object.
class ScopedRegistry {
public:
    ScopedRegistry()
    {
        if (const char* before = std::getenv("ORVANEL_COM_REGISTRY")) m_before = before;
        m_file = m_dir.File("registry/com-registry");
        ::setenv("ORVANEL_COM_REGISTRY", m_file.c_str(), 1);
    }
    ~ScopedRegistry()
    {
        if (m_before)
            ::setenv("ORVANEL_COM_REGISTRY", m_before->c_str(), 1);
        else
            ::unsetenv("ORVANEL_COM_REGISTRY");
    }
    const std::string& File() const { return m_file; }
    TempFolder& Dir() { return m_dir; }

private:
    TempFolder m_dir;
    std::string m_file;
    std::optional<std::string> m_before;
};

/// A counter exported by the test server, read through the already loaded library.
inline int ServerCounter(const char* name)
{
    void* h = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return -1;  // not loaded
    auto fn = reinterpret_cast<int (*)()>(::dlsym(h, name));
    const int v = fn ? fn() : -2;
    ::dlclose(h);
    return v;
}

inline std::string ServerLastFolder()
{
    void* h = ::dlopen(kServerPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return "<not loaded>";
    auto fn = reinterpret_cast<const char* (*)()>(::dlsym(h, "TestComponent_LastFolder"));
    std::string v = fn ? fn() : "";
    ::dlclose(h);
    return v;
}

}  // namespace comtest

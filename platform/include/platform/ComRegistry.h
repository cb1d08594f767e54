#pragma once
// The registry file: which shared library serves which class id. One line per class,
// "{CLSID}=<absolute path of the library>"; lines starting with '#' and blank lines are ignored.
// Its location is the setting ORVANEL_COM_REGISTRY, by default
// $XDG_CONFIG_HOME/orvanel/com-registry (or ~/.config/orvanel/com-registry).
#include <optional>
#include <string>

#include "platform/ComTypes.h"
#include "platform/Guid.h"

namespace plat {

class ComRegistry {
public:
    static std::string FilePath();

    /// The library registered for `clsid`, if any.
    static std::optional<std::string> Lookup(const CLSID& clsid);

    /// Records (or replaces) the library of `clsid`. The path must be absolute. The file is rewritten
    /// through a temporary file, so a failure keeps the old one.
    static HRESULT Register(const CLSID& clsid, const std::string& libraryPath);
    /// Removes `clsid`; S_FALSE when it was not registered.
    static HRESULT Unregister(const CLSID& clsid);

    /// Path of the loaded shared library that holds `address` (a server finds itself this way).
    static std::string ModulePathOf(const void* address);
};

}  // namespace plat

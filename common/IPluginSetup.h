#pragma once
// Setup interface a plug-in's class factory may offer; the class-factory cache hands it the database
// folder once, when the factory is first obtained.
#include <cstdint>

#include "platform/Com.h"

class IPluginSetup : public plat::IClassFactory {
public:
    /// `folder`: the database folder, zero-terminated, with its trailing separator.
    virtual plat::HRESULT SetDataFolder(const char* folder) = 0;
    virtual plat::HRESULT IsDataFolderSet(std::int32_t* isSet) = 0;

protected:
    ~IPluginSetup() = default;
};

/// {73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}
// Internal linkage on purpose: an inline variable would pin a plug-in library in memory.
constexpr plat::IID IID_IPluginSetup = {
    0x73A5B9F2, 0x31D8, 0x43C6, {0x8F, 0x4E, 0xB9, 0x81, 0x77, 0xCC, 0x0D, 0x39}};

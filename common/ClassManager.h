#pragma once
// Process-wide cache of plug-in class factories by class id. A factory is obtained once (failures are
// remembered too), told the database folder through IPluginSetup, and kept until Shutdown, so its
// server stays loaded. Safe to call from several threads.
#include <map>
#include <mutex>
#include <string>

#include "common/ClassIds.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"

class ClassManager {
public:
    /// The factory of `clsid` from its registered in-process server. `factory` is emptied first; false
    /// when the class is unavailable (then and for the rest of the run).
    static bool GetClassFactory(const plat::CLSID& clsid, plat::ComPtr<plat::IClassFactory>& factory);

    /// The database folder handed to plug-ins (with its trailing separator). Set by the program at
    /// start-up, before the first factory is asked for.
    static void SetDataFolder(const std::string& folder);
    static std::string GetDataFolder();

    /// Releases every cached factory; called by the program's shutdown sequence before the apartment
    /// is uninitialised.
    static void Shutdown();

    virtual ~ClassManager();

private:
    ClassManager() = default;
    static std::recursive_mutex& Lock();

    std::map<plat::CLSID, plat::ComPtr<plat::IClassFactory>, GuidLess> m_cache;  // empty pointer: failed
};

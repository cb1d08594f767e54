/*
 * Looks up plug-in class factories through one lazily created, process-wide cache. A miss asks COM
 * for the factory, offers it the data folder and stores the outcome, even a failed one. One
 * recursive lock guards the cache and the folder.
 */
#include "common/ClassManager.h"

#include <new>

#include "common/IPluginSetup.h"

namespace {
// Created by the first GetClassFactory and deleted by Shutdown. The data folder lives outside it
// and so survives a Shutdown.
ClassManager* g_instance = nullptr;
std::string g_dataFolder;
}  // namespace

std::recursive_mutex& ClassManager::Lock()
{
    // Recursive: a plug-in may ask for another class's factory from its SetDataFolder.
    static std::recursive_mutex lock;
    return lock;
}

ClassManager::~ClassManager() = default;

void ClassManager::SetDataFolder(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    g_dataFolder = folder;
}

std::string ClassManager::GetDataFolder()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    return g_dataFolder;
}

bool ClassManager::GetClassFactory(const plat::CLSID& clsid, plat::ComPtr<plat::IClassFactory>& factory)
{
    factory.Reset();
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (!g_instance) {
        g_instance = new (std::nothrow) ClassManager;
        if (!g_instance) return false;
    }
    auto& cache = g_instance->m_cache;
    // An empty cached pointer is a remembered failure: it returns false without asking COM again.
    if (auto it = cache.find(clsid); it != cache.end()) {
        factory = it->second;
        return static_cast<bool>(factory);
    }
    const plat::HRESULT hr = plat::CoGetClassObject(clsid, plat::CLSCTX_INPROC_SERVER, nullptr,
                                                    plat::IID_IClassFactory, factory.PutVoid());
    if (plat::FAILED(hr)) {
        factory.Reset();
    } else if (factory) {
        IPluginSetup* setup = nullptr;
        if (plat::SUCCEEDED(factory->QueryInterface(IID_IPluginSetup, reinterpret_cast<void**>(&setup))) && setup) {
            // Plug-in code runs here with the lock held and may re-enter this class on the same
            // thread. A nested Shutdown deletes the instance, so the cache reference above must
            // not be used after this call.
            setup->SetDataFolder(g_dataFolder.c_str());  // its result does not matter
            setup->Release();
        }
    }
    // The instance may have been replaced by a re-entrant Shutdown; re-fetch before inserting.
    if (g_instance) g_instance->m_cache[clsid] = factory;
    return static_cast<bool>(factory);
}

void ClassManager::Shutdown()
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    // Destroying the map releases the cached factories. A later GetClassFactory starts with an
    // empty cache and retries classes that failed before.
    delete g_instance;
    g_instance = nullptr;
}

#include "DatabaseFactoryADO.h"

#include <mutex>

#include "DatabaseADO.h"
#include "platform/Com.h"

DatabaseFactoryADO::DatabaseFactoryADO()
{
    const plat::HRESULT hr = plat::CoInitializeEx(nullptr, plat::COINIT_APARTMENTTHREADED);
    m_comReady = plat::SUCCEEDED(hr);
    m_firstInit = hr == plat::S_OK;
}

DatabaseFactoryADO::~DatabaseFactoryADO()
{
    m_cache.clear();
    // Only the first initialisation is undone here; a program that initialised before keeps its apartment.
    if (m_comReady && m_firstInit) plat::CoUninitialize();
}

SmartPointer<IDatabase> DatabaseFactoryADO::CreateDatabase(const DatabaseSpecification& spec)
{
    const std::string name = spec.GetName();
    if (auto it = m_cache.find(name); it != m_cache.end()) return it->second;
    SmartPointer<IDatabase> result;
    AdoptNew(result, new DatabaseADO(spec));
    m_cache[name] = result;  // cached whether or not it opened
    return result;
}

namespace {
// The library is meant for one thread, but a lock keeps two callers from racing on the factory.
std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}
DatabaseFactoryADO* g_factory = nullptr;
}  // namespace

SmartPointer<IDatabase> IDatabase::GetDatabase(const DatabaseSpecification& spec)
{
    SmartPointer<IDatabase> result;
    try {
        std::lock_guard<std::mutex> g(FactoryLock());
        if (!g_factory) g_factory = new DatabaseFactoryADO;
        SmartPointer<IDatabase> made = g_factory->CreateDatabase(spec);
        result = made;
    } catch (...) {
        result.Release();
    }
    return result;
}

void IDatabase::Shutdown()
{
    DatabaseFactoryADO* doomed = nullptr;
    {
        std::lock_guard<std::mutex> g(FactoryLock());
        doomed = g_factory;
        g_factory = nullptr;
    }
    delete doomed;
}

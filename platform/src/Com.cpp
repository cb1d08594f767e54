/*
 * Creates COM-style objects from shared libraries found through ComRegistry. A thread must call
 * CoInitializeEx before CoGetClassObject will serve it, and that state is kept per thread.
 * CoCreateInstance asks CoGetClassObject for the class factory and lets it build the object.
 * Opened libraries are shared by all threads in one locked map until CoFreeUnusedLibraries closes
 * those that report themselves idle.
 */
#include "platform/Com.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/ComRegistry.h"

namespace plat {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

struct Apartment {
    std::uint32_t initCount = 0;  // successful CoInitializeEx calls not yet undone
    std::uint32_t model = 0;
};
thread_local Apartment t_apartment;

// Loaded server libraries by path; kept until CoFreeUnusedLibraries finds them idle.
struct Servers {
    std::mutex lock;
    std::map<std::string, void*> handles;
};
Servers& LoadedServers()
{
    static Servers* servers = new Servers;  // outlives every static destructor that may still call in
    return *servers;
}

}  // namespace

// The first call returns S_OK, a second with the same model S_FALSE, and both need a
// CoUninitialize. A different model is refused and not counted; it is accepted again once the
// count is back to 0.
HRESULT CoInitializeEx(void* reserved, std::uint32_t model)
{
    if (reserved) return E_INVALIDARG;
    if (model != COINIT_APARTMENTTHREADED && model != COINIT_MULTITHREADED) return E_INVALIDARG;
    Apartment& a = t_apartment;
    if (a.initCount == 0) {
        a.model = model;
        a.initCount = 1;
        return S_OK;
    }
    if (a.model != model) return RPC_E_CHANGED_MODE;
    ++a.initCount;
    return S_FALSE;
}

void CoUninitialize()
{
    if (t_apartment.initCount > 0) --t_apartment.initCount;
}

bool CoIsInitialized() { return t_apartment.initCount > 0; }

HRESULT CoGetClassObject(const CLSID& clsid, std::uint32_t context, void* reserved, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (reserved) return E_INVALIDARG;
    if (t_apartment.initCount == 0) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;

    // Only what the registry file names is ever loaded.
    const std::optional<std::string> path = ComRegistry::Lookup(clsid);
    if (!path) return REGDB_E_CLASSNOTREG;

    DllGetClassObjectFn getClassObject = nullptr;
    {
        Servers& s = LoadedServers();
        std::lock_guard<std::mutex> g(s.lock);
        void*& handle = s.handles[*path];
        if (!handle) handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // The lookup above inserted a null entry. It is removed so that a later call tries
            // again and CoFreeUnusedLibraries never meets a null handle.
            s.handles.erase(*path);
            return CO_E_DLLNOTFOUND;
        }
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    }
    if (!getClassObject) return CO_E_ERRORINDLL;
    // Called after the lock is released, so a server that itself asks for another class here does
    // not deadlock on it.
    return getClassObject(clsid, iid, out);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, iid, out);
    // The factory is needed only for this one creation, so its reference is dropped whether or not
    // that succeeded.
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries()
{
    Servers& s = LoadedServers();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto it = s.handles.begin(); it != s.handles.end();) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, "DllCanUnloadNow"));
        // A library that does not export DllCanUnloadNow stays loaded, since nothing tells whether
        // its objects are still in use.
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(it->second);
            it = s.handles.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace plat

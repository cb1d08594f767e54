#pragma once
// Component layer: counted interfaces, class factories, per-thread apartments and in-process servers
// (shared libraries) found through the registry file (see ComRegistry.h).
#include <cstdint>

#include "platform/ComTypes.h"
#include "platform/Guid.h"

namespace plat {

/// Base of every interface. The three operations occupy the first three slots in this order; no
/// virtual destructor, so derived interfaces keep the same slot layout.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;

/// Per thread: S_OK the first time, S_FALSE when the thread already is in the same model (each
/// success needs its CoUninitialize), RPC_E_CHANGED_MODE for the other model (needs none).
HRESULT CoInitializeEx(void* reserved, std::uint32_t model);
void CoUninitialize();
/// Whether the calling thread has an initialised apartment.
bool CoIsInitialized();

/// The class object of `clsid` from the in-process server the registry file names for it. The
/// calling thread must have initialised its apartment.
HRESULT CoGetClassObject(const CLSID& clsid, std::uint32_t context, void* reserved, const IID& iid, void** out);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** out);

/// Unloads servers whose DllCanUnloadNow says S_OK. Servers otherwise stay loaded until the process ends.
void CoFreeUnusedLibraries();

/// Entry points an in-process server library exports (C linkage, these names).
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace plat

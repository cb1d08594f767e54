// A signature plug-in for the tests: answers kind x 1000 + unit id for every aspect, refuses a unit
// named "refuse", and counts its live objects.
#include <atomic>
#include <cstring>

#include "Arena/Entities/SignatureExtension.h"
#include "common/IPluginSetup.h"
#include "platform/Com.h"

using namespace plat;

namespace {

// DllGetClassObject answers for this class id and turns down every other.
const CLSID kClass = {0x307B6E01, 0xEDF5, 0x11DB, {0x9E, 0xDF, 0x00, 0x16, 0x76, 0xB0, 0x9D, 0xDB}};
const IID kInterface = {0x307B6E02, 0xEDF5, 0x11DB, {0x9E, 0xDF, 0x00, 0x16, 0x76, 0xB0, 0x9D, 0xDB}};
// Counts Extension objects, not factories. The tests read it through SignaturePlugin_Live.
std::atomic<int> g_live{0};

/// Reference counting and QueryInterface for one interface I with id `iid` besides IUnknown.
template <class I>
class Counted : public I {
public:
    // Keeps a reference to the id, not a copy, so the argument has to outlive the object.
    explicit Counted(const IID& iid) : m_iid(iid) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != m_iid) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<I*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        // The count is copied to a local first, because no member may be read once the object has
        // deleted itself.
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected, so that outside code cannot delete or stack-allocate the object and has to go
    // through Release.
    virtual ~Counted() = default;

private:
    // Starts at 1: whoever calls new owns the first reference and has to release it.
    std::atomic<std::uint32_t> m_refs{1};
    const IID& m_iid;
};

class Extension final : public Counted<ISignatureExtension> {
public:
    Extension() : Counted(kInterface) { ++g_live; }
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT GetSignature(std::int32_t kind, std::int32_t, std::int32_t, double* value) override
    {
        // Without a successful Initialize there is no unit to answer for, so the call fails and
        // leaves the value untouched.
        if (!value || !m_unit) return E_POINTER;
        *value = kind * 1000.0 + m_unit->GetID();
        return S_OK;
    }
    HRESULT Initialize(IUnitInfo* unit) override
    {
        if (!unit || std::strcmp(unit->GetName(), "refuse") == 0) return E_FAIL;
        // Stored without taking a reference, so the unit has to outlive the extension.
        m_unit = unit;
        return S_OK;
    }

private:
    ~Extension() override { --g_live; }
    IUnitInfo* m_unit = nullptr;
};

// Its factory offers the setup interface, which start-up asks for before it counts the extension loaded.
class Factory final : public Counted<IPluginSetup> {
public:
    Factory() : Counted(IID_IPluginSetup) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        // A request for the class factory is answered with the setup interface. One pointer can
        // serve both, since IPluginSetup also carries CreateInstance and LockServer.
        return Counted::QueryInterface(iid == IID_IClassFactory ? IID_IPluginSetup : iid, out);
    }
    HRESULT SetDataFolder(const char* folder) override
    {
        if (!folder) return E_POINTER;
        m_folderSet = true;
        return S_OK;
    }
    HRESULT IsDataFolderSet(std::int32_t* isSet) override
    {
        if (!isSet) return E_POINTER;
        *isSet = m_folderSet ? 1 : 0;
        return S_OK;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* e = new Extension;
        const HRESULT hr = e->QueryInterface(iid, out);
        // Gives up the creation reference. After a successful QueryInterface the caller's
        // reference keeps the object alive; after a failed one the count reaches 0 and the object
        // is deleted here.
        e->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    bool m_folderSet = false;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != kClass) return CLASS_E_CLASSNOTAVAILABLE;
    auto* f = new Factory;
    const HRESULT hr = f->QueryInterface(iid, out);
    // The same hand-over as in CreateInstance: the factory survives only if QueryInterface gave
    // the caller a reference.
    f->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }

// C linkage keeps the name unmangled, so dlsym can find it by this exact string.
__attribute__((visibility("default"))) int SignaturePlugin_Live() { return g_live; }

}  // extern "C"

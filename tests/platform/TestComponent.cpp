// A component server for the tests: two classes, one whose factory offers IPluginSetup and one whose
// factory does not. Its counters are read back through the extra "TestComponent_" exports.
#include <atomic>
#include <cstring>
#include <string>

#include "common/IPluginSetup.h"
#include "platform/Com.h"
#include "platform/ComRegistry.h"
#include "TestThing.h"

using namespace plat;

// Classes served here.
extern "C" const CLSID kTestClassWithSetup = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
extern "C" const CLSID kTestClassPlain = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};

namespace {

// Things and factories are counted together, up in their constructors and down in their
// destructors; DllCanUnloadNow needs both this and g_locks at zero.
std::atomic<int> g_liveObjects{0};
std::atomic<int> g_locks{0};
std::atomic<int> g_setDataFolderCalls{0};
std::atomic<int> g_getClassObjectCalls{0};
std::string g_lastFolder;

class Thing final : public ITestThing {
public:
    explicit Thing(int answer) : m_answer(answer) { ++g_liveObjects; }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A refusal leaves *out null, since it was cleared first, and takes no reference.
        if (iid != IID_IUnknown && iid != kIID_ITestThing) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<ITestThing*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        // The count is returned from the local copy because m_refs is gone once the object has
        // deleted itself.
        if (left == 0) delete this;
        return left;
    }
    int Answer() override { return m_answer; }

private:
    // Private, so that an object can end only through its last Release.
    ~Thing() { --g_liveObjects; }
    std::atomic<std::uint32_t> m_refs{1};
    int m_answer;
};

// One factory object per class, alive while referenced.
class Factory final : public IPluginSetup {
public:
    // offersSetup decides only what QueryInterface admits to: both kinds of factory have the
    // IPluginSetup methods, but with false a request for IID_IPluginSetup gets E_NOINTERFACE.
    Factory(int answer, bool offersSetup) : m_answer(answer), m_offersSetup(offersSetup) { ++g_liveObjects; }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
        } else if (iid == IID_IPluginSetup && m_offersSetup) {
            *out = static_cast<IPluginSetup*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* t = new Thing(m_answer);
        // The new Thing starts with one reference, held here. On success QueryInterface makes it
        // two and the Release below leaves the caller's one; on a refused iid the count goes from
        // one to zero and the Thing is deleted.
        const HRESULT hr = t->QueryInterface(iid, out);
        t->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override
    {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }
    HRESULT SetDataFolder(const char* folder) override
    {
        // Counted across all factories and before the failure is returned, so a test can tell that
        // the call came. A null folder is recorded as an empty string.
        ++g_setDataFolderCalls;
        g_lastFolder = folder ? folder : "";
        return E_FAIL;  // the cache must not care
    }
    // Goes by the number of calls, not by their result: after one SetDataFolder, which answered
    // E_FAIL, this still gives 1.
    HRESULT IsDataFolderSet(std::int32_t* isSet) override
    {
        if (!isSet) return E_POINTER;
        *isSet = g_setDataFolderCalls > 0;
        return S_OK;
    }

private:
    ~Factory() { --g_liveObjects; }
    std::atomic<std::uint32_t> m_refs{1};
    int m_answer;
    bool m_offersSetup;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Counted before the class is looked up, so a request for an unknown class counts too; one
    // with a null out does not.
    ++g_getClassObjectCalls;
    Factory* f = nullptr;
    if (clsid == kTestClassWithSetup)
        f = new Factory(42, true);
    else if (clsid == kTestClassPlain)
        f = new Factory(7, false);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    // Each call makes its own factory; as in CreateInstance, the Release below leaves it to the
    // caller or deletes it when iid is refused.
    const HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return g_liveObjects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    const std::string self = ComRegistry::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (self.empty()) return SELFREG_E_CLASS;
    for (const CLSID* c : {&kTestClassWithSetup, &kTestClassPlain}) {
        const HRESULT hr = ComRegistry::Register(*c, self);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    ComRegistry::Unregister(kTestClassWithSetup);
    ComRegistry::Unregister(kTestClassPlain);
    return S_OK;
}

__attribute__((visibility("default"))) int TestComponent_SetDataFolderCalls() { return g_setDataFolderCalls; }
__attribute__((visibility("default"))) int TestComponent_GetClassObjectCalls() { return g_getClassObjectCalls; }
// The pointer reaches into g_lastFolder and may dangle after the next SetDataFolder, so a caller
// that needs the text longer must copy it.
__attribute__((visibility("default"))) const char* TestComponent_LastFolder() { return g_lastFolder.c_str(); }
__attribute__((visibility("default"))) int TestComponent_LiveObjects() { return g_liveObjects; }

}  // extern "C"

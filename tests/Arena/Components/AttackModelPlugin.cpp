// Attack-model plug-ins for the tests, one component with five classes: a model whose effectiveness
// follows the weapon's database id (kept as a u32 of its own), one answering 250, one that fails every
// resolution, one whose Load reads less than its block holds, and one whose Init fails.
#include <atomic>
#include <cstring>

#include "Arena/Components/AttackModel.h"
#include "platform/Com.h"

using namespace plat;

namespace {

// QueryInterface compares against this value, so it has to match the id by which the host asks for
// the interface.
constexpr IID kAttackModel = {0x01124E06, 0x646D, 0x4AB5, {0xA5, 0xD5, 0xC8, 0x84, 0xA8, 0xC0, 0x08, 0xE1}};
// The five class ids differ only in their last byte. AttackModelTest.cpp repeats them, so a change
// has to be made in both places.
constexpr CLSID kByWeapon = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID kStrong = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr CLSID kFails = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr CLSID kShortLoad = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
constexpr CLSID kInitFails = {0x5A1E0002, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x05}};
std::atomic<int> g_live{0};
std::atomic<int> g_loads{0};
std::atomic<int> g_resolves{0};

// One class plays all five models and picks its behaviour by m_cls. An object starts with one
// reference, owned by whoever made it, and the private destructor leaves Release as the way to end
// it.
class Model final : public IAttackModel {
public:
    explicit Model(const CLSID& cls) : m_cls(cls) { ++g_live; }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != kAttackModel) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IAttackModel*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        // The count was copied first, because m_refs is gone once the object has deleted itself.
        return left;
    }
    HRESULT Init(IUnitInfo2** weapon, IRandomNumber*) override
    {
        if (m_cls == kInitFails) return E_FAIL;
        // Weapon 2 hits at 60 %, any other misses.
        if (weapon && *weapon) m_value = (*weapon)->GetDatabaseId() == 2 ? 60 : 0;
        return S_OK;
    }
    HRESULT Resolve(IUnitInfo2** target, std::uint32_t* effectiveness) override
    {
        // Counted before any check, so that failing resolutions show in the counter too.
        ++g_resolves;
        if (!target || !*target || !effectiveness) return E_POINTER;
        if (m_cls == kFails) return E_FAIL;
        *effectiveness = m_cls == kStrong ? 250 : m_value;
        return S_OK;
    }
    void Load(IModelStreamIn* in) override
    {
        ++g_loads;
        // Reads four bytes for every class. For kShortLoad the block announces eight, so four are
        // left for the caller to skip.
        in->ReadBytes(&m_value, 4);
    }
    void Save(IModelStreamOut* out) override
    {
        // The block is kind (4), class id (16), length (4) and value (4), 28 bytes in all, or 32
        // with the spare word. The length covers only what follows it. Load starts at the value,
        // so the caller must have read the header.
        const std::uint32_t kind = 1, length = m_cls == kShortLoad ? 8 : 4, spare = 0xDEADBEEF;
        out->WriteBytes(&kind, 4);
        out->WriteBytes(&m_cls, 16);
        out->WriteBytes(&length, 4);
        out->WriteBytes(&m_value, 4);
        if (m_cls == kShortLoad) out->WriteBytes(&spare, 4);  // never read back
    }
    // Change records carry the bare value without a header; Playback has to read exactly as much
    // as Record wrote.
    void Record(IModelStreamOut* out) override { out->WriteBytes(&m_value, 4); }
    void Playback(IModelStreamIn* in, bool) override { in->ReadBytes(&m_value, 4); }

private:
    ~Model() { --g_live; }
    std::atomic<std::uint32_t> m_refs{1};
    CLSID m_cls;
    std::uint32_t m_value = 0;
};

class Factory final : public IClassFactory {
public:
    explicit Factory(const CLSID& cls) : m_cls(cls) {}
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IClassFactory*>(this);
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
        auto* m = new Model(m_cls);
        // A successful query adds a reference for the caller, and the Release below gives up the
        // one from new. If the query fails, that Release ends the object and nothing leaks.
        const HRESULT hr = m->QueryInterface(iid, out);
        m->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    ~Factory() = default;
    std::atomic<std::uint32_t> m_refs{1};
    CLSID m_cls;
};

bool Served(const CLSID& c) { return c == kByWeapon || c == kStrong || c == kFails || c == kShortLoad || c == kInitFails; }

}  // namespace

extern "C" {

// C linkage and default visibility keep the plain name in the library's symbol table, where a
// lookup by name finds it.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Served(clsid)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* f = new Factory(clsid);
    const HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }
// The counters are read by name through dlsym, so names and signature must fit the cast in the
// test's PluginCount.
__attribute__((visibility("default"))) int AttackModelPlugin_Loads() { return g_loads; }
__attribute__((visibility("default"))) int AttackModelPlugin_Resolves() { return g_resolves; }
__attribute__((visibility("default"))) int AttackModelPlugin_Live() { return g_live; }

}  // extern "C"

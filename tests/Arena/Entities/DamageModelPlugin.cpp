// Damage-model plug-ins for the tests, one component with four classes: a model that keeps a u32
// of its own, one whose Init fails, one whose factory makes nothing, and one whose Load asks for
// more bytes than its block holds.
#include <atomic>
#include <cstring>

#include "Arena/Components/DamageModel.h"
#include "platform/Com.h"

using namespace plat;

namespace {

constexpr IID kDamageModel = {0x8E0B06F4, 0x6FEF, 0x4C3F, {0xA4, 0x21, 0x78, 0xAF, 0xB2, 0x40, 0xD6, 0x3A}};
// The class id alone selects the behaviour: Model and Factory serve all four classes and compare
// their stored id where one differs.
constexpr CLSID kKeeps = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr CLSID kInitFails = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr CLSID kRefuses = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr CLSID kGreedy = {0x5A1E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
// Counts living models only; DllCanUnloadNow answers from it.
std::atomic<int> g_live{0};
// The value of the last successful Load; a failed read leaves it as it was.
std::atomic<std::uint32_t> g_lastLoaded{0};
std::atomic<int> g_loads{0};

// Starts with one reference, held by its creator. The private destructor leaves Release as the way
// to end it, so a model cannot sit on the stack.
class Model final : public IDamageModel {
public:
    explicit Model(const CLSID& cls) : m_cls(cls) { ++g_live; }
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        // The result is cleared before the id is tested, so a refused caller gets null and not a
        // stale pointer.
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != kDamageModel) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDamageModel*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // For the failing class the object exists and still has to be released by whoever made it.
    bool Init(IUnitInfo*, IRandomNumber*) override { return m_cls != kInitFails; }
    bool ApplyDamage(std::uint32_t, std::uint32_t, float, float) override { return false; }
    bool Repair(std::uint32_t) override { return false; }
    std::uint32_t GetCapacity() override { return 7; }
    // Reports the loaded value as damage, which lets a host see through the interface whether Load
    // took effect.
    std::uint32_t GetDamage() override { return m_value; }
    std::uint32_t GetDamagePercent() override { return 0; }
    bool HandleMessage(std::uint32_t, std::uint32_t, const void*) override { return false; }
    void Load(IModelStreamIn* in) override
    {
        ++g_loads;
        // Asks for 100 bytes where Save puts 4 in the block. The result is ignored and m_value
        // stays, but the call is counted.
        if (m_cls == kGreedy) {
            std::uint8_t big[100];
            in->ReadBytes(big, sizeof big);
            return;
        }
        if (in->ReadBytes(&m_value, 4)) g_lastLoaded = m_value;
    }
    // Writes the header as well: 4 bytes of category, 16 of class id, 4 of length, then the 4-byte
    // value, 28 in all. The length covers the value alone, and Load reads just that, so the caller
    // must have consumed the header.
    void Save(IModelStreamOut* out) override
    {
        const std::uint32_t category = 1, length = 4;
        out->WriteBytes(&category, 4);
        out->WriteBytes(&m_cls, 16);
        out->WriteBytes(&length, 4);
        out->WriteBytes(&m_value, 4);
    }
    void Record(IModelStreamOut*) override {}
    void Playback(IModelStreamIn*, bool) override {}
    void ReadDamage(IModelStreamIn*) override {}
    void WriteDamage(IModelStreamOut*) override {}
    // A start value other than zero, so a model that never loaded differs from one that loaded
    // zero.
    std::uint32_t m_value = 0x600D;

private:
    ~Model() { --g_live; }
    std::atomic<std::uint32_t> m_refs{1};
    CLSID m_cls;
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
        // The factory itself can be had for this class; it is making the object that fails.
        if (m_cls == kRefuses) return E_FAIL;
        auto* m = new Model(m_cls);
        const HRESULT hr = m->QueryInterface(iid, out);
        // Gives up the creator's reference. After a successful query the caller's remains; after a
        // failed one the count reaches zero and the model is freed.
        m->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    ~Factory() = default;
    std::atomic<std::uint32_t> m_refs{1};
    CLSID m_cls;
};

}  // namespace

extern "C" {

// Exported with C linkage, so a host can look it up by its plain name.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // Ids outside the four are refused here, before a factory is made.
    if (clsid != kKeeps && clsid != kInitFails && clsid != kRefuses && clsid != kGreedy) return CLASS_E_CLASSNOTAVAILABLE;
    auto* f = new Factory(clsid);
    const HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }
// The counters are local to this component, so tests read them through these exports.
__attribute__((visibility("default"))) int DamageModelPlugin_Loads() { return g_loads; }
__attribute__((visibility("default"))) std::uint32_t DamageModelPlugin_LastLoaded() { return g_lastLoaded; }

}  // extern "C"

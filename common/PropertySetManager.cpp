/*
 * Finds, registers, loads and saves property sets by name. The program's register is itself a
 * property set whose items hold the sets, keyed by name id. A thread whose game has its own
 * register searches that first and fills it with copies of the program's sets as they are asked
 * for. Loading turns a name into a path, reads the file and registers the result if it is valid.
 * The base directory is put in front of plain names, so it has to be set before loading or saving.
 */
#include "common/PropertySetManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/DiagnosticHandlers.h"
#include "common/StringRegistry.h"
#include "common/fixpath.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

bool EndsWithQvs(const std::string& name)
{
    // For a shorter name size() - 4 would wrap around and substr would throw.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".qvs";
}

// Reads one file and registers the set when it is valid.
bool LoadFromPath(const std::string& path, SmartPointer<PropertySet>& set, bool report)
{
    if (path.size() > kMaxPathLength) {
        set = PropertySet::Failed(path, PropertySetReadCode::PathTooLong, report);
        return false;
    }
    set = AdoptSmart<PropertySet>(new PropertySet(path, report));
    if (!set->IsValid()) return false;
    // If the name is already registered, the properties are merged into the registered set, while
    // `set` keeps the newly read object, which is then not the registered one.
    RegisterPropertySet(set);
    return true;
}

}  // namespace

namespace {
std::atomic<PropertySetScope> g_scope{nullptr};

// Null sends the caller to the program's register: either no scope is set or the scope gave no
// register for this thread.
PropertySetRegister* GameRegister()
{
    const PropertySetScope scope = g_scope.load();
    return scope != nullptr ? scope() : nullptr;
}

// The program's register: read and changed under it by any thread.
std::recursive_mutex& ProgramRegisterLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex;  // lives until the process ends
    return *lock;
}
}  // namespace

bool PropertySetRegister::Find(std::uint32_t id, SmartPointer<PropertySet>& set) const
{
    const auto it = m_sets.find(id);
    // An entry with an empty holder counts as missing.
    if (it == m_sets.end() || !it->second) {
        set = SmartPointer<PropertySet>();
        return false;
    }
    set = it->second;
    return true;
}

void SetPropertySetScope(PropertySetScope scope) { g_scope.store(scope); }

PropertySetManager& PropertySetManager::Instance()
{
    static PropertySetManager* const instance = new PropertySetManager;  // lives until the process ends
    return *instance;
}

// The folder is used as given: without its trailing separator, "C:\Game\Sets" and "Rules" would
// join to "C:\Game\SetsRules".
void SetBaseDirectory(const std::string& folder)
{
    PropertySetManager::Instance().SetBaseDirectory(folder);
}

const std::string& GetBaseDirectory()
{
    return PropertySetManager::Instance().GetBaseDirectory();
}

bool GetPropertySet(std::uint32_t id, SmartPointer<PropertySet>& set)
{
    if (PropertySetRegister* own = GameRegister()) {
        if (own->Find(id, set)) return true;
        // The program's set, through its stream form: the game's copy shares no item with it, and its
        // parent and set values are looked up (and copied) in the game too.
        ByteWriter form;
        {
            // Held only while the set is written out; the copy is built from the bytes after the
            // lock is released.
            std::lock_guard<std::recursive_mutex> guard(ProgramRegisterLock());
            const auto& items = PropertySetManager::Instance().Items();
            const auto it = items.find(id);
            SmartPointer<PropertySet> program;
            if (it == items.end() || !it->second || !it->second->GetPropertySet(program) || !program) {
                set = SmartPointer<PropertySet>();
                return false;
            }
            program->WriteBinary(form);
        }
        auto copy = AdoptSmart<PropertySet>(new PropertySet);
        ByteReader r(form.Data());
        if (!copy->ReadBinary(r)) {
            set = SmartPointer<PropertySet>();
            return false;
        }
        // Entered only after a complete read, so a failed one leaves no entry for this id.
        own->Put(id, copy);
        set = copy;
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(ProgramRegisterLock());
    return PropertySetManager::Instance().GetPropertySet(id, set) && set;
}

bool GetPropertySet(const std::string& name, SmartPointer<PropertySet>& set)
{
    return GetPropertySet(GetId(name), set);
}

bool RegisterPropertySet(const SmartPointer<PropertySet>& set)
{
    if (!set) {
        ReportError("PropertySetManager::RegisterPropertySet : (t_spPropertySet.Valid()) failed\n");
        return false;
    }
    if (!set->IsValid()) return false;
    const std::uint32_t id = GetId(set->GetName());
    SmartPointer<PropertySet> registered;
    if (PropertySetRegister* own = GameRegister()) {
        // The lookup may first copy the program's set into the game, so the merge changes that
        // copy and not the original. If the program has x=1, y=2 and the game registers the same
        // name with x=5, the game sees x=5, y=2 and the program keeps x=1.
        if (GetPropertySet(id, registered)) registered->CopyPropertiesFrom(*set);
        else own->Put(id, set);
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(ProgramRegisterLock());
    PropertySetManager& manager = PropertySetManager::Instance();
    // Lookup and insertion share one lock, so two threads registering the same name cannot both
    // find it missing.
    if (manager.GetPropertySet(id, registered) && registered) {
        registered->CopyPropertiesFrom(*set);
        return true;
    }
    return manager.SetPropertySet(id, set);
}

// Walks the program's register only, even on a game's thread, in ascending id order rather than
// alphabetically.
bool NextPropertySetName(std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(ProgramRegisterLock());
    const auto& items = PropertySetManager::Instance().Items();
    auto it = items.begin();
    if (!name.empty()) {
        it = items.find(GetId(name));
        if (it != items.end()) ++it;
    }
    // Cleared only after the lookup has used it.
    name.clear();
    if (it == items.end()) return false;
    return GetString(it->first, name);
}

bool IsPlainSetName(const std::string& name)
{
    return !name.empty() && name[0] != '.' && name.find_first_of("/\\:") == std::string::npos;
}

bool LoadPropertySet(const std::string& name, SmartPointer<PropertySet>& set, bool report)
{
    const std::string& base = GetBaseDirectory();
    std::string path = name;
    if (!name.empty() && name[0] == '.') {
        if (!ExpandDotPath(path, base)) path = base + name.substr(2);  // too long: refused below
    } else if (name.find(':') == std::string::npos && (name.empty() || name[0] != '/')) {
        path = base + name;
    }
    const std::size_t dot = name.find('.');
    // The first dot of the name decides: a dot with at most three characters after it counts as an
    // extension. "a.qvs" has 5 - 1 = 4 and stays as it is, "data.sets" has 9 - 4 = 5 and gets
    // ".QVS" added.
    if (dot == std::string::npos || name.size() - dot > 4) path += ".QVS";
    return LoadFromPath(path, set, report);
}

void LoadAllPropertySets()
{
    const std::string& base = GetBaseDirectory();
    const std::string folder = base.empty() ? std::string(".") : plat::ToNativePath(base);
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the loop does not run and no set is loaded.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_directory(kindError)) continue;
        const std::string entry = it->path().filename().string();
        if (EndsWithQvs(entry)) names.push_back(entry);
    }
    std::sort(names.begin(), names.end());  // a stable order: later files merge into earlier sets
    for (const std::string& entry : names) {
        SmartPointer<PropertySet> scratch;
        LoadFromPath(base + entry, scratch, true);
    }
}

bool SavePropertySet(const SmartPointer<PropertySet>& set)
{
    if (!set) return false;
    const std::string& name = set->GetName();
    if (!IsPlainSetName(name)) {
        ReportError("Unable to save Property Set " + name + " : Not a plain set name\n");
        return false;
    }
    const std::string path = GetBaseDirectory() + name + ".qvs";
    if (path.size() > kMaxPathLength) {
        ReportError("Unable to save Property Set " + name + " to " + path + " : Path too long\n");
        return false;
    }
    std::string why;
    if (!set->WriteText(path, &why)) {
        ReportError("Unable to save Property Set " + name + " to " + path + (why.empty() ? "" : " : " + why) + "\n");
        return false;
    }
    return true;
}

bool SaveAllPropertySets()
{
    bool allSaved = true;
    // A failed save does not stop the loop; the remaining sets are still written.
    for (const auto& [id, item] : PropertySetManager::Instance().Items()) {
        SmartPointer<PropertySet> set;
        if (item->GetPropertySet(set) && set && !SavePropertySet(set)) allSaved = false;
    }
    return allSaved;
}

#pragma once
// The program-wide register of property sets by name, and their files in the property-set folder.
// Created on first use and kept until the process ends; its own lock guards it. A server's hosted
// games each keep a register of their own beside it (PropertySetRegister).
#include <cstdint>
#include <map>
#include <string>

#include "common/PropertySet.h"

class PropertySetManager : public PropertySet {
public:
    /// The one instance; made on first use.
    static PropertySetManager& Instance();

    void SetBaseDirectory(const std::string& folder) { m_baseDirectory = folder; }
    const std::string& GetBaseDirectory() const { return m_baseDirectory; }

private:
    PropertySetManager() = default;
    ~PropertySetManager() override = default;

    std::string m_baseDirectory;  // with its trailing separator; set names are appended to it
};

/// The property sets of one hosted game: the sets it registers (its sides' "<side>_<set>" copies, the
/// rules it reads) and its own copies of the program's sets, made on first use, so that games hosted
/// side by side share no set and change none of the program's. Used by the game's own thread only.
class PropertySetRegister {
public:
    bool Find(std::uint32_t id, SmartPointer<PropertySet>& set) const;
    void Put(std::uint32_t id, const SmartPointer<PropertySet>& set) { m_sets[id] = set; }
    void Clear() { m_sets.clear(); }
    std::size_t Count() const { return m_sets.size(); }

private:
    std::map<std::uint32_t, SmartPointer<PropertySet>> m_sets;
};
/// The calling thread's game's register, or null for the program's.
using PropertySetScope = PropertySetRegister* (*)();
/// Set once at start-up (the server's); null: the program's register only.
void SetPropertySetScope(PropertySetScope scope);

/// The folder of the property-set files, given with its trailing separator ("C:\Game\Sets\").
void SetBaseDirectory(const std::string& folder);
const std::string& GetBaseDirectory();

/// The registered set of that name; false and an empty holder when there is none. In a game with a
/// register of its own, its set, or its own copy of the program's (parent and set values its own too).
bool GetPropertySet(std::uint32_t id, SmartPointer<PropertySet>& set);
bool GetPropertySet(const std::string& name, SmartPointer<PropertySet>& set);

/// Makes a valid set findable by its name (in the calling thread's game's register when it has one). A
/// set of the same name already registered there stays the registered object and takes the new set's
/// own properties. False for an empty or invalid set.
bool RegisterPropertySet(const SmartPointer<PropertySet>& set);

/// Walks the registered set names: "" gives the first, a registered name the next. False, with the
/// name emptied, when there is no further set or the name is not registered.
bool NextPropertySetName(std::string& name);

/// True for a set name that stays inside the property-set folder: not empty, no drive, no
/// separator, not starting with '.'. Names read from files must be plain.
bool IsPlainSetName(const std::string& name);

/// Reads the set named `name` from the property-set folder (".QVS" added unless the name has a short
/// extension; a name with a drive or a Linux absolute path is used alone; ".\name" is placed under
/// the folder), hands it out valid or not, and registers it when valid. Returns whether it is valid.
bool LoadPropertySet(const std::string& name, SmartPointer<PropertySet>& set, bool report);

/// Loads every "*.QVS" file of the property-set folder (any letter case), in name order, reporting failures.
void LoadAllPropertySets();

/// Writes the set as <folder><name>.qvs (an existing file of that name in another letter case is
/// replaced). Failures are reported; an empty holder does nothing. Returns whether it was written.
bool SavePropertySet(const SmartPointer<PropertySet>& set);

/// Saves every registered set in ascending id of their names; false when any failed.
bool SaveAllPropertySets();

#pragma once
// The program-wide register of property sets by name, and their files in the property-set folder.
// Created on first use and kept until the process ends. Takes no lock: callers on several threads
// serialise their calls.
#include <cstdint>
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

/// The folder of the property-set files, given with its trailing separator ("C:\Game\Sets\").
void SetBaseDirectory(const std::string& folder);
const std::string& GetBaseDirectory();

/// The registered set of that name; false and an empty holder when there is none.
bool GetPropertySet(std::uint32_t id, SmartPointer<PropertySet>& set);
bool GetPropertySet(const std::string& name, SmartPointer<PropertySet>& set);

/// Makes a valid set findable by its name. A set of the same name already registered stays the
/// registered object and takes the new set's own properties. False for an empty or invalid set.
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

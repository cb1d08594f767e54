#pragma once
// A named bag of typed values that can inherit from a parent set: a lookup the set cannot answer
// continues in its parent, up the chain. The tunable parameter collections of the game (mission
// parameter defaults, rules of engagement) are property sets, kept in `.QVS` files.
#include <cstdint>
#include <map>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IPropertyItem.h"
#include "common/NameString.h"
#include "database/ISmartObject.h"
#include "database/SmartObject.h"
#include "database/SmartPointer.h"

class IniFile;

/// Result of reading the text form; 1 to 8 are the ini reader's status codes. Reported with
/// `PropertySetReadReason`.
enum class PropertySetReadCode : std::uint16_t {
    Success = 0,
    SectionNotFound = 1,
    KeyNotFound = 2,
    EndOfFile = 3,
    StringTooLong = 4,
    SectionNameTooLong = 5,
    KeyNameTooLong = 6,
    NoStringMatch = 7,
    OpenFailed = 8,
    ParentNotLoaded = 0x8001,
    NoProperties = 0x8002,      ///< a warning: the set is valid
    CyclicSetReference = 0x8003,  ///< the file is already being read further up (inheritance or set value)
    NotAPlainName = 0x8004,     ///< a set name from a file that would leave the property-set folder
    PathTooLong = 0x8005,
    NestedTooDeep = 0x8006,     ///< parents and set values nest deeper than kMaxSetNesting files
    InvalidPropertyType = 0x9001,
    InvalidPropertySet = 0x9002,
};

/// Sets read from files inherit (or hold set values read from further files) no deeper than this;
/// no real set comes near it, and a deeper chain is refused rather than read.
constexpr std::size_t kMaxSetNesting = 32;

/// The reason text of a read code, as the report shows it after "... from <path> : ".
std::string PropertySetReadReason(PropertySetReadCode code, const std::string& contextKey);

class PropertySet : public ISmartObject {
public:
    using ItemMap = std::map<std::uint32_t, SmartPointer<IPropertyItem>>;  ///< by property name id

    /// Empty, unnamed, without parent, not valid.
    PropertySet();
    /// Reads the text form from `path`; valid only when the whole file was read without error.
    /// With `report`, failures and the no-properties warning go to ReportError.
    PropertySet(const std::string& path, bool report);
    virtual ~PropertySet();
    PropertySet(const PropertySet&) = delete;
    PropertySet& operator=(const PropertySet&) = delete;

    std::uint32_t AddRef() override { return m_counter.AddRef(); }
    std::uint32_t Release() override { return m_counter.Release(); }

    /// True when this set or any ancestor has the property.
    bool HasProperty(std::uint32_t id);
    bool HasProperty(const std::string& name);

    // Getters clear the output, then ask the nearest set of the chain that has the property; false
    // when none has it or that item holds another type (the search does not go past it).
    bool GetInteger(std::uint32_t id, std::int32_t& value);
    bool GetInteger(const std::string& name, std::int32_t& value);
    bool GetReal(std::uint32_t id, double& value);
    bool GetReal(const std::string& name, double& value);
    bool GetString(std::uint32_t id, std::string& value);
    bool GetString(const std::string& name, std::string& value);
    bool GetPropertySet(std::uint32_t id, SmartPointer<PropertySet>& value);
    bool GetPropertySet(const std::string& name, SmartPointer<PropertySet>& value);

    // Setters act on this set only: a new item when it has none, else the item's own setter
    // (false, item unchanged, when that item holds another type).
    bool SetInteger(std::uint32_t id, std::int32_t value);
    bool SetInteger(const std::string& name, std::int32_t value);
    bool SetReal(std::uint32_t id, double value);
    bool SetReal(const std::string& name, double value);
    bool SetString(std::uint32_t id, const std::string& value);
    bool SetString(const std::string& name, const std::string& value);
    bool SetPropertySet(std::uint32_t id, const SmartPointer<PropertySet>& value);
    bool SetPropertySet(const std::string& name, const SmartPointer<PropertySet>& value);

    /// Adds a "Null" marker when this set lacks the property; false and no change otherwise.
    bool DeclareProperty(std::uint32_t id);
    bool DeclareProperty(const std::string& name);
    /// Adds the item (shared, not copied) when this set lacks the name; false keeps the existing one.
    bool AddProperty(const std::string& name, const SmartPointer<IPropertyItem>& item);
    bool AddProperty(std::uint32_t id, const SmartPointer<IPropertyItem>& item);

    /// Names the set and makes it valid (registrable).
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_name.Get(); }
    /// The file the set was read from; empty for sets built in code.
    const std::string& GetPath() const { return m_path.Get(); }
    bool IsValid() const { return m_valid; }
    /// How the last text read ended (Success for sets not read from a file).
    PropertySetReadCode GetReadCode() const { return m_readCode; }

    const SmartPointer<PropertySet>& GetParent() const { return m_parent; }
    /// Sets the set to inherit from (empty for none). Refused, with a report, when the set would
    /// become its own ancestor: lookups would never end.
    bool SetParent(const SmartPointer<PropertySet>& parent);

    /// Puts every item of `source` itself (not its ancestors) into this set, replacing same-named ones.
    void CopyPropertiesFrom(PropertySet& source);
    /// Flattens the chain of `source` into this set: the nearest set of the chain wins, items this
    /// set already has stay.
    void CopyAllPropertiesFrom(PropertySet& source);

    const ItemMap& Items() const { return m_items; }

    /// An invalid set standing for a read that could not start; reported like a failed read.
    static SmartPointer<PropertySet> Failed(const std::string& path, PropertySetReadCode code, bool report);

    /// Stream form: name, path, parent name, u32 count, then per item its name, type code and value.
    bool WriteBinary(ByteWriter& out);
    /// Reads the stream form into a fresh set and marks it valid; the parent and set-valued items
    /// resolve to registered sets only. A damaged form (short, impossible count, unknown type code)
    /// fails the read and leaves the set invalid.
    bool ReadBinary(ByteReader& in);
    /// Writes the text form (CR LF lines) through a temporary file; false when it cannot be written,
    /// leaving any earlier file as it was. A name or text holding a line break cannot be written
    /// (the form has no escapes): nothing is written and why, when given, says which one.
    bool WriteText(const std::string& path, std::string* why = nullptr);

private:
    IPropertyItem* FindItem(std::uint32_t id);
    IPropertyItem* OwnItem(std::uint32_t id);
    template <class T, class Setter>
    bool SetValue(std::uint32_t id, Setter&& set);
    PropertySetReadCode ReadText(IniFile& ini, std::string& contextKey, std::uint32_t& endIndex);
    PropertySetReadCode ReadProperties(IniFile& ini, std::uint32_t& endIndex);

    SmartObject<PropertySet> m_counter{this};  // the last Release deletes the set
    ItemMap m_items;
    NameString m_name;
    NameString m_path;
    SmartPointer<PropertySet> m_parent;
    bool m_valid = false;
    PropertySetReadCode m_readCode = PropertySetReadCode::Success;
};

/*
 * Keeps typed properties by numeric id and looks them up in the set itself first, then up its
 * chain of parents. Forms that take a name turn it into an id and call the id form. Sets come from
 * ini text through the constructor, ReadText and ReadProperties, or from a byte stream through
 * ReadBinary; in both, parents and set values are given by name and resolved to other sets. The
 * thread-local list of files being read stops loops and deep nesting during text loading, and
 * SetParent keeps parent chains free of loops, which lookups need to end.
 */
#include "common/PropertySet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <limits>
#include <locale>
#include <set>
#include <sstream>
#include <vector>

#include "common/DiagnosticHandlers.h"
#include "common/IniFile.h"
#include "common/PropertyItemBase.h"
#include "common/PropertyItemInteger.h"
#include "common/PropertyItemNull.h"
#include "common/PropertyItemPropertySet.h"
#include "common/PropertyItemReal.h"
#include "common/PropertyItemString.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "platform/Paths.h"

namespace {

constexpr std::size_t kValueBufferSize = 255;  // names and values: at most 254 characters
// The smallest item is an empty name with a Null value, 2 + 1 bytes; ReadBinary checks the item
// count against it before looping.
constexpr std::size_t kMinStreamItemBytes = 3;   // u16 name length and the type code

std::uint32_t IdOf(const std::string& name)
{
    return GetId(name);
}

std::string NameOf(std::uint32_t id)
{
    std::string name;
    ::GetString(id, name);
    return name;
}

// Files being read on this thread, outermost first: a parent or set value naming one of them
// would be read again and again.
thread_local std::vector<std::string> t_filesBeingRead;

// Keeps a file on the list while in scope, so early returns and exceptions take it off too.
// Instances must end in reverse order of creation, since the destructor pops the last entry
// whatever it is.
class ReadingFile {
public:
    explicit ReadingFile(std::string file) { t_filesBeingRead.push_back(std::move(file)); }
    ~ReadingFile() { t_filesBeingRead.pop_back(); }
    ReadingFile(const ReadingFile&) = delete;
    ReadingFile& operator=(const ReadingFile&) = delete;
};

// Compares plain text, so the path must be in the form ToNativePath returns.
bool IsBeingRead(const std::string& file)
{
    return std::find(t_filesBeingRead.begin(), t_filesBeingRead.end(), file) != t_filesBeingRead.end();
}

// Signed decimal as the files hold it: leading blanks, optional sign, digits up to the first other
// character, none gives 0. 2147483648 to 4294967295 are the writer's unsigned form of negative
// values and keep their 32 bits; anything larger saturates.
std::int32_t ParseInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The cap lies above the 32-bit range, so an overlong number is still seen as too large, while
    // 2^40 * 10 + 9 stays far from overflowing 64 bits.
    constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0'), kCap);
    if (negative) {
        // 2147483648 does not fit a positive int32, so -2147483648 cannot be made by negation;
        // -5000000000 ends at the same minimum.
        const std::uint64_t limit = std::uint64_t{1} << 31;
        return magnitude >= limit ? std::numeric_limits<std::int32_t>::min()
                                  : -static_cast<std::int32_t>(magnitude);
    }
    if (magnitude > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    // 4294967295 becomes -1 here, while 4294967296 has already saturated to 2147483647.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
}

// from_chars takes neither leading blanks nor a plus sign, so both are skipped first. It ignores
// the locale and stops at the first character that does not fit: "+2.5 m" gives 2.5. No number, or
// one out of range, gives 0.0.
double ParseReal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

// Property keys of index n: "PropertyName<n>" and so on, any case; 0 for other keys.
std::uint32_t PropertyKeyIndex(const std::string& key)
{
    for (const char* prefix : {"propertyname", "propertytype", "propertyvalue"}) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        // At most nine digits are accepted, so the index cannot overflow: "PropertyName12" gives
        // 12, and a key with ten digits gives 0.
        if (key.size() <= n || key.size() > n + 9) continue;
        bool match = true;
        for (std::size_t i = 0; i < n && match; ++i)
            match = static_cast<char>(std::tolower(static_cast<unsigned char>(key[i]))) == prefix[i];
        if (!match) continue;
        std::uint32_t index = 0;
        for (std::size_t i = n; i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9') return 0;
            index = index * 10 + static_cast<std::uint32_t>(key[i] - '0');
        }
        return index;
    }
    return 0;
}

std::string ReportText(const std::string& path, PropertySetReadCode code, const std::string& contextKey)
{
    // Worded as a warning because ReadText still marks a set without properties as valid.
    if (code == PropertySetReadCode::NoProperties)
        return "Warning creating Property Set from " + path + " : No properties defined\n";
    return "Unable to create Property Set from " + path + " : " + PropertySetReadReason(code, contextKey) + "\n";
}

// A set named inside a file: the registered one, or the file of that name in the property-set
// folder. Names that would reach outside that folder are refused.
bool FindOrLoadNamedSet(const std::string& name, SmartPointer<PropertySet>& set)
{
    // A registered set wins before the name is checked, so the check concerns only names that
    // would be turned into a file.
    if (::GetPropertySet(name, set)) return true;
    if (!IsPlainSetName(name)) {
        // The caller still gets a set object, which carries the refusal code.
        set = PropertySet::Failed(name, PropertySetReadCode::NotAPlainName, true);
        return false;
    }
    return LoadPropertySet(name, set, true);
}

}  // namespace

// contextKey appears only in the texts for a missing key, an early end of file and a string that
// is too long; for other codes it may be empty.
std::string PropertySetReadReason(PropertySetReadCode code, const std::string& contextKey)
{
    switch (code) {
    case PropertySetReadCode::SectionNotFound: return "Section Not Found";
    case PropertySetReadCode::KeyNotFound: return "Key not found : " + contextKey;
    case PropertySetReadCode::EndOfFile: return "Unexpected end of file : " + contextKey;
    case PropertySetReadCode::StringTooLong: return "String too long : " + contextKey;
    case PropertySetReadCode::SectionNameTooLong: return "Section name too long : ";
    case PropertySetReadCode::KeyNameTooLong: return "Key name too long : ";
    case PropertySetReadCode::NoStringMatch: return "No String Match";
    case PropertySetReadCode::OpenFailed: return "Unable to open file";
    case PropertySetReadCode::ParentNotLoaded: return "Unable to load parent set";
    case PropertySetReadCode::CyclicSetReference: return "Cyclic set reference";
    case PropertySetReadCode::NotAPlainName: return "Not a plain set name";
    case PropertySetReadCode::PathTooLong: return "Path too long";
    case PropertySetReadCode::NestedTooDeep:
        return "Sets nest deeper than " + std::to_string(kMaxSetNesting) + " files";
    case PropertySetReadCode::InvalidPropertyType: return " Invalid property type in property definitions";
    case PropertySetReadCode::InvalidPropertySet: return " Invalid property set in property definitions";
    default: return " Unknown Error";
    }
}

PropertySet::PropertySet() = default;

// The outcome goes into m_readCode in either case; report only decides whether it is also sent to
// ReportError. A failed read still leaves an object with its path and code.
PropertySet::PropertySet(const std::string& path, bool report)
{
    m_path.Set(path);
    std::string contextKey;
    PropertySetReadCode code;
    std::uint32_t gapAt = 0;
    const std::string file = plat::ToNativePath(path);
    // The loop test comes before the depth test, so a set that leads back to itself is reported as
    // a loop and not as too deep.
    if (IsBeingRead(file)) {
        code = PropertySetReadCode::CyclicSetReference;
    } else if (t_filesBeingRead.size() >= kMaxSetNesting) {
        code = PropertySetReadCode::NestedTooDeep;
    } else {
        // Must live until ReadText returns: sets named in this file are loaded from inside that
        // call, and the list has to show this file by then.
        ReadingFile reading(file);
        IniFile ini(path);
        if (ini.GetStatus() == IniStatus::OpenFailed) {
            code = PropertySetReadCode::OpenFailed;
        } else {
            std::uint32_t endIndex = 0;
            code = ReadText(ini, contextKey, endIndex);
            // endIndex is the first number that could not be read. With properties 1, 2 and 4 it
            // is 3; the key PropertyName4 has index 4, which is >= 3, so gapAt becomes 3 and the
            // report names property 3.
            if (m_valid) {
                // Properties past the first missing number are ignored; say so rather than lose them quietly.
                for (const std::string& key : ini.GetKeyNames())
                    if (PropertyKeyIndex(key) >= endIndex) gapAt = endIndex;
            }
        }
    }
    m_readCode = code;
    if (!report) return;
    if (code != PropertySetReadCode::Success) ReportError(ReportText(path, code, contextKey));
    if (gapAt != 0)
        ReportError("Warning creating Property Set from " + path + " : Property " + std::to_string(gapAt) +
                    " missing, later properties ignored\n");
}

PropertySet::~PropertySet()
{
    m_parent.Release();
    m_items.clear();
}

// Builds a set without reading a file. It gets only the path and the code, so a caller can hand
// back a reason instead of an empty holder.
SmartPointer<PropertySet> PropertySet::Failed(const std::string& path, PropertySetReadCode code, bool report)
{
    auto set = AdoptSmart<PropertySet>(new PropertySet);
    set->m_path.Set(path);
    set->m_readCode = code;
    if (report) ReportError(ReportText(path, code, std::string()));
    return set;
}

// Name is required, Inherit is optional, and the properties come last. contextKey is set before
// each step because the report uses it when that step fails. After an early return, what was read
// so far stays in the object, but m_valid is not set.
PropertySetReadCode PropertySet::ReadText(IniFile& ini, std::string& contextKey, std::uint32_t& endIndex)
{
    std::string value;
    contextKey = "Name";
    // The cast below relies on IniStatus and PropertySetReadCode using the same numbers for the
    // same outcomes.
    if (!ini.GetString("PropertySet", "Name", value, kValueBufferSize))
        return static_cast<PropertySetReadCode>(ini.GetStatus());
    m_name.Set(value);

    contextKey = "Inherit";
    // A missing or empty Inherit means a set without parent and is no error.
    if (ini.GetString("PropertySet", "Inherit", value, kValueBufferSize) && !value.empty()) {
        SmartPointer<PropertySet> parent;
        if (!FindOrLoadNamedSet(value, parent)) return PropertySetReadCode::ParentNotLoaded;
        // Sets registered earlier may already form a long chain: lookups and releases walk it.
        std::size_t depth = 1;
        // depth counts this set too: a parent that itself has one parent gives 3. The walk stops
        // once the limit is passed, however long the chain is.
        for (PropertySet* up = parent.Get(); up && depth <= kMaxSetNesting; up = up->m_parent.Get()) ++depth;
        if (depth > kMaxSetNesting) return PropertySetReadCode::NestedTooDeep;
        if (!SetParent(parent)) return PropertySetReadCode::CyclicSetReference;
    }

    contextKey = "Properties";
    const PropertySetReadCode code = ReadProperties(ini, endIndex);
    // A missing key is the normal end of the numbered list; other codes are failures. An endIndex
    // of 1 means that not even the first property was complete.
    if (code != PropertySetReadCode::KeyNotFound) return code;
    m_valid = true;
    return endIndex > 1 ? PropertySetReadCode::Success : PropertySetReadCode::NoProperties;
}

// Reads properties 1, 2, 3 and so on until a key is missing or an entry is wrong. The loop ends
// only through a return, and ReadText judges the code.
PropertySetReadCode PropertySet::ReadProperties(IniFile& ini, std::uint32_t& endIndex)
{
    for (std::uint32_t i = 1;; ++i) {
        endIndex = i;
        const std::string number = std::to_string(i);
        std::string name, typeName, value;
        if (!ini.GetString("ALL", "PropertyName" + number, name, kValueBufferSize) ||
            !ini.GetString("ALL", "PropertyType" + number, typeName, kValueBufferSize))
            return static_cast<PropertySetReadCode>(ini.GetStatus());

        // Type names must match exactly, case included. Without a match the search ends at
        // kMaxPropertyTypeCode + 1, which the test after it catches.
        std::uint8_t type = 0;
        while (type <= kMaxPropertyTypeCode && typeName != PropertyTypeName(type)) ++type;
        if (type > kMaxPropertyTypeCode) return PropertySetReadCode::InvalidPropertyType;
        const auto kind = static_cast<PropertyType>(type);

        // A Null item has no value to read, so a file may leave out its PropertyValue key.
        if (kind != PropertyType::Null &&
            !ini.GetString("ALL", "PropertyValue" + number, value, kValueBufferSize))
            return static_cast<PropertySetReadCode>(ini.GetStatus());

        SmartPointer<IPropertyItem> item = CreatePropertyItem(type);
        switch (kind) {
        case PropertyType::Integer: item->SetInteger(ParseInteger(value)); break;
        case PropertyType::Real: item->SetReal(ParseReal(value)); break;
        case PropertyType::String: item->SetString(value); break;
        case PropertyType::PropertySet:
            // An empty value is what the writer makes of an item without a set: read it back as such.
            if (!value.empty()) {
                SmartPointer<PropertySet> set;
                if (!FindOrLoadNamedSet(value, set)) return PropertySetReadCode::InvalidPropertySet;
                item->SetPropertySet(set);
            }
            break;
        case PropertyType::Null: break;
        }
        // AddProperty keeps the first item of a name: when properties 1 and 3 are both called
        // Speed, number 3 is dropped without a report.
        AddProperty(name, item);
    }
}

// Looks in this set only. The pointer is borrowed from m_items, so it must not be used after the
// entry is gone.
IPropertyItem* PropertySet::OwnItem(std::uint32_t id)
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.Get();
}

// The nearest set wins whatever the type: if this set holds a text under an id and its parent an
// integer, GetInteger meets the text item and returns false.
IPropertyItem* PropertySet::FindItem(std::uint32_t id)
{
    for (PropertySet* set = this; set; set = set->m_parent.Get())
        if (IPropertyItem* item = set->OwnItem(id)) return item;
    return nullptr;
}

bool PropertySet::HasProperty(std::uint32_t id)
{
    return FindItem(id) != nullptr;
}

bool PropertySet::HasProperty(const std::string& name)
{
    return HasProperty(IdOf(name));
}

// value is cleared first, so a missing property or one of another type leaves 0 along with the
// false result. The other getters do the same with their own empty value.
bool PropertySet::GetInteger(std::uint32_t id, std::int32_t& value)
{
    value = 0;
    IPropertyItem* item = FindItem(id);
    return item && item->GetInteger(value);
}

bool PropertySet::GetInteger(const std::string& name, std::int32_t& value)
{
    return GetInteger(IdOf(name), value);
}

bool PropertySet::GetReal(std::uint32_t id, double& value)
{
    value = 0.0;
    IPropertyItem* item = FindItem(id);
    return item && item->GetReal(value);
}

bool PropertySet::GetReal(const std::string& name, double& value)
{
    return GetReal(IdOf(name), value);
}

bool PropertySet::GetString(std::uint32_t id, std::string& value)
{
    value.clear();
    IPropertyItem* item = FindItem(id);
    return item && item->GetString(value);
}

bool PropertySet::GetString(const std::string& name, std::string& value)
{
    return GetString(IdOf(name), value);
}

// True says that the item has the right type, not that there is a set: an item without one returns
// true and leaves value empty.
bool PropertySet::GetPropertySet(std::uint32_t id, SmartPointer<PropertySet>& value)
{
    value.Release();
    IPropertyItem* item = FindItem(id);
    return item && item->GetPropertySet(value);
}

bool PropertySet::GetPropertySet(const std::string& name, SmartPointer<PropertySet>& value)
{
    return GetPropertySet(IdOf(name), value);
}

// Changes this set only; an inherited property gets an own item that hides it. An existing own
// item keeps its type, so SetReal on an integer item returns false and changes nothing. T matters
// only for a new item.
template <class T, class Setter>
bool PropertySet::SetValue(std::uint32_t id, Setter&& set)
{
    if (IPropertyItem* item = OwnItem(id)) return set(*item);
    SmartPointer<IPropertyItem> item = AdoptSmart<IPropertyItem>(new T);
    set(*item);
    m_items.emplace(id, item);
    return true;
}

bool PropertySet::SetInteger(std::uint32_t id, std::int32_t value)
{
    return SetValue<PropertyItemInteger>(id, [&](IPropertyItem& item) { return item.SetInteger(value); });
}

bool PropertySet::SetInteger(const std::string& name, std::int32_t value)
{
    return SetInteger(IdOf(name), value);
}

bool PropertySet::SetReal(std::uint32_t id, double value)
{
    return SetValue<PropertyItemReal>(id, [&](IPropertyItem& item) { return item.SetReal(value); });
}

bool PropertySet::SetReal(const std::string& name, double value)
{
    return SetReal(IdOf(name), value);
}

bool PropertySet::SetString(std::uint32_t id, const std::string& value)
{
    return SetValue<PropertyItemString>(id, [&](IPropertyItem& item) { return item.SetString(value); });
}

bool PropertySet::SetString(const std::string& name, const std::string& value)
{
    return SetString(IdOf(name), value);
}

bool PropertySet::SetPropertySet(std::uint32_t id, const SmartPointer<PropertySet>& value)
{
    return SetValue<PropertyItemPropertySet>(id,
                                             [&](IPropertyItem& item) { return item.SetPropertySet(value); });
}

bool PropertySet::SetPropertySet(const std::string& name, const SmartPointer<PropertySet>& value)
{
    return SetPropertySet(IdOf(name), value);
}

// Refuses only an id this set holds itself. Declaring an inherited property hides the parent's
// value behind an item that has none.
bool PropertySet::DeclareProperty(std::uint32_t id)
{
    if (OwnItem(id)) return false;
    m_items.emplace(id, AdoptSmart<IPropertyItem>(new PropertyItemNull));
    return true;
}

bool PropertySet::DeclareProperty(const std::string& name)
{
    return DeclareProperty(IdOf(name));
}

// Stores the very item the caller holds and does not replace an existing one. Empty holders are
// refused because the other methods use map entries without a null test.
bool PropertySet::AddProperty(std::uint32_t id, const SmartPointer<IPropertyItem>& item)
{
    if (!item || OwnItem(id)) return false;
    m_items.emplace(id, item);
    return true;
}

bool PropertySet::AddProperty(const std::string& name, const SmartPointer<IPropertyItem>& item)
{
    return AddProperty(IdOf(name), item);
}

// Naming makes a set built in code valid, since no read sets the flag for it.
void PropertySet::SetName(const std::string& name)
{
    m_name.Set(name);
    m_valid = true;
}

// Refuses a parent whose chain contains this set, and the old parent then stays. If B inherits
// from A, calling SetParent(B) on A walks B, then A, and stops there. An empty parent skips the
// walk and detaches.
bool PropertySet::SetParent(const SmartPointer<PropertySet>& parent)
{
    for (PropertySet* set = parent.Get(); set; set = set->m_parent.Get()) {
        if (set == this) {
            ReportError("PropertySet::SetParent : " + GetName() + " cannot inherit from " + parent->GetName() +
                        ", which inherits from it");
            return false;
        }
    }
    m_parent = parent;
    return true;
}

// Takes the source's own items, not its inherited ones, and replaces items of the same id here.
// Both sets then share the items, so a later SetInteger on one shows in the other.
void PropertySet::CopyPropertiesFrom(PropertySet& source)
{
    if (&source == this) return;
    for (const auto& [id, item] : source.m_items) m_items[id] = item;
}

// Flattens the source and its parents into this set. emplace leaves an id that is already there,
// so this set's own items stay, unlike in CopyPropertiesFrom. The walk stops at this set, whose
// own parents a lookup reaches anyway.
void PropertySet::CopyAllPropertiesFrom(PropertySet& source)
{
    std::set<const PropertySet*> visited;
    for (PropertySet* set = &source; set && set != this && visited.insert(set).second; set = set->m_parent.Get())
        for (const auto& [id, item] : set->m_items) m_items.emplace(id, item);  // nearer sets win
}

// Writes own items only; the parent and set values go out as names. ReadBinary depends on this
// field order.
bool PropertySet::WriteBinary(ByteWriter& out)
{
    out.str16(GetName());
    out.str16(GetPath());
    out.str16(m_parent ? m_parent->GetName() : std::string());
    out.u32(static_cast<std::uint32_t>(m_items.size()));
    for (const auto& [id, item] : m_items) {
        // The stream carries the name instead of the id, and AddProperty asks for an id again when
        // reading.
        out.str16(NameOf(id));
        out.u8(item->GetType());
        item->WriteValue(out);
    }
    return out.ok();
}

// Expects a set without items, as AddProperty would keep an existing item over the one read. The
// leading fields are read in full before the set changes, so a refused count touches nothing but
// m_valid.
bool PropertySet::ReadBinary(ByteReader& in)
{
    const std::string name = in.str16();
    const std::string path = in.str16();
    const std::string parentName = in.str16();
    const std::uint32_t count = in.u32();
    if (!in.CheckCount(count, kMinStreamItemBytes, "property set items")) {
        m_valid = false;
        return false;
    }
    m_name.Set(name);
    m_path.Set(path);
    m_valid = true;

    SmartPointer<PropertySet> parent;
    if (!parentName.empty()) ::GetPropertySet(parentName, parent);
    // Called with an empty parent too, so that an earlier parent is dropped. A refusal clears
    // m_valid, which also keeps the item loop from starting.
    if (!SetParent(parent)) m_valid = false;

    for (std::uint32_t i = 0; i < count && m_valid; ++i) {
        const std::string itemName = in.str16();
        const std::uint8_t type = in.u8();
        if (!in.ok()) break;
        if (type > kMaxPropertyTypeCode) {
            // The size of a value depends on its type, so after an unknown code the start of the
            // next item cannot be found and the whole reader is failed.
            in.Fail("property set " + name + ": unknown property type code " + std::to_string(type));
            break;
        }
        SmartPointer<IPropertyItem> item = CreatePropertyItem(type);
        if (!item->ReadValue(in)) break;
        AddProperty(itemName, item);
    }
    // The breaks above leave the reader failed, so this one test marks the set invalid for each of
    // them. Items read before the failure stay in the set.
    if (!in.ok()) m_valid = false;
    return m_valid;
}

// Builds the whole text in memory and touches the disk only when nothing was refused. why is
// filled for a refused line break, not when the file cannot be written.
bool PropertySet::WriteText(const std::string& path, std::string* why)
{
    // Values go out unquoted, one per line: a line break inside one would end it early and turn the
    // rest into keys of their own, so such a set is refused rather than written damaged.
    std::string refused;
    // Passes the value through unchanged and notes only the first offender; the text is still
    // built to its end and then dropped.
    const auto checked = [&refused](const std::string& value, const std::string& what) -> const std::string& {
        if (refused.empty() && value.find_first_of("\r\n") != std::string::npos) refused = "Line break in " + what;
        return value;
    };
    std::ostringstream text;
    // A global locale with digit grouping could write 1234 as 1,234, which ParseInteger would read
    // back as 1.
    text.imbue(std::locale::classic());
    text << "[PropertySet]\r\n";
    text << "Name=" << checked(GetName(), "the set name") << "\r\n";
    if (m_parent) text << "\r\nInherit=" << checked(m_parent->GetName(), "the parent name") << "\r\n";
    std::uint32_t d = 0;
    for (const auto& [id, item] : m_items) {
        // Numbers run from 1 without a gap, because ReadProperties stops at the first missing one.
        ++d;
        std::string typeName;
        item->GetTypeName(typeName);
        const std::string name = NameOf(id);
        text << "\r\nPropertyName" << d << "=" << checked(name, "a property name") << "\r\n";
        text << "PropertyType" << d << "=" << typeName << "\r\n";
        text << "PropertyValue" << d << "=";
        switch (static_cast<PropertyType>(item->GetType())) {
        case PropertyType::Integer: {
            std::int32_t value = 0;
            item->GetInteger(value);
            // Negative values go out in unsigned form: -1 becomes 4294967295, which ParseInteger
            // turns back into -1.
            text << static_cast<std::uint32_t>(value);
            break;
        }
        case PropertyType::Real: {
            double value = 0;
            item->GetReal(value);
            text << value;
            break;
        }
        case PropertyType::String: {
            std::string value;
            item->GetString(value);
            text << checked(value, "property " + name);
            break;
        }
        case PropertyType::PropertySet: {
            SmartPointer<PropertySet> value;
            item->GetPropertySet(value);
            if (value) text << checked(value->GetName(), "property " + name);
            break;
        }
        // The PropertyValue key is still written, with nothing after the equals sign;
        // ReadProperties does not look at it for this type.
        case PropertyType::Null: break;
        }
        text << "\r\n";
    }
    if (!refused.empty()) {
        if (why) *why = refused;
        return false;
    }

    // Write beside the target and rename, so a failed write keeps the previous file.
    const std::string target = plat::ToNativePath(path);
    const std::string temporary = target + ".tmp";
    {
        // Binary mode keeps the line ends as written; text mode on Windows would add a second
        // carriage return to each.
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const std::string bytes = text.str();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test makes a failed final flush count as a failed write.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

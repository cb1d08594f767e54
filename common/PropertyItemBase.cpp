/*
 * Gives property items their default answers, their type name and their comparison, and makes an
 * item from a type code. The typed accessors refuse with false here, and an item that carries a
 * value overrides the pair for its own type, so asking for another type is an ordinary false
 * without conversion.
 */
#include "common/PropertyItemBase.h"

#include "common/PropertyItemInteger.h"
#include "common/PropertyItemNull.h"
#include "common/PropertyItemPropertySet.h"
#include "common/PropertyItemReal.h"
#include "common/PropertyItemString.h"
#include "common/PropertySet.h"

// A refused getter leaves the caller's variable as it was.
bool PropertyItemBase::GetString(std::string&) { return false; }
bool PropertyItemBase::GetInteger(std::int32_t&) { return false; }
bool PropertyItemBase::GetReal(double&) { return false; }
bool PropertyItemBase::GetPropertySet(SmartPointer<PropertySet>&) { return false; }
bool PropertyItemBase::SetString(const std::string&) { return false; }
bool PropertyItemBase::SetInteger(std::int32_t) { return false; }
bool PropertyItemBase::SetReal(double) { return false; }
bool PropertyItemBase::SetPropertySet(const SmartPointer<PropertySet>&) { return false; }

void PropertyItemBase::GetTypeName(std::string& name)
{
    name = PropertyTypeName(GetType());
}

// Types must match first, so integer 1 and real 1.0 are unequal. Reals compare with ==, so a NaN
// differs even from itself.
bool PropertyItemBase::Equals(IPropertyItem& other)
{
    const std::uint8_t type = GetType();
    if (type != other.GetType() || type > kMaxPropertyTypeCode) return false;
    switch (static_cast<PropertyType>(type)) {
    case PropertyType::Integer: {
        std::int32_t a = 0, b = 0;
        return GetInteger(a) && other.GetInteger(b) && a == b;
    }
    case PropertyType::Real: {
        double a = 0, b = 0;
        return GetReal(a) && other.GetReal(b) && a == b;
    }
    case PropertyType::String: {
        std::string a, b;
        return GetString(a) && other.GetString(b) && a == b;
    }
    case PropertyType::PropertySet:  // the referenced sets are not compared
    case PropertyType::Null:
        return true;
    }
    return false;
}

// A new type code needs a case here: PropertySet's readers use the result without testing it once
// the code is at most kMaxPropertyTypeCode.
SmartPointer<IPropertyItem> CreatePropertyItem(std::uint8_t typeCode)
{
    switch (typeCode) {
    case static_cast<std::uint8_t>(PropertyType::Integer):
        return AdoptSmart<IPropertyItem>(new PropertyItemInteger);
    case static_cast<std::uint8_t>(PropertyType::PropertySet):
        return AdoptSmart<IPropertyItem>(new PropertyItemPropertySet);
    case static_cast<std::uint8_t>(PropertyType::Real):
        return AdoptSmart<IPropertyItem>(new PropertyItemReal);
    case static_cast<std::uint8_t>(PropertyType::String):
        return AdoptSmart<IPropertyItem>(new PropertyItemString);
    case static_cast<std::uint8_t>(PropertyType::Null):
        return AdoptSmart<IPropertyItem>(new PropertyItemNull);
    default:
        return {};
    }
}

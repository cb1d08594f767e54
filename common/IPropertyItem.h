#pragma once
// One typed value of a property set. Items are counted objects shared by every set that holds them.
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/PropertyTypes.h"
#include "database/ISmartObject.h"
#include "database/SmartPointer.h"

class PropertySet;

class IPropertyItem : public ISmartObject {
public:
    // Getters and setters of another type than the item's return false and change nothing.
    virtual bool GetString(std::string& value) = 0;
    virtual bool GetInteger(std::int32_t& value) = 0;
    virtual bool GetReal(double& value) = 0;
    virtual bool GetPropertySet(SmartPointer<PropertySet>& value) = 0;
    virtual std::uint8_t GetType() = 0;
    virtual void GetTypeName(std::string& name) = 0;
    virtual bool SetString(const std::string& value) = 0;
    virtual bool SetInteger(std::int32_t value) = 0;
    virtual bool SetReal(double value) = 0;
    virtual bool SetPropertySet(const SmartPointer<PropertySet>& value) = 0;
    /// The value in the stream form of the property-set files; false when the stream is short.
    virtual bool ReadValue(ByteReader& in) = 0;
    virtual bool WriteValue(ByteWriter& out) = 0;
    virtual bool Equals(IPropertyItem& other) = 0;
    virtual ~IPropertyItem() = default;
};

/// Hands a freshly made counted object (count 1) to a holder that then owns the only reference.
template <class T, class U>
SmartPointer<T> AdoptSmart(U* created)
{
    SmartPointer<T> holder;
    holder.Assign(created);
    if (created) created->Release();
    return holder;
}

#pragma once
#include "common/PropertyItemBase.h"

/// A property naming another set; the set is shared, and may be absent.
class PropertyItemPropertySet : public PropertyItemBase {
public:
    bool GetPropertySet(SmartPointer<PropertySet>& value) override;
    bool SetPropertySet(const SmartPointer<PropertySet>& value) override;
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::PropertySet); }
    /// The stream holds the set's name; it resolves to the registered set of that name, or to none.
    bool ReadValue(ByteReader& in) override;
    bool WriteValue(ByteWriter& out) override;

private:
    SmartPointer<PropertySet> m_value;
};

/*
 * Holds a shared set but streams only its name, so reading depends on which sets are registered at
 * that moment. An item without a set writes an empty name, which reads back as no set.
 */
#include "common/PropertyItemPropertySet.h"

#include "common/PropertySet.h"
#include "common/PropertySetManager.h"

bool PropertyItemPropertySet::GetPropertySet(SmartPointer<PropertySet>& value)
{
    value = m_value;
    return true;
}

bool PropertyItemPropertySet::SetPropertySet(const SmartPointer<PropertySet>& value)
{
    m_value = value;
    return true;
}

bool PropertyItemPropertySet::ReadValue(ByteReader& in)
{
    const std::string name = in.str16();
    if (!in.ok()) return false;
    SmartPointer<PropertySet> found;
    if (!name.empty()) ::GetPropertySet(name, found);
    m_value = found;
    return true;
}

bool PropertyItemPropertySet::WriteValue(ByteWriter& out)
{
    return out.str16(m_value ? m_value->GetName() : std::string());
}

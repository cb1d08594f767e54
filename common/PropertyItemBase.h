#pragma once
// Implementation base of the property items: the reference count and "no such value" answers.
#include "common/IPropertyItem.h"
#include "database/SmartObject.h"

class PropertyItemBase : public IPropertyItem {
public:
    PropertyItemBase() = default;
    PropertyItemBase(const PropertyItemBase&) = delete;
    PropertyItemBase& operator=(const PropertyItemBase&) = delete;

    std::uint32_t AddRef() override { return m_counter.AddRef(); }
    std::uint32_t Release() override { return m_counter.Release(); }

    bool GetString(std::string& value) override;
    bool GetInteger(std::int32_t& value) override;
    bool GetReal(double& value) override;
    bool GetPropertySet(SmartPointer<PropertySet>& value) override;
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::Null); }
    void GetTypeName(std::string& name) override;
    bool SetString(const std::string& value) override;
    bool SetInteger(std::int32_t value) override;
    bool SetReal(double value) override;
    bool SetPropertySet(const SmartPointer<PropertySet>& value) override;
    bool Equals(IPropertyItem& other) override;

private:
    SmartObject<PropertyItemBase> m_counter{this};  // the last Release deletes the item
};

/// A new item of the given type code with its empty value, or an empty holder for an unknown code.
SmartPointer<IPropertyItem> CreatePropertyItem(std::uint8_t typeCode);

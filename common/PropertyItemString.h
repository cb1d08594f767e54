/*
 * Declares the item that answers the text accessors; the others keep the base's refusal, so
 * SetInteger returns false and leaves the text alone.
 */
#pragma once
#include "common/NameString.h"
#include "common/PropertyItemBase.h"

/// A text property.
class PropertyItemString : public PropertyItemBase {
public:
    bool GetString(std::string& value) override;
    bool SetString(const std::string& value) override;
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::String); }
    bool ReadValue(ByteReader& in) override;
    bool WriteValue(ByteWriter& out) override;

private:
    NameString m_value;
};

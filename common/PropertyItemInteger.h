#pragma once
#include "common/Datatype.h"
#include "common/PropertyItemBase.h"

/// A 32-bit integer property. Stored as the unsigned 32 bits; handed out as a signed integer.
class PropertyItemInteger : public PropertyItemBase {
public:
    bool GetInteger(std::int32_t& value) override;
    bool SetInteger(std::int32_t value) override;
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::Integer); }
    bool ReadValue(ByteReader& in) override;
    bool WriteValue(ByteWriter& out) override;

private:
    Datatype<std::uint32_t> m_value{0};
};

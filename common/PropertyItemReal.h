/*
 * Declares the item that answers the real accessors and the stream calls; the integer, text and
 * set accessors keep the base's false answer.
 */
#pragma once
#include "common/Datatype.h"
#include "common/PropertyItemBase.h"

/// A real (double) property.
class PropertyItemReal : public PropertyItemBase {
public:
    bool GetReal(double& value) override;
    bool SetReal(double value) override;
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::Real); }
    bool ReadValue(ByteReader& in) override;
    bool WriteValue(ByteWriter& out) override;

private:
    Datatype<double> m_value{0.0};
};

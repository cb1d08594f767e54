#pragma once
#include "common/PropertyItemBase.h"

/// A property without value: its presence is the information.
class PropertyItemNull : public PropertyItemBase {
public:
    std::uint8_t GetType() override { return static_cast<std::uint8_t>(PropertyType::Null); }
    bool ReadValue(ByteReader&) override { return true; }
    bool WriteValue(ByteWriter&) override { return true; }
};

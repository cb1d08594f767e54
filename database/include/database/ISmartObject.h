#pragma once
// The counting interface of every shared object; the count lives inside the object.
#include <cstdint>

class ISmartObject {
public:
    /// Adds one reference; returns the new count.
    virtual std::uint32_t AddRef() = 0;
    /// Drops one reference; returns the new count (0: the object is gone).
    virtual std::uint32_t Release() = 0;

protected:
    ~ISmartObject() = default;
};

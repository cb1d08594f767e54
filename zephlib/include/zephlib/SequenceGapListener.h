#pragma once
// Told when a sequenced publication arrives out of order.
#include <cstdint>

class SequenceGapListener {
public:
    /// `expected` is the number the publisher is still waiting for. Called with the publisher's lock held.
    virtual void OnSequenceGap(std::uint32_t type, std::uint32_t expected) = 0;

protected:
    ~SequenceGapListener() = default;
};

#pragma once
// Signature strength of a class seen from ahead, abeam and astern.
#include <cstdint>

class ByteReader;
class ByteWriter;

struct AspectSignature {
    std::int16_t bow = 0;
    std::int16_t side = 0;
    std::int16_t stern = 0;

    void Read(ByteReader& r);
    void Write(ByteWriter& w) const;
    bool operator==(const AspectSignature&) const = default;
};

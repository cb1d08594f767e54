#pragma once
// Signature strength of a class seen from ahead, abeam and astern.
#include <cstdint>

class ByteReader;
class ByteWriter;

struct AspectSignature {
    std::int16_t bow = 0;
    std::int16_t side = 0;
    std::int16_t stern = 0;

    /// The value for aspect 0 bow, 1 beam, 2 stern.
    std::int16_t ForAspect(int aspect) const { return aspect <= 0 ? bow : aspect == 1 ? side : stern; }
    void Read(ByteReader& r);
    void Write(ByteWriter& w) const;
    bool operator==(const AspectSignature&) const = default;
};

#pragma once
// An id with a geographic position (record: u16 id, i32 latitude, i32 longitude). Never reported as
// changed; its lists are saved whole only.
#include <cstdint>

#include "Math/LatLonPoint.h"
#include "common/IDRec.h"

class IDPosRec : public IDRec {
public:
    IDPosRec() = default;  // position invalid
    IDPosRec(std::uint16_t id, const LatLonPoint& p) : IDRec(id) { position = p; }

    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;

    LatLonPoint position;
};

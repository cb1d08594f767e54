#pragma once
// A contact's track number and the limits of a unit's reporting block: two symbols of 32 ('0'-'7', then
// the letters A-Z without I and O), then three octal digits. Value = first × 16384 + second × 512 + the
// octal value of the last three, so "ZZ777" is 524287; "00000" is none. The symbols rise with their
// characters, so texts sort as their values do.
#include "tadilj/TrackID.h"

namespace TADIL_J {

struct TrackID19Rules {
    static constexpr std::uint32_t kMax = (1u << 19) - 1;
    static constexpr const char* kName = "19-bit";
    static std::optional<std::uint32_t> Decode(std::string_view text);
    static std::string Encode(std::uint32_t value);
};

class TADILJTrackID19 : public TrackID<TrackID19Rules> {
public:
    using TrackID::TrackID;
};

}  // namespace TADIL_J

#pragma once
// A unit's own track number and the limits of its launched-craft block: five octal digits, "00001" to
// "77777" for 1 to 32767; "00000" is none.
#include "tadilj/TrackID.h"

namespace TADIL_J {

struct TrackID15Rules {
    static constexpr std::uint32_t kMax = 077777;
    static constexpr const char* kName = "15-bit";
    static std::optional<std::uint32_t> Decode(std::string_view text);
    static std::string Encode(std::uint32_t value);
};

class TADILJTrackID15 : public TrackID<TrackID15Rules> {
public:
    using TrackID::TrackID;
};

}  // namespace TADIL_J

#include "tadilj/TrackID.h"

namespace TADIL_J::detail {

std::string OutOfRange(const char* kind, std::uint32_t value, std::uint32_t max)
{
    return std::string("TADIL J ") + kind + " track number " + std::to_string(value) + " above the largest, " +
           std::to_string(max);
}

}  // namespace TADIL_J::detail

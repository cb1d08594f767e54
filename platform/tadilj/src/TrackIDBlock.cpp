#include "tadilj/TrackIDBlock.h"

namespace TADIL_J {

unsigned FirstFreeTrackNumber(unsigned first, unsigned last, const std::set<std::uint32_t>& used)
{
    if (first == 0 || last == 0 || first > last) return 0;
    // Walk the used numbers from first upward; the first gap is the answer.
    std::uint32_t candidate = first;
    for (auto it = used.lower_bound(first); it != used.end() && *it == candidate; ++it) {
        if (candidate == last) return 0;
        ++candidate;
    }
    return candidate;
}

}  // namespace TADIL_J

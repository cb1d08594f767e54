/*
 * Computes sine, cosine and arcsine in integers from one quarter wave of sine values. An angle is
 * reduced to one turn, folded onto 0..90 degrees with its sign kept aside, then interpolated
 * between neighbouring arc-minute entries. The arcsine looks up the magnitude in the same table
 * and puts the sign back.
 */
#include "Math/Sine.h"

#include <array>
#include <cmath>

#include "Math/Angle.h"
#include "Math/FixedPoint.h"

using namespace fixedpoint;

namespace {
using SineTable = std::array<std::int32_t, Sine::kEntries>;

SineTable BuildTable() {
    SineTable t{};
    const double kArcMinuteRad = std::acos(-1.0) / 10800.0;
    for (int i = 0; i < Sine::kEntries; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::sin(i * kArcMinuteRad) * kOne);
    t[Sine::kEntries - 1] = kOne;  // exact, whatever the library's sin gives at pi/2
    return t;
}

// Built once under the language's thread-safe static initialisation; read-only afterwards.
const SineTable& TableRef() {
    static const SineTable table = BuildTable();
    return table;
}
}  // namespace

const std::int32_t* Sine::Table() { return TableRef().data(); }

std::int32_t FixedSine(std::int64_t a) {
    // Brings the angle into 0..360 degrees, 360 excluded; the -1 keeps exact multiples right: -360
    // degrees gets one turn and becomes 0, not 360.
    if (a < 0)
        a += std::int64_t{kDeg360} * ((-a - 1) / kDeg360 + 1);
    else if (a >= kDeg360)
        a %= kDeg360;
    int sign = 1;
    if (a <= kDeg180) {
        if (a > kDeg90) a = kDeg180 - a;
    } else {
        sign = -1;
        a = a <= kDeg270 ? a - kDeg180 : kDeg360 - a;
    }
    const SineTable& t = TableRef();
    const auto i = static_cast<std::size_t>(a >> 12);
    std::int64_t v = t[i];
    // The last entry has no successor; only exactly 90 degrees lands there, with a zero fraction.
    if (i < Sine::kEntries - 1) v += ShiftRightFloor((t[i + 1] - v) * (a & 4095), 12);
    return static_cast<std::int32_t>(sign * v);
}

std::int32_t Sine::Int_cos(std::int64_t angle) { return FixedSine(angle + kDeg90); }

std::int32_t FixedArcSine(std::int64_t v) {
    const std::int32_t m = InverseTableLookup(v < 0 ? -v : v, Sine::kEntries, Sine::Table());
    return v < 0 ? -m : m;
}

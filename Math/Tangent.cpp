#include "Math/Tangent.h"

#include <array>
#include <cmath>

#include "Math/Angle.h"
#include "Math/FixedPoint.h"
#include "common/DiagnosticHandlers.h"
#include "common/LongMath.h"

using namespace fixedpoint;

namespace {
using TangentTable = std::array<std::int32_t, Tangent::kEntries>;
const char* const kSource = "Math\\tangent";

TangentTable BuildTable() {
    TangentTable t{};
    const double kArcMinuteRad = std::acos(-1.0) / 10800.0;
    for (int i = 0; i < Tangent::kEntries; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::tan(i * kArcMinuteRad) * kOne);
    t[Tangent::kEntries - 1] = kOne - 1;  // keeps every ratio below 1.0 inside the table
    return t;
}

const TangentTable& TableRef() {
    static const TangentTable table = BuildTable();
    return table;
}
}  // namespace

const std::int32_t* Tangent::Table() { return TableRef().data(); }

std::int32_t Tangent::RatioArctan(std::int64_t r) {
    if (r > kOne - 1) return -1;
    return InverseTableLookup(r, kEntries, Table());
}

std::int32_t Tangent::Int_arctan(std::int64_t x, std::int64_t y) {
    const bool xNeg = x < 0 || (x == 0 && y < 0);
    const bool yNeg = y < 0;
    const bool sameSign = xNeg == yNeg;
    // 64-bit magnitudes: the most negative 32-bit argument has a representable absolute value here.
    std::int64_t ax = x < 0 ? -x : x;
    std::int64_t ay = y < 0 ? -y : y;
    const bool equal = ax == ay;
    while (ax >= (std::int64_t{1} << 40) || ay >= (std::int64_t{1} << 40)) {  // keep the shifted ratio in 64 bits
        ax >>= 1;
        ay >>= 1;
    }
    std::int32_t magnitude;
    if (equal || ax == ay) {  // scaling may only make huge near-equal values equal
        magnitude = kDeg45;
    } else if (ax > ay) {
        if (ax == 0) {  // cannot happen with 64-bit magnitudes; kept as the last line of defence
            ReportFatalError(sameSign ? "Tangent::Int_arctan: Q1 or Q4, adj == 0" : "Tangent::Int_arctan: Q3, adj == 0");
            return 0;
        }
        magnitude = RatioArctan(LongMath::LongDivLong_TableShiftLeft(ax, ay, true, kSource, sameSign ? 160 : 188));
    } else {
        if (ay == 0) {
            ReportFatalError(sameSign ? "Tangent::Int_arctan: Q1 or Q4, opp == 0" : "Tangent::Int_arctan: Q3, opp == 0");
            return 0;
        }
        magnitude = kDeg90 - RatioArctan(LongMath::LongDivLong_TableShiftLeft(ay, ax, true, kSource, sameSign ? 171 : 199));
    }
    return sameSign ? magnitude : -magnitude;
}

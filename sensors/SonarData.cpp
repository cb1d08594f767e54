/*
 * Models how sound fades with range in five frequency bands and how loud the sea is.
 * BuildLossTables solves the loss formula for each whole decibel between smallestLoss and
 * largestLoss; LossRange then looks up the range for a loss, and FindLossIndex searches the same
 * tables the other way. The tables depend on the absorption and on both loss limits, so the
 * constructor and Read rebuild them after setting these, and any other change to them needs the
 * same. Ambient noise and reverberation come from fixed tables by sea state and rain.
 */
#include "sensors/SonarData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Decibels.h"
#include "common/FormatVersion.h"
#include "common/ReadChecks.h"

namespace {
constexpr std::array<std::uint16_t, 9> kSeaNoise = {40, 49, 55, 59, 61, 63, 66, 69, 72};
// Entry 0 is no rain; RainIndex in the sonar code produces these indices.
constexpr std::array<std::uint16_t, 4> kRainNoise = {0, 72, 77, 82};
constexpr std::array<std::uint16_t, 9> kReverberation = {60, 60, 70, 80, 90, 100, 110, 120, 130};
constexpr std::array<float, SonarData::kBands> kDefaultAbsorption = {0.0011F, 0.0527F, 0.156F, 0.5016F, 1.9203F};
// 4096 range units come to 2025.4 yards, one nautical mile, which is why callers divide table
// ranges by 4096.
constexpr double kYardsPerRangeUnit = 0.494476;

// Transmission loss (dB) at r yards: spherical spreading plus the band's absorption.
double TransmissionLoss(double r, double absorption)
{
    // Ranges under a yard count as one, which keeps the logarithm finite: at 0 the loss is 8 dB.
    // At 1000 yards with absorption 0.0527 it is 54 + 8 + 0.05, about 62 dB.
    return 18.0 * std::log10(std::max(r, 1.0)) + 8.0 + r * absorption / 1000.0;
}

// Range in yards at which the loss reaches `target`, searched upwards from `from`.
double SolveRange(double target, double absorption, double from)
{
    // No table entry holds more than this; a file's huge loss index or tiny absorption would otherwise
    // climb for ever.
    constexpr double kMaxRange_yd = 2.0e9 * kYardsPerRangeUnit;
    // If even the largest range does not reach the target, that range is the answer. This also
    // guarantees that the climb below comes to an end.
    if (TransmissionLoss(kMaxRange_yd, absorption) < target) return kMaxRange_yd;
    // The step grows with the starting point, so far ranges are bracketed in few steps.
    double step = std::max(1024.0, from / 8.0);
    double lo = from;
    double hi = std::min(from + step, kMaxRange_yd);
    for (int climbs = 0; TransmissionLoss(hi, absorption) < target; ++climbs) {
        lo = hi;
        if (climbs >= 64) step *= 2;  // real tables need a few steps; past that, close in quickly
        hi = std::min(hi + step, kMaxRange_yd);
    }
    // Secant steps, kept inside the bracket (bisection when a step would leave it).
    for (int i = 0; i < 200; ++i) {
        const double flo = TransmissionLoss(lo, absorption) - target;
        const double fhi = TransmissionLoss(hi, absorption) - target;
        if (std::fabs(flo) <= 0.01) return lo;
        if (std::fabs(fhi) <= 0.01) return hi;
        // Draws a straight line between the two ends and takes the point where it crosses the
        // target. An answer within 0.01 dB is accepted.
        double mid = hi - fhi * (hi - lo) / (fhi - flo);
        // Written as a negation so that a result that is not a number also falls back to the
        // midpoint.
        if (!(mid > lo && mid < hi)) mid = (lo + hi) / 2.0;
        const double fmid = TransmissionLoss(mid, absorption) - target;
        if (std::fabs(fmid) <= 0.01) return mid;
        (fmid < 0 ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}
}  // namespace

SonarData::SonarData()
{
    zoneSpacing.SetRaw(60);
    bottomDepth.SetRaw(-3050.0);
    smallestLoss.SetRaw(30);
    largestLoss.SetRaw(249);
    for (int k = 0; k < kBands; ++k) absorption[static_cast<std::size_t>(k)].SetRaw(kDefaultAbsorption[static_cast<std::size_t>(k)]);
    // Needs the limits and absorption set above. The defaults 30 to 249 give 220 entries for each
    // band.
    BuildLossTables();
}

SonarDataRef CreateSonarData() { return std::make_shared<SonarData>(); }

std::uint32_t SonarData::GetConvergenceZone(std::uint32_t range) const
{
    const std::uint32_t v = zoneSpacing;
    if (v == 0) return 0;
    const auto c = static_cast<std::uint32_t>(range / 494.476);
    // A range lies in a zone if it passes a multiple of the spacing by at most a tenth of itself,
    // so zones widen outwards. With spacing 60, c = 125 is 5 past and within 12, giving zone 2; c
    // = 140 is 20 past and over 14, giving 0. Nothing up to the first spacing counts.
    if (c > v && c % v <= c / 10) return c / v;
    return 0;
}

std::uint16_t SonarData::GetAmbientNoise(std::uint32_t seaState, std::uint32_t rainIndex, int band, bool shallow) const
{
    std::uint16_t a = kSeaNoise[std::min<std::uint32_t>(seaState, 8)];
    if (shallow) a = static_cast<std::uint16_t>(a + 5);
    // The lowest band ignores rain and adds a flat 7: sea state 3 in shallow water gives 59 + 5 +
    // 7 = 71. The other bands combine rain and sea as decibels.
    if (band == 0) return static_cast<std::uint16_t>(a + 7);
    return AddDecibels(kRainNoise[std::min<std::uint32_t>(rainIndex, 3)], a);
}

// Serves as the reverberation level of active sonar; ice adds 20.
std::uint16_t SonarData::GetIceNoise(std::uint32_t seaState, bool inIce) const
{
    const std::uint16_t r = kReverberation[std::min<std::uint32_t>(seaState, 8)];
    return static_cast<std::uint16_t>(inIce ? r + 20 : r);
}

// Out-of-range requests get the nearest entry: with limits 30 and 249, an index of 10 reads the
// entry for 30 and 300 the one for 249. A table that could not be built gives 0.
std::int32_t SonarData::LossRange(std::int32_t lossIndex, int band) const
{
    const auto& table = m_lossTables[static_cast<std::size_t>(std::clamp(band, 0, kBands - 1))];
    if (table.empty()) return 0;
    const std::int64_t lo = smallestLoss;
    const std::int64_t hi = std::max<std::int64_t>(lo, largestLoss);
    const std::int64_t i = std::clamp<std::int64_t>(lossIndex, lo, hi) - lo;
    return table[static_cast<std::size_t>(std::min<std::int64_t>(i, static_cast<std::int64_t>(table.size()) - 1))];
}

// Binary search that relies on ranges rising with the loss index. It stops at the first entry
// within 1 percent of the range; below 100 the tolerance is 0, so it runs until the bounds cross
// and returns the last index tried.
std::uint32_t SonarData::FindLossIndex(std::uint32_t range, int band) const
{
    const std::int64_t t = range / 100;
    std::int32_t lo = 0;
    std::int32_t hi = 249;
    std::int32_t probe = 124;
    std::int64_t diff = 0;
    for (;;) {
        const std::int64_t at = LossRange(probe, band);
        diff = std::llabs(at - static_cast<std::int64_t>(range));
        if (diff < t) return static_cast<std::uint32_t>(probe);
        if (static_cast<std::int64_t>(range) > at) lo = probe + 1;
        else hi = probe - 1;
        if (lo > hi) break;
        probe = lo + (hi - lo) / 2;
    }
    // Ending at the top and still more than 2 percent off means that the range lies past the
    // tables.
    if (probe >= 248 && diff > 2 * t) return kBeyondTables;
    return static_cast<std::uint32_t>(probe);
}

void SonarData::BuildLossTables()
{
    const std::uint32_t lo = smallestLoss;
    const std::uint32_t hi = largestLoss;
    for (int k = 0; k < kBands; ++k) {
        auto& table = m_lossTables[static_cast<std::size_t>(k)];
        table.clear();
        if (hi < lo || hi - lo > 1000) continue;  // a damaged pair builds no table
        table.reserve(hi - lo + 1);
        double r = 0.0;
        for (std::uint64_t i = lo; i <= hi; ++i) {  // 64-bit, so a top index of 0xFFFFFFFF still ends
            // Each search starts from the previous answer, since one more decibel always lies
            // further out.
            r = SolveRange(static_cast<double>(i), absorption[static_cast<std::size_t>(k)].Get(), r);
            // Converted from whole yards to range units and capped so that it fits a signed 32-bit
            // entry.
            table.push_back(static_cast<std::int32_t>(std::min(std::trunc(std::round(r) / kYardsPerRangeUnit), 2.0e9)));
        }
    }
}

void SonarData::Write(ByteWriter& w) const
{
    // The order must match the newest layout in Read. The loss tables and zoneBandFlag are left
    // out because Read derives them again.
    w.u16(zoneSpacing);
    w.f64(bottomDepth);
    w.u32(smallestLoss);
    w.u32(largestLoss);
    for (const auto& a : absorption) w.f32(a);
    for (const auto& f : further) w.u32(f);
}

// Reads into locals and assigns only after the checks, so a failed read leaves the object and its
// tables as they were.
bool SonarData::Read(ByteReader& r, const FormatVersion& v)
{
    const bool newLoss = v >= FormatVersion(3, 10, 0, 11);
    const std::uint16_t spacing = r.u16();
    if (!newLoss) r.u16();
    // Older files store the depth in tens: -305 becomes -3050.
    double depth = v < FormatVersion(3, 7, 2, 18) ? r.i16() * 10.0 : ReadAltitude(r, "sonar: bottom depth");
    // Depth is kept negative, as DeepWaterUnder compares it with elevations.
    if (depth > 0) depth = -depth;
    if (!newLoss) {
        r.u16();
        r.u16();
        if (!r.ok()) return false;
        // The older layout has no loss limits or absorption, so the present ones stay and the
        // tables need no rebuild.
        zoneSpacing = spacing;
        bottomDepth = depth;
        return true;
    }
    const std::uint32_t small = r.u32();
    const std::uint32_t large = r.u32();
    std::array<float, kBands> abs{};
    for (auto& a : abs) {
        a = r.f32();
        if (r.ok() && !std::isfinite(a)) r.Fail("sonar: absorption is not a finite number");
    }
    std::array<std::uint32_t, 3> more{};
    if (v >= FormatVersion(3, 10, 0, 15))
        for (auto& m : more) m = r.u32();
    if (!r.ok()) return false;
    // Absorption feeds the table search: a value that is not a finite non-negative number is damage.
    for (float a : abs)
        if (!std::isfinite(a) || a < 0 || a > 1000) {
            r.Fail("sonar conditions: bad absorption");
            return false;
        }
    // The same span limit as in BuildLossTables, so accepted limits always produce tables.
    if (large < small || large - small > 1000) {
        r.Fail("sonar conditions: bad loss index range");
        return false;
    }
    zoneSpacing = spacing;
    bottomDepth = depth;
    smallestLoss = small;
    largestLoss = large;
    for (int k = 0; k < kBands; ++k) absorption[static_cast<std::size_t>(k)] = abs[static_cast<std::size_t>(k)];
    if (v >= FormatVersion(3, 10, 0, 15))
        for (int i = 0; i < 3; ++i) further[static_cast<std::size_t>(i)] = more[static_cast<std::size_t>(i)];
    // A third value of 3 lets PredictRange consider convergence zones for band 3 as well.
    zoneBandFlag = further[2] == 3 ? 1 : 0;
    // Comes last because it uses the limits and absorption just assigned.
    BuildLossTables();
    return true;
}

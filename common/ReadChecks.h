#pragma once
// Checks on values read from files and peers, so that what no writer of ours makes fails the read
// with the field named instead of reaching arithmetic that cannot take it.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "Math/FixedPoint.h"
#include "Math/LatLonPoint.h"
#include "common/ByteReader.h"

/// Altitudes and depths in feet: far beyond anything that flies or dives, well inside every conversion.
inline constexpr double kAltitudeLimit_ft = 1e7;

/// A latitude within +-90 degrees and a longitude within +-360 (positions east of 180 are folded where
/// used); an invalid latitude marks "no position" and passes.
inline bool InWorldRange(std::int32_t lat, std::int32_t lon)
{
    if (lat == LatLonPoint::kInvalid) return true;
    using namespace fixedpoint;
    return lat >= -kDeg90 && lat <= kDeg90 && lon >= -kDeg360 && lon <= kDeg360;
}

/// The record being read ("unit 7"), named before the failures of the checks below while it is read:
/// a position deep in a path reports the unit it belongs to.
class ReadRecordScope {
public:
    explicit ReadRecordScope(std::string name) : m_name(std::move(name)), m_outer(Current()) { Current() = this; }
    ~ReadRecordScope() { Current() = m_outer; }
    ReadRecordScope(const ReadRecordScope&) = delete;
    ReadRecordScope& operator=(const ReadRecordScope&) = delete;
    /// `what` with the innermost record being read before it.
    static std::string Named(const std::string& what)
    {
        return Current() ? Current()->m_name + ": " + what : what;
    }

private:
    static ReadRecordScope*& Current()
    {
        static thread_local ReadRecordScope* current = nullptr;
        return current;
    }
    std::string m_name;
    ReadRecordScope* m_outer;
};

/// Fails the reader naming `what` when the position is out of the world's range; answers r.ok().
inline bool CheckPosition(ByteReader& r, std::int32_t lat, std::int32_t lon, const std::string& what)
{
    if (r.ok() && !InWorldRange(lat, lon))
        r.Fail(ReadRecordScope::Named(what + ": position " + std::to_string(lat) + ", " + std::to_string(lon) + " out of range"));
    return r.ok();
}

/// Fails the reader naming `what` unless `v` is finite and within [lo, hi]; answers r.ok().
inline bool CheckFinite(ByteReader& r, double v, double lo, double hi, const std::string& what)
{
    if (r.ok() && !(std::isfinite(v) && v >= lo && v <= hi)) r.Fail(ReadRecordScope::Named(what + " out of range"));
    return r.ok();
}

/// An altitude or depth in feet.
inline bool CheckAltitude(ByteReader& r, double v, const std::string& what)
{
    return CheckFinite(r, v, -kAltitudeLimit_ft, kAltitudeLimit_ft, what);
}

/// An f64 altitude or depth in feet; 0 when the reader fails.
inline double ReadAltitude(ByteReader& r, const std::string& what)
{
    const double v = r.f64();
    return CheckAltitude(r, v, what) ? v : 0.0;
}

/// An f64 that must be a finite number (figures with no stated band); 0 when the reader fails.
inline double ReadFinite(ByteReader& r, const std::string& what)
{
    const double v = r.f64();
    if (r.ok() && !std::isfinite(v)) r.Fail(ReadRecordScope::Named(what + " is not a finite number"));
    return r.ok() ? v : 0.0;
}

#pragma once
// A side's threat zone: a polygon with a zone type mask and a name, kept in the side's threat-zone list.
// Its record begins with the polygon; the id follows the type mask.
#include <cstdint>
#include <memory>
#include <string>

#include "Math/Poly.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDListTraits.h"
#include "common/NameString.h"
#include "common/TreeListBase.h"

class Threat_Poly : public Poly, public TreeList<Threat_Poly> {
public:
    static constexpr const char kListTypeName[] = "Threat_Poly";

    Threat_Poly() = default;
    Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint32_t typeMask, const std::string& name,
                std::uint16_t id = 0);
    /// Reads the full record; a damaged record leaves the reader failed.
    explicit Threat_Poly(ByteReader& r);

    /// Polygon, u32 zone type mask, u16 id, name (u16 length and bytes).
    void Write(ByteWriter& w) const;

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;

    std::uint32_t TypeMask() const { return typeMask_; }
    void SetTypeMask(std::uint32_t mask) { typeMask_ = mask; }
    const std::string& Name() const { return name_.Get(); }
    void SetName(const std::string& name) { name_ = name; }

private:
    Datatype<std::uint32_t> typeMask_;  ///< member 0
    NameString name_;                   ///< member 1
};

template <>
struct IDListTraits<Threat_Poly> : IDListDefaultTraits<Threat_Poly> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr bool kClearMarksAfterPlayback = true;
    static constexpr std::size_t kMinRecordBytes = 2 + 32 + 4 + 2 + 2;  // empty polygon, mask, id, name
    static const char* InvalidCodeText() { return "Invalid update code in IDListOfFileMgr<Threat_Poly>::Playback()"; }
    static std::unique_ptr<Threat_Poly> ReadNew(ByteReader& r) {
        auto z = std::make_unique<Threat_Poly>(r);
        return r.ok() ? std::move(z) : nullptr;
    }
};

/// A side's threat zones.
using ThreatZoneList = IDListOfFileMgr<Threat_Poly, true>;

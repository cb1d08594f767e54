#pragma once
// A side's threat zone: a polygon with a zone type mask and a name, kept in the side's threat-zone list.
// Its record begins with the polygon; the id follows the type mask. Tracked members: 0 the polygon,
// 1 the name, 2 the zone type mask.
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
    static constexpr std::uint32_t kMemberPolygon = 0, kMemberName = 1, kMemberMask = 2;
    /// Resource text the default name starts with ("Threat Zone " and the id).
    static constexpr std::uint32_t kDefaultNameText = 8061122;

    Threat_Poly() = default;
    /// A new zone: the name is the default one (resource text, the id, a line break).
    Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint16_t id, std::uint32_t typeMask);
    Threat_Poly(const LatLonPoint* points, std::uint16_t n, std::uint32_t typeMask, const std::string& name,
                std::uint16_t id = 0);
    /// Reads the full record; a damaged record leaves the reader failed.
    explicit Threat_Poly(ByteReader& r);
    /// Polygon, id, name and mask; untracked until listed.
    explicit Threat_Poly(const Threat_Poly& other);

    /// Polygon, u32 zone type mask, u16 id, name (u16 length and bytes).
    void Write(ByteWriter& w) const;

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;

    std::uint32_t TypeMask() const { return typeMask_; }
    void SetTypeMask(std::uint32_t mask) { typeMask_ = mask; }
    const std::string& Name() const { return name_.Get(); }
    /// Refused (false) for a name holding '|': the reader cuts names there, so it would not read back.
    bool SetName(const std::string& name);
    /// Replaces the outline (closed if open), marking member 0.
    void SetOutline(const LatLonPoint* points, std::uint16_t n);

    /// The default name of zone id: resource text 8061122, the id in decimal, a line break.
    static std::string DefaultName(std::uint16_t id);

private:
    NameString name_;                   ///< member 1
    Datatype<std::uint32_t> typeMask_;  ///< member 2
};

template <>
struct IDListTraits<Threat_Poly> : IDListDefaultTraits<Threat_Poly> {
    static constexpr bool kHasFilteredRead = false;
    static constexpr bool kClearMarksAfterPlayback = true;
    static constexpr std::size_t kMinRecordBytes = 2 + 32 + 4 + 2 + 2;  // empty polygon, mask, id, name
    static const char* InvalidCodeText() { return "Invalid update code in IDListOfFileMgr<Threat_Poly>::Playback()"; }
    static const char* UnknownChangeLoss() { return "Invalid change buffer for Threat_Poly"; }
    static constexpr bool kClientKeepsHeldOnNew = true;
    static std::unique_ptr<Threat_Poly> ReadNew(ByteReader& r) {
        auto z = std::make_unique<Threat_Poly>(r);
        return r.ok() ? std::move(z) : nullptr;
    }
};

/// A side's threat zones.
using ThreatZoneList = IDListOfFileMgr<Threat_Poly, true>;

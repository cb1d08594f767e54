#pragma once
// A line of sonobuoys laid along one leg, simulated as one unit (type letter 'L'): the buoys stay weapon
// units of the world, the line keeps their ids in drop order, the geometry from the first to the last
// buoy and a search box around it, and detects for all of them: against a target in the box, the buoy
// nearest the target along the line makes the attempt and the contact goes to the buoys' data link.
#include <array>
#include <cstdint>

#include "Arena/Entities/Unit.h"
#include "common/IDRecList.h"

class SonobuoyLine : public Unit {
public:
    /// The line's change words, after the unit's.
    static constexpr std::uint32_t kMemberRect = 38, kMemberBuoys = 39, kMemberFirst = 40, kMemberLast = 41,
                                   kMemberBearing = 42, kMemberLength = 43, kLineMembers = 44;
    /// Below this range (60 nm) the geometry is measured on the plane.
    static constexpr std::int32_t kFlatBelow = 0x3C000;

    explicit SonobuoyLine(std::uint16_t id = 0);
    ~SonobuoyLine() override;

    /// Joins a buoy: it takes the line's id, the first buoy gives the line its network, target and
    /// origin, later ones move the far end. Always true.
    bool AddBuoy(Unit& buoy);
    /// Takes a buoy out; a gone head or tail moves the line's end to the next buoy still in the world
    /// (the head its network as well). False when the buoy is not in the line. The last buoy gone, the
    /// line goes inactive and is deleted.
    bool RemoveBuoy(Unit& buoy);
    /// The box of the line widened by the first buoy's sub-surface reach, with buoys gone pruned.
    void RecalculateSearchRectangle();

    bool IsActive() const { return active != 0; }
    std::uint16_t BuoyCount() const { return static_cast<std::uint16_t>(buoys.Count()); }
    /// Inside the search box (a box across the date line included).
    bool InSearchRect(const LatLonPoint& p) const;
    /// The buoy that would make the attempt on a target at that position (0: none), as Engage picks it.
    std::uint16_t ChooseBuoy(const LatLonPoint& target);

    /// Copies the first buoy's local weather; the line itself never moves.
    void UpdateMovement(std::uint32_t seconds) override;
    /// The line's detection of one unit: the chosen buoy's sensors try it, a contact goes to the
    /// buoys' network.
    void Engage(Unit& other) override;
    /// True when a sensor of the chosen buoy reported the target.
    bool EngageTarget(Unit& target);
    /// The line only ever detects: the pairwise pass may offer it a sensing target as the first of the
    /// pair, and that target never detects the line (which is not detectable).
    void DetectTargets(Unit& other) override { Engage(other); }
    bool IsNetworkExcluded() const override { return true; }
    std::int16_t GetRadarSignature(std::int32_t, std::int32_t) override { return 0; }
    std::int16_t GetActiveSonarSignature(std::int32_t, std::int32_t) override { return 0; }
    std::int16_t GetPassiveSonarSignature(std::int32_t, std::int32_t) override { return 0; }
    std::int16_t GetVisualSignature(std::int32_t, std::int32_t) override { return 0; }
    std::int16_t GetInfraredSignature(std::int32_t, std::int32_t) override { return 0; }

    // Records.
    /// 'L', the box (four i32), the buoy ids (u16 count, u16 each), first and last buoy (four i32),
    /// u32 bearing, u32 length, the common unit record.
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    int PlaybackChanges(ByteReader& r, bool forward) override;
    /// The clients' delta: the unit's, then words 38-43 (corner and end pairs as two u32 each).
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    /// North-west (lat1, lon1) and south-east (lat2, lon2) corners; longitudes are never folded.
    std::array<Datatype<std::int32_t>, 4> searchRect;
    IDRecList buoys;
    std::uint8_t active = 0;
    Datatype<std::int32_t> firstLat, firstLon, lastLat, lastLon;
    Datatype<std::uint32_t> lineBearing;  ///< 1/4096 arc-minute, first to last buoy
    Datatype<std::uint32_t> lineLength;   ///< 1/4096 nm

private:
    void Deactivate();
    void UpdateGeometry();
    void SetFirst(const LatLonPoint& p);
    void SetLast(const LatLonPoint& p);
    /// The first record from the head (tail) whose unit exists and is on a network; null when none.
    IDRec* FirstLinked();
    IDRec* LastLinked();
};

/// The line that unit id names, null when it is no line.
SonobuoyLine* FindSonobuoyLine(std::uint16_t id);

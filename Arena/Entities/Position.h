#pragma once
// Place of every object on the world map: location, projected map point, altitude, and the terrain
// values under it (derived on demand) with an altitude band 0-12. IndependentObject joins an owner
// side, a position and display flags under one change tracker; Platform builds on it.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"
#include "Math/LatLonPoint.h"

class Q7Position {
public:
    static constexpr std::uint16_t kBandCount = 13;
    static constexpr std::uint16_t kBandTextMax = 13;

    /// At (0, 0), altitude 0, band 5, terrain stale, map point projected when a map is loaded.
    Q7Position();
    virtual ~Q7Position() = default;
    Q7Position(const Q7Position&) = delete;
    Q7Position& operator=(const Q7Position&) = delete;

    virtual void SetLocation(const LatLonPoint& p);
    /// A climb or descent above the surface keeps the terrain values (altitudeAGL moves along).
    virtual void SetAltitude(double x);
    /// One movement step; true when it reached or passed the target.
    virtual bool MoveToward(const LatLonPoint& target, std::uint16_t speed_kt, std::uint16_t seconds, bool overshoot);
    virtual void UpdateProjection();
    /// Two members: 0 the location, 1 the altitude.
    virtual void SetChangeTracking(std::uint32_t mode);

    double GetAltitudeAGL();
    bool IsOverLand();
    std::uint16_t GetAltitudeBand();
    /// Copies at most 13 characters of the band text and a terminator; nothing for a null buffer.
    void GetAltitudeBandText(char* buffer);
    const char* GetAltitudeBandTextRef();
    /// The band of a height h (above the terrain when over land) and absolute altitude.
    static std::uint16_t BandFor(double h, double altitude, bool overLand);
    static const char* BandText(std::uint16_t band);

    /// Changed-member bitmap (all members of the tracker), then members 0 and 1.
    void RecordChanges(ByteWriter& w);
    /// Returns the member-index shift of the classes built on the position (0).
    int PlaybackChanges(ByteReader& r, bool forward);

    /// Latitude, longitude, map x, map y (i32), altitude (f64; i16 tenths in 3.7.1.0 files and older),
    /// map-point-stale byte.
    void Write(ByteWriter& w) const;
    /// A position outside the world or an altitude that is no number fails the read, naming `what`.
    bool Read(ByteReader& r, const char* what = "position");

    LatLonPoint location;
    Datatype<std::int32_t> mapX;
    Datatype<std::int32_t> mapY;
    Datatype<double> altitude;
    std::uint16_t altitudeBand = 5;
    Datatype<double> altitudeAGL;
    Datatype<double> terrainElevation;
    std::uint8_t terrainStale = 0;
    std::uint8_t overLand = 0;
    MemberChangeTracker changeTracker;
    Datatype<std::uint8_t> mapPointStale;

protected:
    void UpdateTerrain();
    void UpdateBand();
};

class Ownership {
public:
    virtual ~Ownership() = default;
    Datatype<std::uint16_t> sideId;
    Datatype<std::uint16_t> secondSideId;
};

class ObjectGraphic {
public:
    static constexpr std::uint16_t kFlagJammed = 0x40;
    void SetDisplayFlags(std::uint16_t bits, bool on);
    /// Bits outside 0xFF20 are dropped from files of format 3.7.2.0 and older.
    void ReadDisplayFlags(ByteReader& r);
    Datatype<std::uint16_t> displayFlags;
};

class IndependentObject : public Ownership, public Q7Position, public ObjectGraphic {
public:
    static constexpr std::uint32_t kMemberDisplayFlags = 2;

    IndependentObject() = default;

    virtual void RecordChanges(ByteWriter& w);
    /// Returns the member shift for the classes that follow.
    virtual int PlaybackChanges(ByteReader& r, bool forward);
    virtual bool IsChanged(std::uint32_t mode) const;
    void SetChangeTracking(std::uint32_t mode) override;

    /// Side, second side, display flags (u16 each), then the position record.
    void WriteObject(ByteWriter& w) const;
    /// Per-client change write of the position part: its bitmap, 0 latitude and longitude, 1 altitude,
    /// 2 display flags (clears 0-2 on mask).
    void WriteClientPosition(ByteWriter& w, std::uint32_t mask);
    void ReadClientPosition(ByteReader& r);
    bool ReadObject(ByteReader& r);
};

/// Links a list's tracker into its owner's as member `index` and binds the list's elements.
template <class List>
void AttachList(List& list, MemberChangeTracker& owner, std::uint32_t mask, std::uint32_t index)
{
    list.Tracker().SetParent(&owner, mask, index);
    list.ResetTracking(mask);
}

/// True while the change stream being played back predates 1.0.12.0 (altitudes in i16 tenths, no
/// ordered speed among the platform's members).
bool ChangeStreamBefore1_0_12();

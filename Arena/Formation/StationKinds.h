#pragma once
// The station kinds. Surface kinds: fixed and replenishment hold the unit where it is; random sends it
// from corner to corner of its sector; sprint-and-drift sprints to a point of the sector and drifts
// until the group has caught up. Air kinds: those filled by aircraft the group's hosts launch (CAP,
// AEW, dipping sonar, sonobuoy) count as always in station and ask for a manoeuvre at once: patrol
// legs round the sector, or dips at random points of it; the air member kinds test their distance from
// the group and fly back to it.
#include "Arena/Formation/StationRecord.h"

/// Fixed and replenishment: the station is the unit's own position, always kept, no manoeuvres.
class InPlaceStationRecord : public StationRecord {
public:
    void GetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out) override;
    bool CheckOnStation(const LatLonPoint&, std::int32_t) override;
    void RequestManoeuvre() override {}
    void ProceedToStation() override {}
    void KeepStation() override {}
    void Manoeuvre() override {}

protected:
    explicit InPlaceStationRecord(std::uint8_t kind) : StationRecord(kind, kInStation) {}
};

class FixedStationRecord : public InPlaceStationRecord {
public:
    FixedStationRecord() : InPlaceStationRecord(kFixed) {}
};

class ReplenishmentStationRecord : public InPlaceStationRecord {
public:
    ReplenishmentStationRecord() : InPlaceStationRecord(kReplenishment) {}
};

class RandomStationRecord : public StationRecord {
public:
    RandomStationRecord() : StationRecord(kRandom, kInStation) {}
    /// The corner phase names: 0 (outer, right), 1 (outer, left), 2 (inner, left), else (inner, right).
    void GetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out) override;
    bool CheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing) override;
    void KeepStation() override { ManoeuvreOrProceed(); }
    void Manoeuvre() override;
};

class SprintDriftStationRecord : public StationRecord {
public:
    SprintDriftStationRecord() : StationRecord(kSprintDrift, kInStation) {}
    void GetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out) override;
    bool CheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing) override;
    void RequestManoeuvre() override;
    void KeepStation() override { ManoeuvreOrProceed(); }
    void Manoeuvre() override;

    /// The sprint point (a random point of the sector) or the station point, from the reference;
    /// returns the leg length the group covers during one sprint and drift.
    std::int32_t SprintDriftPoint(const LatLonPoint& reference, LatLonPoint& out, bool sprint);
    /// Seconds the unit drifts at w while the group at g gains the leg on it (3600 at most).
    static std::uint32_t DriftTime(std::int32_t leg, std::uint16_t g, std::uint16_t w);
};

/// Stations filled by aircraft the group's hosts launch.
class AircraftFilledStationRecord : public StationRecord {
public:
    /// Always in: 'I' (a negative phase back to 0).
    bool CheckOnStation(const LatLonPoint&, std::int32_t) override;
    void RequestManoeuvre() override;
    /// Request now: an OSMEvent for the aircraft due at once.
    void KeepStation() override { RequestOsmNow(); }
    /// The next patrol leg: a one-point path carrying the next manoeuvre.
    void Manoeuvre() override;
    bool AssignAircraft(std::uint16_t aircraftClass, std::uint16_t loadout, std::uint16_t groupId) override
    {
        return AssignAirStationAircraft(aircraftClass, loadout, groupId);
    }

protected:
    explicit AircraftFilledStationRecord(std::uint8_t kind);
};

class CapStationRecord : public AircraftFilledStationRecord {
public:
    /// The variant (kind 11) patrols for surface targets.
    explicit CapStationRecord(bool variant = false) : AircraftFilledStationRecord(variant ? kCapSurface : kCap) {}
    int GetLoadoutTargetMask() const override { return kind == kCapSurface ? 1 : 4; }
};

class AEWStationRecord : public AircraftFilledStationRecord {
public:
    AEWStationRecord() : AircraftFilledStationRecord(kAew) {}
    /// The patrol leg flown at the speed that meets it with the group moving, climbing first.
    void Manoeuvre() override;
};

class DippingSonarStationRecord : public AircraftFilledStationRecord {
public:
    DippingSonarStationRecord() : AircraftFilledStationRecord(kDippingSonar) {}
    /// A random dip point of the sector.
    void GetStationPoint(const LatLonPoint& reference, std::int32_t axisBearing, LatLonPoint& out) override;
    bool CheckOnStation(const LatLonPoint&, std::int32_t) override;
    void RequestManoeuvre() override { state = kInStation; }
    /// Flies to a new dip point, stops there, hovers at 11 m and dips for 300 s.
    void Manoeuvre() override;
    int GetLoadoutTargetMask() const override { return 2; }
};

class SonoBuoyStationRecord : public StationRecord {
public:
    SonoBuoyStationRecord();
    void RequestManoeuvre() override {}
    /// In station; an aircraft out of station without a path asks for its next leg at once.
    void KeepStation() override;
    /// Lays the next leg across the sector while buoys are left, else asks relief and flies home.
    void Manoeuvre() override;
    /// The leg's two ends for the group at `groupPosition`; answers the leg length (1/4096 nm) the
    /// group's own progress is timed by: ahead and astern the sector's depth, abeam twice its half-width.
    std::int32_t SonobuoyLegPoints(LatLonPoint& left, LatLonPoint& right, const LatLonPoint& groupPosition,
                                   std::int32_t axisBearing) const;
    int GetLoadoutTargetMask() const override { return 2; }
    bool AssignAircraft(std::uint16_t aircraftClass, std::uint16_t loadout, std::uint16_t groupId) override
    {
        return AssignAirStationAircraft(aircraftClass, loadout, groupId);
    }
};

/// An aircraft member that stays with its air group: in station within 10 nm of the group.
class AirStationRecord : public StationRecord {
public:
    AirStationRecord() : StationRecord(kAir, kInStation) {}
    bool CheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing) override;
    /// The path dropped and the next manoeuvre at once (no event queued).
    void RequestManoeuvre() override;
    /// The aircraft is put where its group is, in station, and asks for its next manoeuvre.
    void KeepStation() override;
    /// In station behind a group under way, the group's next point; else back to the group. A group
    /// still launching, or at Idle on its guide, is waited for.
    void Manoeuvre() override;
};

/// An aircraft member that rejoins its group: in station within 5 nm of the group.
class AirInterceptStationRecord : public StationRecord {
public:
    AirInterceptStationRecord();
    bool CheckOnStation(const LatLonPoint& reference, std::int32_t axisBearing) override;
    /// The next manoeuvre at once; the path it was flying is dropped.
    void RequestManoeuvre() override;
    /// Within 7 nm the group takes the aircraft back (formation mode 9); else it flies to the group.
    void KeepStation() override { Rejoin(); }
    void Manoeuvre() override { Rejoin(); }

private:
    void Rejoin();
};

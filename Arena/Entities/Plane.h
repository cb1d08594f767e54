#pragma once
// An aircraft in flight: throttle by altitude band, ordered altitude with climb and descent, height
// over the terrain, minimum airspeed, a holding turn without a path, fuel burnt every tick, the return
// home when fuel runs short (bingo), the choice of a home base, the stores it carries and drops, and
// its damage model. Aircraft parked on a host are that host's entries, not Plane units.
#include <cstdint>
#include <memory>
#include <string>

#include "Arena/Entities/Unit.h"

class AnnexPlane;
class Mount;

class Plane : public Unit {
public:
    /// Change members after Unit's.
    static constexpr std::uint32_t kMemberOrdnance = 38, kMemberHomeBase = 39, kPlaneMembers = 40;

    // planeFlags bits.
    static constexpr std::uint32_t kProbe = 0x1, kCentrelineDrogue = 0x2, kBoom = 0x8, kTerrainAvoidance = 0x20,
                                   kTerrainFollowing = 0x40, kVtol = 0x4000, kCarrierCapable = 0x100000,
                                   kHelicopter = 0x20000000, kGunOnly = 0x40000000;
    // ordnanceClasses bits.
    static constexpr std::uint32_t kClassSurface = 0x1, kClassSub = 0x2, kClassLand = 0x4, kClassAir = 0x8,
                                   kClassMissile = 0x10, kClassSonobuoy = 0x20, kCheckRequested = 0x10000000,
                                   kCheckDone = 0x40000000;
    // Unit flags aircraft use.
    static constexpr std::uint32_t kFlagPathPaused = 0x800, kFlagNoBaseAlert = 0x4000000, kFlagLowLevel = 0x8000000,
                                   kFlagNoManeuver = 0x80000000;
    static constexpr double kNoOrderedAltitude = -20.0;
    static constexpr double kLowLevelCeiling_m = 2001.0;

    /// Empty, for the unit factory before a record is read.
    Plane();
    /// From the aircraft class record with a loadout (one the class cannot carry gives none).
    Plane(std::uint16_t recordId, std::uint16_t unitId, std::uint16_t loadoutId);
    ~Plane() override;

    /// The builder: equipment, loadout, damage model, figures from the class record.
    void BuildFromDatabase();
    /// Empties the equipment lists and builds again; the speed is set again at the current altitude.
    void RebuildFromDatabase() override;
    /// The host it flies from and lands on.
    std::uint16_t GetHomeUnitId() const override { return homeBaseId; }

    // Flight.
    void UpdateMovement(std::uint32_t seconds) override;
    std::uint16_t SetSpeed(std::uint16_t requested, double altitude, bool refresh) override;
    void GetPerformanceRange(int setting, double& lowest, double& highest) const override;
    std::uint16_t GetMaxSpeedAtAltitude(int setting, double altitude, bool applyPercents) override;
    std::int32_t GetEndurance() override;
    /// At least 11 m and not below the ground under the aircraft.
    void SetAltitude(double x) override;
    void SetOrderedAltitude(double x) override;
    /// Points on the aircraft's own location are passed at once; then the speed follows the path.
    void SetPath(PathPoint* first) override;
    /// Reaction to an incoming missile: down low, and away from a launcher that is no aircraft.
    bool EvadeThreat(Unit* threat);
    double GetOrderedAltitude() const { return orderedAltitude; }
    /// Metres above the ground the aircraft keeps.
    double MinimumAltitude();
    /// The vertical rate: the climb rate (at least 1) climbing, twice that descending.
    double GetTurnRate(bool climbing) const;
    double GetSensorHeight() const override { return altitude; }
    int GetNavigationDomain() const override { return 1; }
    bool IsHelicopter() const { return (planeFlags & kHelicopter) != 0; }
    bool CanHover() const { return (planeFlags & (kHelicopter | kVtol)) != 0; }
    void SensorsChanged() override;

    // Fuel, return and reach.
    void ComputeCruiseFigures();
    /// Spare range beyond the reserve; returns the cruise speed.
    std::uint16_t ComputeFuelReserve(double& low, double& high, std::uint16_t& spare);
    void ComputeReturnFigures();
    /// Range at cruise on all the fuel of the cruise engine, nautical miles, no reserve.
    std::uint32_t ComputeFullRange();
    std::uint16_t SpareRange();
    std::uint16_t ReturnDistance();
    std::uint16_t ReturnMargin();
    /// Chooses homeBaseId; alerts once when no friendly base is in reach.
    void FindNearestFriendlyBase();
    bool CanReach(const LatLonPoint& target, std::uint16_t speed, double altitude, bool fromBase) override;
    bool CanReachWithFlags(const LatLonPoint& target, std::uint16_t speed, double altitude) override;

    // Stores.
    std::uint8_t GetStoresFill() override;
    void ClassifyOrdnance();
    void RequestOrdnanceCheck();
    void CheckOrdnance();
    /// Fires as any unit does, then has the next tick check whether its role is out of ordnance.
    void ProcessPendingAttacks(std::vector<PendingAttack::AttackRec>& records) override;
    /// A sonar of its own, loaded sonobuoys a plain drop takes (or a mission that has it laying them),
    /// or buoys in the water linked to it over its network.
    bool CanStillHunt();
    void AbortMission();
    /// Drops up to `count` of that weapon from the loadout mount and describes it in `text`; returns
    /// the number dropped.
    std::uint16_t JettisonStore(std::uint16_t weaponId, std::uint16_t count, std::string& text);
    void JettisonAllStores();
    void JettisonExcessStores();

    // Small answers.
    /// 2, 4, 8, 16 for small to very large aircraft, 0 without a size class.
    std::uint32_t GetSizeClass() const;
    /// Centreline drogue, wing drogues or centreline boom.
    bool CanSupplyFuel() const { return (planeFlags & 0x16) != 0; }
    /// Probe or boom receptacle.
    bool CanReceiveFuel() const { return (planeFlags & (kProbe | kBoom)) != 0; }
    bool LeavesContrail() const { return altitude > 2001.0 && altitude < 50001.0; }
    /// Return margin per unit of power drawn (x 100), 0 while no power is drawn.
    std::uint32_t GetFuelStateValue();
    /// The class's air-to-air rating, loaded while more than a third of the stores are carried.
    std::uint8_t GetSpecialCategory();
    /// The defensive air-to-air rating.
    std::int32_t GetBaseEvasion() override { return GetSpecialCategory(); }
    /// A plane taken by surprise (its network never saw the weapon) loses its base evasion.
    std::int32_t GetEvasion(std::uint32_t attackFlags, bool surprised, std::uint32_t& reasons) override
    {
        return AddEvasionModifiers(surprised ? 0 : GetBaseEvasion(), attackFlags, reasons);
    }
    std::uint32_t GetArrivalDistance(int mode) const { return mode == 1 ? 1000 : 300; }
    std::uint32_t GetDamageLevel() override { return IsRemoved() ? 100 : 0; }
    /// Weapons of the mounts against the target type; guns count without their air or surface
    /// capability against air targets and on a gun-armed-only aircraft.
    std::uint16_t CountWeapons(std::uint32_t targetType) const override;
    std::uint32_t GetSubmarineSearchMeans(std::uint32_t targetClass) const override;
    void SetAttackRole(std::uint32_t role) override;
    /// Status window lines: throttle, altitude over the ground, endurance and bingo, loadout, comm ranges.
    void GetStatus(UnitStatusInfo& record) override;
    /// The victory check for the aircraft, then a staff alert of its loss.
    void OnDestroyed() override;

    // Signatures for a relative bearing and elevation: the signature plug-in first, else the aspect's
    // value (the visual one raised while a contrail shows); aircraft make no underwater noise.
    std::int16_t GetRadarSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetVisualSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetInfraredSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetActiveSonarSignature(std::int32_t, std::int32_t) override { return 0; }
    std::int16_t GetPassiveSonarSignature(std::int32_t, std::int32_t) override { return 0; }

    // Records.
    void Write(ByteWriter& w) override;
    bool Read(ByteReader& r) override;
    /// The damage-model block at the end of the record; false, reader failed, on a damaged block.
    bool CreateDamageModel(ByteReader& r);
    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int PlaybackChanges(ByteReader& r, bool forward) override;

    const AnnexPlane* ClassRecord() const { return planeRecord; }
    /// The mount of the loadout's stores, null without one.
    Mount* LoadoutMount();
    void OnBuddyStoreLoaded() override { planeFlags = planeFlags | kCentrelineDrogue; }

    Datatype<std::uint16_t> loadoutId;
    Datatype<std::uint32_t> planeFlags;
    Datatype<std::uint16_t> homeBaseId;
    Datatype<std::uint16_t> cruiseSpeed;
    Datatype<std::uint32_t> cruiseConsumption;
    double cruiseAltitudeLow = 0;
    double cruiseAltitudeHigh = 0;
    Datatype<double> orderedAltitude;
    Datatype<std::uint16_t> climbRate;
    Datatype<std::uint32_t> ordnanceClasses;
    bool fuelFiguresStale = false;
    std::uint16_t spareRange = 0;
    std::uint16_t returnDistance = 0;
    const AnnexPlane* planeRecord = nullptr;  // borrowed from the database

private:
    std::weak_ptr<void> m_stepToken;  // alive while the step request this aircraft queued is queued
    bool m_stepGrouped = false;       // that request went to the group

public:

private:
    void FlyPathOrHold(std::uint32_t step);
    /// Asks the group (OSM) or the mission for the next step unless such a request is queued.
    void RequestNextStep();
    void HoldingTurn(std::uint32_t step);
    void UpdateAltitude(std::uint32_t step);
    void BurnFuel(std::uint32_t step);
    void CheckReturn();
    std::uint16_t MinimumAirspeed(double altitude);
    void Alert(const std::string& text, std::uint16_t category);
    std::string LabelAndName() const;
};

/// What sensors see of an aircraft or weapon for a relative bearing and elevation: the signature plug-in's
/// value of that kind, else the aspect's value raised by `raise`.
std::int16_t SignatureAt(Unit& unit, std::int32_t kind, const AspectSignature& s, std::int32_t bearing,
                         std::int32_t elevation, std::int16_t raise);

/// Reads the external damage-model tables of aircraft and gives the plane records their class ids.
void LoadExternalPlaneModels();
/// Range of the class with that loadout, from a temporary aircraft outside any world.
std::uint16_t ComputePlaneRange(const AnnexPlane& record, std::uint16_t loadoutId);
/// The sixteen table ranges from a temporary aircraft outside any world.
void ComputePlanePerformanceRanges(AnnexPlane& record);

/// Start-up choice of the editor programs: no launch-altitude adjustment elsewhere, and an ordered
/// altitude that the aircraft takes at once.
void SetPlaneEditorBuild(bool editor);

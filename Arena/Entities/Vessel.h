#pragma once
// Common base of the two sea units (Ship, Sub): hull armour, sonar signatures, speed damage that caps
// the reachable speed, the noise levels the sonar model reads, and its part of the unit record and of
// the change stream.
#include <cstdint>
#include <functional>

#include "Arena/Entities/Unit.h"
#include "annex/AnnexArcEntry.h"
#include "annex/AnnexFields.h"
#include "annex/AspectSignature.h"

class Vessel : public Unit {
public:
    enum VesselMember : std::uint32_t {
        kSpeedHits = 38, kUnusedMember = 39, kInterference = 40, kSelfNoise = 41, kSelfNoiseAlt = 42, kVesselMembers = 43,
    };
    /// Angles: 360 degrees = 88473600 units.
    static constexpr std::int32_t kDegree = 245760;

    explicit Vessel(std::uint16_t id, char letter);

    // Slots every vessel class supplies.
    virtual std::uint16_t GetSelfNoiseIncrement() = 0;
    /// Reads the damage-model block of the record and installs the model; false (reader failed) on an
    /// unknown model category.
    virtual bool CreateDamageModel(ByteReader& r) = 0;
    virtual std::uint16_t GetRadiatedNoiseIncrement() = 0;

    /// The highest speed the damaged hull allows.
    std::uint16_t GetDamageSpeedLimit();
    /// Top speed after that many speed hits: 3/4, 1/2, 1/4, 1/10 (rounded up), 0 from five on.
    static std::uint16_t LimitForHits(std::uint32_t top, std::int32_t hits);
    std::uint16_t SetSpeed(std::uint16_t speed, double altitude, bool refresh) override;
    std::uint16_t GetMaxSpeedAtAltitude(int setting, double altitude, bool applyPercents) override;
    void ApplySpeedHit(bool hit) override;
    /// Machinery damage (on) or its repair (off): one step of the speed damage each, so it slows the
    /// vessel and its group like a speed hit and is saved with the speed hits.
    void SetPropulsionDamage(bool on) { ApplySpeedHit(on); }
    /// Victory check, then the staff alert naming the lost vessel.
    void OnDestroyed() override;
    /// Turns away from a weapon the network tracks as one (a contact with signature bit 0x4000) and runs
    /// 5 nautical miles at the best speed before resuming; false when the threat is not evaded.
    bool EvadeThreat(Unit* threat) override;
    void UpdateNoiseLevels() override;

    void ReadInterferenceLevel(ByteReader& r) override { interferenceLevel.SetRaw(r.u16()); }
    void ReadSelfNoiseLevel(ByteReader& r) override { selfNoiseLevel.SetRaw(r.u16()); }
    void PlaybackInterferenceLevel(ByteReader& r, bool forward) override { interferenceLevel.ReadChange(r, forward); }
    void PlaybackSelfNoiseLevel(ByteReader& r, bool forward) override { selfNoiseLevel.ReadChange(r, forward); }
    std::uint16_t GetInterferenceLevel() const { return interferenceLevel; }
    std::uint16_t GetSelfNoiseLevel(bool alternate) const { return alternate ? selfNoiseLevelAlt : selfNoiseLevel; }
    std::uint32_t GetDamageLevel() override { return GetDamagePercent(); }
    std::uint32_t GetCriticalChance() { return GetDamageLevel(); }

    // Signatures by aspect (0 bow, 1 beam, 2 stern) and by relative bearing.
    /// 0 bow, 1 beam, 2 stern for a relative bearing; the bearing is folded into 0-180 degrees first.
    static int AspectOfBearing(std::int32_t bearing);
    virtual std::int16_t GetNoiseSignature(int aspect) const { return Aspect(passiveSonarSignature, aspect); }
    /// What the detection models read: the sonar signatures for a relative bearing (extension first).
    std::int16_t GetActiveSonarSignature(std::int32_t bearing, std::int32_t elevation) override;
    std::int16_t GetPassiveSonarSignature(std::int32_t bearing, std::int32_t elevation) override
    {
        return GetNoiseSignatureAt(bearing, elevation);
    }
    virtual std::int16_t GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation);
    /// Noise class from the stern noise: 75 (n <= 75), 89 (n < 90), 99 (n < 100), 109 (n < 110), 119.
    std::uint16_t GetNoiseClass();
    static std::uint16_t NoiseClassOf(std::int32_t sternNoise);

    /// The unit's lines, then class, speed with its throttle text, damage level and comm ranges.
    void GetStatus(UnitStatusInfo& record) override;

    void BindTracker(TrackSet mask) override;
    void RecordChanges(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int PlaybackChanges(ByteReader& r, bool forward) override;

    /// Armour, damage model, signatures, speed hits, then the unit record.
    void WriteVessel(ByteWriter& w);
    bool ReadVessel(ByteReader& r);

    /// Where a vessel's speed order goes once a hit lowered its limit (the navigation layer's speed
    /// event when it is there; by default the speed is set again at once).
    using SpeedOrderSink = std::function<void(Unit&, std::uint16_t speed)>;
    static void SetSpeedOrderSink(SpeedOrderSink sink);

    Datatype<std::int16_t> speedHits;
    Datatype<std::uint16_t> interferenceLevel;
    Datatype<std::uint16_t> selfNoiseLevel;
    Datatype<std::uint16_t> selfNoiseLevelAlt;
    std::uint32_t generalArmour = 0;
    std::uint32_t engineeringArmour = 0;
    std::uint32_t bridgeArmour = 0;
    AspectSignature passiveSonarSignature{};
    AspectSignature activeSonarSignature{};

    /// Builds the class's equipment again from `databaseId` (the classes' builders).
    virtual void BuildFromDatabase(std::uint16_t recordId) = 0;

protected:
    /// Shared rebuild: name (31 characters) and emissions kept, network left, lists emptied, built again.
    void RebuildVessel(bool refresh);
    /// Propulsion, sensors, mounts, comms with their ranges, fuel, magazines (only when there are none)
    /// and fuel availability, from a class record's lists.
    template <class Record>
    void BuildVesselEquipment(const Record& rec)
    {
        BuildEquipment(rec.propulsion, rec.sensors, rec.mounts, rec.comms, rec.fuelStorage, rec.magazines);
    }
    void BuildEquipment(const AnnexIdList& plants, const AnnexArcList& sensorIds, const AnnexArcList& mountIds,
                        const AnnexIdList& commIds, const AnnexIdList& fuel, const AnnexIdList& magazineIds);
    /// The damage-model block of a record: two i16 (capacity, what is left) in files up to 3.8.0.0, else
    /// the category (0 only; `className` names the class in the error) and the model's own record.
    bool ReadDamageModelBlock(ByteReader& r, VesselDamageModel::Kind kind, const char* className, std::uint32_t armour);
    static std::int16_t Aspect(const AspectSignature& s, int aspect)
    {
        return aspect <= 0 ? s.bow : aspect == 1 ? s.side : s.stern;
    }
    /// Shared steps of the database builders.
    void SetCommRanges();
    /// Marks the fuels held as available on every engine; a nuclear plant marks flags2.
    void MarkFuelAvailability();
    /// The file being read is at least v (no session: the current form).
    static bool FileAtLeast(const FormatVersion& v);
    static bool ReplayPlayback();
    /// The change stream being played back is at least v (the current form while recording).
    static bool StreamAtLeast(const FormatVersion& v);
    /// The first 31 characters of the name, kept across a rebuild.
    std::string KeptName() const { return name.substr(0, 31); }
};

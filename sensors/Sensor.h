#pragma once
// A platform's detecting or emitting device (radar, eye, infra-red, sonar, ESM, jammer, semi-active
// seeker, magnetic anomaly detector, laser designator): what the database record gives it, its emission
// state, its director channels and its change tracking. The nine kinds (sensors/SensorKinds.h) add
// their detection models and state filters. Also the unit's comm devices and jamming records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/IDListOfFileMgr.h"
#include "common/IDListTraits.h"
#include "common/IDNumRecList.h"
#include "common/KindCodedListTraits.h"
#include "common/TreeListBase.h"
#include "sensors/Comm.h"
#include "sensors/ECMRec.h"

class Contact;
class DetectionAttempt;
class Platform;
class Unit;

/// One reservation of a director channel: the target unit's id and the game-time window.
class DirectorAllocationTimer : public TreeList<DirectorAllocationTimer> {
public:
    static constexpr const char* kListTypeName = "DirectorAllocationTimer";
    explicit DirectorAllocationTimer(std::uint16_t target = 0, std::uint32_t from = 0, std::uint32_t to = 0)
        : TreeList<DirectorAllocationTimer>(target), start(from), end(to)
    {
    }

    bool Overlaps(const DirectorAllocationTimer& w) const { return end >= w.start && w.end >= start; }

    void BindTracker(TrackSet mask) override;
    void Record(ByteWriter& w) override;
    int Playback(ByteReader& r, bool forward) override;
    /// u16 id, u32 start, u32 end.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    Datatype<std::uint32_t> start;
    Datatype<std::uint32_t> end;
};

template <>
struct IDListTraits<DirectorAllocationTimer> : IDListDefaultTraits<DirectorAllocationTimer> {
    static constexpr std::size_t kMinRecordBytes = 10;
    static constexpr bool kSetHighestAfterRead = false;
    static std::unique_ptr<DirectorAllocationTimer> ReadNew(ByteReader& r)
    {
        auto t = std::make_unique<DirectorAllocationTimer>();
        if (!t->Read(r)) return nullptr;
        return t;
    }
    static void WriteFull(DirectorAllocationTimer& t, ByteWriter& w) { t.Write(w); }
};

using DirectorChannel = IDListOfFileMgr<DirectorAllocationTimer>;

namespace sensor {
/// Emission states (every piece of equipment uses the same numbers); 8 is the request "follow the
/// unit's emission control".
enum State : std::uint32_t {
    kNone = 1, kActive = 2, kPassive = 3, kStandby = 4, kOff = 5, kDamaged = 6, kDestroyed = 7, kFollowUnit = 8,
};
/// Capability flags.
enum Capability : std::uint32_t {
    kSurfaceSearch = 0x1, kAirSearch = 0x2, kAirIntercept = 0x4, kSubSearch = 0x8, kRangeInfo = 0x10,
    kBearingInfo = 0x20, kAltitudeInfo = 0x40, kIffInfo = 0x80, kClassification = 0x100, kBackscatter = 0x200,
    kAirborneLdSd = 0x400, kNarrowband = 0x800,
};
/// Unit flags the sensors follow.
constexpr std::uint32_t kUnitSonarEmitting = 0x10000, kUnitRadarEmitting = 0x20000, kUnitJammerEmitting = 0x40000;
/// Database type codes.
constexpr std::uint32_t kFirstTypeCode = 1, kLastTypeCode = 17;
/// Text of an unknown sensor type code.
constexpr std::uint32_t kBadTypeCodeText = 8061531;
/// Name of a database type code ("Radar", ...), empty outside 1-17.
const char* TypeCodeName(std::uint32_t code);
/// Name of a band mask from the band table, null when the mask is none of them.
const char* BandName(std::uint32_t mask);
/// Text of resource 8061531 with the code, for a type code no kind answers.
std::string BadTypeCodeMessage(std::uint32_t code);
}  // namespace sensor

class Sensor : public TreeList<Sensor> {
public:
    static constexpr const char* kListTypeName = "Sensor";
    using State = sensor::State;
    static constexpr std::uint32_t kActive = sensor::kActive, kPassive = sensor::kPassive;
    /// Members under the sensor's own tracker.
    enum Member : std::uint32_t { kDirecting = 0, kDirectorsInUse = 1, kState = 2, kMaxRange = 3, kMembers = 4 };

    Sensor();
    ~Sensor() override;

    /// Copies the database record `recordId` (frequencies, signals, differentials, tracks, ranges,
    /// resolutions, capabilities) and allocates the channels; a missing record leaves the defaults.
    void CopyFromDatabase(std::uint16_t recordId);

    // Slots 3-21.
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    template <class Io>
    void ClientMembers(Io& io);
    int Playback(ByteReader& r, bool forward) override;
    void BindTracker(TrackSet mask) override;
    /// 0 no coverage, 1 normal, 2 look-up/look-down, 3 marginal (below the sensor's sweep).
    virtual std::uint8_t GetCoverageClass(Unit& a, Unit& b) const;
    /// A report on the attempt's target, or none.
    virtual std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) = 0;
    virtual bool AllocateDirector(DetectionAttempt& a, bool commit, const DirectorAllocationTimer& window, std::uint16_t weapons);
    virtual bool CanAllocateDirector(DetectionAttempt& a, const DirectorAllocationTimer& window);
    /// The kind's record (base form); false and the reader failed on damage, nothing kept.
    virtual bool Read(ByteReader& r);
    virtual void Write(ByteWriter& w) const;
    /// Detection type (also the contact's): radar 1, visual 2, IR 3, sonar 4/5, ESM 6, ECM 7,
    /// semi-active 8, MAD 9, laser 16.
    virtual std::uint16_t GetSensorType() const = 0;
    /// Role number; text gets the role's name (at most 32 characters).
    virtual int GetRoleText(std::string& text) const;
    virtual void SetState(std::uint32_t request);
    virtual void SetSearchFrequency(std::uint32_t mask) { searchFrequency = mask; }
    virtual void SetIlluminateFrequency(std::uint32_t mask) { illuminateFrequency = mask; }
    /// Range in nautical miles for the capability mask, 0 when none. Queries only.
    virtual std::uint16_t GetCapabilityValue(std::uint32_t mask, int flag) const;
    virtual std::uint16_t GetRangeFor(std::uint32_t mask) const { return GetCapabilityValue(mask, 0); }
    virtual void FillContact(Contact& c);
    virtual bool IsSonar() const { return false; }
    /// Called by the owner's sensor-summary refresh before the range queries (dipping sonars).
    virtual void RefreshRange() {}

    void ReleaseDirector(std::uint16_t targetId);
    void ReleaseDirectorCount(std::uint16_t targetId);

    /// The owning unit (every platform is a unit), null for the built-in eye outside a look.
    Unit* OwnerUnit() const;
    /// Unit flags, sensor height and such of the owner; 0 without one.
    bool OwnerSubmerged() const;
    bool IsDamagedOrWorse() const { return state == sensor::kDamaged || state == sensor::kDestroyed; }
    std::size_t ChannelCount() const { return channels.size(); }
    DirectorChannel& Channel(std::size_t i) { return *channels[i]; }
    /// (Re)makes maxTracks empty channel lists.
    void AllocateChannels();

    Datatype<std::uint32_t> state{sensor::kPassive};
    std::uint32_t searchFrequency = 0;
    std::uint32_t illuminateFrequency = 0;
    Datatype<std::uint16_t> maxRange;
    std::uint16_t minRange = 0;
    std::uint16_t rangeResolution = 0;
    std::uint16_t bearingResolution = 0;
    Platform* owner = nullptr;
    IDNumRecList directing;
    Datatype<std::uint16_t> directorsInUse;
    std::uint16_t annexId = 0;
    std::uint16_t arcs = 255;
    std::uint16_t searchSignal = 0;
    std::uint16_t illuminateSignal = 0;
    std::int16_t activeRD = 0;
    std::int16_t activeTrackRD = 0;
    std::int16_t passiveRD = 0;
    std::uint8_t maxTracks = 0;
    std::uint32_t typeCode = 0;
    std::uint32_t capabilities = 0;
    /// Emitter switches of the platform's emission levels: the search emission counts while the
    /// sensor is Active; the illumination one also needs a target being directed.
    bool primaryEnabled = true;
    bool IlluminationEnabled() const { return directorsInUse > 0; }

protected:
    /// Base state rule once the kind has filtered the request.
    void ApplyState(std::uint32_t request);
    /// The kind's filter (requests 1-5); the base keeps the request.
    virtual std::uint32_t FilterRequest(std::uint32_t request) const { return request; }
    /// The changed members' records after the bitmap (kinds with more members add theirs).
    virtual void RecordMembers(ByteWriter& w);
    virtual void PlaybackMembers(ByteReader& r, bool forward);
    /// Base record after the kind's own leading fields.
    bool ReadBase(ByteReader& r);
    void WriteBase(ByteWriter& w) const;

private:
    std::vector<std::unique_ptr<DirectorChannel>> channels;
    bool ChannelBusy(DirectorChannel& ch, const DirectorAllocationTimer& w, bool discard, DirectorAllocationTimer** match);
};

/// New sensor of the kind for a database type code, typeCode set; a code outside 1-17 is fatal.
std::unique_ptr<Sensor> CreateSensor(std::uint32_t typeCode);
/// The same without the fatal end: null for an unknown code (readers of outside bytes).
std::unique_ptr<Sensor> TryCreateSensor(std::uint32_t typeCode);
/// The kind of a database record, built and started as the equipment builder makes it; null for a
/// missing record or a type code outside 1-17.
std::unique_ptr<Sensor> CreateSensorFromDatabase(std::uint16_t recordId);

namespace sensor {
std::unique_ptr<Sensor> CreateForList(std::uint8_t code);
std::uint8_t CodeForList(Sensor& s);
}  // namespace sensor

template <>
struct IDListTraits<Sensor> : KindCodedListTraits<Sensor, &sensor::CreateForList, &sensor::CodeForList> {
    static constexpr IDListRecordForm kRecordForm = IDListRecordForm::RemovalsAndChanges;
    static constexpr IDListClientForm kClientForm = IDListClientForm::IdList;
    /// A sensor the client lacks: its change record (base members only) is read into a sensor of the
    /// first kind, whose change map takes any kind's word count.
    static std::unique_ptr<Sensor> NewClientScratch()
    {
        std::unique_ptr<Sensor> s = TryCreateSensor(1);
        if (!s) return nullptr;
        s->BindTracker(0);
        s->Tracker().Reset(256);
        return s;
    }
    static constexpr std::size_t kMinRecordBytes = 50;
    static std::unique_ptr<Sensor> ReadNew(ByteReader& r)
    {
        const std::uint8_t code = r.u8();
        if (!r.ok()) return nullptr;
        std::unique_ptr<Sensor> e = TryCreateSensor(code);
        if (!e) {
            r.Fail(sensor::BadTypeCodeMessage(code));
            return nullptr;
        }
        if (!e->Read(r)) return nullptr;
        e->typeCode = code;
        return e;
    }
    static void WriteFull(Sensor& e, ByteWriter& w)
    {
        w.u8(static_cast<std::uint8_t>(e.typeCode));
        e.Write(w);
    }
};

/// The built-in eye every platform has: one immutable VisualSensor for the whole program; its model
/// takes the looking unit from the attempt.
const Sensor& DefaultEyeSensor();
/// The built-in eye's look for the attempt's sensing unit (the visual model changes nothing of the
/// eye, so any thread may look at once).
std::unique_ptr<Contact> LookWithEye(DetectionAttempt& a);

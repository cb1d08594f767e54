#pragma once
// What a side's data-link network knows about one detected unit: how and when it was detected, its
// kind, side, class and name once identified, course and speed when known, its position with an area
// of uncertainty, damage assessment, emitters seen on it and the member units that report it. Every
// sensor detection builds a fresh Contact (a report); the network folds it into the one it holds.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Arena/Entities/Position.h"
#include "Map/Uncertain_Poly.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/IDRecList.h"
#include "common/NameString.h"
#include "common/TreeListBase.h"
#include "tadilj/TADILJTrackID19.h"

class INetContactInfo;
class Network;
class Unit;

/// The versions a contact record is read under: the file's, and for replay streams the replay format's.
struct ContactStreamContext {
    FormatVersion file;
    bool replay = false;
    FormatVersion replayVersion;

    /// The current session's versions (the newest forms without a session).
    static ContactStreamContext FromSession();
    /// The newest forms: what Write writes.
    static ContactStreamContext Current();
};

struct UnitStatusInfo;

class Contact : public TreeList<Contact>, public Q7Position {
public:
    static constexpr const char* kListTypeName = "Contact";
    static constexpr std::uint32_t kWords = 37;

    // detectionFlags
    static constexpr std::uint16_t kSpeedKnown = 0x1, kCourseKnown = 0x2, kHasArea = 0x4, kLocalised = 0x8,
                                   kAltitudeKnown = 0x10, kDamageAssessed = 0x20, kSpecialState = 0x40,
                                   kSideKnown = 0x80, kEmitterInfo = 0x100, kSonar = 0x200;
    // changeFlags
    static constexpr std::uint16_t kNew = 0x1, kSideDetermined = 0x2, kMovementChanged = 0x4, kClassDetermined = 0x8,
                                   kSizeDetermined = 0x10, kMarkedHostile = 0x20, kDropped = 0x40, kAreaCreated = 0x80,
                                   kAreaRemoved = 0x100, kLocalisedNow = 0x200, kStateChanged = 0x400, kFiring = 0x800;

    struct Reporter {
        std::uint32_t time = 0;
        std::uint32_t bits = 0;
        bool operator==(const Reporter&) const = default;
    };
    using ReporterMap = std::map<std::uint16_t, Reporter>;

    Contact();
    /// The report of one detection of `unit` by a sensor of type `detectionType`.
    Contact(Unit& unit, std::uint32_t detectionType);
    /// A copy of every member, the lists, the reporters, the track number and the area; `other` may be
    /// null (a default contact).
    explicit Contact(const Contact* other);
    ~Contact() override;

    /// Reads a whole-contact record; null (reader failed) on damaged input.
    static std::unique_ptr<Contact> ReadNew(ByteReader& r, const ContactStreamContext& ctx);

    // Setters.
    void SetSideIdentified(std::uint8_t sideId);
    void MarkStopped();
    void SetFlags(std::uint16_t bits) { detectionFlags.SetBits(bits); }
    void ClearFlags(std::uint16_t bits) { detectionFlags.ClearBits(static_cast<std::uint16_t>(~bits)); }
    bool HasFlags(std::uint16_t mask, bool all) const
    {
        return all ? (detectionFlags & mask) == mask : (detectionFlags & mask) != 0;
    }
    void SetCategory(std::uint32_t bits) { category = bits; }
    void SetSensorValues(std::uint32_t sectorLength, std::uint8_t rangeKnown, std::uint32_t rangeError, std::uint16_t areaRadius);
    void SetSensorFlags(std::uint8_t bearingKnown, std::uint16_t bearingError);
    void SetBDA(std::uint32_t percent);
    void SetDamageObserved(bool flag);
    void SetEngaged(bool flag);
    void RequestHold(std::uint32_t seconds);
    void UpdateHold();
    /// Replaces the area by a copy of `poly` (none clears it).
    void SetArea(const Uncertain_Poly* poly);
    /// Takes ownership of `poly` as the area.
    void TakeArea(std::unique_ptr<Uncertain_Poly> poly);
    void SetThreatValues();
    void AddReporter(std::uint16_t unitId, std::uint32_t time, std::uint32_t bits);
    bool NextReporter(std::uint16_t& unitId, std::uint32_t& time, std::uint32_t& bits) const;

    // Queries.
    void GetName(char* buffer, std::size_t length) const;
    std::string Name() const;
    void GetTrackLabel(char* buffer, std::size_t length) const;
    std::uint8_t GetSizeClass() const;
    void GetAimPoint(LatLonPoint& out) const;
    void UpdateUncertainArea(const LatLonPoint& reference);
    Uncertain_Poly* Area() const { return area.get(); }
    const Uncertain_Poly* RecordedArea() const { return recordedArea.get(); }
    void GetNetContactInfo(INetContactInfo** out) const;

    // Merging and ageing.
    void Merge(Contact& report);
    void MergeArea(Contact& report);
    void MergeSensorValues(const Contact& report);
    void CheckLocalised();
    void Age(std::uint32_t now, std::uint8_t step);

    // Status texts.
    /// Fills the rows of the status sheet; false (with the size row set to the invalid-size text) for
    /// an invalid size class.
    bool GetStatus(UnitStatusInfo& sheet, Network* network = nullptr) const;
    /// 24 bytes: label, course, speed, altitude band (five characters and a zero each).
    std::unique_ptr<char[]> GetDataBlock() const;
    /// One line per emitter, bounded by `length` bytes (whole lines, always terminated).
    void GetEmitterList(char* buffer, std::size_t length = 8000) const;

    // Streams.
    void Write(ByteWriter& w) const;
    /// With the current session's versions.
    bool Read(ByteReader& r);
    bool Read(ByteReader& r, const ContactStreamContext& ctx);
    void WriteReporters(ByteWriter& w) const;
    bool ReadReporters(ByteReader& r);

    // Change records (the list's record and playback call these).
    void Record(ByteWriter& w) override;
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;
    int Playback(ByteReader& r, bool forward) override;
    int PlaybackChanges(ByteReader& r, bool forward, const ContactStreamContext& ctx);
    void BindTracker(TrackSet mask) override;
    void SetChangeTracking(TrackSet mask);

    /// Value of the stored track number, 0 for none.
    std::uint32_t TrackNumber() const { return trackNumber.Get(); }
    void SetTrackNumber(std::uint32_t n) { trackNumber.Set(n); }

    // Members in declaration order; the tracked ones carry their word number.
    Datatype<std::uint32_t> detectionType;      // 1
    Datatype<std::uint32_t> category;           // 2
    std::uint8_t rangeKnown = 0;
    std::uint8_t bearingKnown = 0;
    std::uint32_t sectorLength = 0;
    std::uint16_t areaRadius = 0;
    std::uint32_t rangeError = 0;
    std::uint16_t bearingError = 0;
    Datatype<std::uint32_t> damageFlags;        // 18
    Datatype<std::uint8_t> markedHostile;       // 15
    Datatype<std::uint16_t> detectionFlags;     // 26
    Datatype<std::uint8_t> side;                // 5
    Datatype<std::uint16_t> threatAir, threatSurface, threatSubsurface, threatLand;  // 11-14
    std::unique_ptr<Uncertain_Poly> recordedArea;
    TADIL_J::TADILJTrackID19 trackNumber;
    ReporterMap reporters;                      // 36
    ReporterMap previousReporters;              // as of the last change record
    Datatype<std::uint8_t> typeLetter;          // 3
    Datatype<std::uint32_t> lastDetectionTime;  // 4
    Datatype<std::uint32_t> lastTrackTime;      // 33
    Datatype<std::uint32_t> emitterTime;        // 35
    Datatype<std::uint32_t> historyBits;        // 6
    NameString name;                            // 7
    Datatype<std::uint16_t> contactNumber;      // 8
    Datatype<std::int32_t> detectionStrength;   // 9
    std::uint16_t peakValue = 0;
    Datatype<std::uint16_t> unitValue;          // 10
    Datatype<std::uint8_t> engaged;             // 16
    Datatype<std::uint8_t> missionTargeted;     // 17
    std::uint32_t expiryTime = 0;
    std::uint32_t holdDelay = 0;
    Datatype<std::uint16_t> engagementTallyA, engagementTallyB;  // 19, 20
    Datatype<std::uint16_t> engagementTallyC;   // 34
    Datatype<std::uint16_t> signatureFlags;     // 21
    Datatype<std::uint16_t> speed;              // 22
    Datatype<std::uint16_t> course;             // 23
    std::unique_ptr<Uncertain_Poly> area;       // 24
    Datatype<std::uint8_t> hasArea;             // 25
    std::uint16_t changeFlags = 0;
    Datatype<std::uint8_t> sizeClass;           // 27
    IDRecList emitters;                         // 28
    IDRecList activeEmitters;                   // 29
    Datatype<std::uint16_t> classId;            // 30
    Datatype<std::uint16_t> reportingUnit;      // 31
    std::uint32_t sweepGate = 0;
    std::uint16_t sweepCountLast = 0;
    std::uint16_t sweepCount = 0;
    std::uint16_t referenceSpeed = 0;
    std::uint16_t referenceCourse = 0;
    Datatype<std::uint32_t> sensorBits;         // 32
    std::uint32_t trackBits = 0;
    std::uint32_t roundsFired = 0;              ///< gun rounds fired at it this session (not stored)

private:
    void MarkWord(std::uint32_t word);
    void CopyFrom(const Contact& other);
    static bool HasId(const IDRecList& list, std::uint16_t id);
    static void AddId(IDRecList& list, std::uint16_t id);

    TrackSet m_bindMask = 0;
};

/// The network's contacts are written whole and read with the current session's versions.
template <>
struct IDListTraits<Contact> : IDListDefaultTraits<Contact> {
    static constexpr std::size_t kMinRecordBytes = 60;
    static std::unique_ptr<Contact> ReadNew(ByteReader& r);
    static void WriteFull(Contact& c, ByteWriter& w) { c.Write(w); }
};

/// Text of a contact resource (file 0x7B); empty when the resource files lack it.
std::string ContactText(std::uint32_t id);
/// HH:MM:SS of the day at that game second.
std::string ContactTimeOfDay(std::uint32_t gameSeconds);
/// Resource text of a size class (the passive-sonar and ESM forms while the class is unknown).
std::uint32_t ContactSizeText(const Contact& c, std::uint8_t size);

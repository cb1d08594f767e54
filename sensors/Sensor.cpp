/*
 * Implements what the sensor kinds share: database values, emission state, coverage classes,
 * director reservations in streams, and the factories. A sensor is built from a database record,
 * or by type code and then filled through Read; the factories set typeCode after construction.
 * State requests pass through SetState, the kind's FilterRequest and ApplyState. Four members
 * report their changes to one tracker, and replay and client updates both send a bitmap of its
 * bits followed by the changed members, so BindTracker has to come before either.
 */
#include "sensors/Sensor.h"

#include <algorithm>
#include <new>

#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "sensors/Contact.h"
#include "sensors/SensorKinds.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

struct NamedBand {
    const char* name;
    std::uint32_t mask;
};
constexpr NamedBand kBands[] = {
    {"A Band", 0x3}, {"B Band", 0xC}, {"C Band", 0x8}, {"D Band", 0x18}, {"E Band", 0x10}, {"F Band", 0x30},
    {"G Band", 0x20}, {"H Band", 0x60}, {"I Band", 0x40}, {"J Band", 0xC0}, {"K Band", 0x300}, {"L Band", 0xE00},
    {"M Band", 0x800}, {"VLF Sonar", 0x8000000}, {"MF-LF Sonar", 0x10000000}, {"ELF Radio", 0x1000},
    {"VLF Radio", 0x2000}, {"LF Radio", 0x4000}, {"MF Radio", 0x8000}, {"HF Radio", 0x10000},
    {"VHF Radio", 0x7}, {"UHF Radio", 0x18}, {"SHF Radio", 0xE0}, {"Near IR", 0x100000}, {"Far IR", 0x200000},
    {"Visual Light", 0x400000}, {"Laser", 0x800000}, {"LF Sonar", 0x1000000}, {"MF Sonar", 0x2000000},
    {"HF Sonar", 0x4000000},
};

// Indexed directly by type code, so the order is fixed and the empty slot 0 stands for no type.
constexpr const char* kTypeNames[] = {
    "", "Radar", "Visual", "Infrared", "Passive Sonar", "Active/Passive Sonar", "ESM", "ECM", "Semi-Active", "MAD",
    "Radar Suite", "Sonar Suite", "Ranging Sonar", "Active VDS", "Passive VDS", "Towed Array Sonar",
    "Laser Designator", "Active-Only Sonar",
};
}  // namespace

const char* sensor::TypeCodeName(std::uint32_t code)
{
    return code >= kFirstTypeCode && code <= kLastTypeCode ? kTypeNames[code] : "";
}

const char* sensor::BandName(std::uint32_t mask)
{
    // The whole mask must match and the first equal entry wins, so table order decides: 0x18 gives
    // "D Band".
    for (const NamedBand& b : kBands)
        if (b.mask == mask) return b.name;
    return nullptr;
}

std::string sensor::BadTypeCodeMessage(std::uint32_t code)
{
    std::string text = ResourceLoader::Load(kBadTypeCodeText);
    // Keeps the message readable when the resource has no text: code 23 then gives "Invalid sensor
    // type (23)".
    if (text.empty()) text = "Invalid sensor type";
    return text + " (" + std::to_string(code) + ")";
}

// ---- DirectorAllocationTimer ----

void DirectorAllocationTimer::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // The tracker needs room for both members before they bind to bits 0 and 1, the numbers Record
    // and Playback test.
    m_tracker.Reset(2);
    start.Bind(&m_tracker, mask, 0);
    end.Bind(&m_tracker, mask, 1);
}

void DirectorAllocationTimer::Record(ByteWriter& w)
{
    // The bitmap goes first because Playback uses it to tell which values follow; start must
    // precede end on both sides.
    m_tracker.WriteChangedBits(w, kReplay);
    if (m_tracker.IsMemberChanged(kReplay, 0)) start.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 1)) end.WriteChange(w);
    m_tracker.Clear(kReplay);
}

int DirectorAllocationTimer::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    if (m_tracker.IsReceived(0)) start.ReadChange(r, forward);
    if (m_tracker.IsReceived(1)) end.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

void DirectorAllocationTimer::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(start);
    w.u32(end);
}

bool DirectorAllocationTimer::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint32_t from = r.u32(), to = r.u32();
    // Checked before anything is stored, so a short record leaves the timer as it was.
    if (!r.ok()) return false;
    SetId(id);
    start.SetRaw(from);
    end.SetRaw(to);
    return true;
}

// ---- Sensor ----

Sensor::Sensor() = default;
Sensor::~Sensor() = default;

void Sensor::CopyFromDatabase(std::uint16_t recordId)
{
    const AnnexSensor* rec = FindAnnexSensor(recordId);
    // Leaves every member untouched, channels included, when the record is missing.
    if (!rec) return;
    searchFrequency = rec->searchFrequencies;
    illuminateFrequency = rec->illuminationFrequencies;
    searchSignal = static_cast<std::uint16_t>(rec->searchSignal);
    illuminateSignal = static_cast<std::uint16_t>(rec->illuminationSignal);
    activeRD = rec->activeDetectionDiff;
    activeTrackRD = rec->activeTrackingDiff;
    passiveRD = rec->passiveDetectionDiff;
    maxTracks = rec->maxTracks;
    capabilities = rec->searchType;
    maxRange.SetRaw(rec->maxRange_nm);
    minRange = rec->minRange_yd;
    rangeResolution = rec->rangeAccuracy_yd;
    bearingResolution = rec->bearingAccuracy_10thDeg;
    annexId = recordId;
    // Comes after maxTracks is set, since that gives the number of channels to make.
    AllocateChannels();
}

void Sensor::AllocateChannels()
{
    // Existing reservations are dropped with their channels. The counter has the same width as
    // maxTracks, so even 255 tracks end the loop.
    channels.clear();
    for (std::uint8_t i = 0; i < maxTracks; ++i) channels.push_back(std::make_unique<DirectorChannel>());
}

Unit* Sensor::OwnerUnit() const { return owner ? static_cast<Unit*>(owner) : nullptr; }

bool Sensor::OwnerSubmerged() const
{
    const Unit* u = OwnerUnit();
    // A sensor without an owner counts as not submerged, so filters that ask this do not switch it
    // off.
    return u && u->GetSensorHeight() < 0.0;
}

void Sensor::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // Bound with its unit, a sensor reaches the recording in the unit's own record, and a sensor list
    // records no new entries that would clear the mark: left new, its removal would never be recorded
    // and a unit made during play, stepped back over its end, would come back without its sensors.
    // (One added to a unit already recorded is marked new again as the list takes it.)
    ClearNewFlags(kReplay);
    // Only a map that is too small is reset; a larger one, such as the 256 words of the client
    // scratch sensor, keeps its size.
    if (m_tracker.WordCount() < kMembers) m_tracker.Reset(kMembers);
    // Makes the list's tracker a child of the sensor's, so that a change in the directed targets
    // shows up as the kDirecting bit.
    directing.Tracker().SetParent(&m_tracker, mask, kDirecting);
    directing.ResetTracking(mask);
    directorsInUse.Bind(&m_tracker, mask, kDirectorsInUse);
    state.Bind(&m_tracker, mask, kState);
    maxRange.Bind(&m_tracker, mask, kMaxRange);
}

void Sensor::RecordMembers(ByteWriter& w)
{
    // The order here is the stream format: PlaybackMembers reads the same members in the same
    // order, with nothing between them to mark where one ends.
    if (m_tracker.IsMemberChanged(kReplay, kDirecting)) directing.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kDirectorsInUse)) directorsInUse.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kState)) state.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kMaxRange)) maxRange.WriteChange(w);
}

void Sensor::PlaybackMembers(ByteReader& r, bool forward)
{
    // If the list cannot be read, the position of the following values is unknown, so the rest is
    // left alone.
    if (m_tracker.IsReceived(kDirecting) && !directing.Playback(r, forward)) return;
    if (m_tracker.IsReceived(kDirectorsInUse)) directorsInUse.ReadChange(r, forward);
    if (m_tracker.IsReceived(kState)) state.ReadChange(r, forward);
    if (m_tracker.IsReceived(kMaxRange)) maxRange.ReadChange(r, forward);
}

void Sensor::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    RecordMembers(w);
    // Cleared only after the members are written, because RecordMembers tests these same bits.
    m_tracker.Clear(kReplay);
}

int Sensor::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    PlaybackMembers(r, forward);
    // Playing back a change must not leave it marked as a new one, or the next Record would write
    // it again.
    m_tracker.Clear(kReplay);
    return 0;
}

void Sensor::WriteBase(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(searchFrequency);
    w.u32(illuminateFrequency);
    w.u16(maxRange);
    w.u16(minRange);
    w.u32(typeCode);
    const_cast<IDNumRecList&>(directing).Write(w);
    // These eight words match words[0] to words[7] in ReadBase, so both lists must change
    // together. Signed differentials travel as their 16-bit pattern: -2000 goes out as 63536 and
    // the cast on reading restores it.
    for (std::uint16_t v : {static_cast<std::uint16_t>(directorsInUse), annexId, arcs, searchSignal, illuminateSignal,
                            static_cast<std::uint16_t>(activeRD), static_cast<std::uint16_t>(activeTrackRD),
                            static_cast<std::uint16_t>(passiveRD)})
        w.u16(v);
    w.u8(maxTracks);
    // The reader takes maxTracks as the number of channel lists, so channels must hold exactly
    // that many; AllocateChannels and ReadBase both keep the two equal.
    for (const auto& ch : channels) ch->Write(w);
    w.u32(state);
    w.u32(capabilities);
    w.u16(rangeResolution);
    w.u16(bearingResolution);
}

bool Sensor::ReadBase(ByteReader& r)
{
    // Everything is read into locals and checked first, and members change only once the whole
    // record has passed. A failure at any point therefore leaves the sensor as it was.
    const std::uint16_t id = r.u16();
    const std::uint32_t search = r.u32(), illuminate = r.u32();
    const std::uint16_t range = r.u16(), minimum = r.u16();
    const std::uint32_t code = r.u32();
    if (!r.ok()) return false;
    // Rejected before the variable-length parts are read, with the code in the reader's error
    // text.
    if (code < sensor::kFirstTypeCode || code > sensor::kLastTypeCode) {
        r.Fail(sensor::BadTypeCodeMessage(code));
        return false;
    }
    IDNumRecList readDirecting;
    if (!readDirecting.Read(r)) return false;
    std::uint16_t words[8];
    for (std::uint16_t& v : words) v = r.u16();
    const std::uint8_t tracks = r.u8();
    if (!r.ok()) return false;
    std::vector<std::unique_ptr<DirectorChannel>> readChannels;
    for (std::uint8_t i = 0; i < tracks; ++i) {
        auto ch = std::make_unique<DirectorChannel>();
        if (!ch->Read(r)) return false;
        readChannels.push_back(std::move(ch));
    }
    const std::uint32_t s = r.u32(), caps = r.u32();
    const std::uint16_t rangeRes = r.u16(), bearingRes = r.u16();
    if (!r.ok()) return false;
    // Stored states run from 1 to 7. The value 8 is a request that SetState resolves at once, so
    // it is not valid in a record.
    if (s < sensor::kNone || s > sensor::kDestroyed) {
        r.Fail("sensor state " + std::to_string(s) + " out of range");
        return false;
    }
    SetId(id);
    searchFrequency = search;
    illuminateFrequency = illuminate;
    maxRange.SetRaw(range);
    minRange = minimum;
    typeCode = code;
    directing.RemoveAll();
    // Each entry is taken out of the temporary list before a unique_ptr claims it, so it has one
    // owner at a time on its way into directing.
    while (IDNumRec* e = readDirecting.First()) {
        readDirecting.Remove(e);
        directing.Insert(std::unique_ptr<IDNumRec>(e));
    }
    directorsInUse.SetRaw(words[0]);
    annexId = words[1];
    arcs = words[2];
    searchSignal = words[3];
    illuminateSignal = words[4];
    activeRD = static_cast<std::int16_t>(words[5]);
    activeTrackRD = static_cast<std::int16_t>(words[6]);
    passiveRD = static_cast<std::int16_t>(words[7]);
    maxTracks = tracks;
    channels = std::move(readChannels);
    state.SetRaw(s);
    capabilities = caps;
    rangeResolution = rangeRes;
    bearingResolution = bearingRes;
    return true;
}

bool Sensor::Read(ByteReader& r) { return ReadBase(r); }
void Sensor::Write(ByteWriter& w) const { WriteBase(w); }

int Sensor::GetRoleText(std::string& text) const
{
    text.clear();
    return 0;
}

void Sensor::ApplyState(std::uint32_t request)
{
    // Destruction is final: no request gets past this test, here or in SetState.
    if (state == sensor::kDestroyed) return;
    if (request == sensor::kDestroyed) {
        state = sensor::kDestroyed;
        return;
    }
    // Tested after the destroyed request, so a damaged sensor can still be destroyed but takes no
    // other state from this method.
    if (state == sensor::kDamaged) return;
    state = request;
}

void Sensor::SetState(std::uint32_t request)
{
    if (state == sensor::kDestroyed) return;
    if (request == sensor::kFollowUnit) {
        state = sensor::kOff;
        const Unit* u = OwnerUnit();
        const std::uint32_t f = u ? u->Flags() : 0;
        std::uint32_t wanted = sensor::kPassive;
        // Picks the unit flag that governs this type: radar for 1 and 10, sonar for 5, 13, 15 and
        // 17, jammer for 7. Other types, and sensors without an owner, become passive.
        switch (typeCode) {
        case 1: case 10: wanted = (f & sensor::kUnitRadarEmitting) ? sensor::kActive : sensor::kPassive; break;
        case 5: case 13: case 15: case 17:
            wanted = (f & sensor::kUnitSonarEmitting) ? sensor::kActive : sensor::kPassive;
            break;
        case 7: wanted = (f & sensor::kUnitJammerEmitting) ? sensor::kActive : sensor::kPassive; break;
        default: break;
        }
        // The second pass sends the choice through the kind's filter. For a radar whose unit is
        // not emitting, wanted is passive, which Radar::FilterRequest turns into off.
        SetState(wanted);
        return;
    }
    // Damaged and destroyed skip the filter, so no kind can turn them into something else.
    ApplyState(request >= 1 && request <= 5 ? FilterRequest(request) : request);
}

std::uint16_t Sensor::GetCapabilityValue(std::uint32_t mask, int) const
{
    if ((mask & capabilities) == 0) return 0;
    // A passive sensor still has its range here, unlike the radar's override, which demands the
    // active state.
    return (state == sensor::kActive || state == sensor::kPassive) ? static_cast<std::uint16_t>(maxRange) : 0;
}

void Sensor::FillContact(Contact& c)
{
    // The minimum range is doubled to the scale that the radar's own test uses for Range().
    c.SetSensorValues(2u * minRange, (capabilities & sensor::kRangeInfo) ? 1 : 0, rangeResolution, maxRange);
    c.SetSensorFlags((capabilities & sensor::kBearingInfo) ? 1 : 0, bearingResolution);
}

std::uint8_t Sensor::GetCoverageClass(Unit& a, Unit& b) const
{
    const std::uint32_t f = capabilities;
    const auto has = [f](std::uint32_t bits) { return (f & bits) != 0; };
    const int bandB = b.Q7Position::GetAltitudeBand();
    const bool aFlies = a.IsFlying();
    // The target's altitude band is tested from the lowest upwards, so each later test can rely on
    // the target being above the bands already handled.
    if (bandB <= 3) return has(sensor::kSubSearch) ? 1 : 0;
    if (bandB == 4) return has(sensor::kSurfaceSearch | sensor::kSubSearch) ? 1 : 0;
    if (bandB == 5) {
        if (has(sensor::kSurfaceSearch | sensor::kSubSearch)) return 1;
        // A flying sensor without surface or sub search gets nothing in band 5, while one that is
        // not flying still has marginal cover through air search.
        if (aFlies) return 0;
        return has(sensor::kAirSearch) ? 3 : 0;
    }
    if (!aFlies) {
        if (bandB == 6) {
            // In band 6, air search needs altitude information as well to count as normal; without
            // it, and without surface search, cover is marginal.
            if ((has(sensor::kAirSearch) && has(sensor::kAltitudeInfo)) || has(sensor::kSurfaceSearch)) return 1;
            return has(sensor::kAirSearch) ? 3 : 0;
        }
        return has(sensor::kAirSearch) ? 1 : 0;
    }
    // Both bands are raised to at least 8, so differences below that do not count. A sensor in
    // band 10 over a target in band 6 gives 8 - 10 = -2, not -4.
    const int bandA = std::max<int>(a.Q7Position::GetAltitudeBand(), 8);
    const int d = std::max(bandB, 8) - bandA;
    const std::uint8_t def = has(sensor::kAirSearch | sensor::kAirIntercept | sensor::kAirborneLdSd) ? 1 : 0;
    switch (d) {
    // Two bands below the sensor, air search or intercept gives look-down class 2, while
    // kAirborneLdSd alone keeps class 1.
    case -2: return has(sensor::kAirSearch | sensor::kAirIntercept) ? 2 : def;
    // Two bands above, intercept gives class 2 and plain air search stays at 1.
    case 2: return has(sensor::kAirIntercept) ? 2 : def;
    case -1: case 0: case 1: return def;
    // With three or more bands between them, any of the three air capabilities gives class 2.
    default: return def == 1 ? 2 : 0;
    }
}

// ---- Factory ----

std::unique_ptr<Sensor> TryCreateSensor(std::uint32_t code)
{
    std::unique_ptr<Sensor> s;
    // These sensors start with default values and no channels, ready for Read to fill; an unknown
    // code gives null, so damaged input can be refused without ending the program.
    switch (code) {
    case 1: case 10: s = std::make_unique<Radar>(); break;
    case 2: s = std::make_unique<VisualSensor>(); break;
    case 3: s = std::make_unique<IRSensor>(); break;
    case 4: case 5: case 11: case 12: case 13: case 14: case 15: case 17: s = std::make_unique<Sonar>(); break;
    case 6: s = std::make_unique<ESMSensor>(); break;
    case 7: s = std::make_unique<ECMSensor>(); break;
    case 8: s = std::make_unique<SemiActiveRadarSensor>(); break;
    case 9: s = std::make_unique<MagneticAnomalySensor>(); break;
    case 16: s = std::make_unique<LaserSensor>(); break;
    default: return nullptr;
    }
    // Set here for all kinds, since one class serves several codes: Radar for 1 and 10, Sonar for
    // eight of them.
    s->typeCode = code;
    return s;
}

std::unique_ptr<Sensor> CreateSensor(std::uint32_t code)
{
    try {
        std::unique_ptr<Sensor> s = TryCreateSensor(code);
        if (!s) RaiseFatalError(sensor::BadTypeCodeMessage(code));
        return s;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as fatal too, so callers need not handle the
        // exception.
        RaiseFatalError("Out of memory.  Quit now.");
    }
}

std::unique_ptr<Sensor> CreateSensorFromDatabase(std::uint16_t recordId)
{
    const AnnexSensor* rec = FindAnnexSensor(recordId);
    // This range test is what lets the default case below stand for sonar: the codes left over are
    // 4, 5, 11 to 15 and 17.
    if (!rec || rec->sensorType < sensor::kFirstTypeCode || rec->sensorType > sensor::kLastTypeCode) return nullptr;
    const std::uint32_t code = rec->sensorType;
    std::unique_ptr<Sensor> s;
    switch (code) {
    case 1: case 10: s = std::make_unique<Radar>(recordId); break;
    case 2: s = std::make_unique<VisualSensor>(recordId); break;
    case 3: s = std::make_unique<IRSensor>(recordId); break;
    case 6: s = std::make_unique<ESMSensor>(recordId); break;
    case 7: s = std::make_unique<ECMSensor>(recordId); break;
    case 8: s = std::make_unique<SemiActiveRadarSensor>(recordId); break;
    case 9: s = std::make_unique<MagneticAnomalySensor>(recordId); break;
    case 16: s = std::make_unique<LaserSensor>(recordId); break;
    // Sonar gets the code in its constructor because typeCode is not set until construction has
    // finished.
    default: s = std::make_unique<Sonar>(recordId, code); break;
    }
    s->typeCode = code;
    return s;
}

std::unique_ptr<Sensor> sensor::CreateForList(std::uint8_t code) { return TryCreateSensor(code); }
// The narrowing loses nothing for codes made by the factories, which lie between 1 and 17.
std::uint8_t sensor::CodeForList(Sensor& s) { return static_cast<std::uint8_t>(s.typeCode); }

const Sensor& DefaultEyeSensor()
{
    // A local static is initialised once even if several threads make the first call together; the
    // others wait for the finished eye.
    static const Sensor* eye = [] {
        auto* s = new VisualSensor;  // lives until the process ends
        s->state.SetRaw(sensor::kPassive);
        s->searchFrequency = 0x400000;  // visual light
        s->maxRange.SetRaw(50);
        s->arcs = 255;
        s->passiveRD = -650;
        s->typeCode = 2;
        // Surface and air search, range, bearing and classification: 0x1 + 0x2 + 0x10 + 0x20 +
        // 0x100. Altitude and sub search are left out.
        s->capabilities = 0x133;
        return s;
    }();
    return *eye;
}

std::unique_ptr<Contact> LookWithEye(DetectionAttempt& a)
{
    // The eye is made non-const and only handed out as const; its model reads it and nothing else.
    return const_cast<Sensor&>(DefaultEyeSensor()).AttemptDetection(a);
}

// ---- per-client change write ----

template <class Io>
void Sensor::ClientMembers(Io& io)
{
    // Writer and reader both run through this one list, so their member order cannot drift apart.
    // A new member needs its number in Member as well.
    io.List(kDirecting, directing);
    io.Value(kDirectorsInUse, directorsInUse);
    io.Value(kState, state);
    io.Value(kMaxRange, maxRange);
}

void Sensor::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    // Clears the base members' bits after they are written, so the next update carries only newer
    // changes.
    io.Clear(kDirecting, kMaxRange);
}

void Sensor::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Without a bitmap there is no telling which members follow, so none is read.
    if (!io.Bitmap()) return;
    ClientMembers(io);
}

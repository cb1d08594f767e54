/*
 * Turns a wanted speed at an altitude into an engine setting, a power factor and fuel use, using a
 * table of speed bands per setting. ResetFuelFlags and MarkFuelAvailable keep the flags that
 * decide which engine may run. SelectSetting then stores setting, powerFactor and basePlantFactor,
 * and the fuel-use methods work from those stored values, so it has to run before them. The same
 * state goes through three serial forms, the full record, the replay change stream and the
 * per-client changes, and each reader must consume fields in its writer's order.
 */
#include "Arena/Entities/Propulsion.h"

#include <cmath>
#include <limits>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/Position.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

// Engine kinds that run whatever the altitude.
bool RunsAnywhere(std::uint32_t k)
{
    using namespace engine;
    switch (k) {
    case kElectric: case kNuclear: case kRocket: case kTurboprop: case kTurbojet: case kGroup:
    case kHeloTurboshaft: case kMissileCoast: case kTorpedoEngine: case kTurbofan:
        return true;
    default:
        return false;
    }
}
// PrimaryUsable and UpperSettingsAllowed let these kinds run only at -20 or higher.
// kAirIndependent is in neither group because both methods test it separately.
bool NeedsAir(std::uint32_t k) { return k == engine::kDiesel || k == engine::kGasTurbine || k == engine::kSteam; }

// Rounds up without forming n + d - 1, which would wrap for the saturated 0xFFFFFFFF that
// FuelUnits can return. 204 / 100 gives 3; d must not be 0.
std::uint32_t CeilDiv(std::uint32_t n, std::uint32_t d) { return n / d + (n % d ? 1 : 0); }

// Strictly older: a file of exactly version v gives false, and so does having no session.
bool SessionFileBefore(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return s && s->fileVersion < v;
}
}  // namespace

// Member numbers 0 top, 1 bottom and 2 speed are also written out in the replay and client
// methods, so they can only be changed in all of them together. The band itself is member `index`
// of the parent.
void PropulsionBand::SetChangeTracking(MemberChangeTracker* parent, std::uint32_t mode, std::uint32_t index)
{
    tracker.SetParent(parent, mode, index);
    tracker.Reset(3);
    maxAltitude.Bind(&tracker, mode, 0);
    minAltitude.Bind(&tracker, mode, 1);
    bandSpeed.Bind(&tracker, mode, 2);
}

// Writes the bitmap first, then the changed values in member order, which is the order
// PlaybackChanges consumes them.
void PropulsionBand::WriteChanges(ByteWriter& w)
{
    tracker.WriteChangedBits(w, kReplay);
    if (tracker.IsMemberChanged(kReplay, 0)) maxAltitude.WriteChange(w);
    if (tracker.IsMemberChanged(kReplay, 1)) minAltitude.WriteChange(w);
    if (tracker.IsMemberChanged(kReplay, 2)) bandSpeed.WriteChange(w);
    tracker.Clear(kReplay);
}

void PropulsionBand::PlaybackChanges(ByteReader& r, bool forward)
{
    if (!tracker.ReadChangedBits(r)) return;
    const bool old = ChangeStreamBefore1_0_12();
    for (Datatype<double>* alt : {&maxAltitude, &minAltitude}) {
        if (!tracker.IsReceived(alt == &maxAltitude ? 0 : 1)) continue;
        if (old) {
            // The new value comes first and the old one second. Both are read even though one is
            // dropped, or the next field would start at the wrong byte. A stored 120 becomes
            // 1200.0.
            const double n = r.i16() * 10.0, o = r.i16() * 10.0;
            if (r.ok()) *alt = forward ? n : o;
        } else {
            alt->ReadChange(r, forward);
        }
    }
    if (tracker.IsReceived(2)) bandSpeed.ReadChange(r, forward);
    // Drops replay marks that applying the values may have set, so that playback is not recorded
    // again as fresh changes.
    tracker.Clear(kReplay);
}

void PropulsionBand::Write(ByteWriter& w) const
{
    w.f64(maxAltitude);
    w.f64(minAltitude);
    w.u16(bandSpeed);
}

// Takes all three values from the stream before storing any, so a failed read leaves the band as
// it was. In the old form a stored -30 means -300.
void PropulsionBand::Read(ByteReader& r, bool oldForm)
{
    const double hi = oldForm ? r.i16() * 10.0 : ReadFinite(r, "propulsion band: top altitude");
    const double lo = oldForm ? r.i16() * 10.0 : ReadFinite(r, "propulsion band: bottom altitude");
    const std::uint16_t v = r.u16();
    if (!r.ok()) return;
    maxAltitude.SetRaw(hi);
    minAltitude.SetRaw(lo);
    bandSpeed.SetRaw(v);
}

// The group kind starts out fuelled because BurnsFuel matches no fuel to it, so MarkFuelAvailable
// could not set the flag later.
Propulsion::Propulsion(std::uint32_t kind) : primaryKind(kind), setting(0)
{
    primaryFuelled.SetRaw(kind == engine::kGroup ? 1 : 0);
}

// An unknown record id gives a plant of kind 0 instead of null, with databaseId not set to the
// requested id.
std::unique_ptr<Propulsion> Propulsion::FromDatabase(std::uint16_t recordId)
{
    auto p = std::make_unique<Propulsion>(0);
    const AnnexPropulsion* rec = FindAnnexPropulsion(recordId);
    if (!rec) return p;
    p->primaryKind = rec->primaryKind;
    p->secondaryKind = rec->secondaryKind;
    for (int s = 0; s < kSettings; ++s) {
        for (int b = 0; b < kBands; ++b) {
            const PropulsionPerformance& e = rec->Entry(s, b);
            PropulsionBand& band = p->Band(s, b);
            band.maxAltitude.SetRaw(e.maxAltitude_10m * 10);
            band.minAltitude.SetRaw(e.minAltitude_10m * 10);
            band.bandSpeed.SetRaw(e.speed_kt);
            // Needs ascending b: the band before must already be filled and adjusted when this one
            // is fitted to it.
            if (b >= 1) CloseGap(band, p->Band(s, b - 1), false);
        }
    }
    p->fuelRate = rec->fuelRates;
    p->boostFactor = rec->boostFactors;
    p->reheatFigure = rec->reheatFigures;
    // No fuel kind matches a reactor in BurnsFuel, so its flag has to be set here.
    if (p->primaryKind == engine::kNuclear) p->primaryFuelled.SetRaw(1);
    p->databaseId = recordId;
    return p;
}

// Joins a band to its predecessor, since an altitude in a gap would match no band in FindBand.
// After a band 0 to 3000, one from 3100 to 9000 becomes 3000 to 9000. Below zero the bands run
// downward: after -100 to -20, a top of -110 is lifted to -100. `both` matters only when the two
// tests hold at once, which takes a band whose top lies below its bottom.
void Propulsion::CloseGap(PropulsionBand& band, const PropulsionBand& before, bool both)
{
    if (band.Degenerate() || before.Degenerate()) return;
    const bool raised = band.minAltitude > before.maxAltitude;
    if (raised) band.minAltitude.SetRaw(before.maxAltitude);
    if ((!raised || both) && band.maxAltitude < 0 && before.minAltitude < 0 && band.maxAltitude < before.minAltitude)
        band.maxAltitude.SetRaw(before.minAltitude);
}

// The numbers returned are the fuel kinds that BurnsFuel and MarkFuelAvailable take; 0 means no
// stored fuel, as for reactors and the group plant. The air-independent kind reports 5 here
// although BurnsFuel accepts 1 for it: 5 only raises the separate airIndependentFuelled flag.
std::uint32_t Propulsion::PrimaryFuelKind(std::uint32_t k)
{
    using namespace engine;
    switch (k) {
    case kElectric: return 4;
    case kAirIndependent: return 5;
    case kDiesel: return 1;
    case kGasTurbine: return 2;
    case kSteam: return 3;
    case kRocket: return 6;
    case kTurboprop: case kTurbojet: case kHeloTurboshaft: case kTurbofan: return 7;
    case kMissileCoast: return 8;
    case kTorpedoEngine: return 9;
    default: return 0;
    }
}

// Wider than PrimaryFuelKind, as some engines accept substitutes: a gas turbine runs on 1, 2 or 7.
// Fuel 5 matches nothing here because MarkFuelAvailable handles it first.
bool Propulsion::BurnsFuel(std::uint32_t k, std::uint32_t f)
{
    using namespace engine;
    switch (k) {
    case kElectric: return f == 4;
    case kAirIndependent: case kDiesel: return f == 1;
    case kGasTurbine: return f == 1 || f == 2 || f == 7;
    case kSteam: return f == 1 || f == 3;
    case kRocket: return f == 6;
    case kTurboprop: case kTurbojet: case kHeloTurboshaft: case kTurbofan: return f == 7;
    case kMissileCoast: return f == 8;
    case kTorpedoEngine: return f == 4 || f == 9;
    default: return false;
    }
}

// Where two bands share an edge or overlap, the lower index wins. A setting outside the table
// gives -1, so callers can pass the stored setting without checking it first.
int Propulsion::FindBand(int s, double x) const
{
    if (s < 0 || s >= kSettings) return -1;
    for (int b = 0; b < kBands; ++b)
        if (Band(s, b).Contains(x)) return b;
    return -1;
}

bool Propulsion::PrimaryUsable(double x) const
{
    if (!primaryFuelled) return false;
    // The limit is inclusive: -20.0 counts as surfaced, -20.5 does not. Below it an
    // air-independent plant needs its second fuel flag, while diesel, gas turbine and steam stop.
    const bool surfaced = x >= -20.0;
    const bool air = surfaced || airIndependentFuelled;
    if (RunsAnywhere(primaryKind)) return true;
    if (primaryKind == engine::kAirIndependent) return air;
    if (NeedsAir(primaryKind)) return surfaced;
    return false;
}

// Decides on settings 2 and 3. Without a secondary engine they belong to the primary one and
// follow its rule; with a secondary engine that has no fuel they are barred.
bool Propulsion::UpperSettingsAllowed(double x) const
{
    if (!secondaryFuelled) return secondaryKind == 0 && PrimaryUsable(x);
    const bool surfaced = x >= -20.0;
    const bool air = surfaced || airIndependentFuelled;
    if (RunsAnywhere(secondaryKind)) return true;
    // A secondary engine of this kind also depends on the primary one being able to run at this
    // altitude.
    if (secondaryKind == engine::kAirIndependent) return air && PrimaryUsable(x);
    if (NeedsAir(secondaryKind)) return surfaced;
    return false;
}

// Returns 0, the speed reached, so that SelectSetting can end with this call.
int Propulsion::Off()
{
    setting = throttle::kOff;
    powerFactor = 0.0;
    basePlantFactor = 0.0;
    return 0;
}

// Picks the lowest usable setting whose band at altitude x reaches v, or the fastest one if none
// does, and returns the speed obtained. With band speeds 5, 15, 20 and 30, a request for 18
// selects setting 2 and returns 18; a request for 40 selects setting 3 and returns 30. If the
// upper settings are barred, 18 selects setting 1 and returns 15.
int Propulsion::SelectSetting(int v, double x)
{
    if (!PrimaryUsable(x)) return Off();
    // Hovering makes no speed but still needs full power, so the setting stays on and fuel use
    // goes on although 0 is returned.
    if (v == 0 && canHover) {
        setting = throttle::kFull;
        powerFactor = 100.0;
        basePlantFactor = 0.0;
        return 0;
    }
    int bestSetting = 0, bestSpeed = 0, result = -1;
    for (int s = 0; s < kSettings; ++s) {
        const int b = FindBand(s, x);
        if (b < 0 || (s >= 2 && !UpperSettingsAllowed(x))) continue;
        const int speed = Band(s, b).bandSpeed;
        if (speed >= v) {
            setting = static_cast<std::int16_t>(s);
            result = v;
            break;
        }
        if (speed > bestSpeed) {
            bestSetting = s;
            bestSpeed = speed;
        }
    }
    // A negative result means no setting reached v.
    if (result < 0) {
        if (bestSpeed == 0) {
            // No setting gives speed here: setting 0 and the speed of its first band.
            setting = 0;
            const int b = FindBand(0, x);
            result = b < 0 ? Band(0, 0).bandSpeed : Band(0, b).bandSpeed;
        } else {
            setting = static_cast<std::int16_t>(bestSetting);
            result = bestSpeed;
        }
    }
    // A request for 0 without hover is met by the first setting that has a band, and ends here
    // with the plant off.
    if (result == 0) return Off();
    const bool secondaryRuns = setting >= 2 && secondaryKind != 0;
    // With the secondary engine driving, the primary one keeps running at its factor for speed 0;
    // a diesel then gives 68. Otherwise the stored 0 tells PrimaryFuelUse to take powerFactor.
    // Both calls read `setting`, so it must be stored before them.
    basePlantFactor = secondaryRuns ? PowerFactor(0, false, x) : 0.0;
    powerFactor = PowerFactor(static_cast<std::uint16_t>(result), secondaryRuns, x);
    return result;
}

// Power as a percentage-like figure for speed v16 under the stored setting, not one passed in. The
// curve depends on the engine kind; an unlisted kind gives 0.
double Propulsion::PowerFactor(std::uint16_t v16, bool useSecondary, double x) const
{
    // Speed 0 counts as 1, so an idling electric plant gets 60 and not the table's 0.
    const std::int64_t v = v16 == 0 ? 1 : v16;
    const std::uint32_t kind = useSecondary ? secondaryKind : primaryKind;
    const int S = setting;
    const int j = FindBand(S, x);
    // Steps of five: speeds 1 to 5 give 0, 6 to 10 give 1, and so on. The stepped curves below
    // switch on it.
    const std::int64_t q = (v - 1) / 5;
    // Band-relative figures need a band and a reference speed; without them the factor is 0.
    auto reference = [&]() -> std::int64_t {
        if (j < 0) return 0;
        const std::int64_t g = Band(S, j).bandSpeed;
        if (S == 1) return g;
        // The speed of setting 1 is the 100 percent mark for the other settings too. If setting 1
        // has no band at x, its last band stands in; if that speed is 0, the current band's own
        // speed is used.
        int b1 = FindBand(1, x);
        if (b1 < 0) b1 = kBands - 1;
        const std::int64_t s1 = Band(1, b1).bandSpeed;
        return s1 != 0 ? s1 : g;
    };
    using namespace engine;
    switch (kind) {
    case kElectric: {
        static constexpr int table[26] = {0,    60,   70,   80,   90,   100,  150,  200,  250,  300,  350,  400,  600,
                                          800,  1000, 1200, 1500, 2000, 2500, 3250, 4000, 5000, 6000, 7500, 9000, 10000};
        if (v <= 25) return table[v];
        // Adds 1000 per knot above 25 and stops growing at 79: speed 30 gives 15000, and 79 or
        // more gives 64000.
        return 10000.0 + static_cast<double>(std::min<std::int64_t>((v - 25) * 1000, 54000));
    }
    case kAirIndependent:
        return S == 0 ? 100 : S == 1 ? 200 : 300;
    case kDiesel:
        // The divisions are integer ones, truncated before the cast. Speed 12 is step 2 and gives
        // 8 * 12 + 20 = 116; speed 17 is step 3 and gives 1700 / 9 = 188.
        switch (q) {
        case 0: return static_cast<double>(8 * v + 60);
        case 1: return 100;
        case 2: return static_cast<double>(8 * v + 20);
        case 3: return static_cast<double>(100 * v / 9);
        case 4: return static_cast<double>(100 * v / 7);
        case 5: return static_cast<double>(20 * v);
        case 6: return static_cast<double>(100 * v / 3);
        default: return static_cast<double>(50 * v);
        }
    case kGasTurbine:
        switch (q) {
        case 0: return 80;
        case 1: return static_cast<double>(v + 80);
        case 2: return static_cast<double>(v + 85);
        case 3: return 100;
        // Speed 22 gives 440 - 300 = 140.
        case 4: return static_cast<double>(20 * v - 300);
        case 5: return static_cast<double>(100 * v / 7);
        case 6: return static_cast<double>(100 * v / 6);
        default: return static_cast<double>(20 * v);
        }
    case kSteam:
        switch (q) {
        case 0: return static_cast<double>(v + 86);
        case 1: return static_cast<double>(v + 85);
        case 2: return 100;
        // Speed 18 gives 100 + 3000 / 75 = 140; speed 20 gives 166, with the fraction cut off.
        case 3: return static_cast<double>(100 + 1000 * (v - 15) / 75);
        case 4: return static_cast<double>(20 * v - 200);
        case 5: return static_cast<double>(20 * v);
        case 6: return static_cast<double>(25 * v);
        default: return static_cast<double>(100 * v / 3);
        }
    case kRocket: case kMissileCoast:
        return 100;
    case kTurboprop: case kHeloTurboshaft: {
        if (S == -1) return 0;
        const std::int64_t G = reference();
        if (G == 0) return 0;
        // A quarter of the reference speed gives 50. The two upper settings are linear and
        // truncated: speed 500 against 400 in setting 2 gives 187.
        if (S == 0 || S == 1) return 100.0 * std::sqrt(static_cast<double>(v) / static_cast<double>(G));
        if (S == 2) return static_cast<double>(150 * v / G);
        if (S == 3) return static_cast<double>(200 * v / G);
        return 1;
    }
    case kTurbojet: case kTurbofan: {
        const std::int64_t G = reference();
        // This test also guards the indexing below: reference() returns 0 when j is negative, so
        // boostFactor[j] and reheatFigure[j] are reached only with a real band.
        if (G == 0) return 0;
        const double g = static_cast<double>(G);
        if (S == 0 || S == 1) return 100.0 * std::sqrt(static_cast<double>(v) / g);
        if (S == 2) return static_cast<double>(v) * boostFactor[j] / g;
        if (S == 3) {
            // A nonzero figure applies whatever the speed. Without one the boost factor is scaled
            // up: a turbojet at 600 against 500 with boost 100 gives 600 * 100 * 3.5 / 500 = 420.
            if (reheatFigure[j] != 0) return reheatFigure[j];
            return static_cast<double>(v) * boostFactor[j] * (kind == kTurbojet ? 3.5 : 6.0) / g;
        }
        return 0;
    }
    case kTorpedoEngine:
        if (S <= 1) return 100;
        return j < 0 ? 0 : boostFactor[j];
    default:
        return 0;
    }
}

namespace {
// Fuel rates and factors come from records: negative or not a number burns nothing, huge figures saturate.
std::uint32_t FuelUnits(double v)
{
    // Written as a negated comparison so that NaN also ends here. Converting a negative, NaN or
    // oversized double to an unsigned integer is undefined in C++.
    if (!(v > 0)) return 0;
    return v < 4294967295.0 ? static_cast<std::uint32_t>(v) : 0xFFFFFFFFu;
}
}  // namespace

// Fuel used by the primary engine over t, rounded up to whole units. The rate loses its fraction
// before it is multiplied: 3.9 at factor 68 gives 204, and with t = 1 that becomes 3, or 21 for an
// electric plant, which divides by 10.
std::uint32_t Propulsion::PrimaryFuelUse(std::uint32_t t, double x) const
{
    if (setting == throttle::kOff) return 0;
    // While the secondary engine drives, the primary one is charged by the band that setting 1 has
    // at this altitude.
    const int s = setting >= 2 && secondaryKind != 0 ? 1 : setting.Get();
    const int j = FindBand(s, x);
    if (j < 0) return 0;
    const double f = basePlantFactor > 0 ? basePlantFactor.Get() : powerFactor.Get();
    const double u = std::trunc(FuelUnits(std::trunc(fuelRate[j]) * f));
    return CeilDiv(FuelUnits(u * t), primaryKind == engine::kElectric ? 10 : 100);
}

std::uint32_t Propulsion::SecondaryFuelUse(std::uint32_t t, double x) const
{
    // Applies when the secondary engine drives, or when an air-independent primary is below the
    // surfaced limit; exactly -20 does not count as below.
    const bool applies = (setting >= 2 && secondaryKind != 0) || (x < -20.0 && primaryKind == engine::kAirIndependent);
    if (!applies) return 0;
    const int j = FindBand(setting, x);
    if (j < 0) return 0;
    // The rate keeps its fraction here: 2.5 at factor 30 over 7 is 525, which rounds up to 6.
    return CeilDiv(FuelUnits(fuelRate[j] * powerFactor * t), primaryKind == engine::kElectric ? 10 : 100);
}

// Searches from the top setting down and takes the first nonzero speed, which is not necessarily
// the greatest in the table. A secondary engine without fuel limits the search to settings 0 and
// 1.
std::uint16_t Propulsion::MaxSpeed(double x) const
{
    if (!primaryFuelled) return 0;
    const int top = secondaryKind != 0 && !secondaryFuelled ? 1 : 3;
    for (int s = top; s >= 0; --s) {
        const int b = FindBand(s, x);
        if (b >= 0 && Band(s, b).bandSpeed != 0) return Band(s, b).bandSpeed;
    }
    return 0;
}

// Null when the plant is off, lacks the fuel for its setting or has no band at x. Otherwise the
// pointer refers to this object's own table.
const PropulsionBand* Propulsion::CurrentBand(double x) const
{
    if (setting == throttle::kOff || !primaryFuelled || (setting >= 2 && secondaryKind != 0 && !secondaryFuelled))
        return nullptr;
    const int b = FindBand(setting, x);
    return b < 0 ? nullptr : &Band(setting, b);
}

// 0 stands for an idle or unfuelled plant as well as for band 0, so it does not prove that the
// plant is running; 4 means no band covers x.
std::uint8_t Propulsion::CurrentBandIndex(double x) const
{
    if (setting == throttle::kOff || !primaryFuelled || (setting >= 2 && secondaryKind != 0 && !secondaryFuelled))
        return 0;
    const int b = FindBand(setting, x);
    return static_cast<std::uint8_t>(b < 0 ? 4 : b);
}

// Returns -1 if the setting or band does not exist or has speed 0, which would otherwise be a
// divisor. Factor 100, rate 2 and speed 20 give 360.
int Propulsion::FuelPerMile(std::uint32_t s, double x) const
{
    if (s > 3) return -1;
    const int j = FindBand(static_cast<int>(s), x);
    if (j < 0) return -1;
    const std::uint16_t v = Band(static_cast<int>(s), j).bandSpeed;
    if (v == 0) return -1;
    const double pf = PowerFactor(v, s >= 2 && secondaryKind != 0, x);
    return static_cast<int>(pf * fuelRate[j] * 36 / v);
}

// Flags are only ever raised by MarkFuelAvailable, so they must be cleared here before the stored
// fuels are marked again, or a fuel that has run out would still count as present.
void Propulsion::ResetFuelFlags()
{
    // Reactors and the group plant need no fuel storage.
    if (primaryKind != engine::kNuclear && primaryKind != engine::kGroup) {
        airIndependentFuelled = 0;
        primaryFuelled = 0;
    }
    if (secondaryKind != engine::kNuclear) secondaryFuelled = 0;
}

void Propulsion::MarkFuelAvailable(std::uint32_t k)
{
    // This fuel alone does not start an engine: an air-independent primary still needs kind 1 for
    // primaryFuelled.
    if (k == 5) {
        airIndependentFuelled = 1;
        return;
    }
    // Two separate tests, since one fuel may feed both engines.
    if (BurnsFuel(primaryKind, k)) primaryFuelled = 1;
    if (BurnsFuel(secondaryKind, k)) secondaryFuelled = 1;
}

// Produces only the current layout; any change to the fields or their order needs a matching
// version branch in Read.
void Propulsion::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u32(primaryKind);
    w.u32(secondaryKind);
    w.u32(reserved);
    w.f64(powerFactor);
    w.u8(primaryFuelled);
    w.u8(secondaryFuelled);
    w.u8(airIndependentFuelled);
    w.i16(setting);
    w.u16(databaseId);
    for (int b = 0; b < kBands; ++b) {
        w.f64(fuelRate[b]);
        w.f64(boostFactor[b]);
        w.f64(reheatFigure[b]);
    }
    for (const PropulsionBand& band : performance) band.Write(w);
}

bool Propulsion::Read(ByteReader& r)
{
    // With no session nothing is being loaded: the current layout, the one Write produces.
    const bool oldFigures = SessionFileBefore(FormatVersion(3, 10, 0, 16));
    const Session* session = CurrentSession();
    const bool oldBands = session && session->fileVersion <= FormatVersion(3, 7, 1, 0);
    const std::uint16_t id = r.u16();
    primaryKind = r.u32();
    secondaryKind = r.u32();
    reserved.SetRaw(r.u32());
    powerFactor.SetRaw(oldFigures ? r.u16() : ReadFinite(r, "propulsion: power factor"));
    primaryFuelled.SetRaw(r.u8());
    secondaryFuelled.SetRaw(r.u8());
    airIndependentFuelled.SetRaw(r.u8());
    setting.SetRaw(r.i16());
    databaseId = r.u16();
    for (int b = 0; b < kBands; ++b) {
        fuelRate[b] = oldFigures ? r.u16() : ReadFinite(r, "propulsion: fuel rate");
        boostFactor[b] = oldFigures ? r.u16() : ReadFinite(r, "propulsion: boost factor");
        // Old files hold no bytes for this figure, so nothing may be read; the 0 makes PowerFactor
        // use its boost-based formula.
        reheatFigure[b] = oldFigures ? 0.0 : ReadFinite(r, "propulsion: reheat figure");
    }
    for (int s = 0; s < kSettings; ++s) {
        for (int b = 0; b < kBands; ++b) {
            Band(s, b).Read(r, oldBands);
            if (b >= 1) CloseGap(Band(s, b), Band(s, b - 1), true);
        }
    }
    // On failure the fields already read stay changed and only the id is held back, so the caller
    // should not go on using the object's state.
    if (!r.ok()) return false;
    SetId(id);
    return true;
}

// Bands take the member numbers from 0 and the single values start at 16, so the table cannot grow
// past 16 bands without renumbering. The record, playback and client methods repeat these numbers.
// Engine kinds and the per-band fuel, boost and reheat figures are not bound, so later changes to
// them reach no change stream.
void Propulsion::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    for (std::uint32_t i = 0; i < performance.size(); ++i) performance[i].SetChangeTracking(&m_tracker, mask, i);
    reserved.Bind(&m_tracker, mask, 16);
    powerFactor.Bind(&m_tracker, mask, 17);
    basePlantFactor.Bind(&m_tracker, mask, 18);
    primaryFuelled.Bind(&m_tracker, mask, 19);
    secondaryFuelled.Bind(&m_tracker, mask, 20);
    airIndependentFuelled.Bind(&m_tracker, mask, 21);
    setting.Bind(&m_tracker, mask, 22);
}

void Propulsion::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    for (std::uint32_t i = 0; i < performance.size(); ++i)
        if (m_tracker.IsMemberChanged(kReplay, i)) performance[i].WriteChanges(w);
    if (m_tracker.IsMemberChanged(kReplay, 16)) reserved.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 17)) powerFactor.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 18)) basePlantFactor.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 19)) primaryFuelled.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 20)) secondaryFuelled.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 21)) airIndependentFuelled.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, 22)) setting.WriteChange(w);
    // Comes last because the marks tested above decide what is written.
    m_tracker.Clear(kReplay);
}

// Consumes the bands and then the single values, as Record wrote them. `forward` selects the new
// values, otherwise the old ones are restored.
int Propulsion::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    for (std::uint32_t i = 0; i < performance.size(); ++i)
        if (m_tracker.IsReceived(i)) performance[i].PlaybackChanges(r, forward);
    if (m_tracker.IsReceived(16)) reserved.ReadChange(r, forward);
    if (m_tracker.IsReceived(17)) powerFactor.ReadChange(r, forward);
    if (m_tracker.IsReceived(18)) basePlantFactor.ReadChange(r, forward);
    if (m_tracker.IsReceived(19)) primaryFuelled.ReadChange(r, forward);
    if (m_tracker.IsReceived(20)) secondaryFuelled.ReadChange(r, forward);
    if (m_tracker.IsReceived(21)) airIndependentFuelled.ReadChange(r, forward);
    if (m_tracker.IsReceived(22)) setting.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- per-client change write ----

void Propulsion::ReadClientChanges(ByteReader& r)
{
    // Each band carries a bitmap of its own inside the plant's. If one cannot be read, the
    // position of what follows is unknown, so reading stops there.
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    for (std::uint32_t i = 0; i < performance.size(); ++i) {
        if (!io.Has(i)) continue;
        PropulsionBand& band = performance[i];
        ClientDeltaReader bandIo(r, band.tracker);
        if (!bandIo.Bitmap()) return;
        bandIo.Value(0, band.maxAltitude);
        bandIo.Value(1, band.minAltitude);
        bandIo.Value(2, band.bandSpeed);
    }
    io.Value(16, reserved);
    io.Value(17, powerFactor);
    io.Value(18, basePlantFactor);
    io.Value(19, primaryFuelled);
    io.Value(20, secondaryFuelled);
    io.Value(21, airIndependentFuelled);
    io.Value(22, setting);
}

// Counterpart of ReadClientChanges, working on the marks of `mask` instead of the replay channel.
// Each band is written through its own tracker with the mask that Part hands over.
void Propulsion::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    for (std::uint32_t i = 0; i < performance.size(); ++i)
        io.Part(i, [&](ByteWriter& out, std::uint32_t m) {
            PropulsionBand& band = performance[i];
            ClientDeltaWriter bandIo(out, band.tracker, m);
            bandIo.Bitmap();
            bandIo.Value(0, band.maxAltitude);
            bandIo.Value(1, band.minAltitude);
            bandIo.Value(2, band.bandSpeed);
            bandIo.Clear();
        });
    io.Value(16, reserved);
    io.Value(17, powerFactor);
    io.Value(18, basePlantFactor);
    io.Value(19, primaryFuelled);
    io.Value(20, secondaryFuelled);
    io.Value(21, airIndependentFuelled);
    io.Value(22, setting);
    io.Clear();
}

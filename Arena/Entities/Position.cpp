/*
 * Keeps where an object is and how high, and derives from that its map point, the ground below it
 * and its altitude band. Moves mark the derived values as stale; the height and band getters go
 * through UpdateTerrain, which looks at the map again only when that mark is set.
 * IndependentObject adds the sides and display flags. Both take part in the saved record, the
 * replay stream and the client delta, where the position part goes first because it carries the
 * changed bits for the derived classes too.
 */
#include "Arena/Entities/Position.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "common/ClientDelta.h"
#include "Map/Map.h"
#include "Map/MapTerrain.h"
#include "Math/NavMath.h"
#include "common/ReadChecks.h"
#include "common/ResourceLoader.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

// The bound is inclusive. Without a session the answer is false, so data is then read in the
// current format.
bool FileAtMost(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    const Session* s = CurrentSession();
    return s && s->fileVersion <= FormatVersion(a, b, c, d);
}
}  // namespace

bool ChangeStreamBefore1_0_12()
{
    const Session* s = CurrentSession();
    // Applies to replay playback alone; changes that arrive any other way are taken to be in the
    // current format.
    return s && s->replayPlayback && s->replayFileVersion < FormatVersion(1, 0, 12, 0);
}

Q7Position::Q7Position()
{
    location.SetInvalid();
    SetLocation(LatLonPoint(0, 0));
    SetAltitude(0.0);
    // Fills the map point and clears its stale mark. The terrain mark stays set, so the first
    // height or band query looks the ground up.
    UpdateProjection();
}

// Marks the map point and terrain instead of computing them, which keeps repeated moves cheap.
void Q7Position::SetLocation(const LatLonPoint& p)
{
    location = p;
    mapPointStale = 1;
    terrainStale = 1;
}

void Q7Position::SetAltitude(double x)
{
    // Between two heights above 0 the height over ground moves by the same step, so the ground
    // need not be looked up: altitude 1000 with 700 over ground, set to 1500, gives 700 - 1000 +
    // 1500 = 1200. This uses the old altitude and so must come before the assignment.
    if (x > 0 && altitude > 0) altitudeAGL = altitudeAGL - altitude + x;
    else altitudeAGL = x;
    altitude = x;
    UpdateBand();
}

bool Q7Position::MoveToward(const LatLonPoint& target, std::uint16_t speed_kt, std::uint16_t seconds, bool overshoot)
{
    // Ranges count 4096 to the nautical mile: 30 knots for 60 seconds give 30 * 60 * 4096 / 3600 =
    // 2048, half a mile. The product can exceed 32 bits, hence the wide type and the cap on the
    // next line.
    const std::uint64_t d = static_cast<std::uint64_t>(speed_kt) * seconds * 4096 / 3600;
    std::int32_t distance = d > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(d);
    if (distance == 0 || seconds == 0) return false;
    RangeBearing rb;
    const std::int32_t range = NavMath::FlatRangeBearing(rb, location, target);
    bool reached = false;
    // Both ends of the step are needed below for the crossing test, after location has been
    // overwritten.
    const LatLonPoint from(location.latitude, location.longitude);
    // A target nearer than the step counts as reached. With overshoot the full step is still made
    // along the same bearing, past the target; a target exactly one step away does not count on
    // this call.
    if (range < distance) {
        reached = true;
        if (!overshoot) distance = range;
    }
    if (reached && !overshoot) {
        // The plane formula's rounding could leave the step a unit short of a target it reached.
        location = target;
    } else {
        LatLonPoint to;
        NavMath::FlatPointAtRangeBearing(distance, to, from, rb.bearing);
        location = to;
    }
    if (altitude > 0) {
        // Over land the ground can differ at each step. Over water it is looked up again only when
        // the step meets a crossing on the map, which spares most lookups at sea.
        if (overLand) terrainStale = 1;
        else if (const Map* m = CurrentMap(); m && FindCrossing(*m, from, location, 5)) terrainStale = 1;
    }
    mapPointStale = 1;
    return reached;
}

// Without a loaded map, or when the location cannot be projected, mapX and mapY keep their last
// values and the mark is cleared all the same.
void Q7Position::UpdateProjection()
{
    if (IsMapLoaded()) {
        std::int32_t x = 0, y = 0;
        if (const Map* m = CurrentMap(); m && ToMapXY(*m, location, x, y)) {
            mapX = x;
            mapY = y;
        }
    }
    mapPointStale = 0;
}

void Q7Position::SetChangeTracking(std::uint32_t mode)
{
    changeTracker.Reset(2);
    // Latitude and longitude share member 0, so a change in one of them records both and a
    // position is not split.
    location.latitude.Bind(&changeTracker, mode, 0);
    location.longitude.Bind(&changeTracker, mode, 0);
    altitude.Bind(&changeTracker, mode, 1);
}

// Starts from "over water" and corrects that if the map shows land; without a session or map it
// stays water. Land at altitude 1000 with a map elevation of 30 gives ground 300 and 700 over
// ground. Negative elevations count as 0.
void Q7Position::UpdateTerrain()
{
    if (!terrainStale) return;
    altitudeAGL = altitude.Get();
    overLand = 0;
    const Map* m = CurrentSession() ? CurrentMap() : nullptr;
    if (m && IsLand(*m, location)) {
        overLand = 1;
        terrainElevation = std::max(0.0, GetElevation(*m, location) * 10.0);
        altitudeAGL = altitudeAGL - terrainElevation;
    } else {
        terrainElevation = 0.0;
    }
    UpdateBand();
    terrainStale = 0;
}

// The tests run upward and each relies on those before it having failed. Bands 0 to 7 go by h, the
// height over ground on land; from 8 on the altitude decides. At altitude 1500 over ground of
// 1450, h is 50 and the band 7; over water the same altitude gives band 8.
std::uint16_t Q7Position::BandFor(double h, double altitude, bool overLand)
{
    if (h < -1200) return 0;
    if (h < -500) return 1;
    if (h < -50) return 2;
    if (h < -20) return 3;
    if (h < 0) return 4;
    if (h < 11 || (overLand && h < 31)) return 5;
    if (!overLand && h < 31) return 6;
    if (overLand && h < 101) return 7;
    if (altitude < 2001) return 8;
    if (altitude < 7501) return 9;
    if (altitude < 20001) return 10;
    if (altitude < 50001) return 11;
    return 12;
}

// Uses the stored ground values without refreshing them, so UpdateTerrain must set overLand and
// the elevation before it calls this.
void Q7Position::UpdateBand()
{
    const double h = overLand ? altitude - terrainElevation : altitude.Get();
    altitudeBand = BandFor(h, altitude, overLand != 0);
}

const char* Q7Position::BandText(std::uint16_t band)
{
    // Band 7's text is built in; the others are message resources, fetched once.
    static const std::array<std::string, kBandCount> texts = [] {
        static constexpr std::array<std::uint32_t, kBandCount> ids = {
            0x7B0212, 0x7B0213, 0x7B0214, 0x7B0215, 0x7B0216, 0x7B0217, 0x7B0218,
            0,        0x7B0219, 0x7B021A, 0x7B021B, 0x7B021C, 0x7B021D};
        std::array<std::string, kBandCount> t;
        for (std::uint16_t b = 0; b < kBandCount; ++b)
            t[b] = b == 7 ? "Nap-of-Earth" : ResourceLoader::Load(ids[b]);
        return t;
    }();
    // The texts live as long as the program, so the pointer may be kept. A band out of range gives
    // an empty text, not null.
    return band < kBandCount ? texts[band].c_str() : "";
}

double Q7Position::GetAltitudeAGL()
{
    UpdateTerrain();
    return altitudeAGL;
}

bool Q7Position::IsOverLand()
{
    // Called for its refresh of overLand; the height is dropped. Without a map the last known
    // value is returned.
    if (IsMapLoaded()) GetAltitudeAGL();
    return overLand != 0;
}

std::uint16_t Q7Position::GetAltitudeBand()
{
    UpdateTerrain();
    return altitudeBand;
}

void Q7Position::GetAltitudeBandText(char* buffer)
{
    if (!buffer) return;
    UpdateTerrain();
    const char* t = BandText(altitudeBand);
    // Longer texts are cut, so the buffer needs room for kBandTextMax characters and the closing
    // zero.
    const std::size_t n = std::min<std::size_t>(std::strlen(t), kBandTextMax);
    std::memcpy(buffer, t, n);
    buffer[n] = '\0';
}

const char* Q7Position::GetAltitudeBandTextRef()
{
    UpdateTerrain();
    return BandText(altitudeBand);
}

void Q7Position::RecordChanges(ByteWriter& w)
{
    // Writes the bits of the whole tracker, those of derived classes included. For that reason the
    // last line clears just members 0 and 1: the others are still to be written.
    changeTracker.WriteChangedBits(w, kReplay);
    if (changeTracker.IsMemberChanged(kReplay, 0)) {
        location.latitude.WriteChange(w);
        location.longitude.WriteChange(w);
    }
    if (changeTracker.IsMemberChanged(kReplay, 1)) altitude.WriteChange(w);
    changeTracker.Clear(kReplay, 0, 1);
}

int Q7Position::PlaybackChanges(ByteReader& r, bool forward)
{
    if (!changeTracker.ReadChangedBits(r)) return 0;
    if (changeTracker.IsReceived(0)) {
        location.latitude.ReadChange(r, forward);
        location.longitude.ReadChange(r, forward);
        // A bad position stops the playback before anything is derived from it.
        if (!CheckPosition(r, location.latitude, location.longitude, "position change")) return 0;
        UpdateProjection();
        terrainStale = 1;
    }
    if (changeTracker.IsReceived(1)) {
        double newer = 0, older = 0;
        if (ChangeStreamBefore1_0_12()) {
            // Older streams hold the altitude as a 16-bit count of tens, so 350 means 3500. In
            // both forms the newer value comes before the older.
            newer = r.i16() * 10.0;
            older = r.i16() * 10.0;
        } else {
            newer = r.f64();
            older = r.f64();
        }
        // Both values are checked although one is used, so damage shows in whichever direction the
        // stream is played.
        if (CheckAltitude(r, newer, "altitude change") && CheckAltitude(r, older, "altitude change"))
            SetAltitude(forward ? newer : older);
    }
    changeTracker.Clear(kReplay, 0, 1);
    return 0;
}

void Q7Position::Write(ByteWriter& w) const
{
    w.i32(location.latitude);
    w.i32(location.longitude);
    w.i32(mapX);
    w.i32(mapY);
    w.f64(altitude);
    w.u8(mapPointStale);
}

bool Q7Position::Read(ByteReader& r, const char* what)
{
    // Values go into locals and are stored after the checks, so a refused record leaves the
    // position as it was.
    const std::int32_t lat = r.i32(), lon = r.i32(), x = r.i32(), y = r.i32();
    const double alt = FileAtMost(3, 7, 1, 0) ? r.i16() * 10.0 : r.f64();
    const std::uint8_t stale = r.u8();
    if (!CheckPosition(r, lat, lon, what) || !CheckAltitude(r, alt, std::string(what) + ": altitude")) return false;
    location.latitude.SetRaw(lat);
    location.longitude.SetRaw(lon);
    mapX.SetRaw(x);
    mapY.SetRaw(y);
    mapPointStale.SetRaw(stale);
    // Goes through the setter so that the height over ground and the band follow the altitude.
    SetAltitude(alt);
    if (alt > 0) terrainStale = 1;
    return true;
}

void ObjectGraphic::SetDisplayFlags(std::uint16_t bits, bool on)
{
    if (on) displayFlags.SetBits(bits);
    else displayFlags.ClearBits(static_cast<std::uint16_t>(~bits));
}

void ObjectGraphic::ReadDisplayFlags(ByteReader& r)
{
    std::uint16_t f = r.u16();
    // Files up to 3.7.2 keep just the bits in this mask: 0x01FF becomes 0x0120.
    if (FileAtMost(3, 7, 2, 0)) f &= 0xFF20;
    if (r.ok()) displayFlags.SetRaw(f);
}

void IndependentObject::SetChangeTracking(std::uint32_t mode)
{
    Q7Position::SetChangeTracking(mode);
    // Raises the member count from the base's two to three, so it has to follow the base call.
    changeTracker.Reset(3);
    displayFlags.Bind(&changeTracker, mode & ~4u, kMemberDisplayFlags);
}

void IndependentObject::RecordChanges(ByteWriter& w)
{
    Q7Position::RecordChanges(w);
    if (changeTracker.IsMemberChanged(kReplay, kMemberDisplayFlags)) displayFlags.WriteChange(w);
    changeTracker.Clear(kReplay, kMemberDisplayFlags, kMemberDisplayFlags);
}

int IndependentObject::PlaybackChanges(ByteReader& r, bool forward)
{
    const int shift = Q7Position::PlaybackChanges(r, forward);
    // The flags' number is moved by the shift to where this stream has it, and the same shift is
    // handed on to the derived class.
    const int m = static_cast<int>(kMemberDisplayFlags) + shift;
    if (changeTracker.IsReceived(m)) displayFlags.ReadChange(r, forward);
    changeTracker.Clear(kReplay, m, m);
    return shift;
}

bool IndependentObject::IsChanged(std::uint32_t mode) const { return changeTracker.IsChanged(mode); }

void IndependentObject::WriteObject(ByteWriter& w) const
{
    w.u16(sideId);
    w.u16(secondSideId);
    w.u16(displayFlags);
    Q7Position::Write(w);
}

// Reads in the order of WriteObject. The sides are stored once both have been read, and the flags
// pass through the masking for old files.
bool IndependentObject::ReadObject(ByteReader& r)
{
    const std::uint16_t side = r.u16(), second = r.u16();
    if (!r.ok()) return false;
    sideId.SetRaw(side);
    secondSideId.SetRaw(second);
    ReadDisplayFlags(r);
    return r.ok() && Q7Position::Read(r);
}

// ---- per-client change write ----

template <class Io>
void ClientPositionMembers(Io& io, IndependentObject& o)
{
    io.Part(
        0,
        [&](ByteWriter& w, std::uint32_t) {
            w.i32(o.location.latitude.Get());
            w.i32(o.location.longitude.Get());
        },
        [&](ByteReader& r) {
            // Checked as a record read checks them: a position the save could not read back is refused.
            const std::int32_t lat = r.i32(), lon = r.i32();
            if (!CheckPosition(r, lat, lon, "position change")) return;
            o.location.latitude.Set(lat);
            o.location.longitude.Set(lon);
        });
    io.Part(
        1, [&](ByteWriter& w, std::uint32_t) { w.f64(o.altitude.Get()); },
        [&](ByteReader& r) {
            const double alt = ReadAltitude(r, "altitude change");
            if (r.ok()) o.altitude.Set(alt);
        });
    io.Clear(0, 1);
    io.Value(IndependentObject::kMemberDisplayFlags, o.displayFlags);
    io.Clear(IndependentObject::kMemberDisplayFlags, IndependentObject::kMemberDisplayFlags);
}

void IndependentObject::WriteClientPosition(ByteWriter& w, std::uint32_t mask)
{
    ClientDeltaWriter io(w, changeTracker, mask);
    // The one bitmap of the client change; a derived class appends its members after this without
    // writing another.
    io.Bitmap();
    ClientPositionMembers(io, *this);
}

void IndependentObject::ReadClientPosition(ByteReader& r)
{
    ClientDeltaReader io(r, changeTracker);
    // Without a bitmap it is unknown which members follow, so nothing more is read.
    if (!io.Bitmap()) return;
    ClientPositionMembers(io, *this);
}

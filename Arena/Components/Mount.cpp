/*
 * Holds the working state of one weapon mount or magazine: its entries, firing cycle, directors
 * and free space. AdvanceCycle makes shots ready and TakeShot spends them; StartReload pairs an
 * entry here with one in a magazine, reserves the rounds on both sides and schedules the
 * ReloadEvent. Write and Read share a fixed field order, and Read ends by checking the contents
 * against the capacity. Changes are found by comparing the fields with two snapshots, m_recorded
 * for replay and m_clientSent for clients; the differences are marked in the tracker, which
 * decides what Record and WriteClientChanges write.
 */
#include "Arena/Components/Mount.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/ReloadEvent.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "sensors/DetectionAttempt.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexWeapon.h"
#include "common/DiagnosticHandlers.h"
#include "common/ClientDelta.h"

namespace {
// Tells whether the data being read still has the queued count that Read must step over. Replay
// playback is judged by the replay's own version against a lower limit; without a session the
// newer layout is assumed.
bool OldMountLayout()
{
    const Session* s = CurrentSession();
    if (!s) return false;
    if (s->replayPlayback) return s->replayFileVersion < FormatVersion(1, 0, 7, 0);
    return s->fileVersion < FormatVersion(3, 7, 0, 0);
}

std::string WeaponLabel(std::uint16_t weaponId)
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    return w ? w->FullTitle() : std::string("Unknown Weapon");
}
}  // namespace

// A mount without entries (built by hand) answers from its own figures.
std::uint16_t Mount::GetMaxRange(std::uint32_t targetType, int) const
{
    if (weapons.empty()) return (targetTypes & targetType) ? maxRange : 0;
    if (state != kStateOperational) return 0;
    std::uint16_t best = 0;
    for (const WeaponEntry& e : weapons) best = std::max(best, e.RangeAgainst(targetType));
    return best;
}

// 65535 stands for no usable weapon. Entries without rounds are passed over, so an emptied mount
// gives the same answer as one that is not operational.
std::uint16_t Mount::GetMinRange(std::uint32_t targetType) const
{
    if (weapons.empty()) return (targetTypes & targetType) ? minRange : 65535;
    if (state != kStateOperational) return 65535;
    std::uint16_t best = 65535;
    for (const WeaponEntry& e : weapons)
        if (e.count > 0 && e.RangeAgainst(targetType) > 0) best = std::min(best, e.MinRangeAgainst(targetType));
    return best;
}

std::uint16_t Mount::CountWeapons(int, std::uint32_t targetType) const
{
    if (weapons.empty()) return (targetTypes & targetType) ? count : 0;
    if (state != kStateOperational) return 0;
    std::uint32_t n = 0;
    for (const WeaponEntry& e : weapons) {
        const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
        if (w && w->CanTarget(targetType)) n += e.count;
    }
    // Summed in 32 bits and capped, since two entries of 40000 would otherwise wrap to 14464.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

// Adds the time for the allocated shots to what is left on the timer. Positive figures are seconds
// and negative ones units of 30 seconds: three allocated shots at rate -2 with the timer at -1
// give 3 * 60 + 30 = 210.
std::uint32_t Mount::GetReadyDelay() const
{
    std::uint32_t interval = 0;
    if (allocated > 0) interval = rateOfFire > 0 ? rateOfFire : static_cast<std::uint32_t>(-30 * rateOfFire);
    const std::uint32_t rest = timer > 0 ? static_cast<std::uint32_t>(timer) : (timer < 0 ? static_cast<std::uint32_t>(-30 * timer) : 0);
    return allocated * interval + rest;
}

// Drops rounds entry by entry from the front of the list until the load fits, and returns the
// report text, empty if nothing had to go. Emptied entries stay in the list with a count of 0.
std::string Mount::DiscardOverfill(const std::string& name)
{
    // Free capacity is 0 both for a full and for an overfull mount, so it only rules out the clear
    // cases; the sum below decides. Loadouts are exempt.
    if ((mountFlags & kFlagLoadout) || freeCapacity != 0) return {};
    std::uint32_t used = 0;
    for (const WeaponEntry& e : weapons) used += e.LoadUnits();
    if (used <= capacity) return {};
    std::uint32_t excess = used - capacity;
    std::string text = std::string((mountFlags & kFlagMagazine) ? "Weapon Magazine " : "Weapon Mount ") +
                       (name.empty() ? std::string("Unknown") : name) + " is overfilled, discarding excess weapons\n";
    for (WeaponEntry& e : weapons) {
        if (excess == 0) break;
        const std::uint32_t h = e.LoadUnits();
        if (h == 0) continue;
        std::uint32_t dropped = 0;
        if (excess >= h) {
            dropped = e.count;
            e.count = 0;
            excess -= h;
        } else {
            // Each pass frees one load unit. With a load size of 4, 10 rounds and an excess of 1,
            // four rounds go and six stay.
            while (e.count > 0 && excess > 0) {
                const std::uint32_t load = std::min<std::uint32_t>(e.count, e.LoadSize());
                e.count = static_cast<std::uint16_t>(e.count - load);
                dropped += load;
                --excess;
            }
        }
        text += std::to_string(dropped) + " " + WeaponLabel(e.weaponId) + " heaved overboard...\n";
    }
    RecalculateFreeCapacity();
    return text;
}

std::uint16_t Mount::NextWeaponId() const
{
    std::uint16_t top = 0;
    for (const WeaponEntry& e : weapons) top = std::max(top, e.id);
    return static_cast<std::uint16_t>(top + 1);
}

std::uint16_t Mount::LoadUnitsUsed() const
{
    std::uint32_t sum = 0;
    for (const WeaponEntry& e : weapons) sum += e.LoadUnits();
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
}

void Mount::RecalculateFreeCapacity()
{
    const std::uint16_t used = LoadUnitsUsed();
    freeCapacity = used > capacity ? 0 : static_cast<std::uint16_t>(capacity - used);
}

// Points into the weapons vector, so the result is valid only until entries are added, removed or
// replaced. Null when the id is absent.
Mount::WeaponEntry* Mount::FindWeapon(std::uint16_t weaponEntryId)
{
    for (WeaponEntry& e : weapons)
        if (e.id == weaponEntryId) return &e;
    return nullptr;
}

// The order is the stored layout and must stay in step with Read. The allocated count is left out,
// because it is rebuilt from the pending attacks.
void Mount::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u32(state);
    w.u32(spare);
    if (!w.count16(weapons.size(), "mount weapons")) return;
    for (const WeaponEntry& e : weapons) e.Write(w);
    w.i8(rateOfFire);
    w.i8(timer);
    w.i8(readyShots);
    sensors.Write(w);
    w.u16(databaseId);
    w.u16(arcs);
    w.u16(capacity);
    w.u16(freeCapacity);
    w.u16(inTransfer);
    w.u32(mountFlags);
}

// Reads into locals and assigns them only if the reader is still good at the end, so a short read
// leaves these fields as they were. The sensors are the exception: they are read in place.
void Mount::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint32_t st = r.u32();
    const std::uint32_t sp = r.u32();
    const std::uint16_t n = r.u16();
    // id, timer, ready, weapon, max, count, rate, reserve, load size, version
    if (!r.CheckCount(n, 18, "mount weapons")) return;
    std::vector<WeaponEntry> read(n);
    AnnexFormat format;
    format.loading = false;
    for (WeaponEntry& e : read) e.Read(r, format);
    const std::int8_t rate = r.i8();
    const std::int8_t t = r.i8();
    const std::int8_t k = r.i8();
    if (!r.ok() || !sensors.Read(r)) return;
    const std::uint16_t db = r.u16();
    const std::uint16_t a = r.u16();
    const std::uint16_t cap = r.u16();
    const std::uint16_t freeCap = r.u16();
    // Older data has one more value here; it must be consumed or the transfer count and the flags
    // would be read two bytes too early.
    const std::uint16_t queued = OldMountLayout() ? r.u16() : 0;
    const std::uint16_t transfer = r.u16();
    std::uint32_t flags = r.u32();
    if (!r.ok()) return;
    // When both low bits are set, bit 0 is exchanged for bit 3: 0x3 becomes 0xA.
    if ((flags & 0x3) == 0x3) flags = (flags & ~0x1u) | 0x8u;
    SetId(id);
    state = st;
    spare = sp;
    weapons = std::move(read);
    rateOfFire = rate;
    timer = t;
    readyShots = k;
    databaseId = db;
    arcs = a;
    capacity = cap;
    freeCapacity = freeCap;
    (void)queued;  // rebuilt from the pending attacks
    inTransfer = transfer;
    mountFlags = flags;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->owner = owner;
    // The figure just read is replaced by one worked out from the entries. DiscardOverfill relies
    // on it, as it acts only when free capacity is 0.
    RecalculateFreeCapacity();
    if (freeCapacity == 0) {
        const AnnexMount* rec = nullptr;
        if ((mountFlags & kFlagMagazine) ? MagazineAnnex : MountAnnex)
            rec = ((mountFlags & kFlagMagazine) ? MagazineAnnex : MountAnnex)->Find(databaseId);
        const std::string text = DiscardOverfill(rec ? rec->name : std::string());
        if (!text.empty()) ReportError(text);
    }
}

// Moves the firing cycle on by the given seconds. A positive rate is seconds per shot and a
// negative one counts 30-second units; the timer holds what is left and readyShots the shots that
// may be taken. In a slow countdown readyShots doubles as a seconds counter.
void Mount::AdvanceCycle(std::uint32_t seconds)
{
    if ((mountFlags & kFlagMagazine) && inTransfer == 0) return;
    for (WeaponEntry& e : weapons) e.AdvanceFireClock(seconds);
    const std::int32_t a = static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, 0x7FFF));
    const std::int32_t r = rateOfFire;
    std::int32_t t = timer, k = readyShots;
    if (r >= 1) {
        // A step longer than the rate yields several shots at once: rate 10 and 25 seconds give 2
        // shots and 5 seconds left. The number replaces any shots already waiting.
        if (a >= r) {
            k = a / r;
            t = r - a % r;
        } else if (k != 0) {
            // A waiting shot stops the clock at 0; TakeShot starts it again when the last one is
            // spent.
            k = 1;
            t = 0;
        } else if (t != 0) {
            t -= a;
            if (t < 1) {
                t = 0;
                k = 1;
            }
        } else {
            t = r - a;
        }
    } else if (k > 0) {
        t = r;
    } else if (t < 0) {
        // Slow fire counts 30-second units: k holds the seconds gathered toward the next unit.
        k += a;
        // Rate -2 in steps of 15 seconds runs through timer and ready values of -2/0, -1/-15,
        // 30/0, 15/0 and -2/1: the last unit is counted down in single seconds, and the shot is
        // ready after 60.
        if (k >= 0) {
            ++t;
            if (t != 0) k -= 30;
        }
        if (t == 0) {
            t = 30 - k;
            k = 0;
        }
    } else {
        t -= a;
        if (t < 1) {
            t = r;
            k = 1;
        }
    }
    // Both values are stored as signed bytes, so long steps are held within that range: rate 1
    // over 300 seconds gives 127 ready shots, not 300.
    timer = static_cast<std::int8_t>(std::clamp<std::int32_t>(t, -128, 127));
    readyShots = static_cast<std::int8_t>(std::clamp<std::int32_t>(k, -128, 127));
}

// Rate 0 means no limit, so the cycle is not touched. A negative readyShots belongs to the slow
// countdown and refuses the shot just as 0 does.
bool Mount::TakeShot()
{
    if (rateOfFire == 0) return true;
    if (readyShots <= 0) return false;
    --readyShots;
    if (readyShots == 0 && timer == 0) timer = rateOfFire;
    return true;
}

// Gives the time span in which a director is needed, at least 15 seconds long. Fails for an
// unknown weapon or target, a cruise speed of 0, or a flight of under one second.
bool Mount::DirectorWindow(std::uint16_t weaponId, Unit& owner, std::uint16_t targetId, bool skipIntercept, std::uint32_t& from,
                           std::uint32_t& to, std::uint16_t& hold)
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    Unit* target = FindUnit(targetId);
    if (!w || !target) return false;
    const std::uint32_t now = CurrentWorld() ? CurrentWorld()->GameTime() : 0;
    std::uint32_t h = 15;
    if (w->intercept.valid && !skipIntercept) {
        // Time for the weapon to cover the present range at its speed at the target's altitude.
        RangeBearing rb;
        NavMath::RangeAndBearing(owner.location, target->location, rb);
        const std::uint16_t speed = w->GetCruiseSpeedAtAltitude(target->altitude.Get());
        if (speed == 0) return false;
        // Range is in 1/4096 nautical mile and speed in knots: 40960 units at 600 knots take 40960
        // * 3600 / (600 * 4096) = 60 seconds.
        const std::uint64_t t = static_cast<std::uint64_t>(rb.range) * 3600 / (std::uint64_t{speed} * 4096);
        if (t == 0) return false;
        h = static_cast<std::uint32_t>(std::max<std::uint64_t>(t, 15));
    }
    from = now;
    to = now + h;
    // These weapons need the director only for the last 15 seconds. A 60-second flight gives now +
    // 45 to now + 60, and the hold is cleared for this allocation.
    if ((w->weaponFlags & 0x2000) && h > 15) {
        from = to - 15;
        hold = 0;
    }
    return true;
}

// Returns the first sensor whose annex id is among the weapon's directors and which accepts the
// time window. With allocate set the sensor is claimed; otherwise it is only asked.
bool Mount::FindDirector(std::uint16_t& mountId, std::uint16_t& sensorId, std::uint16_t weaponId, Unit& owner, std::uint16_t targetId,
                         bool allocate, std::uint16_t hold, bool skipIntercept)
{
    mountId = sensorId = 0;
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w) return false;
    // A weapon with neither flag needs no director: the answer is yes, with both ids left at 0,
    // even if the target does not exist.
    if (!(w->weaponFlags & 0x2001)) return true;
    Unit* target = FindUnit(targetId);
    if (!target) return false;
    std::uint32_t from = 0, to = 0;
    if (!DirectorWindow(weaponId, owner, targetId, skipIntercept, from, to, hold)) return false;
    const DirectorAllocationTimer window(targetId, from, to);
    DetectionAttempt attempt(owner, *target, true);
    auto tryList = [&](IDListOfFileMgr<Sensor>& list, std::uint16_t mid) {
        for (Sensor* s = list.First(); s; s = IDListOf<Sensor>::Next(s)) {
            if (std::find(w->directors.begin(), w->directors.end(), s->annexId) == w->directors.end()) continue;
            const bool ok = allocate ? s->AllocateDirector(attempt, true, window, hold) : s->CanAllocateDirector(attempt, window);
            if (!ok) continue;
            mountId = mid;
            sensorId = s->GetId();
            return true;
        }
        return false;
    };
    // The mount's own sensors come first. A mount id of 0 with a sensor id tells the caller that
    // the sensor belongs to the unit itself.
    return tryList(sensors, GetId()) || tryList(owner.sensors, 0);
}

// Plans one transfer from a magazine to this mount. The first pass favours currentWeapon; if
// nothing suitable is found, that preference and the extra delay are dropped and a second pass
// takes the best entry there is. False means that nothing was scheduled.
bool Mount::StartReload(Unit& owner, IDListOfFileMgr<Mount>& magazines, std::uint16_t sourceUnitId, std::uint32_t extraDelay)
{
    if (!((state == kStateOperational && allocated == 0) || state == kStateReloading)) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::uint16_t want = currentWeapon;
        const AnnexWeapon* ww = want ? FindAnnexWeapon(want) : nullptr;
        const std::uint32_t wantMask = !ww ? 0xFFFFu : (ww->weaponType == 0x800 ? 16u : ww->legalTargets);
        const bool wantSpecial = ww && ww->HasSpecialWarhead();
        Mount* bestMag = nullptr;
        WeaponEntry* bestSource = nullptr;
        WeaponEntry* bestTarget = nullptr;
        std::uint32_t bestMoves = 0;
        int bestBits = -1;
        std::uint32_t bestRange = 0;
        bool exact = false;
        for (Mount* g = magazines.First(); g && !exact; g = IDListOf<Mount>::Next(g)) {
            for (WeaponEntry& r : g->weapons) {
                WeaponEntry* q = nullptr;
                for (WeaponEntry& e : weapons)
                    if (e.weaponId == r.weaponId) {
                        q = &e;
                        break;
                    }
                if (!q) continue;
                // Reserved rounds are on their way in here and on their way out of the magazine.
                // With a maximum of 8, 2 reserved and 3 held there is room for 3; a magazine entry
                // of 5 with 4 reserved can spare 1, so one round may move.
                const std::int32_t room = std::int32_t{q->maxCount} - q->reserveValue - q->count;
                const std::int32_t avail = std::int32_t{r.count} - r.reserveValue;
                const std::int32_t m = std::min(room, avail);
                if (m <= 0) continue;
                const AnnexWeapon* x = FindAnnexWeapon(r.weaponId);
                if (r.weaponId != want || want == 0) {
                    if (!x) continue;
                    if (!wantSpecial && x->HasSpecialWarhead()) continue;
                    const std::uint32_t common = wantMask & (x->weaponType == 0x800 ? 16u : x->legalTargets);
                    if (common == 0) continue;
                    const int n = __builtin_popcount(common);
                    // Substitutes are ranked by the number of target bits shared with the wanted
                    // weapon, then by longer maximum range. On a full tie the first one found
                    // stays.
                    if (!(n > bestBits || (n == bestBits && x->maxLaunchRange_dnm > bestRange))) continue;
                    bestBits = n;
                    bestRange = x->maxLaunchRange_dnm;
                } else {
                    // The same weapon beats every substitute, whatever was found before, and ends
                    // the search.
                    exact = true;
                }
                bestMag = g;
                bestSource = &r;
                bestTarget = q;
                bestMoves = static_cast<std::uint32_t>(m);
                if (exact) break;
            }
        }
        if (!bestMag) {
            if (currentWeapon == 0) return false;
            currentWeapon = 0;
            extraDelay = 0;
            continue;
        }
        const std::uint32_t load = bestTarget->LoadSize();
        // Free capacity does not yet reflect rounds under way, so the load units they will fill
        // are taken off. With a load size of 4, 6 held, 3 reserved and 3 units free: 3 + 2 - 3 = 2
        // units, or 8 rounds.
        const std::int64_t slots = std::int64_t{freeCapacity} + (bestTarget->count + load - 1) / load -
                                   (bestTarget->reserveValue + bestTarget->count + load - 1) / load;
        const std::int64_t fits = std::max<std::int64_t>(slots, 0) * load;
        const std::uint32_t qty = static_cast<std::uint32_t>(std::min<std::int64_t>(bestMoves, fits));
        if (qty == 0) return false;
        const std::uint16_t n16 = static_cast<std::uint16_t>(std::min<std::uint32_t>(qty, 0xFFFF));
        auto* e = new ReloadEvent(sourceUnitId, n16, GetId(), bestTarget->id, owner.GetId(), false, bestMag->GetId(), bestSource->id, true);
        const std::int32_t rate = bestSource->rateOfFire;
        const std::uint32_t now = CurrentWorld() ? CurrentWorld()->GameTime() : 0;
        e->SetTime(now + extraDelay + static_cast<std::uint32_t>(rate >= 0 ? rate : -30 * rate));
        // Booked at once on both sides, so that a further StartReload before the event runs does
        // not count the same rounds or room again.
        inTransfer = static_cast<std::uint16_t>(inTransfer + n16);
        bestTarget->reserveValue = static_cast<std::uint16_t>(bestTarget->reserveValue + n16);
        bestMag->inTransfer = static_cast<std::uint16_t>(bestMag->inTransfer + n16);
        bestSource->reserveValue = static_cast<std::uint16_t>(bestSource->reserveValue + n16);
        if (bestMag->state != kStateDown && bestMag->state != kStateDestroyed) bestMag->state = kStateReloading;
        if (state != kStateDown && state != kStateDestroyed) state = kStateReloading;
        if (Arena* world = CurrentWorld()) world->Events().Schedule(e, true);
        else delete e;
        return true;
    }
    return false;
}

namespace {
MountFiring& Firing()
{
    static MountFiring f;
    return f;
}
}  // namespace

void SetMountFiring(MountFiring firing) { Firing() = std::move(firing); }
const MountFiring& GetMountFiring() { return Firing(); }

// --- Change records ---------------------------------------------------------------------------------

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
// These numbers are bit positions in the change records. Record, Playback and ClientMountMembers
// use the same ones, so renumbering in one place breaks the others.
constexpr std::uint32_t kState = 0, kContents = 1, kTimer = 2, kReadyShots = 3, kDirectors = 4, kFreeCapacity = 5,
                        kQueued = 6, kInTransfer = 7;
constexpr std::uint32_t kEntryMembers = 5;
// 'C', id, a change map of five members (u16 count, one byte)
constexpr std::size_t kEntryChangeMinBytes = 1 + 2 + 3;

// Writes the new value, then the old one, so a replay can run both ways, and makes the recorded
// value current. ReadPair expects that order.
template <class T>
void Pair(ByteWriter& w, T now, T& recorded)
{
    w.Put(now);
    w.Put(recorded);
    recorded = now;
}

/// Reads a (new, old) pair into `value` (new forward, old backward); nothing on a short read.
template <class T>
void ReadPair(ByteReader& r, bool forward, T& value)
{
    const T newValue = r.Get<T>();
    const T oldValue = r.Get<T>();
    if (r.ok()) value = forward ? newValue : oldValue;
}
}  // namespace

void Mount::TakeValues(Recorded& r) const
{
    r.state = state;
    r.timer = timer;
    r.readyShots = readyShots;
    r.freeCapacity = freeCapacity;
    r.queued = Queued();
    r.inTransfer = inTransfer;
    r.entries.clear();
    for (const WeaponEntry& e : weapons)
        r.entries.push_back({e.id, e.fireTimer, e.roundsReady, e.count, e.reserveValue, e.reservedCount});
}

bool Mount::Differs(const Recorded& r) const
{
    if (r.state != state || r.timer != timer || r.readyShots != readyShots || r.freeCapacity != freeCapacity ||
        r.queued != Queued() || r.inTransfer != inTransfer || r.entries.size() != weapons.size())
        return true;
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        const WeaponEntry& e = weapons[i];
        const RecordedEntry& k = r.entries[i];
        if (k.id != e.id || k.fireTimer != e.fireTimer || k.roundsReady != e.roundsReady || k.count != e.count ||
            k.reserveValue != e.reserveValue || k.reservedCount != e.reservedCount)
            return true;
    }
    return false;
}

void Mount::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    if (m_tracker.WordCount() < kMembers) m_tracker.Reset(kMembers);
    m_trackMask |= mask;
    sensors.Tracker().SetParent(&m_tracker, mask, kDirectors);
    sensors.ResetTracking(mask);
    TakeRecorded();
    TakeValues(m_clientSent);
}

// The fields are changed directly, without telling the tracker; comparing with the snapshot is how
// their changes are noticed. It must run before the change bits are written.
void Mount::NoteChanges() { MarkDifferences(m_recorded, m_trackMask & kReplay); }

void Mount::NoteClientChanges(TrackSet mask) { MarkDifferences(m_clientSent, m_trackMask & mask & ~kReplay); }

void Mount::MarkDifferences(const Recorded& r, TrackSet channels)
{
    if (channels == 0 || !Differs(r)) return;
    // A client-only mark must not reach the replay channel of the words above.
    auto mark = [this, channels](std::uint32_t member) {
        if (channels & kReplay) m_tracker.MarkChanged(channels, member);
        else ClientDeltaWriter::MarkForReceivers(m_tracker, channels, member);
    };
    if (r.state != state) mark(kState);
    bool contents = r.entries.size() != weapons.size();
    // One mark covers the whole list, so the loop ends at the first difference. It does not run
    // when the sizes differ, which keeps the index into the snapshot valid.
    for (std::size_t i = 0; !contents && i < weapons.size(); ++i) {
        const WeaponEntry& e = weapons[i];
        const RecordedEntry& k = r.entries[i];
        contents = k.id != e.id || k.fireTimer != e.fireTimer || k.roundsReady != e.roundsReady || k.count != e.count ||
                   k.reserveValue != e.reserveValue || k.reservedCount != e.reservedCount;
    }
    if (contents) mark(kContents);
    if (r.timer != timer) mark(kTimer);
    if (r.readyShots != readyShots) mark(kReadyShots);
    if (r.freeCapacity != freeCapacity) mark(kFreeCapacity);
    if (r.queued != Queued()) mark(kQueued);
    if (r.inTransfer != inTransfer) mark(kInTransfer);
}

bool Mount::IsChanged(TrackSet mask)
{
    return TreeListBase::IsChanged(mask) || ((mask & kReplay) && m_trackMask != 0 && DiffersFromRecorded()) ||
           ((mask & m_trackMask & ~kReplay) && Differs(m_clientSent));
}

// Writes a count, then an 'N' record with the whole entry for a new id or a 'C' record with only
// the changed fields for a known one. Entries that did not change are skipped.
void Mount::RecordContents(ByteWriter& w)
{
    std::vector<RecordedEntry>& old = m_recorded.entries;
    auto recorded = [&old](std::uint16_t id) -> RecordedEntry* {
        for (RecordedEntry& k : old)
            if (k.id == id) return &k;
        return nullptr;
    };
    auto differs = [](const WeaponEntry& e, const RecordedEntry& k) {
        return k.fireTimer != e.fireTimer || k.roundsReady != e.roundsReady || k.count != e.count ||
               k.reserveValue != e.reserveValue || k.reservedCount != e.reservedCount;
    };
    std::size_t n = 0;
    for (const WeaponEntry& e : weapons) {
        const RecordedEntry* k = recorded(e.id);
        if (!k || differs(e, *k)) ++n;
    }
    if (!w.count16(n, "changed mount entries")) return;
    std::vector<RecordedEntry> now;
    for (const WeaponEntry& e : weapons) {
        RecordedEntry* k = recorded(e.id);
        RecordedEntry next{e.id, e.fireTimer, e.roundsReady, e.count, e.reserveValue, e.reservedCount};
        if (!k) {
            w.u8('N');
            e.Write(w);
        } else if (differs(e, *k)) {
            w.u8('C');
            w.u16(e.id);
            // This tracker only supplies the bit map for one entry; the value pairs must follow in
            // bit order, as PlaybackContents reads them.
            MemberChangeTracker bits;
            bits.Reset(kEntryMembers);
            if (k->fireTimer != e.fireTimer) bits.MarkChanged(kReplay, 0);
            if (k->roundsReady != e.roundsReady) bits.MarkChanged(kReplay, 1);
            if (k->count != e.count) bits.MarkChanged(kReplay, 2);
            if (k->reserveValue != e.reserveValue) bits.MarkChanged(kReplay, 3);
            if (k->reservedCount != e.reservedCount) bits.MarkChanged(kReplay, 4);
            bits.WriteChangedBits(w, kReplay);
            if (bits.IsMemberChanged(kReplay, 0)) Pair(w, e.fireTimer, k->fireTimer);
            if (bits.IsMemberChanged(kReplay, 1)) Pair(w, e.roundsReady, k->roundsReady);
            if (bits.IsMemberChanged(kReplay, 2)) Pair(w, e.count, k->count);
            if (bits.IsMemberChanged(kReplay, 3)) Pair(w, e.reserveValue, k->reserveValue);
            if (bits.IsMemberChanged(kReplay, 4)) Pair(w, e.reservedCount, k->reservedCount);
        }
        now.push_back(next);
    }
    // Replaced only after the loop, because k points into the old list. The new one follows the
    // order of weapons, as Differs compares by position.
    old = std::move(now);
}

bool Mount::PlaybackContents(ByteReader& r, bool forward)
{
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, kEntryChangeMinBytes, "changed mount entries")) return false;
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint8_t kind = r.u8();
        if (!r.ok()) return false;
        if (kind == 'N') {
            WeaponEntry e;
            AnnexFormat format;
            format.loading = false;
            // The entry is read in full even when going backward, where only its id is used, so
            // that the reader stands at the next record.
            e.Read(r, format);
            if (!r.ok()) return false;
            // Forward the entry arrives; backward it was never there.
            auto at = std::find_if(weapons.begin(), weapons.end(), [&e](const WeaponEntry& x) { return x.id == e.id; });
            if (forward && at == weapons.end()) weapons.push_back(e);
            else if (!forward && at != weapons.end()) weapons.erase(at);
        } else if (kind == 'C') {
            const std::uint16_t id = r.u16();
            MemberChangeTracker bits;
            bits.Reset(kEntryMembers);
            if (!r.ok() || !bits.ReadChangedBits(r)) return false;
            WeaponEntry* e = FindWeapon(id);
            if (!e) {
                r.Fail("mount " + std::to_string(GetId()) + ": change record of a missing weapon entry " + std::to_string(id));
                return false;
            }
            if (bits.IsReceived(0)) ReadPair(r, forward, e->fireTimer);
            if (bits.IsReceived(1)) ReadPair(r, forward, e->roundsReady);
            if (bits.IsReceived(2)) ReadPair(r, forward, e->count);
            if (bits.IsReceived(3)) ReadPair(r, forward, e->reserveValue);
            if (bits.IsReceived(4)) ReadPair(r, forward, e->reservedCount);
        } else {
            r.Fail("mount " + std::to_string(GetId()) + ": unknown entry change kind " + std::to_string(kind));
            return false;
        }
    }
    return r.ok();
}

// Bits first, then the members in ascending number, which is the order Playback reads. Pair renews
// the snapshot as it writes, and the replay marks are cleared at the end.
void Mount::Record(ByteWriter& w)
{
    NoteChanges();
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [this](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    Recorded& r = m_recorded;
    if (changed(kState)) Pair(w, state, r.state);
    if (changed(kContents)) RecordContents(w);
    if (changed(kTimer)) Pair(w, timer, r.timer);
    if (changed(kReadyShots)) Pair(w, readyShots, r.readyShots);
    if (changed(kDirectors)) sensors.Record(w);
    if (changed(kFreeCapacity)) Pair(w, freeCapacity, r.freeCapacity);
    if (changed(kQueued)) Pair(w, Queued(), r.queued);
    if (changed(kInTransfer)) Pair(w, inTransfer, r.inTransfer);
    m_tracker.Clear(kReplay);
}

int Mount::Playback(ByteReader& r, bool forward)
{
    if (m_tracker.WordCount() < kMembers) m_tracker.Reset(kMembers);
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [this](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(kState)) ReadPair(r, forward, state);
    if (received(kContents) && !PlaybackContents(r, forward)) return 0;
    if (received(kTimer)) ReadPair(r, forward, timer);
    if (received(kReadyShots)) ReadPair(r, forward, readyShots);
    if (received(kDirectors)) {
        if (!sensors.Playback(r, forward)) return 0;
        for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->owner = owner;
    }
    if (received(kFreeCapacity)) ReadPair(r, forward, freeCapacity);
    if (received(kQueued)) {
        std::uint16_t queued = Queued();
        ReadPair(r, forward, queued);
        allocated = queued;
    }
    if (received(kInTransfer)) ReadPair(r, forward, inTransfer);
    m_tracker.Clear(kReplay);
    TakeRecorded();
    return 0;
}

// ---- per-client change write ----

template <class Io>
void ClientMountMembers(Io& io, Mount& m)
{
    // The same list serves writing and reading, with Io as ClientDeltaWriter or ClientDeltaReader,
    // so the two cannot drift apart. The numbers match kState to kInTransfer.
    io.Value(0, m.state);
    io.Part(
        1,
        [&](ByteWriter& out, std::uint32_t) {
            // The entries are plain values, not a tracked list: they go whole.
            if (!out.count16(m.weapons.size(), "mount entries")) return;
            for (const Mount::WeaponEntry& e : m.weapons) e.Write(out);
        },
        [&](ByteReader& r) {
            const std::uint16_t n = r.u16();
            if (!r.CheckCount(n, 2, "mount entries")) return;
            std::vector<Mount::WeaponEntry> read(n);
            AnnexFormat format;
            format.loading = false;
            for (Mount::WeaponEntry& e : read) e.Read(r, format);
            if (r.ok()) m.weapons = std::move(read);
        });
    io.Value(2, m.timer);
    io.Value(3, m.readyShots);
    io.List(4, m.sensors);
    io.Value(5, m.freeCapacity);
    // The count travels in 16 bits, so 70000 is sent as 65535.
    io.Part(
        6, [&](ByteWriter& out, std::uint32_t) { out.u16(static_cast<std::uint16_t>(std::min<std::uint32_t>(m.allocated, 0xFFFF))); },
        [&](ByteReader& r) {
            const std::uint16_t queued = r.u16();
            if (r.ok()) m.allocated = queued;
        });
    io.Value(7, m.inTransfer);
}

void Mount::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // Differences must be marked before the bit map is written; the snapshot is renewed last, so
    // the next call sends only what changed since.
    NoteClientChanges(mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMountMembers(io, *this);
    io.Clear();
    // A write for no channel of ours (a replica image) sends nothing to the clients.
    if (mask & m_trackMask) TakeValues(m_clientSent);
}

void Mount::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMountMembers(io, *this);
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->owner = owner;
}

// Director allocation: a sensor with director channels guides or illuminates for weapons, on at
// most maxTracks targets at once, with per-channel reservations of time windows.
#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Sensor.h"
#include "sensors/SensorServices.h"

namespace {
/// Game seconds per simulation step: the grace period of an ended window.
std::uint32_t ExecutionUnit() { return 15; }

/// The sensor made Active for the moment, its state restored afterwards (no change is recorded).
bool WouldDetect(Sensor& s, DetectionAttempt& a)
{
    // AllocateDirector and CanAllocateDirector also accept a standby sensor, so the attempt is
    // made as if it were active and the old state put back before they go on.
    const std::uint32_t saved = s.state;
    s.state.SetRaw(sensor::kActive);
    const bool seen = s.AttemptDetection(a) != nullptr;
    s.state.SetRaw(saved);
    return seen;
}
}  // namespace

// Busy means that a window with another id overlaps w. An overlapping window with w's own id does
// not block; it is handed back through match so that the caller can extend it. Match is meaningful
// only when the answer is false, since the walk stops at the first conflict.
bool Sensor::ChannelBusy(DirectorChannel& ch, const DirectorAllocationTimer& w, bool discard, DirectorAllocationTimer** match)
{
    const std::uint32_t now = SensorGameTime();
    const std::uint32_t unit = ExecutionUnit();
    DirectorAllocationTimer* t = ch.First();
    while (t) {
        // Fetched before the erase, which takes t out of the list.
        DirectorAllocationTimer* next = IDListOf<DirectorAllocationTimer>::Next(t);
        // The first test keeps the unsigned subtraction from wrapping early in the game. At time
        // 1000 a window that ended at 984 is dropped and one that ended at 985 stays.
        if (discard && now >= unit && t->end < now - unit) {
            ch.Erase(t);
        } else if (t->Overlaps(w)) {
            if (t->GetId() == w.GetId()) {
                if (match) *match = t;
            } else {
                return true;
            }
        }
        t = next;
    }
    return false;
}

// Takes the first channel free for the window, then decides whether the target may be served.
// Without commit no window or weapon count is added, though expired windows are still discarded.
bool Sensor::AllocateDirector(DetectionAttempt& a, bool commit, const DirectorAllocationTimer& w, std::uint16_t weapons)
{
    if (state != sensor::kActive && state != sensor::kStandby) return false;
    DirectorChannel* chosen = nullptr;
    DirectorAllocationTimer* match = nullptr;
    for (auto& ch : channels) {
        const bool hadTimers = ch->First() != nullptr;
        // Fresh for each channel, so a match found in a busy channel is not carried to the next.
        DirectorAllocationTimer* found = nullptr;
        const bool busy = ChannelBusy(*ch, w, true, &found);
        // Emptied by the discards: one target fewer in use (may drift from `directing`).
        if (hadTimers && !ch->First() && directorsInUse > 0) directorsInUse = static_cast<std::uint16_t>(directorsInUse - 1);
        if (!busy) {
            chosen = ch.get();
            match = found;
            break;
        }
    }
    if (!chosen) return false;
    if (static_cast<std::int16_t>(directorsInUse.Get()) < 0) directorsInUse = 0;
    const std::uint16_t target = a.Target().GetId();
    // A committed window that starts later is only reserved: its timer is stored, but no weapons
    // are counted and maxTracks is not applied yet.
    const bool nowCommit = commit && SensorGameTime() >= w.start;
    bool answer = false;
    // A target already being directed needs no new detection and no further track.
    if (IDNumRec* entry = directing.Find(target)) {
        if (nowCommit && weapons > 0) entry->number = static_cast<std::uint16_t>(entry->number + weapons);
        answer = true;
    } else if (nowCommit && directorsInUse >= maxTracks) {
        answer = false;
    } else if (WouldDetect(*this, a)) {
        if (nowCommit && weapons > 0) {
            directing.Insert(std::make_unique<IDNumRec>(weapons, target));
            directorsInUse = static_cast<std::uint16_t>(directorsInUse + 1);
            SetState(sensor::kActive);
        }
        answer = true;
    }
    if (commit && answer) {
        // Stretches the existing window to cover both: 100-160 joined with 150-200 becomes
        // 100-200.
        if (match) {
            if (w.start < match->start) match->start = w.start;
            if (w.end > match->end) match->end = w.end;
        } else {
            chosen->Insert(std::make_unique<DirectorAllocationTimer>(w.GetId(), w.start, w.end));
        }
    }
    return answer;
}

// Asks without changing timers or counts. It does not consult maxTracks, so a yes does not
// guarantee that a commit will succeed.
bool Sensor::CanAllocateDirector(DetectionAttempt& a, const DirectorAllocationTimer& w)
{
    if (state != sensor::kActive && state != sensor::kStandby) return false;
    for (auto& ch : channels) {
        if (ChannelBusy(*ch, w, false, nullptr)) continue;
        if (directing.Find(a.Target().GetId())) return true;
        return WouldDetect(*this, a);
    }
    return false;
}

// Gives back one weapon; the target's entry and its track go when the count reaches 0.
void Sensor::ReleaseDirectorCount(std::uint16_t target)
{
    IDNumRec* entry = directing.Find(target);
    if (!entry) return;
    entry->number = static_cast<std::uint16_t>(entry->number - 1);
    if (entry->number != 0) return;
    directing.Erase(entry);
    if (directorsInUse > 0) directorsInUse = static_cast<std::uint16_t>(directorsInUse - 1);
}

void Sensor::ReleaseDirector(std::uint16_t target)
{
    IDNumRec* entry = directing.Find(target);
    if (!entry) return;
    // Read before the release, which may erase the entry.
    const bool last = entry->number <= 1;
    ReleaseDirectorCount(target);
    if (!last) return;
    // Falls back to standby only when no track is in use and there is no search signal.
    if (directorsInUse == 0 && searchSignal == 0 && state == sensor::kActive) SetState(sensor::kStandby);
    const std::uint32_t now = SensorGameTime();
    for (auto& ch : channels) {
        DirectorAllocationTimer* t = ch->First();
        while (t) {
            DirectorAllocationTimer* next = IDListOf<DirectorAllocationTimer>::Next(t);
            // Removes windows already begun that belong to this target or are about to end: at
            // time 1000 another target's window ending at 1014 goes, one ending at 1015 stays.
            // Windows must carry the target's id to be found here; future ones are kept.
            if (t->start <= now && (t->GetId() == target || t->end < now + ExecutionUnit())) ch->Erase(t);
            t = next;
        }
    }
}

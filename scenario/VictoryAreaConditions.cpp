// The area kinds of the victory conditions: on-station (be there in time) and deny (keep them out).
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint32_t kAreaSideZeroText = 8061290;

// S leads to counting the unit and perhaps to Succeed, X to the failure tests at the end of the
// on-station EvaluateUnit.
enum class Outcome { None, S, X };

PlaceVictoryThing* AsPlace(SomeThing* t) { return dynamic_cast<PlaceVictoryThing*>(t); }

/// A unit moved since its map point was worked out gets it again, as the map would draw it.
void RefreshProjection(Unit& unit)
{
    if (unit.mapPointStale) unit.UpdateProjection();
}
}  // namespace

// ---- records ----

bool VictoryConditionArea::Write(ByteWriter& w)
{
    // The order here is the record layout: shared part, both lists, two times, three flags, box.
    // Read must follow any change made to it.
    if (!WriteConcrete(w) || !first.Write(w) || !second.Write(w)) return false;
    w.u32(startTime);
    w.u32(deltaTime);
    w.u8(absolute);
    w.u8(failed);
    w.u8(done);
    area.Write(w);
    return w.ok();
}

bool VictoryConditionArea::Read(ByteReader& r)
{
    if (!ReadConcrete(r) || !first.Read(r) || !second.Read(r)) return false;
    // Times, flags and box wait in locals until the reader is known to be good, so a record cut
    // short here leaves those members as they were.
    const std::uint32_t t = r.u32(), d = r.u32();
    const std::uint8_t a = r.u8(), f = r.u8(), dn = r.u8();
    Q7Rect box;
    if (!box.Read(r) || !r.ok()) return false;
    startTime.SetRaw(t);
    deltaTime.SetRaw(d);
    absolute.SetRaw(a);
    failed.SetRaw(f);
    done.SetRaw(dn);
    area = box;
    return true;
}

bool VictoryConditionArea::ReadLegacy(ByteReader& r)
{
    const std::uint8_t s = r.u8();
    Q7Rect box;
    box.Read(r);
    const std::uint32_t t = r.u32(), d = r.u32();
    // Old records hold a third 32-bit value that no member takes. It must still be consumed, or
    // the fields after it would be read four bytes early.
    r.u32();
    const std::uint16_t n = r.u16();
    r.u8();  // hostile: chose the kind
    const std::uint8_t a = r.u8(), f = r.u8(), dn = r.u8();
    const bool tracking = victory::ReadVersion() >= FormatVersion(2, 1, 13, 0);
    if (!tracking) r.u8();
    if (!r.ok() || !subjects.ReadLegacy(r) || !counted.ReadLegacy(r)) return false;
    if (tracking && (!first.ReadLegacy(r) || !second.ReadLegacy(r))) return false;
    state.SetRaw(s);
    area = box;
    startTime.SetRaw(t);
    deltaTime.SetRaw(d);
    number.SetRaw(n);
    absolute.SetRaw(a);
    failed.SetRaw(f);
    done.SetRaw(dn);
    return true;
}

bool VictoryConditionDeny::Read(ByteReader& r)
{
    if (!VictoryConditionArea::Read(r)) return false;
    // A deny condition is met for as long as it has not failed, so the state just read is
    // replaced: failed 0 gives 1, anything else gives 0.
    state.SetRaw(failed == 0 ? 1 : 0);
    return true;
}

bool VictoryConditionDeny::ReadLegacy(ByteReader& r)
{
    if (!VictoryConditionArea::ReadLegacy(r)) return false;
    state.SetRaw(failed == 0 ? 1 : 0);
    return true;
}

void VictoryConditionArea::RefreshNames(std::uint16_t unitId)
{
    VictoryConditionConcrete::RefreshNames(unitId);
    first.RefreshNames(unitId);
    second.RefreshNames(unitId);
}

void VictoryConditionArea::BindMembers(TrackSet mask)
{
    // The shared part binds subjects and counted. The times, the absolute flag and the box are not
    // bound, so client updates and replay do not carry changes to them.
    VictoryConditionConcrete::BindMembers(mask);
    first.Tracker().SetParent(&m_tracker, mask, kFirst);
    first.ResetTracking(mask);
    second.Tracker().SetParent(&m_tracker, mask, kSecond);
    second.ResetTracking(mask);
    failed.Bind(&m_tracker, mask, kFailed);
    done.Bind(&m_tracker, mask, kDone);
}

void VictoryConditionArea::ReadClientMembers(ClientDeltaReader& d)
{
    VictoryConditionConcrete::ReadClientMembers(d);
    if (d.Has(kFirst)) first.ReadClientChanges(d.In());
    if (d.Has(kSecond)) second.ReadClientChanges(d.In());
    d.Value(kFailed, failed);
    d.Value(kDone, done);
}

void VictoryConditionArea::WriteClientMembers(ClientDeltaWriter& d)
{
    VictoryConditionConcrete::WriteClientMembers(d);
    d.Part(kFirst, [this](ByteWriter& w, TrackSet mask) { first.WriteClientChanges(w, mask); });
    d.Part(kSecond, [this](ByteWriter& w, TrackSet mask) { second.WriteClientChanges(w, mask); });
    d.Value(kFailed, failed);
    d.Value(kDone, done);
}

bool VictoryConditionArea::RecordMembers(ByteWriter& w)
{
    VictoryConditionConcrete::RecordMembers(w);
    if (m_tracker.IsMemberChanged(kReplay, kFirst)) first.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kSecond)) second.Record(w);
    if (m_tracker.IsMemberChanged(kReplay, kFailed)) failed.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kDone)) done.WriteChange(w);
    return w.ok();
}

bool VictoryConditionArea::PlaybackMembers(ByteReader& r, bool forward)
{
    if (!VictoryConditionConcrete::PlaybackMembers(r, forward)) return false;
    // A list's Playback reports success as 0. A failure ends the read at once, since the following
    // members could no longer be found in the stream.
    if (m_tracker.IsReceived(kFirst) && first.Playback(r, forward) != 0) return false;
    if (m_tracker.IsReceived(kSecond) && second.Playback(r, forward) != 0) return false;
    if (m_tracker.IsReceived(kFailed)) failed.ReadChange(r, forward);
    if (m_tracker.IsReceived(kDone)) done.ReadChange(r, forward);
    return r.ok();
}

// ---- evaluation ----

bool VictoryConditionArea::Inside(Unit& unit) const { return area.Contains(unit.location); }

std::uint32_t VictoryConditionArea::Now() const
{
    Session* s = CurrentSession();
    return s && s->arena ? s->arena->GameTime() : 0;
}

void VictoryConditionArea::Succeed()
{
    // done makes later EvaluateUnit calls return early, so the result is final, also for the units
    // left in the same sweep. failed works the same way.
    done = 1;
    state = 1;
}

void VictoryConditionArea::Fail()
{
    failed = 1;
    state = 0;
}

// Counts the unit unless it is already listed, then tells whether number is reached. Pruning can
// shorten the list, so the total is tested again: with number 3 and three entries, one of them
// pruned, the answer is false.
bool VictoryConditionArea::CountReachesN(Unit& unit)
{
    Count(unit);
    if (counted.Count() < number) return false;
    counted.PruneUnmatched();
    return counted.Count() >= number;
}

void VictoryConditionArea::Evaluate(Unit* unit, std::uint16_t side)
{
    if (side == 0) {
        ReportNonfatalError(victory::Text(kAreaSideZeroText));
        return;
    }
    // A call for a single unit does nothing here. The work is done in the call with a null unit,
    // which goes through the arena's units and skips those of side 0.
    if (unit) return;
    Session* s = CurrentSession();
    if (!s || !s->arena) return;
    for (Unit* u = s->arena->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->sideId != 0) EvaluateUnit(*u, side);
}

// first holds units seen inside on an earlier pass, so held tells whether this one was already
// there. Its place now, together with absolute and whether there is a duration, picks one of the
// cases below, and the outcome is acted on at the end.
void VictoryConditionOnStation::EvaluateUnit(Unit& unit, std::uint16_t side)
{
    SideManager* sides = VictorySides();
    if (!sides) {
        ReportNonfatalError("gam2side.cpp::AreFriendly: SideMan is NULL");
        return;
    }
    if (!sides->AreFriendly(side, unit.sideId) || failed || done) return;
    const bool held = first.AnyMatches(unit);
    RefreshProjection(unit);
    const bool inside = Inside(unit);
    // A counted unit that is still inside needs no more tracking. One that has left is taken off
    // counted and goes through the tests again.
    if (IsCounted(unit)) {
        first.RemoveFirstMatch(unit);
        if (inside) return;
        counted.RemoveFirstMatch(unit);
    }
    if (!subjects.AnyMatches(unit)) return;

    // A new record belongs to fresh until first takes it over. If the unit is outside, the record
    // is thrown away instead.
    std::unique_ptr<PlaceVictoryThing> fresh;
    PlaceVictoryThing* rec = AsPlace(first.FindMatch(unit));
    if (!rec) {
        fresh = std::make_unique<PlaceVictoryThing>(unit.GetId(), unit.name);
        rec = fresh.get();
    }
    const std::uint32_t now = Now(), T = startTime, D = deltaTime;
    const bool F = absolute != 0;
    auto elapsed = [&] {
        rec->timeInArea = now - rec->entryTime;
        return static_cast<std::uint32_t>(rec->timeInArea);
    };
    const Outcome wins = held ? Outcome::S : Outcome::X;
    Outcome o = Outcome::None;
    if (inside) {
        if (F && D != 0) {
            if (T <= now && elapsed() > D) o = wins;
        } else if (F) {
            if (T < now) o = wins;
            else if (T == now) o = Outcome::S;
        } else if (D != 0) {
            // Entry time 0 means the stay is not timed yet. With deltaTime 600, a unit first seen
            // inside at 1200 is stamped 1200 and put in first; at 1800 elapsed is 600 and held is
            // true, so the outcome is S.
            if (rec->entryTime == 0) {
                rec->entryTime = now;
            } else if (elapsed() >= D) {
                if (held) {
                    o = Outcome::S;
                } else {
                    rec->timeInArea = 0;
                    rec->entryTime = 0;
                }
            }
        } else if (T < now) {
            o = Outcome::S;
        }
        if (fresh) first.Add(std::move(fresh));
    } else {
        if (F && D != 0) {
            if (T <= now && elapsed() >= D) o = wins;
        } else if (F) {
            if (T == now) o = Outcome::X;
            else if (T > now) o = wins;
        } else if (D != 0) {
            // Covers a stay that reached its full length between two passes: stamped at 1200 with
            // deltaTime 600 and seen outside at 1810, the unit has 610 seconds and still scores.
            // Seen outside at 1500 it would not, and its record is dropped below, so the next
            // visit starts from nothing.
            if (rec->entryTime != 0 && elapsed() >= D) {
                if (held) o = Outcome::S;
                else rec->entryTime = 0;
            }
        } else if (T < now) {
            if (held) o = Outcome::S;
        } else if (T == now) {
            o = Outcome::X;
        }
        first.RemoveFirstMatch(unit);
        fresh.reset();
    }
    rec = nullptr;  // may be gone

    if (o == Outcome::S) {
        if (CountReachesN(unit)) Succeed();
    } else if (o == Outcome::X) {
        // Only absolute conditions can fail here: with a duration, a relative one gets no record
        // to test, and without a duration the test asks for absolute itself. The record is looked
        // up again because the earlier one may have been freed.
        if (D != 0) {
            PlaceVictoryThing* kept = F ? AsPlace(first.FindMatch(unit)) : nullptr;
            if (kept && now - kept->entryTime >= D) Fail();
        } else if (now >= T && F) {
            Fail();
        }
    }
}

// Works in three steps: file the unit under inside or outside, set s and x from its place and the
// clock, then either try to succeed or count an intruder. One unit's s can end the condition as
// met, while failure takes number counted units.
void VictoryConditionDeny::EvaluateUnit(Unit& unit, std::uint16_t side)
{
    SideManager* sides = VictorySides();
    if (!sides) {
        ReportNonfatalError("gam2side.cpp::AreHostile: SideMan is NULL");
        return;
    }
    if (!sides->AreHostile(side, unit.sideId) || failed || done) return;
    const bool held = first.AnyMatches(unit);  // last seen outside
    RefreshProjection(unit);
    const bool inside = Inside(unit);
    // A counted intruder that is still inside is dropped from both lists and left alone. Once it
    // is out, it stops counting towards failure and is filed afresh.
    if (IsCounted(unit)) {
        second.RemoveFirstMatch(unit);
        first.RemoveFirstMatch(unit);
        if (inside) return;
        counted.RemoveFirstMatch(unit);
    }
    if (!subjects.AnyMatches(unit)) return;

    // Placement: the record moves to the list of where the unit is now, times reset when it moves.
    ThingManager& here = inside ? second : first;
    ThingManager& there = inside ? first : second;
    PlaceVictoryThing* rec = AsPlace(here.FindMatch(unit));
    if (!rec) {
        std::unique_ptr<SomeThing> moved;
        if (SomeThing* t = there.FindMatch(unit)) {
            moved = there.Release(t);
        } else {
            moved = std::make_unique<PlaceVictoryThing>(unit.GetId(), unit.name);
        }
        auto* p = AsPlace(moved.get());
        p->timeInArea = 0;
        p->entryTime = 0;
        here.Add(std::move(moved));
        // Ownership has passed to the list, so the record is fetched from there.
        rec = AsPlace(here.FindMatch(unit));
        if (!rec) return;
    }

    const std::uint32_t now = Now(), T = startTime, D = deltaTime;
    const bool F = absolute != 0;
    auto elapsed = [&] {
        rec->timeInArea = now - rec->entryTime;
        return static_cast<std::uint32_t>(rec->timeInArea);
    };
    auto reset = [&] {
        rec->timeInArea = 0;
        rec->entryTime = 0;
    };
    bool s = false, x = false;
    if (inside) {
        if (F && D != 0) {
            if (T >= now) {
                if (rec->timeInArea == now) x = true;
            } else {
                const std::uint32_t e = elapsed();
                if (e <= D) x = true;
                else if (held) s = true;
                else x = true;
            }
        } else if (F) {
            if (rec->timeInArea >= now) {
                if (rec->timeInArea == now) x = true;
            } else if (held) {
                s = true;
            } else {
                x = true;
            }
        } else if (D != 0) {
            if (rec->timeInArea == 0) {
                reset();
            } else {
                rec->timeInArea = now - rec->timeInArea;
                if (rec->timeInArea >= D && held) s = true;
                else reset();
            }
        } else if (T <= now) {
            x = true;
        }
    }

    // These tests run for units inside and outside alike. Where they fix the next step, x is no
    // longer looked at; setting s alone leaves the choice open.
    enum class Next { End, CheckS, ActX } next = Next::End;
    if (F && D != 0) {
        if (T < now && elapsed() >= D) {
            if (held) s = true;
            else next = Next::ActX;
        }
    } else if (F) {
        if (T == now) {
            s = true;
        } else if (T < now) {
            // With start time 0, game time 60 is exempt from this test, so a unit that was not on
            // the outside list before is not sent to ActX from here.
            if (held) s = true;
            else if (!(T == 0 && now == 60)) next = Next::ActX;
        }
    } else if (D != 0) {
        // The clock starts when a record has no entry time. With deltaTime 600 and number 1, a
        // unit first seen outside at 60 is stamped 60; at 660 elapsed is 600 and held is true, so
        // s is set and, with nobody counted, the condition succeeds.
        if (rec->entryTime == 0) {
            rec->entryTime = now;
        } else if (elapsed() >= D) {
            if (held) s = true;
            else reset();
        }
    } else {
        if (T == now) {
            s = true;
        } else if (T < now) {
            if (held) s = true;
            else if (!(rec->entryTime == 0 && now == 60)) next = Next::CheckS;
        }
    }
    // x goes before s when both are set, so the intruder is counted rather than success declared.
    if (next == Next::End) next = x ? Next::ActX : Next::CheckS;

    if (next == Next::CheckS) {
        // With number 2, a single counted intruder does not prevent success.
        if (s && counted.Count() < number) Succeed();
    } else if (CountReachesN(unit)) {
        Fail();
    }
}

// ---- report text ----

void victory::FormatGameDuration(std::uint32_t seconds, std::ostream& out)
{
    // 93784 seconds give 1 day, 2 hours, 3 minutes and 4 seconds. Hours and minutes are printed
    // even as 0 once a larger unit has been, 0 seconds are left out, and a duration of 0 prints
    // just the closing text.
    const std::uint32_t days = seconds / 86400, hours = (seconds % 86400) / 3600, minutes = (seconds % 3600) / 60,
                        rest = seconds % 60;
    if (days) out << days << Text(8061307) << (days > 1 ? Text(8061311) : std::string()) << Text(8061312);
    if (hours || days) out << hours << Text(8061308) << (hours != 1 ? Text(8061311) : std::string()) << Text(8061312);
    if (hours || days || minutes) out << minutes << Text(8061309) << (minutes != 1 ? Text(8061311) : std::string());
    if (rest) out << Text(8061312) << rest << Text(8061310) << (rest != 1 ? Text(8061311) : std::string());
    out << Text(8061313) << "\n";
}

void VictoryConditionOnStation::Describe(std::ostream& out, const std::string& prefix) const
{
    DescribeBase(out, prefix);
    if (number < 2) out << prefix << victory::Stripped(8061303);
    else out << prefix << victory::Stripped(8061301) << number.Get() << victory::Text(8061302);
    out << "\n";
    if (!absolute) out << prefix << victory::Stripped(8061297) << "\n";
    // A start time of 0 gets no line, and neither does a duration of 0 below.
    if (startTime) {
        out << prefix << victory::Stripped(8061298);
        victory::FormatGameDuration(startTime, out);
    }
    if (deltaTime) {
        out << prefix << victory::Stripped(8061304);
        victory::FormatGameDuration(deltaTime, out);
    }
    out << prefix << victory::Stripped(8061305) << "\n";
    subjects.Print(out, prefix + "    ");
}

void VictoryConditionDeny::Describe(std::ostream& out, const std::string& prefix) const
{
    DescribeBase(out, prefix);
    if (number < 2) out << prefix << victory::Stripped(8061296);
    else out << prefix << victory::Stripped(8061295) << number.Get() << victory::Text(8061302);
    out << "\n";
    if (!absolute) out << prefix << victory::Stripped(8061297) << "\n";
    if (startTime) {
        out << prefix << victory::Stripped(8061298);
        victory::FormatGameDuration(startTime, out);
    }
    if (deltaTime) {
        out << victory::Text(8061304);
        victory::FormatGameDuration(deltaTime, out);
    }
    out << victory::Text(8061300) << "\n";
    subjects.Print(out, prefix);
}

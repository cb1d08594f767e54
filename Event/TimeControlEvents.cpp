/*
 * Carries out and serializes the clock events: a repeating alarm, a change of time compression,
 * the end of the scenario, and two records that are only read and written back. An alarm
 * reschedules itself by moving its own time on and returning true; the others return false and are
 * done after one run. Each Write leads with the type byte, which the matching Read does not
 * consume.
 */
#include "Event/TimeControlEvents.h"

#include <algorithm>
#include <cstdint>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEventManager.h"
#include "MPLR/GameEventSender.h"
#include "gameui/Game2UI.h"

AlarmEvent* AlarmEvent::MakeDefault()
{
    auto* a = new AlarmEvent;
    a->enabled = 1;
    a->interval_s = kDefaultInterval_s;
    a->kind = kWeatherUpdate;
    a->time = kDefaultInterval_s;
    return a;
}

bool AlarmEvent::HandleEvent()
{
    // A disabled alarm returns false and leaves its time alone, so it does not recur.
    if (!enabled) return false;
    // Only kind 1 has an action; an alarm of another kind read from a file just keeps time.
    if (kind == kWeatherUpdate) {
        if (Session* s = CurrentSession()) s->weather.updateDue = 1;
    }
    time = NextRecurrence(time, interval_s);
    return true;
}

void AlarmEvent::Read(ByteReader& r, const FormatVersion&)
{
    enabled = r.u8();
    interval_s = r.u16();
    kind = r.u16();
    time = r.u32();
}

void AlarmEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u8(enabled);
    w.u16(interval_s);
    w.u16(kind);
    w.u32(time);
}

bool SetTimeCompressionEvent::HandleEvent()
{
    if (Arena* world = CurrentWorld()) world->SetTimeCompression(compression);
    ScreenChanged();  // the time display and the compression controls show the new value
    return false;
}

void SetTimeCompressionEvent::Read(ByteReader& r, const FormatVersion&)
{
    compression = r.u16();
    time = r.u32();
}

void SetTimeCompressionEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(compression);
    w.u32(time);
}

bool TimesUpEvent::HandleEvent()
{
    // A hosted game ends for its players, who each see their results; the server shows none.
    if (SendGameOverToClients()) return false;
    ShowScenarioResults(0);
    return false;
}

void TimesUpEvent::Read(ByteReader& r, const FormatVersion&) { time = r.u32(); }

void TimesUpEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
}

void StartResumeEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    first = r.u32();
    second = r.u32();
}

void StartResumeEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(first);
    w.u32(second);
}

void StopFreezeEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    value = r.u32();
}

void StopFreezeEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(value);
}

void RemoveAlarmEvents()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    GameEventManager& queue = world->Events();
    ThreadSafe guard(queue.QueueLock());
    // The search restarts from the front each time because the event just found is deleted and
    // cannot serve as a starting point.
    while (GameEvent* e = queue.FindNext(nullptr, Code(EventType::Alarm))) {
        queue.Remove(e, true);
        delete e;
    }
}

std::uint32_t NextRecurrence(std::uint32_t due, std::uint32_t interval_s)
{
    // An interval of 0 counts as 1, otherwise the event would stay due at the same second.
    const std::uint64_t step = std::max<std::uint32_t>(interval_s, 1);
    // The sum is 64-bit so that a due time near the top of the 32-bit range cannot wrap round to a
    // small one.
    std::uint64_t next = std::uint64_t{due} + step;
    // With due 900, interval 900 and a world time of 5000, 1800 is already past, so the result is
    // 5900.
    if (const Arena* world = CurrentWorld(); world && next <= world->GameTime()) next = std::uint64_t{world->GameTime()} + step;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
}

void ScheduleAlarmEvent() { ScheduleEvent(AlarmEvent::MakeDefault()); }

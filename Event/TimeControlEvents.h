#pragma once
// The five events that act on the clock or the course of the game rather than on a unit. They are
// small and share one pair of files; none has a unit, a clone or a text.
#include <cstdint>

#include "Event/GameEvent.h"

/// Periodic alarm (70): while enabled, runs its kind's action and moves itself on by the interval.
/// Kind 1 sets the session's weather-update flag.
class AlarmEvent : public GameEvent {
public:
    static constexpr std::uint16_t kWeatherUpdate = 1;
    static constexpr std::uint16_t kDefaultInterval_s = 900;

    AlarmEvent() = default;
    /// The default alarm: enabled, every 900 s, weather update, first due at 900.
    static AlarmEvent* MakeDefault();

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::Alarm); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    bool Enabled() const { return enabled != 0; }
    std::uint16_t Interval_s() const { return interval_s; }
    std::uint16_t Kind() const { return kind; }

private:
    Datatype<std::uint8_t> enabled;
    Datatype<std::uint16_t> interval_s;
    Datatype<std::uint16_t> kind;
};

/// Applies a new time compression to the world (3): the only way the dial reaches the tick.
class SetTimeCompressionEvent : public GameEvent {
public:
    SetTimeCompressionEvent() = default;
    explicit SetTimeCompressionEvent(std::uint16_t c) : compression(c) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::SetTimeCompression); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::uint16_t Compression() const { return compression; }

private:
    Datatype<std::uint16_t> compression;
};

/// The scenario's time is up (73): shows the results, which ends the session.
class TimesUpEvent : public GameEvent {
public:
    TimesUpEvent() = default;
    explicit TimesUpEvent(std::uint32_t t) { time = t; }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::TimesUp); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
};

/// Record of a resume (88); carried unchanged so files holding it stay readable.
class StartResumeEvent : public GameEvent {
public:
    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return Code(EventType::StartResume); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint32_t> first;
    Datatype<std::uint32_t> second;
};

/// Record of a stop (89); carried unchanged.
class StopFreezeEvent : public GameEvent {
public:
    bool HandleEvent() override { return false; }
    std::uint8_t GetType() const override { return Code(EventType::StopFreeze); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

private:
    Datatype<std::uint32_t> value;
};

/// Removes every queued alarm (each with a Remove record); before an Arena record is read.
void RemoveAlarmEvents();
/// Schedules the default alarm with recording on; after every Arena record is read.
void ScheduleAlarmEvent();
/// The next due time of a recurring event due at `due`: one interval on, or one interval after the
/// world's time when that is already past (an event left far behind by a loaded file steps once, not
/// once per missed interval). At least one second on, and never past the end of the time range.
std::uint32_t NextRecurrence(std::uint32_t due, std::uint32_t interval_s);

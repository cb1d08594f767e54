#pragma once
// Base of everything that happens in the world at a moment of game time. An event sits in at most one
// ListOf<GameEvent> at a time (the queue, its intake, a path point's or station's list), which owns it.
// Stream form: the type byte, then the class's own fields (its time among them, little-endian); the
// serial travels only in replay records.
#include <cstddef>
#include <cstdint>

#include "Event/EventTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/FormatVersion.h"
#include "common/LinkedList.h"
#include "common/ListOf.h"

class GameEvent : public LinkedList<GameEvent> {
public:
    GameEvent() = default;
    ~GameEvent() override = default;

    /// Does what the event stands for; true keeps it queued (at its possibly changed time).
    virtual bool HandleEvent() = 0;
    /// Called every time the event is put into the queue, before it is inserted; the classes that
    /// supersede earlier events of their unit remove those here.
    virtual void OnSchedule() {}
    virtual std::uint16_t GetUnitId() const { return 0; }
    virtual void SetUnitId(std::uint16_t) {}
    virtual std::uint8_t GetType() const = 0;
    /// Reads the class's own fields (the type byte is already consumed); a short stream fails `r`.
    /// `fileVersion` is the version of the file or session the bytes come from.
    virtual void Read(ByteReader& r, const FormatVersion& fileVersion) = 0;
    /// Writes the type byte, then the class's own fields.
    virtual void Write(ByteWriter& w) const = 0;
    /// A new event with the same order content; null for classes that cannot be copied.
    virtual GameEvent* Clone() const { return nullptr; }
    /// Short display text for order lists (at most length - 1 characters and a terminator); true when
    /// a text was written.
    virtual bool Describe(char* text, std::uint16_t length) const;
    virtual void SetTime(std::uint32_t t) { time = t; }
    virtual void OnPathPointReached() {}
    /// Editors' clock reset: time -= shift, unless the time is 0 or would go below 0.
    virtual void ResetTime(std::uint32_t shift);

    std::uint32_t GetTime() const { return time; }
    bool IsDue(std::uint32_t now) const { return time.Get() <= now; }
    std::uint32_t GetSerial() const { return serial; }
    void SetSerial(std::uint32_t s) { serial = s; }

protected:
    /// Game second at which the event is due; 0 = as soon as possible.
    Datatype<std::uint32_t> time;
    /// Number under which the event travels in the replay record stream; 0 until first recorded.
    Datatype<std::uint32_t> serial;

private:
    friend class GameEventManager;
    std::uint32_t m_queuedTime = 0;  // the time the queue placed it by (its index key)
    std::uint64_t m_order = 0;       // grows along the queue: orders a unit's events without a walk
    std::uint32_t m_unitSlot = UINT32_MAX;  // place among its unit's queued events; none when not queued
    std::uint16_t m_indexedUnit = 0;        // the unit it is filed under while queued
};

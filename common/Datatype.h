#pragma once
// One change-tracked member value: every assignment that really changes the value marks its word in
// the owning object's tracker. The 32-bit instances are Datatype<std::int32_t> and
// Datatype<std::uint32_t> (the stored forms are 32 bits whatever the host's long is).
#include <cstdint>
#include <type_traits>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/MemberChangeTracker.h"

template <class T>
class Datatype {
    static_assert(std::is_arithmetic_v<T>, "Datatype holds plain numbers");
    // Stored forms have 32-bit integers at most; a host long would change every change pair's size.
    static_assert(!std::is_integral_v<T> || sizeof(T) <= 4, "use std::int32_t / std::uint32_t for 32-bit members");

public:
    using TrackSet = MemberChangeTracker::TrackSet;

    Datatype() = default;
    Datatype(T v) : m_value(v), m_previous(v) {}  // NOLINT: implicit like the plain value it stands for
    /// A copy holds the value only; it is not bound to the source's tracker.
    Datatype(const Datatype& other) : m_value(other.m_value), m_previous(other.m_value) {}
    /// Assignment from another value: Set(other.value); tracker, mask, index and previous stay.
    Datatype& operator=(const Datatype& other)
    {
        Set(other.m_value);
        return *this;
    }
    Datatype& operator=(T v)
    {
        Set(v);
        return *this;
    }

    operator T() const { return m_value; }  // NOLINT: reads like the value
    T Get() const { return m_value; }
    T Previous() const { return m_previous; }

    void Set(T v)
    {
        if (m_tracker && v != m_value) m_tracker->MarkChanged(m_mask, m_index);
        m_value = v;
    }
    /// Stores without marking (full-record reads; the record is not attached while it reads).
    void SetRaw(T v) { m_value = v; }

    /// Attaches the member to its record's tracker as member number index.
    void Bind(MemberChangeTracker* tracker, TrackSet mask, std::uint32_t index)
    {
        m_tracker = tracker;
        m_mask |= mask;
        m_index = index;
        m_previous = m_value;
    }
    MemberChangeTracker* Tracker() const { return m_tracker; }
    TrackSet Mask() const { return m_mask; }
    std::uint32_t Index() const { return m_index; }

    void SetBits(T bits) requires std::is_integral_v<T> { Set(static_cast<T>(m_value | bits)); }
    /// keep is the mask of bits to keep.
    void ClearBits(T keep) requires std::is_integral_v<T> { Set(static_cast<T>(m_value & keep)); }
    void Add(T amount) { Set(static_cast<T>(m_value + amount)); }
    void Subtract(T amount) { Set(static_cast<T>(m_value - amount)); }
    /// Returns the current value and stores value + 1.
    T PostIncrement() requires std::is_integral_v<T>
    {
        const T old = m_value;
        Set(static_cast<T>(m_value + 1));
        return old;
    }

    /// Change pair: value then previous; previous := value.
    void WriteChange(ByteWriter& w)
    {
        w.Put(m_value);
        w.Put(m_previous);
        m_previous = m_value;
    }
    /// Reads a change pair (new, old): forward applies new (previous := old), backward applies old.
    /// Nothing changes when the pair is cut short.
    void ReadChange(ByteReader& r, bool forward)
    {
        const T newValue = r.Get<T>();
        const T oldValue = r.Get<T>();
        if (!r.ok()) return;
        if (forward) {
            Set(newValue);
            m_previous = oldValue;
        } else {
            Set(oldValue);
        }
    }

private:
    T m_value{};
    MemberChangeTracker* m_tracker = nullptr;  // borrowed; null = untracked
    TrackSet m_mask = 0;
    std::uint32_t m_index = 0;
    T m_previous{};
};

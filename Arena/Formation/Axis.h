#pragma once
// One of a group's three threat axes: a bearing with a sector around it that stations are placed
// against. Axis 0 follows the group's course; the others are aimed at threats or track a contact.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"

/// Angle units: a full circle.
constexpr std::int32_t kFullCircle = 88473600;
constexpr std::int32_t kUnitsPerDegree = kFullCircle / 360;

class Axis {
public:
    static constexpr std::uint32_t kMembers = 7;
    static constexpr std::uint8_t kModeFixed = 0, kModeTracking = 1;

    Axis() : halfWidth(30 * kUnitsPerDegree), weight(33) {}

    /// Whether bearing lies within the half-width of the axis bearing along the shorter arc.
    bool InSector(std::int32_t bearing) const;

    /// bearing i32, half-width i32, mode u8, contact u16, weight u16, value u16, fixed u8.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    void SetChangeTracking(MemberChangeTracker* parent, MemberChangeTracker::TrackSet mask, std::uint32_t index);
    bool IsChanged(MemberChangeTracker::TrackSet mask) const { return m_tracker.IsChanged(mask); }
    /// Its own change words (a fuzz target or test marks them directly).
    MemberChangeTracker& Tracker() { return m_tracker; }
    void WriteChanges(ByteWriter& w);
    void PlaybackChanges(ByteReader& r, bool forward);
    /// The clients' delta: its own bitmap, then the marked values in word order; clears the mask.
    void WriteClientChanges(ByteWriter& w, MemberChangeTracker::TrackSet mask);
    void ReadClientChanges(ByteReader& r);
    template <class Io>
    void ClientMembers(Io& io);

    Datatype<std::int32_t> bearing;
    Datatype<std::int32_t> halfWidth;
    Datatype<std::uint8_t> mode;
    Datatype<std::uint16_t> contactId;
    Datatype<std::uint16_t> weight;
    Datatype<std::uint16_t> value;
    Datatype<std::uint8_t> fixed;

private:
    MemberChangeTracker m_tracker;
};

/// Smallest difference of two bearings around the circle, 0..180 degrees in angle units.
std::int32_t CircularBearingDifference(std::int32_t a, std::int32_t b);

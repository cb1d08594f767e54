#pragma once
// The stations of a group's members, one StationRecord per member ordered by unit id, and what the
// group and the formation editor do with them: give a joining member a station, drop a leaving one,
// change a member's station kind, check who is on station, make every member keep its station.
#include <cstdint>
#include <memory>

#include "Arena/Formation/StationRecord.h"
#include "Math/LatLonPoint.h"
#include "common/Datatype.h"
#include "common/MemberChangeTracker.h"

class Unit;

class Formation {
public:
    static constexpr std::uint32_t kMembers = 3;
    /// The owning group (not stored); a formation without one places nothing and is never on station.
    explicit Formation(Unit* group = nullptr) : m_group(group) {}

    /// A station for a present member that has none: from the template, else by its type letter.
    void AddMember(std::uint16_t unitId, const StationRecord* templ);
    /// The air station asks for a relief first; memberCount drops with the record.
    void RemoveMember(std::uint16_t unitId);
    StationRecord* FindStation(std::uint16_t unitId) { return stations.list.Find(unitId); }
    /// A record of the new kind with the old one's values, in the old one's place.
    void ChangeStationKind(std::uint16_t unitId, std::uint16_t kind);
    /// Marks each station 'I' or 'O' against the group's position ('S' kept unless keepProceeding);
    /// true when every member is on station.
    bool CheckAllOnStation(bool keepProceeding);
    void RequestManoeuvres();
    /// A keep-station request for every member, due at once.
    void KeepStations();
    /// Largest outer range and member distance from the group; 0 when empty.
    std::int32_t GetRadius() const;

    // The group's calls.
    /// AddMember, then the joining member keeps its station and gets the station's orders; the
    /// member count grows when a station was made.
    StationRecord* Add(std::uint16_t unitId, const StationRecord* templ, char typeLetter);
    void Remove(std::uint16_t unitId) { RemoveMember(unitId); }
    StationRecord* Find(std::uint16_t unitId) { return FindStation(unitId); }
    void ChangeKind(std::uint16_t unitId, std::uint16_t kind) { ChangeStationKind(unitId, kind); }
    bool CheckOnStation(bool relayout) { return CheckAllOnStation(relayout); }
    /// The stations are relative to the group: a new lay-out only notes the reference.
    void LayOut(const LatLonPoint& reference);
    void IssueKeepStationOrders() { KeepStations(); }
    /// Largest outer range of the stations.
    std::int32_t Extent() const;

    /// u16 memberCount, then the stations (the second list is not stored).
    bool Write(ByteWriter& w);
    bool Read(ByteReader& r);

    void SetChangeTracking(MemberChangeTracker* parent, MemberChangeTracker::TrackSet mask, std::uint32_t index);
    bool IsChanged(MemberChangeTracker::TrackSet mask) const { return m_tracker.IsChanged(mask); }
    /// Its own change words (a fuzz target or test marks them directly).
    MemberChangeTracker& Tracker() { return m_tracker; }
    /// memberCount as (current, previous), then each station list's change record.
    bool WriteChanges(ByteWriter& w);
    bool PlaybackChanges(ByteReader& r, bool forward);
    /// The clients' delta: its own bitmap, the member count, then each marked station list whole (the
    /// clients hold it whole after that); clears the mask.
    bool WriteClientChanges(ByteWriter& w, MemberChangeTracker::TrackSet mask);
    bool ReadClientChanges(ByteReader& r);

    Datatype<std::uint16_t> memberCount;
    Station stations;
    Station secondStations;
    std::uint32_t layouts = 0;
    LatLonPoint lastReference{};

private:
    Unit* m_group;
    MemberChangeTracker m_tracker;
};

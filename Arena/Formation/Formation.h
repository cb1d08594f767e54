#pragma once
// The stations of a group's members, one StationRecord per member keyed by the member's id. This
// form keeps the records, answers the on-station question with a value the owner sets, and counts
// lay-outs and keep-station orders; placing stations on the map and steering members onto them
// come with the station manoeuvres.
#include <cstdint>
#include <memory>

#include "Arena/Formation/StationRecord.h"
#include "Math/LatLonPoint.h"

class Formation {
public:
    /// A station for the member: a copy of the template when given, else the default of its type.
    StationRecord* Add(std::uint16_t memberId, const StationRecord* templ, char typeLetter);
    void Remove(std::uint16_t memberId);
    StationRecord* Find(std::uint16_t memberId) { return stations.Find(memberId); }
    /// Replaces the member's station by one of that kind with the same parameters.
    void ChangeKind(std::uint16_t memberId, std::uint16_t kind);
    /// True when every member is inside its station.
    bool CheckOnStation(bool relayout) const { (void)relayout; return onStation; }
    /// Places the stations around the reference point.
    void LayOut(const LatLonPoint& reference);
    /// Gives every member its keep-station order.
    void IssueKeepStationOrders() { ++keepStationOrders; }
    /// Largest outer range of the stations, in range units.
    std::int32_t Extent() const;

    void Write(ByteWriter& w) { stations.Write(w); }
    bool Read(ByteReader& r);

    IDListOfFileMgr<StationRecord> stations;
    bool onStation = true;
    std::uint32_t layouts = 0;
    std::uint32_t keepStationOrders = 0;
    LatLonPoint lastReference{};
};

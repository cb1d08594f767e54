#pragma once
// Least form of a formation member's station record: what an OSMEvent calls through the group. The
// formation and station classes grow it (station point, kinds, keeping station, air stations).
class StationRecord {
public:
    virtual ~StationRecord() = default;
    /// Steers the member onto its station.
    virtual void Manoeuvre() {}
};

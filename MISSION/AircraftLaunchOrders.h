#pragma once
// The launch order for a selection of aircraft entries, as the launch window and mission code give it.
#include <cstdint>

class PlaneRecRefList;
class StationRecord;

/// For each reference whose host and entry exist: fewer aircraft than the entry holds are split off
/// into an entry of their own; with a station and a host that belongs to a group, every aircraft gets
/// a launching copy of the station in the group's air stations, the entry keeps a copy and takes the
/// host's mission, and the aircraft go up one by one; otherwise they go up together as one air group.
/// The list is emptied. True when a launch was queued. A client sends the list and the station to the
/// server instead (message 36), which launches them.
bool LaunchAircraftFromList(PlaneRecRefList& list, const StationRecord* station);

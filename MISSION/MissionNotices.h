#pragma once
// What missions were told about their aircraft and boarders (launched, boarding): the latest notices in
// order, for whoever watches; the missions themselves are called directly.
#include <cstdint>
#include <vector>

struct MissionNotice {
    enum Kind : std::uint8_t { kLaunched = 1, kReturning = 2, kBoarded = 3, kBoardingFinished = 4 };
    Kind kind = kLaunched;
    std::uint16_t missionId = 0;
    std::uint16_t unitId = 0;   ///< the aircraft (or boarding unit)
    std::uint16_t entryId = 0;  ///< the host's aircraft entry, 0 for none
    std::uint16_t targetId = 0;  ///< boarding: the target
    std::uint32_t value = 0;     ///< boarded: the target's category; finished: non-zero on success
};

void NotifyMission(const MissionNotice& notice);
/// The latest notices since the last clear (at most 256), oldest first.
const std::vector<MissionNotice>& MissionNotices();
void ClearMissionNotices();

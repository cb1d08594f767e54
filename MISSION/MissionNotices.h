#pragma once
// Least form of what missions are told about their aircraft (launched, returning, boarding): each
// notice is kept in order until the mission engine acts on it.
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
/// Notices since the last clear, oldest first.
const std::vector<MissionNotice>& MissionNotices();
void ClearMissionNotices();

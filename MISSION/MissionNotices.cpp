#include "MISSION/MissionNotices.h"

namespace {
std::vector<MissionNotice>& Notices()
{
    static std::vector<MissionNotice> list;
    return list;
}
}  // namespace

void NotifyMission(const MissionNotice& notice) { Notices().push_back(notice); }
const std::vector<MissionNotice>& MissionNotices() { return Notices(); }
void ClearMissionNotices() { Notices().clear(); }

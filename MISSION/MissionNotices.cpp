#include "MISSION/MissionNotices.h"

namespace {
std::vector<MissionNotice>& Notices()
{
    static std::vector<MissionNotice> list;
    return list;
}
}  // namespace

// The missions act on launches and boardings through their own calls; the notices stay as a record for
// whoever watches, the latest few only, so a long game does not grow them without end.
constexpr std::size_t kNoticesKept = 256;

void NotifyMission(const MissionNotice& notice)
{
    std::vector<MissionNotice>& list = Notices();
    if (list.size() >= kNoticesKept) list.erase(list.begin());
    list.push_back(notice);
}
const std::vector<MissionNotice>& MissionNotices() { return Notices(); }
void ClearMissionNotices() { Notices().clear(); }

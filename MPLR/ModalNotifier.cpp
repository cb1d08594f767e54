#include "MPLR/ModalNotifier.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::uint32_t> g_codes;
}  // namespace

namespace notifier {
void ShowNotice(std::uint32_t code)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (std::find(g_codes.begin(), g_codes.end(), code) == g_codes.end()) g_codes.push_back(code);
}

void HideNotice(std::uint32_t code)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_codes.erase(std::remove(g_codes.begin(), g_codes.end(), code), g_codes.end());
}

std::vector<std::uint32_t> Codes()
{
    std::lock_guard<std::mutex> g(g_lock);
    return g_codes;
}

std::string NoticeText(std::uint32_t code)
{
    switch (code) {
    case kNoticeWaitingForServer: return "Waiting for Server to Respond";
    case kNoticeReceivingDatabase: return "Receiving Database from Server";
    case kNoticeLoadingDatabase: return "Loading Database";
    case kNoticeReceivingScenario: return "Receiving Scenario from Server";
    case kNoticeWaitingForSessionCreation: return "Waiting for Session Creation";
    default: return {};
    }
}
}  // namespace notifier

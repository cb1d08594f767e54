#pragma once
// The client's waiting notices ("Waiting for Server to Respond" and the like), by code. This least
// form keeps the codes shown; the notifier's window comes with the client windows.
#include <cstdint>
#include <string>
#include <vector>

enum NoticeCode : std::uint32_t {
    kNoticeWaitingForServer = 1, kNoticeReceivingDatabase = 2, kNoticeLoadingDatabase = 3,
    kNoticeReceivingScenario = 4, kNoticeWaitingForSessionCreation = 5,
};

namespace notifier {
void ShowNotice(std::uint32_t code);
void HideNotice(std::uint32_t code);
/// The codes shown, oldest first.
std::vector<std::uint32_t> Codes();
/// The text of a code; empty for an unknown one.
std::string NoticeText(std::uint32_t code);
}  // namespace notifier

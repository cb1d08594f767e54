#pragma once
// The client's waiting notice ("Waiting for Server to Respond" and the like): one line of text kept in
// front of every other window while the client waits for its server, with "Quit" as the only way out.
// It exists exactly while a code is shown; a second code replaces the first.
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/UIWindow.h"

enum NoticeCode : std::uint32_t {
    kNoticeWaitingForServer = 1, kNoticeReceivingDatabase = 2, kNoticeLoadingDatabase = 3,
    kNoticeReceivingScenario = 4, kNoticeWaitingForSessionCreation = 5,
};

class UIW_BUTTON;
class UIW_VT_LIST;

class ModalNotifier : public UIW_WINDOW {
public:
    static constexpr std::uint16_t kId = 16111;
    ModalNotifier(int width, int height);
    ~ModalNotifier() override;
    int HandleEvent(UI_EVENT& event) override;
    /// Shows the text of `code` (1 to 5; others are ignored) in place of the one shown.
    void SetNotice(std::uint32_t code);
    /// Quit: closes the worker thread, this window and the program, in that order.
    void Quit();

private:
    void RefreshText(std::uint32_t code);
    UIW_VT_LIST* m_text = nullptr;
    UIW_BUTTON* m_line = nullptr;
};

namespace notifier {
void ShowNotice(std::uint32_t code);
/// Takes `code` off; the notifier goes when it was the code shown. Without a notifier nothing happens.
void HideNotice(std::uint32_t code);
/// The code shown (at most one).
std::vector<std::uint32_t> Codes();
/// The text of a code; empty for an unknown one.
std::string NoticeText(std::uint32_t code);
/// The notifier window on the screen, or null (headless: never one).
ModalNotifier* Window();
}  // namespace notifier

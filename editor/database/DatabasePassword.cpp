/*
 * Runs the two pass phrase dialogs and hands what was typed to the secure container. Opening a
 * dialog picks its OK handler by mode; each handler refuses an overlong phrase, passes the rest
 * on, wipes the entry and reports a failure. Unlocking also brings the menu bar's state in line
 * with the result.
 */
#include "editor/database/DatabasePassword.h"

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexSecureFile.h"
#include "annex/PassPhraseProtection.h"
#include "gameui/FrontEnd.h"
#include "common/GameErrors.h"

namespace {

// The view points into the spec's own string, so it must not be read once the spec is wiped.
std::string_view TypedText(const DialogSpec& spec)
{
    return spec.strings.empty() ? std::string_view{} : std::string_view(spec.strings.front().text);
}

void WipeTyped(DialogSpec& spec)
{
    for (DialogStringItem& item : spec.strings)
        item.Wipe();
}

}  // namespace

const char* DatabaseStateText(bool locked) { return locked ? kDatabaseLockedText : kDatabaseUnlockedText; }

void OpenPassPhraseDialog(NameEntryMode mode)
{
    const bool unlock = mode == NameEntryMode::UnlockPassPhrase;
    auto spec = NewDialogSpec(kNameEntryLayout, unlock ? OnUnlockPassPhraseEntered : OnNewPassPhraseEntered);
    AddStringItem(*spec, kPassPhraseFieldBytes, {}, true);
    ShowDialog(unlock ? kUnlockPromptText : kNewPassPhrasePromptText, kNameEntryLayout, std::move(spec), true);
}

void OnUnlockPassPhraseEntered(DialogSpec& spec)
{
    const std::string_view typed = TypedText(spec);
    if (typed.size() > kMaxPassPhraseBytes) {
        WipeTyped(spec);
        ReportNonfatalError(kPassPhraseTooLongText);
        return;
    }
    const bool unlocked = GetAnnexSecureFile().Unlock(typed);
    // Wiped only after Unlock has used the view, and before anything is reported.
    WipeTyped(spec);
    SetMenuBarDatabaseState(!unlocked);
    if (SetMenuBarDatabaseStateHook)
        SetMenuBarDatabaseStateHook(!unlocked);
    if (!unlocked)
        ReportNonfatalError(kUnlockFailedText);
}

void OnNewPassPhraseEntered(DialogSpec& spec)
{
    const std::string_view typed = TypedText(spec);
    if (typed.size() > kMaxPassPhraseBytes) {
        WipeTyped(spec);
        ReportNonfatalError(kPassPhraseTooLongText);
        return;
    }
    const bool set = SetDatabasePassword(typed);
    WipeTyped(spec);
    if (!set)
        ReportNonfatalError(kSetPasswordFailedText);
}

bool SetDatabasePassword(std::string_view passPhrase)
{
    // Checked again for callers that do not come through the dialog: 131 bytes pass, 132 are
    // refused.
    if (passPhrase.size() > kMaxPassPhraseBytes)
        return false;
    AnnexSecureFile& container = GetAnnexSecureFile();
    if (container.IsLocked())
        return false;
    // An empty phrase is stored as an empty string, not as the protected form of one.
    return container.SetPassPhrase(passPhrase.empty() ? std::string{} : PassPhraseProtection::Protect(passPhrase));
}

#pragma once
// The SECURE DATABASE commands: unlocking a container that carries an edit pass phrase, and giving
// an unlocked database a new one. The phrase is typed into a masked one-line field, checked against
// the container's protected form, never kept, logged or written in clear; only its protected form
// goes into the container and the "password" file, both with the next SAVE ANNEXES.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/DialogSpec.h"

/// The entry field: 132 bytes, the last its terminator.
inline constexpr std::size_t kPassPhraseFieldBytes = 132;
inline constexpr std::size_t kMaxPassPhraseBytes = kPassPhraseFieldBytes - 1;
/// Title resource and layout of the one-line entry dialogs.
inline constexpr std::uint32_t kNameEntryLayout = 26;

inline constexpr const char* kUnlockPromptText = "Enter Edit Password to Unlock Database Save";
inline constexpr const char* kNewPassPhrasePromptText = "Enter New Database Edit Password";
inline constexpr const char* kUnlockFailedText = "Database Unlock Failed, password does not match";
inline constexpr const char* kSetPasswordFailedText =
    "Set Database Password failed, database must be unlocked to set password";
inline constexpr const char* kPassPhraseTooLongText = "Database password refused: longer than 131 characters";
inline constexpr const char* kDatabaseLockedText = "Database *LOCKED*";
inline constexpr const char* kDatabaseUnlockedText = "Database Unlocked";

/// The menu bar's database state item text.
const char* DatabaseStateText(bool locked);

/// Modes of the editor's one-line entry dialogs that these commands use.
enum class NameEntryMode : int { UnlockPassPhrase = 9, NewPassPhrase = 10 };
/// Opens the masked entry dialog of the Unlock (1072) or Set (1073) command.
void OpenPassPhraseDialog(NameEntryMode mode);

/// OK of the Unlock dialog: a wrong phrase locks the database (also an unlocked one).
void OnUnlockPassPhraseEntered(DialogSpec& spec);
/// OK of the Set dialog.
void OnNewPassPhraseEntered(DialogSpec& spec);

/// Gives the unlocked container a new pass phrase (its protected form, a fresh salt; empty: none).
/// False while locked or for a phrase longer than the field; nothing is written until the save.
bool SetDatabasePassword(std::string_view passPhrase);

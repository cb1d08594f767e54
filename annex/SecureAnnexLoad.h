#pragma once
// The choice of database source at start-up: the signature decides which form may be loaded, the
// plain .DAT files or the enciphered container, and the lock state follows from the container.
// The list work itself (reading, emptying, post-processing) is handed in, so the choice stands
// apart from the record classes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class AnnexSecureFile;
class DatabaseSignature;

/// Which program runs the loader; they differ in signature checking and the editor's lock.
enum class AnnexLoaderBuild : std::uint8_t { Game = 0, Editor = 1, Server = 2 };

/// The list operations the loader drives.
struct AnnexLoadSteps {
    std::function<bool()> loadPlainFiles;                                    ///< all seventeen .DAT files
    std::function<void()> emptyLists;                                        ///< every record of every list
    std::function<bool(std::string_view payload, std::string& error)> readContainerPayload;
    std::function<void()> postProcess;                                       ///< cross references and figures
    std::function<void(bool locked)> setDatabaseLockState;                   ///< menu bar's database state
    std::function<void(const std::string&)> log;                             ///< progress lines
};

enum class SecureLoadResult : std::uint8_t {
    Loaded = 0,
    SignatureMismatch = 1,  ///< the caller raises the fatal error
    NotLoaded = 2,
};

/// Runs the secure load. `passPhraseFile` is the path of the database's pass-phrase file.
/// `error` receives the reason when the result is not Loaded.
SecureLoadResult RunSecureAnnexLoad(const AnnexLoadSteps& steps, DatabaseSignature& signature,
                                    AnnexSecureFile& container, AnnexLoaderBuild build,
                                    const std::string& passPhraseFile, std::string& error);

/// Hands the first line of the pass-phrase file, when there is one and it is not empty, to the
/// container as its pass phrase. Only a protected form is taken; anything else is reported
/// through `log` and ignored. Returns whether the container took it.
/// Writes the pass-phrase file: one line, the protected form (empty for no pass phrase). Only a
/// protected form is ever written; the file is replaced whole.
bool SavePassPhraseFile(const std::string& passPhraseFile, const std::string& protectedForm);

bool ApplyPassPhraseFile(AnnexSecureFile& container, const std::string& passPhraseFile,
                         const std::function<void(const std::string&)>& log);

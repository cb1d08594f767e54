#include "annex/SecureAnnexLoad.h"

#include <fstream>
#include <sstream>

#include "annex/AnnexSecureFile.h"
#include "annex/DatabaseSignature.h"
#include "annex/FileReplace.h"
#include "annex/PassPhraseProtection.h"

namespace {

void Log(const AnnexLoadSteps& steps, const std::string& text)
{
    if (steps.log)
        steps.log(text);
}

}  // namespace

bool SavePassPhraseFile(const std::string& passPhraseFile, const std::string& protectedForm)
{
    if (!protectedForm.empty() && !PassPhraseProtection::IsProtectedForm(protectedForm))
        return false;
    const std::string line = protectedForm + "\n";
    return ReplaceFileContents(passPhraseFile, line.data(), line.size());
}

bool ApplyPassPhraseFile(AnnexSecureFile& container, const std::string& passPhraseFile,
                         const std::function<void(const std::string&)>& log)
{
    std::ifstream in(passPhraseFile);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line);
    if (line.size() > 254)
        line.resize(254);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.empty())
        return false;
    if (container.SetPassPhrase(line))
        return true;
    // Never echo the line: it may be a pass phrase left in clear by an old installation.
    if (log)
        log(container.IsLocked() ? "Pass-phrase file ignored: the database is locked"
                                 : "Pass-phrase file ignored: it does not hold a protected pass phrase");
    return false;
}

SecureLoadResult RunSecureAnnexLoad(const AnnexLoadSteps& steps, DatabaseSignature& signature,
                                    AnnexSecureFile& container, AnnexLoaderBuild build,
                                    const std::string& passPhraseFile, std::string& error)
{
    error.clear();
    // Which form may be loaded: the editor checks nothing and tries the plain files, then the
    // container; the other programs load only the form the signature covers.
    bool tryPlain = true;
    bool tryContainer = true;
    if (build != AnnexLoaderBuild::Editor) {
        if (!signature.Verify()) {
            error = "Database missing signature information or does not match signature, unable to load";
            return SecureLoadResult::SignatureMismatch;
        }
        tryPlain = signature.VerifiedSource() == SignedSource::PlainFiles;
        tryContainer = signature.VerifiedSource() == SignedSource::Container;
    }

    bool loaded = false;
    bool unlocked = true;
    bool plainTried = false;
    bool containerTried = false;
    if (build == AnnexLoaderBuild::Editor) {
        // A container with a pass phrase is what the editor edits, locked: plain files or a
        // "password" line beside it must not open it for saving without the phrase.
        AnnexSecureFile probe = container;
        std::ostringstream payload;
        bool ok = false;
        if (!probe.Open(payload, ok) && ok) {
            containerTried = true;
            container = std::move(probe);
            unlocked = false;
            const std::string bytes = payload.str();
            loaded = steps.readContainerPayload(bytes, error);
            Log(steps, "The database is locked: its pass phrase unlocks it for editing");
            if (!loaded)
                steps.emptyLists();
        }
    }
    if (containerTried)
        tryPlain = tryContainer = false;
    if (tryPlain) {
        plainTried = true;
        loaded = steps.loadPlainFiles();
        if (loaded)
            ApplyPassPhraseFile(container, passPhraseFile, steps.log);
        else
            error = "the database's .DAT files could not all be read";
    }

    if (!loaded && tryContainer) {
        // A partial plain load leaves records behind; the container holds the whole database.
        if (plainTried)
            steps.emptyLists();
        std::ostringstream payload;
        bool ok = false;
        unlocked = container.Open(payload, ok);
        if (!ok) {
            error = container.LastError();
        } else if (build != AnnexLoaderBuild::Editor &&
                   container.LastFileSignature() != signature.CachedSignature(DatabaseSignature::kContainerIndex)) {
            // The file changed between the check and the read.
            error = "the database container does not match its signature";
        } else {
            const std::string bytes = payload.str();
            loaded = steps.readContainerPayload(bytes, error);
        }
        if (build == AnnexLoaderBuild::Editor && ok && !unlocked)
            Log(steps, "The database is locked: its pass phrase unlocks it for editing");
    }

    if (!loaded) {
        steps.emptyLists();
        if (error.empty())
            error = "no database form could be loaded";
        return SecureLoadResult::NotLoaded;
    }

    steps.postProcess();
    steps.setDatabaseLockState(!unlocked);
    Log(steps, "Menu bar database state set.");
    return SecureLoadResult::Loaded;
}

#include "editor/database/DatabaseFileCommands.h"

#include "editor/database/DatabasePassword.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/database/SignatureExport.h"
#include "gameui/GameErrors.h"

bool SaveAnnexesCommand()
{
    if (SaveAnnexes())
        return true;
    ReportNonfatalError(kSaveUnsuccessfulText);
    return false;
}

bool RunDatabaseFileCommand(std::int32_t commandId)
{
    switch (static_cast<DatabaseFileCommand>(commandId)) {
    case DatabaseFileCommand::DumpIdLists: DumpIdLists(); return true;
    case DatabaseFileCommand::SaveAnnexes: SaveAnnexesCommand(); return true;
    case DatabaseFileCommand::UnlockSecureDatabase:
        OpenPassPhraseDialog(NameEntryMode::UnlockPassPhrase);
        return true;
    case DatabaseFileCommand::SetSecureDatabasePassword:
        OpenPassPhraseDialog(NameEntryMode::NewPassPhrase);
        return true;
    case DatabaseFileCommand::CreateEmbeddedSignature: CreateEmbeddedSignature(); return true;
    }
    return false;
}

/*
 * Answers the database menu's ids and reloads the database with a way back. The dispatcher's
 * result says whether the id was one of its own, not whether the command worked; a failed save is
 * reported where it happens. A reload empties the global lists, lets the loader fill them, then
 * either discards the old set or puts it back.
 */
#include "editor/database/DatabaseFileCommands.h"

#include <functional>
#include <vector>

#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSettings.h"
#include "editor/database/DatabasePassword.h"
#include "editor/database/SanityChecks.h"
#include "editor/database/SaveAnnexes.h"
#include "editor/database/SignatureExport.h"
#include "common/GameErrors.h"

bool ReloadDatabaseCommand()
{
    // The lists in use step aside; the loader creates new ones. A failed load drops what it read
    // and puts the old lists back, so the editor never goes on without a database.
    std::vector<std::function<void()>> restore;
    // Just one of the two sets runs: restore after a failed load, drop after a good one. The old
    // pointers are owned here in between.
    std::vector<std::function<void()>> drop;
    auto stepAside = [&](auto*& list) {
        auto* old = list;
        list = nullptr;
        // Captures the global pointer itself by reference, so at restore time it deletes whatever
        // the loader left there; deleting null is harmless.
        restore.push_back([&list, old] {
            delete list;
            list = old;
        });
        drop.push_back([old] { delete old; });
    };
    stepAside(AirFacilityAnnex);
    stepAside(CommAnnex);
    stepAside(FacilityAnnex);
    stepAside(FuelAnnex);
    stepAside(InstallationAnnex);
    stepAside(LoadoutAnnex);
    stepAside(MountAnnex);
    stepAside(MagazineAnnex);
    stepAside(PlaneAnnex);
    stepAside(PropulsionAnnex);
    stepAside(SensorAnnex);
    stepAside(ShipAnnex);
    stepAside(SubAnnex);
    stepAside(WeaponAnnex);
    stepAside(WeaponRecAnnex);
    stepAside(WarheadAnnex);
    // CountryAnnex is an object, not a pointer, so its records are swapped into a local instead of
    // being set aside.
    AnnexList<Country> oldCountries;
    oldCountries.SwapRecords(CountryAnnex);
    const std::uint32_t oldCountryVersion = CountryFileVersion;
    if (LoadAllAnnexesSecure(AnnexLoaderBuild::Editor)) {
        // The open scenario's units still point into the old lists.
        RefindUnitDatabaseRecords();
        // Has to follow the refind above, while the units' old pointers are still valid.
        for (auto& d : drop) d();
        return true;
    }
    for (auto& r : restore) r();
    CountryAnnex.SwapRecords(oldCountries);
    CountryFileVersion = oldCountryVersion;
    ReportNonfatalError(kReloadUnsuccessfulText);
    return false;
}

bool SaveAnnexesCommand()
{
    const SaveAnnexesResult saved = SaveAnnexesReport();
    if (saved.saved) {
        // The checks the save ran, counted (Sanity Check lists them).
        PostGameMessage(SanityCheckMessages(saved.checks, AnnexDir(), 0).back());
        return true;
    }
    ReportNonfatalError(kSaveUnsuccessfulText);
    return false;
}

bool RunDatabaseFileCommand(std::int32_t commandId)
{
    // The enum has a fixed underlying type, so casting an unknown id is well defined and falls
    // through to false.
    switch (static_cast<DatabaseFileCommand>(commandId)) {
    case DatabaseFileCommand::DumpIdLists: DumpIdLists(); return true;
    case DatabaseFileCommand::SaveAnnexes: SaveAnnexesCommand(); return true;
    case DatabaseFileCommand::UnlockSecureDatabase:
        OpenPassPhraseDialog(NameEntryMode::UnlockPassPhrase);
        return true;
    case DatabaseFileCommand::SetSecureDatabasePassword:
        OpenPassPhraseDialog(NameEntryMode::NewPassPhrase);
        return true;
    case DatabaseFileCommand::CreateEmbeddedSignature:
        if (CreateEmbeddedSignature()) PostGameMessage("Embedded signature written to " + AnnexDir() + kEmbeddedSignatureFile + ".");
        return true;
    }
    return false;
}

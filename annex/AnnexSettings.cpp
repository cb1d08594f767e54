#include "annex/AnnexSettings.h"

#include <mutex>
#include <utility>

#include "annex/DatabaseSignature.h"

namespace {
// Set once at start-up, but read from any thread that loads records on demand.
struct AnnexSettingValues {
    std::mutex lock;
    std::string annexDir;
    std::string cipherKey;
};

AnnexSettingValues& Settings()
{
    static AnnexSettingValues values;
    return values;
}

void Store(std::string AnnexSettingValues::*member, std::string value)
{
    AnnexSettingValues& s = Settings();
    std::lock_guard guard(s.lock);
    s.*member = std::move(value);
}

std::string Load(std::string AnnexSettingValues::*member)
{
    AnnexSettingValues& s = Settings();
    std::lock_guard guard(s.lock);
    return s.*member;
}
}  // namespace

void SetAnnexDir(std::string dir)
{
    // Scenario readers check signatures against this folder, loaded database or not.
    ProgramDatabaseSignature().SetFolder(dir);
    Store(&AnnexSettingValues::annexDir, std::move(dir));
}
std::string AnnexDir() { return Load(&AnnexSettingValues::annexDir); }

void SetAnnexCipherKey(std::string key) { Store(&AnnexSettingValues::cipherKey, std::move(key)); }
std::string AnnexCipherKey() { return Load(&AnnexSettingValues::cipherKey); }

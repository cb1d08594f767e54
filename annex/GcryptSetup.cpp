#include "annex/GcryptSetup.h"

#include <gcrypt.h>

#include <mutex>

void EnsureGcryptReady()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            // Nothing here keeps long-lived secrets in memory, so no locked secure pool is needed.
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

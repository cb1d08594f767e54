#include "uikit/GlobalUILock.h"

MPCriticalSection& GlobalUILock()
{
    static MPCriticalSection lock;  // lives until the process ends
    return lock;
}

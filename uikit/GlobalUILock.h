#pragma once
// The lock held while a window handles an event and by every call from game code into windows.
// Always taken before any list lock.
#include "zephlib/MPCriticalSection.h"

MPCriticalSection& GlobalUILock();

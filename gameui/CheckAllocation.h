#pragma once
// The program's check after an allocation: a null pointer ends the program with the out-of-memory
// message (exit code 100 through the fatal error path).
#include "common/GameErrors.h"

template <class T>
T* CheckAllocation(T* pointer)
{
    if (!pointer) RaiseFatalError("Out of memory.  Quit now.");
    return pointer;
}

#pragma once
// The process-wide failure handlers the program installs at start: the crash report (a processor
// fault: the report goes straight to the debug log's file with signal-safe writes, then the signal's
// default action ends the process), the allocation-failure handler that first gives back cached
// resources, and the terminate handler.
#include <cstdint>
#include <functional>
#include <string>

#include "common/ReleasableCache.h"

/// Installs the crash report for SIGSEGV, SIGBUS, SIGILL and SIGFPE on an alternate stack, writing
/// into the file logName. A second call keeps the first handler.
void InstallCrashHandler(const std::string& logName);
/// Puts the earlier signal actions back.
void RemoveCrashHandler();
bool CrashHandlerInstalled();

/// The description of a fault (signal and its si_code; write tells read from write for access faults).
std::string CrashDescription(int signal, int code, bool write);

/// The cache the handler walks (null: none).
void SetReleasableCache(ReleasableCache* cache);

/// Installs OutOfMemoryHandler as the new-handler, remembering the one before it.
void InstallOutOfMemoryHandler();
/// The new-handler: frees the cache's lowest unreferenced level (main thread only) and returns, so the
/// allocation is retried; otherwise hands over to the earlier handler, or shuts down and exits with 1.
void OutOfMemoryHandler();
/// What ends the program when nothing can be freed (the program's shutdown, then exit 1).
void SetOutOfMemoryExit(std::function<void()> exit);

/// Terminate handler: "Unhandled exception.  Exiting the program." on disk, then exit code -1.
[[noreturn]] void UnhandledExceptionHandler();
void InstallTerminateHandler();

/*
 * Routes error texts to whichever handler is installed, or to stderr when its slot is empty. Both
 * report functions fetch their handler through Load, and the fatal one ends the process
 * afterwards.
 */
#include "common/DiagnosticHandlers.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace {
// The slots are filled once at start-up; the mutex only keeps a late install from tearing a read.
std::mutex g_slotLock;
DiagnosticHandler g_errorHandler;
DiagnosticHandler g_fatalHandler;

// Returns a copy, so the lock is released before the handler runs; a handler may therefore report
// again or install another without deadlocking.
DiagnosticHandler Load(const DiagnosticHandler& slot)
{
    std::lock_guard lock(g_slotLock);
    return slot;
}
}  // namespace

void SetErrorHandler(DiagnosticHandler handler)
{
    std::lock_guard lock(g_slotLock);
    g_errorHandler = std::move(handler);
}

void SetFatalErrorHandler(DiagnosticHandler handler)
{
    std::lock_guard lock(g_slotLock);
    g_fatalHandler = std::move(handler);
}

void ReportError(const std::string& text)
{
    if (auto handler = Load(g_errorHandler)) {
        handler(text);
        return;
    }
    std::cerr << text << std::endl;
}

void ReportFatalError(const std::string& text)
{
    if (auto handler = Load(g_fatalHandler)) {
        handler(text);
        // Reached only when the handler returns; it keeps the [[noreturn]] promise.
        std::exit(-1);
    }
    std::cerr << text << std::endl;
    std::cerr << "Press any key to exit." << std::endl;
    std::getchar();
    std::exit(-1);
}

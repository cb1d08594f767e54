#include "common/DiagnosticHandlers.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<ErrorHandler> gError{nullptr};
std::atomic<ErrorHandler> gFatal{nullptr};
}  // namespace

void SetErrorHandler(ErrorHandler handler) { gError = handler; }
void SetFatalErrorHandler(ErrorHandler handler) { gFatal = handler; }

void ReportError(const std::string& text) {
    if (ErrorHandler h = gError.load()) return h(text);
    std::fprintf(stderr, "%s\n", text.c_str());
}

void ReportFatalError(const std::string& text) {
    if (ErrorHandler h = gFatal.load()) return h(text);
    std::fprintf(stderr, "%s\nPress any key to exit.\n", text.c_str());
    (void)std::getchar();
    std::exit(-1);
}

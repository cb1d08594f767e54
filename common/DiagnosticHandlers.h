#pragma once
// The core library reports its own problems through two program-wide handlers, so it does not depend on
// any program's windows. Until a program installs them, reports go to the standard error stream.
#include <functional>
#include <string>

using DiagnosticHandler = std::function<void(const std::string&)>;

void SetErrorHandler(DiagnosticHandler handler);
/// The installed function is expected not to return (it may throw).
void SetFatalErrorHandler(DiagnosticHandler handler);

/// Non-fatal report: the installed handler, else the text and an end of line on stderr.
void ReportError(const std::string& text);
/// Fatal report: the installed handler; without one the text, "Press any key to exit." and a wait for
/// one key on the console, then exit code -1. Should an installed handler return, the process ends too.
[[noreturn]] void ReportFatalError(const std::string& text);

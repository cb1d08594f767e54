#pragma once
// Program-wide report slots of the core library (stand-in until the shared handlers land).
#include <string>

using ErrorHandler = void (*)(const std::string& text);

void SetErrorHandler(ErrorHandler handler);
void SetFatalErrorHandler(ErrorHandler handler);
void ReportError(const std::string& text);
void ReportFatalError(const std::string& text);

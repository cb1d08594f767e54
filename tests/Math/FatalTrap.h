/*
 * FatalText runs a callable under a FatalTrap and returns the text of the fatal report that
 * stopped it; nonfatal errors gather in one static string that each new trap empties.
 */
#pragma once
// Turns the core library's fatal reports into exceptions for the duration of a test.
#include <stdexcept>
#include <string>

#include "common/DiagnosticHandlers.h"

struct FatalReport : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FatalTrap {
public:
    FatalTrap() {
        SetFatalErrorHandler([](const std::string& text) { throw FatalReport(text); });
        SetErrorHandler([](const std::string& text) { Nonfatal() += text + "\n"; });
        Nonfatal().clear();
    }
    ~FatalTrap() {
        // Earlier handlers are not put back, so an inner trap would end an outer one's too.
        SetFatalErrorHandler(nullptr);
        SetErrorHandler(nullptr);
    }
    static std::string& Nonfatal() {
        static std::string text;
        return text;
    }
};

template <class F>
std::string FatalText(F&& f) {
    FatalTrap trap;
    try {
        f();
    } catch (const FatalReport& r) {
        return r.what();
    }
    // Reached only when f returned without a fatal report; other exceptions pass through.
    return {};
}

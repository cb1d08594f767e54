#pragma once
// The current session with its world for the targets that read world records: reports dropped, the
// file version and mode set for each input.
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "common/DiagnosticHandlers.h"
#include "common/FormatVersion.h"
#include "common/GameErrors.h"

inline Session& FuzzWorldSession(const FormatVersion& fileVersion = FormatVersion(3, 10, 0, 16),
                                 Session::IoMode mode = Session::IoMode::ReadingOrSaving)
{
    static Session* session = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        auto* s = new Session;
        SetCurrentSession(s);
        return s;
    }();
    session->fileVersion = fileVersion;
    session->ioMode = mode;
    return *session;
}

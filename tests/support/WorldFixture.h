#pragma once
// A current session with its world for one test, program-wide clock and session settings back at their
// start values, and the core library's non-fatal reports collected instead of printed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/SessionSettings.h"
#include "Arena/TimeCompression.h"
#include "common/DiagnosticHandlers.h"
#include "support/TempFolder.h"
#include "support/HexBytes.h"

class WorldFixture : public ::testing::Test {
protected:
    /// Settings the session is built from; change them before calling MakeSession().
    SessionSettings settings;

    void SetUp() override
    {
        ResetTimeCompression();
        SetErrorHandler([this](const std::string& text) { errors.push_back(text); });
    }
    void TearDown() override
    {
        SetCurrentSession(nullptr);
        session.reset();
        SetErrorHandler({});
        SetSessionSettings(SessionSettings{});
        ResetTimeCompression();
    }
    /// Builds the session from `settings` and makes it current.
    Session& MakeSession(bool recording = false)
    {
        SetCurrentSession(nullptr);
        session.reset();
        settings.replayRecording = recording;
        // A recording goes to the test's own folder, never into the folder the tests run in.
        if (recording && settings.scenarioDir.empty()) {
            if (!m_output) m_output = std::make_unique<TempFolder>("world");
            settings.scenarioDir = m_output->Dir();
        }
        SetSessionSettings(settings);
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        return *session;
    }
    Arena& World() { return *session->arena; }
    /// Runs one whole tick pass (phase 0 to 11), the clock a second further at every call so pacing
    /// never waits. Answers the calls made.
    int RunTickPass(std::uint32_t& now_ms)
    {
        int calls = 0;
        std::uint8_t phase;
        do {
            phase = World().GetPhase();
            World().Tick(now_ms += 1000);
            ++calls;
        } while (phase != Arena::kClock || World().GetPhase() != Arena::kMovement);
        return calls;
    }

    std::unique_ptr<Session> session;
    std::vector<std::string> errors;

private:
    std::unique_ptr<TempFolder> m_output;
};

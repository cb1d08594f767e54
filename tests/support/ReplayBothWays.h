#pragma once
// A recording played frame by frame to its end and back to its start, each frame's state compared with
// the one the live game had there: the scenario tests' check that a recording shows what happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"

namespace replaycheck {

/// A state of the replayed world, at the frame given.
using StateOf = std::function<std::string(Arena&, std::size_t frame)>;

/// Opens `vcr` in a new session and steps it forward through `forward.size()` frames, then back to
/// the first. Forward, `forwardState` must read `forward[k]` at frame k; back, `backState` must read
/// `back[k]`. The session is closed afterwards. `explain` adds to a failure's message.
inline testing::AssertionResult PlaysBothWays(const std::string& vcr, const std::vector<std::string>& forward,
                                              const StateOf& forwardState, const std::vector<std::string>& back,
                                              const StateOf& backState,
                                              const std::function<std::string(Arena&, const std::string&, const std::string&)>& explain = {})
{
    NewSession();
    std::string error;
    if (!CurrentSession()->OpenReplay(vcr, error)) return testing::AssertionFailure() << "the recording does not open: " << error;
    Session& r = *CurrentSession();
    const auto differs = [&](const char* way, std::size_t k, const std::string& shown, const std::string& want) {
        CloseCurrentSession();
        return testing::AssertionFailure() << way << " frame " << k << " of " << forward.size() << ": " << shown << "\nwanted " << want;
    };
    const auto check = [&](const char* way, std::size_t k, const StateOf& state, const std::string& want) -> testing::AssertionResult {
        const std::string shown = state(*r.arena, k);
        if (shown == want) return testing::AssertionSuccess();
        return differs(way, k, explain ? explain(*r.arena, shown, want) : shown, want);
    };
    if (auto at = check("at", 0, forwardState, forward[0]); !at) return at;
    for (std::size_t k = 1; k < forward.size(); ++k) {
        if (!r.StepReplay(true)) return differs("no step forward to", k, r.PlaybackError(), "");
        if (auto at = check("forward to", k, forwardState, forward[k]); !at) return at;
    }
    for (std::size_t k = forward.size() - 1; k-- > 0;) {
        if (!r.StepReplay(false)) return differs("no step back to", k, r.PlaybackError(), "");
        if (auto at = check("back to", k, backState, back[k]); !at) return at;
    }
    CloseCurrentSession();
    return testing::AssertionSuccess();
}

/// The same state read both ways.
inline testing::AssertionResult PlaysBothWays(const std::string& vcr, const std::vector<std::string>& states,
                                              const std::function<std::string(Arena&)>& state)
{
    const StateOf of = [&](Arena& a, std::size_t) { return state(a); };
    return PlaysBothWays(vcr, states, of, states, of);
}

}  // namespace replaycheck

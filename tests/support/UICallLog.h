#pragma once
// A test's record of what the simulation asked of the screens: installs the one call listener for its
// lifetime and answers how often each kind of call came.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

#include "gameui/Game2UIRecorder.h"

class UICallLog {
public:
    UICallLog()
    {
        SetUICallListener([this](const UICallRecord& r) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_calls.push_back(r);
        });
    }
    ~UICallLog() { SetUICallListener(nullptr); }
    UICallLog(const UICallLog&) = delete;
    UICallLog& operator=(const UICallLog&) = delete;

    std::size_t Count(UICall call) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<std::size_t>(
            std::count_if(m_calls.begin(), m_calls.end(), [call](const UICallRecord& r) { return r.call == call; }));
    }
    std::vector<UICallRecord> Calls() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    std::vector<UICallRecord> m_calls;
};

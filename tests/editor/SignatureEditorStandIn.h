#pragma once
// A stand-in for the outside signature editor: publishes a window under a title and records every
// message it gets, in order. `hold` keeps the window from answering until released.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/OutsideWindow.h"

class SignatureEditorStandIn {
public:
    explicit SignatureEditorStandIn(const std::string& title)
        : m_window(title, [this](const plat::OutsideMessage& m) {
              while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
              std::lock_guard<std::mutex> lock(m_mutex);
              m_got.push_back(m);
              m_changed.notify_all();
              return std::int64_t{1};
          })
    {
    }
    bool Published() const { return m_window.Published(); }
    /// What arrived so far, after waiting (at most 5 s) for `count` messages.
    std::vector<plat::OutsideMessage> Got(std::size_t count = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_got.size() >= count; });
        return m_got;
    }
    std::atomic<bool> hold{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<plat::OutsideMessage> m_got;
    plat::OutsideWindowServer m_window;  // last: goes first, while the record still exists
};

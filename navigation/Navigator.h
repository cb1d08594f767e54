#pragma once
// Least form of the session's path planner: a queue of requests the session steps once per cycle. The
// navigation subsystem gives it the search.
#include <cstdint>

class Navigator {
public:
    /// One time slice of path planning (one search state of the head request).
    virtual void Step();
    virtual ~Navigator() = default;
    std::uint32_t Steps() const { return m_steps; }

private:
    std::uint32_t m_steps = 0;
};

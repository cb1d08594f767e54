#pragma once
// Least form of the session's path planner: a queue of requests the session steps once per cycle. The
// navigation subsystem gives it the search and the request records.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

class Navigator {
public:
    /// One time slice of path planning (one search state of the head request).
    virtual void Step();
    virtual ~Navigator() = default;
    std::uint32_t Steps() const { return m_steps; }

    /// The request queue in its file form: u16 count, then the requests (none are kept yet).
    virtual bool Write(ByteWriter& w) const;
    /// False (reason in the reader) for a queue holding requests: their reader is not built yet.
    virtual bool Read(ByteReader& r);

private:
    std::uint32_t m_steps = 0;
};

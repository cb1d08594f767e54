#pragma once
// Where a replay's frames come from while it plays (the session's playback stream). The replay code
// provides it; the session only asks for the next frame in a direction.
#include <string>

class Arena;

class ReplayFrameSource {
public:
    virtual ~ReplayFrameSource() = default;
    /// Applies one frame to the world; false at the end of the recording (or a damaged frame).
    virtual bool ReadFrame(Arena& world, bool forward) = 0;
    /// Why the last ReadFrame failed on a damaged frame; empty at the plain end of the recording.
    virtual const std::string& LastError() const
    {
        static const std::string none;
        return none;
    }
};

#pragma once
// Where a replay's frames come from while it plays (the session's playback stream). The replay code
// provides it; the session only asks for the next frame in a direction.
class Arena;

class ReplayFrameSource {
public:
    virtual ~ReplayFrameSource() = default;
    /// Applies one frame to the world; false at the end of the recording (or a damaged frame).
    virtual bool ReadFrame(Arena& world, bool forward) = 0;
};

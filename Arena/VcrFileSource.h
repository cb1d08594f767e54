#pragma once
// Plays a replay recording's frames into the world, forwards by the frames' order and backwards by
// their back links. A frame whose markers are wrong or that is cut short pauses playback (false).
#include <cstdint>
#include <string>

#include "Arena/ReplayFrameSource.h"
#include "common/FormatVersion.h"

class VcrFileSource : public ReplayFrameSource {
public:
    /// Reads the recording's first header; false with the reason in `error` for a refused file.
    bool Open(const std::string& bytes, std::string& error);
    bool ReadFrame(Arena& world, bool forward) override;

    const std::string& BaseFile() const { return m_baseFile; }
    const std::string& LastError() const { return m_error; }

private:
    std::string m_bytes;
    std::string m_baseFile;
    std::string m_error;
    std::size_t m_next = 0;         // start of the next frame forwards
    std::uint32_t m_lastApplied = 0;  // start of the last frame applied forwards; 0 = none
};

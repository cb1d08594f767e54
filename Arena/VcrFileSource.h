#pragma once
// Plays a replay recording's frames into the world, forwards by the frames' order and backwards by
// their back links. Header records appended after saves are stepped over. A frame whose markers are
// wrong or that is cut short pauses playback (false, with the reason in LastError).
#include <cstdint>
#include <string>

#include "Arena/ReplayFrameSource.h"
#include "common/ByteReader.h"
#include "common/FormatVersion.h"

/// One header record of a recording.
struct VcrHeader {
    FormatVersion version;      ///< the recording's format
    std::string sessionName;
    std::string baseFile;       ///< the scenario, saved game or recording the frames start from
    bool hasStartTime = false;
    std::uint32_t startTime = 0;
    FormatVersion baseVersion;  ///< the scenario-file format of the base file
};

class VcrFileSource : public ReplayFrameSource {
public:
    /// Reads the recording's first header; false with the reason in `error` for a refused file.
    bool Open(const std::string& bytes, std::string& error);
    bool ReadFrame(Arena& world, bool forward) override;
    const std::string& LastError() const override { return m_error; }

    const VcrHeader& Header() const { return m_header; }
    const std::string& BaseFile() const { return m_header.baseFile; }
    /// Offset of the next frame forwards, and of the last frame applied forwards (0 = none).
    std::size_t NextOffset() const { return m_next; }
    std::uint32_t LastApplied() const { return m_lastApplied; }

    /// A header record; `appended` ones (after a save) always hold the start time, the first one only
    /// when the recording started after game time 0. False with the reader failed on damage.
    static bool ReadHeader(ByteReader& r, bool appended, VcrHeader& header);

private:
    std::string m_bytes;
    VcrHeader m_header;
    std::string m_error;
    std::size_t m_next = 0;           // start of the next record forwards
    std::uint32_t m_lastApplied = 0;  // start of the last frame applied forwards; 0 = none
};

#include "Arena/VcrFileSource.h"

#include "Arena/Arena.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

bool VcrFileSource::Open(const std::string& bytes, std::string& error)
{
    m_bytes = bytes;
    ByteReader r(m_bytes);
    FormatVersion version;
    version.Read(r);
    error = CheckReplayVersion(version);
    if (!error.empty()) return false;
    r.str16();
    const std::uint16_t n = r.u16();
    const std::string_view base = r.bytes(n);
    if (!r.ok() || n == 0) {
        error = "Damaged VCR file header";
        return false;
    }
    m_baseFile = std::string(base.substr(0, base.find('\0')));
    // The start time is present only when it was not 0: the file version follows either way.
    ByteWriter expected;
    ScenarioHeader::GameFormatVersion().Write(expected);
    if (r.Left() >= 8 && m_bytes.compare(r.Pos(), 8, expected.Data()) != 0) r.u32();
    FormatVersion baseVersion;
    if (!baseVersion.Read(r)) {
        error = "Damaged VCR file header";
        return false;
    }
    m_next = r.Pos();
    m_lastApplied = 0;
    return true;
}

bool VcrFileSource::ReadFrame(Arena& world, bool forward)
{
    const std::size_t start = forward ? m_next : m_lastApplied;
    if (!forward && m_lastApplied == 0) return false;  // at the first frame
    if (start >= m_bytes.size()) return false;          // the end of the recording
    ByteReader r(std::string_view(m_bytes).substr(start));
    const std::uint32_t marker = r.u32();
    const std::uint32_t backLink = r.u32();
    if (!r.ok() || marker != kFrameMarker || backLink >= start) {
        m_error = "Damaged replay frame at offset " + std::to_string(start);
        return false;
    }
    if (!world.ReadChangeFrame(r, forward, ScenarioHeader::GameFormatVersion()) || r.u32() != kFrameEndMarker || !r.ok()) {
        m_error = "Damaged replay frame at offset " + std::to_string(start);
        return false;
    }
    if (forward) {
        m_lastApplied = static_cast<std::uint32_t>(start);
        m_next = start + r.Pos();
    } else {
        m_next = start;
        m_lastApplied = backLink;
    }
    return true;
}

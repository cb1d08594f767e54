/*
 * Walks a recording held in memory: a header, then change frames with further headers possibly in
 * between. Open must succeed first; it keeps a copy of the bytes and sets m_next just past the
 * header. ReadFrame then hands at most one frame per call to the world and keeps two offsets,
 * m_next for going forwards and m_lastApplied for going back. They move once a frame is accepted,
 * except that m_next also passes appended headers.
 */
#include "Arena/VcrFileSource.h"

#include "Arena/Arena.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "common/ByteWriter.h"

namespace {
constexpr std::uint16_t kMaxBaseName = 1024;

std::string Damaged(std::size_t at, const ByteReader& r)
{
    return "Damaged replay frame at offset " + std::to_string(at) + (r.Error().empty() ? "" : ": " + r.Error());
}
}  // namespace

bool VcrFileSource::ReadHeader(ByteReader& r, bool appended, VcrHeader& header)
{
    if (!header.version.Read(r)) return false;
    header.sessionName = r.str16();
    const std::uint16_t n = r.u16();
    if (!r.ok()) return false;
    if (n == 0 || n > kMaxBaseName) {
        r.Fail("replay header: base file name of " + std::to_string(n) + " bytes");
        return false;
    }
    const std::string_view base = r.bytes(n);
    if (!r.ok()) return false;
    header.baseFile = std::string(base.substr(0, base.find('\0')));
    // The first header has a start time only when it is not 0; the file version follows either way.
    header.hasStartTime = appended;
    // The peek is a copy, so r stays put. If the next eight bytes equal the current game format
    // version, they are taken as the base version and the start time is 0; otherwise the first
    // four are read as the start time.
    if (!appended && r.Left() >= 8) {
        ByteWriter expected;
        ScenarioHeader::GameFormatVersion().Write(expected);
        ByteReader peek = r;
        header.hasStartTime = peek.bytes(8) != expected.Data();
    }
    header.startTime = header.hasStartTime ? r.u32() : 0;
    return header.baseVersion.Read(r) && r.ok();
}

bool VcrFileSource::Open(const std::string& bytes, std::string& error)
{
    m_bytes = bytes;
    m_header = VcrHeader{};
    ByteReader r(m_bytes);
    if (!m_header.version.Read(r)) m_header.version = FormatVersion();
    error = CheckReplayVersion(m_header.version);
    if (!error.empty()) return false;
    // ReadHeader reads the version itself, so it needs a reader back at the start.
    ByteReader again(m_bytes);
    if (!ReadHeader(again, false, m_header)) {
        error = "Damaged VCR file header";
        return false;
    }
    m_next = again.Pos();
    m_lastApplied = 0;
    m_error.clear();
    return true;
}

bool VcrFileSource::ReadFrame(Arena& world, bool forward)
{
    m_error.clear();
    if (!forward && m_lastApplied == 0) return false;  // at the first frame
    std::size_t start = forward ? m_next : m_lastApplied;
    if (forward) {
        // Headers appended after saves lie between frames: step over them.
        while (start + 4 <= m_bytes.size()) {
            ByteReader peek(std::string_view(m_bytes).substr(start));
            if (peek.u32() == kFrameMarker) break;
            ByteReader r(std::string_view(m_bytes).substr(start));
            VcrHeader appended;
            if (!ReadHeader(r, true, appended) || !CheckReplayVersion(appended.version).empty()) {
                m_error = "Damaged replay header at offset " + std::to_string(start);
                return false;
            }
            start += r.Pos();
            m_next = start;
        }
    }
    if (start >= m_bytes.size()) return false;  // the end of the recording
    if (world.GetPhase() != 0) return false;
    ByteReader r(std::string_view(m_bytes).substr(start));
    std::uint32_t backLink = 0;
    // A back link must point before its own frame, so stepping back moves strictly towards 0 and
    // cannot loop.
    if (!world.ReadChangeFrame(r, forward, m_header.baseVersion, backLink) || backLink >= start) {
        m_error = Damaged(start, r);
        return false;
    }
    if (forward) {
        m_lastApplied = static_cast<std::uint32_t>(start);
        m_next = start + r.Pos();
    } else {
        // With frames at 100, 180 and 260 and 180 applied last, a step back reads 180 again:
        // m_next becomes 180 and m_lastApplied its back link, 100. The next forward step then
        // applies 180 once more.
        m_next = start;
        m_lastApplied = backLink;
    }
    return true;
}

#include "Arena/ReplayRecorder.h"

#include <filesystem>
#include <fstream>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/MainLoop.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "common/ByteWriter.h"
#include "common/DiagnosticHandlers.h"

namespace {
bool Append(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    if (prefix.empty() || s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
    return true;
}
}  // namespace

std::string VcrHeaderBytes(const std::string& sessionName, const std::string& baseName, bool withStartTime, std::uint32_t startTime)
{
    if (baseName.size() >= 0xFFFF) return {};
    ByteWriter w;
    ReplayFormatVersion().Write(w);
    w.str16(sessionName);
    w.u16(static_cast<std::uint16_t>(baseName.size() + 1));
    w.bytes(baseName);
    w.u8(0);
    if (withStartTime) w.u32(startTime);
    ScenarioHeader::GameFormatVersion().Write(w);
    return w.ok() ? w.Data() : std::string();
}

bool WriteVcrHeader(Session& session, const std::string& basePath)
{
    if (!session.replayRecording || session.replayPath.empty()) return false;
    std::string base = basePath;
    const std::string& folder = GetSessionSettings().scenarioDir;
    if (StartsWithNoCase(base, folder)) base = base.substr(folder.size());
    const std::uint32_t now = session.arena ? session.arena->GameTime() : 0;
    // A header appended after a save always carries its start time, so a player can step over it.
    const std::string header = VcrHeaderBytes(session.name.Get(), base, now != 0 || session.replayOffset != 0, now);
    if (header.empty() || !Append(session.replayPath, header)) return false;
    // Back links are true offsets of the previous frame: the next frame's still names the frame
    // before this header, so playing backwards steps over it.
    session.replayOffset += static_cast<std::uint32_t>(header.size());
    return true;
}

namespace {
// A frame that could not be written ends the recording: what is saved stays playable (a frame written
// in part is cut off and nothing follows it), the player is told, and an automatic run, which is run
// for its output, fails and ends.
void EndRecordingAfterFailedWrite(Session& session)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(session.replayPath, ec);
    if (!ec && size > session.replayOffset) std::filesystem::resize_file(session.replayPath, session.replayOffset, ec);
    session.replayRecording = 0;
    const std::uint32_t time = session.arena ? session.arena->GameTime() : 0;
    ReportError("Cannot write the recording " + session.replayPath + ": it ends before game time " + std::to_string(time) +
                (ec ? " (and could not be cut back to its last whole frame)" : ""));
    if (GetSessionSettings().autoRun) {
        CountFailedRepetition();
        session.closing = 1;
    }
}
}  // namespace

bool AppendReplayFrame(Session& session, const std::string& frame)
{
    if (!session.replayRecording || session.replayPath.empty()) return false;
    if (!Append(session.replayPath, frame)) {
        EndRecordingAfterFailedWrite(session);
        return false;
    }
    session.replayBackLink = session.replayOffset;
    session.replayOffset += static_cast<std::uint32_t>(frame.size());
    return true;
}

bool ReplayStreamAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || !s->replayPlayback || s->replayFileVersion >= v;
}

std::string CheckReplayVersion(const FormatVersion& v)
{
    if (v == FormatVersion()) return "Probable Zero-Length VCR file!";
    if (v <= FormatVersion(1, 0, 2, 0)) return "VCR Files v1.0.2 and older are broken and cannot be replayed";
    if (v > ReplayFormatVersion()) return "Selected VCR File has invalid version or later version than this executable supports";
    return {};
}

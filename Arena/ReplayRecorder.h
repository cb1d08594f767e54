#pragma once
// Writing the session's replay recording (.VCR): a header record naming the scenario or saved game the
// recording starts from, then one change frame per tick in which game time moved. Frames carry the
// file offset of the record before them so a player can step back.
#include <cstdint>
#include <string>

#include "common/FormatVersion.h"

class Session;

/// Version of the recordings this program writes.
inline FormatVersion ReplayFormatVersion() { return FormatVersion(1, 0, 23, 0); }
/// Whether the change streams being played are of this form or later (always while recording).
bool ReplayStreamAtLeast(const FormatVersion& version);
/// Frame markers.
constexpr std::uint32_t kFrameMarker = 0xFFFFFFFF;
constexpr std::uint32_t kFrameEndMarker = 0xEEEEEEEE;

/// A header record: this program's replay version, the session name, the base file's name, the start
/// time when asked for, the scenario-file version. Empty when a name is too long to store.
std::string VcrHeaderBytes(const std::string& sessionName, const std::string& baseName, bool withStartTime, std::uint32_t startTime);
/// Appends a header record naming `basePath` to the session's recording (when recording is on). The
/// first header holds a start time only when the game time is not 0; later ones (after saves) always.
bool WriteVcrHeader(Session& session, const std::string& basePath);
/// Appends one frame the world wrote (Arena::WriteChangeFrame); it becomes the next frame's back link.
bool AppendReplayFrame(Session& session, const std::string& frame);
/// Empty when the version can be played; otherwise the message that refuses it.
std::string CheckReplayVersion(const FormatVersion& version);

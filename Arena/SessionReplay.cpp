// The session's replay side: opening a recording over its base file (nested recordings included),
// and playing its frames by mode, step and seek.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Arena/Arena.h"
#include "Arena/GameFile.h"
#include "Arena/ReplayFrameSource.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/VcrFileSource.h"
#include "common/DiagnosticHandlers.h"
#include "common/fixpath.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"

namespace {
// A recording may start from another recording; deeper chains are refused.
constexpr int kMaxReplayNesting = 4;

bool EndsWithNoCase(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

std::string Folder(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string Leaf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Recordings and game files are plain files: a name that a recording stores may point anywhere (a
// device or a pipe would never end), and a file beyond any real game's size is refused.
constexpr std::uintmax_t kMaxFileBytes = 1u << 30;

bool ReadWhole(const std::string& path, std::string& bytes)
{
    const std::string native = plat::ToNativePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(native, ec) || std::filesystem::file_size(native, ec) > kMaxFileBytes || ec) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The same file however it was named (case, separators, relative parts).
std::string Identity(const std::string& path)
{
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(plat::ToNativePath(path), ec);
    return ec ? plat::ToNativePath(path) : canonical.string();
}

bool IsReplayName(const std::string& path) { return EndsWithNoCase(path, ".VCR"); }
}  // namespace

bool Session::ReadReplayFrame(bool forward)
{
    if (!playback || !arena) return false;
    if (playback->ReadFrame(*arena, forward)) {
        ++replayFramesPlayed;
        return true;
    }
    playbackMode = PlaybackMode::Paused;  // the end of the recording (or a damaged frame) pauses playback
    m_playbackError = playback->LastError();
    if (!m_playbackError.empty()) PostGameMessage(m_playbackError + "\n");
    return false;
}

void Session::PlayReplay(std::uint32_t now_ms)
{
    if (!playback) return;
    const bool forward = playbackDirection == 1;
    // Nobody watches an automatic run: the end of the replay ends it.
    const auto playOne = [&] {
        if (!ReadReplayFrame(forward) && GetSessionSettings().autoRun) closing = 1;
    };
    switch (playbackMode) {
    case PlaybackMode::Play:
        if (now_ms - lastFrame_ms >= 1000) {
            playOne();
            lastFrame_ms = now_ms;
        }
        break;
    case PlaybackMode::Fast: playOne(); break;
    case PlaybackMode::Seek:
        while (arena && (forward ? arena->GameTime() < seekTarget : arena->GameTime() > seekTarget) && ReadReplayFrame(forward)) {}
        playbackMode = PlaybackMode::Paused;
        lastFrame_ms = now_ms;
        break;
    default: break;
    }
}

void Session::SeekTo(std::uint32_t time)
{
    if (!arena || !playback) return;
    seekTarget = time;
    playbackDirection = time >= arena->GameTime() ? 1 : 0;
    playbackMode = PlaybackMode::Seek;
    PlayReplay(Arena::MonotonicMs());
}

bool Session::StepReplay(bool forward)
{
    playbackMode = PlaybackMode::Paused;
    return ReadReplayFrame(forward);
}

void Session::RunPlaybackCommand(PlaybackCommand command)
{
    if (!replayPlayback) return;
    const auto run = [this](std::uint8_t direction, PlaybackMode mode) {
        playbackDirection = direction;
        playbackMode = mode;
    };
    switch (command) {
    case PlaybackCommand::BackStep: StepReplay(false); break;
    case PlaybackCommand::ForwardStep: StepReplay(true); break;
    case PlaybackCommand::Reverse: run(0, PlaybackMode::Play); break;
    case PlaybackCommand::Rewind: run(0, PlaybackMode::Fast); break;
    case PlaybackCommand::Play: run(1, PlaybackMode::Play); break;
    case PlaybackCommand::FastForward: run(1, PlaybackMode::Fast); break;
    case PlaybackCommand::Pause: playbackMode = PlaybackMode::Paused; break;
    case PlaybackCommand::End: closing = 1; break;
    }
}

bool Session::OpenReplay(const std::string& path, std::string& error)
{
    if (replayRecording) {
        const auto dot = path.find_last_of('.');
        std::string numbered;
        if (dot != std::string::npos && MakeNumberedFileName(path.substr(0, dot + 1), ".VCR", 3, numbered)) replayPath = numbered;
    }
    std::vector<std::string> open;
    if (!LoadReplay(path, 0, open, error)) return false;
    filePath = path;
    playbackDirection = 1;
    playbackMode = PlaybackMode::Paused;
    state = kStateLoaded;
    return true;
}

bool Session::LoadReplay(const std::string& path, int depth, std::vector<std::string>& open, std::string& error)
{
    const std::string identity = Identity(path);
    if (std::find(open.begin(), open.end(), identity) != open.end()) {
        error = "Replay file " + path + " refers back to itself";
        return false;
    }
    if (depth >= kMaxReplayNesting) {
        error = "Replay file " + path + " starts from recordings nested too deep";
        return false;
    }
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        error = "Cannot open replay file " + path;
        return false;
    }
    auto source = std::make_unique<VcrFileSource>();
    if (!source->Open(bytes, error)) return false;
    const VcrHeader header = source->Header();
    if (IsReplayName(header.baseFile)) {
        open.push_back(identity);
        const std::string inner = plat::HasDriveLetter(header.baseFile) || header.baseFile.starts_with('/')
            ? header.baseFile : Folder(path) + header.baseFile;
        if (!LoadReplay(inner, depth + 1, open, error)) return false;
        // The outer recording starts where the inner one stood at its start time.
        seekTarget = header.startTime;
        playbackDirection = 1;
        playbackMode = PlaybackMode::Seek;
        PlayReplay(Arena::MonotonicMs());
        if (!m_playbackError.empty()) {
            error = m_playbackError;
            return false;
        }
    } else if (!LoadReplayBase(path, header.baseFile, error)) {
        return false;
    }
    replayFileVersion = header.version;
    playback = std::move(source);
    m_playbackError.clear();
    return true;
}

bool Session::LoadReplayBase(const std::string& replayPath, const std::string& stored, std::string& error)
{
    // A name with a drive or root is used as it stands; any name is then looked for in the replay's
    // folder and in the scenario folder.
    std::vector<std::string> candidates;
    if (plat::HasDriveLetter(stored) || stored.starts_with('/') || stored.starts_with('\\')) candidates.push_back(stored);
    else candidates.push_back(Folder(replayPath) + stored);
    candidates.push_back(Folder(replayPath) + Leaf(stored));
    const std::string& scenarioDir = GetSessionSettings().scenarioDir;
    if (!scenarioDir.empty()) {
        const bool slash = scenarioDir.back() == '/' || scenarioDir.back() == '\\';
        candidates.push_back(scenarioDir + (slash ? "" : "/") + stored);
        candidates.push_back(scenarioDir + (slash ? "" : "/") + Leaf(stored));
    }
    std::string bytes, found;
    for (const std::string& c : candidates)
        if (ReadWhole(c, bytes)) {
            found = c;
            break;
        }
    if (found.empty()) {
        error = "Cannot open the file the replay starts from: " + stored;
        return false;
    }
    if (!arena) {
        error = "Failed to load Arena!";
        return false;
    }
    ByteReader r(bytes);
    readingReplayBase = true;
    const bool read = ReadGameFile(*this, r, MapFolderFor(found), error);
    readingReplayBase = false;
    if (!read) {
        if (!r.ok()) error += " (" + r.Error() + ")";
        return false;
    }
    // The sides' selected units and their contact pictures join with the sides and contacts.
    // Nothing is recorded while a replay plays: the world never ticks.
    replayRecording = 0;
    replayPlayback = 1;
    arena->PrepareForPlayback();
    return true;
}

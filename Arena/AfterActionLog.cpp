#include "Arena/AfterActionLog.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "scenario/Side.h"
#include "common/fixpath.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
constexpr std::size_t kMaxPath = 255;

void AppendCut(std::string& path, const std::string& piece)
{
    if (path.size() < kMaxPath) path += piece.substr(0, kMaxPath - path.size());
}

bool CanWrite()
{
    Session* session = CurrentSession();
    return session && !session->afterActionLogPath.empty() && session->arena;
}
}  // namespace

void LogText(Logger& logger, const std::string& text) { *logger << text; }

std::string FormatAfterActionEntry(unsigned long gameTime_s, const std::string& text)
{
    std::string entry = "\n" + std::to_string(gameTime_s) + "\n" + text;
    const bool endsTwo = text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0;
    const bool endsOne = !text.empty() && text.back() == '\n';
    entry += endsTwo ? "" : (endsOne ? "\n" : "\n\n");
    return entry;
}

namespace {

/// The numbered path of one of the session's logs: "<folder><prefix><scenario>.NNN.txt", the folder
/// being the auto-run folder or AALogs beside the session's file (made when missing). False, with the
/// reason, when it cannot be made; true with an empty path when the scenario has no name.
bool NumberedLogPath(const std::string& prefix, std::string& path, std::string* failure)
{
    path.clear();
    Session* session = CurrentSession();
    const std::string name = FileNameSafe(GetSessionScenarioHeader().Name());
    if (name.empty()) return true;
    auto fail = [failure](const std::string& reason) {
        if (failure) *failure = reason;
        return false;
    };

    std::string folder;
    if (Program().autoRunMode) {
        AppendCut(folder, Program().autoRunFolder);
    } else {
        const std::string scenario = session ? session->filePath : std::string();
        const std::size_t cut = scenario.find_last_of("\\/");
        AppendCut(folder, cut == std::string::npos ? scenario : scenario.substr(0, cut + 1));
        if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) AppendCut(folder, "\\");
        AppendCut(folder, "AALogs\\");
        if (!FixPath(folder, Program().programFolder)) return fail("the after-action log folder " + folder + " cannot be made");
    }
    // A relative folder is not made by FixPath: make it here, so the log is not silently dropped.
    std::error_code ec;
    const std::string native = plat::ToNativePath(folder);
    if (!native.empty()) std::filesystem::create_directories(native, ec);
    AppendCut(folder, prefix);
    AppendCut(folder, name);
    AppendCut(folder, ".");
    if (!MakeNumberedFileName(folder, ".txt", 3, path, kMaxPath + 1))
        return fail("no free log name " + folder + "NNN.txt");
    return true;
}

}  // namespace

bool OpenAfterActionLog(std::string* failure)
{
    if (!UserOptionOn(UserOptionId::AALog)) return true;
    Session* session = CurrentSession();
    std::string path;
    if (!NumberedLogPath("AALog_", path, failure)) return false;
    if (path.empty()) return true;
    // The log's writer thread reports nothing: whether the file can be written is tried here.
    if (!std::ofstream(plat::ToNativePath(path), std::ios::app)) {
        if (failure) *failure = "cannot write the after-action log " + plat::ToNativePath(path) + ": " + std::strerror(errno);
        return false;
    }
    if (session) {
        session->afterActionLogPath = path;
        session->afterActionLogTime = 0;
        Logger::InitializeTextLog(path);
    }
    return true;
}

std::string AfterActionLogFolder()
{
    const Session* session = CurrentSession();
    if (!session || session->afterActionLogPath.empty()) return Program().autoRunFolder;
    const std::string& path = session->afterActionLogPath;
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool WriteWeaponStatusLog(std::string* failure)
{
    Session* session = CurrentSession();
    if (!session || !session->arena) return true;
    std::string path;
    if (!NumberedLogPath("WeaponStatus_", path, failure)) return false;
    if (path.empty()) return true;
    std::ofstream out(plat::ToNativePath(path));
    if (!out) {
        if (failure) *failure = "cannot write the weapon status log " + plat::ToNativePath(path) + ": " + std::strerror(errno);
        return false;
    }
    SideList& sides = session->arena->Sides().Sides();
    for (Side* s = sides.First(); s; s = SideList::Next(s)) s->WriteWeaponStatus(out);
    return static_cast<bool>(out);
}

namespace {
/// The game second an entry is stamped with: the world's, but never before an entry already written (the
/// events of a tick are handled at their own seconds, ahead of the clock the later phases still read).
std::uint32_t EntryTime(Session& session)
{
    session.afterActionLogTime = std::max(session.afterActionLogTime, session.arena->GameTime());
    return session.afterActionLogTime;
}
}  // namespace

void WriteAfterActionLogEntry(const std::string& text)
{
    if (!CanWrite()) return;
    Session* session = CurrentSession();
    LogText(Logger::GetInstance(session->afterActionLogPath), FormatAfterActionEntry(EntryTime(*session), text));
}

void WriteAfterActionLogStream(const std::ostringstream& stream)
{
    if (!CanWrite()) return;
    Session* session = CurrentSession();
    LogText(Logger::GetInstance(session->afterActionLogPath),
            "\n" + std::to_string(EntryTime(*session)) + "\n" + stream.str());
}

void LogAfterAction(const char* text)
{
    if (text && UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogEntry(text);
}

void LogAfterActionStream(const std::ostringstream& stream)
{
    if (stream.good() && !stream.str().empty() && UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogStream(stream);
}

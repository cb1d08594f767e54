#include "Arena/AfterActionLog.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "common/fixpath.h"
#include "platform/Paths.h"
#include "zephlib/Logger.h"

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

bool OpenAfterActionLog(std::string* failure)
{
    if (!UserOptionOn(UserOptionId::AALog)) return true;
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
    AppendCut(folder, "AALog_");
    AppendCut(folder, name);
    AppendCut(folder, ".");
    std::string path;
    if (!MakeNumberedFileName(folder, ".txt", 3, path, kMaxPath + 1))
        return fail("no free after-action log name " + folder + "NNN.txt");
    // The log's writer thread reports nothing: whether the file can be written is tried here.
    if (!std::ofstream(plat::ToNativePath(path), std::ios::app))
        return fail("cannot write the after-action log " + plat::ToNativePath(path) + ": " + std::strerror(errno));
    if (session) {
        session->afterActionLogPath = path;
        Logger::InitializeTextLog(path);
    }
    return true;
}

void WriteAfterActionLogEntry(const std::string& text)
{
    if (!CanWrite()) return;
    Session* session = CurrentSession();
    LogText(Logger::GetInstance(session->afterActionLogPath), FormatAfterActionEntry(session->arena->GameTime(), text));
}

void WriteAfterActionLogStream(const std::ostringstream& stream)
{
    if (!CanWrite()) return;
    Session* session = CurrentSession();
    LogText(Logger::GetInstance(session->afterActionLogPath),
            "\n" + std::to_string(session->arena->GameTime()) + "\n" + stream.str());
}

void LogAfterAction(const char* text)
{
    if (text && UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogEntry(text);
}

void LogAfterActionStream(const std::ostringstream& stream)
{
    if (stream.good() && !stream.str().empty() && UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogStream(stream);
}

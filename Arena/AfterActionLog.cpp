#include "Arena/AfterActionLog.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "common/fixpath.h"
#include "zephlib/Logger.h"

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

void OpenAfterActionLog()
{
    if (!UserOptionOn(UserOptionId::AALog)) return;
    Session* session = CurrentSession();
    const std::string name = FileNameSafe(GetSessionScenarioHeader().Name());
    if (name.empty()) return;

    std::string folder;
    if (Program().autoRunMode) {
        AppendCut(folder, Program().autoRunFolder);
    } else {
        const std::string scenario = session ? session->filePath : std::string();
        const std::size_t cut = scenario.find_last_of("\\/");
        AppendCut(folder, cut == std::string::npos ? scenario : scenario.substr(0, cut + 1));
        if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) AppendCut(folder, "\\");
        AppendCut(folder, "AALogs\\");
        if (!FixPath(folder, Program().programFolder)) return;
    }
    AppendCut(folder, "AALog_");
    AppendCut(folder, name);
    AppendCut(folder, ".");
    std::string path;
    if (!MakeNumberedFileName(folder, ".txt", 3, path, kMaxPath + 1)) return;
    if (session) {
        session->afterActionLogPath = path;
        Logger::InitializeTextLog(path);
    }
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

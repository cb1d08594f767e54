/*
 * Gathers the victory and loss reports of the sides as text and closes the scenario in one of two
 * ways. Outside automatic runs the text is kept in a shared string and handed to the player
 * through windows. In an automatic run it goes to a numbered file, the call is recorded, the
 * interface is reset and the session is marked to close.
 */
#include "gameui/ShowScenarioResults.h"

#include <fstream>
#include <sstream>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ProgramSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "common/fixpath.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/EndOfPlayWindows.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/PlayerMessages.h"
#include "gameui/ResetScenarioUI.h"
#include "platform/Paths.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryManager.h"
#include "zephlib/Logger.h"

namespace {
constexpr std::size_t kMaxResultsName = 255;

std::string g_endText;

// The pointer leads into the current side itself, so it is valid only while that side exists; null
// without a world or a matching side.
VictoryManager* PlayerVictory()
{
    Arena* world = CurrentWorld();
    Side* side = world ? world->Sides().Find(world->Sides().CurrentSide()) : nullptr;
    return side ? &side->victory : nullptr;
}

void LogLine(const std::string& line)
{
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << line << "\n";
}
}  // namespace

std::string BuildResultsReport()
{
    std::ostringstream out;
    Arena* world = CurrentWorld();
    if (!world) return {};
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) {
        s->victory.WriteReport(out, false);
        out << "\n";
        s->victory.WriteLossReport(out);
        out << "\n";
    }
    return out.str();
}

std::string WriteResultsReport(const std::string& folder, const std::string& scenarioName)
{
    // The -O folder is often given without its closing separator.
    std::string base = folder;
    // A folder "runs" and scenario "Alpha" give "runs/Alpha". An empty folder stays empty, which
    // keeps the name relative instead of pointing at the root.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    base += scenarioName;
    std::string path;
    if (!MakeNumberedFileName(base, "-Results.TXT", 3, path, kMaxResultsName + 1)) {
        LogLine("No results file can be named for " + base + "NNN-Results.TXT");
        return {};
    }
    std::ofstream file(plat::ToNativePath(path), std::ios::binary);
    file << BuildResultsReport();
    // Flushing first lets the check below catch errors that would otherwise appear only when the
    // file closes.
    file.flush();
    if (!file) {
        LogLine("The results file " + plat::ToNativePath(path) + " cannot be written");
        return {};
    }
    return path;
}

const std::string& EndOfScenarioText() { return g_endText; }

std::string ShowVictoryReport()
{
    VictoryManager* m = PlayerVictory();
    if (!m) return {};
    std::ostringstream out;
    m->WriteReport(out, true);
    return out.str();
}

std::string ShowLossReport()
{
    VictoryManager* m = PlayerVictory();
    if (!m) return {};
    std::ostringstream out;
    m->WriteLossReport(out);
    return out.str();
}

UIW_WINDOW* ShowScenarioResults(int result)
{
    Session* session = CurrentSession();
    if (!Program().autoRunMode) {
        // Stored before any window opens, so EndOfScenarioText already returns this scenario's
        // text by then.
        g_endText = BuildResultsReport();
        // On the screen the evaluation window holds the reports until the player ends the scenario.
        if (InterfaceWindowManager() && session) return OpenBackEndWindow(result != 0);
        // Reached without a window manager or a session. No back-end window will end the scenario
        // here, so the session is marked to close at once.
        if (VictoryManager* m = PlayerVictory()) ShowPauseWindow(m->IsMet());
        if (session) session->closing = 1;
        return nullptr;
    }
    // The scenario name becomes part of a file name, so it is converted before use.
    const std::string name = FileNameSafe(GetSessionScenarioHeader().Name());
    const std::string written = session ? WriteResultsReport(Program().autoRunFolder, name) : std::string();
    // The recorded path is empty when there was no session or the write failed; the run closes
    // down in either case.
    RecordUICall(UICall::Results, 0, written);
    ResetScenarioUI();
    if (session) session->closing = 1;
    return nullptr;
}

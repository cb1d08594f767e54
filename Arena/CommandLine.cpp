/*
 * Turns the program's arguments into an options record and into settings shared through Program(),
 * then leaves acting on the flags to the caller. The exceptions are the processor affinity,
 * applied as soon as its switch is met, and the -O folder, completed against the working folder
 * found before the loop. Arguments are taken left to right, so a repeated switch overwrites its
 * earlier value. Numbers go through LeadingDecimal, which turns bad digits into 0 or a shorter
 * number instead of an error. The usage text is built and logged separately.
 */
#include "Arena/CommandLine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include "Arena/EditorBuild.h"
#include "Arena/ProgramSettings.h"
#include "common/fixpath.h"
#include "zephlib/Logger.h"

namespace {
// The parser does not read this table, so a new switch has to be added both here and in the switch
// statement. Lines carry no line break; CommandLineUsage appends it.
constexpr const char* kUsageLines[] = {
    "Command Line Switches for Orvanel3",
    "------------------------------------",
    "-?           Display this information.",
    "-a or -A     Generate Automatic Save Files.",
    "-C<value>    Start the clock at time compression <value>: 1, 5, 15, 30, 60, 300, 900 or 1800.",
    "-F<seed>     Random seed of the run.",
    "-I<path>     Specify path to Orvanel3.INI file.",
    "-k           Log the keyboard.",
    "-L or -l\t  Maximum execution unit length (default 15s).",
    "-n or -N<name>   Sets default session name.",
    "-O<path>     Output folder of automatic runs (default ATOut).",
    "-R[<count>]  Automatic run of the scenario, <count> times (default 1); needs -C.",
    "-S or -s<section>   Specify .INI file section to use for initialization.",
    "-T or -t     Skip introduction screen.",
    "-v<mode>     Force vesa mode <mode>.",
    "-V           Display version number.",
    "-W or -w     Display Weapon Attack Resolution.",
    "-affinity#   Set the process affinity mask to #.",
};

// Longer text is cut silently; this is how the length limits of the record are kept.
std::string Cut(const std::string& text, std::size_t most) { return text.substr(0, std::min(text.size(), most)); }

// Takes the argument without its dash and ignores case. A bare "affinity" has no number after it
// and is refused, which leaves it to the autosave branch.
bool IsAffinitySwitch(const std::string& body)
{
    if (body.size() <= 8) return false;
    static const char kWord[] = "affinity";
    // The cast matters because tolower is undefined for negative char values.
    for (std::size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(body[i])) != kWord[i]) return false;
    return true;
}

// An empty log name switches logging off.
void Log(const std::string& logName, const std::string& line)
{
    if (!logName.empty()) *Logger::GetInstance(logName) << line << "\n";
}
}  // namespace

// A sign or a leading space stops the scan at once, so "-5" gives 0.
std::uint32_t LeadingDecimal(const std::string& text)
{
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // The 64-bit product cannot overflow, because value is capped at the 32-bit maximum after
        // each digit.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), UINT32_MAX);
    }
    return static_cast<std::uint32_t>(value);
}

// Clamps the number, not its bits: 300 becomes 256, which is bit 8 alone.
int ClampAffinityMask(int mask) { return mask <= 0 ? 0 : (mask >= 256 ? 256 : mask); }

// A mask of 0 gives an empty processor set, which the system call refuses, so the result is false
// with its error code.
bool SetProcessAffinity(int mask, int& errorCode)
{
    mask = ClampAffinityMask(mask);
    cpu_set_t set;
    CPU_ZERO(&set);
    // Nine processors, 0 to 8, cover the highest mask value, 256 = 1 << 8.
    for (int cpu = 0; cpu < 9 && cpu < CPU_SETSIZE; ++cpu)
        if (mask & (1 << cpu)) CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        // Read errno before any other call can overwrite it.
        errorCode = errno;
        return false;
    }
    return true;
}

void ParseCommandLine(CommandLineOptions& options, int argc, const char* const* argv, const std::string& logName)
{
    // Clears what an earlier parse left in the record; the settings behind Program() are not reset
    // and keep values no switch touches.
    options = CommandLineOptions{};
    char cwd[256];
    options.workingFolder = getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
    options.workingFolder += '/';

    ProgramSettings& program = Program();
    for (int i = 1; i < argc; ++i) {
        // Building a string from a null pointer would be undefined.
        if (!argv[i]) continue;
        const std::string arg = argv[i];
        // Anything without a dash is the scenario, and the last one wins. Values must be glued to
        // their switch: "-N foo" sets an empty session name and makes "foo" the scenario.
        if (arg.empty() || arg[0] != '-') {
            options.scenario = Cut(arg, 254);
            continue;
        }
        const std::string body = arg.substr(1);
        // A lone "-" has no letter; it is switched on as '\0' and counted as unknown.
        const std::string value = body.empty() ? std::string() : body.substr(1);
        switch (body.empty() ? '\0' : body[0]) {
        case '?': options.flags |= CommandLineOptions::kUsage; break;
        case 'a':
        case 'A':
            if (IsAffinitySwitch(body)) {
                // At most four digits are read, so "-affinity12345" asks for 1234, which is then
                // clamped to 256.
                const int mask = static_cast<int>(LeadingDecimal(Cut(body.substr(8), 4)));
                int code = 0;
                if (SetProcessAffinity(mask, code))
                    Log(logName, "Process affinity mask set to: " + std::to_string(ClampAffinityMask(mask)));
                else
                    Log(logName, "Error setting affinity mask. Windows error code: " + std::to_string(code));
            } else {
                program.autosaveEnabled = true;
            }
            break;
        case 'C':
        case 'c':
            if (!value.empty()) {
                const std::uint32_t c = LeadingDecimal(value);
                constexpr std::uint32_t kDial[] = {1, 5, 15, 30, 60, 300, 900, 1800};
                // A number that is not on the dial gives 0: -C20 sets 0, -C30 sets 30. A bare -C
                // leaves the setting alone.
                program.startCompression = std::find(std::begin(kDial), std::end(kDial), c) != std::end(kDial) ? static_cast<int>(c) : 0;
            }
            break;
        case 'F':
        case 'f': program.randomSeed = LeadingDecimal(value); break;
        case 'I':
            options.iniFolder = Cut(value, 254);
            if (!options.iniFolder.empty() && options.iniFolder.back() != '\\' && options.iniFolder.back() != '/')
                options.iniFolder += '/';
            break;
        case 'k': options.flags |= CommandLineOptions::kKeyboardLog; break;
        case 'L':
        case 'l': options.executionUnit = static_cast<std::uint16_t>(LeadingDecimal(value)); break;
        case 'N':
        case 'n': program.defaultSessionName = Cut(value, 31); break;
        case 'O':
        case 'o':
            Log(logName, "ATOut directory set to: " + value);
            program.autoRunFolder = Cut(value, 254);
            // A bare -O empties the folder, and an empty folder is not passed to FixPath.
            if (!program.autoRunFolder.empty()) FixPath(program.autoRunFolder, options.workingFolder);
            break;
        case 'R':
        case 'r':
            program.autoRunMode = true;
            // -R0 still means one run, and a bare -R keeps the count already set.
            if (!value.empty()) program.repeatCount = std::max<std::uint32_t>(LeadingDecimal(value), 1);
            // Depends on the count, so it has to follow the line that sets it.
            program.useStoredRandomState = program.repeatCount == 1;
            if (EditorBuildSelected()) program.editorAutoRun = true;
            break;
        case 'S':
        case 's': options.section = Cut(value, 79); break;
        case 'T':
        case 't': options.flags |= CommandLineOptions::kSkipIntro; break;
        // Case matters for this letter: V asks for the version, v sets the video mode.
        case 'V': options.flags |= CommandLineOptions::kVersion; break;
        case 'v': options.videoMode = static_cast<std::uint16_t>(LeadingDecimal(value)); break;
        case 'W':
        case 'w': program.showAttackResolution = true; break;
        case 'Z':
            if (LeadingDecimal(value) == kGisOverlayAccessCode)
                program.gisOverlayMode = true;
            else
                ++options.unknownCount;
            break;
        default: ++options.unknownCount; break;
        }
    }
}

std::string CommandLineUsage()
{
    std::string text;
    for (const char* line : kUsageLines) text += std::string(line) + "\n";
    return text;
}

// Writes to the named log; without a name nothing is written.
void PrintCommandLineUsage(const std::string& logName)
{
    if (!logName.empty()) *Logger::GetInstance(logName) << CommandLineUsage();
}

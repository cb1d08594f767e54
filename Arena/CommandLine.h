#pragma once
// The program's switches: the command-line record, the program-wide switches it sets, the usage text
// and the processor affinity. Nothing on the command line is an error.
#include <cstdint>
#include <string>

struct CommandLineOptions {
    static constexpr std::uint16_t kSkipIntro = 0x1, kKeyboardLog = 0x2, kVersion = 0x100, kUsage = 0x1000;
    std::uint16_t unknownCount = 0;
    std::uint16_t videoMode = 0;
    std::uint16_t flags = 0;
    std::uint16_t executionUnit = 15;
    std::string scenario;       ///< at most 254 characters
    std::string iniFolder;      ///< at most 254 characters, ends with a separator when not empty
    std::string section;        ///< at most 79 characters
    std::string workingFolder;  ///< working directory + '/'
};

/// Fills the record and the program-wide switches (Program()) from the arguments; argv[0] is skipped.
/// Affinity results and the -O folder are logged to `logName` when it is not empty.
void ParseCommandLine(CommandLineOptions& options, int argc, const char* const* argv, const std::string& logName = {});
/// The usage text, one line per switch, each ended by a line break.
std::string CommandLineUsage();
void PrintCommandLineUsage(const std::string& logName);
/// Mask clamped to 0..256 and applied to the process; false with errno in errorCode on failure.
bool SetProcessAffinity(int mask, int& errorCode);
/// The mask SetProcessAffinity applies for a requested value.
int ClampAffinityMask(int mask);
/// Leading decimal digits of text ("12abc" 12, none 0), saturating at the u32 range.
std::uint32_t LeadingDecimal(const std::string& text);

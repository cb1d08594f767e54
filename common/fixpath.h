#pragma once
// Preparing the folders the programs read from and write to, and free names for numbered output files.
// Paths may be written Windows style ("C:\Game\data", '\' separators, any letter case) or Linux style.
// Nothing here changes the process's current folder: the server runs several games on threads.
#include <cstddef>
#include <string>

/// Longest path the configured folders and property-set names may form (the files' 255-byte buffers).
constexpr std::size_t kMaxPathLength = 254;

/// When `path` begins with ".\" (or "./"), replaces those two characters by `baseFolder` (which ends
/// with its separator). Any other path is left unchanged. Returns false, leaving `path` unchanged,
/// when the result would be longer than kMaxPathLength: a cut path would name another folder.
bool ExpandDotPath(std::string& path, const std::string& baseFolder);

/// Prepares a configured folder: expands ".\", then for a path with a drive letter or a Linux
/// absolute path creates every missing folder of it. On return `path` names the folder ready for
/// file names to be appended: '/' separators, ending with '/', and for prepared paths the absolute
/// Linux path with each existing folder spelt as on disk. Relative paths ("data") and paths without
/// a drive ("\data", "\\server\share") are neither tested nor created, as before.
/// An invalid drive, a folder that can be neither entered nor created, or a path too long go to
/// ReportFatalError; should that return (a test's handler throws instead), the result is false.
bool FixPath(std::string& path, const std::string& baseFolder);

/// First free name baseName + k (decimal, zero-padded to `digits`) + suffix for k = 1, 2, ...; a name
/// is taken when a file of that name exists in any letter case. Returns false, `out` unchanged, when
/// the name would not fit in `outSize` bytes with its terminator or every number of `digits` is taken.
bool MakeNumberedFileName(const std::string& baseName, const std::string& suffix, int digits,
                          std::string& out, std::size_t outSize = kMaxPathLength + 1);

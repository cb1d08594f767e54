#pragma once
// File names as the programs write them (Windows style, any case) resolved on a Linux file system.
#include <string>

namespace plat {

/// Turns '\' separators into '/', keeping everything else as written.
std::string NormalizeSeparators(const std::string& path);

/// Finds an existing file or folder whose name matches `path` ignoring case, component by component.
/// Returns the path as it exists on disk, or the normalised input when nothing matches.
std::string ResolveCaseInsensitive(const std::string& path);

}  // namespace plat

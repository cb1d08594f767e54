#pragma once
// Writes a whole file so that a reader sees either the old contents or the new, never a half:
// the bytes go to "<path>.tmp", are flushed to disk, and the temporary is renamed over the path.
#include <cstddef>
#include <string>

/// False (with the reason in *error when given) on any failure; the old file is then untouched
/// and the temporary removed.
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr);

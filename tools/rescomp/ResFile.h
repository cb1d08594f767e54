#pragma once
// The one writer of .RES files: the file id, the data start, one offset per entry plus the end offset,
// then the entries' bytes. Entry i is the i-th element; an empty element is an entry of size 0.
#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

std::string ResFileBytes(std::uint16_t fileId, const std::vector<std::string>& entries);

}  // namespace rescomp

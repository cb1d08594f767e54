/*
 * Builds a resource file in memory: header, running offsets counted from the data start, then the
 * entries.
 */
#include "tools/rescomp/ResFile.h"

#include "common/ByteWriter.h"

namespace rescomp {

std::string ResFileBytes(std::uint16_t fileId, const std::vector<std::string>& entries)
{
    ByteWriter w;
    w.u16(fileId);
    const std::uint32_t offsets = static_cast<std::uint32_t>(entries.size() + 1);
    // Two entries make three offsets, so this is 6 + 12 = 18.
    w.u32(6 + 4 * offsets);
    std::uint32_t at = 0;
    w.u32(at);
    for (const std::string& e : entries) {
        at += static_cast<std::uint32_t>(e.size());
        w.u32(at);
    }
    for (const std::string& e : entries) w.bytes(e);
    return w.Data();
}

}  // namespace rescomp

/*
 * Encodes a picture through EncodePcx, its palette copied and padded with zeros to 768 bytes.
 */
#include "tools/rescomp/PcxWriter.h"

#include "gameui/PcxPicture.h"

namespace rescomp {

std::string PcxBytes(const Picture& p, int bytesPerLine)
{
    std::vector<std::uint8_t> rgb = p.rgb;
    rgb.resize(768, 0);
    return EncodePcx(p.pixels.data(), p.width, p.height, rgb.data(), bytesPerLine);
}

}  // namespace rescomp

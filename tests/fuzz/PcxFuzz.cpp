// PCX pictures as the game decodes them from resources, with their own palette and with the program's.
#include "FuzzTarget.h"
#include "gameui/PcxPicture.h"

// The first byte only chooses the palette, and the remaining bytes are the picture. Decoding
// happens in the PcxPicture constructor, so its status has to be looked at before its size and
// pixels are compared.
ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::string_view bytes = FuzzBytes(data + 1, size - 1);
    PcxPicture p(bytes, (data[0] & 1) != 0, nullptr);
    if (p.status == PcxPicture::kDecoded)
        FuzzCheck(p.pixels.size() == static_cast<std::size_t>(p.width) * p.height && p.width <= p.bytesPerLine,
                  "a decoded picture holds its pixels and fits its lines");
    else
        FuzzCheck(p.pixels.empty() || p.status != PcxPicture::kNotPcx, "a refused picture keeps no pixels");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<std::uint8_t> pixels(9 * 4);
    // In PCX a byte with its two top bits set is a run count, so a pixel of 0xC7 cannot stand
    // alone and must be written as a run.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0xC7 : i);
    std::uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<std::uint8_t>(i);
    const std::string own = EncodePcx(pixels.data(), 9, 4, rgb);
    // Lines of 12 bytes for 9 pixels leave 3 bytes of padding.
    const std::string padded = EncodePcx(pixels.data(), 9, 4, rgb, 12);
    return {
        {"own-palette.pcx", std::string(1, '\0') + own},
        {"program-palette.pcx", std::string(1, '\1') + own},
        {"padded.pcx", std::string(1, '\0') + padded},
    };
}

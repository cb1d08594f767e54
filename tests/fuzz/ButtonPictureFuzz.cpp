// Tool-bar pictures (file 1 of the program's resources): u16 width, u16 height, a 772-byte header from
// the entry's start, then one colour number a pixel. Whatever the bytes, a button takes the picture only
// when the entry holds it whole at a size it can show, and is then as big as the picture and its frame;
// otherwise it keeps its caption.
#include "FuzzTarget.h"
#include "common/ByteWriter.h"
#include "gameui/ActionButton.h"
#include "common/ResourceLoader.h"
#include "uikit/UIButton.h"

namespace {
constexpr std::uint32_t kId = buttonpics::kFile + 0x12;
}

ORVANEL_FUZZ_TARGET(data, size)
{
    const std::string bytes(FuzzBytes(data, size));
    ResourceLoader::Register(kId, bytes);
    UIW_BUTTON button(0, 0, 6, "Zoom");
    const bool used = UseButtonPicture(button, kId);
    ResourceLoader::Unregister(kId);
    if (used) {
        const int w = button.bitmapWidth, h = button.bitmapHeight;
        FuzzCheck(w > 0 && h > 0 && w <= buttonpics::kLargest && h <= buttonpics::kLargest, "a picture of a size a button shows");
        FuzzCheck(bytes.size() >= static_cast<std::size_t>(buttonpics::kHeaderBytes + w * h), "every pixel came from the entry");
        FuzzCheck(button.bitmapArray != nullptr && button.GetText(true).empty(), "the picture replaces the caption");
        FuzzCheck(button.relativeRegion.right - button.relativeRegion.left == w + 2 * Action_Button::kPictureFrame + 1,
                  "as wide as the picture and its frame");
    } else {
        FuzzCheck(button.bitmapArray == nullptr && button.GetText(true) == "Zoom", "no picture: the caption stays");
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    // As rescomp writes a 16 x 11 picture: the size, the program palette's 768 bytes, the pixels.
    ByteWriter w;
    w.u16(16);
    w.u16(11);
    for (int i = 0; i < 768; ++i) w.u8(static_cast<std::uint8_t>(i / 3));
    for (int i = 0; i < 16 * 11; ++i) w.u8(i % 3 == 0 ? 0 : 255);
    const std::string whole = w.Data();
    return {
        {"picture-16x11", whole},
        {"short-by-one", whole.substr(0, whole.size() - 1)},
        {"size-only", whole.substr(0, 4)},
    };
}

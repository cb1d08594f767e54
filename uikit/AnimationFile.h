#pragma once
// Structure check of an animation (FLI/FLC) file before the graphics library plays it: the header,
// every frame and every chunk must lie inside the file, and the pixel chunks must fit the picture.
// The library's decoders trust the file; this keeps damaged or foreign files away from them.
#include <cstdint>
#include <span>
#include <string>

struct AnimationFileInfo {
    int width = 0, height = 0, frames = 0;
};

/// True when the bytes are a playable 8-bit animation; otherwise false with the reason in error.
bool CheckAnimationFile(std::span<const std::uint8_t> bytes, AnimationFileInfo& info, std::string& error);
/// Reads the file (through the paths layer) and checks it. Files above 64 MiB are refused.
bool CheckAnimationFileAt(const std::string& file, AnimationFileInfo& info, std::string& error);

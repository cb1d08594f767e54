// Animation files (8-bit FLC) as the window kit checks them before the graphics library plays them.
#include "FuzzTarget.h"
#include "support/AnimationTestData.h"
#include "uikit/AnimationFile.h"

// Ties the checker's answer to what it leaves behind: an accepted file must have set a width,
// height and frame count above zero, a refused one an error text. Empty input goes to the checker
// as well.
ORVANEL_FUZZ_TARGET(data, size)
{
    AnimationFileInfo info;
    std::string error;
    if (CheckAnimationFile(std::span<const std::uint8_t>(data, size), info, error))
        FuzzCheck(info.width > 0 && info.height > 0 && info.frames > 0, "a playable animation has a picture and frames");
    else
        FuzzCheck(!error.empty(), "a refused animation says why");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    animdata::Animation wide;
    wide.width = 64;
    wide.height = 8;
    wide.frames = 2;
    // One frame is the fewest the target's check allows.
    animdata::Animation single;
    single.frames = 1;
    return {
        {"default.flc", animdata::MakeAnimation({})},
        {"wide.flc", animdata::MakeAnimation(wide)},
        {"single.flc", animdata::MakeAnimation(single)},
    };
}

/*
 * Builds the menu-bar dialogs from numbered layouts. Each settings dialog adds items that show the
 * current values, and the callback given to NewDialogSpec reads the same items back into the
 * settings. Items are known only by the order in which they were added, so the adding lines and
 * the callback have to change together. The legends have no callback and change no setting.
 */
#include "gameui/GameDialogs.h"

#include <array>

#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Arena/TimeCompression.h"
#include "common/DialogSpec.h"
#include "gameui/MenuBar.h"
#include "common/ResourceLoader.h"
#include "gameui/UI2SIDE.h"
#include "gameui/UnitAnimations.h"
#include "Arena/XOAssistance.h"

namespace {
// An empty load counts as a missing text, so the dialog title falls back to the built-in wording.
std::string TextOr(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

constexpr std::array<std::uint16_t, 5> kAssistanceBits{0x01, 0x02, 0x10, 0x20, 0x40};
// Filling and reading both walk this array, so its order, not the bit values, ties each check box
// to its bit.
constexpr std::array<std::uint16_t, 4> kBoxBits{0x10, 0x04, 0x08, 0x20};
}  // namespace

void OpenTimeCompressionDialog()
{
    const std::uint16_t current = TimeCompression().dialValue;
    int marked = 0;
    for (std::size_t i = 0; i < kDialValues.size(); ++i)
        if (kDialValues[i] == current) marked = static_cast<int>(i);
    // A radio's index is the dial index. With no radio marked the dial value stays, but the pause
    // item is still updated.
    auto spec = NewDialogSpec(6, [](DialogSpec& s) {
        for (std::size_t i = 0; i < s.radios.size(); ++i)
            if (s.radios[i]) {
                SelectDialValue(static_cast<int>(i));
                break;
            }
        if (Menu_Bar::Current()) Menu_Bar::Current()->UpdatePauseItem();
    });
    // Column order: the seconds, then the minutes, as the dial lists them.
    for (int i = 0; i < 8; ++i) AddRadioItem(*spec, i == marked);
    ShowDialog(std::move(spec), 0, 0, TextOr(0x7B0229, "Time Compression"));
}

void ShowExecutiveOfficerDialog()
{
    const std::uint16_t assistance = XOAssistance();
    const std::uint16_t boxes = Game().executiveOfficerBoxAppears;
    auto spec = NewDialogSpec(18, [](DialogSpec& s) {
        // One counter runs through the checks in the order they were added: 0-4 assistance, 5-8
        // message boxes, 9 and 10 animations, 11 and 12 sound. The radios have an index of their
        // own.
        std::size_t c = 0;
        std::uint16_t xo = 0;
        for (std::uint16_t bit : kAssistanceBits)
            if (s.checks.at(c++)) xo |= bit;
        SetXOAssistance(xo);
        Game().executiveOfficerAssistance = xo;
        SetPlottedMissionOption(s.radios.at(1));
        std::uint16_t box = 0;
        for (std::uint16_t bit : kBoxBits)
            if (s.checks.at(c++)) box |= bit == 0x08 ? 0x88 : bit;
        Game().executiveOfficerBoxAppears = box;
        AnimationsOn() = s.checks.at(c++);
        Program().animationsPersist = s.checks.at(c++);
        // Clears the low three bits and keeps the upper five: 0xFF with only the first sound box
        // checked becomes 0xFC.
        Game().soundBits &= static_cast<std::uint8_t>(~0x07u);
        if (s.checks.at(c++)) Game().soundBits |= 0x04;
        if (s.checks.at(c++)) Game().soundBits |= 0x01;
    });
    for (std::uint16_t bit : kAssistanceBits) AddCheckItem(*spec, assistance & bit);
    AddRadioItem(*spec, GetPlottedMissionOption() == 0);
    AddRadioItem(*spec, GetPlottedMissionOption() != 0);
    for (std::uint16_t bit : kBoxBits) AddCheckItem(*spec, boxes & bit);
    AddCheckItem(*spec, AnimationsOn());
    AddCheckItem(*spec, Program().animationsPersist);
    AddCheckItem(*spec, Game().soundBits & 0x04);
    AddCheckItem(*spec, Game().soundBits & 0x01);
    ShowDialog(std::move(spec), 20, 20, TextOr(0x7B005E, "Staff Options"));
}

void OpenLegendDialog(int layoutId)
{
    const char* title = layoutId == 37 ? "Map Color Legend" : layoutId == 38 ? "Tactical Color Legend" : "Weather Color Legend";
    ShowDialog(NewDialogSpec(static_cast<std::uint32_t>(layoutId), nullptr), 0, 0, title);
}

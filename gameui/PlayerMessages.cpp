#include "gameui/PlayerMessages.h"

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "gameui/GameErrors.h"

PlayerMessageCounts& GetPlayerMessageCounts()
{
    static PlayerMessageCounts counts;
    return counts;
}

bool IsPlayerView(std::uint16_t sideId, std::uint16_t networkId)
{
    const Arena* world = CurrentWorld();
    const std::uint16_t playerSide = world ? const_cast<Arena*>(world)->Sides().CurrentSide() : 0;
    if (sideId != 0 && sideId != playerSide) return false;
    const std::uint16_t shown = world ? world->CurrentNetworkId() : 0;
    return networkId == 0 || shown == 0 || networkId == shown;
}

bool StaffBoxEnabled(std::uint32_t) { return true; }

void ShowStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId, std::uint32_t,
                    std::uint16_t category, std::uint8_t)
{
    if (category != 256 && !IsPlayerView(sideId, networkId)) {
        WriteAfterActionLogEntry(text);
        return;
    }
    if (category == 256 || StaffBoxEnabled(category)) ++GetPlayerMessageCounts().staffWindows;
    PlaySoundResource(0x7000B);
    PostGameMessage(text);
}

void ShowUnitMessage(const std::string& text, std::uint16_t sideId, std::uint16_t networkId, std::uint32_t staffBit)
{
    if (!IsPlayerView(sideId, networkId)) {
        WriteAfterActionLogEntry(text);
        return;
    }
    if (StaffBoxEnabled(staffBit)) ++GetPlayerMessageCounts().staffWindows;
    PlaySoundResource(0x7000B);
    PostGameMessage(text);
}

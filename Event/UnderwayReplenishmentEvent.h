#pragma once
// Underway replenishment (21): a receiver closes on its source at sea, takes a station beside or astern
// of it, rearms once from the source's magazines and takes fuel minute by minute, most-needed type
// first, until nothing is left to move and no reload of the pair is queued. A unit may be its own
// source: it then rearms from its own magazines at once. The source's station word is the stations the
// queued events hold (astern 0x1, port 0x2, starboard 0x4).
#include <cstdint>
#include <string>
#include <vector>

#include "Event/GameEvent.h"

class Unit;

class UnderwayReplenishmentEvent : public GameEvent {
public:
    static constexpr std::uint32_t kUnderway = 0x1, kRearmReported = 0x2, kRefuelReported = 0x4, kOnStation = 0x8,
                                   kPortHeld = 0x10, kStarboardHeld = 0x20, kRearmDone = 0x40, kAsternHeld = 0x80;
    static constexpr std::uint32_t kStationAstern = 0x1, kStationPort = 0x2, kStationStarboard = 0x4;
    /// On station: closer than this (1/4096 nm).
    static constexpr std::int32_t kStationRange = 818;

    UnderwayReplenishmentEvent() = default;
    UnderwayReplenishmentEvent(std::uint16_t sourceId, std::uint16_t receiverId);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::UnderwayReplenishment); }
    std::uint16_t GetUnitId() const override { return receiverId; }
    void SetUnitId(std::uint16_t id) override { receiverId = id; }
    /// u32 time, u16 source, u16 receiver, u32 flags, u32 rate, u8 count and the fuel types; files
    /// before 3.7.2.18 hold u32 time, u8 under way, u16 source, u16 receiver.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    /// The rearm step: minutes the reloads take (0 when no mount started one).
    std::uint32_t Rearm(Unit& receiver, Unit& source);
    /// Chooses the station and the fuel types; minutes of refuelling, 0 for none.
    std::uint32_t PlanRefuel(Unit& source, Unit& receiver);
    /// One minute of fuel; true while fuel types remain.
    bool TransferFuel(Unit& source, Unit& receiver);

    /// Stations of the source held by queued replenishments other than `except`.
    static std::uint32_t StationWord(std::uint16_t sourceId, const UnderwayReplenishmentEvent* except = nullptr);
    /// Whether two headings (angle units) are less than a degree apart, across north too.
    static bool HeadingsMatch(std::uint32_t a, std::uint32_t b);

    Datatype<std::uint32_t> flags;
    std::vector<std::uint8_t> fuelTypes;
    Datatype<std::uint32_t> rate;
    Datatype<std::uint16_t> sourceId;
    Datatype<std::uint16_t> receiverId;

private:
    bool End(Unit* receiver);
    void FreeStation() { flags = flags & ~(kPortHeld | kStarboardHeld | kAsternHeld); }
    bool KeepStation(Unit& source, Unit& receiver, std::uint32_t now);
};

struct DialogSpec;
/// The reload dialog of a player's rearm: OK moves the counts the player set (each weapon entry's
/// VirtualMount count is the wanted load) between the receiver's stores and the source's magazines;
/// closing moves nothing. The spec's value is the receiver, its data the source.
void ReplenishmentReloadAccepted(DialogSpec& spec);
void ReplenishmentReloadClosed(DialogSpec& spec);

/// Where a rearm's reload dialog goes when the receiver's player is not at this screen: the server
/// hands it to the client playing the receiver's side and answers true (the rearm then takes no time
/// here); false lets the rearm go on as for a local or computer side. Set once at start-up; null for none.
using ReloadDialogRoute = bool (*)(std::uint16_t receiverId, std::uint16_t sourceId, std::uint16_t sideId);
void SetReloadDialogRoute(ReloadDialogRoute route);

/// The operation bar's logistics command: the unit picked (source) supplies the unit selected when the
/// command began (LogisticsDestinationId). Refusals go to the message log; an empty string on success,
/// else the refusal's reason.
std::string ExecuteLogisticsRequest(std::uint16_t sourceId);
/// The receiver of the logistics command being made.
std::uint16_t& LogisticsDestinationId();

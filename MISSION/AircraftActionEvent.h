#pragma once
// The player's orders to flying aircraft (17): the aircraft chosen first (actors) and the units clicked
// next (destinations) become one event that, when run, intercepts what is not friendly, lands at
// friendly ships, bases and facilities, or refuels from friendly aircraft, and tells the player which
// aircraft are left without an order. The two selections live here while the order is being made.
#include <cstdint>
#include <vector>

#include "Event/GameEvent.h"
#include "common/IDRecList.h"

class AircraftActionEvent : public GameEvent {
public:
    AircraftActionEvent() = default;
    /// Takes over both selections (they are left empty); the player's side.
    static AircraftActionEvent* FromSelections(bool intercept, bool land);
    /// One landing order: the aircraft at the destination (a group's members when it is a group; none
    /// when it is missing); the aircraft's side.
    AircraftActionEvent(std::uint16_t aircraftId, std::uint16_t destinationId);

    /// Always false: the event is done once run.
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::AircraftAction); }
    /// The single actor's id, 0 when there are none or several.
    std::uint16_t GetUnitId() const override;
    /// Actors and destinations as whole id lists, u8 intercept, u8 land, u16 side.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override;

    Datatype<std::uint16_t> side;  ///< 0: the player's current side
    IDRecList actors;
    IDRecList destinations;
    std::uint8_t intercept = 0;
    std::uint8_t land = 0;

private:
    void Intercept(std::uint16_t sideId, const std::vector<std::uint16_t>& ordered,
                   const std::vector<std::uint16_t>& targets);
    void Land(std::vector<std::uint16_t>& ordered, const std::vector<std::uint16_t>& targets);
    void Refuel(std::vector<std::uint16_t>& ordered, const std::vector<std::uint16_t>& tankers);
};

/// The aircraft being ordered and the units clicked for them.
IDRecList& AircraftActorSelection();
IDRecList& AircraftDestinationSelection();
/// Empties both selections, then takes the unit and the map's selected units that are planes or air
/// groups of the player's side as the aircraft to order.
void BeginAircraftSelection(std::uint16_t unitId, const std::vector<std::uint16_t>& selection);
/// Sorts the clicked unit and the selection into not friendly, friendly surface and friendly air, and
/// files the order: intercept the first kind, else land at the second, else refuel from the third
/// (clicking only the ordered aircraft sends each home). Without both lists nothing is filed.
void ChooseAircraftDestinations(std::uint16_t clickedUnitId, const std::vector<std::uint16_t>& selection);

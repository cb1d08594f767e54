#pragma once
// The work of a comm order (event 79): comms Active or Passive, once or intermittently. The event
// class keeps its members and stream form; its handler and description call these.
#include <cstdint>

struct CommOrder {
    std::uint32_t time = 0;
    std::uint32_t requestedState = 5;
    std::uint16_t unitId = 0;
    std::uint16_t passiveTime = 0;
    std::int8_t passiveVariation = 0;
    std::uint16_t activeTime = 0;
    std::int8_t activeVariation = 0;
};

/// Removes the unit's queued comm orders, sets the comms-active mark, and for an intermittent order
/// flips `requestedState` and moves `time` to the next spell: true when the order stays queued.
bool HandleCommOrder(CommOrder& order);
/// "Set communications " + " intermittant." / "Active." / "Passive."; true.
bool DescribeCommOrder(const CommOrder& order, char* text, std::uint16_t length);
/// The spread factor of a comm order: (v - 2 x roll + 100) as a byte; 0 becomes 1.
std::uint32_t CommSpreadFactor(std::int8_t v, std::uint16_t roll);

#pragma once
// Events that keep the side data-link networks and the groups on them consistent: a group's network
// check (66), a network merge (5), a side's paths planned again (68) and a unit broadcasting its
// network picture to friendly networks in radio range (83).
#include <cstdint>
#include <functional>

#include "Event/GameEvent.h"

class DetectionAttempt;
class Unit;

class GroupCheckNetEvent : public GameEvent {
public:
    explicit GroupCheckNetEvent(std::uint16_t group = 0, std::uint32_t when = 0) : groupId(group) { time = when; }
    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return groupId; }
    std::uint8_t GetType() const override { return Code(EventType::GroupCheckNet); }
    /// u16 group, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new GroupCheckNetEvent(groupId, time); }

    Datatype<std::uint16_t> groupId;
};

class MergeNetworkEvent : public GameEvent {
public:
    MergeNetworkEvent(std::uint16_t absorbed = 0, std::uint16_t absorbing = 0) : absorbedId(absorbed), absorbingId(absorbing) {}
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::MergeNetwork); }
    /// u16 absorbed, u16 absorbing, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> absorbedId;
    Datatype<std::uint16_t> absorbingId;
};

class NavigateSideEvent : public GameEvent {
public:
    /// Side 0, due 300 seconds from now.
    NavigateSideEvent();
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::NavigateSide); }
    /// u16 side, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    Datatype<std::uint16_t> sideId;
};

class BroadcastNetworkEvent : public GameEvent {
public:
    explicit BroadcastNetworkEvent(std::uint16_t unit = 0) : unitId(unit) {}
    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return unitId; }
    void SetUnitId(std::uint16_t id) override { unitId = id; }
    std::uint8_t GetType() const override { return Code(EventType::BroadcastNetwork); }
    /// u16 unit, u32 time.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new BroadcastNetworkEvent(unitId); }
    bool Describe(char* text, std::uint16_t length) const override;

    Datatype<std::uint16_t> unitId;
};

/// The data-link check of one unit against another (the leader against a group member). The ships
/// issue installs the unit model's check; until then the comms link up and the partner joins the
/// checking unit's network.
using DataLinkCheck = std::function<void(Unit& checking, DetectionAttempt& attempt)>;
void SetDataLinkCheck(DataLinkCheck check);

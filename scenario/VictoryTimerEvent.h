#pragma once
// The victory conditions' periodic check (74), once a minute of game time.
#include <cstdint>

#include "Event/GameEvent.h"

class VictoryTimerEvent : public GameEvent {
public:
    static constexpr std::uint32_t kInterval_s = 60;

    VictoryTimerEvent() = default;
    explicit VictoryTimerEvent(std::uint32_t t) { time = t; }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::VictoryTimer); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
};

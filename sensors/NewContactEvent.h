#pragma once
// Carries one sensor report from the moment of detection to the data-link network that receives it (2).
#include <cstdint>
#include <memory>

#include "Event/GameEvent.h"
#include "sensors/Contact.h"

class NewContactEvent : public GameEvent {
public:
    NewContactEvent() = default;
    /// Takes the report; network 0 means the reporting unit's network. Due at once.
    NewContactEvent(std::uint16_t networkId, std::unique_ptr<Contact> report);

    bool HandleEvent() override;
    std::uint16_t GetUnitId() const override { return m_report ? m_report->GetId() : 0; }
    std::uint8_t GetType() const override { return Code(EventType::NewContact); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    /// Reads with the replay context as well (file version and replay format).
    void Read(ByteReader& r, const ContactStreamContext& ctx);
    void Write(ByteWriter& w) const override;

    std::uint16_t NetworkId() const { return networkId; }
    void SetNetworkId(std::uint16_t id) { networkId = id; }
    std::uint16_t ReporterId() const { return reporterId; }
    void SetReporterId(std::uint16_t id) { reporterId = id; }
    const Contact* Report() const { return m_report.get(); }

private:
    Datatype<std::uint16_t> networkId;
    Datatype<std::uint16_t> reporterId;
    std::unique_ptr<Contact> m_report;
};

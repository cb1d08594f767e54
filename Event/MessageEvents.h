#pragma once
// Text and data carried to a later moment: a scenario author's staff note for a side, a staff alert
// composed by the simulation, a message-log line, and a model's opaque message to itself.
#include <cstdint>
#include <string>

#include "Event/GameEvent.h"

/// Largest text or data block an event reads from a stream.
constexpr std::uint32_t kMaxEventText = 8096;

class StaffNoteEvent : public GameEvent {
public:
    StaffNoteEvent() = default;
    StaffNoteEvent(std::uint16_t side, std::uint32_t when) : sideId(side) { time = when; }

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::StaffNote); }
    /// Time, side, u32 length (terminator included), the bytes.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    void SetText(const std::string& text);
    /// The note up to its first zero byte.
    std::string Text() const;

private:
    Datatype<std::uint16_t> sideId;
    std::string m_text;  // the stored bytes, terminator included
};

class StaffMessageEvent : public GameEvent {
public:
    StaffMessageEvent() = default;
    /// `length` bytes of `text` (callers count the terminator); due now.
    StaffMessageEvent(const char* text, std::uint16_t side, std::uint16_t network, std::uint16_t category,
                      std::uint8_t unitLetter, std::uint32_t length);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::StaffMessage); }
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    std::string Text() const;
    std::uint32_t TextLength() const { return static_cast<std::uint32_t>(m_text.size()); }

private:
    Datatype<std::uint16_t> sideId;
    Datatype<std::uint16_t> networkId;
    Datatype<std::uint32_t> windowValue;
    Datatype<std::uint16_t> category;
    Datatype<std::uint8_t> unitLetter;
    Datatype<std::uint32_t> spare;
    std::string m_text;
};

class NotificationMessageEvent : public GameEvent {
public:
    NotificationMessageEvent() = default;
    NotificationMessageEvent(std::uint32_t code, std::string text, std::uint32_t v) : m_code(code), m_text(std::move(text)), value(v) {}

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::NotificationMessage); }
    /// Time, code, u32 length, the text (no terminator), value.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    GameEvent* Clone() const override { return new NotificationMessageEvent(m_code, m_text, value); }
    bool Describe(char* text, std::uint16_t length) const override;
    const std::string& Text() const { return m_text; }
    std::uint32_t MessageCode() const { return m_code; }
    std::uint32_t Value() const { return value; }

private:
    std::uint32_t m_code = 0xFFFFFFFF;
    std::string m_text;
    Datatype<std::uint32_t> value;
};

class ModelMessageEventBase : public GameEvent {
public:
    ModelMessageEventBase() = default;
    /// Due `delay` seconds from now, message id 0, no data.
    ModelMessageEventBase(std::uint32_t unitId, std::uint32_t delay);

    std::uint16_t GetUnitId() const override { return static_cast<std::uint16_t>(unitId.Get()); }
    /// Time, unit id, message id, u32 data length, the data.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;
    void SetMessage(std::uint32_t id, std::string data);
    const std::string& Data() const { return m_data; }
    std::uint32_t MessageId() const { return messageId; }

protected:
    Datatype<std::uint32_t> unitId;
    Datatype<std::uint32_t> messageId;
    std::string m_data;
};

/// Hands the data back to the unit's damage model when due.
class DamageModelMessageEvent : public ModelMessageEventBase {
public:
    using ModelMessageEventBase::ModelMessageEventBase;
    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::DamageModelMessage); }
};

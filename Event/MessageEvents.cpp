/*
 * Delivers stored text or bytes when an event falls due: notes, staff alerts and log lines go to
 * the user interface, and a model message goes to the unit's damage model. Write puts the type
 * byte first while Read starts at the field after it, so the type must already have been taken
 * from the stream to choose the class. Variable blocks are stored as a length and then the bytes,
 * and all of them are read through ReadBlock, which holds the size limit.
 */
#include "Event/MessageEvents.h"

#include <cstring>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"

namespace {
// u32 length then that many bytes; a length beyond the limit or the bytes left damages the stream.
std::string ReadBlock(ByteReader& r, std::uint32_t length, const char* what)
{
    // Checked before any bytes are taken, so a damaged length cannot ask for a huge block: 8096
    // passes, 8097 fails the stream and gives an empty string.
    if (length > kMaxEventText) {
        r.Fail(std::string(what) + ": length " + std::to_string(length) + " too large");
        return {};
    }
    return std::string(r.bytes(length));
}

// Without a zero byte find gives npos, and substr then returns the whole string.
std::string UpToZero(const std::string& s) { return s.substr(0, s.find('\0')); }
}  // namespace

// The terminator is part of the stored bytes and of the written length: "ABC" is kept and saved as
// 4 bytes.
void StaffNoteEvent::SetText(const std::string& text) { m_text = text + '\0'; }
std::string StaffNoteEvent::Text() const { return UpToZero(m_text); }

bool StaffNoteEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    // Without a world the player's side counts as 0. A note for another side is dropped here, not
    // kept for later.
    const std::uint16_t playerSide = world ? world->Sides().CurrentSide() : 0;
    if (sideId != playerSide) return false;
    ShowUnitMessage(Text(), sideId, 0, 0x20);
    return false;
}

void StaffNoteEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    sideId = r.u16();
    const std::uint32_t length = r.u32();
    m_text = ReadBlock(r, length, "staff note");
}

void StaffNoteEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(sideId);
    w.u32(static_cast<std::uint32_t>(m_text.size()));
    w.bytes(m_text);
}

// The stored size is exactly `length`, whatever the text holds. "Ping" with length 10 copies 5
// bytes and leaves 5 zeros; with length 3 it keeps "Pin" without a terminator, which Text still
// returns whole. `text` must be zero-terminated because strlen measures it; null leaves the block
// empty.
StaffMessageEvent::StaffMessageEvent(const char* text, std::uint16_t side, std::uint16_t network, std::uint16_t cat,
                                     std::uint8_t letter, std::uint32_t length)
    : sideId(side), networkId(network), category(cat), unitLetter(letter)
{
    if (text) {
        m_text.assign(length, '\0');
        std::memcpy(m_text.data(), text, std::min<std::size_t>(length, std::strlen(text) + 1));
    }
    if (const Arena* world = CurrentWorld()) time = world->GameTime();
}

std::string StaffMessageEvent::Text() const { return UpToZero(m_text); }

bool StaffMessageEvent::HandleEvent()
{
    ShowStaffAlert(Text(), networkId, sideId, windowValue, category, unitLetter);
    return false;
}

void StaffMessageEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    sideId = r.u16();
    networkId = r.u16();
    windowValue = r.u32();
    category = r.u16();
    unitLetter = r.u8();
    // Not used when the alert is shown, but read and written so that the stream layout stays
    // aligned.
    spare = r.u32();
    const std::uint32_t length = r.u32();
    m_text = ReadBlock(r, length, "staff message");
}

void StaffMessageEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u16(sideId);
    w.u16(networkId);
    w.u32(windowValue);
    w.u16(category);
    w.u8(unitLetter);
    w.u32(spare);
    w.u32(static_cast<std::uint32_t>(m_text.size()));
    w.bytes(m_text);
}

bool NotificationMessageEvent::HandleEvent()
{
    PostGameMessage(m_text);
    return false;
}

void NotificationMessageEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    m_code = r.u32();
    const std::uint32_t length = r.u32();
    m_text = ReadBlock(r, length, "notification");
    value = r.u32();
}

void NotificationMessageEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(m_code);
    w.u32(static_cast<std::uint32_t>(m_text.size()));
    w.bytes(m_text);
    w.u32(value);
}

bool NotificationMessageEvent::Describe(char* text, std::uint16_t length) const
{
    return DescribeText(m_text.c_str(), text, length);
}

ModelMessageEventBase::ModelMessageEventBase(std::uint32_t id, std::uint32_t delay) : unitId(id)
{
    const Arena* world = CurrentWorld();
    // Without a world the clock counts as 0, so the due time is the bare delay.
    time = (world ? world->GameTime() : 0) + delay;
}

void ModelMessageEventBase::SetMessage(std::uint32_t id, std::string data)
{
    messageId = id;
    m_data = std::move(data);
}

void ModelMessageEventBase::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    unitId = r.u32();
    messageId = r.u32();
    const std::uint32_t length = r.u32();
    m_data = ReadBlock(r, length, "model message");
}

void ModelMessageEventBase::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u32(unitId);
    w.u32(messageId);
    w.u32(static_cast<std::uint32_t>(m_data.size()));
    w.bytes(m_data);
}

bool DamageModelMessageEvent::HandleEvent()
{
    // Back to the unit's damage model; a unit gone or without a model has nothing to do.
    Unit* u = FindUnit(static_cast<std::uint16_t>(unitId.Get()));
    if (!u || !u->damageModel) return false;
    // Empty data is passed as null with size 0. The unit is told of a change when the model's
    // handler returns true.
    if (u->damageModel->HandleMessage(messageId, static_cast<std::uint32_t>(m_data.size()), m_data.empty() ? nullptr : m_data.data()))
        u->DamageModelChanged();
    return false;
}

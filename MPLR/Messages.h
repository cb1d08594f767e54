#pragma once
// The message classes of the protocol. Lobby, status and chunk messages are classes of their own; the
// order messages of a running game, whose effects live with the game's subsystems, are read and written
// field by field from their layout (LayoutMessage) and not yet carried out by this server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MPLR/BattlesetInfo.h"
#include "MPLR/ClientData.h"
#include "MPLR/MessageBase.h"
#include "MPLR/MessageTypes.h"

/// A body read and written from a layout text, one character per field:
/// b u8, h u16, H i16, w u32, W i32, n name, s u16-length block, S u32-length block, L id list (u16 count,
/// u16 ids), R the rest of the payload.
class LayoutMessage : public MessageBase {
public:
    explicit LayoutMessage(int type);
    int GetType() const override { return m_type; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    bool AcceptFrom(const std::string& sender, std::string& why) const override;
    bool Flag() const override;

    /// The layout of a type, or null for types with a class of their own.
    static const char* LayoutOf(int type);
    /// Scalars in layout order (id lists and blocks are in `blocks`).
    std::vector<std::int64_t> numbers;
    std::vector<std::string> blocks;

private:
    int m_type;
};

/// Types 1, 3 and 44: u8 last-chunk flag, u32 length, the chunk.
class ChunkMessage : public MessageBase {
public:
    explicit ChunkMessage(int type) : m_type(type) {}
    int GetType() const override { return m_type; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue&) override {}
    bool Flag() const override { return true; }
    std::uint8_t last = 0;
    std::string chunk;

private:
    int m_type;
};

/// Largest chunk of a transfer.
constexpr std::uint32_t kChunkSize = 4194304;
/// Chunk `index` of `block`: empty with the last flag when nothing is left there.
std::string GetBlobChunk(const std::string& block, std::uint32_t index, bool& last);

// Chat: u16 recipient side (0 = everybody), u16 length, the line (it starts with the sender's name).
class MsgChat : public MessageBase {
public:
    MsgChat() = default;
    MsgChat(std::uint16_t side, std::string line) : recipientSide(side), text(std::move(line)) {}
    int GetType() const override { return 2; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    bool AcceptFrom(const std::string& sender, std::string& why) const override;
    std::uint16_t recipientSide = 0;
    std::string text;
};

// ClientStatusChange: one ClientData record.
class MsgClientStatusChange : public MessageBase {
public:
    MsgClientStatusChange() = default;
    explicit MsgClientStatusChange(const ClientData& d) { record.CopyFrom(d); }
    int GetType() const override { return 4; }
    void Read(ByteReader& r) override { record.Read(r); }
    void Write(ByteWriter& w) const override { record.Write(w); }
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    ClientData record;
};

// A player name alone: NewPlayer (7), GetBattlesets (27), GetScenarioSides (43).
class NameMessage : public MessageBase {
public:
    void Read(ByteReader& r) override { name = mplr::ReadName(r); }
    void Write(ByteWriter& w) const override { mplr::WriteName(w, name); }
    std::string name;
};

class MsgNewPlayer : public NameMessage {
public:
    MsgNewPlayer() = default;
    explicit MsgNewPlayer(std::string player) { name = std::move(player); }
    int GetType() const override { return 7; }
    void Execute(MessageQueue& queue) override;
};

// RemovePlayer: name, u8 connection-gone flag.
class MsgRemovePlayer : public MessageBase {
public:
    MsgRemovePlayer() = default;
    explicit MsgRemovePlayer(std::string player) : name(std::move(player)), connectionGone(1) {}
    int GetType() const override { return 9; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    std::string name;
    std::uint8_t connectionGone = 0;
};

class MsgGameOver : public MessageBase {
public:
    int GetType() const override { return 10; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
};

// ClientAck (21) and ClientJoinSession (42): name, u32 value.
class NameValueMessage : public MessageBase {
public:
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    /// The name must be the sender's own.
    bool AcceptFrom(const std::string& sender, std::string& why) const override;
    bool Flag() const override { return true; }
    std::string name;
    std::uint32_t value = 0;
};

class MsgClientAck : public NameValueMessage {
public:
    int GetType() const override { return 21; }
    void Execute(MessageQueue& queue) override;
};

class MsgClientJoinSession : public NameValueMessage {
public:
    MsgClientJoinSession() = default;
    MsgClientJoinSession(std::string player, std::uint32_t session) { name = std::move(player), value = session; }
    int GetType() const override { return 42; }
    void Execute(MessageQueue& queue) override;
};

class MsgGetBattlesets : public NameMessage {
public:
    int GetType() const override { return 27; }
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
};

// BattlesetList: u32 length, then the catalogue's stream form.
class MsgBattlesetList : public MessageBase {
public:
    MsgBattlesetList() = default;
    explicit MsgBattlesetList(const BattlesetInfoList& list) : catalogue(list) {}
    int GetType() const override { return 30; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    BattlesetInfoList catalogue;
};

// ClientControllerMode: u8 controller.
class MsgClientControllerMode : public MessageBase {
public:
    MsgClientControllerMode() = default;
    explicit MsgClientControllerMode(bool on) : controller(on ? 1 : 0) {}
    int GetType() const override { return 33; }
    void Read(ByteReader& r) override { controller = r.u8(); }
    void Write(ByteWriter& w) const override { w.u8(controller); }
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    std::uint8_t controller = 0;
};

// SessionInfo: u32 length, then a SessionInfo record.
class MsgSessionInfo : public MessageBase {
public:
    MsgSessionInfo() = default;
    explicit MsgSessionInfo(SessionInfo i) : info(std::move(i)) {}
    int GetType() const override { return 40; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    SessionInfo info;
};

// CreateSession: session name, creator's name (the sender's own).
class MsgCreateSession : public MessageBase {
public:
    MsgCreateSession() = default;
    MsgCreateSession(std::string session, std::string creatorName) : sessionName(std::move(session)), creator(std::move(creatorName)) {}
    int GetType() const override { return 41; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    bool AcceptFrom(const std::string& sender, std::string& why) const override;
    std::string sessionName;
    std::string creator;
};

// SendAnnexChunk (47): u32 chunk index, requester name; the answer goes to the sender.
class MsgSendAnnexChunk : public MessageBase {
public:
    MsgSendAnnexChunk() = default;
    MsgSendAnnexChunk(std::uint32_t i, std::string who) : index(i), requester(std::move(who)) {}
    int GetType() const override { return 47; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    std::uint32_t index = 0;
    std::string requester;
};

// AddSaveGame: u32 length, then u32 key and file name, display name, description (u32 length each).
class MsgAddSaveGame : public MessageBase {
public:
    MsgAddSaveGame() = default;
    MsgAddSaveGame(std::uint32_t k, ScenarioInfo e) : key(k), entry(std::move(e)) {}
    int GetType() const override { return 55; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    std::uint32_t key = 0;
    ScenarioInfo entry;
};

// SelectBattleset (32): i16 battleset key (-1: none). Within a session, from its controller: the
// session's battleset, state 1, passed on to the session.
class MsgSelectBattleset : public LayoutMessage {
public:
    explicit MsgSelectBattleset(std::int16_t key = -1) : LayoutMessage(32) { numbers = {key}; }
    void Execute(MessageQueue& queue) override;
    std::int64_t Key() const { return numbers.empty() ? -1 : numbers[0]; }
};

// SelectScenario (28): i16 scenario key (-1: none), u8 load flag. Within a session, from its controller:
// state 2 (3 with the load flag), the session's scenario of its battleset, passed on to the session.
class MsgSelectScenario : public LayoutMessage {
public:
    explicit MsgSelectScenario(std::int16_t key = -1, std::uint8_t load = 0) : LayoutMessage(28) { numbers = {key, load}; }
    void Execute(MessageQueue& queue) override;
    std::int64_t Key() const { return numbers.empty() ? -1 : numbers[0]; }
    bool Load() const { return numbers.size() > 1 && numbers[1] != 0; }
};

/// The message of that type as the decoder makes it before reading, or null for an invalid id.
std::unique_ptr<MessageBase> CreateMessage(std::uint32_t type);

#pragma once
// The message classes of the protocol. Lobby, status, session and chunk messages are classes of their
// own; the order messages of a running game are read and written field by field from their layout
// (LayoutMessage), and those the server does not carry out yet are logged as such.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MPLR/BattlesetInfo.h"
#include "MPLR/ClientData.h"
#include "MPLR/MessageBase.h"
#include "MPLR/MessageTypes.h"

class Session;

namespace mplr {
/// The own player's name for a body: the queue's, empty without a queue.
std::string OwnNameForBody();
}  // namespace mplr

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
    /// The server's world events: 25 reload dialog, 45 hit marker, 46 overlay data, 53 recording, 61
    /// flagship, 67 side change (MPLR/ClientGameExecute).
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    /// The client's line: to the own side's network when asked and a game runs (side 0 goes to all),
    /// "<own name> (net) : text" or " (all) : ", a newline and a zero. Null text: an empty message.
    MsgChat(const char* line, bool toNetwork);
    /// MsgChat(0, "text") would take 0 as the client's null line (an empty message) and the text as
    /// the flag: such a call does not compile (ambiguous); MsgChat(0, std::string(...)) is the side's.
    MsgChat(std::nullptr_t, bool) = delete;
    int GetType() const override { return 2; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue& queue) override;
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
    std::string name;
    std::uint8_t connectionGone = 0;
};

class MsgGameOver : public MessageBase {
public:
    int GetType() const override { return 10; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue& queue) override;
    void ExecuteOnClient(MessageQueue& queue) override;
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
    MsgClientAck() = default;
    MsgClientAck(std::string player, std::uint32_t update) { name = std::move(player), value = update; }
    /// The client's acknowledgement of the update it expects, which then expects the next (never 0):
    /// build one per accepted update.
    explicit MsgClientAck(MessageQueue& queue);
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
    MsgGetBattlesets() = default;
    explicit MsgGetBattlesets(std::string player) { name = std::move(player); }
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
    SessionInfo info;
};

// CreateSession: session name, creator's name (the sender's own).
class MsgCreateSession : public MessageBase {
public:
    MsgCreateSession() = default;
    MsgCreateSession(std::string session, std::string creatorName) : sessionName(std::move(session)), creator(std::move(creatorName)) {}
    explicit MsgCreateSession(std::string session) : MsgCreateSession(std::move(session), mplr::OwnNameForBody()) {}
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
    explicit MsgSendAnnexChunk(std::uint32_t i) : MsgSendAnnexChunk(i, mplr::OwnNameForBody()) {}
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
    void ExecuteOnClient(MessageQueue& queue) override;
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
    void ExecuteOnClient(MessageQueue& queue) override;
    std::int64_t Key() const { return numbers.empty() ? -1 : numbers[0]; }
};

// SelectScenario (28): i16 scenario key (-1: none), u8 load flag. Within a session, from its controller:
// state 2 (3 with the load flag), the session's scenario of its battleset, passed on to the session.
class MsgSelectScenario : public LayoutMessage {
public:
    explicit MsgSelectScenario(std::int16_t key = -1, std::uint8_t load = 0) : LayoutMessage(28) { numbers = {key, load}; }
    void Execute(MessageQueue& queue) override;
    void ExecuteOnClient(MessageQueue& queue) override;
    std::int64_t Key() const { return numbers.empty() ? -1 : numbers[0]; }
    bool Load() const { return numbers.size() > 1 && numbers[1] != 0; }
};

// StaffMessage (13, server only): u16 length, then a block: u16 network id, u16 text length (with its
// terminating zero), the text and the zero, u32 user value, u16 alert category, u32 unit type letter.
class MsgStaffMessage : public MessageBase {
public:
    MsgStaffMessage() = default;
    MsgStaffMessage(std::uint16_t network, std::string line, std::uint32_t value, std::uint16_t cat, std::uint32_t letter)
        : networkId(network), text(std::move(line)), userValue(value), category(cat), unitLetter(letter) {}
    int GetType() const override { return 13; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue&) override {}
    void ExecuteOnClient(MessageQueue& queue) override;
    std::uint16_t networkId = 0;
    std::string text;
    std::uint32_t userValue = 0;
    std::uint16_t category = 0;
    std::uint32_t unitLetter = 0;
};

// ScenarioSides (31, server only): u32 length, then a block: u16 side count, per side u16 id, u32 name
// length and the name. The sides players may take: open to players, with a unit in one of their missions.
class MsgScenarioSides : public MessageBase {
public:
    MsgScenarioSides() = default;
    /// The sides of a hosted game.
    explicit MsgScenarioSides(Session& game);
    int GetType() const override { return 31; }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    void Execute(MessageQueue&) override {}
    void ExecuteOnClient(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    std::vector<std::pair<std::uint16_t, std::string>> sides;
};

// GetScenarioSides (43): the requester (the sender's own name); the sides go to the requester.
class MsgGetScenarioSides : public NameMessage {
public:
    MsgGetScenarioSides() = default;
    explicit MsgGetScenarioSides(std::string player) { name = std::move(player); }
    int GetType() const override { return 43; }
    void Execute(MessageQueue& queue) override;
    bool Flag() const override { return true; }
    bool AcceptFrom(const std::string& sender, std::string& why) const override;
};

// BeginScenario (29): u16 difficulty flags. From the session's controller, with a game loaded: the
// players take their sides, the game's start data goes to the session in chunks, the game runs.
class MsgBeginScenario : public LayoutMessage {
public:
    explicit MsgBeginScenario(std::uint16_t difficulty = 0) : LayoutMessage(29) { numbers = {difficulty}; }
    void Execute(MessageQueue& queue) override;
    std::uint16_t Difficulty() const { return numbers.empty() ? 0 : static_cast<std::uint16_t>(numbers[0]); }
};

// SendScenarioChunk (48) and SendUpdateChunk (49): u32 chunk index, requester (the sender's own name);
// answered to the sender from the session's last block (start data or update).
class MsgSendSessionChunk : public LayoutMessage {
public:
    explicit MsgSendSessionChunk(int type, std::uint32_t index = 0, std::string requester = {}) : LayoutMessage(type)
    {
        numbers = {index};
        blocks = {std::move(requester)};
    }
    /// The client's request for the next chunk: the queue's counter of that transfer (48: start data,
    /// 49: update), the own name.
    MsgSendSessionChunk(int type, MessageQueue& queue);
    void Execute(MessageQueue& queue) override;
};

// SaveGame (54): empty. The session's game is saved under its name in the scenario folder, and the
// catalogue's saved games gain it.
class MsgSaveGame : public LayoutMessage {
public:
    MsgSaveGame() : LayoutMessage(54) {}
    void Execute(MessageQueue& queue) override;
};

// Orders of a running game that the server carries out, on the session's thread in its world.
// To a unit: GameEvent (5: u16 length, an event list; its first event is scheduled), AddEventToPathPoint
// (6: u16 unit, i32 lat, i32 lon, u16 length, an event list), SetUnitPath (8: u16 unit, u16 length, a
// point list), SetFormationSensorMode and SetFormationCommMode (11, 12: u16 unit, u16 length, an event
// type byte and the event), UnitGivenOrders (14: u16 unit), RemoveUnitEvents (15: u16 unit, u8 event
// type), DetachUnit (16: u16 group, u16 member), ShipPatrolSet (17: u16 member, u16 station axis, i32
// range and bearing A, i32 range and bearing B, u8 station kind), AddUnitToGroup (35: u16 unit, u16
// group, u8 station kind, the station's record unless the kind is 0), ChangeUnitThreats (38: u16 unit,
// u32 mask) and CreateSonobuoyLeg (62: u16 unit, i32 lat, i32 lon; lat 0x7FFFFFFF = from the unit).
// To a side: CreateMission (18: u16 side, the name as a text, u16 create code, the settings, u16
// target, id list, u8 1 = targeted / 0 = zoned), Intercept (26: u16 side, u32 length, interceptor ids,
// target ids), ForceUnassigned (37: u16 side, u16 unit, id list), SetThreatPoly (39: u16 zone, a point
// list, u32 mask, u16 side), ChangeFlagship (61: u16 side, u16 unit), AddRefPoint (24: u16 side, i32
// lat, i32 lon), DeleteRefPoint (57: u16 side, u16 point), MoveRefPoint (58: u16 side, u16 point, i32
// lat, i32 lon), SetRulesOfEngagement (63: u16 side, a property set) and Rename (68: u8 kind, 1 a
// group and 2 a reference point, u16 side, u16 group or point, u16 length and the name).
// To a network's contacts: DropContact (19), MarkContactAsProbableKill (59: u16 network, u16 contact)
// and MarkContactHostile (34: u16 network, u16 contact, id list).
// A player orders only its own side, its units and networks, and an event only for a unit of its side;
// anything else is refused, logged and counted. Ids naming nothing are dropped; a nested block that
// does not read is a bad body (logged and counted). Records in blocks are read in this program's own
// format, the one every client writes.
class MsgUnitOrder : public LayoutMessage {
public:
    explicit MsgUnitOrder(int type) : LayoutMessage(type) {}
    void Execute(MessageQueue& queue) override;
};

// ---- The client's constructors of the orders it sends: each fills its type's layout above from the
// sending command's arguments; blocks are written here from the caller's objects, which stay the caller's.
class GameEvent;
class LatLonPoint;
class PathPoint;
class PlaneRecRefList;
class PropertySet;
class StationRecord;

/// Largest u16-length block: a longer one is refused before sending (`Oversized`).
constexpr std::size_t kMaxShortBlock = 0xFFFF;

class MsgClientOrder : public MsgUnitOrder {
public:
    /// A block of the body is longer than its u16 length can say: the message must not go out.
    bool Oversized() const;

protected:
    MsgClientOrder(int type, std::vector<std::int64_t> fields, std::vector<std::string> blockFields = {});
};

namespace mplr {
/// u16 count 1, then the event's record.
std::string EventBlock(const GameEvent& event);
/// u16 count, then every point of the chain from `first` on (an empty list for none).
std::string PathBlock(const PathPoint* first);
/// The aircraft list, the station's kind byte (0 for none) and, with one, the station's record.
std::string LaunchBlock(PlaneRecRefList& aircraft, const StationRecord* station);
/// u16 ids without their count (an id-list field).
std::string IdField(const std::vector<std::uint16_t>& ids);
}  // namespace mplr

struct MsgGameEvent : MsgClientOrder {
    explicit MsgGameEvent(const GameEvent& event);
};
struct MsgClientAddEventToPathPoint : MsgClientOrder {
    MsgClientAddEventToPathPoint(std::uint16_t unitId, const PathPoint& point, const GameEvent& event);
};
struct MsgClientSetUnitPath : MsgClientOrder {
    MsgClientSetUnitPath(const PathPoint* first, std::uint16_t unitId);
};
/// 11 with a sensor-state event, 12 with a communication-state event: the event's record alone.
struct MsgSetFormationSensorMode : MsgClientOrder {
    MsgSetFormationSensorMode(std::uint16_t unitId, const GameEvent& sensorState);
};
struct MsgClientSetFormationCommMode : MsgClientOrder {
    MsgClientSetFormationCommMode(std::uint16_t unitId, const GameEvent& commState);
};
struct MsgUnitGivenOrders : MsgClientOrder {
    explicit MsgUnitGivenOrders(std::uint16_t unitId) : MsgClientOrder(14, {unitId}) {}
};
struct MsgRemoveUnitEvents : MsgClientOrder {
    MsgRemoveUnitEvents(std::uint16_t unitId, std::uint8_t eventType) : MsgClientOrder(15, {unitId, eventType}) {}
};
/// The group, then the member leaving it.
struct MsgDetachUnit : MsgClientOrder {
    MsgDetachUnit(std::uint16_t groupId, std::uint16_t memberId) : MsgClientOrder(16, {groupId, memberId}) {}
};
/// The formation member being edited, the window's station axis, the sector's two range-bearing pairs,
/// the station kind.
struct MsgShipPatrolSet : MsgClientOrder {
    MsgShipPatrolSet(std::uint16_t memberId, std::uint16_t axis, std::int32_t rangeA, std::int32_t bearingA,
                     std::int32_t rangeB, std::int32_t bearingB, std::uint8_t kind)
        : MsgClientOrder(17, {memberId, axis, rangeA, bearingA, rangeB, bearingB, kind}) {}
};
struct MissionSettings;
/// 18: the side, the name (cut at 31 characters), the create code, the settings, the target (0 for a
/// zoned mission), the unit ids, then 1 for a targeted mission and 0 for a zoned one.
struct MsgCreateMission : MsgClientOrder {
    MsgCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode, const MissionSettings& settings,
                     std::uint16_t targetId, const std::vector<std::uint16_t>& unitIds);
    /// The zoned form.
    MsgCreateMission(std::uint16_t sideId, const std::string& name, std::uint16_t createCode, const MissionSettings& settings,
                     const std::vector<std::uint16_t>& unitIds);
};
/// 20: the side, then its missions as edited (the server's edit-list form); empty for a side the world
/// does not know.
struct MsgMissionsEdited : MsgClientOrder {
    explicit MsgMissionsEdited(std::uint16_t sideId);
};
struct MsgDropContact : MsgClientOrder {
    MsgDropContact(std::uint16_t networkId, std::uint16_t contactId) : MsgClientOrder(19, {networkId, contactId}) {}
};
/// 22 and 26: the side, then the order's block (u32 length).
struct MsgAirStrike : MsgClientOrder {
    MsgAirStrike(std::uint16_t sideId, std::string block) : MsgClientOrder(22, {sideId}, {std::move(block)}) {}
};
struct MsgIntercept : MsgClientOrder {
    MsgIntercept(std::uint16_t sideId, std::string block) : MsgClientOrder(26, {sideId}, {std::move(block)}) {}
};
struct MsgReloadMount : MsgClientOrder {
    MsgReloadMount(std::int16_t change, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e, std::uint16_t f,
                   std::uint16_t g, std::uint8_t h)
        : MsgClientOrder(23, {change, b, c, d, e, f, g, h, 1}) {}
};
struct MsgAddRefPoint : MsgClientOrder {
    MsgAddRefPoint(std::uint16_t sideId, const LatLonPoint& at);
};
struct MsgMarkContactHostile : MsgClientOrder {
    MsgMarkContactHostile(std::uint16_t networkId, std::uint16_t contactId, const std::vector<std::uint16_t>& ids)
        : MsgClientOrder(34, {networkId, contactId}, {mplr::IdField(ids)}) {}
};
/// The receiving unit or group, the joining unit, the station kind (0: none) and a copy of the station.
struct MsgAddUnitToGroup : MsgClientOrder {
    MsgAddUnitToGroup(const StationRecord* station, std::uint16_t receivingId, std::uint16_t joiningId);
};
struct MsgLaunchAircraft : MsgClientOrder {
    MsgLaunchAircraft(const StationRecord* station, PlaneRecRefList& aircraft);
    /// From a launch block already written (`mplr::LaunchBlock`).
    explicit MsgLaunchAircraft(std::string launchBlock) : MsgClientOrder(36, {}, {std::move(launchBlock)}) {}
};
struct MsgForceUnassigned : MsgClientOrder {
    MsgForceUnassigned(std::uint16_t sideId, std::uint16_t unitId, const std::vector<std::uint16_t>& ids)
        : MsgClientOrder(37, {sideId, unitId}, {mplr::IdField(ids)}) {}
};
struct MsgChangeUnitThreats : MsgClientOrder {
    MsgChangeUnitThreats(std::uint16_t unitId, std::uint32_t mask) : MsgClientOrder(38, {unitId, mask}) {}
};
/// The zone (0: a new one), its outline from `first` on (none: deleted), the threat mask, the side.
struct MsgSetThreatPoly : MsgClientOrder {
    MsgSetThreatPoly(std::uint16_t zoneId, const PathPoint* first, std::uint32_t mask, std::uint16_t sideId);
};
struct MsgDeleteRefPoint : MsgClientOrder {
    MsgDeleteRefPoint(std::uint16_t sideId, std::uint16_t pointId) : MsgClientOrder(57, {sideId, pointId}) {}
};
struct MsgMoveRefPoint : MsgClientOrder {
    MsgMoveRefPoint(std::uint16_t sideId, std::uint16_t pointId, const LatLonPoint& at);
};
struct MsgMarkContactAsProbableKill : MsgClientOrder {
    MsgMarkContactAsProbableKill(std::uint16_t networkId, std::uint16_t contactId) : MsgClientOrder(59, {networkId, contactId}) {}
};
struct MessageToggleBatteryRecharge : MsgClientOrder {
    MessageToggleBatteryRecharge(std::uint16_t unitId, std::uint8_t on) : MsgClientOrder(60, {unitId, on}) {}
};
struct MsgChangeFlagship : MsgClientOrder {
    MsgChangeFlagship(std::uint16_t sideId, std::uint16_t unitId) : MsgClientOrder(61, {sideId, unitId}) {}
};
/// The unit selected for path editing and the point's position (the invalid position for none).
struct MsgCreateSonobuoyLeg : MsgClientOrder {
    MsgCreateSonobuoyLeg(std::uint16_t pathEditUnitId, const PathPoint* point);
};
/// The side and the set's stream form.
struct MessageSetRulesOfEngagement : MsgClientOrder {
    MessageSetRulesOfEngagement(std::uint16_t sideId, PropertySet& rules);
};
struct MsgWeaponRetarget : MsgClientOrder {
    MsgWeaponRetarget(std::uint16_t a, std::uint16_t b, const LatLonPoint& at);
};
enum class RenameKind : std::uint8_t;
struct MsgRename : MsgClientOrder {
    MsgRename(RenameKind kind, std::uint16_t sideId, std::uint16_t id, const std::string& name);
};

/// Message 50 from the session's controller: byte direction (or argument), byte command.
class MsgSessionPlayback : public LayoutMessage {
public:
    MsgSessionPlayback() : LayoutMessage(50) {}
    MsgSessionPlayback(std::uint8_t direction, std::uint8_t command) : LayoutMessage(50) { numbers = {direction, command}; }
    void Execute(MessageQueue& queue) override;
};

/// The start data of a hosted game (message 3's block): u32 update number, u16 difficulty flags, u32
/// user-option bits, then the game as a saved game. The world's changes are gathered for the clients
/// (and a recording) from here on, and whole records written into it stop being new for the clients.
/// Built on the session's thread; false when the game does not write.
class ServerSession;
bool StartData(ServerSession& session, std::string& block);

/// The start block of message 53 (to the session: u32 length, then this block): u32 update number,
/// then the game as a saved game; the world's changes are gathered for the clients from here on. Built
/// on the session's thread; false when the game does not write.
class ServerSession;
bool PlaybackStartBlock(ServerSession& session, std::string& block);

/// A mission's settings as orders carry them: u16 pursuit radius, u32 flags, twelve u16 intermittence
/// values, u32 start delay, u32 start window, the parameter set's name (u16 length, the bytes; made a
/// registry id again on reading), u32 follow-on.
struct MissionSettings;
bool ReadMissionSettingsMessage(ByteReader& r, MissionSettings& out);
void WriteMissionSettingsMessage(ByteWriter& w, const MissionSettings& settings);

/// The calling thread's session when it hosts a game, or null (logged and counted).
class ServerSession;
ServerSession* SessionWithGame(MessageQueue& queue, const MessageBase& m);

/// The message of that type as the decoder makes it before reading, or null for an invalid id.
std::unique_ptr<MessageBase> CreateMessage(std::uint32_t type);

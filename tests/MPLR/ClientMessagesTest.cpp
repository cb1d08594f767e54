// The bodies the client builds, byte by byte, each read back by the type's own reader (one writer, one
// reader), with the own name, side and counters the client's queue holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/GameEvent.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MISSION/MissionSettings.h"
#include "common/StreamHelpers.h"
#include "common/ListOf.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

using mptest::Body;
using mptest::Envelope;

namespace {

// Turns a body into spaced uppercase pairs, so a mismatch prints as readable bytes: "hi" becomes
// "68 69". An empty body gives an empty string.
std::string Hex(const std::string& bytes)
{
    std::string out;
    // "%02X " writes two digits and a space, and snprintf adds the terminating zero, so four chars
    // are exactly enough. Going through unsigned char keeps a byte such as FF from being
    // sign-extended to more digits.
    char b[4];
    for (const unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// Builds the client record that the status messages carry. Name, session and side are the only
// things that differ between players here.
ClientData Record(const std::string& name, std::uint32_t session, std::uint16_t side)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.sideId = side;
    // A record without a side carries status 0x10, one with a side carries 0; the tests use side 0
    // for an umpire.
    d.status = side != 0 ? 0 : 0x10;
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

// Gives each test a queue owned by "Bob" on a fake network. Messages from the server are put in
// with Server, take effect through Pump, and what the client sends is read from net.
class ClientMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
    }
    void TearDown() override
    {
        // The current session is reached through a free function and is no member of the fixture,
        // so it has to be closed here or the next test would start inside it. It goes before the
        // queue it was joined through.
        CloseCurrentSession();
        queue.reset();
    }
    // Wraps the message as coming from "Hub" and hands it to Bob's end of the fake network. The
    // queue acts on it when Pump runs.
    void Server(const MessageBase& m) { net.Deliver("Bob", Envelope("Hub", 0, m), "default"); }
    // Processes until the queue reports nothing more to do. The limit of 20 passes keeps a queue
    // that always reports work from hanging the test.
    void Pump()
    {
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
    }
    /// Bob in session Alpha playing `side`.
    void JoinAlphaAs(std::uint16_t side)
    {
        // Each player is announced before the record that describes him, and the session is
        // announced before Bob's record places him in session 1.
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, 0)));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        Server(MsgClientStatusChange(Record("Bob", 1, side)));
        Pump();
        // A failed ASSERT returns from this helper only, not from the calling test, which carries
        // on with its next line.
        ASSERT_NE(CurrentSession(), nullptr);
        ASSERT_EQ(queue->GetOwnSideId(), side);
    }
    /// The body, read back by the reader the server uses for that type, must write the same bytes.
    static std::unique_ptr<MessageBase> ReadBack(const MessageBase& m)
    {
        const std::string bytes = Body(m);
        std::unique_ptr<MessageBase> back = CreateMessage(static_cast<std::uint32_t>(m.GetType()));
        ByteReader r(bytes);
        back->Read(r);
        EXPECT_TRUE(r.ok()) << r.Error();
        // Equal bytes alone would not show a reader that stops early, so nothing may be left over.
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(Body(*back), bytes);
        return back;
    }

    // Declared before the queue, so it is destroyed after it: the queue's settings hold its
    // address.
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(ClientMessagesTest, ChatLinesFillTheSideBeforeTheSuffix)
{
    // A body is the recipient side, a u16 length and the text with its terminating zero. "Bob
    // (net) : hi\n" is 15 characters, so the length is 16, written 10 00. A null text gives side 0
    // and length 0 without a terminator, even for a network line from side 2.
    struct Row {
        std::uint16_t side;
        const char* text;
        bool toNetwork;
        const char* bytes;
    } rows[] = {
        {2, "hi", true, "02 00 10 00 42 6F 62 20 28 6E 65 74 29 20 3A 20 68 69 0A 00"},   // "Bob (net) : hi\n\0"
        {0, "hi", true, "00 00 10 00 42 6F 62 20 28 61 6C 6C 29 20 3A 20 68 69 0A 00"},   // an umpire's: " (all)"
        {2, "hi", false, "00 00 10 00 42 6F 62 20 28 61 6C 6C 29 20 3A 20 68 69 0A 00"},  // to everybody
        {2, nullptr, true, "00 00 00 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        // The constructor takes the side and the name from the client's state, so the join has to
        // come before the message is built.
        JoinAlphaAs(row.side);
        const MsgChat chat(row.text, row.toNetwork);
        EXPECT_EQ(Hex(Body(chat)), row.bytes);
        auto back = ReadBack(chat);
        EXPECT_EQ(static_cast<MsgChat&>(*back).recipientSide, chat.recipientSide);
    }
    // The last row left Bob on side 2, so a recipient of 0 below comes from the missing session
    // and not from his side.
    CloseCurrentSession();
    // Without a game a network line goes to all.
    EXPECT_EQ(MsgChat("hi", true).recipientSide, 0);
}

namespace {
// A bare 0 with a literal line once chose the client's constructor (null line, the text as its flag):
// it does not compile; with the line as a string it is the side's constructor, and so is a side id.
template <class Chat>
concept ChatFromZeroAndLiteral = requires { Chat(0, "P1 (all) : hi\n"); };
template <class Chat>
concept ChatFromSideAndLiteral = requires { Chat(std::uint16_t{2}, "P1 (all) : hi\n"); };
static_assert(!ChatFromZeroAndLiteral<MsgChat>);
static_assert(ChatFromSideAndLiteral<MsgChat>);
}  // namespace

TEST(ChatConstructors, ZeroWithAStringIsTheSidesLine)
{
    // The side's constructor takes the line as it stands, with no name or suffix put before it.
    const MsgChat chat(0, std::string("P1 (all) : hi\n"));
    EXPECT_EQ(chat.recipientSide, 0);
    EXPECT_EQ(chat.text, "P1 (all) : hi\n");
}

TEST_F(ClientMessagesTest, AcknowledgementsAdvanceTheExpectedUpdateAndChunkRequestsCarryTheCounters)
{
    queue->expectedUpdate = 7;
    // The counter moves on when the message is constructed, not when it is sent. This one carries
    // 7 and leaves 8, so building a spare acknowledgement would use up a number.
    const MsgClientAck ack(*queue);
    EXPECT_EQ(Hex(Body(ack)), "03 00 42 6F 62 07 00 00 00");
    EXPECT_EQ(queue->expectedUpdate.load(), 8u);
    ReadBack(ack);
    // At the top of the range the message still carries 0xFFFFFFFF; the next value wraps past 0 to
    // 1.
    queue->expectedUpdate = 0xFFFFFFFFu;
    EXPECT_EQ(MsgClientAck(*queue).value, 0xFFFFFFFFu);
    EXPECT_EQ(MsgClientAck(*queue).value, 1u);  // never 0

    // The two counters differ so that a swap would show: type 49 carries the update counter, type
    // 48 the scenario counter. The closing 03 00 42 6F 62 is "Bob", which the constructors add
    // themselves, also where only "Alpha" or a chunk number is passed.
    queue->updateChunkCounter = 1;
    queue->scenarioChunkCounter = 2;
    EXPECT_EQ(Hex(Body(MsgSendSessionChunk(49, *queue))), "01 00 00 00 03 00 42 6F 62");
    EXPECT_EQ(Hex(Body(MsgSendSessionChunk(48, *queue))), "02 00 00 00 03 00 42 6F 62");
    EXPECT_EQ(Hex(Body(MsgSendAnnexChunk(3))), "03 00 00 00 03 00 42 6F 62");
    EXPECT_EQ(Hex(Body(MsgCreateSession("Alpha"))), "05 00 41 6C 70 68 61 03 00 42 6F 62");
    EXPECT_EQ(Hex(Body(MsgGetBattlesets("Bob"))), "03 00 42 6F 62");
    for (const MessageBase* m : std::initializer_list<const MessageBase*>{
             new MsgSendSessionChunk(49, *queue), new MsgSendAnnexChunk(3), new MsgCreateSession("Alpha")}) {
        std::string why;
        EXPECT_TRUE(ReadBack(*m)->AcceptFrom("Bob", why)) << why;  // they name the sender itself
        // The list holds plain pointers, so each message is freed at the end of its own turn.
        delete m;
    }
}

TEST_F(ClientMessagesTest, OrderBodiesAreTheirLayoutsFilledFromTheArguments)
{
    PathPoint at;
    // Chosen to show byte order and sign: 0x01020304 is written 04 03 02 01, and -2 is written FE
    // FF FF FF.
    at.SetLocation(LatLonPoint(0x01020304, -2));
    const LatLonPoint there(0x10, 0x20);
    MissionSettings settings;
    settings.pursuitRadius = 5;
    settings.flags = 0x10;
// The spaces at both ends matter: adjacent string literals are joined, and the result has to match
// the spacing of Hex.
#define ZERO24 " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    struct Row {
        const char* name;
        std::unique_ptr<MsgClientOrder> message;
        const char* bytes;  // null: checked below
    };
    // Numbers are little-endian and lists start with a u16 count. The intercept's block has a u32
    // length, 04 00 00 00 before its four bytes, while a path has a u16 one: without points it is
    // length 2 and a count of 0. Wire order can differ from argument order: joining with 20, 21
    // writes 21 first. The mission rows are looked up below by index 23 to 25, so a row inserted
    // before them shifts those numbers.
    Row rows[] = {
        {"reload", std::make_unique<MsgReloadMount>(1, 2, 3, 4, 5, 6, 7, 8), "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 01"},
        {"remove events", std::make_unique<MsgRemoveUnitEvents>(9, 62), "09 00 3E"},
        {"given orders", std::make_unique<MsgUnitGivenOrders>(9), "09 00"},
        {"detach", std::make_unique<MsgDetachUnit>(1, 2), "01 00 02 00"},
        {"patrol", std::make_unique<MsgShipPatrolSet>(4, 1, 2, 3, 4, 5, 6), "04 00 01 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06"},
        {"drop contact", std::make_unique<MsgDropContact>(1, 2), "01 00 02 00"},
        {"intercept", std::make_unique<MsgIntercept>(2, std::string("\x01\x00\x07\x00", 4)), "02 00 04 00 00 00 01 00 07 00"},
        {"strike", std::make_unique<MsgAirStrike>(2, std::string()), "02 00 00 00 00 00"},
        {"add point", std::make_unique<MsgAddRefPoint>(1, there), "01 00 10 00 00 00 20 00 00 00"},
        {"move point", std::make_unique<MsgMoveRefPoint>(1, 5, there), "01 00 05 00 10 00 00 00 20 00 00 00"},
        {"delete point", std::make_unique<MsgDeleteRefPoint>(1, 5), "01 00 05 00"},
        {"hostile", std::make_unique<MsgMarkContactHostile>(1, 2, std::vector<std::uint16_t>{3, 4}), "01 00 02 00 02 00 03 00 04 00"},
        {"unassign", std::make_unique<MsgForceUnassigned>(1, 2, std::vector<std::uint16_t>{}), "01 00 02 00 00 00"},
        {"threats", std::make_unique<MsgChangeUnitThreats>(3, 0x80000001u), "03 00 01 00 00 80"},
        {"probable kill", std::make_unique<MsgMarkContactAsProbableKill>(1, 2), "01 00 02 00"},
        {"recharge", std::make_unique<MessageToggleBatteryRecharge>(3, 1), "03 00 01"},
        {"flagship", std::make_unique<MsgChangeFlagship>(1, 3), "01 00 03 00"},
        {"retarget", std::make_unique<MsgWeaponRetarget>(7, 8, there), "07 00 08 00 10 00 00 00 20 00 00 00"},
        {"sonobuoys, no point", std::make_unique<MsgCreateSonobuoyLeg>(4, nullptr), "04 00 FF FF FF 7F FF FF FF 7F"},
        {"sonobuoys at a point", std::make_unique<MsgCreateSonobuoyLeg>(4, &at), "04 00 04 03 02 01 FE FF FF FF"},
        {"no path", std::make_unique<MsgClientSetUnitPath>(nullptr, 3), "03 00 02 00 00 00"},
        {"join without station", std::make_unique<MsgAddUnitToGroup>(nullptr, 20, 21), "15 00 14 00 00"},
        {"zone deleted", std::make_unique<MsgSetThreatPoly>(6, nullptr, 0, 2), "06 00 00 00 00 00 00 00 02 00"},
        // Side, name, code, settings (radius, flags, twelve plan values, delay, window, no set, no
        // follow-on), target, ids, targeted.
        {"targeted mission", std::make_unique<MsgCreateMission>(2, "Ab", 9, settings, 7, std::vector<std::uint16_t>{3}),
         "02 00 02 00 41 62 09 00 05 00 10 00 00 00" ZERO24 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 00 01 00 03 00 01"},
        {"zoned mission", std::make_unique<MsgCreateMission>(2, "Ab", 1, settings, std::vector<std::uint16_t>{}),
         "02 00 02 00 41 62 01 00 05 00 10 00 00 00" ZERO24 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"mission name cut", std::make_unique<MsgCreateMission>(2, std::string(40, 'x'), 1, settings, std::vector<std::uint16_t>{}),
         nullptr},
        {"missions of no side", std::make_unique<MsgMissionsEdited>(5), "05 00 00 00 00 00"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bytes != nullptr) {
            EXPECT_EQ(Hex(Body(*row.message)), row.bytes);
        }
        // None of these orders may count as too long to send, the one with the 40-character name
        // included.
        EXPECT_FALSE(row.message->Oversized());
        auto back = ReadBack(*row.message);
        EXPECT_EQ(static_cast<LayoutMessage&>(*back).numbers, row.message->numbers);
        EXPECT_EQ(static_cast<LayoutMessage&>(*back).blocks, row.message->blocks);
    }
#undef ZERO24
    // The server's reader takes the mission back, its name cut to a name's length.
    for (const auto& [i, name, target, targeted] :
         {std::tuple{std::size_t{23}, "Ab", 7, 1}, std::tuple{std::size_t{24}, "Ab", 0, 0},
          std::tuple{std::size_t{25}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0, 0}}) {
        SCOPED_TRACE(name);
        // Reads the fields in the order they were written, since each read moves the reader on.
        // The rows still own the messages, so the block stays valid.
        ByteReader r(rows[i].message->blocks.at(0));
        EXPECT_EQ(r.u16(), 2);
        std::string read;
        ASSERT_TRUE(ReadString(read, r));
        EXPECT_EQ(read, name);
        // Skips the mission code, 9 or 1 depending on the row.
        r.u16();
        MissionSettings back;
        ASSERT_TRUE(ReadMissionSettingsMessage(r, back));
        EXPECT_EQ(back.pursuitRadius, 5);
        EXPECT_EQ(back.flags, 0x10u);
        EXPECT_EQ(r.u16(), target);
        const std::uint16_t count = r.u16();
        // The ids have to be stepped over to reach the targeted flag: one id in the targeted
        // mission, none in the others.
        for (std::uint16_t k = 0; k < count; ++k) r.u16();
        EXPECT_EQ(r.u8(), targeted);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.Left(), 0u);
    }
}

TEST_F(ClientMessagesTest, EventAndPathBlocksReadBackAsTheServerReadsThem)
{
    SetSpeedEvent speed(3, 9);
    speed.SetTime(1'000'000);
    const MsgGameEvent order(speed);
    auto back = ReadBack(order);
    // A reference into the message that back owns, so back has to outlive the reader.
    const std::string& block = static_cast<LayoutMessage&>(*back).blocks.at(0);
    ByteReader r(block);
    ListOf<GameEvent> events;
    ASSERT_TRUE(ReadEventList(r, events, FormatVersion(), false));
    ASSERT_EQ(events.Count(), 1u);
    EXPECT_EQ(events.First()->GetType(), speed.GetType());
    EXPECT_EQ(events.First()->GetUnitId(), 3);

    // A waypoint event names the point by its position.
    PathPoint at;
    at.SetLocation(LatLonPoint(100, 200));
    const MsgClientAddEventToPathPoint onPoint(3, at, speed);
    // The numbers are the unit and the two coordinates; the event itself travels in the block.
    EXPECT_EQ(static_cast<LayoutMessage&>(*ReadBack(onPoint)).numbers, (std::vector<std::int64_t>{3, 100, 200}));

    // A path of two points with the order at the first.
    auto* first = new PathPoint();
    first->SetLocation(LatLonPoint(4096 * 60, 0));
    first->AddEvent(new SetSpeedEvent(3, 12));
    auto* second = new PathPoint();
    second->SetLocation(LatLonPoint(4096 * 120, 0));
    // The piece to add comes first and the point it follows second, so the path runs from first to
    // second.
    PathPoint::AppendChain(second, first);
    const MsgClientSetUnitPath path(first, 3);
    const auto pathBack = ReadBack(path);
    // The block is a u16 point count followed by the points back to back, each read by PathPoint's
    // own reader. An event list that was not fully consumed in the first point would spoil the
    // second.
    ByteReader pr(static_cast<LayoutMessage&>(*pathBack).blocks.at(0));
    EXPECT_EQ(pr.u16(), 2);
    PathPoint a, b;
    ASSERT_TRUE(a.Read(pr) && b.Read(pr));
    EXPECT_EQ(a.location, first->location);
    EXPECT_EQ(a.events.Count(), 1u);
    EXPECT_EQ(b.location, second->location);
    PathPoint::DeletePath(first);

    // A path the u16 length cannot carry is refused before it goes out.
    PathPoint* longPath = nullptr;
    PathPoint* tail = nullptr;
    // With two 32-bit coordinates a point, 9000 positions alone take 72000 bytes, more than the
    // 65535 a u16 can state. Keeping the tail lets each point be appended at the end.
    for (int i = 0; i < 9000; ++i) {
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint(i, i));
        if (tail != nullptr) PathPoint::AppendChain(p, tail);
        else longPath = p;
        tail = p;
    }
    EXPECT_TRUE(MsgClientSetUnitPath(longPath, 3).Oversized());
    PathPoint::DeletePath(longPath);
}

TEST_F(ClientMessagesTest, OrderEventsGoToTheSessionAndTheWorldsOwnAreDropped)
{
    JoinAlphaAs(1);
    // Joining may have left traffic behind, and the other two logs are free functions shared
    // between tests, so all three are emptied before anything is counted.
    net.TakeSent();
    TakeSentBodies();
    TakeDroppedGameEventTypes();
    auto* speed = new SetSpeedEvent(3, 9);
    // The body and the deletion's type are taken now because SendGameEvent frees the events.
    const std::string speedBody = Body(MsgGameEvent(*speed));
    auto* deletion = new DeleteUnitEvent(3, 0);
    const std::uint8_t deletionType = deletion->GetType();
    SendGameEvent(speed);  // both are the sender's to free
    SendGameEvent(deletion);
    SendGameEvent(nullptr);
    SendRemoveUnitEvents(3, 62);
    const auto sent = net.TakeSent();
    // Four calls give two messages: the speed order and the removal. The deletion is only noted by
    // its type as dropped, and the null event leaves no trace.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].destination, "Alpha");
    EXPECT_EQ(sent[0].type, 5u);
    EXPECT_EQ(sent[0].body, speedBody);
    EXPECT_EQ(sent[1].type, 15u);
    EXPECT_EQ(Hex(sent[1].body), "03 00 3E");
    EXPECT_TRUE(TakeSentGameEvents().empty()) << "sent, not kept";
    EXPECT_EQ(TakeDroppedGameEventTypes(), std::vector<std::uint8_t>{deletionType});
    const auto bodies = TakeSentBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].body, speedBody);

    // A path its u16 length cannot carry goes nowhere.
    PathPoint* longPath = nullptr;
    PathPoint* tail = nullptr;
    for (int i = 0; i < 9000; ++i) {
        auto* p = new PathPoint();
        p->SetLocation(LatLonPoint(i, i));
        if (tail != nullptr) PathPoint::AppendChain(p, tail);
        else longPath = p;
        tail = p;
    }
    // The refusal is reported to the caller, and neither the network nor the log of sent bodies
    // sees the message.
    EXPECT_FALSE(SendClientMessage(MsgClientSetUnitPath(longPath, 3)));
    PathPoint::DeletePath(longPath);
    EXPECT_TRUE(net.TakeSent().empty());
    EXPECT_TRUE(TakeSentBodies().empty());
    EXPECT_TRUE(queue->Connected()) << "a refused order is no failed send";
}

TEST_F(ClientMessagesTest, PlaybackButtonsAskTheServerForDirectionAndMode)
{
    // No session is joined here; the bodies are read from the shared log, which is emptied first.
    TakeSentBodies();
    // The first byte is the direction, 0 forward and 1 back; the second is the mode: 0 pause, 1
    // step, 2 play, 3 fast. Rewind is therefore 01 03, and a pause goes out with direction 1.
    struct Row {
        Session::PlaybackCommand command;
        const char* body;
    } rows[] = {
        {Session::PlaybackCommand::ForwardStep, "00 01"}, {Session::PlaybackCommand::Play, "00 02"},
        {Session::PlaybackCommand::FastForward, "00 03"}, {Session::PlaybackCommand::BackStep, "01 01"},
        {Session::PlaybackCommand::Reverse, "01 02"},     {Session::PlaybackCommand::Rewind, "01 03"},
        {Session::PlaybackCommand::Pause, "01 00"},
    };
    for (const Row& row : rows) {
        SendSessionPlayback(static_cast<int>(row.command));
        // Taking the log also empties it, so each command is checked against its own single
        // message.
        const auto sent = TakeSentBodies();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 50);
        EXPECT_EQ(Hex(sent[0].body), row.body);
    }
    SendSessionPlayback(static_cast<int>(Session::PlaybackCommand::End));
    EXPECT_TRUE(TakeSentBodies().empty()) << "ending the replay is the client's own";
}

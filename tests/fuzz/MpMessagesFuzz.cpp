// One payload as a client's connection "P1" delivers it to the server: the envelope is decoded and
// checked, the body read by its type, and whatever is accepted is dispatched. Every body that reads is
// written again and must read back to the same bytes.
#include "FuzzTarget.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/MissionEdits.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MPLR/ServerSession.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/PlaneRecRef.h"
#include "common/ListOfFileMgr.h"
#include "common/StreamHelpers.h"
#include "common/PropertySet.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

namespace {

struct Server {
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
    Server()
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.maxSessions = 2;
        queue = std::make_unique<MessageQueue>(s);
        queue->OnJoined("P1");
        queue->OnJoined("P2");
        while (queue->ProcessNetworkMessages()) {
        }
    }
};

void RoundTrip(std::string_view payload)
{
    ByteReader env(payload);
    env.str16();
    env.u32();
    const std::uint32_t type = env.u32();
    std::unique_ptr<MessageBase> m = env.ok() ? CreateMessage(type) : nullptr;
    if (!m) return;
    ByteReader body(payload.substr(env.Pos()));
    m->Read(body);
    if (!body.ok()) return;
    ByteWriter w;
    m->Write(w);
    if (!w.ok()) return;
    std::unique_ptr<MessageBase> again = CreateMessage(type);
    ByteReader back(w.Data());
    again->Read(back);
    ByteWriter w2;
    again->Write(w2);
    FuzzCheck(back.ok() && back.Left() == 0 && w2.Data() == w.Data(), "a body read back equal");
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    static Server* server = new Server;  // lives until the process ends
    const std::string_view payload = FuzzBytes(data, size);
    RoundTrip(payload);
    server->net.Deliver("P1", std::string(payload));
    while (server->queue->ProcessNetworkMessages()) {
    }
    server->net.TakeSent();
    // Sessions a payload created end with their last member's departure; keep the server's state small.
    for (const SessionInfo& s : server->queue->SessionInfos()) {
        if (ServerSession* session = server->queue->FindSession(s.id)) session->stop = true;
    }
    while (server->queue->SessionCount() > 0) server->queue->ReapFinishedSessions();
    server->queue->SetClientSession("P1", 0);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    for (std::uint32_t type = 1; type <= kHighestMessageType; ++type) {
        std::unique_ptr<MessageBase> m = mptest::Filled(type);
        if (!m) continue;
        seeds.push_back({"type-" + std::to_string(type), mptest::Envelope("P1", type, *m)});
    }
    seeds.push_back({"create-session", mptest::Envelope("P1", 100, MsgCreateSession("Alpha", "P1"))});
    seeds.push_back({"chat", mptest::Envelope("P1", 101, MsgChat(0, std::string("P1 (all) : hi\n\0", 15)))});
    seeds.push_back({"sender-bar", mptest::Envelope("P1|x", 102, MsgGetBattlesets())});
    // Orders with their nested blocks as the game's own writers make them.
    const auto order = [&](const std::string& name, int type, std::vector<std::int64_t> numbers, std::vector<std::string> blocks) {
        MsgUnitOrder m(type);
        m.numbers = std::move(numbers);
        m.blocks = std::move(blocks);
        seeds.push_back({name, mptest::Envelope("P1", 103, m)});
    };
    ListOf<GameEvent> events;
    events.Append(new SetSpeedEvent(5, 12));
    events.Append(new SetSpeedEvent(5, 20));
    ByteWriter eventBlock;
    WriteEventList(events, eventBlock);
    ListOfFileMgr<PathPoint> points;
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* p = new PathPoint();
        p->location = LatLonPoint(1000 * i, 2000 * i);
        points.Append(p);
    }
    ByteWriter pathBlock;
    points.Write(pathBlock);
    ByteWriter zone;
    zone.u16(0);
    zone.bytes(pathBlock.Data());
    zone.u32(0x12);
    zone.u16(1);
    auto rules = AdoptSmart<PropertySet>(new PropertySet);
    rules->SetInteger("WeaponsTight", 7);
    ByteWriter rulesBlock;
    rulesBlock.u16(1);
    rules->WriteBinary(rulesBlock);
    ByteWriter lists;
    for (std::uint16_t v : {2, 7, 8, 1, 9}) lists.u16(v);
    ByteWriter mission;
    mission.u16(1);
    WriteString("Picket", mission);
    mission.u16(3);
    WriteMissionSettingsMessage(mission, MissionSettings());
    mission.u16(0);
    mission.bytes(lists.Data().substr(0, 6));
    mission.u8(0);
    order("order-mission", 18, {}, {mission.Data()});
    ByteWriter joinBlock;
    joinBlock.u16(5);
    joinBlock.u16(20);
    joinBlock.u8(StationRecord::kFixed);
    if (auto station = StationRecord::Create(StationRecord::kFixed)) {
        station->SetId(5);
        station->Write(joinBlock);
    }
    order("order-join-group", 35, {}, {joinBlock.Data()});
    order("order-patrol", 17, {5, 1, 9000, 0, 4000, 0, 1}, {});
    order("order-event", 5, {}, {eventBlock.Data()});
    order("order-event-at-point", 6, {5, 1000, 2000}, {eventBlock.Data()});
    order("order-path", 8, {5}, {pathBlock.Data()});
    order("order-intercept", 26, {1}, {lists.Data()});
    order("order-unassign", 37, {1, 0}, {std::string("\5\0\6\0", 4)});
    order("order-threat-zone", 39, {}, {zone.Data()});
    order("order-sonobuoys", 62, {5, 0x7FFFFFFF, 0}, {});
    order("order-rules", 63, {}, {rulesBlock.Data()});
    order("order-air-strike", 22, {1}, {lists.Data()});
    order("order-reload", 23, {-4, 1, 1, 5, 1, 1, 5, 1, 1}, {});
    order("order-recharge", 60, {5, 1}, {});
    order("order-retarget", 64, {40, 6, 0x7FFFFFFF, 0x7FFFFFFF}, {});
    PlaneRecRefList aircraft;
    auto ref = std::make_unique<PlaneRecRef>(1);
    ref->hostId = 5;
    ref->entryId = 1;
    ref->count = 2;
    aircraft.Insert(std::move(ref));
    ByteWriter launch;
    aircraft.Write(launch);
    launch.bytes(joinBlock.Data().substr(4));  // the station: kind, then its record
    order("order-launch", 36, {}, {launch.Data()});
    std::vector<std::unique_ptr<MissionEdit>> edited;
    edited.push_back(std::make_unique<MissionEdit>());
    edited.back()->missionId = 3;
    edited.back()->units.Insert(std::make_unique<MissionUnitRec>(5));
    edited.back()->aircraft.Insert(std::make_unique<PlaneRecRef>(*aircraft.First()));
    edited.back()->parameters = rules;
    ByteWriter missions;
    WriteMissionEdits(missions, edited);
    order("order-missions-edited", 20, {1}, {missions.Data()});
    return seeds;
}

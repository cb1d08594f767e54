// The client's reading of the clients' update body: a scripted 300-unit world written by the server's
// writers is read into a second world update by update, and the two worlds compare byte for byte
// (every unit's full record, the networks' contacts, the sides' missions, reference points, zones and
// postures); the clock and calendar; synchronisation losses and damaged bodies.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Arena/LocalPlayer.h"
#include "Arena/ScenarioHeader.h"
#include "gameui/Game2UIRecorder.h"
#include "common/GameErrors.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "support/HexBytes.h"
#include "support/LargeWorld.h"
#include "support/ReplicaImage.h"
#include "support/WorldFixture.h"

namespace {
// 300 units: every class, ids and list counts past a byte; the writers' own test runs at 1,000. Each
// update compares every unit twice over, so the count is what the run costs (unit 200 is a weapon).
constexpr int kUnits = 300, kUpdates = 50;
constexpr std::uint16_t kRemoved = 200, kPlane = kUnits + 1;

std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class CycleUpdateReadTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The client builds each new unit through the factory: the scripted world's classes.
        for (char letter : std::string("SUPFW"))
            RegisterUnitClass(letter, [letter] { return std::make_unique<sensingworld::SensingUnit>(0, letter, 0.0); });
    }
    void TearDown() override
    {
        if (client) {
            SetCurrentSession(client.get());
            client.reset();
        }
        for (char letter : std::string("SUPFW")) RegisterUnitClass(letter, nullptr);
        WorldFixture::TearDown();
    }

    /// The client's world: the same sides, nothing else; made current only while it reads.
    void MakeClient()
    {
        client = std::make_unique<Session>();
        client->fileVersion = ScenarioHeader::GameFormatVersion();
        SetCurrentSession(client.get());
        for (std::uint16_t s = 1; s <= 3; ++s) client->arena->Sides().AddSide(s);
        SetCurrentSession(session.get());
    }
    Arena& Client() { return *client->arena; }

    /// Reads one body into the client's world; false with the reason in `error`.
    bool Apply(const std::string& body)
    {
        SetCurrentSession(client.get());
        ByteReader r(body);
        const bool ok = Client().ReadCycleUpdate(r);
        error = r.Error();
        left = r.Left();
        SetCurrentSession(session.get());
        return ok;
    }
    std::string Update()
    {
        ByteWriter w;
        EXPECT_TRUE(World().WriteCycleUpdate(w)) << w.Error();
        return w.Data();
    }

    /// A unit's full record, as it reads back through its class for the server's units: the test units
    /// keep values their record does not hold. The client's units hold what the records held.
    std::string UnitRecord(Unit& u, bool readBack)
    {
        u.UpdateProjection();
        // In the saved-game mode the update's records are written and read in.
        Session* current = CurrentSession();
        const Session::IoMode mode = current->ioMode;
        current->ioMode = Session::IoMode::ReadingOrSaving;
        struct Restore {
            Session* s;
            Session::IoMode m;
            ~Restore() { s->ioMode = m; }
        } restore{current, mode};
        ByteWriter once;
        u.Write(once);
        if (!readBack) return once.Data();
        // The same record reads back the same: most units change in few updates.
        const auto known = readBacks.find(once.Data());
        if (known != readBacks.end()) return known->second;
        ByteReader r(once.Data());
        auto again = IDListTraits<Unit>::ReadNew(r);
        if (!again) return "unit " + std::to_string(u.GetId()) + " does not read back: " + r.Error();
        ByteWriter w;
        again->Write(w);
        return readBacks.emplace(once.Data(), w.Data()).first->second;
    }
    /// What both worlds must agree on, written with the world's own session current.
    std::string Image(Session& s)
    {
        Session* was = CurrentSession();
        SetCurrentSession(&s);
        Arena& world = *s.arena;
        ByteWriter w;
        w.u32(world.GameTime());
        w.u16(world.GetTimeCompression());
        w.u16(static_cast<std::uint16_t>(world.Units().Count()));
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u)) w.bytes(UnitRecord(*u, &s == session.get()));
        w.u16(static_cast<std::uint16_t>(world.Networks().Count()));
        for (Network* n = world.Networks().First(); n; n = IDListOf<Network>::Next(n)) {
            w.u16(n->GetId());
            for (Contact* c = n->Contacts().First(); c; c = IDListOf<Contact>::Next(c)) c->UpdateProjection();
            n->Contacts().Write(w);
        }
        for (Side* side = world.Sides().Sides().First(); side; side = SideList::Next(side)) {
            for (ReferencePoint* p = side->referencePoints.First(); p; p = IDListOf<ReferencePoint>::Next(p)) p->UpdateProjection();
            side->operations.Missions().Write(w);
            side->referencePoints.Write(w);
            side->threats.Zones().Write(w);
            side->postures.Write(w);
        }
        SetCurrentSession(was);
        return w.Data();
    }
    /// The records compared; with `replica`, the replica images too (read back: the test units keep
    /// values their records do not hold).
    void ExpectSameWorlds(const std::string& where, bool replica)
    {
        const std::string a = Image(*session), b = Image(*client);
        EXPECT_TRUE(a == b) << where << ": first difference at byte " << FirstDifference(a, b) << " of " << a.size()
                            << FirstUnitDifference();
        if (!replica) return;
        const std::string x = ReplicaImageOf(*session), y = ReplicaImageOf(*client);
        EXPECT_TRUE(x == y) << where << ": replica images differ at byte " << FirstDifference(x, y) << " of " << x.size()
                            << ": " << HexBytes(x.substr(FirstDifference(x, y), 16)) << " / "
                            << HexBytes(y.substr(FirstDifference(x, y), 16));
    }
    static std::string ReplicaImageOf(Session& s)
    {
        Session* was = CurrentSession();
        SetCurrentSession(&s);
        std::string image = replicaimage::OfReadBack(*s.arena);
        SetCurrentSession(was);
        return image;
    }
    /// The first unit whose records differ, and where.
    std::string FirstUnitDifference()
    {
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            Unit* c = Client().Units().Find(u->GetId());
            if (!c) return "; unit " + std::to_string(u->GetId()) + " missing";
            SetCurrentSession(session.get());
            const std::string x = UnitRecord(*u, true);
            SetCurrentSession(client.get());
            const std::string y = UnitRecord(*c, false);
            SetCurrentSession(session.get());
            if (x.rfind("unit ", 0) == 0) return "; " + x;
            if (x != y) {
                const std::size_t at = FirstDifference(x, y);
                return "; unit " + std::to_string(u->GetId()) + " differs at byte " + std::to_string(at) + ": " +
                       HexBytes(x.substr(at > 8 ? at - 8 : 0, 24)) + " / " + HexBytes(y.substr(at > 8 ? at - 8 : 0, 24));
            }
        }
        return "";
    }

    /// The scripted run of the writers' test, each update read by the client and the worlds compared.
    void Run(bool recording)
    {
        MakeSession(recording).fileVersion = ScenarioHeader::GameFormatVersion();
        largeworld::Populate(World(), kUnits, 35);
        Side& blue = *World().Sides().Find(1);
        ReferencePoint* point = blue.AddReferencePoint(DegPoint(5, 5));
        const LatLonPoint corners[3] = {DegPoint(1, 1), DegPoint(2, 1), DegPoint(1, 2)};
        blue.threats.Zones().Insert(std::make_unique<Threat_Poly>(corners, 3, 7, 1u));
        World().SetTimeCompression(15);
        World().BindChangeTracking(recording ? 3 : Arena::kClientChannel);
        MakeClient();
        ASSERT_TRUE(Apply(Update())) << error;
        EXPECT_EQ(left, 0u);
        ExpectSameWorlds("start", true);

        Network& net = *World().Networks().Find(1);
        for (int step = 0; step < kUpdates; ++step) {
            SCOPED_TRACE("update " + std::to_string(step));
            World().SetGameTime(World().GameTime() + 15);
            int n = 0;
            for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u), ++n)
                if (u->TypeLetter() == 'S' && (n + step) % 10 == 0)
                    u->SetLocation(LatLonPoint(u->location.latitude + 64, u->location.longitude + 32));
            if (step % 10 == 3) {
                auto p = std::make_unique<sensingworld::SensingUnit>(kPlane, 'P', 1020.0);
                p->sideId = 1;
                p->SetLocation(DegPoint(6, 6));
                World().Units().Insert(std::move(p));
            }
            if (step % 10 == 7) World().Units().Erase(World().Units().Find(kPlane));
            if (step == 5 || step == 25) net.AddContact(std::make_unique<Contact>(*World().Units().Find(2), 1));
            if (step == 12) World().Units().Find(3)->pendingAttacks.Insert(std::make_unique<PendingAttack>(2));
            // (The test units have no mounts: an attack record would make the unit's record unreadable.)
            if (step == 14) World().Units().Find(3)->pendingAttacks.Erase(World().Units().Find(3)->pendingAttacks.Find(2));
            if (step == 20) World().Units().Erase(World().Units().Find(kRemoved));
            if (step == 30) { EXPECT_NE(blue.operations.CreateInterceptMission({4}), 0); }
            if (step == 35) point->SetLocation(DegPoint(5.5, 5));
            if (step == 40) blue.threats.Zones().Find(7)->SetTypeMask(6);
            if (step == 45) World().SetTimeCompression(0);
            if (recording) {
                ByteWriter frame;
                World().WriteChangeFrame(frame);
            }
            ASSERT_TRUE(Apply(Update())) << error;
            EXPECT_EQ(left, 0u);
            // The replica images are slow to make: every tenth update and the last.
            ExpectSameWorlds("update " + std::to_string(step), step % 10 == 9);
        }
        EXPECT_EQ(Client().Units().Find(kRemoved), nullptr);
        EXPECT_EQ(Client().GetTimeCompression(), 0);
        EXPECT_EQ(TimeCompression().stopped, 1);
    }

    std::unique_ptr<Session> client;
    /// Read-back records by the records written (UnitRecord).
    std::map<std::string, std::string> readBacks;
    std::string error;
    std::size_t left = 0;
};

TEST_F(CycleUpdateReadTest, TheClientsWorldEqualsTheServersAfterEveryUpdateRecordingOn)
{
    Run(true);
}

TEST_F(CycleUpdateReadTest, TheClientsWorldEqualsTheServersAfterEveryUpdateRecordingOff)
{
    Run(false);
}

/// A body with no change: the clock, no side, the compression, empty unit and network lists.
std::string ClockBody(std::uint32_t time, std::uint16_t compression)
{
    ByteWriter w;
    w.u32(time);
    w.u16(0);
    w.u16(compression);
    for (int i = 0; i < 5; ++i) w.u16(0);
    return w.Data();
}

TEST_F(CycleUpdateReadTest, TheCalendarFollowsTheGameTimeAndCompressionZeroStopsTheClock)
{
    MakeSession();
    MakeClient();
    StartDate start;
    start.year = 90;
    start.month = 6;
    start.day = 1;
    start.hour = 12;
    SetCurrentSession(client.get());
    Client().SetStartDate(start);
    SetCurrentSession(session.get());
    // However many updates were missed, the calendar is the start plus the game time.
    ASSERT_TRUE(Apply(ClockBody(3600, 0))) << error;
    EXPECT_EQ(Client().CurrentDate().Hour(), 13);
    EXPECT_EQ(Client().CurrentDate().Minute(), 0);
    EXPECT_EQ(Client().CurrentDate().Day(), 1);
    EXPECT_EQ(Client().CurrentDate().Month(), 5);
    EXPECT_EQ(TimeCompression().stopped, 1);
    ASSERT_TRUE(Apply(ClockBody(3600 + 86400, 15))) << error;
    EXPECT_EQ(Client().CurrentDate().Day(), 2);
    EXPECT_EQ(Client().CurrentDate().Hour(), 13);
    EXPECT_EQ(Client().GetTimeCompression(), 15);
    EXPECT_EQ(TimeCompression().stopped, 0);
}

// The local player looks at its flagship's network after every update; a spectator's view stays.
TEST_F(CycleUpdateReadTest, APlayersCurrentNetworkFollowsItsFlagshipAndASpectatorsNeverChanges)
{
    MakeSession();
    MakeClient();
    SetCurrentSession(client.get());
    auto ship = std::make_unique<sensingworld::SensingUnit>(4, 'S', 0.0);
    ship->networkId.SetRaw(2);
    Client().Units().Insert(std::move(ship));
    Client().Networks().Insert(std::make_unique<Network>(2));
    Client().Networks().Insert(std::make_unique<Network>(3));
    Client().Sides().Find(1)->operations.RestoreCurrentUnit(4);
    SetCurrentSession(session.get());
    static std::uint16_t localSide = 0;
    static bool spectator = true;
    struct Row {
        const char* name;
        bool source, spectator;
        std::uint16_t side, expected;
    };
    const Row rows[] = {
        {"no player on this program", false, false, 1, 3},
        {"spectator", true, true, 1, 3},
        {"player of a side whose flagship is unknown", true, false, 2, 3},
        {"player of side 1", true, false, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        localSide = row.side;
        spectator = row.spectator;
        SetLocalPlayerSource(row.source ? +[](std::uint16_t& side) {
            side = localSide;
            return !spectator;
        }
                                               : nullptr);
        Client().SetCurrentNetworkId(3);
        ASSERT_TRUE(Apply(ClockBody(60, 1))) << error;
        EXPECT_EQ(Client().CurrentNetworkId(), row.expected);
    }
    SetLocalPlayerSource(nullptr);
}

// The side window lists the networks: one the client did not hold rebuilds it, once per update.
TEST_F(CycleUpdateReadTest, ANewNetworkRebuildsTheSideWindowsLists)
{
    MakeSession();
    MakeClient();
    auto withNetworks = [&](std::initializer_list<std::uint16_t> ids) {
        ByteWriter w;
        w.u32(30);
        w.u16(0);
        w.u16(15);
        for (int i = 0; i < 3; ++i) w.u16(0);
        w.u16(0);
        w.u16(static_cast<std::uint16_t>(ids.size()));
        SetCurrentSession(client.get());
        client->ioMode = Session::IoMode::ReadingOrSaving;
        for (std::uint16_t id : ids) {
            w.u16(id);
            w.u8('N');
            Network(id).Write(w);
        }
        client->ioMode = Session::IoMode::Idle;
        SetCurrentSession(session.get());
        return w.Data();
    };
    int rebuilds = 0;
    SetUICallListener([&](const UICallRecord& c) { rebuilds += c.call == UICall::SideWindow ? 1 : 0; });
    struct Row {
        const char* name;
        std::string body;
        int rebuilds;
    };
    const Row rows[] = {
        {"two new networks", withNetworks({6, 8}), 1},
        {"a held network sent new again", withNetworks({6}), 0},
        {"nothing about networks", ClockBody(45, 15), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rebuilds = 0;
        ASSERT_TRUE(Apply(row.body)) << error;
        EXPECT_EQ(rebuilds, row.rebuilds);
    }
    SetUICallListener({});
    SetCurrentSession(client.get());
    EXPECT_EQ(Client().Networks().Count(), 2u);
    SetCurrentSession(session.get());
}

TEST_F(CycleUpdateReadTest, SynchronisationLossesStopTheReadNamingListAndId)
{
    MakeSession();
    MakeClient();
    SetCurrentSession(client.get());
    Client().Units().Insert(std::make_unique<sensingworld::SensingUnit>(4, 'S', 0.0));
    SetCurrentSession(session.get());
    auto body = [](auto&& sides, auto&& units, auto&& networks) {
        ByteWriter w;
        w.u32(30);
        sides(w);
        w.u16(15);
        units(w);
        networks(w);
        return w.Data();
    };
    auto none = [](ByteWriter& w) { w.u16(0); };
    auto noUnits = [](ByteWriter& w) {
        w.u16(0);
        w.u16(0);
        w.u16(0);
    };
    auto noNetworks = [](ByteWriter& w) {
        w.u16(0);
        w.u16(0);
    };
    // What follows the failure: a new unit 9 that must not arrive.
    auto afterwards = [](ByteWriter& w) {
        w.u16(0);
        w.u16(0);
        w.u16(1);
        w.u8('S');
        w.bytes(std::string(64, '\0'));
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"unknown unit in the change sequence",
         body(none,
              [](ByteWriter& w) {
                  w.u16(0);
                  w.u16(77);
                  w.u16(0);
              },
              noNetworks),
         "Failed to find unit for MP update, synchronization lost."},
        {"side the client lacks",
         body(
             [](ByteWriter& w) {
                 w.u16(1);
                 w.u16(9);
                 w.u16(0);
             },
             afterwards, noNetworks),
         "id 9"},
        {"invalid network code",
         body(none, noUnits,
              [](ByteWriter& w) {
                  w.u16(0);
                  w.u16(1);
                  w.u16(3);
                  w.u8('X');
              }),
         "Invalid update code for IDList object of type Network"},
        {"unknown unit's change map wider than a unit", body(none,
              [](ByteWriter& w) {
                  w.u16(0);
                  w.u16(4);
                  w.u16(999);
                  w.bytes(std::string(125, '\xFF'));
                  w.u16(0);
                  w.u16(0);
              },
              noNetworks),
         "changed-member bitmap"},
        {"truncated", body(none, noUnits, noNetworks).substr(0, 11), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(Apply(k.bytes));
        EXPECT_NE(error, "");
        EXPECT_NE(error.find(k.text), std::string::npos) << error;
        EXPECT_EQ(Client().Units().Find(9), nullptr);
        EXPECT_NE(Client().Units().Find(4), nullptr) << "nothing held is lost";
    }
    // Removing a unit the client does not hold is reported, and reading goes on.
    errors.clear();
    SetGameMessageListener([this](const std::string& text) { errors.push_back(text); });
    EXPECT_TRUE(Apply(body(none,
                           [](ByteWriter& w) {
                               w.u16(1);
                               w.u16(55);
                               w.u16(0);
                               w.u16(0);
                           },
                           noNetworks)))
        << error;
    SetGameMessageListener({});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Trying to delete unit that is not in the list"), std::string::npos);
}
}  // namespace

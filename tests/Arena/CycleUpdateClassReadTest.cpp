// Each replicated unit class and its parts read back on a client: a server's world of real classes
// (ships with their mounts, sensors and attacks, a submarine, groups with axes, formation and stations,
// an air group, a base, a sonobuoy line, an aircraft) changes member by member, every update is read into
// a client's world built only from updates, and every unit's record is the server's. Then the writers'
// order table read back: bytes in, members out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/AssetRec.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/ScenarioHeader.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/PlaneManRec.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Sensor.h"
#include "sensors/SonobuoyLine.h"
#include "support/AnnexTestData.h"
#include "support/HexBytes.h"
#include "support/ReplicaImage.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
namespace id = annexdata::id;
constexpr std::int32_t kNm = 4096;
constexpr MemberChangeTracker::TrackSet kClients = Arena::kClientChannel;

// When one string is the beginning of the other this gives the shorter length, and for equal
// strings their full length: "ab" and "abc" give 2. The result is therefore also a legal start for
// substr in both.
std::size_t FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// Two sessions are alive at once, and the world's code works on whichever is current. The rule for
// all helpers here is that the server's session is current between calls: whoever switches to the
// client's must switch back before returning, or the next change would be made with the wrong
// session current.
class CycleUpdateClassReadTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        // A client makes its units from the type letter in the update, so the classes used below
        // must be registered before the first update is read.
        RegisterVesselClasses();
        RegisterUnitClass('P', [] { return std::make_unique<Plane>(); });
        RegisterUnitClass('W', [] { return std::make_unique<Weapon>(); });
        RegisterUnitClass('F', [] { return std::make_unique<Facility>(); });
        MakeSession().fileVersion = ScenarioHeader::GameFormatVersion();
        client = std::make_unique<Session>();
        client->fileVersion = ScenarioHeader::GameFormatVersion();
        SetCurrentSession(client.get());
        // Units below carry side 1, so that side is set up in both worlds, each while its own
        // session is current.
        Client().Sides().AddSide(1);
        SetCurrentSession(session.get());
        World().Sides().AddSide(1);
    }
    void TearDown() override
    {
        // The client's world is taken down with its own session current, and the server's is made
        // current again before WorldFixture tears that one down.
        SetCurrentSession(client.get());
        client.reset();
        SetCurrentSession(session.get());
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    Arena& Client() { return *client->arena; }

    Ship& AddShip(std::uint16_t unitId)
    {
        // Built from the fixture's destroyer record, which is where the mounts, sensors and
        // propulsion that the tests change come from.
        auto ship = std::make_unique<Ship>(unitId, id::kDestroyer);
        ship->sideId = 1;
        ship->SetLocation(LatLonPoint(10 * kNm, 10 * kNm));
        return *static_cast<Ship*>(World().Units().Insert(std::move(ship)));
    }
    template <class G = Group>
    G& AddGroup(std::uint16_t unitId)
    {
        auto g = std::make_unique<G>();
        g->SetId(unitId);
        // A group carries its own id as its group id as well.
        g->SetGroupId(unitId);
        g->sideId = 1;
        return *static_cast<G*>(World().Units().Insert(std::move(g)));
    }
    // Call this once the starting units are in the world. The first update has to build the
    // client's world from nothing; the later ones carry changes to what it already holds.
    void Bind()
    {
        World().BindChangeTracking(kClients);
        World().SetTimeCompression(15);
        Sync("the first update");
    }

    /// The unit's record as it reads back through its class: a record read leaves some values as
    /// its class derives them, on the server's copy as on the client's.
    static std::string Record(Unit& u)
    {
        // Done for the server's unit and for the client's copy alike, so that both are written in
        // the same state.
        u.UpdateProjection();
        // In the saved-game mode the update's records are written and read in.
        Session* current = CurrentSession();
        const Session::IoMode mode = current->ioMode;
        current->ioMode = Session::IoMode::ReadingOrSaving;
        // Puts the mode back on both ways out, including the early return for a record that cannot
        // be read.
        struct Restore {
            Session* s;
            Session::IoMode m;
            ~Restore() { s->ioMode = m; }
        } restore{current, mode};
        ByteWriter once;
        u.Write(once);
        ByteReader r(once.Data());
        auto again = IDListTraits<Unit>::ReadNew(r);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty record returned. Two empty records would compare equal, but by
        // then the test has failed already.
        if (!again) {
            ADD_FAILURE() << "unit " << u.GetId() << " does not read back: " << r.Error();
            return {};
        }
        ByteWriter w;
        // The second writing is what gets compared, because it shows the values after the class
        // has read and derived them.
        again->Write(w);
        return w.Data();
    }
    /// The world's replica image (read back, or as it is), written with its own session current.
    std::string ImageOf(Session& s, bool readBack = true)
    {
        // The session that was current is remembered and not assumed, so this works from either
        // side.
        Session* was = CurrentSession();
        SetCurrentSession(&s);
        std::string image = readBack ? replicaimage::OfReadBack(*s.arena) : replicaimage::Of(*s.arena);
        SetCurrentSession(was);
        return image;
    }
    /// One update written and read by the client; every unit's record and the replica images compared.
    /// The server's image is written first: an image must leave what the update sends alone.
    void Sync(const std::string& where)
    {
        SCOPED_TRACE(where);
        const std::string before = ImageOf(*session, false);
        ByteWriter w;
        ASSERT_TRUE(World().WriteCycleUpdate(w)) << w.Error();
        SetCurrentSession(client.get());
        ByteReader r(w.Data());
        // The result is kept in a variable so that the server's session is current again before an
        // assertion can leave the function.
        const bool ok = Client().ReadCycleUpdate(r);
        SetCurrentSession(session.get());
        ASSERT_TRUE(ok) << r.Error();
        // Bytes left over mean that writer and reader disagree on the layout, even if the values
        // happen to match.
        EXPECT_EQ(r.Left(), 0u);
        // Equal counts, together with each server unit being found on the client below, rule out a
        // unit that the client should have dropped.
        ASSERT_EQ(Client().Units().Count(), World().Units().Count());
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            Unit* c = Client().Units().Find(u->GetId());
            ASSERT_NE(c, nullptr) << "unit " << u->GetId();
            EXPECT_EQ(c->TypeLetter(), u->TypeLetter());
            const std::string a = Record(*u);
            // The copy belongs to the client's world, so its record is written with the client's
            // session current.
            SetCurrentSession(client.get());
            const std::string b = Record(*c);
            SetCurrentSession(session.get());
            // The message shows 24 bytes beginning 8 before the difference: for a difference at
            // byte 20, bytes 12 to 35. Below 9 it begins at 0, so the subtraction cannot wrap.
            const std::size_t at = FirstDifference(a, b);
            EXPECT_TRUE(a == b) << "unit " << u->GetId() << " differs at byte " << at << ": "
                                << HexBytes(a.substr(at > 8 ? at - 8 : 0, 24)) << " / "
                                << HexBytes(b.substr(at > 8 ? at - 8 : 0, 24));
        }
        // The image written before the update is compared with one written after it, as sending
        // changes must not alter the state being sent.
        EXPECT_EQ(ImageOf(*session, false), before) << "writing the update changed the replica image";
        const std::string server = ImageOf(*session), replica = ImageOf(*client);
        const std::size_t at = FirstDifference(server, replica);
        EXPECT_TRUE(server == replica) << "replica images differ at byte " << at << " of " << server.size() << ": "
                                       << HexBytes(server.substr(at > 8 ? at - 8 : 0, 24)) << " / "
                                       << HexBytes(replica.substr(at > 8 ? at - 8 : 0, 24));
    }
    /// Runs each change and reads its update.
    void Steps(const std::vector<std::pair<const char*, std::function<void()>>>& steps)
    {
        // A step has an update to itself, so a failure carries the name of the change that caused
        // it and later steps start from matching worlds.
        for (const auto& [name, change] : steps) {
            change();
            Sync(name);
        }
    }

    std::unique_ptr<Session> client;
};

TEST_F(CycleUpdateClassReadTest, ShipsAndSubmarinesWithTheirEquipment)
{
    Ship& ship = AddShip(1);
    // Both attacks exist before the first update, so the step further down changes records that
    // the client already has.
    ship.pendingAttacks.Insert(std::make_unique<PendingAttack>(0x4D));
    ship.actualAttacks.Insert(std::make_unique<ActualAttack>(0x58));
    // The last step erases this submarine, after which the reference is dead; a new step that uses
    // it has to come earlier.
    Sub& boat = *static_cast<Sub*>(World().Units().Insert(std::make_unique<Sub>(2, id::kDieselSub)));
    boat.sideId = 1;
    Bind();
    // The steps below use the first mount without asking whether there is one.
    ASSERT_GT(ship.mounts.Count(), 0u);
    Steps({
        {"position", [&] { ship.SetLocation(LatLonPoint(11 * kNm, 12 * kNm)); }},
        {"unit words",
         [&] {
             // Values are moved on from what they were, by adding or by flipping a bit, so that
             // they really change whatever the annex record gave.
             ship.fuelCommitted = ship.fuelCommitted + 15;
             ship.navigationFlags = ship.navigationFlags ^ 1u;
             ship.flags = ship.flags ^ 4u;
             ship.emissionSchedules[2].intermittent = 1;
             ship.emissionSchedules[1].values[3] = 9;
             ship.speedPercent = static_cast<std::uint8_t>(50);
         }},
        {"vessel and submarine words",
         [&] {
             boat.interferenceLevel = static_cast<std::uint16_t>(boat.interferenceLevel + 5);
             boat.selfNoiseLevel = static_cast<std::uint16_t>(boat.selfNoiseLevel + 5);
             boat.recharging = static_cast<std::uint8_t>(1);
             ship.speedHits = static_cast<std::uint16_t>(ship.speedHits + 1);
         }},
        {"platform words", [&] {
             ship.emissionLevel[3] = static_cast<std::uint8_t>(ship.emissionLevel[3] + 1);
             ship.orderedSpeed = ship.orderedSpeed + 2;
             ship.networkId = static_cast<std::uint16_t>(4);
         }},
        {"a mount", [&] {
             Mount& m = *ship.mounts.First();
             // Four different bytes, so that a wrong byte order or a shortened write would be
             // seen.
             m.state = 0x05060708u;
             m.readyShots = static_cast<std::int8_t>(m.readyShots + 1);
         }},
        {"attacks", [&] {
             Mount& m = *ship.mounts.First();
             // Inside a lambda a failed assertion leaves the lambda alone; the step's update is
             // still written and compared.
             ASSERT_FALSE(m.weapons.empty());
             AttackRec rec;
             rec.quantity = 2;
             rec.mountId = m.GetId();
             rec.weaponEntryId = m.weapons.front().id;
             // The record names a mount and a weapon entry that exist on the ship, taken from the
             // mount itself and not written as fixed ids.
             ship.pendingAttacks.Find(0x4D)->AddRecord(rec);
             ActualAttack& actual = *ship.actualAttacks.Find(0x58);
             // The attackers and the damage figures are written straight into the record with no
             // call to mark them, so the update has to notice the change itself.
             actual.attackers.push_back({0x21, 3});
             actual.otherDamage = 9;
             actual.missileDamage = 4;
         }},
        {"a sensor", [&] {
             if (Sensor* s = ship.sensors.First()) s->maxRange = s->maxRange + 1000;
         }},
        {"a propulsion setting", [&] {
             // The remainder keeps the setting between 0 and 3: 3 goes round to 0.
             if (Propulsion* p = ship.propulsion.First()) p->setting = static_cast<std::uint8_t>((p->setting + 1) % 4);
         }},
        {"removed", [&] { World().Units().Erase(&boat); }},
    });
}

TEST_F(CycleUpdateClassReadTest, TheReplicaImageTellsAMemberTheClientLacksAndLeavesTheUpdatesAlone)
{
    Ship& ship = AddShip(1);
    ship.actualAttacks.Insert(std::make_unique<ActualAttack>(0x58));
    Bind();
    ASSERT_EQ(ImageOf(*session), ImageOf(*client));
    // Changes the update has not carried yet: a mount's and an attack's plain numbers, a position.
    Mount& m = *ship.mounts.First();
    m.state = 0x05060708u;
    ship.actualAttacks.Find(0x58)->otherDamage = 9;
    ship.SetLocation(LatLonPoint(11 * kNm, 12 * kNm));
    // Shows that the comparison in Sync can fail at all: with changes not yet sent, the two images
    // must differ.
    EXPECT_NE(ImageOf(*session), ImageOf(*client));
    const std::string changed = ImageOf(*session, false);
    // Writing an image twice gives the same bytes, so the writing itself leaves no trace in the
    // next one.
    EXPECT_EQ(ImageOf(*session, false), changed);
    // The images written above left the changes to the update (Sync compares records and images).
    Sync("after the images");
    SetCurrentSession(client.get());
    // The client's members are looked at directly, so this does not rest on the image and record
    // comparisons alone.
    EXPECT_EQ(Client().Units().Find(1)->mounts.Find(m.GetId())->state, 0x05060708u);
    EXPECT_EQ(Client().Units().Find(1)->actualAttacks.Find(0x58)->otherDamage, 9u);
    SetCurrentSession(session.get());
}

TEST_F(CycleUpdateClassReadTest, GroupsTheirAxesFormationStationsAndAssets)
{
    AddShip(1);
    AddShip(2);
    Group& g = AddGroup(10);
    // The members are given by id, and ships 1 and 2 are already in the world at this point.
    g.AddMember(1, nullptr);
    g.AddMember(2, nullptr);
    AirGroup& air = AddGroup<AirGroup>(11);
    Base& base = AddGroup<Base>(12);
    Bind();
    Steps({
        {"group words",
         [&] {
             // A negative value, so that a sign lost on the way would show.
             g.speedReduction = static_cast<std::int16_t>(-3);
             g.guide = static_cast<std::uint16_t>(2);
             g.relayoutTime = 0x01020304u;
             g.replan = static_cast<std::uint8_t>(9);
         }},
        {"an axis", [&] { g.axes[1].weight = static_cast<std::uint16_t>(0x55); }},
        {"an asset",
         [&] {
             // The asset is found by the id of the ship it stands for, here ship 2.
             AssetRec* a = g.members.Find(2);
             a->weaponCount = static_cast<std::uint16_t>(0x0B);
             a->sonarDepth = static_cast<std::int16_t>(0x0A);
         }},
        {"the formation", [&] { g.formation.memberCount = static_cast<std::uint16_t>(7); }},
        {"air stations", [&] { g.airStations.SetStation(StationRecord::kCap, 1, 0, 10 * kUnitsPerDegree, 20 * kNm, 30 * kNm); }},
        {"a member's station", [&] {
             if (StationRecord* s = g.formation.stations.Find(2)) s->outerRange = s->outerRange + kNm;
         }},
        {"air group and base", [&] {
             air.airFlags = static_cast<std::uint8_t>(0x5A);
             base.combinedTargetType = 0xA1B2C3D4u;
         }},
    });
}

TEST_F(CycleUpdateClassReadTest, SonobuoyLinesAndAircraft)
{
    auto made = std::make_unique<SonobuoyLine>(20);
    made->sideId = 1;
    made->SetLocation(LatLonPoint(10 * kNm, 10 * kNm));
    SonobuoyLine& line = *static_cast<SonobuoyLine*>(World().Units().Insert(std::move(made)));
    auto craft = std::make_unique<Plane>();
    craft->SetId(21);
    craft->sideId = 1;
    craft->SetLocation(LatLonPoint(12 * kNm, 10 * kNm));
    Plane& plane = *static_cast<Plane*>(World().Units().Insert(std::move(craft)));
    Bind();
    Steps({
        {"the line's box, end and buoys",
         [&] {
             // Gives the four values 1 to 4, so that a mixed-up order would show.
             for (int i = 0; i < 4; ++i) line.searchRect[i] = i + 1;
             line.lastLat = 5;
             line.lastLon = 6;
             line.lineLength = 7u;
             // The line keeps bare ids of its buoys; no unit 33 is added to the world.
             line.buoys.Insert(std::make_unique<IDRec>(33));
         }},
        {"the aircraft's home and ordnance",
         [&] {
             plane.ordnanceClasses = 0x0A0B0C0Du;
             plane.homeBaseId = static_cast<std::uint16_t>(0x0102);
         }},
    });
}

TEST_F(CycleUpdateClassReadTest, ASensorTheClientLacksIsReadIntoAScratchSensorAndANumberNotFiniteIsRefused)
{
    Ship& ship = AddShip(1);
    Bind();
    Sensor* sensor = ship.sensors.First();
    ASSERT_NE(sensor, nullptr);
    const std::uint16_t sensorId = sensor->GetId();
    SetCurrentSession(client.get());
    Unit& copy = *Client().Units().Find(1);
    // The sensor is removed on the client alone. The server knows nothing of it and goes on
    // sending changes for a sensor that the copy no longer has.
    copy.sensors.Erase(copy.sensors.Find(sensorId));
    const std::size_t held = copy.sensors.Count();
    SetCurrentSession(session.get());
    std::vector<std::string> messages;
    // The listener is global and refers to a local vector, so it is taken off again below before
    // the vector goes out of scope.
    SetGameMessageListener([&](const std::string& text) { messages.push_back(text); });
    sensor->maxRange = sensor->maxRange + 1000;
    // Sync cannot be used here because it demands equal worlds; this writes and reads one update
    // and hands back the result and the error text.
    auto readUpdate = [&](std::string& error) {
        ByteWriter w;
        EXPECT_TRUE(World().WriteCycleUpdate(w)) << w.Error();
        SetCurrentSession(client.get());
        ByteReader r(w.Data());
        const bool ok = Client().ReadCycleUpdate(r);
        SetCurrentSession(session.get());
        // The text is copied out because the reader ends with this call.
        error = r.Error();
        return ok;
    };
    std::string error;
    // The update as a whole must succeed: the lost sensor's bytes are still read, so that what
    // follows them stays in step.
    EXPECT_TRUE(readUpdate(error)) << error;
    SetGameMessageListener({});
    // The change must not have brought the sensor back into the client's list.
    EXPECT_EQ(copy.sensors.Count(), held);
    bool logged = false;
    for (const std::string& m : messages) logged = logged || m.find("Sensor # " + std::to_string(sensorId)) != std::string::npos;
    EXPECT_TRUE(logged);

    Propulsion* plant = ship.propulsion.First();
    ASSERT_NE(plant, nullptr);
    // The server writes the value without complaint, as readUpdate expects of the writer; it is
    // the client's reader that has to turn it down.
    plant->powerFactor = std::nan("");
    EXPECT_FALSE(readUpdate(error));
    EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
}

// ---- the writers' order table, read ----

TEST(ClientRecordReadTest, MembersComeOutOfTheBytesInTheWritersOrder)
{
    // Turns pairs of hex digits into bytes. Spaces between pairs are skipped, but a pair must be
    // complete because two characters are taken at a time.
    auto bytes = [](const char* hex) {
        std::string out;
        for (const char* p = hex; *p;) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
            p += 2;
        }
        return out;
    };
    auto read = [&](TreeListBase& node, const char* hex) {
        node.BindTracker(0);
        const std::string b = bytes(hex);
        ByteReader r(b);
        node.ReadClientChanges(r);
        EXPECT_TRUE(r.ok()) << r.Error();
        // The whole text must be used up, which also proves that a word said to carry nothing
        // really took no bytes.
        EXPECT_EQ(r.Left(), 0u);
    };
    Plane plane;
    // The first two bytes are the number of members, low byte first: 28 00 is 40. Forty bits make
    // a map of five bytes, and C0 in the fifth sets bits 38 and 39. The values follow: 02 01 is
    // 0x0102 for the home base, and the last four bytes are the ordnance.
    read(plane, "28 00 00 00 00 00 C0 02 01 0D 0C 0B 0A");
    EXPECT_EQ(plane.homeBaseId.Get(), 0x0102);
    EXPECT_EQ(plane.ordnanceClasses.Get(), 0x0A0B0C0Du);

    Contact contact;
    // 25 00 is 37 members, again five map bytes. 0C sets bits 2 and 3, and 02 in the second byte
    // sets bit 9, so three values follow, of four, four and one bytes.
    read(contact, "25 00 0C 02 00 00 00 44 33 22 11 55 00 00 00 53");
    EXPECT_EQ(contact.category.Get(), 0x11223344u);
    EXPECT_EQ(contact.detectionStrength.Get(), 0x55);
    EXPECT_EQ(contact.typeLetter.Get(), 'S');

    PlaneRec entry(4);
    // Thirteen members need two map bytes, in which bits 3 and 8 are set. One two-byte value
    // follows, the count of 3, and the station stays null.
    read(entry, "0D 00 08 01 03 00");
    EXPECT_EQ(entry.count.Get(), 3);
    EXPECT_EQ(entry.station, nullptr);

    PlaneManRec summary(7);
    read(summary, "07 00");
    EXPECT_EQ(summary.bestAir, 7);

    // An asset: its three threat bytes, then the sonar depth (4) before the weapon count (3).
    AssetRec asset(2);
    // 1F sets all five members: three threat bytes, then two values of two bytes each.
    read(asset, "05 00 1F 01 02 03 0A 00 0B 00");
    EXPECT_EQ(asset.subThreat.Get(), 3);
    EXPECT_EQ(asset.sonarDepth.Get(), 0x0A);
    EXPECT_EQ(asset.weaponCount.Get(), 0x0B);

    // An attack under way: the weapons in flight (2) first, then 0, 1 and 3.
    ActualAttack attack(0x58);
    // 0F sets all four members. The list of attackers begins with its length, 01 00, followed by
    // the id 0x21 and the value 5; the three figures after it take four bytes each.
    read(attack, "04 00 0F 01 00 21 00 05 00 11 00 00 00 02 00 00 00 33 00 00 00");
    ASSERT_EQ(attack.attackers.size(), 1u);
    EXPECT_EQ(attack.attackers[0].id, 0x21);
    EXPECT_EQ(attack.attackers[0].value, 5);
    EXPECT_EQ(attack.missileDamage, 0x11u);
    EXPECT_EQ(attack.missileCount, 2u);
    EXPECT_EQ(attack.otherDamage, 0x33u);

    // A mission's word 3 carries nothing: the next four bytes are its flags (4).
    MissionRec mission;
    // 13 00 is 19 members in three map bytes, and 18 sets bits 3 and 4. If word 3 took any bytes,
    // the flags would come out shifted.
    read(mission, "13 00 18 00 00 44 33 22 11");
    EXPECT_EQ(mission.flags.Get(), 0x11223344u);

    // Word 14 brings both band bytes (the first schedule's, then the third's); word 24 brings none.
    struct Bands {
        const char* name;
        const char* hex;
        std::uint8_t first, third;
    };
    // 38 members take five map bytes. 40 in the second sets bit 14, and 01 in the fourth sets bit
    // 24. The row with 24 alone ends after its map, so both schedules keep 0.
    for (const Bands& b : {Bands{"only 14", "26 00 00 40 00 00 00 A0 A2", 0xA0, 0xA2}, Bands{"only 24", "26 00 00 00 00 01 00", 0, 0},
                           Bands{"both", "26 00 00 40 00 01 00 B0 B2", 0xB0, 0xB2}}) {
        SCOPED_TRACE(b.name);
        Unit unit(5, 'S');
        read(unit, b.hex);
        EXPECT_EQ(unit.emissionSchedules[0].intermittent.Get(), b.first);
        EXPECT_EQ(unit.emissionSchedules[2].intermittent.Get(), b.third);
    }

    // A unit's platform part (11) behind its 52-word map: the group (49) before the network link (48).
    Unit linked(6, 'S');
    // Two maps, one inside the other. 08 in the second byte of the outer one sets bit 11, the
    // platform part, which then brings its own count 34 00, that is 52, and seven map bytes. The
    // closing 03 sets bits 48 and 49.
    read(linked, "26 00 00 08 00 00 00 34 00 00 00 00 00 00 00 03 22 00 11 00");
    EXPECT_EQ(linked.groupId.Get(), 0x22);
    EXPECT_EQ(linked.networkLinkUnitId.Get(), 0x11);

    // A vessel's word 39 carries nothing: the next two bytes are the interference level (40).
    Ship ship;
    // 46 members need six map bytes: 80 in the fifth sets bit 39 and 01 in the sixth sets bit 40.
    read(ship, "2E 00 00 00 00 00 80 01 34 12");
    EXPECT_EQ(ship.GetInterferenceLevel(), 0x1234);

    // A weapon's word 43 carries nothing: the next four bytes are its time to go (44).
    Weapon weapon;
    // The sixth map byte covers bits 40 to 47, so 18 sets 43 and 44.
    read(weapon, "2E 00 00 00 00 00 00 18 2A 00 00 00");
    EXPECT_EQ(weapon.timeToGo.Get(), 0x2Au);

    // The operations: the flagship (1) before the missions (0), here an empty mission record.
    Side side;
    // The tracker is bound on the side and not on the operations, which is why the read helper
    // above is not used here.
    side.BindTracker(0);
    {
        // Both of the two members are set by 03. The flagship comes first as 07 00, and the
        // remaining six bytes are the mission record.
        const std::string b = bytes("02 00 03 07 00 00 00 00 00 00 00");
        ByteReader r(b);
        side.operations.ReadClientChanges(r);
        EXPECT_TRUE(r.ok()) << r.Error();
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(side.operations.CurrentUnit(), 7);
    }

    // A change map longer than the record's members fails the read.
    Plane other;
    other.BindTracker(0);
    // Announces 255 members where the aircraft's record above has 40. The count has to be refused,
    // as the bits beyond the last member belong to nothing.
    const std::string wide = bytes("FF 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    ByteReader r(wide);
    other.ReadClientChanges(r);
    EXPECT_FALSE(r.ok());
}
}  // namespace

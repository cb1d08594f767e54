// The client's read of the clients' update body (Arena::ReadCycleUpdate). Byte 0 picks the client's
// world: bit 1 clear, the scripted world of test units; set, a world of the real classes (ships and a
// submarine with their equipment and attacks, groups, an air group, a base, a sonobuoy line, an
// aircraft) on the fixture database. Bit 0 clear, the client holds the sides alone; set, it holds what
// that world's updates before the body brought (the first alone for a body that is none of them). The
// rest is one body. Afterwards the client's units and networks still save and read back, and a body
// that is one of the server's updates leaves the client holding the server's replica image.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Arena/Components/Attacks.h"
#include "Arena/Components/Mount.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/ScenarioHeader.h"
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "sensors/SonobuoyLine.h"
#include "support/AnnexTestData.h"
#include "support/LargeWorld.h"
#include "support/ReplicaImage.h"

namespace {
constexpr int kUnits = 40;
/// Map units per nautical mile.
constexpr std::int32_t kNm = 4096;

/// New units are made by type letter: the scripted world's test units, or the real classes.
void RegisterClasses(bool real)
{
    static const bool done = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        annexdata::FillFixtureAnnexes();
        annexdata::AddShipFixtureRecords();
        return true;
    }();
    (void)done;
    if (real) {
        RegisterVesselClasses();
        RegisterUnitClass('P', [] { return std::make_unique<Plane>(); });
        RegisterUnitClass('W', [] { return std::make_unique<Weapon>(); });
        RegisterUnitClass('F', [] { return std::make_unique<Facility>(); });
        return;
    }
    for (char letter : std::string("SUPFW"))
        RegisterUnitClass(letter, [letter] { return std::make_unique<sensingworld::SensingUnit>(0, letter, 0.0); });
}

/// A server world's updates in order, and its replica image after each.
struct ServerRun {
    std::vector<std::string> updates;
    std::vector<std::string> images;
};

/// The scripted server world's updates: the first brings everything, the others a few changes each.
const ServerRun& ServerUpdates()
{
    static const ServerRun updates = [] {
        RegisterClasses(false);
        ServerRun out;
        auto server = std::make_unique<Session>();
        server->fileVersion = ScenarioHeader::GameFormatVersion();
        SetCurrentSession(server.get());
        Arena& world = *server->arena;
        largeworld::Populate(world, kUnits, 35);
        Side& blue = *world.Sides().Find(1);
        blue.AddReferencePoint(DegPoint(5, 5));
        const LatLonPoint corners[3] = {DegPoint(1, 1), DegPoint(2, 1), DegPoint(1, 2)};
        blue.threats.Zones().Insert(std::make_unique<Threat_Poly>(corners, 3, 7, 1u));
        world.SetTimeCompression(15);
        world.BindChangeTracking(Arena::kClientChannel);
        for (int step = 0; step < 6; ++step) {
            if (step > 0) {
                world.SetGameTime(world.GameTime() + 15);
                int n = 0;
                for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u), ++n)
                    if ((n + step) % 4 == 0) u->SetLocation(LatLonPoint(u->location.latitude + 64, u->location.longitude + 32));
                if (step == 2) world.Networks().Find(1)->AddContact(std::make_unique<Contact>(*world.Units().Find(2), 1));
                if (step == 3) world.Units().Erase(world.Units().Find(7));
                if (step == 4) blue.threats.Zones().Find(7)->SetTypeMask(6);
                if (step == 5) blue.operations.CreateInterceptMission({4});
            }
            ByteWriter w;
            world.WriteCycleUpdate(w);
            out.updates.push_back(w.Data());
            out.images.push_back(replicaimage::OfReadBack(world));
        }
        SetCurrentSession(nullptr);
        return out;
    }();
    return updates;
}

/// The real classes' world: its first update brings everything, each later one a change or two.
const ServerRun& RealClassUpdates()
{
    static const ServerRun updates = [] {
        namespace id = annexdata::id;
        RegisterClasses(true);
        ServerRun out;
        auto server = std::make_unique<Session>();
        server->fileVersion = ScenarioHeader::GameFormatVersion();
        SetCurrentSession(server.get());
        Arena& world = *server->arena;
        world.Sides().AddSide(1);
        auto place = [&](std::unique_ptr<Unit> u, double nm) -> Unit& {
            u->sideId = 1;
            u->SetLocation(LatLonPoint(static_cast<std::int32_t>(nm * kNm), static_cast<std::int32_t>(10 * kNm)));
            return *world.Units().Insert(std::move(u));
        };
        Ship& ship = static_cast<Ship&>(place(std::make_unique<Ship>(1, id::kDestroyer), 10));
        place(std::make_unique<Ship>(2, id::kDestroyer), 11);
        Sub& boat = static_cast<Sub&>(place(std::make_unique<Sub>(3, id::kDieselSub), 12));
        ship.pendingAttacks.Insert(std::make_unique<PendingAttack>(0x4D));
        ship.actualAttacks.Insert(std::make_unique<ActualAttack>(0x58));
        auto group = [&](auto made, std::uint16_t unitId) -> decltype(*made)& {
            made->SetId(unitId);
            made->SetGroupId(unitId);
            auto& g = *made;
            place(std::move(made), 13);
            return g;
        };
        Group& g = group(std::make_unique<Group>(), 10);
        g.AddMember(1, nullptr);
        g.AddMember(2, nullptr);
        AirGroup& air = group(std::make_unique<AirGroup>(), 11);
        group(std::make_unique<Base>(), 12);
        SonobuoyLine& line = static_cast<SonobuoyLine&>(place(std::make_unique<SonobuoyLine>(20), 14));
        auto craft = std::make_unique<Plane>();
        craft->SetId(21);
        Plane& plane = static_cast<Plane&>(place(std::move(craft), 15));
        world.SetTimeCompression(15);
        world.BindChangeTracking(Arena::kClientChannel);
        const std::function<void()> steps[] = {
            [] {},
            [&] {
                ship.SetLocation(LatLonPoint(11 * kNm, 12 * kNm));
                ship.emissionSchedules[2].intermittent = 1;
            },
            [&] {
                if (Mount* m = ship.mounts.First()) m->state = 0x05060708u;
                ship.actualAttacks.Find(0x58)->attackers.push_back({0x21, 3});
                if (Sensor* sensor = ship.sensors.First()) sensor->maxRange = sensor->maxRange + 1000;
            },
            [&] {
                g.guide = static_cast<std::uint16_t>(2);
                g.axes[1].weight = static_cast<std::uint16_t>(0x55);
                g.members.Find(2)->sonarDepth = static_cast<std::int16_t>(0x0A);
                air.airFlags = static_cast<std::uint8_t>(0x5A);
            },
            [&] {
                line.lineLength = 7u;
                line.buoys.Insert(std::make_unique<IDRec>(33));
                plane.homeBaseId = static_cast<std::uint16_t>(0x0102);
                boat.interferenceLevel = static_cast<std::uint16_t>(boat.interferenceLevel + 5);
            },
            [&] { world.Units().Erase(&boat); },
        };
        for (const auto& step : steps) {
            world.SetGameTime(world.GameTime() + 15);
            step();
            ByteWriter w;
            world.WriteCycleUpdate(w);
            out.updates.push_back(w.Data());
            out.images.push_back(replicaimage::OfReadBack(world));
        }
        SetCurrentSession(nullptr);
        return out;
    }();
    return updates;
}

std::string WorldImage(Arena& world)
{
    ByteWriter w;
    world.Units().Write(w);
    world.Networks().Write(w);
    return w.Data();
}
}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const bool real = (data[0] & 2) != 0;
    const ServerRun& run = real ? RealClassUpdates() : ServerUpdates();
    const std::vector<std::string>& updates = run.updates;
    RegisterClasses(real);
    const std::string body(FuzzBytes(data + 1, size - 1));
    // Which of the server's updates the body is (the first needs a client holding nothing else).
    std::size_t seed = updates.size();
    for (std::size_t i = (data[0] & 1) ? 1 : 0; i < ((data[0] & 1) ? updates.size() : 1); ++i)
        if (body == updates[i]) seed = i;
    auto client = std::make_unique<Session>();
    client->fileVersion = ScenarioHeader::GameFormatVersion();
    SetCurrentSession(client.get());
    Arena& world = *client->arena;
    for (std::uint16_t s = 1; s <= (real ? 1 : 3); ++s) world.Sides().AddSide(s);
    if (data[0] & 1) {
        const std::size_t before = seed < updates.size() ? seed : 1;
        for (std::size_t i = 0; i < before; ++i) {
            ByteReader earlier(updates[i]);
            FuzzCheck(world.ReadCycleUpdate(earlier), "the server's earlier updates read");
        }
    }
    ByteReader r(body);
    const bool bodyRead = world.ReadCycleUpdate(r);
    FuzzCheck(client->ioMode == Session::IoMode::Idle, "the read leaves the saved-game mode");
    if (seed < updates.size()) {
        FuzzCheck(bodyRead && r.Left() == 0, "the server's update reads whole");
        const std::string image = replicaimage::OfReadBack(world);
        if (image != run.images[seed]) {
            std::size_t at = 0;
            while (at < image.size() && at < run.images[seed].size() && image[at] == run.images[seed][at]) ++at;
            std::fprintf(stderr, "replica images differ at byte %zu of %zu\n", at, run.images[seed].size());
        }
        FuzzCheck(image == run.images[seed], "the server's update leaves the client with the server's replica image");
    }

    // What the client holds still saves and reads back alike.
    client->ioMode = Session::IoMode::ReadingOrSaving;
    const std::string once = WorldImage(world);
    auto again = std::make_unique<Session>();
    again->fileVersion = ScenarioHeader::GameFormatVersion();
    again->ioMode = Session::IoMode::ReadingOrSaving;
    SetCurrentSession(again.get());
    ByteReader back(once);
    const bool read = again->arena->Units().Read(back) && again->arena->Networks().Read(back);
    if (!read) std::fprintf(stderr, "read back: %s\n", back.Error().c_str());
    FuzzCheck(read && back.Left() == 0, "the client's units and networks read back");
    // A change record may carry values a record read normalises (a range the class derives): the
    // bytes settle after one read, and read back alike from there on.
    const std::string twice = WorldImage(*again->arena);
    auto third = std::make_unique<Session>();
    third->fileVersion = ScenarioHeader::GameFormatVersion();
    third->ioMode = Session::IoMode::ReadingOrSaving;
    SetCurrentSession(third.get());
    ByteReader settled(twice);
    FuzzCheck(third->arena->Units().Read(settled) && third->arena->Networks().Read(settled) && settled.Left() == 0,
              "the read-back units and networks read back");
    FuzzCheck(WorldImage(*third->arena) == twice, "units and networks read back write the same bytes again");
    third.reset();
    SetCurrentSession(again.get());
    again.reset();
    SetCurrentSession(client.get());
    client.reset();
    SetCurrentSession(nullptr);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::vector<std::string>& updates = ServerUpdates().updates;
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"first_update", std::string(1, '\0') + updates.front()});
    for (std::size_t i = 1; i < updates.size(); ++i)
        seeds.push_back({"update_" + std::to_string(i), std::string(1, '\1') + updates[i]});
    const std::vector<std::string>& real = RealClassUpdates().updates;
    seeds.push_back({"real_first_update", std::string(1, '\2') + real.front()});
    for (std::size_t i = 1; i < real.size(); ++i)
        seeds.push_back({"real_update_" + std::to_string(i), std::string(1, '\3') + real[i]});
    return seeds;
}

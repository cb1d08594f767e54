// The client's read of the clients' update body (Arena::ReadCycleUpdate). Byte 0 picks the client's
// world: bit 0 clear, the sides alone; set, the scripted world as the server's first update brought it.
// The rest is one body. Afterwards the client's units and networks still save and read back.
#include <cstdio>
#include <memory>
#include <string>

#include "Arena/ScenarioHeader.h"
#include "FuzzTarget.h"
#include "FuzzWorld.h"
#include "Map/Threat_Poly.h"
#include "scenario/Side.h"
#include "sensors/Network.h"
#include "support/LargeWorld.h"

namespace {
constexpr int kUnits = 40;

void RegisterClasses()
{
    static const bool done = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        for (char letter : std::string("SUPFW"))
            RegisterUnitClass(letter, [letter] { return std::make_unique<sensingworld::SensingUnit>(0, letter, 0.0); });
        return true;
    }();
    (void)done;
}

/// The scripted server world's updates: the first brings everything, the others a few changes each.
const std::vector<std::string>& ServerUpdates()
{
    static const std::vector<std::string> updates = [] {
        RegisterClasses();
        std::vector<std::string> out;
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
            out.push_back(w.Data());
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
    const std::vector<std::string>& updates = ServerUpdates();
    auto client = std::make_unique<Session>();
    client->fileVersion = ScenarioHeader::GameFormatVersion();
    SetCurrentSession(client.get());
    Arena& world = *client->arena;
    for (std::uint16_t s = 1; s <= 3; ++s) world.Sides().AddSide(s);
    if (data[0] & 1) {
        ByteReader first(updates.front());
        FuzzCheck(world.ReadCycleUpdate(first), "the server's first update reads");
    }
    ByteReader r(FuzzBytes(data + 1, size - 1));
    world.ReadCycleUpdate(r);
    FuzzCheck(client->ioMode == Session::IoMode::Idle, "the read leaves the saved-game mode");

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
    const std::vector<std::string>& updates = ServerUpdates();
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"first_update", std::string(1, '\0') + updates.front()});
    for (std::size_t i = 1; i < updates.size(); ++i)
        seeds.push_back({"update_" + std::to_string(i), std::string(1, '\1') + updates[i]});
    return seeds;
}

/*
 * Prepares a loaded session with a projected map and puts a stub in place of the source of unit
 * facts. A test adds units, and a network if it needs one, then sets facts by unit id before it
 * builds contacts. The stub is installed by pointer, so it must be taken out before the fixture
 * goes.
 */
#pragma once
// A world with a Miller map, test units and adjustable unit facts for the contact and network tests.
#include <map>
#include <memory>

#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/ScenarioHeader.h"
#include "Map/Map.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

// One degree is 60 * 4096, so 4096 is one minute of arc; tests write radii as minutes * 4096.
constexpr std::int32_t kDeg = 245760;

// Facts are looked up by unit id at the time of the call, so a test may change them between two
// contacts.
class FactsStub : public UnitContactFacts {
public:
    std::map<std::uint16_t, std::uint32_t> category, weaponType;
    std::map<std::uint16_t, std::uint16_t> signature, sonar;
    std::uint8_t size = 4;
    bool transmits = false;
    bool TransmitsOnReport(Unit&) override { return transmits; }
    std::uint32_t Category(Unit& u) override
    {
        const auto it = category.find(u.GetId());
        // A unit without an entry keeps its real category, while the other lookups answer 0.
        return it != category.end() ? it->second : UnitContactFacts::Category(u);
    }
    // The count test comes first because operator[] would insert an entry for an unknown id.
    std::uint16_t SignatureWord(Unit& u) override { return signature.count(u.GetId()) ? signature[u.GetId()] : 0; }
    std::uint32_t WeaponType(Unit& u) override { return weaponType.count(u.GetId()) ? weaponType[u.GetId()] : 0; }
    std::uint16_t PassiveSonarSignature(Unit& u, std::int32_t, std::int32_t) override
    {
        return sonar.count(u.GetId()) ? sonar[u.GetId()] : 0;
    }
    std::uint8_t SizeClass(Unit&) override { return size; }
    std::string ClassName(Unit&) override { return "Test Class"; }
};

class ContactWorld : public WorldFixture {
protected:
    FactsStub facts;

    void SetUp() override
    {
        WorldFixture::SetUp();
        testunit::RegisterTestUnits();
        MakeSession();
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        session->state = Session::kStateLoaded;  // lists record their new elements
        session->map = std::make_unique<Map>();
        session->map->SetProjection(Map::CreateProjection(1, LatLonPoint(10 * kDeg, 20 * kDeg)));
        // From here contacts built from units read the stub.
        SetUnitContactFacts(&facts);
    }
    void TearDown() override
    {
        // Goes first, while the world and the stub both still exist.
        SetUnitContactFacts(nullptr);
        WorldFixture::TearDown();
        testunit::UnregisterTestUnits();
    }
    // The world owns the unit; the reference is good only while the unit stays there. Degrees are
    // cut to whole angle units: 10.5 becomes 2580480.
    Unit& AddUnit(char letter, std::uint16_t id, double latDeg = 10, double lonDeg = 20, std::uint16_t side = 1)
    {
        auto u = std::make_unique<testunit::TestUnit>(letter, id);
        u->SetLocation(LatLonPoint(static_cast<std::int32_t>(latDeg * kDeg), static_cast<std::int32_t>(lonDeg * kDeg)));
        u->sideId = side;
        u->name = std::string("Unit ") + std::to_string(id);
        return *World().Units().Insert(std::move(u));
    }
    Network& AddNetwork(std::uint16_t id, std::initializer_list<std::uint16_t> members)
    {
        Network* n = World().Networks().Insert(std::make_unique<Network>(id));
        for (std::uint16_t m : members) {
            n->AddMember(m);
            // Only units already in the world learn their network, so add units before the
            // network.
            if (Unit* u = World().Units().Find(m)) u->networkId = id;
        }
        return *n;
    }
    std::unique_ptr<Contact> Report(Unit& u, std::uint32_t type = 1)
    {
        auto c = std::make_unique<Contact>(u, type);
        return c;
    }
    int CountQueued(EventType type)
    {
        int n = 0;
        // Each search starts after the event last found, and null starts from the front.
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(type)); e; e = World().Events().FindNext(e, Code(type))) ++n;
        return n;
    }
};

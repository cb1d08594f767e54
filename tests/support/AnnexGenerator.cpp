/*
 * Builds a database of any size by running one loop over the ids 1 to n and adding one record of
 * each kind per pass. A record points either to the record of its own number or to one chosen by
 * Spread, so the references stay within 1 to n and resolve once the loop is done, though some
 * point ahead while it runs. Names, kinds and years are computed from the id alone, which makes
 * two runs of the same size equal. The countries come last and divide the class ids among
 * themselves.
 */
#include "support/AnnexGenerator.h"

#include <memory>
#include <string>

#include "annex/AnnexLists.h"
#include "support/AnnexTestData.h"

namespace annexdata {

namespace {

// A second id spread over the whole range, so references cross the list and repeat.
std::uint16_t Spread(std::uint32_t i, std::uint32_t factor, std::uint32_t n)
{
    // The result lies between 1 and n. With n = 10 and factor 3, record 4 refers to 12 % 10 + 1 =
    // 3. n must not be 0. The product stays within 32 bits: the largest factor used is 73, and
    // 65535 * 73 is below five million.
    return static_cast<std::uint16_t>((i * factor) % n + 1);
}

std::string Name(const char* kind, std::uint32_t i) { return std::string(kind) + " " + std::to_string(i); }

}  // namespace

void FillGeneratedAnnexes(std::uint16_t records)
{
    // Starts from empty lists, so the ids from 1 upwards are free.
    ResetAnnexes();
    // A request for 0 records gives 1, which keeps Spread from dividing by zero.
    const std::uint32_t n = records ? records : 1;
    // The counter is wider than the ids on purpose of its end test: for n = 65535 a 16-bit counter
    // would wrap to 0 and stay within the limit for good.
    for (std::uint32_t k = 1; k <= n; ++k) {
        const auto i = static_cast<std::uint16_t>(k);

        auto prop = std::make_unique<AnnexPropulsion>();
        prop->id = i;
        prop->primaryKind = 0x8;
        prop->name = Name("Engine", k);
        PropulsionAnnex->Insert(std::move(prop));

        auto fuel = std::make_unique<AnnexFuelStorage>();
        fuel->id = i;
        fuel->fuelKind = k % 10;
        fuel->capacity = 1000 + k;
        FuelAnnex->Insert(std::move(fuel));

        auto sensor = std::make_unique<AnnexSensor>();
        sensor->id = i;
        sensor->sensorType = 1 + k % 17;
        sensor->name = Name("Sensor", k);
        SensorAnnex->Insert(std::move(sensor));

        auto comm = std::make_unique<AnnexComm>();
        comm->id = i;
        comm->commType = static_cast<std::uint16_t>(1 + k % 40);
        comm->name = Name("Comm", k);
        CommAnnex->Insert(std::move(comm));

        auto air = std::make_unique<AnnexAirFacility>();
        air->id = i;
        air->type = 1 + k % 8;
        // The high byte holds a capacity of 1 to 20, the low byte one size bit. For k = 9 that is
        // 10 << 8 with bit 1 set, 0x0A02.
        air->sizeAndCapacity = static_cast<std::uint16_t>(((k % 20 + 1) << 8) | (1u << (k % 8)));
        AirFacilityAnnex->Insert(std::move(air));

        // Every fifth warhead carries the next weapon (which carries none), every seventh a sensor.
        auto warhead = std::make_unique<AnnexWarhead>();
        warhead->id = i;
        // For kind 2 the capacity is a weapon id, here the next weapon. k + 1 is not a multiple of
        // five, so that weapon's own warhead carries nothing further. The last record is left out
        // because weapon n + 1 does not exist; with n = 35, record 35 falls through to the sensor
        // branch.
        if (k % 5 == 0 && k < n) {
            warhead->kind = 2;
            warhead->capacity = static_cast<std::uint16_t>(k + 1);
        } else if (k % 7 == 0) {
            warhead->kind = 1;
            // For kind 1 the capacity is a sensor id.
            warhead->capacity = Spread(k, 3, n);
        } else {
            warhead->kind = 0x20;
            warhead->capacity = 100;
        }
        warhead->name = Name("Warhead", k);
        WarheadAnnex->Insert(std::move(warhead));

        auto weapon = std::make_unique<AnnexWeapon>();
        weapon->id = i;
        weapon->weaponType = 1;
        weapon->warheads = {i};
        weapon->propulsion = {i};
        weapon->sensors = {{i, 0xFF}};
        weapon->directors = {Spread(k, 3, n)};
        if (k % 3 == 0) weapon->comms = {i};
        weapon->fuelStorage = {i};
        weapon->name = Name("Weapon", k);
        weapon->modelNumber = "W-" + std::to_string(k);
        WeaponAnnex->Insert(std::move(weapon));

        auto rec = std::make_unique<WeaponRec>();
        rec->id = i;
        rec->weaponId = i;
        rec->count = 4;
        rec->maxCount = 8;
        WeaponRecAnnex->Insert(std::move(rec));

        auto mount = std::make_unique<AnnexMount>();
        mount->id = i;
        // Two records that may coincide: with n = 1 both are 1.
        mount->weaponRecs = {i, Spread(k, 7, n)};
        mount->sensors = {Spread(k, 11, n)};
        mount->capacity = 8;
        mount->name = Name("Mount", k);
        MountAnnex->Insert(std::move(mount));

        auto magazine = std::make_unique<AnnexMount>();
        magazine->id = i;
        magazine->weaponRecs = {Spread(k, 5, n)};
        magazine->capacity = 40;
        magazine->name = Name("Magazine", k);
        MagazineAnnex->Insert(std::move(magazine));

        auto loadout = std::make_unique<AnnexLoadout>();
        loadout->id = i;
        loadout->weaponRecs = {Spread(k, 13, n)};
        loadout->capacity = 4;
        loadout->name = Name("Loadout", k);
        LoadoutAnnex->Insert(std::move(loadout));

        auto ship = std::make_unique<AnnexShip>();
        ship->id = i;
        ship->shipType = 1;
        ship->sensors = {{i, 0xFF}, {Spread(k, 17, n), 0x0F}};
        ship->mounts = {{i, 0xFF}, {Spread(k, 19, n), 0xF0}};
        ship->magazines = {i};
        ship->comms = {i, i};  // listed twice: counts once
        ship->fuelStorage = {i};
        ship->propulsion = {i};
        ship->airFacilities = {i};
        ship->name = Name("Ship", k);
        ship->modelNumber = "S-" + std::to_string(k);
        ShipAnnex->Insert(std::move(ship));

        auto sub = std::make_unique<AnnexSub>();
        sub->id = i;
        sub->sensors = {{Spread(k, 23, n), 0xFF}};
        sub->mounts = {{Spread(k, 29, n), 0xFF}};
        sub->magazines = {Spread(k, 31, n)};
        sub->comms = {Spread(k, 37, n)};
        sub->fuelStorage = {i};
        sub->propulsion = {i};
        sub->name = Name("Sub", k);
        sub->modelNumber = "U-" + std::to_string(k);
        SubAnnex->Insert(std::move(sub));

        auto plane = std::make_unique<AnnexPlane>();
        plane->id = i;
        plane->sensors = {{Spread(k, 41, n), 0xFF}};
        plane->mounts = {{Spread(k, 43, n), 0xFF}};
        plane->loadouts = {LoadoutRange{i, 0}, LoadoutRange{Spread(k, 47, n), 0}};
        plane->comms = {Spread(k, 53, n)};
        plane->fuelStorage = {i};
        plane->propulsion = {i};
        plane->name = Name("Plane", k);
        plane->modelNumber = "P-" + std::to_string(k);
        PlaneAnnex->Insert(std::move(plane));

        auto facility = std::make_unique<AnnexFacility>();
        facility->id = i;
        facility->sensors = {{Spread(k, 59, n), 0xFF}};
        facility->mounts = {{Spread(k, 61, n), 0xFF}};
        facility->magazines = {Spread(k, 67, n)};
        facility->comms = {Spread(k, 71, n)};
        facility->fuelStorage = {i};
        facility->airFacilities = {Spread(k, 73, n)};
        facility->name = Name("Facility", k);
        FacilityAnnex->Insert(std::move(facility));

        auto installation = std::make_unique<AnnexInstallation>();
        installation->id = i;
        FacilityPlacement place;
        place.id = i;
        place.latitude = static_cast<std::int32_t>(k * 1000);
        // The cast comes before the minus sign, since negating the unsigned product would wrap.
        // The largest value, 65,535,000, fits in 32 signed bits.
        place.longitude = -static_cast<std::int32_t>(k * 1000);
        installation->facilities = {place};
        installation->name = Name("Installation", k);
        InstallationAnnex->Insert(std::move(installation));
    }
    // A country per hundred records, each with its share of the classes of every kind.
    const std::uint32_t countries = n / 100 + 1;
    for (std::uint32_t c = 1; c <= countries; ++c) {
        auto country = std::make_unique<Country>();
        country->id = static_cast<std::uint16_t>(c);
        country->name = Name("Country", c);
        // Each country takes every `countries`-th id from its own number on. With n = 250 there
        // are 3 countries, and the first gets 1, 4, 7 and so on, so an id falls to exactly one
        // country. The same ids go into all of its class lists.
        for (std::uint32_t k = c; k <= n; k += countries)
            for (auto& list : country->classes) {
                ClassServiceRecord cls;
                cls.id = static_cast<std::uint16_t>(k);
                cls.className = Name("Class", k);
                // Start years run from 1950 to 2009 and then repeat.
                cls.startYear = static_cast<std::uint16_t>(1950 + k % 60);
                cls.endYear = k % 3 == 0 ? 0 : static_cast<std::uint16_t>(cls.startYear + 30);
                // Three units per class, entering two years apart. Numbering them k * 10 + u keeps
                // classes apart within a list: class 12 has 120 to 122, class 13 has 130 to 132.
                for (std::uint32_t u = 0; u < 3; ++u)
                    cls.units.push_back({Name("Unit", k * 10 + u), std::to_string(k * 10 + u),
                                         static_cast<std::uint16_t>(cls.startYear + 2 * u), 0});
                list.push_back(std::move(cls));
            }
        CountryAnnex.Insert(std::move(country));
    }
}

}  // namespace annexdata

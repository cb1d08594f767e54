/*
 * Lets a test write down a database in a few calls and read dialog lists back as plain vectors. An
 * Add function builds one record, fills in the given fields and hands it over to the program-wide
 * list of its kind. Records refer to each other by id alone, and nothing here checks that the
 * other record exists, so a case can plant dangling references on purpose. EmptyDatabase resets
 * those lists before and after a test, so the records last for one test only.
 */
#pragma once
// Small planted databases for the editor's tools: empty lists, then exactly the records a case needs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annex/AnnexLists.h"
#include "common/dialog_list_member.h"
#include "support/AnnexTestData.h"

namespace editortest {

// Without a name, id 7 becomes "Ship 7"; the model number stays empty unless given.
inline void AddShip(std::uint16_t id, AnnexArcList sensors = {}, AnnexArcList mounts = {}, AnnexIdList comms = {},
                    AnnexIdList magazines = {}, const std::string& name = "", const std::string& model = "")
{
    auto r = std::make_unique<AnnexShip>();
    r->id = id;
    r->sensors = std::move(sensors);
    r->mounts = std::move(mounts);
    r->comms = std::move(comms);
    r->magazines = std::move(magazines);
    r->name = name.empty() ? "Ship " + std::to_string(id) : name;
    r->modelNumber = model;
    ShipAnnex->Insert(std::move(r));
}

inline void AddSub(std::uint16_t id, AnnexArcList sensors = {}, AnnexArcList mounts = {})
{
    auto r = std::make_unique<AnnexSub>();
    r->id = id;
    r->sensors = std::move(sensors);
    r->mounts = std::move(mounts);
    r->name = "Sub " + std::to_string(id);
    SubAnnex->Insert(std::move(r));
}

inline void AddPlane(std::uint16_t id, AnnexArcList mounts = {}, std::vector<std::uint16_t> loadouts = {},
                     const std::string& name = "", const std::string& model = "")
{
    auto r = std::make_unique<AnnexPlane>();
    r->id = id;
    r->mounts = std::move(mounts);
    // Each loadout id becomes an entry whose second field is 0, so {5, 6} gives {5, 0} and {6, 0}.
    for (auto l : loadouts) r->loadouts.push_back({l, 0});
    r->name = name.empty() ? "Plane " + std::to_string(id) : name;
    r->modelNumber = model;
    PlaneAnnex->Insert(std::move(r));
}

// Mounts and magazines share one record type; the flag picks both the name and the list. Mount 3
// and magazine 3 can therefore stand side by side.
inline void AddMount(std::uint16_t id, AnnexIdList weaponRecs = {}, AnnexIdList sensors = {}, bool magazine = false,
                     std::uint16_t capacity = 8)
{
    auto r = std::make_unique<AnnexMount>();
    r->id = id;
    r->weaponRecs = std::move(weaponRecs);
    r->sensors = std::move(sensors);
    r->capacity = capacity;
    r->name = (magazine ? "Magazine " : "Mount ") + std::to_string(id);
    (magazine ? MagazineAnnex : MountAnnex)->Insert(std::move(r));
}

inline void AddLoadout(std::uint16_t id, AnnexIdList weaponRecs)
{
    auto r = std::make_unique<AnnexLoadout>();
    r->id = id;
    r->weaponRecs = std::move(weaponRecs);
    r->name = "Loadout " + std::to_string(id);
    LoadoutAnnex->Insert(std::move(r));
}

// The record's own id comes first, then the weapon's. Both have the same type, so the compiler
// does not notice them swapped. The count is not checked against the maximum.
inline void AddWeaponRec(std::uint16_t id, std::uint16_t weapon, std::uint16_t count = 4, std::uint16_t max = 8)
{
    auto r = std::make_unique<WeaponRec>();
    r->id = id;
    r->weaponId = weapon;
    r->count = count;
    r->maxCount = max;
    WeaponRecAnnex->Insert(std::move(r));
}

// Returns the stored record so that a case can set further fields. The reference holds only while
// the list keeps the record.
inline AnnexWeapon& AddWeapon(std::uint16_t id, AnnexIdList warheads = {}, const std::string& name = "",
                              const std::string& model = "")
{
    auto r = std::make_unique<AnnexWeapon>();
    r->id = id;
    r->warheads = std::move(warheads);
    r->name = name.empty() ? "Weapon " + std::to_string(id) : name;
    r->modelNumber = model;
    // Taken before the move, because the pointer is null afterwards.
    AnnexWeapon& ref = *r;
    WeaponAnnex->Insert(std::move(r));
    return ref;
}

// The payload is stored in the record's capacity field.
inline void AddWarhead(std::uint16_t id, std::uint32_t kind, std::uint16_t payload)
{
    auto r = std::make_unique<AnnexWarhead>();
    r->id = id;
    r->kind = kind;
    r->capacity = payload;
    r->name = "Warhead " + std::to_string(id);
    WarheadAnnex->Insert(std::move(r));
}

inline void AddSensor(std::uint16_t id, const std::string& name = "")
{
    auto r = std::make_unique<AnnexSensor>();
    r->id = id;
    r->name = name.empty() ? "Sensor " + std::to_string(id) : name;
    SensorAnnex->Insert(std::move(r));
}

inline void AddComm(std::uint16_t id)
{
    auto r = std::make_unique<AnnexComm>();
    r->id = id;
    r->name = "Comm " + std::to_string(id);
    CommAnnex->Insert(std::move(r));
}

inline void AddFacility(std::uint16_t id, const std::string& name = "")
{
    auto r = std::make_unique<AnnexFacility>();
    r->id = id;
    r->name = name.empty() ? "Facility " + std::to_string(id) : name;
    FacilityAnnex->Insert(std::move(r));
}

// Keeps the list's order and its duplicates, so a test can compare the whole content at once; an
// empty list gives an empty vector.
inline std::vector<std::string> Texts(const DialogList& list)
{
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.text);
    return out;
}

inline std::vector<std::string> SelectedTexts(const DialogList& list)
{
    std::vector<std::string> out;
    for (const auto& m : list)
        if (m.Selected()) out.push_back(m.text);
    return out;
}

// The values are the members' ids, in the same order as Texts(), so equal positions belong
// together.
inline std::vector<std::uint32_t> Values(const DialogList& list)
{
    std::vector<std::uint32_t> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

/// Empty database lists around each test.
class EmptyDatabase : public ::testing::Test {
protected:
    // Resetting here as well as afterwards keeps out records left by a test that does not use this
    // fixture.
    void SetUp() override { annexdata::ResetAnnexes(); }
    void TearDown() override { annexdata::ResetAnnexes(); }
};

}  // namespace editortest

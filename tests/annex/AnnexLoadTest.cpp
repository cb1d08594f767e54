// Loading the database folder: the complete fixture, file order and names, missing, damaged
// and older files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "annex/CrossReference.h"
#include "annex/DiskAnnexLists.h"
#include "support/AnnexTestData.h"

namespace {

using namespace annexdata;

// Checks that LoadAllAnnexes turns a folder of database files into the global annex lists, and
// that missing, damaged and older files are reported as expected. SetUp writes the fixture
// database to a temporary folder and then empties the lists, so a test starts with good files and
// no records, changes what it needs and loads. Progress lines and nonfatal messages arrive through
// global hooks and are collected in m_log and m_nonfatal. Lists and hooks are shared by the whole
// process, which is why TearDown clears them. The last tests go on to PostProcessAnnexes, which
// works on a loaded database.
class AnnexLoad : public ::testing::Test {
protected:
    // Filling, writing and resetting in this order leaves the fixture on disk but not in memory,
    // so records found later were put there by the load or by the test itself.
    void SetUp() override
    {
        FillFixtureAnnexes();
        m_folder = MakeTempFolder("annexload");
        ASSERT_TRUE(WriteAnnexFolder(m_folder));
        ResetAnnexes();
        AnnexProgressSink = [this](const std::string& line) { m_log.push_back(line); };
        AnnexNonfatalErrorHook = [this](const std::string& text) { m_nonfatal.push_back(text); };
    }
    void TearDown() override
    {
        AnnexProgressSink = nullptr;
        AnnexNonfatalErrorHook = nullptr;
        // A test may set this hook to a lambda that refers to a vector local to its body. That
        // vector is gone by the time TearDown runs, so the hook must not stay set.
        AnnexPassPhraseHook = nullptr;
        ResetAnnexes();
        RemoveFolder(m_folder);
    }
    // The name is appended with no separator, so m_folder has to end in one.
    std::string File(const char* name) const { return m_folder + name; }

    std::string m_folder;
    std::vector<std::string> m_log;
    std::vector<std::string> m_nonfatal;
};

// Warnings, reference problems and nonfatal messages are separate outlets, and a complete database
// must leave all three empty. The counts are those of FillFixtureAnnexes and have to change with
// it.
TEST_F(AnnexLoad, FixtureLoadsCompletelyAndEveryReferenceResolves)
{
    AnnexLoadResult result;
    ASSERT_TRUE(LoadAllAnnexes(m_folder, &result)) << result.failedFile << ": " << result.error;
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    EXPECT_TRUE(CheckAnnexReferences().empty());
    EXPECT_TRUE(m_nonfatal.empty());
    EXPECT_EQ(CountryAnnex.Count(), 2u);
    EXPECT_EQ(ShipAnnex->Count(), 2u);
    EXPECT_EQ(SubAnnex->Count(), 1u);
    EXPECT_EQ(PlaneAnnex->Count(), 3u);
    EXPECT_EQ(WeaponAnnex->Count(), 16u);
    EXPECT_EQ(WarheadAnnex->Count(), 8u);
    EXPECT_EQ(WeaponRecAnnex->Count(), 17u);
    EXPECT_EQ(MountAnnex->Count(), 6u);
    EXPECT_EQ(MagazineAnnex->Count(), 3u);
    EXPECT_EQ(CountryFileVersion, 7u);
    EXPECT_EQ(AnnexVersion, 3u);
    EXPECT_EQ(ToAnnexFormatVersion(DatabaseFormatVersion()), kCurrentDatabaseFormatVersion);
    EXPECT_EQ(FindAnnexMagazine(id::kAviationMagazine)->mountFlags, static_cast<std::uint32_t>(kMountAviation));
    EXPECT_EQ(FindAnnexWeapon(id::kBomb)->maxLaunchRange_dnm, 20u);
    EXPECT_EQ(FindCountry(id::kNorthland)->Classes(CountryClassKind::Ship)[0].units[1].pennant, "D102");
    // An id without a record yields a null pointer, not an empty record.
    EXPECT_EQ(FindAnnexShip(999), nullptr);

    // Asserted, not just expected, because the loop below indexes m_log up to kAnnexFileCount.
    // Comparing by position also fixes the load order to that of kAnnexFileNames.
    ASSERT_EQ(m_log.size(), kAnnexFileCount);
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) EXPECT_EQ(m_log[i], " Loading: " + File(kAnnexFileNames[i]));
}

// Compares the second folder with the third: one is written from records loaded once, the other
// from records loaded twice. A field that changes between those two writes shows up as differing
// bytes.
TEST_F(AnnexLoad, ReloadedDatabaseWritesTheSameFiles)
{
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    const std::string second = MakeTempFolder("annexload2");
    ASSERT_TRUE(WriteAnnexFolder(second));
    // Without this the first load's records would still be in the lists, and a second load that
    // did nothing would go unnoticed.
    ResetAnnexes();
    ASSERT_TRUE(LoadAllAnnexes(second));
    const std::string third = MakeTempFolder("annexload3");
    ASSERT_TRUE(WriteAnnexFolder(third));
    for (const char* name : kAnnexFileNames) EXPECT_EQ(ReadBytes(second + name), ReadBytes(third + name)) << name;
    RemoveFolder(second);
    RemoveFolder(third);
}

TEST_F(AnnexLoad, ListsAreInAscendingIdOrderWhateverTheFileOrder)
{
    // ship.dat with ids 30, 10, 20 in that order.
    ByteWriter w;
    WriteAnnexHeader(w);
    // The count precedes the records and has to match the number the loop writes.
    w.u16(3);
    for (std::uint16_t sid : {30, 10, 20}) {
        AnnexShip s;
        s.id = sid;
        s.name = "Ship " + std::to_string(sid);
        s.Write(w);
    }
    WriteBytes(File("ship.dat"), w.Data());
    AnnexLoadResult result;
    ASSERT_TRUE(LoadAllAnnexes(m_folder, &result)) << result.error;
    EXPECT_EQ(ShipAnnex->Ids(), (std::vector<std::uint16_t>{10, 20, 30}));
    BuildDiskAnnexLists();
    const DialogList ships = GetButtonList(ButtonListKind::Ship);
    ASSERT_EQ(ships.size(), 3u);
    EXPECT_EQ(ships[0].id, 10u);
    EXPECT_EQ(ships[2].Text(), "Ship 30");
}

TEST_F(AnnexLoad, FileNamesMatchIgnoringCase)
{
    for (const char* name : kAnnexFileNames) {
        std::string upper = name;
        // The lambda takes unsigned char because std::toupper is undefined for negative values,
        // which a plain char may hold.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        std::filesystem::rename(File(name), m_folder + upper);
    }
    AnnexLoadResult result;
    EXPECT_TRUE(LoadAllAnnexes(m_folder, &result)) << result.missingFile << result.error;
    EXPECT_EQ(WeaponAnnex->Count(), 16u);
}

// The load ends at the first file it cannot find. Ships come before sub.dat and are kept, weapons
// come after it and stay at zero, so a failed load can leave the database partly filled.
TEST_F(AnnexLoad, MissingFileStopsTheLoadThere)
{
    std::filesystem::remove(File("sub.dat"));
    AnnexLoadResult result;
    EXPECT_FALSE(LoadAllAnnexes(m_folder, &result));
    EXPECT_EQ(result.missingFile, "sub.dat");
    EXPECT_EQ(ShipAnnex->Count(), 2u);  // read before the gap
    EXPECT_EQ(SubAnnex->Count(), 0u);
    EXPECT_EQ(WeaponAnnex->Count(), 0u);
}

TEST_F(AnnexLoad, EveryTruncationOfEveryFileFailsWithItsName)
{
    for (const char* name : kAnnexFileNames) {
        const std::string whole = ReadBytes(File(name));
        // Every cut of the small files; a spread of cuts of the larger ones.
        const std::size_t step = std::max<std::size_t>(1, whole.size() / 31);
        // The step is the size divided by 31, but at least 1: a file under 62 bytes is cut at each
        // length, a 3100-byte file at 0, 100, 200 and so on. Cut 0 is an empty file, and the bound
        // stops short of the whole size, which would load.
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            WriteBytes(File(name), whole.substr(0, cut));
            ResetAnnexes();
            AnnexLoadResult result;
            ASSERT_FALSE(LoadAllAnnexes(m_folder, &result)) << name << " cut at " << cut;
            ASSERT_EQ(result.failedFile, name) << "cut at " << cut;
            EXPECT_FALSE(result.error.empty());
        }
        // Puts the file back before the next name is tried. Left cut, it could be the one reported
        // when another file is damaged.
        WriteBytes(File(name), whole);
    }
}

// Loads twice without a reset in between, so the second load meets lists that are already filled.
// The damage is in the last 3 bytes of weapon.dat, so it can come to light after earlier records
// have been read; even then the old list has to survive whole.
TEST_F(AnnexLoad, DamagedFileLeavesItsListUntouched)
{
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    const std::string whole = ReadBytes(File("weapon.dat"));
    WriteBytes(File("weapon.dat"), whole.substr(0, whole.size() - 3));
    AnnexLoadResult result;
    EXPECT_FALSE(LoadAllAnnexes(m_folder, &result));
    EXPECT_EQ(result.failedFile, "weapon.dat");
    EXPECT_EQ(WeaponAnnex->Count(), 16u);  // still the first load's records, none half-read
    EXPECT_EQ(FindAnnexWeapon(id::kNuclearDepthBomb)->name, "nuclear depth bomb");
}

// One damaged file and the load error it must cause. The content comes from a callable, so it is
// built when the test body runs and not while the parameters are listed. errorPart need only occur
// somewhere in the error text.
struct Corruption {
    const char* what;
    const char* file;
    std::function<std::string()> bytes;
    const char* errorPart;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.what; }

// Builds a file of header, count and one record with id 1. The callback runs after the id is
// assigned and before the record is written, so it can put a field out of range. The count is
// written as given and may disagree with the single record, as 0xFFFF does in the first case
// below.
template <class T>
std::string OneRecordFile(const std::function<void(T&)>& set, std::uint16_t count = 1)
{
    ByteWriter w;
    WriteAnnexHeader(w);
    w.u16(count);
    auto rec = std::make_unique<T>();
    rec->id = 1;
    set(*rec);
    rec->Write(w);
    return w.Data();
}

// AnnexLoad already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class AnnexCorruption : public AnnexLoad, public ::testing::WithParamInterface<Corruption> {};

// The other files in the folder stay intact, so the failure has to come from the replaced one.
TEST_P(AnnexCorruption, IsALoadErrorNamingTheFile)
{
    const Corruption& c = GetParam();
    WriteBytes(File(c.file), c.bytes());
    AnnexLoadResult result;
    EXPECT_FALSE(LoadAllAnnexes(m_folder, &result));
    EXPECT_EQ(result.failedFile, c.file);
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
}

// The literal contents pass their length to std::string because they contain zero bytes; given the
// pointer alone, the constructor would stop at the first zero and keep one byte. Tests are named
// by index since the descriptions contain spaces, which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    AnnexLoadErrors, AnnexCorruption,
    ::testing::Values(
        Corruption{"count larger than the file", "ship.dat",
                   [] { return OneRecordFile<AnnexShip>([](AnnexShip&) {}, 0xFFFF); }, "exceeds"},
        Corruption{"unknown sensor type", "sensor.dat",
                   [] { return OneRecordFile<AnnexSensor>([](AnnexSensor& s) { s.sensorType = 99; }); }, "sensor type"},
        Corruption{"fuel kind out of range", "fuel.dat",
                   [] { return OneRecordFile<AnnexFuelStorage>([](AnnexFuelStorage& f) { f.fuelKind = 10; }); }, "fuel kind"},
        Corruption{"air facility type out of range", "airfacil.dat",
                   [] { return OneRecordFile<AnnexAirFacility>([](AnnexAirFacility& a) { a.type = 9; }); }, "air facility type"},
        Corruption{"unknown weapon type", "weapon.dat",
                   [] { return OneRecordFile<AnnexWeapon>([](AnnexWeapon& w) { w.weaponType = 3; }); }, "weapon type"},
        Corruption{"armour level out of range", "mount.dat",
                   [] { return OneRecordFile<AnnexMount>([](AnnexMount& m) { m.armor = 5; }); }, "armour"},
        Corruption{"id list longer than the file", "loadout.dat",
                   [] {
                       std::string s = OneRecordFile<AnnexLoadout>([](AnnexLoadout& l) { l.weaponRecs = {1}; });
                       // The offset adds up to 29 and depends on the layout written by
                       // OneRecordFile and AnnexLoadout::Write, so a field added ahead of the list
                       // would move it. The list really holds one id, fewer than the altered count
                       // claims.
                       s[17 + 2 + 4 + 4 + 2] = '\x7f';  // the weapon-record count
                       return s;
                   },
                   "record 1"},
        Corruption{"annex version later than the program", "comm.dat",
                   [] { return std::string("\x04\x00\x00\x00\x02\x00\x00\x00\x00", 9); }, "later than Program"},
        Corruption{"header format 3", "comm.dat",
                   [] { return std::string("\x03\x00\x00\x00\x03\x00\x00\x00\x00", 9); }, "Invalid Annex Header"},
        Corruption{"country list cut", "country.dat", [] { return std::string("\x01\x00\x00\x00\x05\x00", 6); }, "exceeds"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Both messages have the same text, so the check rests on there being exactly two of them, one for
// each replaced file.
TEST_F(AnnexLoad, OlderFilesAreReportedOnceEachAndStillLoad)
{
    // comm.dat without any header, fuel.dat of annex version 1.
    ByteWriter comm;
    comm.u16(1);
    AnnexComm c;
    c.id = 4;
    c.Write(comm);
    std::string commBytes = comm.Data();
    commBytes.resize(commBytes.size() - 4);  // no data version in a headerless file
    WriteBytes(File("comm.dat"), commBytes);
    ByteWriter fuel;
    fuel.u32(1);
    fuel.u16(1);
    AnnexFuelStorage f;
    f.id = 2;
    f.fuelKind = 7;
    f.Write(fuel);
    WriteBytes(File("fuel.dat"), fuel.Data());

    AnnexLoadResult result;
    ASSERT_TRUE(LoadAllAnnexes(m_folder, &result)) << result.error;
    EXPECT_EQ(m_nonfatal, (std::vector<std::string>{kAnnexOlderText, kAnnexOlderText}));
    EXPECT_EQ(FindAnnexComm(4)->name, "NO DATALINK");
    EXPECT_EQ(FindAnnexFuelStorage(2)->fuelKind, 7u);
}

// Works on the lists in memory, without loading files. Ids 90 to 96 match no record. The result is
// sorted first, which leaves the report's order open, and comparing the whole vector also shows
// that nothing else in the fixture is reported.
TEST_F(AnnexLoad, EveryPlatformKindReportsTheEquipmentItLacks)
{
    FillFixtureAnnexes();
    ShipAnnex->Find(id::kDestroyer)->magazines.push_back(90);
    ShipAnnex->Find(id::kCarrier)->airFacilities.push_back(91);
    SubAnnex->Find(id::kDieselSub)->propulsion.push_back(92);
    PlaneAnnex->Find(id::kFighter)->loadouts.push_back(LoadoutRange{93, 0});
    PlaneAnnex->Find(id::kHelicopter)->comms.push_back(94);
    FacilityAnnex->Find(id::kAirfield)->sensors.push_back(AnnexArcEntry{95, 0xFF});
    FacilityAnnex->Find(id::kBunker)->fuelStorage.push_back(96);
    auto found = CheckAnnexReferences();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "facility 1: sensor 95 missing", "facility 2: fuel storage 96 missing",
                         "plane 1: loadout 93 missing", "plane 2: comm 94 missing", "ship 1: magazine 90 missing",
                         "ship 2: air facility 91 missing", "sub 1: propulsion 92 missing"}));
}

// A missing warhead is a warning and not an error, so the load succeeds. The rating of 300 comes
// from the second warhead alone: id 99 is passed over and the search goes on.
TEST_F(AnnexLoad, MissingWarheadIsReportedAndCountsAsNothing)
{
    FillFixtureAnnexes();
    FindAnnexWeapon(id::kSsm)->warheads = {99, id::kHeWarhead};
    ASSERT_TRUE(WriteAnnexFolder(m_folder));
    ResetAnnexes();
    AnnexLoadResult result;
    ASSERT_TRUE(LoadAllAnnexes(m_folder, &result));
    EXPECT_NE(std::find(result.warnings.begin(), result.warnings.end(), "weapon 2: warhead 99 missing"),
              result.warnings.end());
    const AnnexWeapon& ssm = *FindAnnexWeapon(id::kSsm);
    EXPECT_EQ(ssm.GetWarheadRating(), 300);
    EXPECT_FALSE(ssm.HasSpecialWarhead());
    EXPECT_EQ(ssm.GetWarheadKinds(), static_cast<std::uint32_t>(kDamageHighExplosive));
}

// Only the first line of the file counts, and its carriage return is removed before the hook sees
// it.
TEST_F(AnnexLoad, PassPhraseLineGoesToTheContainer)
{
    std::vector<std::string> lines;
    AnnexPassPhraseHook = [&](const std::string& line) { lines.push_back(line); };
    WriteBytes(File("password"), "\nsecond line\n");
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    EXPECT_TRUE(lines.empty());  // an empty first line changes nothing
    WriteBytes(File("password"), "open sesame\r\nrest\n");
    ResetAnnexes();
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    EXPECT_EQ(lines, (std::vector<std::string>{"open sesame"}));
}

TEST_F(AnnexLoad, PostProcessingStepsAreLoggedInOrder)
{
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    // The load logged its own lines through the same sink, so they are dropped before the steps
    // are compared.
    m_log.clear();
    PostProcessAnnexes();
    EXPECT_EQ(m_log, (std::vector<std::string>{" Loading: Disk Annex Lists", " Loading: Ship Cross References",
                                               " Loading: Sub Cross References", " Loading: Plane Cross References",
                                               " Loading: Facility Cross References", " Loading: Weapon Intercept Info",
                                               " Loading: Plane Range Info", " Loading: Cross referencing complete."}));
    EXPECT_NE(ShipCrossReference, nullptr);
    EXPECT_TRUE(IsButtonListBuilt(ButtonListKind::Weapon));
    EXPECT_EQ(FindAnnexWeapon(id::kSsm)->intercept.computed, 1);
    const AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    // The tables are flat with four bands to a setting, so the index is 4 * setting + band, both
    // counted from zero: 4 * 1 + 2 = 6.
    EXPECT_EQ(fighter.tableSpeed_kt[4 * 1 + 2], 480);      // cruise setting, third band
    EXPECT_EQ(fighter.tableAltitude_m[4 * 1 + 2], 9000.0);
    EXPECT_EQ(fighter.tableRange_nm[5], 0);                 // waits for the unit model
}

TEST_F(AnnexLoad, UnitModelHooksFillTheDerivedFigures)
{
    // Returns a figure that shows which arguments were passed. The fighter is plane 1 and its own
    // range is asked for with loadout 0, giving 1 * 100 + 0 = 100; its second loadout gives 100 +
    // kStrike.
    ComputeRangeHook = [](const AnnexPlane& p, std::uint16_t loadout) -> std::uint16_t { return static_cast<std::uint16_t>(p.id * 100 + loadout); };
    // Marks the cells that have a speed. The fighter has none in cell 0, which stays 0, and has
    // one in cell 5, which becomes 1.
    ComputePerformanceRangesHook = [](AnnexPlane& p) {
        for (std::size_t k = 0; k < 16; ++k) p.tableRange_nm[k] = p.tableSpeed_kt[k] == 0 ? 0 : 1;
    };
    ComputeInterceptInfoHook = [](AnnexWeapon& w) { w.intercept.valid = 1; };
    ASSERT_TRUE(LoadAllAnnexes(m_folder));
    PostProcessAnnexes();
    const AnnexPlane& fighter = *FindAnnexPlane(id::kFighter);
    EXPECT_EQ(fighter.range_nm, 100);
    EXPECT_EQ(fighter.loadouts[1].range_nm, 100 + id::kStrike);
    EXPECT_EQ(fighter.tableRange_nm[0], 0);
    EXPECT_EQ(fighter.tableRange_nm[5], 1);
    EXPECT_EQ(FindAnnexWeapon(id::kSam)->intercept.valid, 1);
    EXPECT_EQ(FindAnnexWeapon(id::kBomb)->intercept.valid, 0);
    // TearDown does not touch these three hooks. Left set, they would feed invented figures to
    // later tests that call PostProcessAnnexes.
    ComputeRangeHook = nullptr;
    ComputePerformanceRangesHook = nullptr;
    ComputeInterceptInfoHook = nullptr;
}

}  // namespace

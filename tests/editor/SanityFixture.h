/*
 * Redirects the annex folder and the game message listener for the length of one test, and offers
 * helpers that plant records and compare reports. A check writes its report into the redirected
 * folder; the fixture reads it back, splits it into lines and holds lines and count against the
 * expected ones. Both redirections are program-wide, so TearDown has to undo them.
 */
#pragma once
// Planted faults for the sanity checks: each test fills empty lists and reads the reports from its own
// database folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "annex/AnnexSettings.h"
#include "annex/AnnexTypes.h"
#include "editor/EditorFixture.h"
#include "editor/database/SanityChecks.h"
#include "common/GameErrors.h"
#include "support/TempFolder.h"

namespace sanitytest {

using namespace editortest;
using Lines = std::vector<std::string>;

// The order counts: the unwritable-folder test compares message i with entry i of this list.
inline constexpr const char* kReports[] = {kLoadoutCheckFile, kMagazineCheckFile, kMountCheckFile, kPlaneCheckFile,
                                           kSensorCheckFile, kShipCheckFile, kSubmarineCheckFile, kWeaponCheckFile};

class SanityChecks : public EmptyDatabase {
protected:
    void SetUp() override
    {
        EmptyDatabase::SetUp();
        previousDir = AnnexDir();
        SetAnnexDir(folder.Dir());
        // The listener captures this fixture, so TearDown must clear it before the messages vector
        // is destroyed.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetAnnexDir(previousDir);
        EmptyDatabase::TearDown();
    }
    std::string Report(const char* name) { return annexdata::ReadBytes(folder.File(name)); }
    Lines ReportLines(const char* name)
    {
        Lines out;
        const std::string text = Report(name);
        std::size_t start = 0;
        // A line is taken only when its line break is found. The text "a\nb" gives the one line
        // "a" and leaves start at 2 while the size is 3, which fails the check below; an empty
        // report gives no lines and passes.
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        EXPECT_EQ(start, text.size()) << name << " ends without a line break";
        return out;
    }
    // Runs a check and compares its report whole; the finding count is the number of findings.
    void Expect(SanityCheckResult (*check)(), const char* name, const Lines& expected, std::size_t findings)
    {
        const SanityCheckResult r = check();
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.findings, findings);
        const Lines got = ReportLines(name);
        EXPECT_EQ(got, expected);
        for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i)
            EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < expected.size() ? expected[i] : "<none>") << "line " << i;
    }

    TempFolder folder{"sanity"};
    std::string previousDir;
    std::vector<std::string> messages;
};

inline constexpr std::uint32_t kMissile = 0x1, kTorpedo = 0x10, kSensorPod = 0x80, kSonobuoy = 0x100, kDecoy = 0x800, kBomb = 0x2;

// Takes the model before the name, the reverse of AddWeapon. The returned reference lets a test go
// on changing the record.
inline AnnexWeapon& Weapon(std::uint16_t id, std::uint32_t type, const std::string& model, const std::string& name)
{
    AnnexWeapon& w = AddWeapon(id, {}, name, model);
    w.weaponType = type;
    return w;
}

inline void AddComm(std::uint16_t id, std::uint16_t type)
{
    // The namespace has to be spelled out, because the two-argument AddComm being defined here
    // hides the other one.
    editortest::AddComm(id);
    CommAnnex->Find(id)->commType = type;
}

inline void AddMagazine(std::uint16_t id, AnnexIdList recs, std::uint16_t capacity = 10)
{
    AddMount(id, std::move(recs), {}, true, capacity);
}

// The weapon record must have been added before, as the pointer from Find is used at once.
inline void SetRec(std::uint16_t id, std::uint16_t count, std::uint16_t max, std::uint8_t multiple)
{
    WeaponRec* r = WeaponRecAnnex->Find(id);
    r->count = count;
    r->maxCount = max;
    r->loadSize = multiple;
}

}  // namespace sanitytest

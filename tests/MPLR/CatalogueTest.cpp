// The lobby catalogue of a scenario folder.
#include "MPLR/Catalogue.h"

#include <gtest/gtest.h>

#include "support/MpCatalogueData.h"
#include "support/TempFolder.h"

using mptest::WriteBytes;

namespace {

// Matches on the file name, case included, and ignores the map key. Null means either that the
// category is absent or that it lacks the file, so a null check proves something only once the
// category is known to exist. The result points into the list passed in and must not outlive it.
const ScenarioInfo* Find(const BattlesetInfoList& list, std::uint32_t category, const std::string& file)
{
    auto c = list.entries.find(category);
    if (c == list.entries.end()) return nullptr;
    for (const auto& [key, e] : c->second.scenarios.entries)
        if (e.fileName == file) return &e;
    return nullptr;
}

}  // namespace

TEST(Catalogue, ListsScenariosSavedGamesRecordingsAndBattlesets)
{
    TempFolder folder;
    const std::string dir = folder.Path().string() + "/";
    WriteBytes(dir + "A.SCN", mptest::ScenarioHeaderBytes("Alpha Strike", "Blue goes first.", true));
    WriteBytes(dir + "U.scn", mptest::ScenarioHeaderBytes("Untitled", "No name.", true));
    WriteBytes(dir + "G.SAV", mptest::ScenarioHeaderBytes("Alpha Strike", "Half way.", false));
    WriteBytes(dir + "E.SCN", "");
    WriteBytes(dir + "B.VCR", mptest::RecordingHeaderBytes("A.SCN"));
    WriteBytes(dir + "C.VCR", mptest::RecordingHeaderBytes("C:\\GAMES\\B.VCR"));
    // These two name each other and never reach a scenario, so following the names must stop by
    // itself.
    WriteBytes(dir + "Loop1.VCR", mptest::RecordingHeaderBytes("Loop2.VCR"));
    WriteBytes(dir + "Loop2.VCR", mptest::RecordingHeaderBytes("Loop1.VCR"));
    // Deep1 passes through five recordings before A.SCN and Deep2 through four, which pins the
    // depth limit from both sides.
    WriteBytes(dir + "Deep1.VCR", mptest::RecordingHeaderBytes("Deep2.VCR"));
    WriteBytes(dir + "Deep2.VCR", mptest::RecordingHeaderBytes("Deep3.VCR"));
    WriteBytes(dir + "Deep3.VCR", mptest::RecordingHeaderBytes("Deep4.VCR"));
    WriteBytes(dir + "Deep4.VCR", mptest::RecordingHeaderBytes("Deep5.VCR"));
    WriteBytes(dir + "Deep5.VCR", mptest::RecordingHeaderBytes("A.SCN"));
    WriteBytes(dir + "Old.VCR", mptest::RecordingHeaderBytes("A.SCN", FormatVersion(1, 0, 1, 0)));
    BattlesetFile set;
    set.name = "Northern Set";
    set.description = "Two fights.";
    // The two entries to be dropped sit between the two kept ones, so the keys 0 and 3 checked
    // below show that a key is the position in the file, not a running count.
    set.entries = {{"First", "A.SCN"}, {"", "G.SAV"}, {"Escape", "../A.SCN"}, {"Last", "U.scn"}};
    WriteBytes(dir + "Set.DSD", set.Write());
    // 40 bytes is 25 + 2 + 11 + 2, the size of everything but the entries, so the file breaks off
    // where its first entry should start.
    WriteBytes(dir + "Bad.DSD", set.Write().substr(0, 40));

    std::vector<std::string> problems;
    const BattlesetInfoList list = BuildCatalogue(dir, "*.SCN,*.SAV", &problems);
    // Categories 0 to 2 are fixed and Set.DSD takes 3; Bad.DSD adds none. The later at() calls
    // would throw if this did not hold.
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.entries.at(0).displayName, "Scenarios");
    EXPECT_EQ(list.entries.at(1).description, "In-Progress Saved Games");
    EXPECT_EQ(list.entries.at(2).fileName, dir);

    const ScenarioInfo* a = Find(list, 0, "A.SCN");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->displayName, "Alpha Strike");
    EXPECT_EQ(a->description, "A.SCN\n\nBlue goes first.");
    const ScenarioInfo* u = Find(list, 0, "U.scn");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->displayName, "U.scn");  // "Untitled" is listed by its file name
    EXPECT_NE(Find(list, 1, "G.SAV"), nullptr);
    EXPECT_EQ(Find(list, 0, "E.SCN"), nullptr);  // empty files are left out

    const ScenarioInfo* b = Find(list, 2, "B.VCR");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->description, "B.VCR\n\nBlue goes first.");
    const ScenarioInfo* c = Find(list, 2, "C.VCR");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->displayName, "Alpha Strike");
    // C.VCR names B.VCR by a full path in another folder, yet it resolves through this folder's
    // B.VCR to A.SCN.
    EXPECT_EQ(c->description, "C.VCR\n\nA.SCN\n\nBlue goes first.");
    EXPECT_EQ(Find(list, 2, "Loop1.VCR"), nullptr);
    EXPECT_EQ(Find(list, 2, "Deep1.VCR"), nullptr);  // five recordings deep
    EXPECT_NE(Find(list, 2, "Deep2.VCR"), nullptr);  // four
    EXPECT_EQ(Find(list, 2, "Old.VCR"), nullptr);
    bool oldReported = false;
    for (const std::string& p : problems)
        oldReported |= p == "Old.VCR has an invalid version number or a version number greater than this evecutable.\n";
    EXPECT_TRUE(oldReported);

    const BattlesetInfo& battleset = list.entries.at(3);
    EXPECT_EQ(battleset.fileName, "Set.DSD");
    EXPECT_EQ(battleset.displayName, "Northern Set");
    ASSERT_EQ(battleset.scenarios.entries.size(), 2u);  // no label, and a path, are left out
    EXPECT_EQ(battleset.scenarios.entries.at(0).fileName, "A.SCN");
    EXPECT_EQ(battleset.scenarios.entries.at(3).displayName, "Set.DSD");

    // With an empty list only recordings are looked for.
    const BattlesetInfoList recordingsOnly = BuildCatalogue(dir, "");
    EXPECT_TRUE(recordingsOnly.entries.at(0).scenarios.entries.empty());
    EXPECT_NE(Find(recordingsOnly, 2, "B.VCR"), nullptr);
    // The stream form reads back equal.
    ByteWriter w;
    list.Write(w);
    BattlesetInfoList back;
    ByteReader r(w.Data());
    back.Read(r);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back, list);
}

TEST(Catalogue, BattlesetFilesReadEveryEntryWhole)
{
    BattlesetFile f;
    f.name = std::string(30, 'n');  // cut to 25
    f.description = "d";
    f.entries = {{"", ""}, {"L", "F.SCN"}};
    const std::string bytes = f.Write();
    // The name always fills 25 bytes, "d" is the single byte, and each entry takes 291 even when
    // empty: 612 in all.
    EXPECT_EQ(bytes.size(), 25u + 2 + 1 + 2 + 2 * 291);
    BattlesetFile back;
    std::string error;
    ASSERT_TRUE(back.Read(bytes, error)) << error;
    EXPECT_EQ(back.name, std::string(25, 'n'));
    // The reader keeps the blank entry; leaving out unlabelled ones happens when the catalogue is
    // built.
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].fileName, "F.SCN");
    // One byte short cuts into the last entry, and the whole read must then fail.
    EXPECT_FALSE(back.Read(bytes.substr(0, bytes.size() - 1), error));
}

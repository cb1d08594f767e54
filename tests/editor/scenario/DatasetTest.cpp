/*
 * Checks how a dataset, a battleset file listing scenarios, is loaded for the database export, and
 * how such files are found, titled and kept inside the scenario folder. Scenarios saved by the
 * editor carry the ids their units use; LoadDataset opens each listed scenario in turn and merges
 * those ids into the export sets, posting its progress as messages. The export sets are shared by
 * the whole process and merging only adds to them, so the fixture empties them around each test.
 * Messages are recorded only from the call of Listen on.
 */
#include "editor/database/Datasets.h"

#include <gtest/gtest.h>

#include "Arena/GameSettings.h"
#include "Arena/SaveGame.h"
#include "MPLR/Catalogue.h"
#include "editor/EditorFixture.h"
#include "editor/database/MakeAnnexes.h"
#include "common/GameErrors.h"
#include "support/SampleWorld.h"
#include "support/ScenarioFixtureTest.h"

namespace {

using namespace editortest;
using Ids = std::vector<std::uint16_t>;
using Lines = std::vector<std::string>;

// The ship ids in list order with any duplicates kept, so a class merged twice would show.
Ids ExportShips()
{
    Ids ids;
    IDRecList& set = ExportIdSets().Set(AnnexKind::Ship);
    for (IDRec* e = set.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

// Scenarios of the fixture whose units use ship classes, saved by the editor, and datasets over them.
class Datasets : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        annexdata::ResetAnnexes();
        ScenarioFileTest::SetUp();
        folderBefore = Game().scenarioDir;
        Game().scenarioDir = dir.Dir();
        // Ids left by another test would otherwise appear in this one's results.
        ExportIdSets().Clear();
    }
    void TearDown() override
    {
        // The listener captures the fixture and must not outlive it.
        SetGameMessageListener(nullptr);
        Game().scenarioDir = folderBefore;
        ExportIdSets().Clear();
        TheWorldIdSets().Clear();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    // `name` in the scenario folder with one ship unit of each class.
    void WriteScenario(const std::string& name, Ids classes)
    {
        ASSERT_TRUE(LoadScenarioFile(scenario));
        Arena& world = *CurrentSession()->arena;
        // The fixture scenario's own unit goes, so the saved sets hold just the classes asked for.
        world.Units().Erase(world.Units().Find(1));
        std::uint16_t unitId = 20;
        for (std::uint16_t c : classes) {
            AddShip(c);
            auto u = std::make_unique<testunit::TestUnit>('S', unitId++);
            u->databaseId = c;
            world.Units().Insert(std::move(u));
        }
        // The editor's save works out the used ids from the units, while the game's writes what
        // the session already held; the switch is needed for the ids to reach the file.
        SelectGameFileVariant(EditorGameFiles());
        ASSERT_TRUE(SaveGame(dir.Dir() + name));
        SelectGameFileVariant(GameGameFiles());
        CloseCurrentSession();
    }
    std::string WriteDataset(const std::string& file, std::vector<BattlesetFile::Entry> entries, std::string description = "")
    {
        BattlesetFile set;
        set.name = "Test Set";
        set.description = std::move(description);
        set.entries = std::move(entries);
        EXPECT_TRUE(sample::WriteBattleSet(dir.Dir() + file, set));
        return dir.Dir() + file;
    }
    // Called after the scenarios are written, so that the messages of their loads and saves are
    // not recorded.
    void Listen()
    {
        SetGameMessageListener([this](const std::string& t) { posted.push_back(t); });
    }
    std::string folderBefore;
    Lines posted;
};

TEST_F(Datasets, EveryScenarioIsLoadedAndItsClassesMergedOnceInFileOrder)
{
    WriteScenario("A.scn", {7});
    WriteScenario("B.SCN", {8, 7});
    ExportIdSets().Set(AnnexKind::Ship).Insert(std::make_unique<IDRec>(3));  // merges only add
    // The 300-character description is longer than a one-byte length could tell. "a.scn" has to
    // find A.scn, and A is listed twice to show that its class is merged once.
    const std::string path = WriteDataset("Two.DSD", {{"A", "a.scn"}, {"B", "B.SCN"}, {"A again", "A.scn"}},
                                          std::string(300, 'd'));
    Listen();
    LoadDataset(path);
    // The loads post their own progress between; the dataset's lines come in pairs.
    Lines pairs;
    // Keeps each heading with the message right after it. Writing the bound as i + 1 < size() also
    // holds for an empty list, where size() - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < posted.size(); ++i)
        if (posted[i] == "found file:" || posted[i] == "loading file:") pairs.insert(pairs.end(), {posted[i], posted[i + 1]});
    // All names are looked up before the first load, and each is told as the dataset spells it,
    // not as the file is named.
    EXPECT_EQ(pairs, (Lines{"found file:", "a.scn", "found file:", "B.SCN", "found file:", "A.scn", "loading file:", "a.scn",
                             "loading file:", "B.SCN", "loading file:", "A.scn"}));
    // The 3 put in beforehand stays, and 7 appears once although three loads brought it.
    EXPECT_EQ(ExportShips(), (Ids{3, 7, 8}));
    ASSERT_NE(CurrentSession(), nullptr);  // the last one stays open
}

TEST_F(Datasets, AnEmptyDatasetPostsNothingAfterOpening)
{
    const std::string path = WriteDataset("Empty.dsd", {}, "no scenarios");
    Listen();
    LoadDataset(path);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(ExportShips().empty());
}

TEST_F(Datasets, NamesOutsideTheScenarioFolderAreRefusedAndSkipped)
{
    WriteScenario("A.scn", {7});
    // A step up, an absolute path, a drive and an empty name are each refused; the good entry
    // after them must still load.
    const std::string path = WriteDataset("Bad.dsd", {{"Up", "..\\A.scn"}, {"Root", "/etc/hostname"}, {"Drive", "C:\\A.scn"},
                                                      {"Empty", ""}, {"A", "A.scn"}});
    Listen();
    LoadDataset(path);
    // std::find compares whole messages, so the last text matches only the message for the empty
    // name and not the longer ones.
    for (const char* refused : {"Unable to load ..\\A.scn", "Unable to load /etc/hostname", "Unable to load C:\\A.scn", "Unable to load "})
        EXPECT_NE(std::find(posted.begin(), posted.end(), refused), posted.end()) << refused;
    EXPECT_EQ(ExportShips(), Ids{7});
}

TEST_F(Datasets, ADamagedOrMissingDatasetSaysWhyAndLoadsNothing)
{
    WriteScenario("A.scn", {7});
    const std::string whole = [&] {
        BattlesetFile set;
        set.name = "Cut";
        set.entries = {{"A", "A.scn"}, {"A", "A.scn"}};
        return set.Write();
    }();
    // Cut inside the second entry; a description running past the end.
    const std::string cut = dir.Write("Cut.dsd", whole.substr(0, whole.size() - 10));
    // The two 0xFF bytes give a length of 65535 in either byte order, but only the five letters of
    // "short" follow.
    std::string longDescription = whole.substr(0, 25) + std::string("\xff\xff", 2) + "short";
    const std::string past = dir.Write("Past.dsd", longDescription);
    for (const std::string& path : {cut, past, dir.Dir() + "Missing.dsd"}) {
        posted.clear();
        Listen();
        LoadDataset(path);
        ASSERT_EQ(posted.size(), 3u) << path;
        EXPECT_EQ(posted[0], "Can't open dataset selected!");
        EXPECT_EQ(posted[1], path);
        EXPECT_FALSE(posted[2].empty());
        EXPECT_TRUE(ExportShips().empty());
        // The cut file's first entry is still complete, yet nothing may be loaded from it: a
        // dataset is taken whole or not at all.
        EXPECT_EQ(CurrentSession(), nullptr);
    }
}

TEST(DatasetNames, StayInsideTheScenarioFolder)
{
    TempFolder folder("dataset-names");
    folder.Write("Baltic.SCN", "x");
    struct Case {
        const char* name;
        std::string path;
    };
    const std::string dirText = folder.Dir();
    // A file that exists is returned as the disk spells it, and a new name gets its backslashes
    // turned into slashes. Two dots inside a name, as in "b..c.scn", are no step up. Each refused
    // name gives an empty path.
    for (const Case& c : {Case{"baltic.scn", dirText + "Baltic.SCN"}, Case{"sub\\new.scn", dirText + "sub/new.scn"},
                          Case{"a/./b..c.scn", dirText + "a/./b..c.scn"}, Case{"..\\x.scn", ""}, Case{"a/../../x.scn", ""},
                          Case{"..", ""}, Case{"/etc/passwd", ""}, Case{"\\x.scn", ""}, Case{"d:x.scn", ""}, Case{"", ""}})
        EXPECT_EQ(DatasetScenarioPath(dirText, c.name), c.path) << c.name;
}

TEST(DatasetFiles, AreFoundInAnyLetterCaseWithTheirTitles)
{
    TempFolder folder("dataset-files");
    BattlesetFile set;
    // A title of 24 characters has to come back with none lost.
    set.name = std::string(24, 'T');
    sample::WriteBattleSet(folder.File("b.DSD"), set);
    set.name = "Short";
    sample::WriteBattleSet(folder.File("a.dsd"), set);
    folder.Write("c.Dsd.txt", "not one");
    // A file of two bytes is no whole battleset but is still listed, and what it holds serves as
    // its title.
    folder.Write("tiny.dsd", "ab");
    const std::vector<std::string> files = DatasetFiles(folder.Dir());
    // Sorted by name although b.DSD was written first; "c.Dsd.txt" is left out because its last
    // extension is .txt.
    EXPECT_EQ(files, (std::vector<std::string>{folder.File("a.dsd"), folder.File("b.DSD"), folder.File("tiny.dsd")}));
    EXPECT_EQ(DatasetTitle(files[0]), "Short");
    EXPECT_EQ(DatasetTitle(files[1]), std::string(24, 'T'));
    EXPECT_EQ(DatasetTitle(files[2]), "ab");
}

}  // namespace

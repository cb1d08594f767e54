/*
 * Checks how the scenario header in force steers the saving and loading of a RandomGen's state.
 * The header is that of the current session, or the process-wide default when there is none; its
 * flag decides whether a block is written, and its flag and version whether one is read. The
 * repeatable-run switch then decides whether a block that was read takes effect. The tests tell
 * the outcomes apart by the bytes written or left over and by the generator's next draw, compared
 * with MakeBlock's or FirstDrawOfSeed's.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "Arena/CurrentSession.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/RandomGen.h"
#include "support/ThreadGames.h"

namespace {
constexpr std::uint8_t kScenario = 1;
constexpr std::uint8_t kSavedGame = 0;

// Every test leaves the process-wide state as it found it: no session, default header fresh, no repeat.
class SessionHeader : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The session finder, the current session, the repeat switch and the default header
        // outlive a test, and the tests here rely on their starting values. A version left in the
        // default header, for example, would make the read without a session consume a block where
        // none is expected.
        FindSessionsBy(nullptr);
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        DefaultScenarioHeader().SetScenarioFlag(kSavedGame);
        DefaultScenarioHeader().SetFileVersion(FormatVersion());
    }
};

// A generator block taken after a few draws, and the draw that follows it.
struct SavedBlock {
    std::string bytes;
    std::uint32_t next = 0;
};
SavedBlock MakeBlock()
{
    RandomGen g;
    g.Seed(2024);
    for (int i = 0; i < 700; ++i) g.NextRaw();  // past one regeneration
    ByteWriter w;
    // The explicit true writes the block whatever the headers say, so this helper works before a
    // test has set up any session or flag.
    g.Write(w, true);
    SavedBlock b;
    b.bytes = w.Data();
    // Drawn after the write, so a generator that takes over the block must give this same number
    // next.
    b.next = g.NextRaw();
    return b;
}

// The draw to expect from a generator that was seeded and then left alone, which is how the tests
// prove that a block was not applied.
std::uint32_t FirstDrawOfSeed(std::uint32_t seed)
{
    RandomGen g;
    g.Seed(seed);
    return g.NextRaw();
}

TEST_F(SessionHeader, DefaultHeaderStandsInWithoutSession)
{
    EXPECT_FALSE(RepeatableRun());  // off at start
    EXPECT_EQ(DefaultScenarioHeader().GetFileVersion(), FormatVersion());
    EXPECT_EQ(DefaultScenarioHeader().ScenarioFlag(), 0);
    EXPECT_EQ(&GetSessionScenarioHeader(), &DefaultScenarioHeader());

    Session s;
    SetCurrentSession(&s);
    EXPECT_EQ(&GetSessionScenarioHeader(), &s.header);
    SetCurrentSession(nullptr);
    EXPECT_EQ(&GetSessionScenarioHeader(), &DefaultScenarioHeader());
}

TEST_F(SessionHeader, SavingClearsTheScenarioFlag)
{
    ScenarioHeader h;
    h.SetScenarioFlag(kScenario);
    EXPECT_FALSE(h.IsSavedGame());
    h.SetScenarioFlag(0x80);  // any non-zero flag is a scenario
    EXPECT_FALSE(h.IsSavedGame());
    h.MarkSavedGame();
    EXPECT_EQ(h.ScenarioFlag(), 0);
    EXPECT_TRUE(h.IsSavedGame());
}

// Only the header of the running game counts; the default one only when no game runs.
TEST_F(SessionHeader, WriteFollowsTheRunningGamesFlag)
{
    struct Case {
        bool withSession;
        std::uint8_t sessionFlag, defaultFlag;
        std::size_t expectBytes;
    };
    // In each row the two flags are opposite, so consulting the wrong header gives the wrong size.
    // In the first row the session's 0 asks for a block while the default's 1 would give none.
    const Case cases[] = {
        {true, kSavedGame, kScenario, RandomGen::kBlockBytes},
        {true, kScenario, kSavedGame, 0},
        {false, kScenario, kSavedGame, RandomGen::kBlockBytes},
        {false, kSavedGame, kScenario, 0},
    };
    RandomGen g;
    g.Seed(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "session " << c.withSession << " flags " << int(c.sessionFlag) << "/"
                                          << int(c.defaultFlag));
        Session s;
        s.header.SetScenarioFlag(c.sessionFlag);
        DefaultScenarioHeader().SetScenarioFlag(c.defaultFlag);
        SetCurrentSession(c.withSession ? &s : nullptr);
        ByteWriter w;
        g.Write(w);
        EXPECT_EQ(w.Size(), c.expectBytes);
        // The form that is told outright what to do must give the same bytes as the one that looks
        // up the header. The match also shows that writing does not advance the generator.
        ByteWriter explicitForm;
        g.Write(explicitForm, c.expectBytes != 0);
        EXPECT_EQ(w.Data(), explicitForm.Data());
        // The session dies at the end of this pass, so the pointer to it must not stay behind.
        SetCurrentSession(nullptr);
    }
}

// The block is read from saved games of 3.7.2.4 on and applied only in a repeatable run.
TEST_F(SessionHeader, ReadHonoursFlagVersionAndRepeatableRun)
{
    const SavedBlock block = MakeBlock();
    struct Case {
        std::uint8_t flag;
        FormatVersion version;
        bool repeatable;
        // Consumed means the reader moved past the block, applied that the generator took it over.
        // They differ when a saved game is loaded in a run that is not repeatable: the block is
        // still read, so that whatever follows it would be found in its place, but its state is
        // dropped.
        bool consumed, applied;
    };
    const Case cases[] = {
        {kSavedGame, FormatVersion(3, 7, 2, 4), true, true, true},
        {kSavedGame, FormatVersion(3, 10, 0, 28), true, true, true},
        {kSavedGame, FormatVersion(3, 10, 0, 28), false, true, false},
        {kSavedGame, FormatVersion(3, 7, 2, 3), true, false, false},
        {kSavedGame, FormatVersion(2, 9, 9, 9), true, false, false},
        {kScenario, FormatVersion(3, 10, 0, 28), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flag " << int(c.flag) << " version " << c.version.ToString()
                                          << " repeatable " << c.repeatable);
        Session s;
        s.header.SetScenarioFlag(c.flag);
        s.header.SetFileVersion(c.version);
        s.fileVersion = FormatVersion(1, 0, 0, 0);  // the header's version decides, not this one
        SetCurrentSession(&s);
        SetRepeatableRun(c.repeatable);

        RandomGen g;
        g.Seed(99);
        ByteReader r(block.bytes);
        EXPECT_TRUE(g.Read(r));
        EXPECT_TRUE(r.ok());
        // A block that is not expected must leave the reader where it was, since those bytes would
        // belong to the next item.
        EXPECT_EQ(r.Left(), c.consumed ? 0u : block.bytes.size());
        EXPECT_EQ(g.NextRaw(), c.applied ? block.next : FirstDrawOfSeed(99));
        SetCurrentSession(nullptr);
    }
}

TEST_F(SessionHeader, ReadWithoutSessionUsesTheDefaultHeader)
{
    const SavedBlock block = MakeBlock();
    SetRepeatableRun(true);
    Session other;  // a header that is not current must not count
    other.header.SetFileVersion(FormatVersion(3, 10, 0, 28));

    RandomGen fresh;  // default header as constructed: version 0.0.0.0, so no block
    fresh.Seed(5);
    ByteReader r1(block.bytes);
    EXPECT_TRUE(fresh.Read(r1));
    EXPECT_EQ(r1.Left(), block.bytes.size());
    EXPECT_EQ(fresh.NextRaw(), FirstDrawOfSeed(5));

    // The default flag is already that of a saved game, so the version alone turns the same read
    // into one that takes the block.
    DefaultScenarioHeader().SetFileVersion(FormatVersion(3, 10, 0, 28));
    RandomGen g;
    g.Seed(5);
    ByteReader r2(block.bytes);
    EXPECT_TRUE(g.Read(r2));
    EXPECT_EQ(r2.Left(), 0u);
    EXPECT_EQ(g.NextRaw(), block.next);
}

TEST_F(SessionHeader, DamagedBlockFailsTheReader)
{
    SavedBlock block = MakeBlock();
    // The index is stored low byte first from byte 4: 0x71 + 0x02 * 256 = 113 + 512 = 625.
    block.bytes[4] = '\x71';  // index 625
    block.bytes[5] = '\x02';
    Session s;
    s.header.SetFileVersion(FormatVersion(3, 10, 0, 28));
    SetCurrentSession(&s);
    SetRepeatableRun(true);
    RandomGen g;
    g.Seed(5);
    ByteReader r(block.bytes);
    EXPECT_FALSE(g.Read(r));
    EXPECT_FALSE(r.ok());
    // The refused block has changed nothing: the generator still gives the first number of its own
    // seed.
    EXPECT_EQ(g.NextRaw(), FirstDrawOfSeed(5));
}

// Server: each serving thread's own game decides; a thread without one falls back to the default.
TEST_F(SessionHeader, ServerThreadsSeeTheirOwnHeader)
{
    Session scenarioGame, savedGame;
    scenarioGame.header.SetScenarioFlag(kScenario);
    savedGame.header.SetScenarioFlag(kSavedGame);
    DefaultScenarioHeader().SetScenarioFlag(kScenario);
    // Each thread writes a slot of its own and the sizes are read after the joins, so no lock is
    // needed.
    std::size_t sizes[3] = {};
    auto writeOn = [&sizes](Session* s, int slot) {
        // Set from inside the thread, because the game belongs to the thread that serves it.
        testsupport::ThreadGame() = s;
        RandomGen g;
        ByteWriter w;
        g.Write(w);
        sizes[slot] = w.Size();
    };
    {
        // The finder is in place before the first thread starts and stays until all three are
        // joined, so each lookup goes through it.
        testsupport::ThreadGames finder;
        std::thread a(writeOn, &scenarioGame, 0), b(writeOn, &savedGame, 1), c(writeOn, nullptr, 2);
        a.join();
        b.join();
        c.join();
    }
    EXPECT_EQ(sizes[0], 0u);
    EXPECT_EQ(sizes[1], RandomGen::kBlockBytes);
    // The thread without a game gets the default header, set to a scenario above, and so writes
    // nothing.
    EXPECT_EQ(sizes[2], 0u);
}
}  // namespace

// The sensing step looks through a unit's jamming list for records of units gone only when a unit has
// left the world or the lists were read since its last look. A seeded world where jammers leave
// mid-pass and at a tick's start, frames are played back both ways over the step that took their
// records out (played backward it gives them back), and the game is saved and loaded with records of a
// gone jammer in it, holds after every pass the same lists, the same generator state and the same
// saved game as when every step looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/ArenaSensing.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "sensors/ECMRec.h"
#include "support/SensingWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

namespace {

constexpr const char kLetters[] = "SUPFW";

class JammingSweep : public WorldFixture {
protected:
    void TearDown() override
    {
        for (const char* c = kLetters; *c; ++c) RegisterUnitClass(*c, {});
        WorldFixture::TearDown();
    }

    struct Run {
        std::vector<std::string> saves, lists;
        std::vector<RandomGen::Block> random;
        std::vector<std::size_t> stale;  // records of units gone at each checkpoint
    };

    /// Records held of units not in the world.
    std::size_t Stale()
    {
        std::size_t n = 0;
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            for (ECMRec* e = u->ecmList.First(); e; e = IDListOf<ECMRec>::Next(e)) n += World().Units().Find(e->GetId()) == nullptr;
        return n;
    }
    /// Every unit's jamming records: holder, then jammer, bands and first level of each.
    std::string Lists()
    {
        std::string out;
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) {
            out += std::to_string(u->GetId()) + (u->IsJammed() ? "J:" : ":");
            for (ECMRec* e = u->ecmList.First(); e; e = IDListOf<ECMRec>::Next(e))
                out += std::to_string(e->GetId()) + "/" + std::to_string(e->bandMask.Get()) + "/" + std::to_string(e->levels[8].Get()) + " ";
            out += ';';
        }
        return out;
    }
    /// The jammer whose record most lists hold.
    Unit* MostHeldJammer()
    {
        Unit* best = nullptr;
        int most = 0;
        for (Unit* j = World().Units().First(); j; j = IDListOf<Unit>::Next(j)) {
            int held = 0;
            for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u)) held += u->ecmList.Find(j->GetId()) != nullptr;
            if (held > most) {
                most = held;
                best = j;
            }
        }
        return best;
    }
    void Note(Run& run)
    {
        ByteWriter w;
        EXPECT_TRUE(WriteGameFile(*session, w, false));
        run.saves.push_back(w.Data());
        run.lists.push_back(Lists());
        run.random.push_back(World().Random().SaveBlock());
    }
    void Pass(Run& run, std::uint32_t& now_ms)
    {
        RunTickPass(now_ms);
        Note(run);
    }

    Run Go(bool everyStep)
    {
        Run run;
        settings.randomSeed = 3535;
        MakeSession(true);
        session->fileVersion = ScenarioHeader::GameFormatVersion();
        session->header.SetName("Jamming");
        TempFolder dir("jamming");
        EXPECT_TRUE(sensingworld::LoadMap(*session, dir.Dir()));
        sensingworld::Populate(World(), 120, 4);
        // Recorded as a loaded game is: every list tracked, inserted records new to the recording.
        session->state = Session::kStateLoaded;
        World().BindChangeTracking(1);
        World().Jamming().everyStep = everyStep;
        World().SetTimeCompression(15);
        std::uint32_t now_ms = 100000;
        for (int i = 0; i < 2; ++i) Pass(run, now_ms);

        // A jammer leaves halfway through the pairwise pass: units already stepped keep its record
        // until their next step, in the next pass.
        // The pass goes pair by pair, every pair looked at, so both runs stop at the same place in it
        // (how many pairs the index passes over differs with the sweeps' count); culling comes back for
        // the rest of the pass.
        World().SetSpatialCulling(false);
        World().SetPiecesPerCall(1);
        do World().Tick(now_ms += 1000);
        while (World().GetPhase() != Arena::kPairs);
        for (int i = 0; i < 3000; ++i) World().Tick(now_ms += 1000);
        EXPECT_EQ(World().GetPhase(), Arena::kPairs) << "still in the pass";
        World().SetSpatialCulling(true);
        World().SetPiecesPerCall(0);
        Unit* gone = MostHeldJammer();
        if (!gone) {
            ADD_FAILURE() << "no jamming records to lose";
            return run;
        }
        World().Units().Erase(gone);
        run.stale.push_back(Stale());
        do World().Tick(now_ms += 1000);
        while (World().GetPhase() != Arena::kMovement);
        Note(run);
        run.stale.push_back(Stale());
        const std::string frame = World().LastChangeFrame();
        Pass(run, now_ms);
        run.stale.push_back(Stale());

        // The frame that took the last records out, played back and forth, then live passes again.
        const std::string sweep = World().LastChangeFrame();
        EXPECT_NE(sweep, frame);
        World().PrepareForPlayback();
        const std::string started = run.lists[run.lists.size() - 2], ended = run.lists.back();
        for (bool forward : {false, true, false}) {
            ByteReader r(sweep);
            std::uint32_t back = 0;
            EXPECT_TRUE(World().ReadChangeFrame(r, forward, session->fileVersion, back));
            // Played backward the frame gives back the records it took out (and the replaced ones as
            // they were); forward it takes them out again.
            EXPECT_EQ(Lists(), forward ? ended : started) << (forward ? "forward" : "backward");
            run.lists.push_back(Lists());
        }
        run.stale.push_back(Stale());
        for (int i = 0; i < 2; ++i) Pass(run, now_ms);
        run.stale.push_back(Stale());

        // Another jammer leaves as a tick starts; the game saved then holds its records, and so does
        // the world loaded from it until its units' next steps.
        gone = MostHeldJammer();
        if (!gone) {
            ADD_FAILURE() << "no jamming records to lose the second time";
            return run;
        }
        World().Units().Erase(gone);
        ByteWriter saved;
        EXPECT_TRUE(WriteGameFile(*session, saved, false));
        for (const char* c = kLetters; *c; ++c)
            RegisterUnitClass(*c, [c] { return std::make_unique<sensingworld::SensingUnit>(0, *c, 20.0); });
        MakeSession();
        ByteReader r(saved.Data());
        std::string error;
        EXPECT_TRUE(ReadGameFile(*session, r, dir.Dir(), error)) << error;
        World().Jamming().everyStep = everyStep;
        World().SetTimeCompression(15);
        run.stale.push_back(Stale());
        for (int i = 0; i < 3; ++i) Pass(run, now_ms);
        run.stale.push_back(Stale());
        return run;
    }
};

TEST_F(JammingSweep, LookingOnlyAfterAUnitLeavesKeepsTheRecordsOfLookingEveryStep)
{
    const Run epoch = Go(false);
    const Run every = Go(true);
    ASSERT_EQ(epoch.stale.size(), 7u);
    // The world did lose records' jammers at each point, and the steps took the records out.
    EXPECT_GT(epoch.stale[0], 0u) << "the jammer's records outlived it";
    EXPECT_GT(epoch.stale[1], 0u) << "units stepped before it left kept its record past the pass";
    EXPECT_EQ(epoch.stale[2], 0u);
    EXPECT_EQ(epoch.stale[3], epoch.stale[1]) << "the frame played backward gave the records back";
    EXPECT_EQ(epoch.stale[4], 0u);
    EXPECT_GT(epoch.stale[5], 0u) << "the saved game held the gone jammer's records";
    EXPECT_EQ(epoch.stale[6], 0u);
    EXPECT_EQ(epoch.stale, every.stale);
    ASSERT_EQ(epoch.saves.size(), every.saves.size());
    ASSERT_EQ(epoch.lists.size(), every.lists.size());
    for (std::size_t i = 0; i < epoch.lists.size(); ++i) {
        SCOPED_TRACE("checkpoint " + std::to_string(i));
        EXPECT_EQ(epoch.lists[i], every.lists[i]);
    }
    for (std::size_t i = 0; i < epoch.saves.size(); ++i) {
        SCOPED_TRACE("pass " + std::to_string(i));
        EXPECT_TRUE(epoch.saves[i] == every.saves[i]);
        EXPECT_TRUE(epoch.random[i] == every.random[i]);
    }
}

}  // namespace

#pragma once
// A world with the navigation test map (open sea around a land square at 10.2-10.8N, 3.2-3.8E), the
// fixture database's destroyers as ships, and surface groups of them.
#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Formation/StationKinds.h"
#include "Event/EventTypes.h"
#include "Math/NavMath.h"
#include "navigation/NavFixture.h"
#include "navigation/PathPoint.h"
#include "support/AnnexTestData.h"

namespace formtest {

constexpr std::int32_t kDeg = kUnitsPerDegree;
constexpr std::int32_t kNm = 4096;

class FormationFixture : public navtest::NavFixture {
protected:
    void SetUp() override
    {
        navtest::NavFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        session->fileVersion = testunit::CurrentFileVersion();
    }
    void TearDown() override
    {
        old.clear();
        annexdata::ResetAnnexes();
        navtest::NavFixture::TearDown();
    }

    Ship& AddShip(std::uint16_t id, LatLonPoint at)
    {
        auto* s = static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(id, annexdata::id::kDestroyer)));
        s->sideId = 1;
        s->SetLocation(at);
        s->navigationFlags = 0xF0000FFF;
        return *s;
    }
    Group& AddGroup(std::uint16_t id, LatLonPoint at)
    {
        auto g = std::make_unique<Group>();
        g->SetId(id);
        g->SetGroupId(id);
        g->sideId = 1;
        g->SetLocation(at);
        return *static_cast<Group*>(World().Units().Insert(std::move(g)));
    }
    /// The point at range and bearing from p.
    static LatLonPoint At(const LatLonPoint& p, std::int32_t range, std::int32_t bearing)
    {
        LatLonPoint out = p;
        NavMath::PointAtRangeBearing(range, out, p, bearing);
        return out;
    }
    /// Queued events of that type for the unit, in queue order.
    std::vector<GameEvent*> Queued(EventType type, std::uint16_t unitId)
    {
        std::vector<GameEvent*> out;
        for (GameEvent* e = FindNextUnitEvent(Code(type), nullptr, unitId); e; e = FindNextUnitEvent(Code(type), e, unitId))
            out.push_back(e);
        return out;
    }
    /// Handles every event due by the world's present time.
    void HandleDue()
    {
        for (int i = 0; i < 10000; ++i)
            if (World().Events().ProcessNext(World().GameTime())) return;
    }
    /// Runs the world's tick (compression 60) and the planner until game time reaches t.
    void RunUntil(std::uint32_t t)
    {
        World().SetTimeCompression(60);
        for (int i = 0; i < 2000000 && World().GameTime() < t; ++i) {
            World().Tick(now_ms += 250);
            Nav().Step();
        }
    }

    /// The session saved as a game file.
    static std::string Save(Session& s)
    {
        ByteWriter w;
        EXPECT_TRUE(WriteGameFile(s, w, false));
        return w.Data();
    }
    /// Goes on from a saved game: it becomes the current session (the one before is kept until the end,
    /// as units and events may still point into it).
    void Restart(const std::string& bytes)
    {
        auto loaded = std::make_unique<Session>();
        SetCurrentSession(loaded.get());
        ByteReader r(bytes);
        std::string error;
        EXPECT_TRUE(ReadGameFile(*loaded, r, dir.Dir(), error)) << error << ": " << r.Error() << " at " << r.Pos();
        session.swap(loaded);
        SetCurrentSession(session.get());
        old.push_back(std::move(loaded));
    }

    /// Goes on from `saved`, then from its own save: true when that second reload saves the same bytes
    /// again. The game goes on from the last reload.
    testing::AssertionResult ReloadsToTheSameBytes(const std::string& saved)
    {
        Restart(saved);
        const std::string once = Save(*session);
        Restart(once);
        if (Save(*session) == once) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "a reload of the reloaded game saves other bytes";
    }

    std::vector<std::unique_ptr<Session>> old;
    std::uint32_t now_ms = 1000;
    static constexpr double kLat = 9.0, kLon = 2.0;  // open sea south-west of the land square
    const LatLonPoint sea = DegPoint(kLat, kLon);
};

}  // namespace formtest

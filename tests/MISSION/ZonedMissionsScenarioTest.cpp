// Zoned missions played out in a world stepped by its own tick: a computer side's destroyer on an
// anti-surface patrol of three points keeps moving between points of its zone and never strays from
// it; a save in the middle reloads to the same bytes and goes on in step. Two patrols, a transit and a
// reconnaissance together saved and reloaded, and their recording played both ways; a recon picket
// shadowing the ship it found and investigating it again once the track is old; an ASW patrol's
// destroyer going after a boat and running torpedoes at it; a transit's points
// in turn; a carrier's ground reconnaissance sortie, an AAW patrol's launch and its fighters following
// their group and taking the patrol's radar order themselves, a transit's fighters from an outside
// host, and an ASW helicopter's buoy lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Sub.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/SessionSettings.h"
#include "Arena/ScenarioHeader.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionSettings.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Network.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "common/RandomGen.h"
#include "scenario/Side.h"
#include "support/HexBytes.h"
#include "sensors/SonobuoyLine.h"
#include "support/ReplayBothWays.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {

using namespace formtest;

// The lone destroyer of the single-ship tests; PlaceWaters reuses 21 for its anti-surface member,
// so PlacePatrol and PlaceWaters cannot share a world.
constexpr std::uint16_t kShip = 21;
// Missions are created through this side's operations, and units must carry this sideId before
// they are assigned. Side 1 is the opponent wherever a test needs one.
constexpr std::uint16_t kComputerSide = 2;

// Adds fixed conditions to the formation fixture: default mission parameters, a repeatable run and
// a fixed random seed. The save tests replay the same stretch of time and compare positions and
// generator state, so anything that varies between runs must be pinned here. The helpers build a
// scenario in the current world; after a Restart, units and missions have to be looked up again by
// id, because the session they lived in has been replaced.
class ZonedMissionsScenarioTest : public FormationFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines after it work on what it has set up; the seed
        // comes last, so that setup cannot use up draws between seeding and the test.
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        RegisterVesselClasses();
        SetRepeatableRun(true);
        GetArenaRandomGen()->Seed(4242);
    }
    void TearDown() override
    {
        // The session is dropped while the vessel classes are still registered, and only then are
        // the class letters emptied and the base torn down. Keep that order when adding
        // registrations: what a live world may still use goes after the world.
        SetCurrentSession(nullptr);
        SetRepeatableRun(false);
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        FormationFixture::TearDown();
    }
    // Looks the side up on each call, so it stays right across a reload, unlike a Side& kept in a
    // local. It dereferences the result, so a session with side 2 must be current.
    Side& Computer() { return *FindSide(kComputerSide); }
    /// Three points 30 nm apart south-west of the island, the destroyer 10 nm outside them.
    std::uint16_t PlacePatrol()
    {
        std::vector<std::uint16_t> points;
        for (const LatLonPoint& p : {sea, At(sea, 30 * kNm, 90 * kDeg), At(sea, 30 * kNm, 180 * kDeg)})
            points.push_back(Computer().AddReferencePoint(p)->GetId());
        // The last argument chooses the kind of mission. Across these tests 1 is an AAW patrol, 2
        // an anti-surface patrol, 3 an anti-submarine patrol, 4 a transit, 5 a ground
        // reconnaissance and 7 a reconnaissance. Kinds 1 to 3 are read back as PatrolMissionRec, 4
        // as TransitMissionRec, 5 as GroundReconRec and 7 as ReconMissionRec.
        const std::uint16_t id = Computer().operations.CreateZonedMission("Picket", points, 2);
        Ship& dd = AddShip(kShip, At(sea, 10 * kNm, 270 * kDeg));
        // The side is set before the assignment, which goes through that side's own operations.
        dd.sideId = kComputerSide;
        EXPECT_TRUE(Computer().operations.AssignUnitToMission(kShip, id));
        // Asks for the member's mission step with a delay of 0, so that its first orders do not
        // wait for a later pass.
        MissionRec::StepLater(kShip, 0);
        return id;
    }
    /// An anti-surface and an anti-submarine patrol, a transit and a reconnaissance of the same waters,
    /// each with a destroyer of the computer side; a stranger of the other side in the reconnaissance zone.
    std::array<std::uint16_t, 4> PlaceWaters()
    {
        // Returns the mission ids in the order anti-surface, anti-submarine, transit,
        // reconnaissance; the callers unpack them by position, so a new mission belongs at the
        // end.
        Side& computer = Computer();
        World().Sides().Find(kComputerSide)->SetPosture(1, 1);
        // Creates one reference point for each position and keeps the order given, which is what
        // gives a transit its route.
        const auto zone = [&](std::initializer_list<LatLonPoint> at) {
            std::vector<std::uint16_t> ids;
            for (const LatLonPoint& p : at) ids.push_back(computer.AddReferencePoint(p)->GetId());
            return ids;
        };
        // The same steps as PlacePatrol for any unit and mission: side first, then the assignment,
        // then a first step at once. The unit id in the message tells which of the four was
        // refused.
        const auto member = [&](std::uint16_t unitId, const LatLonPoint& at, std::uint16_t missionId) {
            Ship& s = AddShip(unitId, at);
            s.sideId = kComputerSide;
            EXPECT_TRUE(computer.operations.AssignUnitToMission(unitId, missionId)) << "unit " << unitId;
            MissionRec::StepLater(unitId, 0);
        };
        const std::uint16_t asuw =
            computer.operations.CreateZonedMission("Picket", zone({sea, At(sea, 30 * kNm, 90 * kDeg), At(sea, 30 * kNm, 180 * kDeg)}), 2);
        // Destroyer 22 starts 45 nm out on bearing 170, some three miles north of the line between
        // the first two points, so it has to steam into this zone first.
        const std::uint16_t asw = computer.operations.CreateZonedMission(
            "Screen", zone({At(sea, 50 * kNm, 180 * kDeg), At(sea, 50 * kNm, 150 * kDeg), At(sea, 65 * kNm, 165 * kDeg)}), 3);
        const std::uint16_t transit = computer.operations.CreateZonedMission(
            "Passage", zone({At(sea, 15 * kNm, 90 * kDeg), At(sea, 30 * kNm, 120 * kDeg), At(sea, 30 * kNm, 180 * kDeg)}), 4);
        // Two points are enough for a reconnaissance. Its destroyer starts 25 nm out on the same
        // bearing, 5 nm past the first point and 15 nm short of the second.
        const std::uint16_t recon =
            computer.operations.CreateZonedMission("Search", zone({At(sea, 20 * kNm, 135 * kDeg), At(sea, 40 * kNm, 135 * kDeg)}), 7);
        member(21, At(sea, 10 * kNm, 270 * kDeg), asuw);
        member(22, At(sea, 45 * kNm, 170 * kDeg), asw);
        member(23, sea, transit);
        member(24, At(sea, 25 * kNm, 135 * kDeg), recon);
        // A stranger of the other side inside the reconnaissance zone.
        AddShip(60, At(sea, 35 * kNm, 140 * kDeg)).sideId = 1;
        return {asuw, asw, transit, recon};
    }
    // The same ids as the reconnaissance member and the stranger in PlaceWaters, so only one of
    // the two helpers can be used in a world.
    static constexpr std::uint16_t kScout = 24, kStranger = 60;
    /// A reconnaissance of two points with an unarmed destroyer, its radar on; a stranger in the zone,
    /// 10 nm from it (under way, or stopped).
    ReconMissionRec* PlacePicket(bool strangerUnderWay = true)
    {
        Side& computer = Computer();
        // Sets the computer side's stance towards side 1 only; the other direction is left as it
        // was.
        computer.SetPosture(1, 1);
        std::vector<std::uint16_t> points;
        for (const LatLonPoint& p : {At(sea, 20 * kNm, 135 * kDeg), At(sea, 40 * kNm, 135 * kDeg)})
            points.push_back(computer.AddReferencePoint(p)->GetId());
        const std::uint16_t id = computer.operations.CreateZonedMission("Search", points, 7);
        auto* recon = dynamic_cast<ReconMissionRec*>(computer.operations.FindMission(id));
        // A null return means that no reconnaissance of this kind could be made; the tests assert
        // on it before going on.
        if (!recon) return nullptr;
        // Passive and active are separate bits, so the passive one is cleared as the active one is
        // set; otherwise the mission would carry both orders at once.
        recon->flags = (recon->flags & ~MissionRec::kRadarPassive) | MissionRec::kRadarActive;
        // The fixture's radar has no detection differential and no surface search: with both it sees a
        // destroyer some 20 nm off.
        auto& radar = *const_cast<AnnexSensor*>(FindAnnexSensor(annexdata::id::kAirSearchRadar));
        // This edits the shared annex record and not one ship's sensor, so it holds for each radar
        // of this type in the test. The search bit is OR-ed in to keep the bits the record already
        // has.
        radar.activeDetectionDiff = -2000;
        radar.searchType |= 0x1;
        Ship& dd = AddShip(kScout, At(sea, 25 * kNm, 135 * kDeg));
        dd.sideId = kComputerSide;
        // The flag group 0x7000 is what RunPicketMinute later clears to take a ship out of sight;
        // here it is set on the picket, and further down on the stranger.
        dd.SetFlags(0x7000);
        // The picket needs its own network, because the tests read its contact on the stranger
        // through dd.networkId.
        Network::CreateFor(dd);
        // Unarmed: it may never engage what it finds, so it watches it.
        dd.mounts.RemoveAll();
        // Called after the mounts are gone, so that nothing drawn from them is left over from the
        // armed ship.
        dd.SetAllWeaponDisplayRings();
        // Switches on the air search radar alone and leaves the other sensors as built. The
        // shadowing test relies on this start: finding the radar off later shows that the mission
        // turned it off.
        for (Sensor* z = dd.sensors.First(); z; z = IDListOf<Sensor>::Next(z))
            if (z->annexId == annexdata::id::kAirSearchRadar) z->state = sensor::kActive;
        EXPECT_TRUE(computer.operations.AssignUnitToMission(kScout, id));
        // The first step is asked for after the ship's sensors, network and mounts are in their
        // final state, so the mission does not act on a half-prepared picket.
        MissionRec::StepLater(kScout, 0);
        Ship& stranger = AddShip(kStranger, At(sea, 35 * kNm, 140 * kDeg));
        stranger.SetFlags(0x7000);
        // Under way at 5 knots back along the zone (some three hours to its near end), so that its track,
        // once lost, spreads into an area.
        if (strangerUnderWay) {
            // The way back to the point at 20 nm is about 15 nm, and at 5 knots that takes some
            // three hours. The stranger therefore keeps moving for about as long as the longest
            // picket test runs.
            auto* leg = new PathPoint();
            leg->SetLocation(At(sea, 20 * kNm, 135 * kDeg));
            stranger.path.Append(leg);
            stranger.SetSpeed(5, stranger.altitude, true);
        }
        Network::CreateFor(stranger);
        // The pointer is good for the current session only; a test that reloads must find the
        // mission again.
        return recon;
    }
    /// A minute of the picket's world; close to it the stranger slips out of sight, so its track ages and
    /// gains an area to search.
    void RunPicketMinute()
    {
        // The world runs first and is looked at afterwards, so the stranger can vanish only on a
        // minute's boundary. A test that compares two runs must use this helper for both, or the
        // stranger would go out of sight at different times.
        RunUntil(World().GameTime() + 60);
        // Found by the unit and not by a kept pointer, so the helper works before and after a
        // reload. If the picket is no longer in a reconnaissance, rec stays null and nothing is
        // hidden.
        auto* recon = dynamic_cast<ReconMissionRec*>(Computer().operations.GetMissionOfUnit(kScout));
        const MissionUnitRec* rec = recon ? recon->FindUnitRec(kScout) : nullptr;
        Unit* dd = FindUnit(kScout);
        Unit* stranger = FindUnit(kStranger);
        // All conditions must hold: the picket is investigating (task 5), the stranger is still
        // visible and the two are less than 4 nm apart. The flag test makes this happen once, and
        // as nothing here sets the bits again, the stranger stays hidden.
        if (rec && dd && stranger && rec->task == 5 && (stranger->Flags() & 0x7000) &&
            NavMath::RangeFromTo(dd->location, stranger->location) < 4 * kNm)
            stranger->ClearFlags(0x7000);
    }
    PatrolMissionRec* Patrol(std::uint16_t id)
    {
        // Null when the mission has ended and been removed, or when the id belongs to another
        // kind; callers test for it.
        return dynamic_cast<PatrolMissionRec*>(FindSide(kComputerSide)->operations.FindMission(id));
    }
};

TEST_F(ZonedMissionsScenarioTest, ADestroyerOnPatrolMovesBetweenPointsOfItsZoneAndStaysInIt)
{
    const std::uint16_t id = PlacePatrol();
    PatrolMissionRec* patrol = Patrol(id);
    ASSERT_NE(patrol, nullptr);
    // The radius is zeroed before the bounds are rebuilt, so the box is made under that setting.
    // Copying it afterwards gives the checks a fixed rectangle, whatever the mission does to its
    // own later.
    patrol->pursuitRadius = 0;
    patrol->UpdateZoneBounds();
    const Q7Rect box = patrol->zoneBox;
    ASSERT_TRUE(box.IsValid());

    // Keyed by exact coordinates, so a leg that lasts many minutes counts once and only a new end
    // point makes the set grow.
    std::set<std::pair<std::int32_t, std::int32_t>> destinations;
    // The destroyer starts 10 nm west of the first point, so the check against the zone may begin
    // only once it has been inside; from then on it stays in force.
    bool entered = false;
    double travelled = 0;
    LatLonPoint last = FindUnit(kShip)->location;
    for (std::uint32_t t = 60; t <= 4 * 3600; t += 60) {
        RunUntil(World().GameTime() + 60);
        Unit* dd = FindUnit(kShip);
        ASSERT_NE(dd, nullptr);
        // Adds up straight lines between positions a minute apart, so a turn within a minute is
        // cut short and the total cannot exceed the distance really sailed. The 40 nm asked for
        // below is an average of 10 knots over four hours.
        travelled += NavMath::RangeFromTo(last, dd->location);
        last = dd->location;
        if (patrol->ZoneContains(dd->location)) entered = true;
        // Once inside, it never leaves by more than a mile (it turns at the edge).
        if (entered) {
            // Corner 1 is the north-west and corner 2 the south-east, so the margins are added to
            // one latitude and taken from the other, and the reverse for longitude. The longitude
            // margin is doubled because a minute of longitude covers less ground away from the
            // equator: two of them still make at least a mile up to latitude 60.
            Q7Rect wide = box;
            wide.corner1.latitude = box.corner1.latitude + kNm;
            wide.corner2.latitude = box.corner2.latitude - kNm;
            wide.corner1.longitude = box.corner1.longitude - 2 * kNm;
            wide.corner2.longitude = box.corner2.longitude + 2 * kNm;
            EXPECT_TRUE(wide.Contains(dd->location)) << "at " << World().GameTime();
        }
        // Between two legs the path may be empty, and such a minute adds no destination.
        if (const PathPoint* end = dd->path.First()) destinations.emplace(end->location.latitude, end->location.longitude);
        MissionUnitRec* rec = patrol->FindUnitRec(kShip);
        ASSERT_NE(rec, nullptr);
        // Nothing in this world calls for a pursuit, so a task other than joining or awaiting
        // would mean that the patrol had left its routine.
        EXPECT_TRUE(rec->task == MissionUnitRec::kTaskAwaiting || rec->task == MissionUnitRec::kTaskJoin) << rec->task.Get();
    }
    EXPECT_TRUE(entered);
    EXPECT_GE(destinations.size(), 4u) << "a new leg each time one ends";
    EXPECT_GT(travelled, 40.0 * kNm);
    EXPECT_EQ(patrol->flags & MissionRec::kEnded, 0u);
}

TEST_F(ZonedMissionsScenarioTest, APatrolSavedUnderWayReloadsToTheSameBytesAndGoesOnInStep)
{
    const std::uint16_t id = PlacePatrol();
    // The game starts from its saved form, as a player's does.
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Picket");
    // Starting from a loaded game puts both runs on the same footing: state that exists only in
    // units built by hand, and is not saved, cannot make the first run differ from the second.
    // After this call, references to units made earlier are stale.
    Restart(Save(*session));
    RunUntil(World().GameTime() + 3600);
    // The save lies between the two hours: the first brings the patrol into motion, the second is
    // played once straight on and once from these bytes.
    const std::string mid = Save(*session);
    RunUntil(World().GameTime() + 3600);
    const std::uint32_t endedAt = World().GameTime();
    const LatLonPoint where = FindUnit(kShip)->location;
    // The generator's state shows more than the position: one extra or missing draw changes it,
    // even if the ship ends on the same spot.
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();

    // The check also leaves the game loaded from these bytes, at the time of the save. The second
    // run depends on that, since a world already at endedAt would have nothing left to play.
    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "a saved patrol reloads to the same bytes";
    // Looked up again, because the reload has replaced the mission that was running before.
    PatrolMissionRec* patrol = Patrol(id);
    ASSERT_NE(patrol, nullptr);
    // Shows that the zone itself came back, with its points and its box, and not just a mission
    // with the right id.
    EXPECT_EQ(patrol->zonePoints.Count(), 3u);
    EXPECT_TRUE(patrol->zoneBox.IsValid());
    RunUntil(endedAt);
    EXPECT_EQ(FindUnit(kShip)->location, where);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
}

}  // namespace

namespace {

TEST_F(ZonedMissionsScenarioTest, FourZonedKindsSavedAtTwoHoursReloadToTheSameBytesAndGoOnInStep)
{
    const std::array<std::uint16_t, 4> placed = PlaceWaters();
    const std::uint16_t asuw = placed[0], asw = placed[1], transit = placed[2], recon = placed[3];
    ASSERT_TRUE(asuw && asw && transit && recon);
    // The order matters below: indices 0 to 3 are the mission members, index 4 is the stranger.
    const std::vector<std::uint16_t> ships{21, 22, 23, 24, 60};

    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Waters");
    Restart(Save(*session));
    std::vector<LatLonPoint> start;
    for (std::uint16_t id : ships) start.push_back(FindUnit(id)->location);
    // Searches afresh on each call, so the same lambda serves before and after the reload. It
    // returns null for a mission that is gone.
    const auto zoned = [&](std::uint16_t id) { return dynamic_cast<ZonedMission*>(FindSide(kComputerSide)->operations.FindMission(id)); };
    // A missing mission is skipped, which makes the list shorter, so a comparison with the full
    // list fails instead of crashing.
    const auto boxes = [&] {
        std::vector<std::pair<LatLonPoint, LatLonPoint>> all;
        for (std::uint16_t id : {asuw, asw, transit, recon})
            if (ZonedMission* m = zoned(id)) all.emplace_back(m->zoneBox.corner1, m->zoneBox.corner2);
        return all;
    };
    // Writes all the side's operations to bytes, so a comparison covers every field that is saved,
    // including those no check names.
    const auto missionBytes = [&] {
        ByteWriter w;
        FindSide(kComputerSide)->operations.Write(w);
        return w.Data();
    };
    // Every kind has its box after a load, those saved without one too.
    for (std::uint16_t id : {asuw, asw, transit, recon}) {
        ASSERT_NE(zoned(id), nullptr) << "mission " << id;
        EXPECT_TRUE(zoned(id)->zoneBox.IsValid()) << "mission " << id;
    }
    // Boxes and bytes are taken before the world runs on, so they belong to the same moment and
    // can be compared straight after the reload.
    const auto midBoxes = boxes();
    const std::string mid = Save(*session);
    RunUntil(World().GameTime() + 2 * 3600);
    const std::uint32_t endedAt = World().GameTime();
    std::vector<LatLonPoint> where;
    for (std::uint16_t id : ships) where.push_back(FindUnit(id)->location);
    // The ASW patrol's destroyer too, whose drift setting is the fixture's 0 knots: it drifts at its
    // slowest way on.
    for (std::size_t i : {0, 1, 2, 3}) EXPECT_NE(where[i], start[i]) << "member " << ships[i] << " moved";
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();
    const std::string end = missionBytes();

    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "the four kinds reload to the same bytes";
    EXPECT_EQ(boxes(), midBoxes) << "the zones' boxes, saved or rebuilt";
    // The absolute time makes the second run end at the same moment as the first, which the
    // comparisons of positions, draws and mission bytes require.
    RunUntil(endedAt);
    for (std::size_t i = 0; i < ships.size(); ++i) EXPECT_EQ(FindUnit(ships[i])->location, where[i]) << "unit " << ships[i];
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
    EXPECT_TRUE(missionBytes() == end) << "the same missions at four hours";
}

TEST_F(ZonedMissionsScenarioTest, AnAswPatrolsDestroyerDriftsFromLegToLegAtItsSlowestWayOn)
{
    Side& computer = Computer();
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {sea, At(sea, 20 * kNm, 90 * kDeg), At(sea, 20 * kNm, 180 * kDeg)})
        points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Screen", points, 3);
    Ship& dd = AddShip(kShip, At(sea, 5 * kNm, 135 * kDeg));
    dd.sideId = kComputerSide;
    // This is the premise of the test: at idle the speed table gives 0 knots, and a ship drifting
    // at that speed would not reach the end of a leg. If the fixture's ship changes, this stops
    // the test before it can pass for the wrong reason.
    ASSERT_EQ(dd.GetMaxSpeedAtAltitude(0, dd.altitude, false), 0) << "the fixture's destroyer has no way on at idle";
    ASSERT_TRUE(computer.operations.AssignUnitToMission(kShip, id));
    MissionRec::StepLater(kShip, 0);
    int driftsEnded = 0;
    std::uint16_t last = 0;
    for (int minute = 0; minute < 6 * 60; ++minute) {
        RunUntil(World().GameTime() + 60);
        const MissionUnitRec* rec = Patrol(id) ? Patrol(id)->FindUnitRec(kShip) : nullptr;
        ASSERT_NE(rec, nullptr);
        // Counts each change from the drift task, 4, to another one. The task is read once a
        // minute, so a drift that ends and starts again between two readings is missed; the count
        // can be too low, but not too high.
        if (last == 4 && rec->task != 4) ++driftsEnded;
        last = rec->task;
    }
    EXPECT_GE(driftsEnded, 2) << "its drift legs end at their points";
}

TEST_F(ZonedMissionsScenarioTest, TheRecordingOfTheFourKindsPlaysFrameByFrameBothWays)
{
    const std::array<std::uint16_t, 4> placed = PlaceWaters();
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Waters");
    ASSERT_TRUE(SaveCurrentGame(dir.Dir() + "Waters.scn"));
    // Drops the world built by hand, so that what is recorded comes from the file loaded below.
    SetCurrentSession(nullptr);

    // The settings go in before the load, because the loaded session is expected to have its
    // recording path straight away.
    settings.autoRun = true;
    settings.autoRunOutputDir = dir.Dir();
    settings.replayRecording = true;
    SetSessionSettings(settings);
    ASSERT_TRUE(LoadScenarioFile(dir.Dir() + "Waters.SAV")) << (errors.empty() ? "" : errors.back());
    Session* rs = CurrentSession();
    // A copy of the path, since the session it comes from is closed before the playback.
    const std::string vcr = rs->replayPath;
    ASSERT_FALSE(vcr.empty());
    // Where the ships are, each zone's points and box and each member's task and waypoint.
    const auto state = [&](Arena& world) {
        std::ostringstream out;
        out << world.GameTime() << "|";
        for (Unit* u = world.Units().First(); u; u = IDListOf<Unit>::Next(u))
            out << u->GetId() << "@" << u->location.latitude.Get() << "," << u->location.longitude.Get() << " ";
        Side* side = world.Sides().Find(kComputerSide);
        for (std::uint16_t id : placed) {
            auto* m = side ? dynamic_cast<ZonedMission*>(side->operations.FindMission(id)) : nullptr;
            // A mission that does not exist in this frame adds nothing to the text, so a playback
            // in which it is still there shows up as a difference.
            if (!m) continue;
            out << "m" << id << ":";
            for (std::uint16_t p : m->ZoneIds()) out << p << ",";
            out << "[" << m->zoneBox.corner1.latitude.Get() << "," << m->zoneBox.corner1.longitude.Get() << ","
                << m->zoneBox.corner2.latitude.Get() << "," << m->zoneBox.corner2.longitude.Get() << "]";
            for (const MissionUnitRec* r = m->units.First(); r; r = MissionUnitRecList::Next(r))
                out << r->UnitId() << "t" << r->task.Get() << "w" << r->zoneWaypoint.Get() << " ";
        }
        return out.str();
    };
    Arena& world = *rs->arena;
    // The first entry is the state before any cycle, the point from which forward playback starts
    // and to which backward playback returns.
    std::vector<std::string> states{state(world)};
    std::string last;
    // A clock of the test's own, moved on by 250 at each cycle, so that the run does not depend on
    // the speed of the machine.
    std::uint32_t clock = 1000;
    world.SetTimeCompression(60);
    const std::uint32_t end = world.GameTime() + 2 * 3600;
    // The limit on cycles ends the loop if the game stops advancing; the assertion on the end time
    // below then reports it.
    for (int i = 0; i < 2000000 && world.GameTime() < end; ++i) {
        // Read before the cycle, because Cycle may move the world on to its next phase, and what
        // counts is the phase being carried out.
        const std::uint8_t phase = world.GetPhase();
        rs->Cycle(clock += 250);
        // A state is kept only when a replay-frame phase has produced a new change frame. That
        // gives one state for each recorded frame, which a frame-by-frame comparison needs; cycles
        // that leave the frame as it was add nothing.
        if (phase == Arena::kReplayFrame && world.LastChangeFrame() != last) {
            last = world.LastChangeFrame();
            states.push_back(state(world));
        }
    }
    ASSERT_GE(world.GameTime(), end);
    ASSERT_GE(states.size(), 20u);
    // Recording is switched off and the session closed before the playback, so the recording is
    // complete and replaying it does not start another. From here on, rs and world no longer refer
    // to a live session.
    settings.replayRecording = false;
    SetSessionSettings(settings);
    CloseCurrentSession();

    EXPECT_TRUE(replaycheck::PlaysBothWays(vcr, states, state));
}

TEST_F(ZonedMissionsScenarioTest, AReconDestroyerShadowsTheShipItFoundAndInvestigatesAgainWhenTheTrackGrowsOld)
{
    ReconMissionRec* recon = PlacePicket();
    ASSERT_NE(recon, nullptr);
    // A reference may be kept here, as this test does not reload the game.
    const Unit& dd = *FindUnit(kScout);
    std::vector<std::uint16_t> tasks;
    std::uint32_t ageAtReinvestigation = 0;
    bool radarWhileShadowing = false;
    for (std::uint32_t t = 0; t < 3 * 3600; t += 60) {
        RunPicketMinute();
        const MissionUnitRec* rec = recon->FindUnitRec(kScout);
        ASSERT_NE(rec, nullptr);
        Network* n = FindNetwork(dd.networkId);
        const Contact* c = n ? n->FindContact(kStranger) : nullptr;
        // Stores the task only when it changes, so a long shadow is one entry and the list reads
        // as a sequence of phases.
        if (tasks.empty() || tasks.back() != rec->task) {
            // The age is taken on the change from shadowing, 7, to investigating, 5. Without a
            // contact at that moment it stays 0, and the check against 2880 s then fails.
            if (rec->task == 5 && !tasks.empty() && tasks.back() == 7 && c) ageAtReinvestigation = World().GameTime() - c->lastDetectionTime;
            tasks.push_back(rec->task);
        }
        // Checked each minute of the shadow and remembered, so a single reading with the radar on
        // is enough to fail the test.
        if (rec->task == 7)
            for (const Sensor* z = dd.sensors.First(); z; z = IDListOf<Sensor>::Next(z))
                radarWhileShadowing = radarWhileShadowing || (z->annexId == annexdata::id::kAirSearchRadar && z->state == sensor::kActive);
    }
    std::ostringstream seen;
    for (std::uint16_t task : tasks) seen << task << " ";
    // Finds the next entry with this task at or after an index and gives tasks.size() if there is
    // none. The start is clamped to the size, because after a failed search the next one begins at
    // size + 1, which would lie past the end.
    const auto at = [&](std::size_t from, std::uint16_t task) {
        return static_cast<std::size_t>(std::find(tasks.begin() + static_cast<std::ptrdiff_t>(std::min(from, tasks.size())), tasks.end(), task) - tasks.begin());
    };
    // Each search begins behind the previous find, so the order is tested as well. Tasks 1, 5, 7,
    // 5 give found 1, shadowed 2 and again 3; with 1, 5, 7 the last search returns 3, the size of
    // the list, and its check fails.
    const std::size_t found = at(0, 5), shadowed = at(found + 1, 7), again = at(shadowed + 1, 5);
    EXPECT_LT(found, tasks.size()) << "it investigates the stranger: " << seen.str();
    EXPECT_LT(shadowed, tasks.size()) << "it shadows what it found: " << seen.str();
    EXPECT_LT(again, tasks.size()) << "it investigates the old track again: " << seen.str();
    EXPECT_GT(ageAtReinvestigation, 2880u) << "only once the surface track is older than 2880 s";
    EXPECT_FALSE(radarWhileShadowing) << "a shadow does not give itself away";
}

// A stopped ship that slips out of sight leaves a track with no area and no speed: the picket that reaches
// it has nothing more to look at there and goes back to its zone instead of sitting on the spot.
TEST_F(ZonedMissionsScenarioTest, APicketThatReachesAStoppedTrackWithNoAreaEndsItsInvestigation)
{
    ReconMissionRec* recon = PlacePicket(false);
    ASSERT_NE(recon, nullptr);
    const Unit& dd = *FindUnit(kScout);
    // Zero stands for "not yet" in both; ended also stops the loop.
    std::uint32_t arrived = 0, ended = 0;
    bool investigating = false;
    LatLonPoint spot;
    for (std::uint32_t t = 0; t < 2 * 3600 && ended == 0; t += 60) {
        RunPicketMinute();
        const MissionUnitRec* rec = recon->FindUnitRec(kScout);
        ASSERT_NE(rec, nullptr);
        Network* n = FindNetwork(dd.networkId);
        const Contact* c = n ? n->FindContact(kStranger) : nullptr;
        investigating = investigating || rec->task == 5;
        // Within 4 nm the stranger slips out of sight (RunPicketMinute).
        if (investigating && arrived == 0 && c && !c->Area() && NavMath::RangeFromTo(dd.location, c->location) < 4 * kNm) {
            arrived = World().GameTime();
            spot = dd.location;
        }
        if (arrived != 0 && rec->task != 5) ended = World().GameTime();
    }
    ASSERT_NE(arrived, 0u) << "it reaches the stopped stranger's track";
    ASSERT_NE(ended, 0u) << "it still investigates the track two hours on";
    // Ten minutes are ten passes of this loop, room for the mission to notice that nothing is left
    // to search.
    EXPECT_LE(ended - arrived, 600u) << "the investigation ends soon after it arrives";
    RunUntil(World().GameTime() + 1800);
    // The end of the task alone would not show that the ship moves on, so half an hour later it
    // must be more than a mile from where it arrived.
    EXPECT_GT(NavMath::RangeFromTo(dd.location, spot), kNm) << "it leaves the spot";
}

TEST_F(ZonedMissionsScenarioTest, AShadowingPicketSavedAtTwoHoursReloadsToTheSameBytesAndGoesOnInStep)
{
    ASSERT_NE(PlacePicket(), nullptr);
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    session->header.SetName("Picket");
    const std::uint32_t start = World().GameTime();
    bool shadowed = false;
    // Bounded by the world's time and not by a count of passes, so the save falls at a known
    // moment that the later runs can be measured from.
    while (World().GameTime() < start + 2 * 3600) {
        RunPicketMinute();
        const MissionUnitRec* r = Computer().operations.GetMissionOfUnit(kScout)->FindUnitRec(kScout);
        shadowed = shadowed || (r && r->task == 7);
    }
    EXPECT_TRUE(shadowed) << "it shadowed the stranger before the save";
    const MissionUnitRec* rec = Computer().operations.GetMissionOfUnit(kScout)->FindUnitRec(kScout);
    ASSERT_NE(rec, nullptr);
    // The moment of the save matters: the picket has a target and works from an ageing track, so
    // both the task and the track must survive the reload. If timing elsewhere shifts, this check
    // says that the save no longer catches that state.
    EXPECT_EQ(rec->task.Get(), 5) << "saved while it investigates the stranger's old track";
    EXPECT_EQ(rec->taskTarget.Get(), kStranger);
    const std::string mid = Save(*session);
    const auto missionBytes = [&] {
        ByteWriter w;
        Computer().operations.Write(w);
        return w.Data();
    };
    const auto where = [&] {
        std::vector<LatLonPoint> at;
        for (std::uint16_t id : {kScout, kStranger}) at.push_back(FindUnit(id)->location);
        return at;
    };
    // Leaves the game at the two-hour mark, and the first of the two compared runs goes on from
    // there.
    EXPECT_TRUE(ReloadsToTheSameBytes(mid)) << "the picket reloads to the same bytes";
    while (World().GameTime() < start + 3 * 3600) RunPicketMinute();
    const std::vector<LatLonPoint> after = where();
    const RandomGen::Block draws = GetArenaRandomGen()->SaveBlock();
    const std::string end = missionBytes();

    // Loads the same bytes a second time. The comparison is thus between two runs that both start
    // from the save, each with the stranger hidden by the same helper.
    Restart(mid);
    while (World().GameTime() < start + 3 * 3600) RunPicketMinute();
    EXPECT_EQ(where(), after);
    EXPECT_TRUE(GetArenaRandomGen()->SaveBlock() == draws) << "the same draws";
    EXPECT_TRUE(missionBytes() == end) << "the same mission at three hours";
}

TEST_F(ZonedMissionsScenarioTest, AnAswPatrolsDestroyerHearsABoatInItsZoneSinksItWithTorpedoesAndGoesBackToPatrolling)
{
    Side& computer = Computer();
    computer.SetPosture(1, 1);
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {At(sea, 20 * kNm, 135 * kDeg), At(sea, 30 * kNm, 135 * kDeg), At(sea, 25 * kNm, 160 * kDeg)})
        points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Screen", points, 3);
    MissionRec* asw = computer.operations.FindMission(id);
    ASSERT_NE(asw, nullptr);
    // The fixture's bow sonar has no detection differential and does not search for boats.
    auto& sonar = *const_cast<AnnexSensor*>(FindAnnexSensor(annexdata::id::kHullSonar));
    sonar.activeDetectionDiff = -2000;
    sonar.passiveDetectionDiff = -2000;
    sonar.searchType |= 0x1 | 0x2 | 0x4;
    // The fixture's torpedo as a real one is: warheads classified as a database load does, and a homing
    // head that finds boats (it has no search bits or detection differential and would hear nothing).
    WeaponAnnex->ForEach([](AnnexWeapon& w) { w.ClassifyWarheads(); });
    auto& head = *const_cast<AnnexSensor*>(FindAnnexSensor(annexdata::id::kTorpedoSeeker));
    head.searchType = sensor::kSubSearch | sensor::kSurfaceSearch | sensor::kRangeInfo | sensor::kBearingInfo;
    head.activeDetectionDiff = -2000;
    constexpr std::uint16_t kHunter = 24, kBoat = 60;
    Ship& dd = AddShip(kHunter, At(sea, 25 * kNm, 140 * kDeg));
    dd.sideId = kComputerSide;
    dd.SetFlags(0x7000);
    Network::CreateFor(dd);
    // Only the hull sonar is set to active, and with the settings above it is what should find the
    // boat.
    for (Sensor* z = dd.sensors.First(); z; z = IDListOf<Sensor>::Next(z))
        if (z->annexId == annexdata::id::kHullSonar) z->state = sensor::kActive;
    ASSERT_TRUE(computer.operations.AssignUnitToMission(kHunter, id));
    MissionRec::StepLater(kHunter, 0);
    // A diesel boat of the other side at 50 m, two and a half miles off.
    auto made = std::make_unique<Sub>(kBoat, annexdata::id::kDieselSub);
    made->sideId = 1;
    made->navigationFlags = 0xF0000FFF;
    made->SetLocation(At(sea, 26 * kNm, 145 * kDeg));
    // Actual and ordered depth are both set to 50 m, so the boat has no change of depth to carry
    // out and stays where the test put it.
    made->SetAltitude(-50.0);
    made->orderedAltitude = -50.0;
    // Insert takes over the unit and made is empty afterwards, so the boat is reached through the
    // returned pointer.
    Sub& boat = *static_cast<Sub*>(World().Units().Insert(std::move(made)));
    boat.SetFlags(0x7000);
    Network::CreateFor(boat);

    // Ten minutes in steps of five seconds: the short step is there to catch torpedoes while they
    // are running. Both flags are held once set, because the contact or the task may have gone
    // again by a later step.
    bool heard = false, after = false;
    // Holds ids, so a torpedo seen in many steps counts once and two entries mean two torpedoes.
    std::set<std::uint16_t> torpedoes;
    for (int t = 0; t < 120; ++t) {
        RunUntil(World().GameTime() + 5);
        Network* n = FindNetwork(dd.networkId);
        heard = heard || (n && n->FindContact(kBoat));
        const MissionUnitRec* rec = asw->FindUnitRec(kHunter);
        after = after || (rec && rec->task == 5 && rec->taskTarget == kBoat);
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (auto* w = dynamic_cast<Weapon*>(u); w && w->shooterId == kHunter && w->targetId == kBoat) torpedoes.insert(w->GetId());
    }
    EXPECT_TRUE(heard) << "the boat is in the destroyer's network";
    EXPECT_TRUE(after) << "the patrol sends its destroyer after the boat";
    EXPECT_GE(torpedoes.size(), 2u) << "torpedoes run at the boat";

    // One finds it: the boat is sunk and the destroyer goes back to its patrol (task 1, which an ASW
    // patrol's ship leaves in the same step for its drift leg, task 4).
    bool back = false;
    for (int t = 0; t < 360 && !back; ++t) {
        RunUntil(World().GameTime() + 5);
        const MissionUnitRec* rec = asw->FindUnitRec(kHunter);
        // Needs the boat gone from the world, a patrol task and no target left, all in the same
        // step. A destroyer that has only paused on its way to a living boat does not pass.
        back = FindUnit(kBoat) == nullptr && rec && (rec->task == 1 || rec->task == 4) && rec->taskTarget == 0;
    }
    // A boat already marked as removed but still in the list also counts as sunk.
    const Unit* left = FindUnit(kBoat);
    EXPECT_TRUE(left == nullptr || left->IsRemoved()) << "the boat is sunk";
    EXPECT_TRUE(back) << "the destroyer is back in task 1: " << asw->FindUnitRec(kHunter)->task.Get() << " on " << asw->FindUnitRec(kHunter)->taskTarget.Get() << " boat " << (FindUnit(kBoat) != nullptr);
}

TEST_F(ZonedMissionsScenarioTest, ATransitPassesItsPointsInTurnAndDisbandsAtTheEnd)
{
    std::vector<LatLonPoint> route = {At(sea, 15 * kNm, 90 * kDeg), At(sea, 30 * kNm, 120 * kDeg), At(sea, 30 * kNm, 180 * kDeg)};
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : route) points.push_back(Computer().AddReferencePoint(p)->GetId());
    const std::uint16_t id = Computer().operations.CreateZonedMission("Passage", points, 4);
    auto* transit = dynamic_cast<TransitMissionRec*>(Computer().operations.FindMission(id));
    ASSERT_NE(transit, nullptr);
    // The passage in order: the sequential choice in the mission's own set.
    auto own = AdoptSmart<PropertySet>(new PropertySet);
    // The parent must be set before the mission is given the new set, since afterwards
    // transit->parameters would be the new set itself. Through the parent the mission keeps its
    // other parameters, and as only its own set changes, other missions with the same parent do
    // not become sequential.
    own->SetParent(transit->parameters);
    own->SetInteger("Mission_PatrolWaypointSelection", ZonedMission::kSequential);
    transit->parameters = own;
    Ship& dd = AddShip(kShip, sea);
    dd.sideId = kComputerSide;
    ASSERT_TRUE(Computer().operations.AssignUnitToMission(kShip, id));
    // Puts the ship past its join step, so that it makes for the first point at once.
    transit->FindUnitRec(kShip)->task = MissionUnitRec::kTaskAwaiting;
    MissionRec::StepLater(kShip, 0);

    std::vector<std::uint16_t> waypoints;
    // Starts far above any real distance, so the first reading replaces it.
    std::vector<double> closest(route.size(), 1e12);
    // A disbanded mission is deleted by the side's next pass: it is looked up each minute.
    const auto live = [&] { return dynamic_cast<TransitMissionRec*>(Computer().operations.FindMission(id)); };
    for (std::uint32_t t = 0; t < 6 * 3600 && live() && (live()->flags & MissionRec::kEnded) == 0; t += 60) {
        RunUntil(World().GameTime() + 60);
        // The mission may have been deleted during the minute just run, so it is tested again
        // before it is used.
        if (!live()) break;
        // Only a change of waypoint is stored, which lets the list be compared with the route: it
        // must hold three points, in order, with no repeat and no way back.
        if (const MissionUnitRec* rec = live()->FindUnitRec(kShip); rec && (waypoints.empty() || waypoints.back() != rec->zoneWaypoint))
            waypoints.push_back(rec->zoneWaypoint);
        for (std::size_t i = 0; i < route.size(); ++i)
            closest[i] = std::min<double>(closest[i], NavMath::RangeFromTo(FindUnit(kShip)->location, route[i]));
    }
    EXPECT_EQ(waypoints, (std::vector<std::uint16_t>{points[0], points[1], points[2]}));
    // Two miles leave room for the ship turning towards the next point before it reaches this one,
    // and for positions being read only once a minute.
    for (std::size_t i = 0; i < route.size(); ++i) EXPECT_LE(closest[i], 2.0 * kNm) << "point " << i;
    EXPECT_TRUE(!live() || (live()->flags & MissionRec::kEnded)) << "disbanded past the last point";
    // The ship must not be left without a mission: after the disbanding it stands in the side's
    // standing one.
    EXPECT_NE(Computer().operations.FindMission(OperationsManager::kNoMission)->FindUnitRec(kShip), nullptr);
}

TEST_F(ZonedMissionsScenarioTest, TheTransitArrivalRangeIsOneMileUpToCompressionSixtyAndTwoAbove)
{
    // Tests both sides of the limit: 60 still belongs to the one-mile range, 61 is the first value
    // with two.
    World().SetTimeCompression(60);
    EXPECT_EQ(TransitMissionRec::TransitArrivalRange(), kNm);
    World().SetTimeCompression(61);
    EXPECT_EQ(TransitMissionRec::TransitArrivalRange(), 2 * kNm);
}


// ---- Aircraft ---------------------------------------------------------------------------------------

class ZonedAirScenarioTest : public ZonedMissionsScenarioTest {
protected:
    static constexpr std::uint16_t kCarrierId = 50, kEntry = 3;
    void SetUp() override
    {
        // The surface fixture comes first; the aircraft records are then added to the annex it has
        // set up.
        ZonedMissionsScenarioTest::SetUp();
        annexdata::AddLogisticsFixtureRecords();
        annexdata::AddAirOperationsFixtureRecords();
        InstallAircraftAndWeaponModels();
        // The fighter's record is completed by calculation: a range for the plane with loadout 0,
        // one for each of its loadouts, and the performance table.
        AnnexPlane& p = *FindAnnexPlane(annexdata::id::kFighter);
        p.range_nm = ComputeRange(p, 0);
        for (auto& l : p.loadouts) l.range_nm = ComputeRange(p, l.id);
        ComputePerformanceTable(p);
        // The fixture's fighter radar gives no detection differential, so it would see nothing beyond
        // a few miles whatever its range: about 50 nm against a fighter-sized target.
        const_cast<AnnexSensor*>(FindAnnexSensor(annexdata::id::kFighterRadar))->activeDetectionDiff = -2000;
        // With the clock at 1000, the zeros that stand for "not yet" in the time variables of the
        // tests below cannot be mistaken for a real time.
        World().SetGameTime(1000);
    }
    void TearDown() override
    {
        // Here too the session goes while the P and W classes are still registered. The base
        // repeats the call, by then with no session left.
        SetCurrentSession(nullptr);
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        ZonedMissionsScenarioTest::TearDown();
    }
    /// A carrier of the computer side hove to at the sea point with two ready fighters.
    static constexpr std::uint16_t kRadarBomber = 70;
    /// The computer's AAW patrol "Barrier" 30-45 nm out, the carrier's fighters its members; its radar
    /// order replaced by `radar` when given. Null when it cannot be made.
    PatrolMissionRec* BarrierPatrol(Ship& cv, std::optional<std::uint32_t> radar = {})
    {
        Side& computer = Computer();
        std::vector<std::uint16_t> points;
        for (const LatLonPoint& p : {At(sea, 30 * kNm, 60 * kDeg), At(sea, 30 * kNm, 90 * kDeg), At(sea, 45 * kNm, 75 * kDeg)})
            points.push_back(computer.AddReferencePoint(p)->GetId());
        const std::uint16_t id = computer.operations.CreateZonedMission("Barrier", points, 1);
        auto* patrol = dynamic_cast<PatrolMissionRec*>(computer.operations.FindMission(id));
        if (patrol == nullptr) return nullptr;
        // Without a value the patrol keeps its own default order. With one, both radar bits are
        // cleared first, so exactly the given order stands.
        if (radar) patrol->flags = (patrol->flags & ~(MissionRec::kRadarPassive | MissionRec::kRadarActive)) | *radar;
        // The link is made on both sides: the carrier's entry names the mission, and the mission
        // gets a reference to the entry. The carrier must already hold entry kEntry, since the
        // result of Find is used unchecked.
        cv.aircraft.Find(kEntry)->missionId = id;
        return patrol->AddPlaneRef(kCarrierId, kEntry, 0) != nullptr ? patrol : nullptr;
    }
    /// The same patrol with its radar on, hostile to side 1.
    PatrolMissionRec* BarrierPatrolWithRadar()
    {
        // The stance is set before the patrol is made, so the fighters launched for it already
        // have side 1 as an opponent.
        Ship& cv = PlaceCarrier();
        Computer().SetPosture(1, 1);
        return BarrierPatrol(cv, MissionRec::kRadarActive);
    }
    /// A bomber of the other side circling at 3,000 m in the patrol's zone, 38 nm out.
    Plane& PlaceRadarBomber()
    {
        // The bomber is of the same class as the carrier's fighters and differs in its loadout.
        // Fighters() therefore returns it too, and the tests with a bomber must leave it out by
        // its id.
        auto& bomber =
            *static_cast<Plane*>(World().Units().Insert(std::make_unique<Plane>(annexdata::id::kFighter, kRadarBomber, annexdata::id::kStrike)));
        bomber.sideId = 1;
        bomber.SetFlags(0x7000);
        bomber.SetLocation(At(sea, 38 * kNm, 75 * kDeg));
        // Ordered and actual altitude agree, so it keeps its height from the first tick.
        bomber.SetOrderedAltitude(3000);
        bomber.SetAltitude(3000);
        bomber.SetSpeed(100, 3000, false);
        Network::CreateFor(bomber);
        return bomber;
    }
    Ship& PlaceCarrier()
    {
        auto* cv = static_cast<Ship*>(World().Units().Insert(std::make_unique<Ship>(kCarrierId, annexdata::id::kDeckCarrier)));
        cv->sideId = kComputerSide;
        cv->SetLocation(sea);
        cv->navigationFlags = 0xF0000FFF;
        cv->speed.SetRaw(0);
        cv->SetFlags(0x7000);
        Network::CreateFor(*cv);
        // The space is set and the free space worked out before the aircraft entry goes in.
        cv->aircraftSpace.SetRaw(40);
        cv->RecomputeFreeAircraftSpace();
        // Two aircraft in one entry, marked ready, so a mission can launch them without waiting
        // for preparation. The tests change missionId afterwards to hand the entry to their own
        // mission.
        auto e = std::make_unique<PlaneRec>(kEntry);
        e->hostId = kCarrierId;
        e->classId = annexdata::id::kFighter;
        e->loadoutId = annexdata::id::kAirToAir;
        e->count = 2;
        e->spaceEach = 2;
        e->status = PlaneRec::kReadyBits;
        e->missionId = 1;
        cv->aircraft.Insert(std::move(e));
        // The carrier stands in the side's standing mission, as a scenario's units do.
        Computer().operations.AssignUnit(kCarrierId, OperationsManager::kNoMission);
        return *cv;
    }
    // Collects the flying aircraft of the fighter class on either side, and leaves out those
    // removed but still in the list. The pointers are good only until the world runs on.
    std::vector<Plane*> Fighters()
    {
        std::vector<Plane*> out;
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (auto* p = dynamic_cast<Plane*>(u); p && p->databaseId == annexdata::id::kFighter && !p->IsRemoved()) out.push_back(p);
        return out;
    }
    // Sums over all fighter entries and not just kEntry, so an aircraft that comes home under
    // another entry still counts.
    std::uint32_t Aboard(Ship& cv)
    {
        std::uint32_t n = 0;
        for (const PlaneRec* e = cv.aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->classId == annexdata::id::kFighter) n += e->count;
        return n;
    }
};

TEST_F(ZonedAirScenarioTest, AGroundReconnaissanceFliesOneSortieAtATimeAndItsAircraftLands)
{
    Ship& cv = PlaceCarrier();
    Side& computer = Computer();
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {At(sea, 40 * kNm, 90 * kDeg), At(sea, 60 * kNm, 100 * kDeg)})
        points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Overland", points, 5);
    auto* ground = dynamic_cast<GroundReconRec*>(computer.operations.FindMission(id));
    ASSERT_NE(ground, nullptr);
    cv.aircraft.Find(kEntry)->missionId = id;
    ASSERT_NE(ground->AddPlaneRef(kCarrierId, kEntry, 0), nullptr);

    // The sortie: one aircraft out to the zone, round its points and home to land; the next goes only
    // once it is down.
    std::uint16_t firstId = 0;
    double farthest = 0;
    bool landed = false;
    // Stops at the landing, so a second sortie that starts afterwards does not disturb the checks.
    for (std::uint32_t t = 0; t < 4 * 3600 && !landed; t += 60) {
        RunUntil(World().GameTime() + 60);
        const std::vector<Plane*> up = Fighters();
        ASSERT_LE(up.size(), 1u) << "one aircraft at a time, at " << World().GameTime();
        if (firstId == 0 && !up.empty()) firstId = up.front()->GetId();
        if (firstId == 0) continue;
        // The aircraft counts as landed once its unit is gone from the world. Nothing hostile is
        // placed in this test that could be the cause instead.
        landed = FindUnit(firstId) == nullptr;
        if (!landed) {
            ASSERT_EQ(up.size(), 1u);
            EXPECT_EQ(up.front()->GetId(), firstId) << "the next waits for the landing";
            farthest = std::max<double>(farthest, NavMath::RangeFromTo(sea, up.front()->location));
        }
    }
    EXPECT_NE(firstId, 0) << "a sortie went up";
    // The nearer point lies 40 nm out; 30 nm shows that the aircraft really made for the zone,
    // whatever distance it turns at.
    EXPECT_GT(farthest, 30.0 * kNm) << "out to the zone";
    EXPECT_TRUE(landed) << "home and aboard";
}


TEST_F(ZonedAirScenarioTest, AGroundReconnaissanceSendsItsSortieToAFacilityInItsZoneOneAircraftAtATimeAndItLands)
{
    Ship& cv = PlaceCarrier();
    Side& computer = Computer();
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {At(sea, 40 * kNm, 90 * kDeg), At(sea, 60 * kNm, 100 * kDeg)})
        points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Overland", points, 5);
    auto* ground = dynamic_cast<GroundReconRec*>(computer.operations.FindMission(id));
    ASSERT_NE(ground, nullptr);
    cv.aircraft.Find(kEntry)->missionId = id;
    ASSERT_NE(ground->AddPlaneRef(kCarrierId, kEntry, 0), nullptr);
    // A bunker of the other side between the two points: known to the carrier's network at any range.
    constexpr std::uint16_t kBunkerId = 70;
    auto made = std::make_unique<Facility>(annexdata::id::kBunker);
    // The bunker's constructor takes no unit id, so the id is set by hand before the insertion;
    // the check on taskTarget relies on it.
    made->SetId(kBunkerId);
    made->sideId = 1;
    made->SetLocation(At(sea, 50 * kNm, 95 * kDeg));
    Facility& bunker = *static_cast<Facility*>(World().Units().Insert(std::move(made)));
    bunker.SetFlags(0x2000);

    std::uint16_t firstId = 0;
    bool sent = false, landed = false;
    double closest = 1e12;
    for (std::uint32_t t = 0; t < 4 * 3600 && !landed; t += 60) {
        RunUntil(World().GameTime() + 60);
        const std::vector<Plane*> up = Fighters();
        ASSERT_LE(up.size(), 1u) << "one aircraft at a time, at " << World().GameTime();
        if (firstId == 0 && !up.empty()) firstId = up.front()->GetId();
        if (firstId == 0) continue;
        // Its points flown in order, the mission disbands once its sortie is done: looked up each time.
        ground = dynamic_cast<GroundReconRec*>(computer.operations.FindMission(id));
        const MissionUnitRec* rec = ground ? ground->FindUnitRec(firstId) : nullptr;
        // Held once seen, because the task changes again on the way home and may be over before
        // the landing.
        sent = sent || (rec && rec->task == 5 && rec->taskTarget == kBunkerId);
        landed = FindUnit(firstId) == nullptr;
        if (!landed) {
            ASSERT_EQ(up.size(), 1u);
            EXPECT_EQ(up.front()->GetId(), firstId) << "the next waits for the landing";
            closest = std::min<double>(closest, NavMath::RangeFromTo(bunker.location, up.front()->location));
        }
    }
    EXPECT_NE(firstId, 0) << "a sortie went up";
    EXPECT_TRUE(sent) << "the sortie investigates the bunker";
    EXPECT_LT(closest, 5.0 * kNm) << "and flies over it";
    EXPECT_TRUE(landed) << "home and aboard";
}

TEST_F(ZonedAirScenarioTest, AnAawPatrolLaunchesTheFightersOfAnOutsideHostForItself)
{
    Ship& cv = PlaceCarrier();
    Side& computer = Computer();
    PatrolMissionRec* patrol = BarrierPatrol(cv);
    ASSERT_NE(patrol, nullptr);
    // The id is copied so that the loop does not need the patrol's pointer.
    const std::uint16_t id = patrol->GetId();

    std::set<std::uint16_t> flown;
    // Stops as soon as two different aircraft have been seen; half an hour is the limit for the
    // launch.
    for (std::uint32_t t = 0; t < 1800 && flown.size() < 2; t += 60) {
        RunUntil(World().GameTime() + 60);
        for (Plane* p : Fighters()) {
            flown.insert(p->GetId());
            EXPECT_EQ(computer.operations.MissionOf(p->GetId()), id) << "flying for the patrol";
        }
    }
    EXPECT_EQ(flown.size(), 2u) << "the coverage launch sends the whole entry";
    // The entry held two aircraft, so none may be left aboard.
    EXPECT_EQ(Aboard(cv), 0u);
}


TEST_F(ZonedAirScenarioTest, AnAawPatrolsAirGroupLeavesItsLaunchPointForItsZone)
{
    // The fighters' Idle speed is 0, as every aircraft's of the fixture. Once they are up, their air
    // group is stepped as the patrol's own member and flies at Cruise, away from its guide, and the
    // fighters' air stations take them after it.
    Ship& cv = PlaceCarrier();
    PatrolMissionRec* patrol = BarrierPatrol(cv);
    ASSERT_NE(patrol, nullptr);

    AirGroup* group = nullptr;
    double farthest = 0, fighterOut = 0;
    bool patrolling = false;
    // Goes on until the group is both patrolling and more than 20 nm out, or until half an hour is
    // over; the checks below then tell which of the two was missing.
    for (std::uint32_t t = 0; t < 1800 && !(patrolling && farthest > 20.0 * kNm); t += 60) {
        RunUntil(World().GameTime() + 60);
        if (!group)
            for (Unit* u = World().Units().First(); u && !group; u = IDListOf<Unit>::Next(u))
                group = dynamic_cast<AirGroup*>(u);
        if (!group) continue;
        farthest = std::max<double>(farthest, NavMath::RangeFromTo(sea, group->location));
        // Each fighter keeps its air station: within 10 nm of the group wherever the group flies.
        for (Plane* f : Fighters())
            if (f->groupId == group->GetId()) {
                EXPECT_LE(NavMath::RangeFromTo(group->location, f->location), 10 * kNm)
                    << "fighter " << f->GetId() << " left behind at " << World().GameTime();
                fighterOut = std::max<double>(fighterOut, NavMath::RangeFromTo(sea, f->location));
            }
        const MissionUnitRec* rec = patrol->units.Find(group->GetId());
        ASSERT_NE(rec, nullptr) << "the group flies for the patrol";
        patrolling = patrolling || rec->task == MissionUnitRec::kTaskAwaiting;
    }
    ASSERT_NE(group, nullptr) << "the fighters went up as one air group";
    EXPECT_NE(group->CurrentPropulsion(), nullptr);
    // The test for null comes again because EXPECT_NE does not stop the test, and the pointer is
    // used here.
    if (const Propulsion* p = group->CurrentPropulsion()) { EXPECT_NE(p->setting, throttle::kIdle) << "under way, not at Idle"; }
    EXPECT_TRUE(patrolling) << "past its join step";
    EXPECT_GT(farthest, 20.0 * kNm) << "out towards its zone, not circling the carrier";
    EXPECT_GT(fighterOut, 20.0 * kNm) << "the fighters go with it";
}

TEST_F(ZonedAirScenarioTest, ATransitsFightersFromAnOutsideHostPassItsPointsWaitForTheShipAndLandWhenItDisbands)
{
    // A destroyer on a sequential transit of three points; the fighters for it are on a carrier
    // outside the mission, which launches them whole as one air group. The group runs ahead, waits at
    // the end, and once the mission disbands its fighters go home and land.
    Ship& cv = PlaceCarrier();
    Side& computer = Computer();
    const std::vector<LatLonPoint> route = {At(sea, 15 * kNm, 90 * kDeg), At(sea, 30 * kNm, 120 * kDeg), At(sea, 30 * kNm, 180 * kDeg)};
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : route) points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Passage", points, 4);
    auto* transit = dynamic_cast<TransitMissionRec*>(computer.operations.FindMission(id));
    ASSERT_NE(transit, nullptr);
    auto own = AdoptSmart<PropertySet>(new PropertySet);
    own->SetParent(transit->parameters);
    own->SetInteger("Mission_PatrolWaypointSelection", ZonedMission::kSequential);
    transit->parameters = own;
    // The destroyer starts 5 nm on the far side of the carrier from the first point, so it trails
    // the group from the outset and the wait at the end is a real one.
    Ship& dd = AddShip(kShip, At(sea, 5 * kNm, 270 * kDeg));
    dd.sideId = kComputerSide;
    ASSERT_TRUE(computer.operations.AssignUnitToMission(kShip, id));
    transit->FindUnitRec(kShip)->task = MissionUnitRec::kTaskAwaiting;
    MissionRec::StepLater(kShip, 0);
    cv.aircraft.Find(kEntry)->missionId = id;
    ASSERT_NE(transit->AddPlaneRef(kCarrierId, kEntry, 0), nullptr);

    const auto live = [&] { return dynamic_cast<TransitMissionRec*>(computer.operations.FindMission(id)); };
    std::uint16_t groupId = 0;
    std::vector<std::uint16_t> groupWaypoints;
    std::set<std::uint16_t> flown;
    // A distance cannot be negative, so -1 means that none has been taken yet.
    double shipToGroup = -1, shipToGroupAtDisband = -1;
    bool home = false;
    for (std::uint32_t t = 0; t < 6 * 3600 && !home; t += 60) {
        RunUntil(World().GameTime() + 60);
        TransitMissionRec* m = live();
        // A mission marked as ended may remain in the list for a while, so both a missing one and
        // an ended one count as disbanded.
        const bool running = m && (m->flags & MissionRec::kEnded) == 0;
        // The id is kept and not the pointer, as the group may disappear when the fighters land.
        for (Unit* u = World().Units().First(); u && !groupId; u = IDListOf<Unit>::Next(u))
            if (dynamic_cast<AirGroup*>(u)) groupId = u->GetId();
        auto* group = dynamic_cast<AirGroup*>(FindUnit(groupId));
        if (running && group) {
            ASSERT_EQ(computer.operations.MissionOf(groupId), id) << "the air group flies for the transit";
            // A waypoint of 0 means that none has been given yet. It is skipped, so that the list
            // can be compared with the points directly.
            if (const MissionUnitRec* rec = m->FindUnitRec(groupId);
                rec && rec->zoneWaypoint != 0 && (groupWaypoints.empty() || groupWaypoints.back() != rec->zoneWaypoint))
                groupWaypoints.push_back(rec->zoneWaypoint);
            for (Plane* f : Fighters())
                if (f->groupId == groupId) {
                    EXPECT_LE(NavMath::RangeFromTo(group->location, f->location), 10 * kNm) << "fighter " << f->GetId() << " with its group";
                }
            // Updated only while the transit runs, so at the disbanding it still holds the value
            // of the last minute before it; the next line but two stores that once.
            shipToGroup = NavMath::RangeFromTo(dd.location, group->location);
        }
        for (Plane* f : Fighters()) flown.insert(f->GetId());
        if (!running && shipToGroupAtDisband < 0) shipToGroupAtDisband = shipToGroup;
        // An empty sky alone could also mean lost fighters, so both must be counted aboard again
        // as well.
        home = !running && Fighters().empty() && Aboard(cv) == 2;
    }
    EXPECT_EQ(flown.size(), 2u) << "the outside host launched the whole entry";
    EXPECT_NE(groupId, 0) << "as one air group";
    EXPECT_EQ(groupWaypoints, points) << "the group passed the points in turn";
    ASSERT_GE(shipToGroupAtDisband, 0) << "the transit disbanded";
    // The group at the end waits for the destroyer within 5 nm (a minute's steaming allowed).
    EXPECT_LE(shipToGroupAtDisband, 5.5 * kNm) << "disbanded only once the destroyer had come up";
    EXPECT_TRUE(home) << "the fighters flew home and landed aboard";
}

TEST_F(ZonedAirScenarioTest, AnAswPatrolsHelicopterLaysBuoyLinesAndWaitsHalfAnHourAtTheEndOfEach)
{
    Ship& cv = PlaceCarrier();
    Side& computer = Computer();
    // Differs from kEntry, since the carrier already has its fighters under 3.
    constexpr std::uint16_t kHelos = 4;
    auto e = std::make_unique<PlaneRec>(kHelos);
    e->hostId = kCarrierId;
    e->classId = annexdata::id::kHelicopter;
    e->loadoutId = annexdata::id::kAsw;
    e->count = 1;
    e->spaceEach = 2;
    e->status = PlaneRec::kReadyBits;
    e->missionId = 1;
    cv.aircraft.Insert(std::move(e));
    std::vector<std::uint16_t> points;
    for (const LatLonPoint& p : {At(sea, 20 * kNm, 180 * kDeg), At(sea, 20 * kNm, 150 * kDeg), At(sea, 30 * kNm, 165 * kDeg)})
        points.push_back(computer.AddReferencePoint(p)->GetId());
    const std::uint16_t id = computer.operations.CreateZonedMission("Screen", points, 3);
    auto* patrol = dynamic_cast<PatrolMissionRec*>(computer.operations.FindMission(id));
    ASSERT_NE(patrol, nullptr);
    cv.aircraft.Find(kHelos)->missionId = id;
    ASSERT_NE(patrol->AddPlaneRef(kCarrierId, kHelos, 0), nullptr);

    constexpr std::uint16_t kLaying = 15;
    // Lines are counted by id, so a line that lies in the water for many steps counts once.
    std::set<std::uint16_t> lines;
    std::vector<std::uint32_t> waits;
    std::uint32_t lineEnd = 0;
    for (std::uint32_t t = 0; t < 3 * 3600 && waits.size() < 2; t += 30) {
        RunUntil(World().GameTime() + 30);
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (dynamic_cast<SonobuoyLine*>(u)) lines.insert(u->GetId());
        const Unit* helo = nullptr;
        for (Unit* u = World().Units().First(); u && !helo; u = IDListOf<Unit>::Next(u))
            if (u->TypeLetter() == 'P') helo = u;
        const MissionUnitRec* rec = helo ? patrol->units.Find(helo->GetId()) : nullptr;
        if (!rec) continue;
        // A line has ended when the helicopter is still in its laying task but has no path left.
        // Only the first such reading is stored, as lineEnd must be 0.
        if (rec->task == kLaying && helo->path.Count() == 0 && lineEnd == 0) lineEnd = World().GameTime();
        // The wait ends with the change of task. Both ends are read every 30 s, so the measured
        // time can be off by up to 30 s either way: a wait of 1800 s may show as 1770 or 1830,
        // well within the limits below.
        if (rec->task != kLaying && lineEnd != 0) {
            waits.push_back(World().GameTime() - lineEnd);
            lineEnd = 0;
        }
    }
    EXPECT_GE(lines.size(), 2u) << "a line of buoys, then the next";
    // The loop looks for two waits, but one finished line is enough for the test to judge the
    // time.
    ASSERT_GE(waits.size(), 1u) << "the helicopter finished a line";
    for (const std::uint32_t w : waits) {
        EXPECT_GE(w, 1800u - 60u) << "half an hour at the end of the line";
        EXPECT_LE(w, 1800u + 90u);
    }
}

}  // namespace

TEST_F(ZonedAirScenarioTest, AComputerPatrolsFightersTakeTheMissionsRadarOrderThemselves)
{
    // The group passes no sensor order on for a computer side: each fighter's own mission record gives
    // it the order when it joins the group.
    struct Case {
        const char* name;
        std::uint32_t radarFlags;
        std::uint32_t state;
    };
    for (const Case& c : {Case{"radar active", MissionRec::kRadarActive, sensor::kActive},
                          Case{"radar passive (the patrol's default)", MissionRec::kRadarPassive, sensor::kOff}}) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh world. The framework has already called SetUp and will call
        // TearDown at the end, so this pair in between keeps the calls balanced, in the first case
        // too.
        TearDown();
        SetUp();
        Ship& cv = PlaceCarrier();
        PatrolMissionRec* patrol = BarrierPatrol(cv, c.radarFlags);
        ASSERT_NE(patrol, nullptr);
        std::vector<Plane*> up;
        for (std::uint32_t t = 0; t < 1800 && up.size() < 2; t += 60) {
            RunUntil(World().GameTime() + 60);
            // The list is built anew each minute, so it holds only fighters that are flying now
            // and already have a group.
            up.clear();
            for (Plane* f : Fighters())
                if (f->groupId != 0) up.push_back(f);
        }
        ASSERT_EQ(up.size(), 2u) << "both fighters up in their group";
        // One more minute, so that the fighters' own mission step after joining the group can give
        // the order.
        RunUntil(World().GameTime() + 60);
        for (Plane* f : up) {
            const MissionUnitRec* rec = patrol->units.Find(f->GetId());
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->groupId, f->groupId);
            EXPECT_EQ(rec->flags & MissionUnitRec::kEmissionsApplied, MissionUnitRec::kEmissionsApplied) << "fighter " << f->GetId();
            // Shows that the radar was found at all; without it, a fighter with no such sensor
            // would pass without its state being checked.
            bool radar = false;
            for (Sensor* s = f->sensors.First(); s; s = IDListOf<Sensor>::Next(s))
                if (s->annexId == annexdata::id::kFighterRadar) {
                    radar = true;
                    EXPECT_EQ(s->state.Get(), c.state) << "fighter " << f->GetId();
                }
            EXPECT_TRUE(radar);
        }
    }
}

TEST_F(ZonedAirScenarioTest, AnAawPatrolsFightersSeeABomberInTheirZoneByRadarAndFireAtIt)
{
    PatrolMissionRec* patrol = BarrierPatrolWithRadar();
    ASSERT_NE(patrol, nullptr);
    constexpr std::uint16_t kBomber = kRadarBomber;
    PlaceRadarBomber();

    double seenAt = 0;
    std::uint16_t groupId = 0;
    bool firing = false, fired = false;
    for (std::uint32_t t = 0; t < 1800 && !fired; t += 60) {
        RunUntil(World().GameTime() + 60);
        const Unit* b = FindUnit(kBomber);
        for (Plane* f : Fighters()) {
            // The bomber is of the fighter class as well and is in the list, so it is skipped
            // here.
            if (f->GetId() == kBomber) continue;
            Network* n = FindNetwork(f->networkId);
            // Keeps the distance at the first contact only, measured to the bomber's true
            // position. It is compared with 20 nm below, to tell a radar contact from a visual
            // one.
            if (seenAt == 0 && b && n && n->FindContact(kBomber)) seenAt = NavMath::RangeFromTo(f->location, b->location);
            if (groupId == 0) groupId = f->groupId;
            // A fighter starts with four of these weapons, so a count below four means that one
            // has gone.
            fired = fired || f->CountWeapons(4) < 4;
        }
        if (const MissionUnitRec* rec = groupId ? patrol->units.Find(groupId) : nullptr)
            firing = firing || rec->task == MissionUnitRec::kTaskFiring;
    }
    ASSERT_NE(groupId, 0) << "the fighters went up as one group";
    EXPECT_GT(seenAt, 20.0 * kNm) << "seen by radar, not by eye";
    EXPECT_TRUE(firing) << "the group takes the bomber on";
    EXPECT_TRUE(fired) << "a missile leaves its rail";
}

TEST_F(ZonedAirScenarioTest, AnAawPatrolsFightersShootDownABomberInTheirZoneGoHomeSpentAndThePatrolKeepsItCovered)
{
    // Called before the patrol and its fighters exist, so that they are built from the changed
    // record.
    annexdata::MakeAirToAirMissileLive();

    PatrolMissionRec* patrol = BarrierPatrolWithRadar();
    ASSERT_NE(patrol, nullptr);
    Ship& cv = *static_cast<Ship*>(FindUnit(kCarrierId));
    Side& computer = Computer();
    constexpr std::uint16_t kBomber = kRadarBomber;
    PlaceRadarBomber();

    // Every fighter of the carrier, aboard or up: none may be lost to its own side's missiles.
    const auto fleet = [&] {
        // Counts aircraft aboard by entry and those in the air by unit, without the bomber. A
        // fighter moves from one count to the other on launch and landing, and only a loss lowers
        // the sum, which is two at the start.
        std::uint32_t n = 0;
        for (const PlaneRec* e = cv.aircraft.First(); e; e = PlaneRecList::Next(e)) n += e->count;
        for (Plane* f : Fighters())
            if (f->GetId() != kBomber) ++n;
        return n;
    };
    const std::uint32_t fleetAtStart = fleet();

    std::uint16_t groupId = 0;
    // Fighters seen before the bomber falls go into firstUp; relief takes those that first appear
    // afterwards.
    std::set<std::uint16_t> firstUp, relief;
    bool firing = false, climbed = false;
    std::uint32_t killedAt = 0, patrollingAt = 0;
    // Steps of 15 s, shorter than in the other fighter tests, give a better chance of catching the
    // missiles in flight and the moment of the kill.
    for (std::uint32_t t = 0; t < 3600 && patrollingAt == 0; t += 15) {
        RunUntil(World().GameTime() + 15);
        for (Plane* f : Fighters())
            if (f->GetId() != kBomber) {
                if (killedAt == 0) firstUp.insert(f->GetId());
                else if (!firstUp.count(f->GetId())) relief.insert(f->GetId());
                if (groupId == 0) groupId = f->groupId;
            }
        // A missile above 2500 m shows that it climbs towards the bomber's 3,000 m.
        for (Unit* u = World().Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->TypeLetter() == 'W' && u->altitude.Get() > 2500) climbed = true;
        const MissionUnitRec* rec = groupId ? patrol->units.Find(groupId) : nullptr;
        if (rec && rec->task == MissionUnitRec::kTaskFiring) firing = true;
        const Unit* b = FindUnit(kBomber);
        // Stored once, at the first step in which the bomber is gone or marked as removed; it also
        // decides which set a new fighter goes into.
        if (killedAt == 0 && (!b || b->IsRemoved())) killedAt = World().GameTime();
        // The first group, its missiles spent, goes home; the patrol keeps its zone covered with others.
        if (killedAt != 0 && !relief.empty())
            for (const MissionUnitRec* r = patrol->units.First(); r; r = MissionUnitRecList::Next(r))
                if (r->UnitId() != groupId && !firstUp.count(r->UnitId()) && r->task == MissionUnitRec::kTaskAwaiting)
                    patrollingAt = World().GameTime();
    }
    ASSERT_NE(groupId, 0) << "the fighters went up as one group";
    EXPECT_TRUE(firing) << "the group takes the bomber on";
    EXPECT_TRUE(climbed) << "the missiles climb to the bomber's 3,000 m";
    EXPECT_NE(killedAt, 0u) << "the bomber is shot down";
    EXPECT_GE(computer.weaponTally[annexdata::id::kSam][weapon::fate::kHit], 1u);
    EXPECT_EQ(firstUp.size(), 2u);
    EXPECT_FALSE(relief.empty()) << "the patrol sends others up";
    EXPECT_NE(patrollingAt, 0u) << "and they patrol the zone";
    // Counted once no launch holds aircraft between the carrier and the air.
    const auto launching = [&] {
        for (const PlaneRec* e = cv.aircraft.First(); e; e = PlaneRecList::Next(e))
            if (e->launchPending != 0) return true;
        return false;
    };
    // Runs on only while a launch is pending, for ten minutes at most. An aircraft between deck
    // and air is in neither part of the fleet count and would look like a loss.
    for (std::uint32_t stop = World().GameTime() + 600; launching() && World().GameTime() < stop;) RunUntil(World().GameTime() + 15);
    ASSERT_FALSE(launching());
    EXPECT_EQ(fleet(), fleetAtStart) << "no fighter lost to its own side's missiles";
}

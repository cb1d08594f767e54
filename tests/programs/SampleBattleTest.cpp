// The sample battle as a new user plays it (tools/play's folder, the start screen, Sample, Blue): the clock
// run until Blue's sonar reports Red's boat, which it does inside the first game hour; the message log
// shows the report. In a folder of its own, made afresh and left behind only when it fails.
#include "programs/PlayThrough.h"

namespace {
using namespace playthrough;
using namespace std::chrono_literals;

const char* const kHeard = "BlueHearsTheBoatInsideTheFirstHour";

class SampleBattle : public PlayThrough {
protected:
    SampleBattle()
    {
        folder.dir = std::filesystem::current_path().string() + "/sample-battle/";
        firstLeg = lastLeg = kHeard;
        shots = "sample-battle/";
    }
    /// The folder tools/play gives a player: its configuration (staff boxes for contact reports), the
    /// twelve-hour sample beside the skirmish and the victory scenario, and the after-action log on.
    void WriteFolder() override
    {
        programdata::IniKeys keys;
        keys.extra = sample::PlayerIniKeys() + "LoadList=*.SCN,*.SAV\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::filesystem::create_directories(folder.Dir() + "options");
        ASSERT_TRUE(std::ofstream(folder.Dir() + "options/AALog.opt").good());
        std::string error;
        const std::string scenarios = folder.Dir() + "SCENARIO/";
        ASSERT_FALSE(sample::WriteSampleScenario(scenarios, sample::DefaultMapDataFolder(), error, sample::Options{"Sample", 12 * 3600})
                         .empty())
            << error;
        ASSERT_FALSE(sample::WriteSkirmishScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_FALSE(sample::WriteVictoryScenario(scenarios, sample::DefaultMapDataFolder(), error).empty()) << error;
        ASSERT_TRUE(sample::WriteSampleBattleSet(scenarios));
    }
};

TEST_F(SampleBattle, BlueHearsTheBoatInsideTheFirstHour)
{
    Start({"-F42"});
    ASSERT_FALSE(HasFatalFailure());
    driver->Screen(ScreenDriver::Has("Sample Battles"));
    OpenSample(false);
    ASSERT_FALSE(HasFatalFailure());
    Shot("01-game");
    // The clock at five minutes a second until a Blue unit's sonar reports a contact that is not a weapon
    // ("Grayling Large Sub-Surface  Class Identified" / "  Reported By: Seahawk" / "  At: 11:07:30" /
    // "  Sensors: Passive Sonar"); the staff alerts on the way answered. (At fifteen, a slowed machine read
    // the log an hour of game late, the report long scrolled out of the message log.)
    const std::regex report("\n([^\n]+)\n  Reported By: (Halyard|Bowline|Resolute|Seahawk)\n  At: ([^\n]*)\n  Sensors: [^\n]*Sonar");
    std::string heard, at;
    const auto hears = [&] {
        const std::string log = RunLog();
        for (auto it = std::sregex_iterator(log.begin(), log.end(), report); it != std::sregex_iterator(); ++it)
            if (const std::string line = (*it)[1]; line.find("torpedo") == std::string::npos && line.find("Gun") == std::string::npos) {
                heard = line;
                at = (*it)[3];
                return true;
            }
        return false;
    };
    ASSERT_TRUE(RunClockUntil(hears, 5, 60s)) << RunLog();
    // The report in the message log (or the staff alert it opened, which dropped the dial to one second),
    // made inside the sample's first hour (it starts at 11:00): the report's own time, as the clock may
    // have run on past the hour before a slow machine reads the screen.
    const std::string shown = ScreenDriver::Squeezed(heard);
    const std::string screen = driver->Screen([&](const std::string& t) { return t.find(shown) != std::string::npos; }, 20s);
    EXPECT_NE(screen.find(shown), std::string::npos) << screen;
    EXPECT_NE(screen.find("Sub-Surface"), std::string::npos) << heard;
    EXPECT_TRUE(std::regex_search(at, std::regex("^11:[0-5][0-9]:[0-5][0-9]"))) << heard << " at " << at;
    Shot("02-heard");
}

}  // namespace

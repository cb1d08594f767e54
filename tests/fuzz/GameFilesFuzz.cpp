// Scenario, saved-game and replay files. Byte 0 (modulo 6) picks the reader: a whole game file read
// into a new session (tile files from the fixture's folder); a scenario header; a sonar record; a replay
// recording opened and played a few frames forwards and back over the fixture scenario; one event of
// the damage, message and remote-unit classes, byte 1 its type code; a recording opened from a file by
// the session as the program does (its base found beside it, "Base.VCR" a recording to start from),
// stepped both ways, sought and played to its end. Bit 7 of byte 0 reads sonar records and events by an
// older file version.
#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/RepeatableRun.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "Arena/VcrFileSource.h"
#include "Event/CreateEvent.h"
#include "Event/EventTypes.h"
#include "common/DiagnosticHandlers.h"
#include "common/GameErrors.h"
#include "sensors/SonarData.h"
#include "Arena/GameSettings.h"
#include "editor/scenario/ScenarioCreator.h"
#include "support/MapTestData.h"
#include "support/ScenarioFixture.h"
#include "support/TestUnit.h"

namespace {

enum Reader : char { kGameFile, kHeader, kSonar, kVcr, kEvent, kSession, kReaders };

constexpr EventType kEventTypes[] = {
    EventType::StaffNote, EventType::UserSensorSet, EventType::RemoteUnitUpdate,
    EventType::DamageModelMessage, EventType::NotificationMessage, EventType::UnitDamaged,
    EventType::UnitDamageEffectOld, EventType::UnitDamageEffect, EventType::UnitAbort,
    EventType::SensorOut, EventType::PayloadOut, EventType::SpeedModifier, EventType::StaffMessage};

struct Fixture {
    std::string folder;
    std::string scenario;  // the fixture scenario's bytes
    std::string base;      // a recording of it, also in the folder as Base.VCR
    std::string saved;     // the same run with a save half-way (a second header inside)
};

std::string Recording(const Fixture& f, bool saveHalfWay);

/// The fixture scenario and its tile files, written once; reports dropped; a current session.
const Fixture& Prepare()
{
    static const Fixture fixture = [] {
        SetErrorHandler([](const std::string&) {});
        SetGameMessageListener([](const std::string&) {});
        testunit::RegisterTestUnits();
        Fixture f;
        f.folder = FuzzFolder() + "/scenario/";
        std::error_code ec;
        std::filesystem::create_directories(f.folder, ec);
        f.scenario = FuzzReadFile(WriteFixtureScenario(f.folder));
        worldfiles::WriteWorldFiles(f.folder, {{1, 80}});  // the creator's world files, for its scenario
        f.base = Recording(f, false);
        f.saved = Recording(f, true);
        std::ofstream(f.folder + "Base.VCR", std::ios::binary) << f.base;
        NewSession();
        return f;
    }();
    return fixture;
}

FormatVersion Version(std::uint8_t selector)
{
    return (selector & 0x80) ? FormatVersion(2, 1, 9, 0) : ScenarioHeader::GameFormatVersion();
}

/// A new current session with the fixture scenario loaded, as replays play over their base file.
Session& LoadedSession(const Fixture& f)
{
    NewSession();
    Session& s = *CurrentSession();
    ByteReader r(f.scenario);
    std::string error;
    ReadGameFile(s, r, f.folder, error);
    return s;
}

/// A recording of the fixture scenario played a minute at compression 15.
std::string Recording(const Fixture& f, bool saveHalfWay)
{
    SessionSettings settings;
    settings.autoRun = true;
    settings.autoRunOutputDir = f.folder;
    settings.replayRecording = true;
    SetSessionSettings(settings);
    SetRepeatableRun(true);
    std::string vcr;
    if (LoadScenarioFile(f.folder + "Fixture.SCN")) {
        Session* s = CurrentSession();
        s->arena->SetTimeCompression(15);
        std::uint32_t now = 1000;
        bool saved = !saveHalfWay;
        for (int i = 0; i < 400 && s->arena->GameTime() < 60; ++i, now += 1000) {
            s->Cycle(now);
            if (!saved && s->arena->GameTime() >= 30 && s->arena->GetPhase() == 0) saved = SaveCurrentGame(f.folder + "Half.SAV");
        }
        vcr = FuzzReadFile(s->replayPath);
        std::filesystem::remove(s->replayPath);
    }
    SetSessionSettings(SessionSettings{});
    SetRepeatableRun(false);
    NewSession();
    return vcr;
}

std::string Seed(Reader reader, const std::string& bytes) { return std::string(1, reader) + bytes; }

/// A recording header by hand: it names `base` and starts at `start`.
std::string Header(const std::string& base, std::uint32_t start)
{
    return VcrHeaderBytes("Fuzz", base, true, start);
}

void PlaySession(const Fixture& f, const std::string& bytes)
{
    const std::string path = f.folder + "Input.VCR";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    NewSession();
    Session& s = *CurrentSession();
    std::string error;
    if (s.OpenReplay(path, error)) {
        for (int i = 0; i < 6; ++i) s.StepReplay(true);
        for (int i = 0; i < 3; ++i) s.StepReplay(false);
        s.SeekTo(45);
        s.SeekTo(0);
        s.playbackMode = Session::PlaybackMode::Fast;
        for (int i = 0; i < 64 && s.playbackMode == Session::PlaybackMode::Fast; ++i) s.Cycle(1000);
    }
    NewSession();
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const Fixture& f = Prepare();
    const std::uint8_t selector = data[0];
    const std::string bytes(FuzzBytes(data + 1, size - 1));
    ByteReader r(bytes);
    std::string error;
    switch ((selector & 0x7F) % kReaders) {
    case kGameFile:
        NewSession();
        ReadGameFile(*CurrentSession(), r, f.folder, error);
        NewSession();
        break;
    case kHeader: {
        ScenarioHeader header;
        std::string notes;
        header.Read(r, error, notes);
        break;
    }
    case kSonar: {
        SonarData sonar;
        sonar.Read(r, Version(selector));
        break;
    }
    case kVcr: {
        VcrFileSource source;
        if (!source.Open(bytes, error)) break;
        Arena& world = *LoadedSession(f).arena;
        for (int i = 0; i < 6; ++i) source.ReadFrame(world, true);
        for (int i = 0; i < 3; ++i) source.ReadFrame(world, false);
        source.ReadFrame(world, true);
        NewSession();
        break;
    }
    case kSession: PlaySession(f, bytes); break;
    default: {
        if (bytes.empty()) return 0;
        const auto code = static_cast<std::uint8_t>(bytes[0]);
        bool known = false;
        for (const EventType t : kEventTypes) known = known || static_cast<std::uint8_t>(t) == code;
        if (!known) return 0;
        auto event = CreateEvent(code);
        if (!event) return 0;
        r.u8();
        event->Read(r, Version(selector));
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const Fixture& f = Prepare();
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"scenario", Seed(kGameFile, f.scenario)});
    seeds.push_back({"header", Seed(kHeader, f.scenario)});
    {
        NewSession();
        Session& s = *CurrentSession();
        ByteReader r(f.scenario);
        std::string error;
        if (ReadGameFile(s, r, f.folder, error)) {
            ByteWriter w;
            WriteGameFile(s, w, false);
            seeds.push_back({"saved-game", Seed(kGameFile, w.Data())});
        }
        NewSession();
    }
    {
        // A scenario of the creator, with generated weather.
        Game().mapDir = f.folder;
        Game().scratchFile = f.folder + "created.map";
        ScenarioCreatorChoice choice;
        choice.selection = {1, 2, 0, 2, 0};
        if (CreateScenario(choice)) {
            ByteWriter w;
            WriteGameFile(*CurrentSession(), w, true);
            seeds.push_back({"created-scenario", Seed(kGameFile, w.Data())});
        }
        ResetGameSettings();
        NewSession();
    }
    SonarData sonar;
    ByteWriter sonarBytes;
    sonar.Write(sonarBytes);
    seeds.push_back({"sonar", Seed(kSonar, sonarBytes.Data())});
    if (!f.base.empty()) {
        seeds.push_back({"recording", Seed(kVcr, f.base)});
        seeds.push_back({"session-recording", Seed(kSession, f.base)});
    }
    if (!f.saved.empty()) seeds.push_back({"session-recording-saved", Seed(kSession, f.saved)});
    // A recording that starts from Base.VCR at game time 30 (no frames of its own), and one naming itself.
    seeds.push_back({"session-nested", Seed(kSession, Header("Base.VCR", 30))});
    seeds.push_back({"session-cycle", Seed(kSession, Header("Input.VCR", 15))});
    for (const EventType t : kEventTypes) {
        if (t == EventType::UnitDamageEffectOld) continue;  // never written
        auto event = CreateEvent(static_cast<std::uint8_t>(t));
        if (!event) continue;
        ByteWriter w;
        event->Write(w);
        seeds.push_back({"event-" + std::to_string(static_cast<int>(t)), Seed(kEvent, w.Data())});
    }
    return seeds;
}

// The catalogue's readers: the first byte picks a battleset file, a catalogue stream, or a recording
// put in a scenario folder beside a scenario and a battleset (the folder is then catalogued). What
// reads is written again and must read back equal.
#include <filesystem>

#include "FuzzTarget.h"
#include "MPLR/Catalogue.h"
#include "support/MpCatalogueData.h"
#include "support/MpMessageFill.h"

// Feeds the bytes after the first to one of three readers. The first two take what they could read
// through a write and a second read and compare the results, while input that does not read ends
// quietly. The third puts the same bytes under three file names and catalogues the folder, with no
// check on the outcome. The seeds use the same numbers, 0 to 2, to pick their reader.
ORVANEL_FUZZ_TARGET(data, size)
{
    if (size == 0) return 0;
    const std::string bytes(FuzzBytes(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0: {
        BattlesetFile f;
        std::string error;
        if (!f.Read(bytes, error)) return 0;
        BattlesetFile back;
        FuzzCheck(back.Read(f.Write(), error) && back.Write() == f.Write(), "a battleset file read back equal");
        break;
    }
    case 1: {
        BattlesetInfoList list;
        ByteReader r(bytes);
        list.Read(r);
        if (!r.ok()) return 0;
        ByteWriter w;
        list.Write(w);
        BattlesetInfoList back;
        ByteReader again(w.Data());
        back.Read(again);
        FuzzCheck(again.ok() && back == list, "a catalogue read back equal");
        break;
    }
    default: {
        // The folder and its two fixed files are made once in a process; only the X files below
        // are written anew for each input. The recording seeds name A.SCN, B.VCR and X.VCR, so
        // they point at a scenario, at another recording and at themselves.
        static const std::string dir = [] {
            const std::string d = FuzzFolder() + "/scenarios/";
            std::filesystem::create_directories(d);
            mptest::WriteBytes(d + "A.SCN", mptest::ScenarioHeaderBytes("Alpha", "First.", true));
            mptest::WriteBytes(d + "B.VCR", mptest::RecordingHeaderBytes("A.SCN"));
            return d;
        }();
        mptest::WriteBytes(dir + "X.VCR", bytes);
        mptest::WriteBytes(dir + "X.DSD", bytes);
        mptest::WriteBytes(dir + "X.SCN", bytes);
        BuildCatalogue(dir, "*.SCN");
        break;
    }
    }
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    BattlesetFile f;
    f.name = "Set";
    f.description = "Two fights.";
    f.entries = {{"First", "A.SCN"}, {"", ""}, {"Second", "X.VCR"}};
    ByteWriter list;
    // The temporary message lives until the end of this statement, so its catalogue has to be
    // written within it. A message of another type would make the cast throw.
    dynamic_cast<MsgBattlesetList&>(*mptest::Filled(30)).catalogue.Write(list);
    const auto pick = [](char c, const std::string& bytes) { return std::string(1, c) + bytes; };
    return {{"battleset-file", pick(0, f.Write())},
            {"catalogue", pick(1, list.Data())},
            {"recording-of-scenario", pick(2, mptest::RecordingHeaderBytes("A.SCN"))},
            {"recording-of-recording", pick(2, mptest::RecordingHeaderBytes("B.VCR"))},
            {"recording-of-itself", pick(2, mptest::RecordingHeaderBytes("X.VCR"))},
            {"scenario", pick(2, mptest::ScenarioHeaderBytes("Untitled", "x", true))}};
}

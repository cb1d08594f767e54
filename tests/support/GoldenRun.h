#pragma once
// The golden run's world and digests, shared by its test and the world benchmark: the large world
// seeded, with routes asked for at its start and halfway, recorded, stepped at the fastest dial to 600
// game seconds; the SHA-256 of every change frame in turn (the recording) and of the saved game at the
// end. Header-only; link libgcrypt.
#include <gcrypt.h>

#include <cstdio>
#include <string>

#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/SessionSettings.h"
#include "support/LargeWorld.h"

namespace goldenrun {

inline constexpr std::uint32_t kSeed = 35035;
inline constexpr std::uint32_t kEnd_s = 600;

struct Digests {
    std::string save, recording;
};

/// What the run gave when the digests were taken: the sanitizer suite's world, the full one and the
/// doubled one. (The saved game's interface section carries the side window's made placement since.)
inline constexpr int kSmallUnits = 150, kFullUnits = 1000, kDoubleUnits = 2000;
inline bool HasDigests(int units) { return units == kSmallUnits || units == kFullUnits || units == kDoubleUnits; }
inline const Digests& Expected(int units)
{
    static const Digests small{"1324703f2b271c93c1645269fc448edcc46ab1ca2a21f13f64d8da196edfe876",
                               "c09f5f6036dd2a9e6c7d612895f368ddd09091896fc3ac1a7598100b6c06507b"};
    static const Digests full{"135873d59d876e762776662dc0a5b72aef495d29a5476676c6434dafbc2eb457",
                              "98ca4821d86c07ad01b50c430f08b315048a628fcebac29516e47555cb17884e"};
    static const Digests doubled{"d049104ee71b6b1d4bd975951b73bff6f2ee270424f63b4bec19713312665bcf",
                                 "2071bbe947a4bf9fb481ad731d5175c1787371a76debf9f5199cfb80390df7dd"};
    return units == kDoubleUnits ? doubled : units == kFullUnits ? full : small;
}

class Sha256 {
public:
    Sha256() { gcry_md_open(&m_h, GCRY_MD_SHA256, 0); }
    ~Sha256() { gcry_md_close(m_h); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const std::string& bytes) { gcry_md_write(m_h, bytes.data(), bytes.size()); }
    std::string Hex()
    {
        const unsigned char* d = gcry_md_read(m_h, GCRY_MD_SHA256);
        std::string out;
        char two[3];
        for (int i = 0; i < 32; ++i) {
            std::snprintf(two, sizeof two, "%02x", d[i]);
            out += two;
        }
        return out;
    }

private:
    gcry_md_hd_t m_h = nullptr;
};

/// Session settings of the run (set them before the session is built); its recording is written into
/// `folder` (the run's own, never the folder it runs in).
inline SessionSettings Settings(const std::string& folder)
{
    SessionSettings s;
    s.randomSeed = kSeed;
    s.replayRecording = true;
    s.scenarioDir = folder;
    return s;
}

/// Fills the current session's world (map written into `folder`); false when the map failed.
inline bool Build(Session& session, const std::string& folder, int units)
{
    session.fileVersion = ScenarioHeader::GameFormatVersion();
    session.header.SetName("Golden");
    if (!largeworld::LoadMap(session, folder)) return false;
    largeworld::Populate(*session.arena, units, 35);
    // Routes round the islands keep the planner busy over many ticks, so the run holds its pacing.
    largeworld::AskForRoutes(*session.arena, 0, 8);
    largeworld::AskForRoutes(*session.arena, kEnd_s / 2, 8);
    session.arena->SetTimeCompression(1800);
    return true;
}

/// The saved game's digest.
inline std::string SaveDigest(Session& session)
{
    ByteWriter w;
    if (!WriteGameFile(session, w, false)) return "save failed";
    Sha256 h;
    h.Add(w.Data());
    return h.Hex();
}

}  // namespace goldenrun

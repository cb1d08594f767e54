#pragma once
// The golden run's world and digests, shared by its test and the world benchmark: the large world
// seeded, recorded, stepped at the fastest dial to 600 game seconds; the SHA-256 of every change frame
// in turn (the recording) and of the saved game at the end. Header-only; link libgcrypt.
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

/// What the run gave when the digests were taken: the sanitizer suite's world and the full one. (The
/// saved game's interface section carries the side window's made placement since.)
inline constexpr int kSmallUnits = 150, kFullUnits = 1000;
inline const Digests& Expected(int units)
{
    static const Digests small{"af085bf0cfc919aab4400c311c6b7aa34bdb6d7f581b930984d84df507b0371c",
                               "5867520c515f63eef610a34311addce8214705890d9e5ba33d3c0123943e21ba"};
    static const Digests full{"6fd53531861f60c5846cdf581ec9f36da0de32280a375714a46812ddb136d7fb",
                              "9add4b98666fef781f7de8e6555e724480aa5aa0c3ad97e7ebb56bf8c294c99e"};
    return units == kFullUnits ? full : small;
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

/// Session settings of the run (set them before the session is built).
inline SessionSettings Settings()
{
    SessionSettings s;
    s.randomSeed = kSeed;
    s.replayRecording = true;
    return s;
}

/// Fills the current session's world (map written into `folder`); false when the map failed.
inline bool Build(Session& session, const std::string& folder, int units)
{
    session.fileVersion = ScenarioHeader::GameFormatVersion();
    session.header.SetName("Golden");
    if (!largeworld::LoadMap(session, folder)) return false;
    largeworld::Populate(*session.arena, units, 35);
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

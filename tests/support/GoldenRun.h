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

/// What the run gave when the digests were taken: the sanitizer suite's world and the full one.
inline constexpr int kSmallUnits = 150, kFullUnits = 1000;
inline const Digests& Expected(int units)
{
    static const Digests small{"28f07e42dc4b8228738b196816b5298af336b7e5f4aaab2699fea53e23bfc5b0",
                               "3e59b756323f7da868f678d46ee7d1f309acb90b4167f2c28733cde934e3ec1e"};
    static const Digests full{"929008497102d7806534addcdc246e1b9a8cb0f942881f1e8d596883acb5d676",
                              "9df12689213872eeae991812b67e78c2f5a5a58768ad3a2e6dbdb34ba46a5176"};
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

#pragma once
// Files of a server's scenario folder as the catalogue reads them: scenario and saved-game headers,
// recording headers naming their base file, battleset files.
#include <fstream>
#include <string>

#include "Arena/ReplayRecorder.h"
#include "Arena/ScenarioHeader.h"
#include "MPLR/Catalogue.h"
#include "common/ByteWriter.h"

namespace mptest {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A file holding a scenario header (scenario flag set) or a saved game's (clear), then some bytes.
inline std::string ScenarioHeaderBytes(const std::string& name, const std::string& description, bool scenario)
{
    ScenarioHeader h;
    h.SetName(name);
    h.SetDescription(description);
    h.SetScenarioFlag(scenario ? 1 : 0);
    ByteWriter w;
    h.Write(w);
    w.bytes("rest of the game");
    return w.Data();
}

/// A recording's first header made from `base`, in the given format version.
inline std::string RecordingHeaderBytes(const std::string& base, FormatVersion version = ReplayFormatVersion())
{
    ByteWriter w;
    version.Write(w);
    w.str16("Session");
    w.u16(static_cast<std::uint16_t>(base.size()));
    w.bytes(base);
    ScenarioHeader::GameFormatVersion().Write(w);
    w.bytes("frames");
    return w.Data();
}

}  // namespace mptest

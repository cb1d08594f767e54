#pragma once
// One player as the server and every client see it, and one session as the lobby sees it.
#include <cstdint>
#include <string>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"

class ClientData {
public:
    enum Status : std::uint32_t {
        kController = 0x01,  ///< controls its session: "(C)"
        kServer = 0x02,      ///< the server's own entry
        kChangedSession = 0x04,
        kUmpire = 0x08,      ///< "(U)"
        kNew = 0x10,         ///< set when created; left out of the time-compression minimum
        kSkipChecks = 0x20,  ///< never holds a session back
    };

    std::string name;
    std::uint16_t sideId = 0;
    std::uint16_t requestedCompression = 0;
    std::uint16_t alertCategories = 0;
    std::uint16_t optionFlags = 0;
    FormatVersion programVersion;
    /// Not sent: the last simulation update this player acknowledged.
    std::uint32_t lastAck = 0;
    std::uint32_t sessionId = 0;
    std::uint32_t status = kNew;

    /// name, u16 side, u16 requested compression, u16 alert categories, u16 options, u32 status,
    /// u32 session id, the program version (four u16).
    void Write(ByteWriter& w) const;
    /// A name over 31 bytes or holding '|' fails the reader.
    void Read(ByteReader& r);
    /// Every sent member of `o` (not lastAck).
    void CopyFrom(const ClientData& o);
    bool SameAs(const ClientData& o) const;
};

/// A session as the lobby sees it: u16 id, name, u16 state (1 created, 2/3 scenario chosen, 4 running,
/// 5 removed).
struct SessionInfo {
    static constexpr std::uint16_t kRemoved = 5;
    std::uint16_t id = 0;
    std::string name;
    std::uint16_t state = 1;
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);
    bool operator==(const SessionInfo&) const = default;
};

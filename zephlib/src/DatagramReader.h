#pragma once
// Reading one waiting datagram whole, whatever its length.
#include <cstdint>
#include <vector>

namespace plat {
class Socket;
}

struct DatagramRead {
    enum class Status : std::uint8_t { Got = 0, Nothing = 1, PeekFailed = 2, ReadFailed = 3 };
    Status status = Status::Nothing;
    int error = 0;               ///< errno of a failure
    std::uint32_t from_be = 0;   ///< sender's address
    std::vector<char> bytes;     ///< the datagram (may be empty)
};

/// Peeks at the waiting datagram for its length, then reads it whole.
DatagramRead ReadDatagram(plat::Socket& socket);

/*
 * Reads one datagram in two steps, a peek for the length and a read into a buffer of that size,
 * and reports the outcome in a DatagramRead whose status stays Nothing when the socket would
 * block.
 */
#include "DatagramReader.h"

#include "platform/Socket.h"

DatagramRead ReadDatagram(plat::Socket& socket)
{
    DatagramRead r;
    char small[512];
    std::uint32_t from = 0;
    // A peek reports the whole length, so a long datagram is read whole the first time.
    plat::SocketIo io = socket.ReceiveFrom(small, sizeof small, from, true);
    if (io.Failed()) {
        if (io.WouldBlock()) return r;
        r.status = DatagramRead::Status::PeekFailed;
        r.error = io.error;
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(io.bytes));
    // An empty datagram still has to be read, or the next peek would find it again.
    char* into = r.bytes.empty() ? small : r.bytes.data();
    io = socket.ReceiveFrom(into, r.bytes.empty() ? sizeof small : r.bytes.size(), from);
    if (io.Failed()) {
        r.bytes.clear();
        if (io.WouldBlock()) return r;
        r.status = DatagramRead::Status::ReadFailed;
        r.error = io.error;
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(io.bytes));
    r.from_be = from;
    r.status = DatagramRead::Status::Got;
    return r;
}

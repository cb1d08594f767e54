#pragma once
// One TCP connection with its own receive thread. The thread reads frames until the peer closes, the
// stream breaks or the connection is ended, then removes the connection from the tables, tells the
// subscriber once, and drops its own reference. On the server's end, groups are the server's business:
// a client's group announcements are ignored and its data for a group it is not in is dropped.
// The server's end queues what it sends and writes it on a thread of its own, so a peer that stops
// reading holds up only itself; a client has one peer and writes directly.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Socket.h"
#include "platform/SocketSignal.h"
#include "zephlib/TCPexception.h"

class NetworkFrame;
struct NetworkTables;

class NetworkConnection : public std::enable_shared_from_this<NetworkConnection> {
public:
    using Ptr = std::shared_ptr<NetworkConnection>;

    /// Longest wait for the rest of a frame once its first byte arrived.
    static constexpr int kRestOfFrame_ms = 10000;
    /// Longest time a peer may accept no bytes before a send gives up and ends the connection.
    static int s_sendStall_ms;
    /// Most frames and bytes the server's end holds for a peer that does not take them; past either,
    /// the connection ends.
    static std::size_t s_maxQueuedOutFrames;
    static std::size_t s_maxQueuedOutBytes;
    /// Longest name a client may announce; a longer announcement ends its connection.
    static constexpr std::size_t kMaxAnnouncedName = 255;
    /// Room for the number a server appends to make an announced name unique.
    static constexpr std::size_t kMaxNameSuffix = 20;

    /// Serves an accepted socket (unnamed until the peer announces itself). Null when no thread starts.
    static Ptr Accept(plat::Socket socket, NetworkTables& tables);
    /// Longest wait for a server to take a connection.
    static int s_connect_ms;
    /// Most group queues a client's end makes for groups the server addresses.
    static constexpr std::size_t kMaxClientGroups = 64;
    /// Connects to a dotted IPv4 address and decimal port within s_connect_ms; raises TCPexception on
    /// failure.
    static Ptr Connect(const std::string& host, const std::string& port, NetworkTables& tables);

    ~NetworkConnection();
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    /// Writes the frame (the server's end: queues it) and releases one reference. A failure, or a queue
    /// past its bounds, ends the connection and raises TCPexception "Socket error in Send operation".
    void Send(NetworkFrame* frame);
    /// Waits up to `timeout_ms` until everything queued is written; false when frames are left.
    bool Flush(int timeout_ms);
    /// Asks the receive thread to end the connection.
    void End();
    /// Joins the group locally and tells the peer (kind 2). Raises TCPexception when the send fails.
    void JoinGroup(const std::string& group);
    void LeaveGroup(const std::string& group);
    /// Takes `name` (telling the subscriber of a rename) and announces it to the peer (kind 1).
    void TakeName(const std::string& name);

    std::string GetName() const;
    bool HasEnded() const { return m_ended.load(); }
    /// Why the connection was ended on this side (a frame or name it refused, a bound passed); empty
    /// when the peer closed it or nothing went wrong.
    std::string EndReason() const;

    /// Receive threads of the process that have not finished yet.
    static int RunningThreads();

private:
    NetworkConnection(plat::Socket socket, NetworkTables& tables, bool accepted);
    bool StartThread();
    static std::uint32_t ReceiveThread(void* arg);
    static std::uint32_t WriterThread(void* arg);
    void WriteQueued();
    void StopWriter();
    void Run();
    /// False when the connection must end (it queued more than its bound).
    bool HandleData(NetworkFrame* frame);
    /// False when the frame breaks the rules and the connection must end.
    bool HandleControl(NetworkFrame* frame);
    void HandleName(const std::string& requested);
    /// A strict server's end: the first name, free and admitted, is the connection's for its life;
    /// false when the connection must end.
    bool HandleStrictName(const std::string& requested);
    void CleanUp();
    void SetName(const std::string& name);
    /// Logs why the connection ends and keeps the first reason.
    void NoteEnd(const std::string& why);

    plat::Socket m_socket;
    plat::SocketSignal m_close;
    NetworkTables& m_tables;
    const bool m_accepted;  // the server's end of the connection
    std::mutex m_sendLock;  // one frame on the wire at a time
    std::mutex m_outLock;   // the out queue and the writer's state
    std::condition_variable m_outChanged;
    std::deque<NetworkFrame*> m_out;
    std::size_t m_outBytes = 0;
    bool m_outStopped = false;  // no more frames are taken
    bool m_writing = false;     // the writer holds a frame off the queue
    bool m_writerDone = true;   // no writer runs
    mutable std::mutex m_nameLock;
    std::string m_name;
    std::string m_endReason;  // under m_nameLock
    std::atomic<bool> m_ended{false};
    const std::uint64_t m_serial;  // counts this connection's queued intake in the store
    std::uint64_t m_strayFrames = 0;  // receive thread only
};

/// Runs `step` on `connection`: false when there is no connection or the step raises TCPexception.
template <class Step>
bool TryOn(const NetworkConnection::Ptr& connection, Step&& step)
{
    if (!connection) return false;
    try {
        step(*connection);
    } catch (const TCPexception&) {
        return false;
    }
    return true;
}

/// Whether a receiver would take a data frame of `count` bytes at `bytes`, addressed to `group`;
/// frames it would refuse are not sent at all.
bool FrameSendable(std::uint32_t count, const void* bytes, const std::string& group);

#include "NetworkConnection.h"

#include <netinet/in.h>

#include <algorithm>
#include <chrono>

#include "NetworkTables.h"
#include "platform/NetAddress.h"
#include "platform/Thread.h"
#include "zephlib/Logger.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"

int NetworkConnection::s_sendStall_ms = 10000;
int NetworkConnection::s_connect_ms = 10000;
std::size_t NetworkConnection::s_maxQueuedOutFrames = 4096;
std::size_t NetworkConnection::s_maxQueuedOutBytes = std::size_t{64} << 20;

namespace {
std::atomic<int> g_runningThreads{0};
std::atomic<std::uint64_t> g_nextSerial{1};

// Names come from peers: shown in the log without control bytes and cut to a readable length.
std::string Printable(const std::string& name)
{
    std::string out;
    for (char c : name.substr(0, 64)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return name.size() > 64 ? out + "..." : out;
}
}  // namespace

int NetworkConnection::RunningThreads() { return g_runningThreads.load(); }

NetworkConnection::NetworkConnection(plat::Socket socket, NetworkTables& tables, bool accepted)
    : m_socket(std::move(socket)), m_tables(tables), m_accepted(accepted), m_serial(g_nextSerial++)
{
}

NetworkConnection::~NetworkConnection()
{
    for (NetworkFrame* f : m_out) f->Release();
}

NetworkConnection::Ptr NetworkConnection::Accept(plat::Socket socket, NetworkTables& tables)
{
    socket.SetNoDelay(true);
    Ptr c(new NetworkConnection(std::move(socket), tables, true));
    if (!c->m_close.IsValid() || !c->StartThread()) return nullptr;
    return c;
}

NetworkConnection::Ptr NetworkConnection::Connect(const std::string& host, const std::string& port, NetworkTables& tables)
{
    const auto address = plat::ParseIPv4(host);
    const auto portNumber = plat::ParsePort(port);
    plat::Socket s = plat::Socket::CreateStream();
    if (!s.IsValid()) throw TCPexception("Could not create Socket");
    if (!address || !portNumber || !s.Connect(*address, *portNumber, s_connect_ms))
        throw TCPexception("Could not establish connection to address");
    s.SetNonBlocking(true);
    s.SetNoDelay(true);
    Ptr c(new NetworkConnection(std::move(s), tables, false));
    if (!c->m_close.IsValid() || !c->StartThread()) throw TCPexception("Could not establish connection to address");
    return c;
}

bool NetworkConnection::StartThread()
{
    m_tables.connections.Track(shared_from_this());
    // The writer runs before the first frame is read: an answer to it is queued, never refused.
    if (m_accepted) {
        {
            std::lock_guard<std::mutex> g(m_outLock);
            m_writerDone = false;
        }
        auto* writer = new Ptr(shared_from_this());
        ++g_runningThreads;
        plat::Thread w = plat::Thread::Start(&NetworkConnection::WriterThread, writer);
        if (!w.Running()) {
            --g_runningThreads;
            delete writer;
            {
                std::lock_guard<std::mutex> g(m_outLock);
                m_writerDone = true;
            }
            m_tables.connections.Untrack(this);
            return false;
        }
        w.Detach();  // the thread owns its reference and ends with the connection
    }
    auto* self = new Ptr(shared_from_this());
    ++g_runningThreads;
    plat::Thread t = plat::Thread::Start(&NetworkConnection::ReceiveThread, self);
    if (!t.Running()) {
        --g_runningThreads;
        delete self;
        StopWriter();
        m_tables.connections.Untrack(this);
        return false;
    }
    t.Detach();  // the thread owns its reference and ends itself
    return true;
}

std::uint32_t NetworkConnection::WriterThread(void* arg)
{
    {
        std::unique_ptr<Ptr> self(static_cast<Ptr*>(arg));
        (*self)->WriteQueued();
    }
    --g_runningThreads;
    return 0;
}

void NetworkConnection::WriteQueued()
{
    for (;;) {
        NetworkFrame* frame = nullptr;
        {
            std::unique_lock<std::mutex> g(m_outLock);
            m_writing = false;
            m_outChanged.notify_all();
            m_outChanged.wait(g, [&] { return m_outStopped || !m_out.empty(); });
            if (m_outStopped) break;
            frame = m_out.front();
            m_out.pop_front();
            std::size_t length = 0;
            frame->Encode(length);
            m_outBytes -= length;
            m_writing = true;
        }
        try {
            NetworkFrame::Write(m_socket, &m_close, s_sendStall_ms, frame);
        } catch (const TCPexception&) {
            // Write set the close signal: the receive thread ends the connection.
            *Logger::GetInstance("") << "Network: connection '" << Printable(GetName())
                                     << "' ended: its peer took nothing for " << s_sendStall_ms << " ms\n";
            StopWriter();
        }
    }
    std::deque<NetworkFrame*> left;
    {
        std::lock_guard<std::mutex> g(m_outLock);
        left.swap(m_out);
        m_outBytes = 0;
        m_writing = false;
        m_writerDone = true;
    }
    m_outChanged.notify_all();
    for (NetworkFrame* f : left) f->Release();
}

void NetworkConnection::StopWriter()
{
    {
        std::lock_guard<std::mutex> g(m_outLock);
        m_outStopped = true;
    }
    m_outChanged.notify_all();
}

bool NetworkConnection::Flush(int timeout_ms)
{
    std::unique_lock<std::mutex> g(m_outLock);
    return m_outChanged.wait_for(g, std::chrono::milliseconds(timeout_ms),
                                 [&] { return m_writerDone || (m_out.empty() && !m_writing); });
}

std::uint32_t NetworkConnection::ReceiveThread(void* arg)
{
    {
        std::unique_ptr<Ptr> self(static_cast<Ptr*>(arg));
        try {
            (*self)->Run();
        } catch (const std::exception& e) {
            // Out of memory for a frame, or a subscriber that threw: this connection ends, not the process.
            (*self)->NoteEnd(e.what());
        }
        (*self)->CleanUp();
    }
    --g_runningThreads;
    return 0;
}

void NetworkConnection::Run()
{
    const auto read = static_cast<std::uint32_t>(plat::SocketInterest::Read);
    const NetworkAdmission& rules = m_tables.admission;
    const bool strict = m_accepted && rules.strictNames;
    // An accepted connection has so long to name itself, its name frame included.
    const bool timed = m_accepted && rules.nameTimeout_ms > 0;
    const auto nameDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(rules.nameTimeout_ms);
    const auto unnamedFor = [&]() -> int {
        if (!timed || !GetName().empty()) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nameDeadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    };
    for (;;) {
        const int nameLeft_ms = unnamedFor();
        if (nameLeft_ms == 0) {
            NoteEnd("it gave no name within " + std::to_string(rules.nameTimeout_ms) + " ms");
            return;
        }
        const plat::SocketWaitResult w = m_socket.Wait(read, &m_close, nameLeft_ms);
        if (w == plat::SocketWaitResult::TimedOut) continue;
        if (w != plat::SocketWaitResult::Ready) return;
        // Everything that is waiting is read before a close of the peer is acted on; a local close
        // is looked for now and then, so a flood of frames cannot keep it out.
        for (unsigned frames = 0;; ++frames) {
            if (frames % 32 == 31 && m_close.IsSet()) return;
            NetworkFrame* frame = nullptr;
            std::string why;
            // Until it has a name, a strict server's connection may send its name and nothing else.
            NetworkFrame::Expect expect;
            int rest_ms = kRestOfFrame_ms;
            if (GetName().empty()) {
                if (strict) {
                    expect.nameOnly = true;
                    expect.maxPayload = static_cast<std::uint32_t>(kMaxAnnouncedName);
                }
                if (const int left = unnamedFor(); left >= 0) rest_ms = std::min(rest_ms, std::max(left, 1));
            }
            const NetworkFrame::ReadStatus st = NetworkFrame::Read(m_socket, &m_close, rest_ms, frame, why, expect);
            if (st == NetworkFrame::ReadStatus::NoData) break;
            if (st == NetworkFrame::ReadStatus::Frame) {
                if (!frame->IsControl()) {
                    if (!HandleData(frame)) return;
                } else if (!HandleControl(frame)) {
                    return;
                }
                continue;
            }
            if (st != NetworkFrame::ReadStatus::Closed && st != NetworkFrame::ReadStatus::Stopped)
                NoteEnd(why);
            return;
        }
    }
}

bool NetworkConnection::HandleData(NetworkFrame* frame)
{
    const std::string group = frame->GetGroupName();
    const std::string name = GetName();
    // A client speaks to a group only as one of its members; the server decides who they are.
    if (m_accepted && group != "default" && !m_tables.groups.IsMember(group, name)) {
        // A flood of such frames gets a line now and then, not one each.
        if (m_strayFrames++ % 1000 == 0)
            *Logger::GetInstance("") << "Network: connection '" << Printable(name) << "' sent data to group '"
                                     << Printable(group) << "' it is not in; dropped (" << m_strayFrames
                                     << " so far)\n";
        frame->Release();
        return true;
    }
    std::unique_ptr<char[]> payload = frame->TakePayload();
    const std::uint32_t length = frame->GetPayloadLength();
    frame->Release();
    ReceiveStore::PutResult put = m_tables.store.Put(length, payload, group, name, m_serial);
    // A client keeps what its server sends to any group: a session's first messages may come before
    // the program has looked at that group. The number of such queues is bounded like their contents.
    if (put == ReceiveStore::PutResult::NoQueue && !m_accepted) {
        if (m_tables.store.QueueCount() >= kMaxClientGroups) {
            NoteEnd("data for more groups than the program keeps");
            return false;
        }
        m_tables.store.CreateQueue(group);
        put = m_tables.store.Put(length, payload, group, name, m_serial);
    }
    if (put == ReceiveStore::PutResult::OverLimit) {
        NoteEnd("more received than the program takes in");
        return false;
    }
    m_tables.groups.OnMessage();
    return true;
}

bool NetworkConnection::HandleControl(NetworkFrame* frame)
{
    const std::uint32_t kind = frame->GetKind();
    const std::string text = frame->PayloadAsText();
    frame->Release();
    if (kind == NetworkFrame::kName) {
        if (m_accepted && m_tables.admission.strictNames) return HandleStrictName(text);
        if (text.empty()) {
            *Logger::GetInstance("") << "Network: an empty name announcement was ignored\n";
            return true;
        }
        // Names come from the peer: a server takes what a client may announce, a client also the
        // number the server may have appended.
        const std::size_t limit = m_accepted ? kMaxAnnouncedName : kMaxAnnouncedName + kMaxNameSuffix;
        if (text.size() > limit) {
            NoteEnd("a name of " + std::to_string(text.size()) + " bytes was announced");
            return false;
        }
        HandleName(text);
        return true;
    }
    if (kind != NetworkFrame::kJoinedGroup && kind != NetworkFrame::kLeftGroup) return true;
    const std::string name = GetName();
    if (m_accepted) {
        *Logger::GetInstance("") << "Network: connection '" << Printable(name) << "' announced a group "
                                 << (kind == NetworkFrame::kJoinedGroup ? "join" : "leave") << "; ignored\n";
        return true;
    }
    if (name.empty()) return true;
    // No data frame can address a longer group, so such a group would only take up room.
    if (text.size() > NetworkFrame::kMaxGroupNameLength) {
        *Logger::GetInstance("") << "Network: connection '" << Printable(name) << "' named a group of " << text.size()
                                 << " bytes; ignored\n";
        return true;
    }
    if (kind == NetworkFrame::kJoinedGroup) {
        m_tables.groups.AddMember(text, name);
    } else {
        m_tables.groups.RemoveMember(text, name);
        // What is left of a session the client has left is never read.
        if (text != "default") m_tables.store.RemoveQueue(text);
    }
    return true;
}

void NetworkConnection::HandleName(const std::string& requested)
{
    const std::string old = GetName();
    // Made unique and entered under one lock, so two announcements of one name cannot both win.
    const std::string given = m_tables.connections.Claim(requested, shared_from_this(), old, true);
    SetName(given);
    // Left under the old name, the memberships would outlive the connection and pass to whoever
    // takes that name next.
    if (!old.empty() && old != given) m_tables.groups.RenameMember(old, given);
    if (given != requested) {
        if (!old.empty()) m_tables.groups.OnRenamed(old, given);
        try {
            Send(NetworkFrame::MakeControl(NetworkFrame::kName, given));
        } catch (const TCPexception&) {
            // The connection is ending; its cleanup reports the departure.
        }
    } else if (!old.empty() && old != given) {
        m_tables.groups.OnRenamed(old, given);
    }
    m_tables.groups.OnJoined(given);
}

bool NetworkConnection::HandleStrictName(const std::string& requested)
{
    if (const std::string old = GetName(); !old.empty()) {
        NoteEnd("a second name, '" + Printable(requested) + "', was announced");
        return false;
    }
    if (requested.empty()) {
        NoteEnd("an empty name was announced");
        return false;
    }
    if (!m_tables.connections.ClaimFree(requested, shared_from_this())) {
        NoteEnd("'" + Printable(requested) + "' was announced, a name another connection has");
        return false;
    }
    std::string why;
    if (!m_tables.groups.AdmitName(requested, why)) {
        m_tables.connections.Remove(requested, this);
        NoteEnd("'" + Printable(requested) + "' was announced: " + (why.empty() ? std::string("not admitted") : why));
        return false;
    }
    SetName(requested);
    m_tables.groups.OnJoined(requested);
    return true;
}

void NetworkConnection::TakeName(const std::string& name)
{
    const std::string old = GetName();
    m_tables.connections.Claim(name, shared_from_this(), old, false);
    SetName(name);
    if (!old.empty() && old != name) m_tables.groups.RenameMember(old, name);
    if (!old.empty() && old != name) m_tables.groups.OnRenamed(old, name);
    Send(NetworkFrame::MakeControl(NetworkFrame::kName, name));
}

void NetworkConnection::JoinGroup(const std::string& group)
{
    const std::string name = GetName();
    m_tables.groups.AddMember(group, name);
    // A connection that ended meanwhile must not stay a member under its name.
    if (HasEnded()) m_tables.groups.RemoveMember(group, name);
    Send(NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, group));
}

void NetworkConnection::LeaveGroup(const std::string& group)
{
    m_tables.groups.RemoveMember(group, GetName());
    Send(NetworkFrame::MakeControl(NetworkFrame::kLeftGroup, group));
}

void NetworkConnection::Send(NetworkFrame* frame)
{
    if (HasEnded()) {
        frame->Release();
        throw TCPexception("Socket error in Send operation");
    }
    if (!m_accepted) {
        std::lock_guard<std::mutex> one(m_sendLock);
        NetworkFrame::Write(m_socket, &m_close, s_sendStall_ms, frame);
        return;
    }
    std::size_t length = 0;
    frame->Encode(length);  // kept: the writer and other queues only read it
    bool overflow = false;
    {
        std::lock_guard<std::mutex> g(m_outLock);
        if (!m_outStopped && !m_writerDone) {
            overflow = m_out.size() >= s_maxQueuedOutFrames || m_outBytes + length > s_maxQueuedOutBytes;
            if (!overflow) {
                m_out.push_back(frame);
                m_outBytes += length;
                m_outChanged.notify_all();
                return;
            }
        }
    }
    frame->Release();
    if (overflow) {
        NoteEnd("its peer fell too far behind in reading");
        End();
    }
    throw TCPexception("Socket error in Send operation");
}

void NetworkConnection::End()
{
    m_close.Set();
    StopWriter();
}

std::string NetworkConnection::GetName() const
{
    std::lock_guard<std::mutex> g(m_nameLock);
    return m_name;
}

void NetworkConnection::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> g(m_nameLock);
    m_name = name;
}

void NetworkConnection::CleanUp()
{
    m_ended = true;
    m_close.Set();
    StopWriter();
    // The name and the slot are let go before the peer sees the end: a peer that connects again at
    // once must find both free (under load it found its old name taken, or the cap reached).
    const std::string name = GetName();
    if (!name.empty()) {
        m_tables.connections.Remove(name, this);
        m_tables.groups.RemoveFromAll(name);
        m_tables.groups.OnLeft(name);
    }
    m_tables.connections.Untrack(this);
    // Shut down, not closed: another thread may be inside a send on this socket; the descriptor is
    // closed with the object.
    m_socket.Shutdown();
}

bool FrameSendable(std::uint32_t count, const void* bytes, const std::string& group)
{
    return count > 0 && count <= NetworkFrame::kMaxPayloadLength && bytes != nullptr &&
           group.size() <= NetworkFrame::kMaxGroupNameLength;
}

void NetworkConnection::NoteEnd(const std::string& why)
{
    const std::string name = GetName();
    const std::string what = (name.empty() ? std::string("an unnamed connection") : "connection '" + Printable(name) + "'") +
                             " ended: " + why;
    *Logger::GetInstance("") << "Network: " << what << "\n";
    bool first = false;
    {
        std::lock_guard<std::mutex> g(m_nameLock);
        first = m_endReason.empty();
        if (first) m_endReason = why;
    }
    // A server's program keeps its own account of whom it sent away and why.
    if (first && m_accepted) m_tables.groups.OnRefused(what);
}

std::string NetworkConnection::EndReason() const
{
    std::lock_guard<std::mutex> g(m_nameLock);
    return m_endReason;
}

/*
 * Carries protocol messages between the network and the game, for a server and for a client.
 * Arriving payloads are decoded, appended to a list and executed one by one by the thread that
 * pumps it; on the server a thread-local session pointer picks that session's own list and logs,
 * and without one the default list is used. Handlers change the shared player, session and
 * catalogue tables and announce the result through Send. Where locks nest, the players lock is
 * taken first and the session map lock last. Shutdown ends the sessions before the network is
 * released.
 */
#include "MPLR/MessageQueue.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <thread>

#include "MPLR/Catalogue.h"
#include "MPLR/Messages.h"
#include "MPLR/MessageTypes.h"
#include "MPLR/ServerSession.h"
#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/Session.h"
#include "Arena/UserOptions.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/IDRecList.h"
#include "sensors/Network.h"
#include "scenario/Side.h"
#include "common/GameErrors.h"
#include "zephlib/INetwork.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

namespace {
// A player whose connection broke while the server sent to it: it leaves through OnLeft.
class MsgConnectionBroken : public MessageBase {
public:
    // Read and Write stay empty because Send appends this object straight to the server's default
    // list; it is never serialised.
    explicit MsgConnectionBroken(std::string name) : m_name(std::move(name)) {}
    int GetType() const override { return 9; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue& queue) override { queue.OnLeft(m_name); }

private:
    std::string m_name;
};
}  // namespace

namespace mplr {
ServerSession*& ThreadSession()
{
    // Each thread has its own pointer, null until set, and a null sends the queue's methods to the
    // server-wide list and log. It is returned by reference so that a thread can bind itself to a
    // session.
    thread_local ServerSession* session = nullptr;
    return session;
}
}  // namespace mplr

namespace {
// The one queue of the process, atomic because Get may be called from any thread. The constructor
// sets it and the destructor clears it.
std::atomic<MessageQueue*> g_queue{nullptr};

// Names come from peers: shown without control bytes and cut to a readable length.
std::string Printable(const std::string& text)
{
    std::string out;
    // The cast keeps bytes from 0x80 up: as a signed char they would be negative, pass the test
    // below 0x20 and turn into '?'. A text of 70 bytes comes out as its first 64 followed by three
    // dots.
    for (char c : text.substr(0, 64)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return text.size() > 64 ? out + "..." : out;
}

std::string Padded(const std::string& name)
{
    std::string s = name;
    // Names are at most 31 bytes, so a width of 32 leaves at least one blank and lines the log up
    // in columns. A longer text is passed through uncut.
    if (s.size() < 32) s.append(32 - s.size(), ' ');
    return s;
}

std::string Serial4(std::uint32_t serial)
{
    std::string digits = std::to_string(serial);
    // Four digits are a minimum: 7 gives 0007, while 12345 stays as it is.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return digits;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

/// Folder + stem + a counter of at least three digits + suffix: the first that does not exist; empty
/// when 999 are taken.
std::string NumberedName(const std::string& folder, const std::string& stem, const std::string& middle,
                         const std::string& suffix, bool unbounded)
{
    // The width of three is a minimum too, so 7 gives 007 and 1000 gives 1000. An unbounded search
    // goes past 999 but gives up after trying 100001, and then also returns an empty name. Names
    // are merely probed here; creating the file is left to the caller.
    for (int n = 1; unbounded || n <= 999; ++n) {
        std::ostringstream o;
        o << folder << stem << middle << std::setw(3) << std::setfill('0') << n << suffix;
        if (!FileExists(o.str())) return o.str();
        if (n > 100000) break;
    }
    return {};
}
}  // namespace

MessageQueue* MessageQueue::Get() { return g_queue.load(); }

MessageQueue::MessageQueue(Settings settings) : m_settings(std::move(settings))
{
    // File names are built by plain concatenation, so the folder must end in a slash. An empty
    // folder stays empty, which switches the logs off.
    if (!m_settings.logFolder.empty() && m_settings.logFolder.back() != '/') m_settings.logFolder += '/';
    // Stored before the network is created, because the network end is handed this queue for its
    // callbacks.
    g_queue.store(this);
    m_logName = MakeLogName();
    if (!m_logName.empty()) Logger::InitializeTextLog(m_logName);
    // A network passed in through the settings stays the caller's. m_ownsNetwork remains unset for
    // it, and the destructor then leaves it unreleased.
    if (m_settings.network != nullptr) {
        m_network = m_settings.network;
    } else {
        try {
            // The server lets strangers in only so far: a capped number of connections, each of which names
            // itself soon as a player (and is that player for its life) or is closed.
            NetworkAdmission admission;
            if (!IsClient()) {
                admission.maxConnections = m_settings.maxConnections;
                admission.nameTimeout_ms = m_settings.nameTimeout_ms;
                admission.strictNames = true;
            }
            m_network = INetwork::Create(m_settings.ownName, m_settings.port, this, m_settings.host, admission);
            m_ownsNetwork = true;
        } catch (const TCPexception&) {
            // A constructor that throws gets no destructor call, so the log and the global pointer
            // are undone by hand before the exception goes on.
            WriteMPLog("Failed to establish a connection with the server.  Shutting down now.\n\r");
            if (!m_logName.empty()) Logger::Release(m_logName);
            g_queue.store(nullptr);
            throw;
        }
    }
    // A client's players, own entry included, come from the server.
    if (IsClient()) return;
    // The server's own entry registers on the next pump of the creating thread's list.
    QueueLocalMessage(new MsgNewPlayer(m_settings.ownName));
    // Reached by the server alone. Problems met while building the catalogue are reported, and the
    // list that was built is used all the same; without a scenario folder the catalogue stays
    // empty.
    if (!m_settings.scenarioDir.empty()) {
        std::vector<std::string> problems;
        BattlesetInfoList catalogue = BuildCatalogue(m_settings.scenarioDir, m_settings.loadList, &problems);
        for (const std::string& p : problems) ReportProblem(p);
        SetCatalogue(std::move(catalogue));
    }
}

MessageQueue::~MessageQueue()
{
    // Set before anything is taken down: it ends the pump loops, makes the join, leave and
    // admission callbacks return early, and keeps the reaping below from announcing removals.
    m_closing = true;
    {
        ThreadSafe guard(m_sessionMapLock);
        for (auto& [id, s] : m_sessions) s->stop = true;
    }
    // Each successful call removes one session and joins its thread. The sleep runs only when none
    // has finished yet, so the loop neither spins nor ends while a session thread could still use
    // this queue.
    while (SessionCount() > 0)
        if (!ReapFinishedSessions()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // No network callback reaches this queue after the release.
    if (m_ownsNetwork) INetwork::Release();
    // Cleared whether owned or not, since Send, JoinSession and LeaveSession test it for null.
    m_network = nullptr;
    CloseClientChatLog();
    if (!m_logName.empty()) Logger::Release(m_logName);
    g_queue.store(nullptr);
}

std::string MessageQueue::MakeLogName() const
{
    if (m_settings.logFolder.empty()) return {};
    // For an own name of Alpha the first free name is Alpha-001.EVT. The search is unbounded, so a
    // folder with 999 older logs still gets a new one.
    return NumberedName(m_settings.logFolder, OwnName(), "-", ".EVT", true);
}

ServerSession* MessageQueue::GetCurrentSession() { return mplr::ThreadSession(); }

// ---- logs and problems ----

void MessageQueue::WriteMPLog(const std::string& text)
{
    // The log follows the calling thread: a session's thread writes to that session's event log,
    // other threads to the queue's own. An empty name means no log is kept and the text is
    // dropped.
    ServerSession* s = GetCurrentSession();
    const std::string& name = s != nullptr ? s->EventLogName() : m_logName;
    if (name.empty()) return;
    *Logger::GetInstance(name) << text;
}

bool MessageQueue::MPLogKept()
{
    // Makes the same choice as WriteMPLog, so Send can find out in advance whether building its
    // log text is worth the work.
    ServerSession* s = GetCurrentSession();
    return !(s != nullptr ? s->EventLogName() : m_logName).empty();
}

void MessageQueue::WriteChatLog(const std::string& text)
{
    ServerSession* s = GetCurrentSession();
    // Outside a session the text goes to the client's chat log, whose name is empty until
    // OpenClientChatLog has found one.
    const std::string& name = s != nullptr ? s->ChatLogName() : m_clientChatLog;
    if (name.empty()) return;
    *Logger::GetInstance(name) << text << "\n";
}

void MessageQueue::OpenClientChatLog(const std::string& sessionName)
{
    CloseClientChatLog();
    if (m_settings.logFolder.empty()) return;
    // Session Alpha and player Ann give Alpha.001-Ann_chat. This search stops at 999; the name is
    // then empty and chat goes unlogged.
    m_clientChatLog = NumberedName(m_settings.logFolder, FileNameSafe(sessionName.substr(0, MessageBase::kMaxName)), ".",
                                   "-" + OwnName() + "_chat", false);
    if (!m_clientChatLog.empty()) Logger::InitializeTextLog(m_clientChatLog);
}

void MessageQueue::CloseClientChatLog()
{
    // The logger is released by name, so the name has to be cleared after the call.
    if (!m_clientChatLog.empty()) Logger::Release(m_clientChatLog);
    m_clientChatLog.clear();
}

void MessageQueue::ReportProblem(const std::string& text)
{
    // The lock below covers just the kept list, not the two log writes.
    if (!DebugLogName().empty()) *Logger::GetInstance(DebugLogName()) << text;
    WriteMPLog(text);
    std::lock_guard<std::mutex> g(m_problemLock);
    m_problems.push_back(text);
    // Keeps the newest 100: adding the 101st drops the oldest.
    if (m_problems.size() > 100) m_problems.erase(m_problems.begin());
}

std::vector<std::string> MessageQueue::Problems()
{
    std::lock_guard<std::mutex> g(m_problemLock);
    return m_problems;
}

// ---- sending ----

bool MessageQueue::PostControlMessage(const MessageBase& message, const std::string& destination)
{
    // Control messages without a destination go to everyone, whereas PostSimMessage sends them to
    // the session concerned. The last argument of Send changes nothing but the wording of the log.
    return Send(message, destination.empty() ? std::string("default") : destination, true);
}

bool MessageQueue::PostSimMessage(const MessageBase& message, const std::string& destination)
{
    std::string to = destination;
    if (to.empty() && IsClient()) {
        // The server carries it out on the thread of the client's session.
        const Session* s = CurrentSession();
        // A session's name is also the name of its network group. A client that has no session yet
        // falls back to "default".
        to = s != nullptr ? std::string(s->name.c_str()) : "default";
    } else if (to.empty()) {
        ServerSession* s = GetCurrentSession();
        to = s != nullptr ? s->Name() : "default";
    }
    return Send(message, to, false);
}

bool MessageQueue::Send(const MessageBase& message, const std::string& destination, bool control)
{
    // Copied once, since a client's own name can change through OnRenamed while this runs. The
    // envelope is then name, serial, type and body, in the order DecodeMessage reads them.
    const std::string ownName = OwnName();
    ByteWriter w;
    w.str16(ownName);
    // The atomic increment gives concurrent senders different numbers. A message that fails to go
    // out has used its number up as well, so gaps in a log are normal.
    const std::uint32_t serial = m_serial.fetch_add(1);
    w.u32(serial);
    w.u32(static_cast<std::uint32_t>(message.GetType()));
    message.Write(w);
    // A client sends one per update: with the log off (the default) its lines are not made at all.
    const bool logged = MPLogKept();
    std::string log;
    if (logged) {
        log.reserve(ownName.size() + destination.size() + 96);
        log += Padded(ownName);
        log += ": Message ";
        log += Serial4(serial);
        log += " of type ";
        log += std::to_string(message.GetType());
        log += " sent to session ";
        log += destination;
        log += '\n';
    }
    // A body that could not be encoded stops here, before the network has seen any of it. The text
    // is built even with the log off, and WriteMPLog then drops it.
    if (!w.ok()) {
        ++m_counters.sendFailures;
        WriteMPLog(log + "\tNot sent: " + w.Error() + "\n\n");
        return false;
    }
    if (m_network == nullptr) return false;
    // A player who has gone cannot be reached by trying again.
    const auto gone = [&] {
        // A destination may be a player or a session, so both tables are searched before it counts
        // as gone. "default" stands for the whole group and cannot leave. The players lock is
        // taken before the map lock, as elsewhere.
        if (destination == "default") return false;
        ThreadSafe guard(m_playersLock);
        if (m_players.count(destination) != 0) return false;
        ThreadSafe sessions(m_sessionMapLock);
        for (const auto& [id, s] : m_sessions)
            if (s->Name() == destination) return false;
        return true;
    };
    bool sent = false;
    bool broken = false;
    // A false return is tried again, up to 51 sends in all, unless the destination has left
    // meanwhile. An exception means a broken connection and ends the loop at once.
    for (int attempt = 0; attempt < 51 && !sent; ++attempt) {
        // Nothing a send meets leaves it: the cycle that sends goes on.
        try {
            sent = m_network->Send(static_cast<std::uint32_t>(w.Size()), w.Data().data(), destination);
        } catch (const TCPexception& e) {
            log += "\tError in connection with " + destination + ": " + e.GetDescription() + "\n";
            broken = true;
            break;
        } catch (const std::exception& e) {
            log += "\tError in connection with " + destination + ": " + e.what() + "\n";
            broken = true;
            break;
        }
        if (!sent) {
            if (gone()) {
                log += "\t" + destination + " is gone; not sent\n";
                break;
            }
            log += control ? "\tSend Failed, Retrying...\n" : "\tSend failed, retrying...\n";
        }
    }
    if (sent) {
        if (logged) log += control ? "\tSend complete\n\n" : "\tSend complete.\n\n";
    } else {
        ++m_counters.sendFailures, log += "\tDropped.\n\n";
    }
    if (logged) WriteMPLog(log);
    // A player whose connection broke leaves as a departed one does, on the main thread's next pump
    // (the sender may be walking the players).
    if (broken && !IsClient()) {
        bool player = false;
        {
            ThreadSafe guard(m_playersLock);
            // The destination can also be a group, and a failure there points to no single player.
            // Only a registered name other than the server's own leads to a removal.
            player = destination != OwnName() && m_players.count(destination) != 0;
        }
        // Appended to the default list by name: QueueLocalMessage called on a session's thread
        // would put it into that session's list instead.
        if (player) m_defaultList.Append(new MsgConnectionBroken(destination));
        // Counts as an arrival, so a pump resting in WaitForArrivals wakes up and handles the
        // departure.
        OnMessage();
    }
    // A client's one peer is the server: a send it cannot make means the connection is gone.
    if (!sent && IsClient())
        DisconnectBecause("a message of type " + std::to_string(message.GetType()) + " could not be sent");
    return sent;
}

// ---- receiving ----

void MessageQueue::DecodeMessage(const char* payload, std::uint32_t length, const std::string& from,
                                 ListOf<MessageBase>& list)
{
    // `from` is the connection's name as the network knows it, while `sender` is what the payload
    // says about itself. The server further down insists that the two are equal.
    ByteReader r(std::string_view(payload, length));
    std::string sender = r.str16();
    const std::uint32_t serial = r.u32();
    const std::uint32_t type = r.u32();
    // An envelope that does not read costs a client its connection; the server drops the payload
    // and keeps the connection.
    if (!r.ok()) {
        ++m_counters.badEnvelope;
        ReportProblem("MessageQueue:: Bad envelope from " + Printable(from) + ": " + r.Error() + "\n");
        if (IsClient()) DisconnectBecause("a message envelope does not read: " + r.Error());
        return;
    }
    // Cut at the first '|', so "Ann|x" becomes "Ann". Without one, find returns npos and the name
    // stays whole.
    sender = sender.substr(0, sender.find('|'));
    WriteMPLog(Padded(Printable(sender)) + ": Message " + Serial4(serial) + " of type " + std::to_string(type) +
               " received.\n");
    if (IsClient()) {
        // A client hears only its server; what the server sends must read whole or the connection ends.
        if (!IsValidMessageType(type) || IsClientOnlyMessageType(type)) {
            ++m_counters.invalidType;
            DisconnectBecause("message type " + std::to_string(type) + " is not one a client receives");
            return;
        }
        std::unique_ptr<MessageBase> message = CreateMessage(type);
        // The body gets a reader of its own over the bytes after the envelope, which lets envelope
        // and body errors be counted apart.
        ByteReader body(std::string_view(payload, length).substr(r.Pos()));
        message->Read(body);
        if (!body.ok()) {
            ++m_counters.badBody;
            ServerFault(static_cast<int>(type), "the message does not read: " + body.Error());
            return;
        }
        message->SetReceivedFrom(sender);
        // The list owns the message from here until DispatchNextMessage takes it back out.
        list.Append(message.release());
        return;
    }
    // A connection acts only as the player it registered, under that player's name; one that registered
    // none (or that bears the server's own name) acts as nobody.
    bool registered = false;
    {
        ThreadSafe guard(m_playersLock);
        // An empty connection name is not looked up at all and ends as unregistered. The lock
        // covers the lookup alone, so the refusal is reported without holding it.
        const auto it = from.empty() ? m_players.end() : m_players.find(from);
        registered = it != m_players.end() && (it->second->status & ClientData::kServer) == 0;
    }
    // Tested before the type and the body, so for a connection without a player no message object
    // is made and no body is read.
    if (!registered || sender != from) {
        ++m_counters.refused;
        ReportProblem("MessageQueue:: Message from " + Printable(from) + " in the name of " + Printable(sender) +
                      " refused" + (registered ? std::string() : ": no player registered by that connection") + "\n");
        return;
    }
    if (!IsValidMessageType(type)) {
        ++m_counters.invalidType;
        ReportProblem("MessageQueue:: Invalid message type : " + std::to_string(type) + "\n");
        return;
    }
    if (IsServerOnlyMessageType(type)) {
        ++m_counters.refused;
        ReportProblem("MessageQueue:: Message of type " + std::to_string(type) + " from " + Printable(from) +
                      " refused: only the server sends it\n");
        return;
    }
    // CreateMessage is reached with a valid type that clients may send; the two tests above have
    // returned for the rest.
    std::unique_ptr<MessageBase> message = CreateMessage(type);
    ByteReader body(std::string_view(payload, length).substr(r.Pos()));
    message->Read(body);
    if (!body.ok()) {
        ++m_counters.badBody;
        ReportProblem("MessageQueue:: Message of type " + std::to_string(type) + " from " + Printable(from) +
                      " dropped: " + body.Error() + "\n");
        return;
    }
    std::string why;
    // Asked after Read because the answer may depend on the body's contents, and before the
    // message reaches a list, so a refused one is never executed.
    if (!message->AcceptFrom(sender, why)) {
        ++m_counters.refused;
        ReportProblem("MessageQueue:: Message of type " + std::to_string(type) + " from " + Printable(from) +
                      " refused: " + why + "\n");
        return;
    }
    // A session hears only its members: a player in the lobby or in another session acts not here.
    if (ServerSession* s = GetCurrentSession(); s != nullptr && &list == &s->Messages()) {
        bool member = false;
        {
            ThreadSafe guard(m_playersLock);
            const ClientData* d = FindPlayer(sender);
            // Membership is judged as it stands now, not as it was when the message was sent. A
            // player whom SetClientSession has just moved out is refused even for messages already
            // on their way.
            member = d != nullptr && d->sessionId == s->Id();
        }
        if (!member) {
            ++m_counters.refused;
            ReportProblem("MessageQueue:: Message of type " + std::to_string(type) + " from " + Printable(from) +
                          " refused: not a member of session " + s->Name() + "\n");
            return;
        }
    }
    message->SetReceivedFrom(sender);
    list.Append(message.release());
}

bool MessageQueue::DispatchNextMessage(ListOf<MessageBase>& list)
{
    MessageBase* first = nullptr;
    {
        // The lock is held just long enough to unlink the first message. Handlers run without it,
        // so they can append to the same list.
        ThreadSafe guard(list.Lock());
        first = list.First();
        if (first == nullptr) return false;
        list.Remove(first);
    }
    std::unique_ptr<MessageBase> message(first);
    // Built now because the type is at hand, but written after the handler has run; lines the
    // handler logs itself therefore stand above this one.
    std::string log = "Message of type " + std::to_string(message->GetType()) + " dispatched\n";
    // The first database chunk ends what the server lists to a newcomer.
    if (IsClient() && message->GetType() == 44) m_rosterListed = true;
    try {
        if (IsClient()) message->ExecuteOnClient(*this);
        else message->Execute(*this);
    } catch (const std::exception& e) {
        // A client ends its connection on a failed message and then records the problem as well.
        // The server records it and goes on with the next message.
        if (IsClient()) DisconnectBecause("message of type " + std::to_string(message->GetType()) + " failed: " + e.what());
        // One message that fails is dropped; the server goes on.
        ReportProblem("MessageQueue:: Message of type " + std::to_string(message->GetType()) + " failed: " +
                      e.what() + "\n");
    }
    WriteMPLog(log + "Dispatch complete.\n\n");
    // True for a failed message too: one was taken off the list, and the pump must not mistake
    // that for an empty list.
    return true;
}

bool MessageQueue::ProcessNetworkMessages()
{
    if (IsClient()) return ProcessClientMessages();
    ServerSession* s = GetCurrentSession();
    const std::string group = s != nullptr ? s->Name() : "default";
    ListOf<MessageBase>& list = s != nullptr ? s->Messages() : m_defaultList;
    bool any = false;
    // A session's pump runs between two steps of its game: a flood of messages cannot hold the tick.
    constexpr int kSessionPumpLimit = 64;
    // Each round takes at most one payload from the network and runs at most one message, so the
    // two keep pace. With 100 payloads waiting and an empty list, a session handles 64 in this
    // call and the other 36 in the next. The default list has no such limit and is pumped until
    // nothing is left.
    for (int n = 0; !m_closing.load() && m_network != nullptr && (s == nullptr || n < kSessionPumpLimit); ++n) {
        std::uint32_t size = 0;
        std::string from;
        std::unique_ptr<char[]> payload(m_network->Receive(size, group, from));
        const bool received = payload != nullptr;
        if (received) DecodeMessage(payload.get(), size, from, list);
        const bool dispatched = DispatchNextMessage(list);
        // Both must come up empty to stop. A refused payload gives nothing to dispatch, yet more
        // may be waiting behind it.
        if (!received && !dispatched) break;
        any = true;
    }
    return any;
}

void MessageQueue::QueueLocalMessage(MessageBase* message)
{
    // A sender set by the caller is kept. The message is not marked as received, so IsLocal stays
    // true, and the list takes ownership of it.
    if (message->Sender().empty()) message->SetSender(OwnName());
    ServerSession* s = GetCurrentSession();
    (s != nullptr ? s->Messages() : m_defaultList).Append(message);
}

void MessageQueue::WaitForArrivals(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(m_arrivalLock);
    // The count is remembered under the lock and compared in the predicate, so a spurious wake-up
    // does not end the wait. An arrival counted before this point does not end it either.
    const std::uint64_t seen = m_arrivals;
    m_arrival.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return m_arrivals != seen; });
}

void MessageQueue::OnMessage()
{
    {
        // Raised under the same lock the waiter holds while it tests the count; otherwise an
        // arrival between its test and its sleep would go unnoticed until the timeout.
        std::lock_guard<std::mutex> g(m_arrivalLock);
        ++m_arrivals;
    }
    m_arrival.notify_all();
}

// ---- connections ----

void MessageQueue::OnJoined(const std::string& name)
{
    if (m_closing.load()) return;
    std::ostringstream o;
    o << "Before " << OwnName() << std::setw(8) << std::setfill('0') << m_serial.load() << " "
      << Printable(name) << " joined.\n";
    WriteMPLog(o.str());
    if (IsClient()) {
        QueueNotice(Printable(name) + " has connected.");
        return;
    }
    // The network end admitted the name before it named the connection; a network that asks nothing
    // (a test's) is asked here.
    bool registered = false;
    {
        ThreadSafe guard(m_playersLock);
        // Normally true already, as AdmitName registers the name it admits. The server's own name
        // is always in the table, so it is excluded here and goes on to AdmitName, which refuses
        // it.
        registered = m_players.count(name) != 0 && name != OwnName();
    }
    std::string why;
    if (!registered && !AdmitName(name, why)) {
        ReportProblem("MessageQueue:: Connection named " + Printable(name) + " refused: " + why + "\n");
        return;
    }
    // Announced and welcomed by the pump, in arrival order: announced from here, a newcomer could hear of
    // the next one before its own welcome ends.
    QueueLocalMessage(new MsgNewPlayer(name));
    OnMessage();
}

bool MessageQueue::AdmitName(const std::string& name, std::string& why)
{
    // The rules below protect the server's table of players; a client leaves admission to its
    // server.
    if (IsClient()) return true;
    if (m_closing.load()) {
        why = "the server is closing";
        return false;
    }
    {
        // Checked and entered under the players lock: a session made meanwhile cannot take the name.
        ThreadSafe guard(m_playersLock);
        // The first rule that fails supplies the reason, and an empty `why` afterwards means the
        // name passed, so the caller has to hand it in empty. RegisterPlayer takes the players
        // lock again, which requires a lock its holder can enter twice.
        if (name.size() > MessageBase::kMaxName) why = "longer than " + std::to_string(MessageBase::kMaxName) + " characters";
        else if (name == "default") why = "the name of every connection's group";
        else if (!mplr::IsValidName(name)) why = "not a usable player name";
        else if (name == OwnName()) why = "the server's own name";
        else if (IsSessionName(name)) why = "the name of a session";
        else if (m_players.count(name) != 0) why = "a player of that name is connected";
        if (why.empty()) {
            // The connection is a player from here on: what it sends next is taken as that player's.
            RegisterPlayer(name);
            return true;
        }
    }
    ++m_counters.refused;
    return false;
}

bool MessageQueue::IsSessionName(const std::string& name)
{
    {
        // Both tables are needed: CreateSession puts a session into the map first and announces it
        // afterwards, so for a moment a name may be known there alone. The two locks are taken one
        // after the other, not nested.
        ThreadSafe infos(m_sessionInfoLock);
        for (const auto& [id, info] : m_sessionInfos)
            if (info.name == name) return true;
    }
    ThreadSafe sessions(m_sessionMapLock);
    for (const auto& [id, s] : m_sessions)
        if (s->Name() == name) return true;
    return false;
}

void MessageQueue::OnRefused(const std::string& what)
{
    const std::string text = "Network: " + what;
    ReportProblem(text + "\n");
    // The operator sees it too, but a flood is summed up: one line a second at most.
    const auto now = std::chrono::steady_clock::now();
    std::uint64_t more = 0;
    {
        std::lock_guard<std::mutex> g(m_refusalLock);
        // After a line was shown, five refusals within the next second are just counted; the first
        // one later than that is shown with "(and 5 more before it)". All of them have reached the
        // problem log by then.
        if (now - m_lastRefusalShown < std::chrono::seconds(1)) {
            ++m_refusalsUnshown;
            return;
        }
        m_lastRefusalShown = now;
        more = m_refusalsUnshown;
        m_refusalsUnshown = 0;
    }
    PostGameMessage(more == 0 ? text : text + " (and " + std::to_string(more) + " more before it)");
}

void MessageQueue::OnLeft(const std::string& name)
{
    // While the endpoint closes, departures are not passed on: nobody is left to hear of them.
    if (m_closing.load()) return;
    std::ostringstream o;
    o << "Before " << OwnName() << std::setw(8) << std::setfill('0') << m_serial.load() << " "
      << Printable(name) << " left.\n";
    WriteMPLog(o.str());
    if (IsClient()) {
        // The receive thread only notes it; the pump tells the player and takes the connection down.
        if (name == OwnName()) {
            // The exchange reports the loss once, however many times the end of the connection is
            // noticed. OnMessage then wakes the pump, which does the rest.
            if (!m_disconnectPending.exchange(true)) ReportProblem("MessageQueue:: The connection to the server ended\n");
            OnMessage();
        } else {
            QueueNotice(Printable(name) + " has disconnected.", true);
        }
        return;
    }
    bool known = false;
    std::uint32_t sessionId = 0;
    {
        // The session id is copied out because the record may be gone once the lock is released.
        ThreadSafe guard(m_playersLock);
        if (const ClientData* d = FindPlayer(name)) {
            known = true;
            sessionId = d->sessionId;
        }
    }
    // A departure can be noticed twice, by a failed send and by the network itself. The second
    // call finds no record and ends here.
    if (!known || name == OwnName()) return;
    // A running game keeps what its departed player did: the session's own thread saves it.
    if (ServerSession* s = sessionId != 0 ? FindSession(sessionId) : nullptr; s != nullptr && s->state.load() == 4)
        QueueSave(*s);
    // Carried out here first and then posted, so those who hear of it are told of a removal the
    // server has already made.
    MsgRemovePlayer gone(name);
    gone.Execute(*this);
    PostControlMessage(gone);
}

void MessageQueue::OnRenamed(const std::string& oldName, const std::string& newName)
{
    // The server keeps its name: its network end never renames a connection.
    if (!IsClient()) return;
    std::lock_guard<std::mutex> g(m_nameLock);
    // Renames of other connections do not match and are ignored. The lock pairs with OwnName,
    // which other threads call.
    if (oldName == m_settings.ownName) m_settings.ownName = newName;
}

std::string MessageQueue::OwnName() const
{
    std::lock_guard<std::mutex> g(m_nameLock);
    // Returned as a copy, so a later rename cannot change it in the caller's hands.
    return m_settings.ownName;
}

// ---- players ----

ClientData* MessageQueue::FindPlayer(const std::string& name)
{
    ThreadSafe guard(m_playersLock);
    // Names are kept at up to 31 bytes, so a longer one is cut before the lookup. The returned
    // pointer is valid as long as the record stays in the table; callers that go on using it hold
    // the players lock around the call.
    auto it = name.size() > MessageBase::kMaxName ? m_players.find(name.substr(0, MessageBase::kMaxName)) : m_players.find(name);
    return it != m_players.end() ? it->second.get() : nullptr;
}

std::unique_ptr<ClientDataIterator> MessageQueue::GetAllPlayers()
{
    return std::make_unique<ClientDataIterator>(m_playersLock, m_players);
}

std::unique_ptr<ClientDataIterator> MessageQueue::FindSessionClientBySide(std::uint16_t sideId)
{
    const ServerSession* session = GetCurrentSession();
    auto it = GetAllPlayers();
    // The server's own entry plays no side.
    while (const ClientData* d = it->Get()) {
        // Leaves the iterator on the first match, or at its end when nobody plays the side or the
        // thread has no session. Callers must test AtEnd before they read.
        if (session != nullptr && d->sessionId == session->Id() && d->sideId == sideId && (d->status & ClientData::kServer) == 0) break;
        it->Next();
    }
    return it;
}

std::vector<ClientData> MessageQueue::PlayersSnapshot()
{
    ThreadSafe guard(m_playersLock);
    // Full copies let the caller work on the players without holding the lock, as settling the
    // time compression does.
    std::vector<ClientData> out;
    for (const auto& [name, d] : m_players) {
        out.emplace_back();
        out.back().CopyFrom(*d);
        out.back().lastAck = d->lastAck;
    }
    return out;
}

ClientData* MessageQueue::RegisterPlayer(const std::string& name)
{
    ThreadSafe guard(m_playersLock);
    // A name already present gives null, not the existing record, and that record is left
    // untouched.
    if (m_players.count(name) != 0) return nullptr;
    auto d = std::make_unique<ClientData>();
    d->name = name;
    if (name == OwnName()) {
        // Clients compare it with their own before anything else.
        d->status |= ClientData::kServer;
        d->programVersion = mplr::OwnProgramVersion();
    } else {
        // A new player starts with the alert categories of the server's own entry. Before that
        // entry exists the record keeps its defaults.
        ClientData* own = FindPlayer(OwnName());
        if (own != nullptr) d->alertCategories = own->alertCategories;
    }
    ClientData* raw = d.get();
    m_players.emplace(name, std::move(d));
    statusChanged = true;
    return raw;
}

void MessageQueue::RemovePlayer(const std::string& name, bool connectionGone)
{
    ThreadSafe guard(m_playersLock);
    auto it = m_players.find(name);
    if (it == m_players.end()) return;
    if (IsClient()) {
        // Read before the erase, which destroys the record it comes from.
        const std::uint32_t wasIn = it->second->sessionId;
        m_players.erase(it);
        // The client's connection is to the server alone: another player's drop is told by the server,
        // to a game in play only when the player was in it.
        if (connectionGone && name != OwnName() && ConcernsOwnGame(wasIn))
            QueueNotice(Printable(name) + " has disconnected.", true);
        RefreshLobbyPlayers();
        return;
    }
    // The record must still be in the table at this point, because LeaveSession reads its
    // controller bit to decide whether the session needs a successor. It is erased right after.
    LeaveSession(name, it->second->sessionId, connectionGone);
    m_players.erase(name);
    statusChanged = true;
}

bool MessageQueue::SetClientSession(const std::string& playerName, std::uint32_t sessionId)
{
    ThreadSafe guard(m_playersLock);
    ClientData* d = FindPlayer(playerName);
    if (d == nullptr) return false;
    // 0 means no session and is always allowed. Any other id must be announced, and state 4, a
    // running game, takes no newcomers.
    if (sessionId != 0) {
        SessionInfo info;
        if (!FindSessionInfo(sessionId, info) || info.state == 4) return false;
    }
    const std::string name = d->name.substr(0, MessageBase::kMaxName);
    const std::uint32_t previous = d->sessionId;
    d->sessionId = sessionId;
    // Called while the controller bit is still set. Were the bits cleared first, the old session
    // would get no new controller and, if empty, would not be stopped.
    LeaveSession(name, previous, false);
    d = FindPlayer(name);  // the record stays; looked up again after the hand-over
    if (d == nullptr) return false;
    // Role, side and requested compression belong to the old session and must not carry over into
    // the next one.
    d->status &= ~static_cast<std::uint32_t>(ClientData::kController | ClientData::kUmpire);
    d->status |= ClientData::kChangedSession;
    d->requestedCompression = 0;
    d->sideId = 0;
    JoinSession(sessionId, name);
    // Update numbers skip 0, so this value matches no update and the player counts as late until
    // it has acknowledged one.
    d->lastAck = 0;
    // Posted after all fields are settled, so clients get the finished record and no state in
    // between.
    PostControlMessage(MsgClientStatusChange(*d));
    statusChanged = true;
    return true;
}

void MessageQueue::JoinSession(std::uint32_t sessionId, const std::string& name)
{
    WriteMPLog("\t" + name + " joining session " + std::to_string(sessionId) + "\n");
    ThreadSafe guard(m_playersLock);
    SessionInfo info;
    // For id 0 there is no group to enter, and the player is not marked as new.
    if (sessionId == 0 || !FindSessionInfo(sessionId, info)) return;
    // The network group bears the session's name, which is why the info is looked up first. From
    // here on, messages sent to that name reach the player.
    if (m_network != nullptr) m_network->AddToGroup(info.name, name);
    if (ClientData* d = FindPlayer(name)) {
        // The mark keeps a newcomer's requested compression out of the session's minimum in
        // SettleTimeCompression. An umpire does not carry it.
        if ((d->status & ClientData::kUmpire) == 0) d->status |= ClientData::kNew;
        else d->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
    }
}

void MessageQueue::LeaveSession(const std::string& name, std::uint32_t sessionId, bool connectionGone)
{
    std::string log = "\t" + name + " leaving session " + std::to_string(sessionId) + ".\n";
    ThreadSafe guard(m_playersLock);
    SessionInfo info;
    // An id of 0 or an unknown session leaves nothing to undo beyond the log line.
    if (sessionId != 0 && FindSessionInfo(sessionId, info)) {
        if (!connectionGone) {
            log += "\t...Removed from Network Group\n";
            if (m_network != nullptr) m_network->RemoveFromGroup(info.name, name);
        }
        ClientData* d = FindPlayer(name);
        // Ordinary members leave without further effect. When controller A leaves B and C behind,
        // whichever the table lists first takes over; when nobody else is left, the session is
        // told to stop.
        if (d != nullptr && (d->status & ClientData::kController) != 0) {
            log += "\t...Checking for session deletion\n";
            std::string successor;
            for (const auto& [other, rec] : m_players)
                if (rec->sessionId == sessionId && (rec->status & ClientData::kServer) == 0 && other != name) {
                    successor = other;
                    break;
                }
            if (!successor.empty()) {
                log += "\t...New Controller " + successor + " found\n";
                SetController(successor);
            } else {
                log += "\t...Terminating Session " + std::to_string(sessionId) + "\n";
                // Just a request: the session's thread ends by itself, and ReapFinishedSessions
                // removes the session later.
                if (ServerSession* s = FindSession(sessionId)) s->stop = true;
            }
        }
    }
    WriteMPLog(log);
}

void MessageQueue::SetController(const std::string& name)
{
    ThreadSafe guard(m_playersLock);
    ClientData* d = FindPlayer(name);
    if (d == nullptr) return;
    d->status |= ClientData::kController;
    // Sent to the new controller alone.
    PostControlMessage(MsgClientControllerMode(true), name);
    statusChanged = true;
}

void MessageQueue::SetOwnClientOptions(std::uint16_t optionFlags, std::uint16_t alertCategories)
{
    // The record is copied under the lock and announced after its release, so no network send
    // happens while the players are locked.
    ClientData announced;
    {
        ThreadSafe guard(m_playersLock);
        ClientData* d = FindPlayer(OwnName());
        if (d == nullptr) return;
        d->optionFlags = optionFlags;
        d->alertCategories = alertCategories;
        ServerSession* s = GetCurrentSession();
        // Without a side, or on a thread without a session, the bit keeps its former value.
        if (d->sideId != 0 && s != nullptr) {
            Session* game = s->Game();
            Side* side = game != nullptr && game->arena ? game->arena->Sides().Find(d->sideId) : nullptr;
            // The side's element for id 2 answers for bit 0x04; a side that does not exist sets it.
            const bool on = side == nullptr || side->GetPosture(2) != 0;
            if (on) d->status |= 0x04;
            else d->status &= ~std::uint32_t{0x04};
        }
        announced.CopyFrom(*d);
    }
    PostControlMessage(MsgClientStatusChange(announced));
    statusChanged = true;
}

std::uint16_t MessageQueue::GetSideClientOptions(std::uint16_t sideId)
{
    const auto player = FindSessionClientBySide(sideId);
    // 0xFFFF says that nobody plays the side.
    return player->AtEnd() ? std::uint16_t{0xFFFF} : player->Get()->optionFlags;
}

bool MessageQueue::GetSideClientName(std::uint16_t sideId, std::string& name)
{
    const auto player = FindSessionClientBySide(sideId);
    // On false the caller's `name` is left as it was.
    if (player->AtEnd()) return false;
    name = player->Get()->name.substr(0, 31);
    return true;
}

void MessageQueue::SendStaffAlert(const std::string& text, std::uint16_t networkId, std::uint16_t sideId,
                                  std::uint32_t value, std::uint16_t category, std::uint8_t unitLetter)
{
    ServerSession* s = GetCurrentSession();
    if (s == nullptr) {
        WriteMPLog("Staff alert outside a session: " + text + "\n");
        return;
    }
    // The hosted game's after-action log keeps what its players were told, as a player's game keeps its
    // message log's lines.
    if (!text.empty() && UserOptionOn(UserOptionId::AALog)) WriteAfterActionLogEntry(text);
    // An alert of a network without a side goes to the players of its members' sides, once each.
    std::vector<std::uint16_t> sides;
    // A given side wins over the network. Without a side, the network's members decide; with
    // neither, the alert goes to the whole session.
    if (sideId == 0 && networkId != 0) {
        Session* game = s->Game();
        ::Network* network = game != nullptr && game->arena ? FindNetwork(networkId) : nullptr;
        for (IDRec* m = network != nullptr ? network->Members().First() : nullptr; m; m = IDRecList::Next(m)) {
            const Unit* u = FindUnit(m->GetId());
            // Each side enters once: units of sides 2, 2 and 3 give {2, 3}. Members that are no
            // longer found, or have no side, are passed over.
            if (u != nullptr && u->sideId != 0 && std::find(sides.begin(), sides.end(), u->sideId) == sides.end())
                sides.push_back(u->sideId);
        }
        // The return is needed: below, an empty list means no restriction by network, and with
        // side 0 the alert would go to everyone in the session.
        if (sides.empty()) {
            WriteMPLog("Staff alert of network " + std::to_string(networkId) + " reaches no side: " + text + "\n");
            return;
        }
    }
    const auto reaches = [&](const ClientData& d) {
        if (!sides.empty()) return std::find(sides.begin(), sides.end(), d.sideId) != sides.end();
        return sideId == 0 || d.sideId == sideId;
    };
    // Names are gathered under the lock and the sends follow without it, since a send can take
    // many tries.
    std::vector<std::string> to;
    bool slowDown = false;
    {
        ThreadSafe guard(m_playersLock);
        for (const auto& [name, d] : m_players)
            if (d->sessionId == s->Id() && (d->status & ClientData::kServer) == 0 && reaches(*d)) {
                to.push_back(name);
                // One receiving player who asked for this category is enough to slow the game for
                // all. A compression of 0 is left alone below, so an alert does not start a halted
                // game.
                slowDown = slowDown || (d->alertCategories & category) != 0;
            }
    }
    // An alert a player asked to be stopped for brings a running game down to compression 1.
    if (Session* game = s->Game(); slowDown && game != nullptr && game->arena && game->arena->GetTimeCompression() != 0)
        game->arena->SetTimeCompression(1);
    const MsgStaffMessage alert(networkId, text, value, category, unitLetter);
    for (const std::string& name : to) PostControlMessage(alert, name);
}

bool MessageQueue::SendReloadDialog(std::uint16_t receiverId, std::uint16_t sourceId, std::uint16_t sideId)
{
    ServerSession* s = GetCurrentSession();
    // Side 0 is no side, so there is nobody to ask.
    if (s == nullptr || sideId == 0) return false;
    std::vector<std::string> to;
    {
        ThreadSafe guard(m_playersLock);
        for (const auto& [name, d] : m_players)
            if (d->sessionId == s->Id() && (d->status & ClientData::kServer) == 0 && d->sideId == sideId) to.push_back(name);
    }
    // Comes before the offer is recorded, so a pair that no player was shown does not become
    // orderable.
    if (to.empty()) return false;
    // The pair may then be ordered by that side's players (message 23).
    const std::array<std::uint16_t, 3> offer{sideId, receiverId, sourceId};
    // The same pair can be offered again and again; it is kept once, and the dialog is still sent
    // each time.
    if (std::find(s->offeredReloads.begin(), s->offeredReloads.end(), offer) == s->offeredReloads.end())
        s->offeredReloads.push_back(offer);
    LayoutMessage dialog(static_cast<int>(MessageType::LaunchReloadDialog));
    // The receiver comes first and the source second, in the same order as in the offer.
    dialog.numbers = {receiverId, sourceId};
    for (const std::string& name : to) PostControlMessage(dialog, name);
    return true;
}

std::string MessageQueue::SaveGamePath(const std::string& sessionName)
{
    const std::string& list = m_settings.saveGameList;
    const std::size_t dot = list.find('.');
    // Takes the first extension of a comma-separated list: "*.SV1,*.SV2" has its dot at 1 and its
    // comma at 5, which gives the four characters ".SV1". Without a comma the rest of the text is
    // used.
    std::string extension = dot == std::string::npos ? std::string(".SAV") : list.substr(dot, list.find(',', dot) - dot);
    // The extension comes from the settings file: only a plain one is used.
    if (extension.size() < 2 || extension.find_first_of("/\\") != std::string::npos) extension = ".SAV";
    // The number is probed under the name the save writes (the writer settles its own extension):
    // probing another one would overwrite an older save.
    const std::string written = GameFileVariantInUse().targetName("x" + extension);
    const std::size_t writtenDot = written.rfind('.');
    if (writtenDot != std::string::npos && writtenDot > 0) extension = written.substr(writtenDot);
    // Session Alpha gives Alpha001.SAV, then Alpha002.SAV, each the first number not on disk.
    const std::string path = NumberedName(m_settings.scenarioDir, FileNameSafe(sessionName), "", extension, true);
    if (path.empty() || path.size() > 254) {
        PostGameMessage("Save failed: Target path too long.");
        WriteMPLog("Save failed: Target path too long.\n");
        return {};
    }
    return path;
}

bool MessageQueue::IsController(const std::string& name, std::uint32_t sessionId)
{
    ThreadSafe guard(m_playersLock);
    ClientData* d = FindPlayer(name);
    // The test against 0 matters because players outside any session share that id.
    return d != nullptr && sessionId != 0 && d->sessionId == sessionId && (d->status & ClientData::kController) != 0;
}

// ---- sessions ----

void MessageQueue::UpdateSessionInfo(const SessionInfo& info)
{
    ThreadSafe guard(m_sessionInfoLock);
    // A removal arrives as a state like any other and erases the entry; anything else adds the
    // entry or replaces it.
    if (info.state == SessionInfo::kRemoved) m_sessionInfos.erase(info.id);
    else m_sessionInfos[info.id] = info;
    statusChanged = true;
}

std::vector<SessionInfo> MessageQueue::SessionInfos()
{
    ThreadSafe guard(m_sessionInfoLock);
    std::vector<SessionInfo> out;
    for (const auto& [id, i] : m_sessionInfos) out.push_back(i);
    return out;
}

bool MessageQueue::FindSessionInfo(std::uint32_t id, SessionInfo& out)
{
    ThreadSafe guard(m_sessionInfoLock);
    // The table is keyed by 16 bits. Without the range test an id of 65537 would be cut to 1 and
    // find another session.
    auto it = id <= 0xFFFF ? m_sessionInfos.find(static_cast<std::uint16_t>(id)) : m_sessionInfos.end();
    if (it == m_sessionInfos.end()) return false;
    out = it->second;
    return true;
}

std::uint32_t MessageQueue::CreateSession(const std::string& requested)
{
    if (!mplr::IsValidName(requested)) return 0;
    std::uint32_t id = 0;
    std::string name;
    ServerSession* made = nullptr;
    {
        // Both locks are held from the name check to the insertion. AdmitName registers under the
        // players lock, so no player can take the name in between.
        ThreadSafe players(m_playersLock);  // before the session map lock, which is innermost
        ThreadSafe guard(m_sessionMapLock);
        if (m_sessions.size() >= m_settings.maxSessions) {
            WriteMPLog("Session " + requested + " not created: " + std::to_string(m_settings.maxSessions) +
                       " sessions exist\n");
            return 0;
        }
        // The search starts after the last id given and wraps from 65535 to 1, so a freed id is
        // not reused at once. 0 is left out because it means no session and is also this method's
        // failure value.
        id = m_nextSessionId;
        while (m_sessions.count(id) != 0 || id == 0 || id > 0xFFFF) id = id >= 0xFFFF ? 1 : id + 1;
        // A name every session and player can be told apart by: the id is appended (in place of the
        // last characters when needed) until it is unique.
        const auto taken = [&](const std::string& n) {
            for (const auto& [k, s] : m_sessions)
                if (s->Name() == n) return true;
            return m_players.count(n) != 0 || n == "default";
        };
        name = requested;
        for (std::uint32_t suffix = id; taken(name); ++suffix) {
            const std::string digits = std::to_string(suffix);
            // With id 7 a taken "Alpha" becomes "Alpha7", then "Alpha8". A 31-byte name with
            // suffix 12 keeps its first 29 bytes, so the result never exceeds the limit.
            name = requested.substr(0, MessageBase::kMaxName - digits.size()) + digits;
        }
        auto s = std::make_unique<ServerSession>(*this, id, name);
        if (!m_settings.logFolder.empty()) {
            const std::string stem = FileNameSafe(name.substr(0, MessageBase::kMaxName));
            s->SetLogNames(NumberedName(m_settings.logFolder, stem, ".", "-" + OwnName() + ".EVT", false),
                           NumberedName(m_settings.logFolder, stem, ".", "-" + OwnName() + "_chat", false));
        }
        made = s.get();
        m_sessions.emplace(id, std::move(s));
        m_nextSessionId = id + 1;
    }
    // Started after both locks are released, so the new thread does not find them held by its
    // creator.
    made->Start();
    MsgSessionInfo announce(SessionInfo{static_cast<std::uint16_t>(id), name, 1});
    announce.Execute(*this);
    return id;
}

ServerSession* MessageQueue::FindSession(std::uint32_t id)
{
    ThreadSafe guard(m_sessionMapLock);
    auto it = m_sessions.find(id);
    // The map keeps ownership; the pointer is valid until ReapFinishedSessions takes the session
    // out.
    return it != m_sessions.end() ? it->second.get() : nullptr;
}

std::size_t MessageQueue::SessionCount()
{
    ThreadSafe guard(m_sessionMapLock);
    return m_sessions.size();
}

void MessageQueue::SetSessionState(std::uint32_t state)
{
    ServerSession* s = GetCurrentSession();
    // The exchange returns the former state, so setting the same state twice announces nothing the
    // second time.
    if (s == nullptr || s->state.exchange(state) == state) return;
    const SessionInfo info{static_cast<std::uint16_t>(s->Id()), s->Name(), static_cast<std::uint16_t>(state)};
    PostControlMessage(MsgSessionInfo(info));
    // The post is meant for the clients. The server handles its own copy through the list of this
    // session, on the thread that is calling now.
    QueueLocalMessage(new MsgSessionInfo(info));
}

bool MessageQueue::WaitForClientAcks(ServerSession& s, std::uint64_t now_ms)
{
    if (!s.awaitingAcks) return true;
    // 0 means that no wait is running; the first call for an update starts the clock.
    if (s.waitStart_ms == 0) s.waitStart_ms = now_ms;
    // One late member is enough to hold the session. Those with kSkipChecks are not waited for.
    const std::uint32_t update = s.updateNumber.load();
    std::string late;
    {
        ThreadSafe guard(m_playersLock);
        for (const auto& [name, d] : m_players)
            if (d->sessionId == s.Id() && (d->status & ClientData::kSkipChecks) == 0 && d->lastAck != update) {
                late = name;
                break;
            }
    }
    if (late.empty()) {
        s.waitStart_ms = 0;
        s.awaitingAcks = false;
        // The number wraps to 1, not 0: a member who has just joined has lastAck 0 and would
        // otherwise count as having answered.
        s.updateNumber = update == 0xFFFFFFFFu ? 1 : update + 1;
        return true;
    }
    // A time before the start counts as no wait at all; the unsigned subtraction would give a huge
    // number and drop the player.
    const std::uint64_t waited = now_ms >= s.waitStart_ms ? now_ms - s.waitStart_ms : 0;
    // With a timeout of 10000, a wait of 10000 still goes on and 10001 ends it.
    if (waited <= m_settings.updateTimeout_ms) return false;
    // The next late member of this update gets a wait of its own: one drop does not cascade into the
    // next player at once.
    s.waitStart_ms = now_ms;
    // The late player is moved out of the session but stays connected. If it was the controller,
    // the role is passed on or the session is stopped.
    SetClientSession(late, 0);
    statusChanged = true;
    const Session* game = s.Game();
    const bool replay = game != nullptr && game->replayPlayback != 0;
    std::ostringstream o;
    o << late << " failed to acknowlege update " << update << " recipt after " << std::fixed << std::setprecision(2)
      << static_cast<double>(waited) / 1000.0 << " seconds\n";
    if (!replay) QueueSave(s);  // a replay has nothing of its own to save
    PostGameMessage(o.str());
    WriteMPLog(o.str());
    return false;
}

void MessageQueue::QueueSave(ServerSession& s)
{
    auto save = CreateMessage(static_cast<std::uint32_t>(MessageType::SaveGame));
    save->SetSender(OwnName());
    // Goes to the list of the session given, not to the calling thread's: OnLeft calls this from
    // outside the session, and the save has to run on the session's own thread.
    s.Messages().Append(save.release());
}

std::uint16_t MessageQueue::SettleTimeCompression(const std::vector<ClientData>& players, std::uint32_t sessionId)
{
    // Starts at the largest 16-bit value, so the first request counted replaces it and the cast at
    // the end loses nothing.
    std::uint32_t minimum = 65535;
    bool counted = false;
    std::uint16_t watching = 1;
    for (const ClientData& d : players) {
        // Members of other sessions, those exempt from checks and the server's own entry have no
        // say.
        if (d.sessionId != sessionId || (d.status & (ClientData::kSkipChecks | ClientData::kServer)) != 0) continue;
        if ((d.status & ClientData::kNew) == 0) {
            minimum = std::min<std::uint32_t>(minimum, d.requestedCompression);
            counted = true;
        } else if ((d.status & ClientData::kController) != 0) {
            watching = d.requestedCompression;
        }
    }
    // The slowest settled member decides: requests of 8 and 4 beside a new controller's 20 give 4.
    // If all members are still new, the controller's 20 applies, and without a controller 1.
    return counted ? static_cast<std::uint16_t>(minimum) : watching;
}

void MessageQueue::SetClientTimeCompression(std::uint16_t compression)
{
    {
        ThreadSafe guard(m_playersLock);
        ClientData* d = FindPlayer(OwnName());
        if (d == nullptr) return;
        d->requestedCompression = compression;
    }
    EvaluateSessionTimeCompression(nullptr);
}

void MessageQueue::EvaluateSessionTimeCompression(ServerSession* s)
{
    if (s == nullptr) s = GetCurrentSession();
    if (s == nullptr) return;
    // The session's thread hands it to its world between two steps.
    s->timeCompression = SettleTimeCompression(PlayersSnapshot(), s->Id());
    s->compressionSettled = true;
    statusChanged = true;
}

bool MessageQueue::ReapFinishedSessions()
{
    std::unique_ptr<ServerSession> reaped;
    {
        ThreadSafe guard(m_sessionMapLock);
        // A cheap way out for the usual case that no session has ended.
        if (m_finished.load() == 0) return false;
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->second->stop.load() && it->second->finished.load()) {
                // Moved out under the lock but destroyed after it: the destruction joins the
                // session's thread, which may itself still need the map lock. One session is taken
                // per call.
                reaped = std::move(it->second);
                m_sessions.erase(it);
                --m_finished;
                break;
            }
    }
    if (!reaped) return false;
    // Read before the reset, as the removal notice below still needs it.
    const std::uint16_t id = static_cast<std::uint16_t>(reaped->Id());
    reaped.reset();  // joins its thread
    MsgSessionInfo removed(SessionInfo{id, {}, SessionInfo::kRemoved});
    UpdateSessionInfo(removed.info);
    if (!m_closing.load()) PostControlMessage(removed);
    return true;
}

// ---- catalogue and database image ----

BattlesetInfoList MessageQueue::CatalogueCopy()
{
    std::lock_guard<std::mutex> g(m_catalogueLock);
    return m_catalogue;
}

bool MessageQueue::CatalogueEntry(std::uint32_t battleset, std::int32_t scenario, ScenarioInfo* entry)
{
    std::lock_guard<std::mutex> g(m_catalogueLock);
    auto set = m_catalogue.entries.find(battleset);
    if (set == m_catalogue.entries.end()) return false;
    // A negative scenario asks only whether the battleset exists; `entry` is then left untouched.
    // It may be null in either case.
    if (scenario < 0) return true;
    auto it = set->second.scenarios.entries.find(static_cast<std::uint32_t>(scenario));
    if (it == set->second.scenarios.entries.end()) return false;
    if (entry != nullptr) *entry = it->second;
    return true;
}

void MessageQueue::SetCatalogue(BattlesetInfoList list)
{
    std::lock_guard<std::mutex> g(m_catalogueLock);
    m_catalogue = std::move(list);
}

void MessageQueue::AddSaveGame(const std::string& path)
{
    ScenarioInfo entry;
    // A file that yields no entry is passed over without a message.
    if (!SavedGameEntry(path, entry)) return;
    std::uint32_t key = 1;
    {
        std::lock_guard<std::mutex> g(m_catalogueLock);
        auto it = m_catalogue.entries.find(BattlesetInfoList::kSavedGames);
        if (it == m_catalogue.entries.end()) {
            PostGameMessage("Unable to add Save Game, Battleset info not found\n");
            return;
        }
        auto& games = it->second.scenarios.entries;
        // One more than the highest key: 1, 2 and 5 give 6. Gaps are not filled, so a number that
        // clients already know does not come to mean another game.
        if (!games.empty()) key = games.rbegin()->first + 1;
        games[key] = entry;
    }
    // Clients get the key along with the entry and so can file it under the same number. Posted
    // after the lock is released.
    PostControlMessage(MsgAddSaveGame(key, entry));
}

void MessageQueue::AddSavedGameEntry(std::uint32_t key, const ScenarioInfo& entry)
{
    std::lock_guard<std::mutex> g(m_catalogueLock);
    auto it = m_catalogue.entries.find(BattlesetInfoList::kSavedGames);
    // Takes the key as given where AddSaveGame picks one, and replaces an entry already under it.
    // Without a saved-games battleset nothing happens.
    if (it != m_catalogue.entries.end()) it->second.scenarios.entries[key] = entry;
}

void MessageQueue::SetAnnexImageBuilder(std::function<std::string()> builder)
{
    std::lock_guard<std::mutex> g(m_annexLock);
    m_annexBuilder = std::move(builder);
    // Discards the image made by the former builder; the next chunk asked for builds a new one.
    m_annexImage.reset();
}

std::string MessageQueue::AnnexChunk(std::uint32_t index, bool& last)
{
    std::lock_guard<std::mutex> g(m_annexLock);
    // Built once, at the first request, and kept, so that all chunks are cut from the same bytes.
    // The lock is held during the build, so a second caller waits for it instead of building its
    // own. Without a builder the image is empty.
    if (!m_annexImage) m_annexImage = std::make_unique<std::string>(m_annexBuilder ? m_annexBuilder() : std::string());
    return GetBlobChunk(*m_annexImage, index, last);
}

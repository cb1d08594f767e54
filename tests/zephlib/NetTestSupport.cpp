/*
 * Runs the peer program as a child process and turns its output into a searchable queue of lines.
 * Commands go down one pipe; replies and subscriber events come back mixed on another, are cut
 * into lines by Pump and are picked out by prefix. Nothing reads the pipe in the background, so
 * lines enter a peer's queue only while Take or Count runs. The rest builds raw frames and sockets
 * for talking to an endpoint without the library, and releases the default log when the tests end.
 */
#include "NetTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "platform/NetAddress.h"
#include "zephlib/Logger.h"

#ifndef NET_PEER_PATH
#error "NET_PEER_PATH must name the peer program"
#endif

namespace nettest {

void LineQueue::Push(const std::string& line)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_lines.push_back(line);
    }
    // Wakes all waiters because each may want a different prefix; waking just one could pick a
    // thread the line does not suit.
    m_changed.notify_all();
}

std::string LineQueue::Take(const std::string& prefix, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> g(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
            if (it->compare(0, prefix.size(), prefix) == 0) {
                std::string line = *it;
                m_lines.erase(it);
                return line;
            }
        }
        if (m_changed.wait_until(g, deadline) == std::cv_status::timeout) {
            // One last look, because a line may have been pushed between the deadline and getting
            // the lock back. With a zero timeout this is simply a second scan.
            for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
                if (it->compare(0, prefix.size(), prefix) == 0) {
                    std::string line = *it;
                    m_lines.erase(it);
                    return line;
                }
            return std::string();
        }
    }
}

std::size_t LineQueue::Count(const std::string& prefix)
{
    std::lock_guard<std::mutex> g(m_lock);
    std::size_t n = 0;
    for (const auto& l : m_lines) n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

Peer::Peer()
{
    int in[2], out[2];
    // Close-on-exec keeps these ends out of peers started later; an inherited write end would hold
    // this child's stdin open after the parent closed it.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    const char* peer = NET_PEER_PATH;  // made before the fork: the child only calls exec
    m_pid = fork();
    if (m_pid == 0) {
        // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
        // survive the exec.
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(peer, peer, static_cast<char*>(nullptr));
        // Reached only if exec failed; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // The parent drops the child's ends; if it kept out[1], reading would never reach end of file
    // after the child ended.
    close(in[0]);
    close(out[1]);
    m_toChild = in[1];
    m_fromChild = out[0];
}

Peer::~Peer()
{
    if (m_toChild >= 0) {
        // Both the command and the end of input that follows make the peer leave its loop. The
        // output pipe is closed last, so the peer can still print while it shuts down.
        Command("quit");
        close(m_toChild);
    }
    if (m_pid > 0) {
        // A peer that does not end on its own within a few seconds is killed.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_fromChild >= 0) close(m_fromChild);
}

// Ends the peer with no chance to release its endpoint. Waiting for it leaves no zombie, and the
// cleared fields make the destructor skip those steps. The output pipe stays open, so lines
// already written can still be taken.
void Peer::Kill()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_toChild >= 0) close(m_toChild);
    m_toChild = -1;
}

void Peer::Command(const std::string& line)
{
    const std::string l = line + "\n";
    if (m_toChild >= 0) {
        // The child may have gone; a broken pipe is reported as an error, not a signal.
        signal(SIGPIPE, SIG_IGN);
        [[maybe_unused]] auto n = write(m_toChild, l.data(), l.size());
    }
}

void Peer::Pump()
{
    char buf[4096];
    for (;;) {
        pollfd p{m_fromChild, POLLIN, 0};
        // A zero timeout means this drains what is there and never waits.
        if (m_fromChild < 0 || poll(&p, 1, 0) <= 0) return;
        const ssize_t n = read(m_fromChild, buf, sizeof buf);
        if (n <= 0) return;
        m_partial.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        // A read may end in mid-line, so the tail stays in m_partial: "joi" followed by "ned A\n"
        // becomes the one line "joined A".
        while ((nl = m_partial.find('\n')) != std::string::npos) {
            m_lines.Push(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
    }
}

std::string Peer::Take(const std::string& prefix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Pump();
        // Waiting inside the queue would be pointless, as only Pump fills it; the waiting is done
        // on the pipe below.
        std::string line = m_lines.Take(prefix, std::chrono::milliseconds(0));
        if (!line.empty()) return line;
        if (std::chrono::steady_clock::now() >= deadline) return std::string();
        pollfd p{m_fromChild, POLLIN, 0};
        poll(&p, 1, 20);
    }
}

std::size_t Peer::Count(const std::string& prefix)
{
    Pump();
    return m_lines.Count(prefix);
}

// Events that arrive before the reply stay queued. An "error" line does not match the expected
// prefix, so a failed command gives an empty string after the full default timeout.
std::string Peer::Ask(const std::string& line, const std::string& reply)
{
    Command(line);
    return Take(reply);
}

std::string Peer::ReceiveText(const std::string& group, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string r = Ask("recv " + group, "recv ");
        // "recv hello" yields "hello" after the five characters of "recv ". An empty answer,
        // meaning no reply came, also yields "-".
        if (r != "recv -" || std::chrono::steady_clock::now() >= deadline) return r.size() > 5 ? r.substr(5) : "-";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

plat::Socket ConnectRaw(std::uint16_t port)
{
    plat::Socket s = plat::Socket::CreateStream();
    s.Connect(*plat::ParseIPv4("127.0.0.1"), port);
    return s;
}

std::string FrameBytes(std::uint32_t magic, std::uint32_t kind, const std::string& group, const std::string& payload)
{
    std::string s;
    // Both lengths come from the strings, so they always agree with the bytes that follow; only
    // magic and kind can be wrong. Words go low byte first: a length of 3 is 03 00 00 00.
    const std::uint32_t words[5] = {magic, static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(group.size()), kind, 0};
    for (std::uint32_t v : words)
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s + group + payload;
}

bool ClosedByPeer(plat::Socket& s, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        // Worked out afresh on each pass, so a peer that keeps sending cannot stretch the total
        // time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (s.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, static_cast<int>(left.count())) !=
            plat::SocketWaitResult::Ready)
            return false;
        const plat::SocketIo io = s.Receive(buf, sizeof buf);
        // Zero bytes is an orderly close; a failure such as a reset counts as closed too, while
        // "would block" just goes round again.
        if (io.bytes == 0 || (io.Failed() && !io.WouldBlock())) return true;
    }
    return false;
}

}  // namespace nettest

namespace {
// The library logs to the default log; its logger lives until released.
class ReleaseLog : public ::testing::Environment {
public:
    void TearDown() override { Logger::Release(""); }
};
// Registered before main runs; gtest takes ownership of the object, so it must not be deleted
// here.
[[maybe_unused]] ::testing::Environment* const g_releaseLog = ::testing::AddGlobalTestEnvironment(new ReleaseLog);
}  // namespace

#pragma once
// A private X server for one test process: Xvfb picks a free display number and reports it through a
// pipe (-displayfd), so parallel test processes never collide. DISPLAY is set while it runs.
//
// The server gets that pipe and /dev/null on 0 to 2, nothing else of the test's (a server left behind
// would hold the test's output pipes and lock files open), and runs in a process group of its own. It
// ends with the thread that started it, also when the test is killed (a parent-death signal), unless
// it is made to outlive the test process: then it ends when stopped by its pid, when the process that
// ran the test (CTest, or a shell) ends, or after kKeptLimit, whichever comes first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

class XvfbServer {
public:
    enum Life {
        kEndsWithTest,     ///< with the thread that made it: make it on one that outlives the object
        kOutlivesTest,     ///< for a later test process of the same run (see Keep)
    };
    /// A server left for later test processes ends after this at the latest.
    static constexpr std::chrono::minutes kKeptLimit{30};

    explicit XvfbServer(const std::string& screen = "1280x1024x24", Life life = kEndsWithTest) : m_life(life)
    {
        const std::string program = FindOnPath("Xvfb");
        if (program.empty()) throw std::runtime_error("cannot start Xvfb (install the xvfb package)");
        int display[2], pid[2] = {-1, -1};
        if (pipe2(display, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        if (life == kOutlivesTest && pipe2(pid, O_CLOEXEC) != 0) {
            close(display[0]);
            close(display[1]);
            throw std::runtime_error("pipe failed");
        }
        // Everything the child runs is built here: after fork only async-signal-safe calls.
        const std::string fd = std::to_string(kDisplayFd);
        const char* argv[] = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
        const pid_t runner = getppid();
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            if (life == kEndsWithTest) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parent) _exit(127);
                Exec(program.c_str(), argv, display[1], -1);
            }
            Keeper(program.c_str(), argv, display[1], pid[1], runner);
        }
        close(display[1]);
        if (pid[1] >= 0) close(pid[1]);
        if (child < 0) {
            close(display[0]);
            if (pid[0] >= 0) close(pid[0]);
            throw std::runtime_error("cannot start Xvfb: fork failed");
        }
        setpgid(child, child);  // as the child does, whichever runs first
        m_pid = child;
        if (life == kOutlivesTest) {
            m_keeper = child;
            m_pid = -1;
            pid_t server = -1;
            if (ReadAll(pid[0], &server, sizeof server, std::chrono::seconds(10))) m_pid = server;
            close(pid[0]);
        }
        // The number arrives as decimal digits and a line end once the server accepts clients.
        std::string number;
        if (m_pid > 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (number.empty() || number.back() != '\n') {
                char c;
                if (!ReadAll(display[0], &c, 1, deadline - std::chrono::steady_clock::now())) break;
                number += c;
            }
        }
        close(display[0]);
        if (number.empty() || number.back() != '\n') {
            Stop();
            throw std::runtime_error("Xvfb did not report its display");
        }
        number.pop_back();
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return m_display; }
    pid_t Pid() const { return m_pid; }
    /// Leaves a server made to outlive the test running after this object is gone (a later test process
    /// goes on using it; its pid stops it).
    void Keep()
    {
        if (m_life != kOutlivesTest) throw std::logic_error("only a server made to outlive its test can be kept");
        m_pid = -1;
        m_kept = true;
    }

private:
    static constexpr int kDisplayFd = 3;

    static std::string FindOnPath(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        for (std::size_t from = 0; from <= dirs.size();) {
            std::size_t to = dirs.find(':', from);
            if (to == std::string::npos) to = dirs.size();
            const std::string dir = to > from ? dirs.substr(from, to - from) : ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            from = to + 1;
        }
        return {};
    }

    /// In a forked child: the display pipe on kDisplayFd (and `keep` on kDisplayFd + 1 when given),
    /// /dev/null on 0 to 2, every other descriptor closed.
    static void KeepOnly(int displayPipe, int keep)
    {
        if (displayPipe == kDisplayFd + 1 || keep == kDisplayFd) {  // out of the way of each other
            const int moved = fcntl(displayPipe, F_DUPFD, kDisplayFd + 2);
            const int movedKeep = keep >= 0 ? fcntl(keep, F_DUPFD, kDisplayFd + 2) : -1;
            displayPipe = moved;
            keep = movedKeep;
        }
        dup2(displayPipe, kDisplayFd);  // a dup carries no close-on-exec
        if (displayPipe == kDisplayFd) fcntl(kDisplayFd, F_SETFD, 0);
        int last = kDisplayFd;
        if (keep >= 0) {
            dup2(keep, kDisplayFd + 1);
            if (keep == kDisplayFd + 1) fcntl(kDisplayFd + 1, F_SETFD, 0);
            last = kDisplayFd + 1;
        }
        const int null = open("/dev/null", O_RDWR);
        for (int i = 0; i < 3; ++i)
            if (null != i) dup2(null, i);
        syscall(SYS_close_range, last + 1, ~0U, 0);
    }

    [[noreturn]] static void Exec(const char* program, const char* const* argv, int displayPipe, int keep)
    {
        KeepOnly(displayPipe, keep);
        execve(program, const_cast<char* const*>(argv), environ);
        _exit(127);
    }

    /// The child that outlives the test: it starts the server (which ends with it), tells its pid and
    /// waits for the first of the server's end, the runner's end and the limit.
    [[noreturn]] static void Keeper(const char* program, const char* const* argv, int displayPipe, int pidPipe, pid_t runner)
    {
        KeepOnly(displayPipe, pidPipe);
        const pid_t keeper = getpid();
        const pid_t server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != keeper) _exit(127);
            close(kDisplayFd + 1);
            execve(program, const_cast<char* const*>(argv), environ);
            _exit(127);
        }
        if (server < 0) _exit(127);
        ssize_t written = write(kDisplayFd + 1, &server, sizeof server);
        (void)written;
        close(kDisplayFd + 1);
        close(kDisplayFd);
        pollfd ends[2] = {{static_cast<int>(syscall(SYS_pidfd_open, server, 0)), POLLIN, 0},
                          {static_cast<int>(syscall(SYS_pidfd_open, runner, 0)), POLLIN, 0}};
        // A runner already gone (or no pidfd) leaves only the limit.
        if (ends[1].fd >= 0) {
            const int limit = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kKeptLimit).count());
            while (poll(ends, 2, limit) < 0 && errno == EINTR) {
            }
        }
        kill(server, SIGTERM);
        for (int i = 0; i < 50 && waitpid(server, nullptr, WNOHANG) == 0; ++i) {
            const timespec tick{0, 100'000'000};
            nanosleep(&tick, nullptr);
        }
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
        _exit(0);
    }

    template <class Duration>
    static bool ReadAll(int fd, void* into, std::size_t size, Duration patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        auto* bytes = static_cast<char*>(into);
        for (std::size_t got = 0; got < size;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            const ssize_t n = read(fd, bytes + got, size - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            if (m_keeper < 0) waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_keeper > 0 && !m_kept) {
            // It ends once its server has; one that never told a server ends here (and a server with it).
            if (m_display.empty()) kill(m_keeper, SIGTERM);
            waitpid(m_keeper, nullptr, 0);
        }
        m_keeper = -1;
    }

    Life m_life;
    pid_t m_pid = -1;
    pid_t m_keeper = -1;
    bool m_kept = false;
    std::string m_display;
};

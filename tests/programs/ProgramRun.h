#pragma once
// A game program run in a folder from a test, its output kept beside its log; killed if still running.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

/// The program running in a folder; its exit code once it ended.
class ProgramRun {
public:
    ProgramRun(const std::string& folder, std::vector<std::string> args, const std::string& binary = ORVANEL3_BINARY)
    {
        args.insert(args.begin(), binary);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // What the program tells the terminal, kept beside its log.
        posix_spawn_file_actions_addopen(&actions, 1, (folder + "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (folder + "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    /// A program another test process started and left running: watched by its pid, never killed here.
    explicit ProgramRun(pid_t running) : m_pid(running), m_child(false), m_kept(true) {}
    ~ProgramRun()
    {
        if (m_pid > 0 && !m_done && !m_kept) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running()
    {
        if (m_pid <= 0 || m_done) return false;
        if (!m_child) return kill(m_pid, 0) == 0;
        return waitpid(m_pid, nullptr, WNOHANG) == 0;
    }
    /// Leaves the program running after this object is gone (a later test process watches it).
    void Keep() { m_kept = true; }
    /// Waits until it has ended; for one this process did not start, the exit code cannot be known:
    /// true once it is gone.
    bool WaitGone(std::chrono::steady_clock::duration patience)
    {
        if (m_child) return Wait(patience) > -1000;
        for (const auto deadline = std::chrono::steady_clock::now() + patience; Running();) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    /// The exit code, or -1000 when it did not end in time (then it is killed), -2000 for a signal.
    int Wait(std::chrono::steady_clock::duration patience = std::chrono::seconds(120))
    {
        if (m_pid <= 0 || !m_child) return -3000;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1000;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_done = true;
        if (WIFSIGNALED(status)) return -2000 - WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    bool m_child = true;  // started here: waited for, its code known
    bool m_kept = false;  // left running when this object goes
};

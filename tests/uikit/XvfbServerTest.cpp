// The tests' private X server holds nothing of the test that started it (a server left behind once
// held the test slots' lock files for half an hour), runs in a process group of its own, and does not
// outlive its test: killed with it, or, when left for later test processes, ended with their run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "XvfbServer.h"
#include "support/TempFolder.h"

namespace {
using namespace std::chrono_literals;

/// What each of a process's descriptors is open on (/proc's link text: a path, "pipe:[n]", "socket:[n]").
std::map<int, std::string> Descriptors(pid_t pid)
{
    std::map<int, std::string> open;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec) open[std::stoi(entry.path().filename().string())] = target.string();
    }
    return open;
}

/// Whether the process has ended (gone, or a zombie no one has reaped yet).
bool Ended(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

bool EndsWithin(pid_t pid, std::chrono::steady_clock::duration patience)
{
    for (const auto deadline = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < deadline;) {
        if (Ended(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return Ended(pid);
}

/// One pid from a pipe, waited for with a bound; -1 when none came.
pid_t ReadPid(int fd)
{
    pid_t pid = -1;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60'000) <= 0 || read(fd, &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) return -1;
    return pid;
}

void Tell(int fd, pid_t pid)
{
    if (write(fd, &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(3);
}
}  // namespace

TEST(XvfbServer, HoldsNothingOfItsTestButNullOnItsStandardDescriptors)
{
    // What a test has open that a server must not keep: a held lock file and a pipe, neither closed on exec.
    TempFolder folder("xvfb");
    const int lock = open(folder.File("slot.lock").c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);

    XvfbServer server("640x480x24");
    ASSERT_GT(server.Pid(), 0);
    EXPECT_EQ(getpgid(server.Pid()), server.Pid()) << "in a process group of its own";
    const auto theirs = Descriptors(server.Pid());
    const auto ours = Descriptors(getpid());
    ASSERT_FALSE(theirs.empty());
    std::set<std::string> ourTargets;
    for (const auto& [fd, target] : ours) ourTargets.insert(target);
    for (int fd = 0; fd < 3; ++fd) {
        ASSERT_TRUE(theirs.count(fd)) << "descriptor " << fd;
        EXPECT_EQ(theirs.at(fd), "/dev/null") << "descriptor " << fd;
    }
    for (const auto& [fd, target] : theirs) {
        if (target != "/dev/null") {
            EXPECT_FALSE(ourTargets.count(target)) << "the server holds the test's " << target << " on " << fd;
        }
    }

    // So the pipe's reader sees its end once the test closes the writer, and the lock is free for another.
    close(output[1]);
    char byte;
    pollfd p{output[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 5'000), 1);
    EXPECT_EQ(read(output[0], &byte, 1), 0);
    close(output[0]);
    close(lock);
    const int again = open(folder.File("slot.lock").c_str(), O_RDWR);
    EXPECT_EQ(flock(again, LOCK_EX | LOCK_NB), 0);
    close(again);
}

TEST(XvfbServer, EndsWhenTheProcessThatStartedItIsKilled)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {  // a test process that CTest kills on its timeout
        close(report[0]);
        XvfbServer server("640x480x24");
        Tell(report[1], server.Pid());
        for (;;) pause();
    }
    close(report[1]);
    const pid_t x = ReadPid(report[0]);
    close(report[0]);
    ASSERT_GT(x, 0);
    EXPECT_FALSE(Ended(x));
    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    EXPECT_TRUE(EndsWithin(x, 10s)) << "Xvfb " << x << " outlived its test";
    if (!Ended(x)) kill(x, SIGKILL);
}

TEST(XvfbServer, OneKeptForLaterTestsOutlivesItsTestAndEndsWithTheirRun)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t run = fork();  // stands for CTest: the test processes of one run are its children
    ASSERT_GE(run, 0);
    if (run == 0) {
        const pid_t test = fork();
        if (test == 0) {
            close(report[0]);
            {
                XvfbServer server("640x480x24", XvfbServer::kOutlivesTest);
                Tell(report[1], server.Pid());
                server.Keep();
            }
            _exit(0);
        }
        waitpid(test, nullptr, 0);
        Tell(report[1], test);  // the test is over
        for (;;) pause();
    }
    close(report[1]);
    const pid_t x = ReadPid(report[0]);
    const pid_t test = ReadPid(report[0]);
    const std::string reportPipe = Descriptors(getpid())[report[0]];
    close(report[0]);
    ASSERT_GT(x, 0);
    ASSERT_GT(test, 0);
    for (const auto& [fd, target] : Descriptors(x)) {
        EXPECT_NE(target, reportPipe) << "the kept server holds its test's pipe on " << fd;
    }
    EXPECT_TRUE(Ended(test));
    EXPECT_FALSE(Ended(x)) << "the kept server ended with its test";
    EXPECT_NE(getpgid(x), getpgid(0)) << "in a process group of its own";
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    EXPECT_TRUE(EndsWithin(x, 10s)) << "Xvfb " << x << " outlived the run of its tests";
    if (!Ended(x)) kill(x, SIGKILL);
}

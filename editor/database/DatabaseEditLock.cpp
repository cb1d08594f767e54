#include "editor/database/DatabaseEditLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "annex/AnnexDatabaseLoad.h"
#include "common/GameErrors.h"

namespace {

// The holder's pid as it wrote it; 0 when the file holds none.
pid_t ReadHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    long pid = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        pid = pid * 10 + (text[i] - '0');
        if (pid > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<pid_t>(pid);
}

// The path still names the file open on `fd`.
bool NamesFile(const std::string& path, int fd)
{
    struct stat byPath {}, byFd {};
    return ::stat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev &&
           byPath.st_ino == byFd.st_ino;
}

}  // namespace

DatabaseEditLock::State DatabaseEditLock::Acquire(const std::string& folder)
{
    if (HeldFor(folder))
        return state_ = State::Held;
    Release();
    message_.clear();
    holder_ = 0;
    const std::string path = folder + kFileName;
    // The holder removes the file when it lets go: a lock taken on a file that was removed (or
    // replaced) meanwhile guards nothing, so the file is opened again until the lock is on the
    // one the path names.
    int fd = -1;
    int lockError = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            break;
        lockError = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (lockError != 0 || NamesFile(path, fd))
            break;
        ::close(fd);
        fd = -1;
        errno = EAGAIN;  // removed under us every time: someone keeps taking and dropping it
    }
    if (fd < 0) {
        message_ = "Database " + folder + " cannot be locked for editing (" + path + ": " + std::strerror(errno) +
                   "): saving is disabled";
        return state_ = State::Failed;
    }
    if (lockError != 0) {
        holder_ = ReadHolder(fd);
        ::close(fd);
        if (lockError == EWOULDBLOCK) {
            message_ = "Database " + folder + " is open in another editor (process " + std::to_string(holder_) +
                       "): saving is disabled";
            return state_ = State::HeldElsewhere;
        }
        message_ = "Database " + folder + " cannot be locked for editing (" + std::strerror(lockError) +
                   "): saving is disabled";
        return state_ = State::Failed;
    }
    // The lock is ours: say who holds it for the next editor's message.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock still stands; only the name of its holder is missing.
    }
    fd_ = fd;
    folder_ = folder;
    holder_ = ::getpid();
    return state_ = State::Held;
}

void DatabaseEditLock::Release()
{
    if (fd_ >= 0) {
        // Removed while still held, so the folder keeps no lock file of an editor that closed; the
        // next editor's Acquire sees the removal and makes a new one.
        ::unlink((folder_ + kFileName).c_str());
        ::close(fd_);  // drops the flock
        fd_ = -1;
    }
    folder_.clear();
    state_ = State::NotHeld;
}

DatabaseEditLock& ProgramDatabaseEditLock()
{
    static DatabaseEditLock lock;
    return lock;
}

bool RequireDatabaseEditLock(const std::string& folder)
{
    DatabaseEditLock& lock = ProgramDatabaseEditLock();
    if (lock.Acquire(folder) == DatabaseEditLock::State::Held)
        return true;
    ReportNonfatalError(lock.Message());
    return false;
}

void InstallDatabaseEditLock()
{
    TakeDatabaseEditLockHook = [](const std::string& folder) { return RequireDatabaseEditLock(folder); };
}

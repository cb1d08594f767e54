#include "annex/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The old file's second name while a set commits; like the temporaries, a name of our own.
constexpr const char* kKeptSuffix = ".old.tmp";

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// Writes the temporary and starts its write-back; the descriptor stays open for the flush. On
// failure nothing of it is left.
int WriteTemporary(const std::string& temp, std::initializer_list<std::string_view> pieces, std::string* error,
                   mode_t mode)
{
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Fail(error, "cannot create " + temp);
        return -1;
    }
    const auto drop = [&](const std::string& what) {
        Fail(error, what + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    };
    // An older temporary may carry wider bits than asked for (the pass-phrase file is 0600).
    if (::fchmod(fd, mode) != 0)
        return drop("cannot set the mode of ");
    for (const std::string_view piece : pieces) {
        const char* p = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return drop("cannot write ");
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Only a start: the flush in Commit waits for it. Where the call is not supported the flush
    // does all the work.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return fd;
}

// Where the folder takes no hard links: the old contents copied (only read back by this process,
// so not flushed). errno stays that of the failure when the copy fails.
bool CopyOld(const std::string& path, const std::string& old)
{
    const int saved = errno;
    std::error_code ec;
    if (std::filesystem::copy_file(path, old, std::filesystem::copy_options::overwrite_existing, ec))
        return true;
    ::unlink(old.c_str());
    errno = saved;
    return false;
}

}  // namespace

std::function<int(const std::string& from, const std::string& to)> StagedFileRenameHook =
    [](const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); };

bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, std::string* error, mode_t mode)
{
    StagedFileSet set;
    return set.Stage(path, data, size, error, mode) && set.Commit(error);
}

bool StagedFileSet::Stage(const std::string& path, const void* data, std::size_t size, std::string* error, mode_t mode)
{
    return Stage(path, {std::string_view(static_cast<const char*>(data), size)}, error, mode);
}

bool StagedFileSet::Stage(const std::string& path, std::initializer_list<std::string_view> pieces, std::string* error,
                          mode_t mode)
{
    const int fd = WriteTemporary(path + ".tmp", pieces, error, mode);
    if (fd < 0)
        return false;
    staged_.push_back({path, fd});
    return true;
}

bool StagedFileSet::FlushAll(std::string* error)
{
    for (Staged& file : staged_) {
        const bool flushed = ::fsync(file.fd) == 0;
        if (!flushed)
            Fail(error, "cannot flush " + file.path + ".tmp");
        const bool closed = ::close(file.fd) == 0;
        file.fd = -1;
        if (flushed && !closed)
            Fail(error, "cannot close " + file.path + ".tmp");
        if (!flushed || !closed) {
            failed_ = file.path;
            break;
        }
    }
    if (failed_.empty())
        return true;
    Abort();
    return false;
}

bool StagedFileSet::Commit(std::string* error)
{
    failed_.clear();
    if (!FlushAll(error))
        return false;
    const std::size_t count = staged_.size();
    // Old contents stay reachable under "<path>.old.tmp" until every rename is done.
    std::vector<bool> kept(count, false);
    const auto dropKept = [&](std::size_t from) {
        for (std::size_t i = from; i < count; ++i)
            if (kept[i])
                ::unlink((staged_[i].path + kKeptSuffix).c_str());
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& path = staged_[i].path;
        const std::string old = path + kKeptSuffix;
        ::unlink(old.c_str());  // left by a save that ended midway
        if (::link(path.c_str(), old.c_str()) == 0 || (errno != ENOENT && CopyOld(path, old))) {
            kept[i] = true;
        } else if (errno != ENOENT) {
            Fail(error, "cannot keep the old " + path);
            dropKept(0);
            Abort();
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& path = staged_[i].path;
        if (StagedFileRenameHook(path + ".tmp", path) == 0)
            continue;
        Fail(error, "cannot replace " + path);
        failed_ = path;
        // Back out: the files renamed so far get their old contents again, newly made ones go.
        for (std::size_t j = 0; j < i; ++j) {
            const std::string& done = staged_[j].path;
            const bool back = kept[j] ? std::rename((done + kKeptSuffix).c_str(), done.c_str()) == 0
                                      : ::unlink(done.c_str()) == 0;
            if (back) {
                kept[j] = false;
            } else if (error) {
                *error += "; cannot put back " + done + ": " + std::strerror(errno);
            }
        }
        dropKept(i);
        staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
        Abort();
        return false;
    }
    dropKept(0);
    staged_.clear();
    return true;
}

void StagedFileSet::Abort()
{
    for (const Staged& file : staged_) {
        if (file.fd >= 0)
            ::close(file.fd);
        ::unlink((file.path + ".tmp").c_str());
    }
    staged_.clear();
}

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

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// Writes and flushes the temporary; on failure nothing of it is left.
bool WriteTemporary(const std::string& temp, const void* data, std::size_t size, std::string* error, mode_t mode)
{
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return Fail(error, "cannot create " + temp);
    // An older temporary may carry wider bits than asked for (the pass-phrase file is 0600).
    if (::fchmod(fd, mode) != 0) {
        Fail(error, "cannot set the mode of " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(error, "cannot write " + temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        Fail(error, "cannot flush " + temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        Fail(error, "cannot close " + temp);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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
    if (!WriteTemporary(path + ".tmp", data, size, error, mode))
        return false;
    staged_.push_back(path);
    return true;
}

bool StagedFileSet::Commit(std::string* error)
{
    const std::size_t count = staged_.size();
    failed_.clear();
    // Old contents stay reachable under "<path>.old" until every rename is done.
    std::vector<bool> kept(count, false);
    const auto dropKept = [&](std::size_t from) {
        for (std::size_t i = from; i < count; ++i)
            if (kept[i])
                ::unlink((staged_[i] + ".old").c_str());
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::string old = staged_[i] + ".old";
        ::unlink(old.c_str());  // left by a save that ended midway
        if (::link(staged_[i].c_str(), old.c_str()) == 0 || (errno != ENOENT && CopyOld(staged_[i], old))) {
            kept[i] = true;
        } else if (errno != ENOENT) {
            Fail(error, "cannot keep the old " + staged_[i]);
            dropKept(0);
            Abort();
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (StagedFileRenameHook(staged_[i] + ".tmp", staged_[i]) == 0)
            continue;
        Fail(error, "cannot replace " + staged_[i]);
        failed_ = staged_[i];
        // Back out: the files renamed so far get their old contents again, newly made ones go.
        for (std::size_t j = 0; j < i; ++j) {
            const bool back = kept[j] ? std::rename((staged_[j] + ".old").c_str(), staged_[j].c_str()) == 0
                                      : ::unlink(staged_[j].c_str()) == 0;
            if (back) {
                kept[j] = false;
            } else if (error) {
                *error += "; cannot put back " + staged_[j] + ": " + std::strerror(errno);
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
    for (const std::string& path : staged_)
        ::unlink((path + ".tmp").c_str());
    staged_.clear();
}

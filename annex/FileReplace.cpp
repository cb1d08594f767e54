#include "annex/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace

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
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const std::string temp = staged_[i] + ".tmp";
        if (std::rename(temp.c_str(), staged_[i].c_str()) != 0) {
            Fail(error, "cannot replace " + staged_[i]);
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            Abort();
            return false;
        }
    }
    staged_.clear();
    return true;
}

void StagedFileSet::Abort()
{
    for (const std::string& path : staged_)
        ::unlink((path + ".tmp").c_str());
    staged_.clear();
}

/*
 * Offers a file's bytes as one read-only view, backed by a private memory mapping or by an owned
 * string. Open, FromBytes and move assignment point view_ at the current storage, and Close resets
 * all of it. A view taken from Bytes() therefore lasts only as long as the object holding that
 * storage is not reopened, assigned to or destroyed.
 */
#include "Map/TileFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

TileFile::~TileFile() { Close(); }

// The default member values are in place before the assignment runs, so its Close finds nothing to
// release.
TileFile::TileFile(TileFile&& other) noexcept { *this = std::move(other); }

TileFile& TileFile::operator=(TileFile&& other) noexcept {
    if (this == &other) return *this;
    Close();
    open_ = std::exchange(other.open_, false);
    mapped_ = std::exchange(other.mapped_, nullptr);
    mappedSize_ = std::exchange(other.mappedSize_, 0);
    owned_ = std::move(other.owned_);
    // A view of an owned string must follow the string's new buffer.
    view_ = mapped_ ? std::string_view(static_cast<const char*>(mapped_), mappedSize_) : std::string_view(owned_);
    other.view_ = {};
    return *this;
}

void TileFile::Close() {
    if (mapped_) ::munmap(mapped_, mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
    owned_.clear();
    view_ = {};
    open_ = false;
}

bool TileFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // mmap refuses a length of zero, so an empty file counts as open with an empty view.
    if (st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        // The mapping outlives the descriptor closed below and lasts until munmap.
        mapped_ = p;
        mappedSize_ = static_cast<std::size_t>(st.st_size);
        view_ = std::string_view(static_cast<const char*>(p), mappedSize_);
    }
    ::close(fd);
    open_ = true;
    return true;
}

TileFile TileFile::FromBytes(std::string bytes) {
    TileFile f;
    f.owned_ = std::move(bytes);
    f.view_ = f.owned_;
    f.open_ = true;
    return f;
}

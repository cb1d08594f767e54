#pragma once
// One tile file (".cst", ".cty" or ".ice") opened for reading. The file is mapped, so only the table
// entries and records of the tiles asked for are read from disk. Also built from bytes in memory
// (tests and fuzzing).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TileFile {
public:
    TileFile() = default;
    ~TileFile();
    TileFile(const TileFile&) = delete;
    TileFile& operator=(const TileFile&) = delete;
    TileFile(TileFile&& other) noexcept;
    TileFile& operator=(TileFile&& other) noexcept;

    /// Opens an existing file read-only (never creates it); false when it cannot be opened or mapped.
    bool Open(const std::string& path);
    /// A tile file over a copy of `bytes`.
    static TileFile FromBytes(std::string bytes);

    bool IsOpen() const { return open_; }
    std::string_view Bytes() const { return view_; }

private:
    void Close();

    bool open_ = false;
    void* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
    std::string owned_;
    std::string_view view_;
};

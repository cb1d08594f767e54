#pragma once
// Writes a whole file so that a reader sees either the old contents or the new, never a half:
// the bytes go to "<path>.tmp", are flushed to disk, and the temporary is renamed over the path.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The rename a StagedFileSet commits with (0 or -1 with errno, as ::rename); tests make one fail.
extern std::function<int(const std::string& from, const std::string& to)> StagedFileRenameHook;

/// False (with the reason in *error when given) on any failure; the old file is then untouched
/// and the temporary removed. `mode` is the new file's permission bits.
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr,
                         mode_t mode = 0644);

/// A set of files replaced together: every file is written to its temporary and flushed to disk,
/// and only when all of them are on disk are the temporaries renamed over the old files. Until
/// Commit nothing the set names changes; a set dropped without Commit removes its temporaries.
/// Each temporary's write-back starts when it is staged and Commit waits for all of them, so the
/// disk works on the files together rather than one flush after another.
/// While it commits, each old file is kept under a second name ("<path>.old.tmp", a hard link), so a
/// rename failing midway puts back the files already replaced.
class StagedFileSet {
public:
    StagedFileSet() = default;
    StagedFileSet(const StagedFileSet&) = delete;
    StagedFileSet& operator=(const StagedFileSet&) = delete;
    ~StagedFileSet() { Abort(); }

    /// Writes "<path>.tmp" and starts writing it back to disk. False (reason in *error) when it
    /// cannot; the temporary of this file is then gone, those staged before stay until Commit or
    /// Abort.
    bool Stage(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr,
               mode_t mode = 0644);
    /// The same for a file made of pieces written one after another (none copied together first).
    bool Stage(const std::string& path, std::initializer_list<std::string_view> pieces, std::string* error = nullptr,
               mode_t mode = 0644);
    /// Flushes every temporary, then renames each over its file, in the order staged. False
    /// (reason in *error, the file in FailedPath) when a flush or a rename fails: no file then
    /// changes (those already replaced get their old contents back, a file that did not exist is
    /// removed again) and every temporary is removed.
    bool Commit(std::string* error = nullptr);
    /// Removes the temporaries not yet renamed.
    void Abort();

    std::size_t Size() const { return staged_.size(); }
    /// The file whose flush or rename failed in the last Commit (empty when none did).
    const std::string& FailedPath() const { return failed_; }

private:
    struct Staged {
        std::string path;  // the final path; "<path>.tmp" is on disk
        int fd = -1;       // the temporary, open until flushed
    };
    bool FlushAll(std::string* error);

    std::vector<Staged> staged_;
    std::string failed_;
};

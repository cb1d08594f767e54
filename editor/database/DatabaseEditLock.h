#pragma once
// One editor per database folder: an exclusive flock on "annex.lock" in the folder, the holder's
// process id written inside. The kernel drops the lock when the holder ends, however it ends, so a
// crashed editor never leaves a stale lock behind; a holder that lets go removes the file too.
#include <string>
#include <sys/types.h>

class DatabaseEditLock {
public:
    static constexpr const char* kFileName = "annex.lock";

    enum class State : unsigned char { NotHeld = 0, Held = 1, HeldElsewhere = 2, Failed = 3 };

    DatabaseEditLock() = default;
    DatabaseEditLock(const DatabaseEditLock&) = delete;
    DatabaseEditLock& operator=(const DatabaseEditLock&) = delete;
    ~DatabaseEditLock() { Release(); }

    /// Takes the lock of `folder` (ends with its separator), releasing one held on another folder.
    /// Held: this process may write the database. HeldElsewhere: Holder() names the other process.
    /// Failed: the lock file cannot be made (Message() says why).
    State Acquire(const std::string& folder);
    /// Lets go of the lock and removes the lock file.
    void Release();

    bool HeldFor(const std::string& folder) const { return fd_ >= 0 && folder == folder_; }
    State LastState() const { return state_; }
    pid_t Holder() const { return holder_; }
    /// What the last Acquire that did not succeed means for the person at the editor.
    const std::string& Message() const { return message_; }

private:
    int fd_ = -1;
    std::string folder_;
    State state_ = State::NotHeld;
    pid_t holder_ = 0;
    std::string message_;
};

/// The editor process's lock (the database load takes it, the database writes require it).
DatabaseEditLock& ProgramDatabaseEditLock();

/// The lock for `folder` is this process's, taking it when free. False, with the refusal reported
/// through ReportNonfatalError, when another editor holds it or it cannot be taken.
bool RequireDatabaseEditLock(const std::string& folder);

/// The editor build's start-up call: its database load takes the folder's edit lock (a refusal is
/// reported; the database still loads and every write refuses).
void InstallDatabaseEditLock();

/*
 * Carries window messages between processes of one user over Unix stream sockets, one socket file
 * per window title in a private folder. OutsideWindowServer publishes a title and runs a thread
 * that accepts connections, decodes frames, calls the handler and writes back a result when asked.
 * On the sending side, FindOutsideWindow or ListOutsideWindows yields an OutsideWindow, and
 * Deliver opens a fresh connection for each message, checks who is listening, and writes one
 * frame. RemoteOutsideWindow puts the same path behind the RemoteWindow interface. Both sides
 * share the frame layout of EncodeOutsideMessage and DecodeOutsideMessage.
 */
#include "platform/OutsideWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {
namespace {
// These bytes open every frame; the decoder refuses a stream that starts otherwise.
constexpr std::uint8_t kMark[4] = {'O', 'W', 'M', '1'};
// The one flag bit in use. DecodeOutsideMessage refuses a frame with any other bit set, so a new
// flag needs both ends changed.
constexpr std::uint32_t kWantsResult = 1;

// Writes the low byte first whatever the machine's byte order: 0x12345678 goes out as 78 56 34 12.
// GetU32 is its inverse.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    // Each byte is widened before its shift; otherwise it would be promoted to int, and a high
    // byte of 0x80 or more shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}

std::mutex& FolderMutex()
{
    static std::mutex m;
    return m;
}

// Guarded by FolderMutex, which callers must hold while they use the reference. An empty string
// means that no override is set.
std::string& FolderOverride()
{
    static std::string folder;
    return folder;
}

/// The socket's file name of a title: letters, digits, '.', '-', '_' kept, every other byte as %XX.
std::string FileNameOf(const std::string& title)
{
    // "My App" becomes "My%20App". A slash turns into %2F, so the title stays one path component,
    // and '%' is escaped too, which lets TitleOfFileName reverse the mapping. The loop takes
    // unsigned bytes so that c >> 4 stays within 0 to 15 for non-ASCII text.
    static const char* const hex = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : title) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

/// The folder, made when missing; false (with the reason) unless it is a directory of ours that
/// nobody else may enter.
bool PrivateFolder(const std::string& folder, bool create, std::string& error)
{
    // An existing folder is not an error at this point; the checks below decide whether it can be
    // used.
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link put in the folder's place is judged as a
    // link and fails the directory test.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = folder + " does not exist";
        return false;
    }
    // 077 covers all group and other permission bits. Mode 0700 passes, while 0750 leaves 050 and
    // is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        error = folder + " is not a private folder of this user";
        return false;
    }
    return true;
}

bool SocketPath(const std::string& title, std::string& path, std::string& error)
{
    if (title.empty()) {
        error = "an outside window needs a title";
        return false;
    }
    path = OutsideWindowFolder() + "/" + FileNameOf(title);
    // The path and its terminating null must both fit in sun_path, hence >= and not >. An escaped
    // byte takes three characters, so titles with many spaces or non-ASCII bytes reach the limit
    // sooner.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = "the title \"" + title + "\" is too long for a window name";
        return false;
    }
    return true;
}

// The path must already be known to be shorter than sun_path, as the copy has no bound of its own.
// Callers test the size first or get the path from SocketPath.
sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// Asks the kernel for the user and process at the other end, so nothing the peer sends can
// influence the answer. A pid of 0 accepts any process of this user.
bool PeerIsUs(int fd, std::int32_t pid = 0)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid() &&
           (pid == 0 || cred.pid == pid);
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll takes a negative timeout as "wait forever", which would turn a
    // missed deadline into a hang.
    return left <= 0 ? 0 : static_cast<int>(left);
}

/// Waits for `events` on fd until the deadline; also returns when `wake` (if any) is readable.
/// 1 ready, 0 timed out, -1 failed or woken.
int WaitFor(int fd, short events, Clock::time_point deadline, int wake = -1)
{
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        // The time left is worked out again on each pass, so a wait interrupted by signals does
        // not stretch beyond the deadline.
        const int n = ::poll(p, wake >= 0 ? 2 : 1, MillisecondsLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        // The wake descriptor is tested before fd, so a stop request wins even when data is
        // waiting.
        if (wake >= 0 && (p[1].revents & POLLIN)) return -1;
        // A hangup or error on fd also ends up here as ready; the send or recv that follows then
        // reports it.
        return 1;
    }
}

/// Writes everything before the deadline: 1 done, 0 timed out, -1 failed.
int WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        const int ready = WaitFor(fd, POLLOUT, deadline);
        if (ready <= 0) return ready;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could
        // end the process. MSG_DONTWAIT makes send take only what fits now, leaving all waiting to
        // WaitFor and its deadline.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return -1;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 1;
}

// One deadline covers both writing the frame and reading the reply, so a slow write leaves less
// time for the answer. The result is written only when the return value is Done.
OutsideSend Deliver(const OutsideWindow& window, const OutsideMessage& message, bool wantsResult, std::int64_t* result,
                    std::chrono::milliseconds timeout)
{
    if (message.data.size() > kMaxOutsideData) return OutsideSend::Failed;
    const Clock::time_point deadline = Clock::now() + timeout;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return OutsideSend::Failed;
    // Closes the socket on each of the many return paths below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (window.path.size() >= sizeof(sockaddr_un{}.sun_path)) return OutsideSend::NoWindow;
    const sockaddr_un address = AddressOf(window.path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return errno == EAGAIN ? OutsideSend::TimedOut : OutsideSend::NoWindow;
    // The user is checked before the process, so a foreign listener gives WrongPeer and a
    // different process of the same user gives NoWindow. Both checks come before the frame is
    // sent, so a wrong listener receives no data.
    if (!PeerIsUs(fd)) return OutsideSend::WrongPeer;
    if (!PeerIsUs(fd, window.pid)) return OutsideSend::NoWindow;  // the title went to another process
    const std::vector<std::uint8_t> frame = EncodeOutsideMessage(message, wantsResult);
    const int wrote = WriteAll(fd, frame.data(), frame.size(), deadline);
    if (wrote == 0) return OutsideSend::TimedOut;
    if (wrote < 0) return OutsideSend::Failed;
    // For a post, Done means only that the frame was handed to the socket, not that the handler
    // has run.
    if (!wantsResult) return OutsideSend::Done;
    std::uint8_t reply[8];
    std::size_t got = 0;
    // A stream may deliver the eight bytes in pieces, so they are gathered until complete. End of
    // stream before that counts as Failed, since a partial result has no meaning.
    while (got < sizeof(reply)) {
        const int ready = WaitFor(fd, POLLIN, deadline);
        if (ready == 0) return OutsideSend::TimedOut;
        if (ready < 0) return OutsideSend::Failed;
        const ssize_t n = ::recv(fd, reply + got, sizeof(reply) - got, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return OutsideSend::Failed;
        got += static_cast<std::size_t>(n);
    }
    // The low half comes first, as ServeConnection writes it. Two halves of 0xFFFFFFFF give -1.
    const std::uint64_t v = static_cast<std::uint64_t>(GetU32(reply)) | static_cast<std::uint64_t>(GetU32(reply + 4)) << 32;
    if (result) *result = static_cast<std::int64_t>(v);
    return OutsideSend::Done;
}
// Adapts an OutsideWindow to RemoteWindow. It keeps no connection open; each call connects anew,
// so a window that has gone shows up on the next call.
class RemoteOutsideWindow final : public RemoteWindow {
public:
    explicit RemoteOutsideWindow(OutsideWindow window) : m_window(std::move(window)) {}
    bool Exists() override
    {
        if (m_window.path.size() >= sizeof(sockaddr_un{}.sun_path)) return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const sockaddr_un address = AddressOf(m_window.path);
        // Connecting and closing without sending is enough as a test: the server sees the end of
        // the stream with an empty buffer and does not count it as a dropped message.
        const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                          PeerIsUs(fd, m_window.pid);
        ::close(fd);
        return live;
    }
    bool Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override
    {
        // A copy-data block lives in the sender only for a send.
        if (message == kCopyDataMessage || wParam > 0xFFFFFFFFu) return false;
        return Deliver(m_window, OutsideMessage{message, static_cast<std::uint32_t>(wParam), {}}, false, nullptr,
                       std::chrono::seconds(2)) == OutsideSend::Done;
    }
    std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool* ok) override
    {
        // Cleared first so that every early return reports failure. Callers need it to tell a
        // handler's result of 0 from a message that was not delivered.
        if (ok) *ok = false;
        // The frame has 32 bits for wParam; a larger value is refused rather than cut.
        if (wParam > 0xFFFFFFFFu) return 0;
        OutsideMessage m{message, static_cast<std::uint32_t>(wParam), {}};
        if (message == kCopyDataMessage) {
            // For a copy-data message lParam is a pointer into this process and would mean nothing
            // in the receiver, so the bytes it leads to are copied into the frame. A null data
            // pointer is accepted only with a length of zero.
            const auto* block = reinterpret_cast<const CopyDataBlock*>(lParam);
            if (!block || block->cbData > kMaxOutsideData || (block->cbData > 0 && !block->lpData)) return 0;
            const auto* bytes = static_cast<const std::uint8_t*>(block->lpData);
            m.data.assign(bytes, bytes + block->cbData);
        }
        std::int64_t result = 0;
        if (Deliver(m_window, m, true, &result, std::chrono::seconds(2)) != OutsideSend::Done) return 0;
        if (ok) *ok = true;
        return static_cast<std::intptr_t>(result);
    }

private:
    OutsideWindow m_window;
};
}  // namespace

WindowHandle OutsideWindowHandle(const OutsideWindow& window)
{
    return CreateRemoteWindowTarget(std::make_shared<RemoteOutsideWindow>(window));
}

// The layout is the mark, message, wParam, flags and data length, four bytes each, followed by the
// data. With 3 data bytes the frame is 23 bytes long.
std::vector<std::uint8_t> EncodeOutsideMessage(const OutsideMessage& message, bool wantsResult)
{
    std::vector<std::uint8_t> out(kMark, kMark + 4);
    PutU32(out, message.message);
    PutU32(out, message.wParam);
    PutU32(out, wantsResult ? kWantsResult : 0);
    PutU32(out, static_cast<std::uint32_t>(message.data.size()));
    out.insert(out.end(), message.data.begin(), message.data.end());
    return out;
}

// Call it again with more bytes after NeedMore. The message, wantsResult and used are set only on
// Complete, and the caller must then remove used bytes from its buffer. After Bad the stream
// cannot be resumed, because the start of the next frame is unknown.
FrameRead DecodeOutsideMessage(const std::uint8_t* bytes, std::size_t size, OutsideMessage& out, bool& wantsResult,
                               std::size_t& used, std::string& error)
{
    // Even one or two bytes are compared with the start of the mark, so a foreign stream is
    // refused at once instead of waiting for a full header.
    const std::size_t markBytes = size < 4 ? size : 4;
    if (std::memcmp(bytes, kMark, markBytes) != 0) {
        error = "not a window message";
        return FrameRead::Bad;
    }
    if (size < kOutsideFrameHeader) return FrameRead::NeedMore;
    const std::uint32_t flags = GetU32(bytes + 12);
    const std::uint32_t length = GetU32(bytes + 16);
    if ((flags & ~kWantsResult) != 0) {
        error = "unknown window message flags";
        return FrameRead::Bad;
    }
    // The length is judged before its data is waited for, so a huge announced size is refused
    // without being buffered.
    if (length > kMaxOutsideData) {
        error = "window message data of " + std::to_string(length) + " bytes";
        return FrameRead::Bad;
    }
    // Subtracting is in range because size has already reached the header length. If 5 data bytes
    // are announced and 3 have arrived, more are needed.
    if (size - kOutsideFrameHeader < length) return FrameRead::NeedMore;
    out.message = GetU32(bytes + 4);
    out.wParam = GetU32(bytes + 8);
    out.data.assign(bytes + kOutsideFrameHeader, bytes + kOutsideFrameHeader + length);
    wantsResult = (flags & kWantsResult) != 0;
    used = kOutsideFrameHeader + length;
    return FrameRead::Complete;
}

std::string OutsideWindowFolder()
{
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        // Returns a copy made under the lock, so a later SetOutsideWindowFolder cannot change the
        // string in the caller's hands.
        if (!FolderOverride().empty()) return FolderOverride();
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored, as it would depend on each process's working directory and two
    // processes might not meet. The fallback carries the user id to keep users' folders apart.
    if (runtime && *runtime == '/') return std::string(runtime) + "/orvanel3-windows";
    return "/tmp/orvanel3-windows-" + std::to_string(::geteuid());
}

// An empty string brings back the default folder. Servers already published keep their old path,
// so later lookups search elsewhere.
void SetOutsideWindowFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderOverride() = folder;
}

// Looks only at the folder and the socket file and does not connect, so a socket left by a dead
// process is still returned; sending to it then gives NoWindow. The folder is not created by a
// lookup.
std::optional<OutsideWindow> FindOutsideWindow(const std::string& title)
{
    std::string path, error;
    if (!SocketPath(title, path, error) || !PrivateFolder(OutsideWindowFolder(), false, error)) return std::nullopt;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    return OutsideWindow{title, path};
}

std::optional<std::string> TitleOfFileName(const std::string& name)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string title;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (title.size() >= kMaxOutsideTitle) return std::nullopt;
        const char c = name[i];
        if (c != '%') {
            title += c;
            continue;
        }
        // Both hex digits must be present: "%20" has its last digit at index 2 of 3 characters and
        // passes, while "%2" is refused.
        if (i + 2 >= name.size()) return std::nullopt;
        const int hi = hexValue(name[i + 1]), lo = hexValue(name[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        title += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Encoding the title again must give the same name, so each title has one accepted spelling.
    // "%41" decodes to "A", which would be stored as "A", so it is refused. "." and ".." pass this
    // test and are left to the caller's file type check.
    if (title.empty() || FileNameOf(title) != name) return std::nullopt;
    return title;
}

std::vector<OutsideWindow> ListOutsideWindows()
{
    std::vector<OutsideWindow> windows;
    std::string error;
    const std::string folder = OutsideWindowFolder();
    if (!PrivateFolder(folder, false, error)) return windows;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return windows;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives no useful order, so sorting by file name keeps the list steady between calls.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::optional<std::string> title = TitleOfFileName(name);
        if (!title) continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (path.size() >= sizeof(sockaddr_un{}.sun_path) || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // The listener's process comes from its credentials; a connection it never reads costs it nothing.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        const sockaddr_un address = AddressOf(path);
        ucred cred{};
        socklen_t len = sizeof(cred);
        // A socket file nobody listens on fails to connect and is left out. The pid kept here lets
        // Deliver notice later that another process has taken over the title.
        const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                          ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
        ::close(fd);
        if (live) windows.push_back(OutsideWindow{*title, path, static_cast<std::int32_t>(cred.pid)});
    }
    return windows;
}

// The texts are string literals, so they stay valid and must not be freed. The final return serves
// a value outside the enumeration.
const char* OutsideSendText(OutsideSend status)
{
    switch (status) {
    case OutsideSend::Done: return "delivered";
    case OutsideSend::NoWindow: return "the window is gone";
    case OutsideSend::WrongPeer: return "the window belongs to another user";
    case OutsideSend::TimedOut: return "the window did not answer in time";
    case OutsideSend::Failed: return "the transfer failed";
    }
    return "";
}

OutsideSend SendOutsideMessage(const OutsideWindow& window, std::uint32_t message, std::uint32_t wParam,
                               const std::vector<std::uint8_t>& data, std::int64_t& result, std::chrono::milliseconds timeout)
{
    return Deliver(window, OutsideMessage{message, wParam, data}, true, &result, timeout);
}

OutsideSend PostOutsideMessage(const OutsideWindow& window, std::uint32_t message, std::uint32_t wParam,
                               const std::vector<std::uint8_t>& data, std::chrono::milliseconds timeout)
{
    return Deliver(window, OutsideMessage{message, wParam, data}, false, nullptr, timeout);
}

// Failure is reported through m_error, not by an exception, and leaves no serving thread. The
// title is checked before the folder is made, so an unusable title creates nothing on disk.
OutsideWindowServer::OutsideWindowServer(const std::string& title, Handler handler) : m_handler(std::move(handler))
{
    if (!SocketPath(title, m_path, m_error) || !PrivateFolder(OutsideWindowFolder(), true, m_error)) {
        m_path.clear();
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = std::string("cannot make a socket: ") + std::strerror(errno);
        return;
    }
    const sockaddr_un address = AddressOf(m_path);
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) == 0) {
        // A live window keeps its name; the socket of one that is gone is replaced.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A successful connect shows that some process still listens on this name. A stale socket
        // refuses the connection and may be replaced, but a file of another kind is never removed.
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) ::close(probe);
        if (live || !S_ISSOCK(st.st_mode)) {
            m_error = "a window titled \"" + title + "\" is already published";
            ::close(fd);
            m_path.clear();
            return;
        }
        ::unlink(m_path.c_str());
    }
    // The mode is narrowed before listen, so no connection can be made while the socket file still
    // has its initial permissions.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::chmod(m_path.c_str(), 0600) != 0 ||
        ::listen(fd, 8) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = "cannot publish " + m_path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(m_path.c_str());
        m_path.clear();
        return;
    }
    // Set before the thread starts, because Serve reads it at once.
    m_fd = fd;
    m_thread = std::thread([this] { Serve(); });
}

OutsideWindowServer::~OutsideWindowServer()
{
    if (m_fd < 0) return;
    const char wake = 1;
    // The byte makes the pipe readable and is never read back, so it stops both a wait inside
    // ServeConnection and the loop in Serve.
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &wake, 1);
    // The join must come before the closes, or the thread could poll descriptors that are closed
    // or already reused. It waits for a running handler to return, so a handler must not destroy
    // its own server.
    if (m_thread.joinable()) m_thread.join();
    ::close(m_fd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::unlink(m_path.c_str());
}

// Connections are served one after another on this thread, so handler calls never overlap within
// one server. A slow handler holds up the other senders, who wait in the listen queue.
void OutsideWindowServer::Serve()
{
    for (;;) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents & POLLIN) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ServeConnection(fd);
        ::close(fd);
    }
}

void OutsideWindowServer::ServeConnection(int fd)
{
    if (!PeerIsUs(fd)) {
        ++m_dropped;
        return;
    }
    std::vector<std::uint8_t> buffer;
    std::uint8_t chunk[4096];
    for (;;) {
        // A sender gets two seconds to finish each frame; a stalled one loses its connection.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
        const int ready = WaitFor(fd, POLLIN, deadline, m_wake[0]);
        if (ready <= 0) {
            // Bytes left in the buffer are an unfinished frame and count as dropped; an empty
            // buffer is the normal end of a connection.
            if (!buffer.empty()) ++m_dropped;
            return;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) {
            if (!buffer.empty()) ++m_dropped;
            return;
        }
        buffer.insert(buffer.end(), chunk, chunk + n);
        // One read may hold several frames or only part of one. This loop handles each complete
        // frame in order and keeps the rest for the next read.
        for (;;) {
            OutsideMessage message;
            bool wantsResult = false;
            std::size_t used = 0;
            std::string error;
            const FrameRead read = DecodeOutsideMessage(buffer.data(), buffer.size(), message, wantsResult, used, error);
            if (read == FrameRead::NeedMore) break;
            if (read == FrameRead::Bad) {
                ++m_dropped;
                return;
            }
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
            // Runs on the server thread. Without a handler the message is still consumed and
            // answered with 0.
            const std::int64_t result = m_handler ? m_handler(message) : 0;
            if (wantsResult) {
                std::vector<std::uint8_t> reply;
                // The result is made unsigned before it is split, so the shift brings in no sign
                // bits. The low half goes first.
                PutU32(reply, static_cast<std::uint32_t>(static_cast<std::uint64_t>(result)));
                PutU32(reply, static_cast<std::uint32_t>(static_cast<std::uint64_t>(result) >> 32));
                if (WriteAll(fd, reply.data(), reply.size(), Clock::now() + std::chrono::seconds(2)) <= 0) return;
            }
        }
    }
}

}  // namespace plat

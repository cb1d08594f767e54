#pragma once
// Window messages between processes of the same user. A program that takes messages from others
// publishes a window under its title: a local stream socket in a private folder (mode 0700, ours).
// Another program finds it by the title and sends it a message, optionally with a block of bytes
// (the copy-data message), waiting at most a time-out for its result, or posts it without waiting.
// Both ends check the other's user: a receiver drops a sender of another user, a sender refuses a
// window published by another user.
//
//   plat::OutsideWindowServer editor("Signature Editor", [](const plat::OutsideMessage& m) { ...; return 1; });
//   auto w = plat::FindOutsideWindow("Signature Editor");
//   std::int64_t result = 0;
//   if (w) plat::SendOutsideMessage(*w, plat::kCopyDataMessage, 554459, bytes, result);
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowTarget.h"

namespace plat {

/// Messages with a meaning of their own across processes.
constexpr std::uint32_t kCloseMessage = 0x0010;
constexpr std::uint32_t kCopyDataMessage = 0x004A;
/// Asks the window to come to the top of its display.
constexpr std::uint32_t kBringToTopMessage = 0x0006;
/// Shows (wParam 1) or hides (wParam 0) the window.
constexpr std::uint32_t kShowWindowMessage = 0x0018;

/// The most bytes one message carries.
constexpr std::size_t kMaxOutsideData = 64 * 1024;

struct OutsideMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::vector<std::uint8_t> data;  ///< the copy-data block; empty for other messages
};

/// One frame: "OWM1", u32 message, u32 wParam, u32 flags (1: the sender waits for the result),
/// u32 data length, the data. Little-endian.
constexpr std::size_t kOutsideFrameHeader = 20;
std::vector<std::uint8_t> EncodeOutsideMessage(const OutsideMessage& message, bool wantsResult);

enum class FrameRead : std::uint8_t { Complete, NeedMore, Bad };
/// Reads one frame from the front of `bytes`. Complete: `out`, `wantsResult` and `used` are set.
/// Bad: `error` says why (wrong mark, unknown flags, data over kMaxOutsideData).
FrameRead DecodeOutsideMessage(const std::uint8_t* bytes, std::size_t size, OutsideMessage& out, bool& wantsResult,
                               std::size_t& used, std::string& error);

/// The folder the windows are published in: $XDG_RUNTIME_DIR/orvanel3-windows, or
/// /tmp/orvanel3-windows-<uid>. Tests point it elsewhere; an empty path restores the default.
std::string OutsideWindowFolder();
void SetOutsideWindowFolder(const std::string& folder);

/// A published window as another process knows it.
struct OutsideWindow {
    std::string title;
    std::string path;  ///< its socket
    std::int32_t pid = 0;  ///< the publishing process (filled in by ListOutsideWindows)
};

/// Every live window of this user in the folder, with the process that published it, in file-name
/// order. Titles are read back from the socket names (at most kMaxOutsideTitle bytes); sockets
/// nobody listens on, or another user's, are left out.
constexpr std::size_t kMaxOutsideTitle = 512;
std::vector<OutsideWindow> ListOutsideWindows();
/// The title a socket's file name stands for; nullopt when the name is not one we make.
std::optional<std::string> TitleOfFileName(const std::string& name);

/// The window published under that title, when its socket exists in the folder and belongs to us.
std::optional<OutsideWindow> FindOutsideWindow(const std::string& title);

enum class OutsideSend : std::uint8_t {
    Done,
    NoWindow,    ///< nothing listens there (any more)
    WrongPeer,   ///< the listener is another user's
    TimedOut,    ///< no result within the time-out
    Failed,      ///< the transfer broke or the reply was malformed
};
const char* OutsideSendText(OutsideSend status);

/// A window handle for it (WindowTarget.h): PostMessage and SendMessage deliver there (sends wait at
/// most two seconds; copy-data messages carry their CopyDataBlock's bytes and cannot be posted), and
/// IsWindowTarget says whether it still listens. With a pid, only that process's window counts.
WindowHandle OutsideWindowHandle(const OutsideWindow& window);

/// Sends and waits for the window's result (at most `timeout`).
OutsideSend SendOutsideMessage(const OutsideWindow& window, std::uint32_t message, std::uint32_t wParam,
                               const std::vector<std::uint8_t>& data, std::int64_t& result,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
/// Delivers without waiting for the window to handle it (still at most `timeout` to hand it over).
OutsideSend PostOutsideMessage(const OutsideWindow& window, std::uint32_t message, std::uint32_t wParam,
                               const std::vector<std::uint8_t>& data = {},
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

/// A window this process publishes. Its handler runs on the window's own serving thread, one
/// message at a time; a sender that waits gets its result back. Frames that do not read are dropped
/// with their connection; so are senders of another user.
class OutsideWindowServer {
public:
    using Handler = std::function<std::int64_t(const OutsideMessage&)>;
    /// Publishes the window; `Published()` is false when the title does not make a usable name or the
    /// folder or socket cannot be made (`Error()` says why). A stale socket of a gone window is replaced.
    OutsideWindowServer(const std::string& title, Handler handler);
    ~OutsideWindowServer();
    OutsideWindowServer(const OutsideWindowServer&) = delete;
    OutsideWindowServer& operator=(const OutsideWindowServer&) = delete;

    bool Published() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    /// Connections dropped because a frame did not read or the sender was another user.
    std::uint32_t Dropped() const { return m_dropped.load(); }

private:
    void Serve();
    void ServeConnection(int fd);

    Handler m_handler;
    std::string m_path, m_error;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<std::uint32_t> m_dropped{0};
    std::thread m_thread;
};

}  // namespace plat

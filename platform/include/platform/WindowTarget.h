#pragma once
// In-process window targets: a handle whose messages are run by a handler on the thread that made
// it, from that thread's message pump (GetMessage/PeekMessage + DispatchMessage, ThreadMessage.h).
//
//   WindowHandle w = plat::CreateWindowTarget([](const plat::Message& m) { ...; return 0; });
//   plat::SendMessage(w, plat::kUserMessage, 1, 2);   // from another thread: waits for the handler
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ThreadMessage.h"

namespace plat {

using WindowHandler = std::function<std::intptr_t(const Message&)>;

/// What a copy-data message's lParam points to: the sender's word, the block's length and the block.
struct CopyDataBlock {
    std::uintptr_t dwData = 0;
    std::uint32_t cbData = 0;
    const void* lpData = nullptr;
};

/// A window of another process: its messages travel to it instead of through a queue here.
class RemoteWindow {
public:
    virtual ~RemoteWindow() = default;
    virtual bool Exists() = 0;
    virtual bool Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool* ok) = 0;
};
/// A handle for such a window, so PostMessage, SendMessage and IsWindowTarget reach it (the latter
/// while it exists there); DestroyWindowTarget forgets it.
WindowHandle CreateRemoteWindowTarget(std::shared_ptr<RemoteWindow> remote);

/// Makes a window owned by the calling thread (which gets a message queue). Returns its handle (not 0).
WindowHandle CreateWindowTarget(WindowHandler handler);
/// Removes the window. Posted messages still queued for it are dropped (their droppers run) and
/// senders waiting on it return 0. False when no such window exists. Windows also go with their thread.
bool DestroyWindowTarget(WindowHandle window);
bool IsWindowTarget(WindowHandle window);

/// Queues a message for the window's owning thread. False when the window does not exist; the caller
/// then still owns what `lParam` stands for.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 MessageDropper dropper = nullptr);

/// Runs the window's handler and returns its result: at once on the owning thread; from another
/// thread, waits until the owner's pump has run it, serving messages sent meanwhile to the caller's
/// own windows. `ok` (optional) is false when the window does not exist or went before handling.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                          bool* ok = nullptr);

}  // namespace plat

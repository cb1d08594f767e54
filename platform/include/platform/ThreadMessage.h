#pragma once
// Per-thread message queues keyed by `CurrentThreadId`, and the message record shared with window
// targets (WindowTarget.h). A thread has a queue from its first call of `EnsureMessageQueue`,
// `GetMessage` or `PeekMessage` until it ends; posting to a thread without a queue fails.
//
//   plat::EnsureMessageQueue();                 // on the receiving thread, before others post
//   plat::Message m;
//   while (plat::GetMessage(m)) plat::DispatchMessage(m);
#include <cstdint>

namespace plat {

using WindowHandle = std::uintptr_t;  ///< 0 is no window

/// First message number free for programs' own messages.
constexpr std::uint32_t kUserMessage = 1024;
/// Ends a `GetMessage` loop; posted by `PostQuitMessage`.
constexpr std::uint32_t kQuitMessage = 0x0012;

/// Frees what `lParam` stands for when a posted message is thrown away unread (its queue or
/// window went first). Null: nothing to free.
using MessageDropper = void (*)(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

struct Message {
    WindowHandle window = 0;  ///< 0 for a thread message
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    MessageDropper dropper = nullptr;
};

/// Makes sure the calling thread has a message queue (others can post to it from now on).
void EnsureMessageQueue();
/// True when thread `threadId` has a queue.
bool HasMessageQueue(std::uint32_t threadId);

/// Appends a message to thread `threadId`'s queue. False when that thread has no queue; the caller
/// then still owns whatever `lParam` stands for.
bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       MessageDropper dropper = nullptr);

/// Waits for the next posted message of the calling thread (thread or window message). Messages
/// sent to the thread's windows are handled while it waits. False when the message is `kQuitMessage`.
bool GetMessage(Message& out);
/// As `GetMessage` without waiting: false when nothing is queued. With `remove` false the message stays.
bool PeekMessage(Message& out, bool remove = true);
/// Posts `kQuitMessage` (wParam = exit code) to the calling thread.
void PostQuitMessage(std::int32_t exitCode);

/// Runs a window message's handler (WindowTarget.h); returns its result, 0 for a thread message.
std::intptr_t DispatchMessage(const Message& message);

}  // namespace plat

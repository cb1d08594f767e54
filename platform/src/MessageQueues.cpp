// Thread message queues and the window targets served from them.
// Lock order: the registry lock before a queue's lock; no lock is held while a handler or dropper runs.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Thread.h"
#include "platform/ThreadMessage.h"
#include "platform/WindowTarget.h"

namespace plat {
namespace {

struct ThreadQueue;

/// A message sent to a window of another thread; the sender waits on its own queue until done.
struct SentItem {
    Message msg;
    std::shared_ptr<ThreadQueue> sender;
    // This and the two fields below are guarded by the sender's queue lock, not the receiver's,
    // because the sender reads them while it waits on its own queue.
    bool done = false;
    bool ok = false;
    std::intptr_t result = 0;
};

// One thread's inbox. wake serves new posts, incoming sends and the completion of this thread's
// own sends, so a woken waiter must recheck what it is waiting for.
struct ThreadQueue {
    std::uint32_t threadId = 0;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    // Set by CloseQueue and not cleared again; posts and sends are refused from then on, so
    // nothing arrives after the final drain.
    bool closed = false;
};

// Either a local window, with an owner thread and a handler, or a remote one, with owner 0 and no
// handler.
struct WindowEntry {
    std::uint32_t ownerThread;
    std::shared_ptr<WindowHandler> handler;
    std::shared_ptr<RemoteWindow> remote;  ///< set for another process's window
};

std::shared_ptr<RemoteWindow> FindRemote(WindowHandle window);

// Never destroyed: threads may end (and close their queues) while the process runs its exit code.
struct Registry {
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<ThreadQueue>> queues;
    std::map<WindowHandle, WindowEntry> windows;
    // Handles only count up, so a destroyed window's handle is not handed out again soon. 0 stands
    // for no window.
    WindowHandle nextWindow = 0x10000;
};
Registry& Reg()
{
    static auto* registry = new Registry;
    return *registry;
}

void Complete(const std::shared_ptr<SentItem>& item, bool ok, std::intptr_t result)
{
    // The lock orders these writes against the sender's test of done; without it the sender could
    // miss the wake-up and sleep on.
    std::lock_guard<std::mutex> g(item->sender->lock);
    item->ok = ok;
    item->result = result;
    item->done = true;
    item->sender->wake.notify_all();
}

void Drop(const Message& m)
{
    if (m.dropper) m.dropper(m.message, m.wParam, m.lParam);
}

// Returns a shared pointer so that the handler outlives its call even if the window is destroyed
// meanwhile. The result is null for unknown and for remote windows.
std::shared_ptr<WindowHandler> FindHandler(WindowHandle window)
{
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().windows.find(window);
    return it == Reg().windows.end() ? nullptr : it->second.handler;
}

std::shared_ptr<RemoteWindow> FindRemote(WindowHandle window)
{
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().windows.find(window);
    return it == Reg().windows.end() ? nullptr : it->second.remote;
}

// Runs on the window's own thread with no lock held, so the handler may itself post, send or
// destroy windows. A window that has gone since the send releases the sender with ok false.
void Serve(const std::shared_ptr<SentItem>& item)
{
    auto handler = FindHandler(item->msg.window);
    if (!handler) {
        Complete(item, false, 0);
        return;
    }
    Complete(item, true, (*handler)(item->msg));
}

/// Ends a thread's queue: its windows go, unread posts are dropped, waiting senders are released.
void CloseQueue(const std::shared_ptr<ThreadQueue>& q)
{
    std::vector<std::shared_ptr<WindowHandler>> handlers;  // destroyed outside the locks
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        // Leaving the registry first means new posts and sends no longer find this queue.
        Reg().queues.erase(q->threadId);
        for (auto it = Reg().windows.begin(); it != Reg().windows.end();) {
            if (it->second.ownerThread == q->threadId && !it->second.remote) {
                handlers.push_back(std::move(it->second.handler));
                it = Reg().windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    {
        std::lock_guard<std::mutex> g(q->lock);
        q->closed = true;
        // Swapped out under the lock and worked through after it is released, since droppers run
        // foreign code and Complete takes another queue's lock.
        posted.swap(q->posted);
        sent.swap(q->sent);
    }
    for (const auto& m : posted) Drop(m);
    for (const auto& s : sent) Complete(s, false, 0);
}

// Its thread_local instance is destroyed at thread exit, which closes the queue without any call
// by the thread.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (queue) CloseQueue(queue);
    }
};

// Creates and registers the calling thread's queue on first use. It takes the registry lock to do
// so, so it must not be called with that lock held.
std::shared_ptr<ThreadQueue>& OwnQueue()
{
    thread_local QueueHolder holder;
    if (!holder.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = CurrentThreadId();
        std::lock_guard<std::mutex> g(Reg().lock);
        Reg().queues[q->threadId] = q;
        holder.queue = std::move(q);
    }
    return holder.queue;
}

/// Takes the next message; serves sent messages first. With `wait` false returns false when empty.
bool NextMessage(Message& out, bool remove, bool wait)
{
    auto q = OwnQueue();
    std::unique_lock<std::mutex> g(q->lock);
    for (;;) {
        if (!q->sent.empty()) {
            auto item = q->sent.front();
            // Taken off before the lock is released, so a handler that pumps messages itself does
            // not serve the same item again.
            q->sent.pop_front();
            g.unlock();
            Serve(item);
            g.lock();
            continue;
        }
        if (!q->posted.empty()) {
            out = q->posted.front();
            // Without removal the message stays at the front, and the next call returns it again.
            if (remove) q->posted.pop_front();
            return true;
        }
        // Sent messages have been served by now, so even a peek that finds nothing lets waiting
        // senders go on.
        if (!wait) return false;
        q->wake.wait(g);
    }
}

}  // namespace

void EnsureMessageQueue() { OwnQueue(); }

bool HasMessageQueue(std::uint32_t threadId)
{
    std::lock_guard<std::mutex> g(Reg().lock);
    return Reg().queues.count(threadId) != 0;
}

// Fails for a thread that has no queue yet; the target must first call EnsureMessageQueue or
// create a window. On false the dropper has not run, so the caller still owns what lParam refers
// to.
bool PostThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       MessageDropper dropper)
{
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().queues.find(threadId);
    if (it == Reg().queues.end()) return false;
    ThreadQueue& q = *it->second;
    std::lock_guard<std::mutex> gq(q.lock);
    if (q.closed) return false;
    q.posted.push_back(Message{0, message, wParam, lParam, dropper});
    q.wake.notify_all();
    return true;
}

// Blocks until a posted message arrives and returns false for the quit message, which ends a
// "while (GetMessage(...))" loop. The quit message is still stored in out, with the exit code in
// wParam.
bool GetMessage(Message& out)
{
    NextMessage(out, true, true);
    return out.message != kQuitMessage;
}

bool PeekMessage(Message& out, bool remove) { return NextMessage(out, remove, false); }

// The quit message goes to the back of the queue, so messages posted earlier are handled first. It
// has no effect if the thread has no queue.
void PostQuitMessage(std::int32_t exitCode)
{
    PostThreadMessage(CurrentThreadId(), kQuitMessage, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(exitCode)),
                      0);
}

std::intptr_t DispatchMessage(const Message& message)
{
    if (message.window == 0) return 0;
    auto handler = FindHandler(message.window);
    if (!handler) {
        // The window went away after the message was taken from the queue, so its payload is freed
        // here instead of by a handler.
        Drop(message);
        return 0;
    }
    return (*handler)(message);
}

WindowHandle CreateWindowTarget(WindowHandler handler)
{
    // Must come before the registry lock, which OwnQueue may take itself. It also ensures that the
    // new window has a queue to receive messages.
    OwnQueue();
    std::lock_guard<std::mutex> g(Reg().lock);
    const WindowHandle h = Reg().nextWindow++;
    Reg().windows[h] = WindowEntry{CurrentThreadId(), std::make_shared<WindowHandler>(std::move(handler)), nullptr};
    return h;
}

WindowHandle CreateRemoteWindowTarget(std::shared_ptr<RemoteWindow> remote)
{
    if (!remote) return 0;
    std::lock_guard<std::mutex> g(Reg().lock);
    const WindowHandle h = Reg().nextWindow++;
    // Owner 0 and a null handler keep this entry out of the thread queues; it lasts until
    // DestroyWindowTarget, not until some thread ends.
    Reg().windows[h] = WindowEntry{0, nullptr, std::move(remote)};
    return h;
}

bool DestroyWindowTarget(WindowHandle window)
{
    // Declared outside the locked block so that the last reference, and whatever the handler
    // captured, is released after the lock.
    std::shared_ptr<WindowHandler> handler;
    std::shared_ptr<RemoteWindow> remote;
    std::shared_ptr<ThreadQueue> owner;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().windows.find(window);
        if (it == Reg().windows.end()) return false;
        handler = std::move(it->second.handler);
        remote = std::move(it->second.remote);
        if (remote) {
            Reg().windows.erase(it);
            return true;
        }
        // A shared reference keeps the queue alive after the registry lock is released, even if
        // its thread ends now.
        auto q = Reg().queues.find(it->second.ownerThread);
        if (q != Reg().queues.end()) owner = q->second;
        Reg().windows.erase(it);
    }
    if (!owner) return true;
    // Messages still queued for the window are collected under the queue lock and settled after
    // it: posts go to their droppers, and blocked senders are released with ok false.
    std::vector<Message> dropped;
    std::vector<std::shared_ptr<SentItem>> refused;
    {
        std::lock_guard<std::mutex> g(owner->lock);
        for (auto it = owner->posted.begin(); it != owner->posted.end();) {
            if (it->window == window) {
                dropped.push_back(*it);
                it = owner->posted.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = owner->sent.begin(); it != owner->sent.end();) {
            if ((*it)->msg.window == window) {
                refused.push_back(*it);
                it = owner->sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& m : dropped) Drop(m);
    for (const auto& s : refused) Complete(s, false, 0);
    return true;
}

bool IsWindowTarget(WindowHandle window)
{
    // A remote window is asked directly, with no lock held during the call.
    if (auto remote = FindRemote(window)) return remote->Exists();
    std::lock_guard<std::mutex> g(Reg().lock);
    return Reg().windows.count(window) != 0;
}

// On success the queue or the remote branch takes charge of the payload; on false the dropper has
// not run and the caller keeps it.
bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 MessageDropper dropper)
{
    if (auto remote = FindRemote(window)) {
        // lParam does not travel to another process: what it stands for is freed here once sent.
        const bool sent = remote->Post(message, wParam, lParam);
        if (sent && dropper) dropper(message, wParam, lParam);
        return sent;
    }
    // Both locks are held across lookup and push, so the window cannot be destroyed in between and
    // leave a message behind.
    std::lock_guard<std::mutex> g(Reg().lock);
    auto w = Reg().windows.find(window);
    if (w == Reg().windows.end()) return false;
    auto q = Reg().queues.find(w->second.ownerThread);
    if (q == Reg().queues.end()) return false;
    std::lock_guard<std::mutex> gq(q->second->lock);
    if (q->second->closed) return false;
    q->second->posted.push_back(Message{window, message, wParam, lParam, dropper});
    q->second->wake.notify_all();
    return true;
}

// Returns the handler's result, or 0 if the message was not delivered. As 0 can also be a real
// result, ok tells the two apart.
std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                          bool* ok)
{
    if (ok) *ok = false;
    if (auto remote = FindRemote(window)) return remote->Send(message, wParam, lParam, ok);
    const Message msg{window, message, wParam, lParam, nullptr};
    // The reply arrives through the caller's own queue, so the caller needs one even if it owns no
    // window.
    std::shared_ptr<ThreadQueue> own = OwnQueue();
    auto item = std::make_shared<SentItem>();
    item->msg = msg;
    item->sender = own;
    std::shared_ptr<WindowHandler> direct;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto w = Reg().windows.find(window);
        if (w == Reg().windows.end()) return 0;
        // A window of this same thread is called directly; queuing the message would leave the
        // thread waiting for itself.
        if (w->second.ownerThread == own->threadId) {
            direct = w->second.handler;
        } else {
            auto q = Reg().queues.find(w->second.ownerThread);
            if (q == Reg().queues.end()) return 0;
            std::lock_guard<std::mutex> gq(q->second->lock);
            if (q->second->closed) return 0;
            q->second->sent.push_back(item);
            q->second->wake.notify_all();
        }
    }
    if (direct) {
        if (ok) *ok = true;
        return (*direct)(msg);
    }
    // Wait for the owner, serving what others send to this thread's windows meanwhile.
    std::unique_lock<std::mutex> g(own->lock);
    // Serving incoming sends here prevents a deadlock: if A sends to B and B's handler sends back
    // to A, A answers from this loop, B finishes, and A's item is then marked done. Posted
    // messages stay queued meanwhile.
    while (!item->done) {
        if (!own->sent.empty()) {
            auto incoming = own->sent.front();
            own->sent.pop_front();
            g.unlock();
            Serve(incoming);
            g.lock();
            continue;
        }
        own->wake.wait(g);
    }
    // False here means the window or its thread went away before the message was handled.
    if (ok) *ok = item->ok;
    return item->result;
}

}  // namespace plat

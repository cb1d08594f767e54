/*
 * Runs a procedure on a std::thread and hands its exit code to whoever joins. The code lives in a
 * block shared by the thread and its Thread object, so either may end first.
 */
#include "platform/Thread.h"

#include <atomic>
#include <system_error>

namespace plat {
namespace {
// Ids start at 1 because 0 marks a thread that has none yet.
std::atomic<std::uint32_t> g_nextThreadId{1};
thread_local std::uint32_t t_threadId = 0;
}  // namespace

std::uint32_t CurrentThreadId()
{
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

// Destroying a std::thread that is still joinable ends the program, so the thread is let go and
// runs on.
Thread::~Thread() { Detach(); }

Thread::Thread(Thread&& other) noexcept
    : m_thread(std::move(other.m_thread)), m_id(other.m_id), m_exitCode(std::move(other.m_exitCode))
{
    other.m_id = 0;
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        Detach();
        m_thread = std::move(other.m_thread);
        m_id = other.m_id;
        m_exitCode = std::move(other.m_exitCode);
        other.m_id = 0;
    }
    return *this;
}

Thread Thread::Start(ThreadProc proc, void* arg)
{
    Thread t;
    // The id is fixed here so the creator knows it before the thread has run at all.
    const std::uint32_t id = g_nextThreadId.fetch_add(1);
    auto exitCode = std::make_shared<std::uint32_t>(0);
    try {
        // Sets the id before proc runs, so CurrentThreadId inside it matches the creator's.
        t.m_thread = std::thread([proc, arg, id, exitCode] {
            t_threadId = id;
            *exitCode = proc(arg);
        });
    } catch (const std::system_error&) {
        return Thread();
    }
    t.m_id = id;
    t.m_exitCode = std::move(exitCode);
    return t;
}

std::uint32_t Thread::Join()
{
    // This 0 looks the same as an exit code of 0.
    if (!m_thread.joinable()) return 0;
    m_thread.join();
    const std::uint32_t code = *m_exitCode;
    m_exitCode.reset();
    m_id = 0;
    return code;
}

void Thread::Detach()
{
    if (m_thread.joinable()) m_thread.detach();
    m_exitCode.reset();
    m_id = 0;
}

}  // namespace plat

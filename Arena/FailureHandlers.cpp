/*
 * Gives the process a defined ending, or a second chance, after a processor fault, a failed
 * allocation or an uncaught exception. InstallCrashHandler does its preparation early, opening the
 * log, measuring the stack and setting aside an alternate one, because CrashSignal can run at any
 * instant and works from what g_crash already holds. A failed allocation goes to the cache first,
 * then to the earlier new-handler, then to the exit callback. The terminate path reuses the log
 * name kept in g_crash, so its line joins the crash log if that handler was installed first.
 */
#include "Arena/FailureHandlers.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "common/GameErrors.h"
#include "zephlib/Logger.h"

namespace {
// Entry i pairs with g_crash.previous[i], and the install and remove loops count to 4, so a new
// signal means changing all of these together.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr int kMaxFrames = 64;

struct CrashState {
    bool installed = false;
    // Opened at install and kept open, so the signal handler never has to open a file; -1 turns
    // Put into a no-op.
    int fd = -1;
    std::string logName;
    struct sigaction previous[4];
    void* altStack = nullptr;
    std::uintptr_t stackLow = 0, stackHigh = 0;
} g_crash;

std::new_handler g_previousNewHandler = nullptr;
ReleasableCache* g_cache = nullptr;
std::function<void()> g_oomExit;
std::thread::id g_mainThread;

// Signal-safe output: plain write() of fixed texts and hand-made hexadecimal.
void Put(const char* text)
{
    if (g_crash.fd >= 0) {
        const ssize_t ignored = write(g_crash.fd, text, std::strlen(text));
        (void)ignored;
    }
}
void PutHex(std::uintptr_t value)
{
    // Two digits per byte plus the terminator. Digits are filled in from the right, so 0x1F comes
    // out as "1F" without leading zeros, and the do-while still prints "0" for zero.
    char buffer[2 * sizeof value + 1];
    int i = static_cast<int>(sizeof buffer) - 1;
    buffer[i] = '\0';
    do {
        buffer[--i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 && i > 0);
    Put(buffer + i);
}

// Returns only string literals and hands the second sentence back through tail, so the signal
// handler can print both without allocating; CrashDescription joins them for ordinary callers.
const char* DescriptionText(int sig, int code, bool write, const char** tail)
{
    *tail = nullptr;
    switch (sig) {
    case SIGSEGV:
        *tail = write ? "An attempt was being made to write to the address." : "An attempt was being made to read the address.";
        return "Access violation: the thread read or wrote an address without the right access.  ";
    case SIGBUS:
        if (code == BUS_ADRALN) return "The thread read or wrote misaligned data on hardware without alignment support.";
        return "A page was not present and the system failed to load it.";
    case SIGILL:
        if (code == ILL_PRVOPC || code == ILL_PRVREG) return "An instruction not allowed in the current machine mode was executed.";
        return "An invalid instruction was executed.";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "An integer division by zero.";
        case FPE_INTOVF: return "An integer operation carried out of the most significant bit.";
        case FPE_FLTDIV: return "A floating-point division by zero.";
        case FPE_FLTOVF: return "A floating-point exponent too large.";
        case FPE_FLTUND: return "A floating-point exponent too small.";
        case FPE_FLTINV: return "An invalid floating-point operation.";
        case FPE_FLTSUB: return "An array element out of bounds was accessed on hardware with bounds checking.";
        default: break;
        }
        break;
    default: break;
    }
    return "An unknown exception type occurred.  This is very unusual.";
}

bool FrameReadable(std::uintptr_t fp)
{
    // The walk reads two words at fp, so both must lie inside the recorded stack. With 8-byte
    // pointers, fp must be a multiple of 8 and at least 16 bytes below stackHigh.
    return fp % sizeof(void*) == 0 && fp >= g_crash.stackLow && fp + 2 * sizeof(void*) <= g_crash.stackHigh;
}

void PutStackEntry(std::uintptr_t address)
{
    Put("-----------------------------------\n");
    Put("For address: 0x");
    PutHex(address);
    Put(" :\n");
    Put("No debug information available\n");
    Put("-----------------------------------\n");
}

void CrashSignal(int sig, siginfo_t* info, void* context)
{
    // Outside x86-64 these keep their zeros: the report shows address 0 and a fault counts as a
    // read.
    std::uintptr_t pc = 0, fp = 0;
    bool write = false;
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    fp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    // Bit 1 of the x86 page-fault error code is set when the access was a write.
    write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)context;
#endif
    Put("=====================================================\n");
    Put("Crash information for this process:\n");
    Put("A crash occurred at address: \n 0x");
    PutHex(pc);
    Put("\n");
    const char* tail = nullptr;
    Put(DescriptionText(sig, info ? info->si_code : 0, write, &tail));
    if (tail) Put(tail);
    Put("\n");
    Put("=====================================================\n\n");
    PutStackEntry(pc);
    // Frame-pointer chain: caller's frame pointer at fp, return address one word above; only frames
    // inside the thread's stack, each above the last.
    for (int n = 0; n < kMaxFrames && FrameReadable(fp); ++n) {
        const auto* frame = reinterpret_cast<const std::uintptr_t*>(fp);
        const std::uintptr_t next = frame[0], ret = frame[1];
        if (ret == 0) break;
        PutStackEntry(ret);
        // Callers' frames lie higher on a downward-growing stack. Insisting on that keeps a
        // damaged chain from looping over the same frames.
        if (next <= fp) break;
        fp = next;
    }
    // The default action ends the process once this handler returns.
    struct sigaction dfl{};
    // The signal is blocked while its own handler runs, so the one raised below stays pending and
    // meets the default action on return.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

// Measures the calling thread's stack. If either query fails the bounds stay as they were,
// initially 0, and no frame passes FrameReadable.
void RecordStackBounds()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        g_crash.stackLow = reinterpret_cast<std::uintptr_t>(low);
        g_crash.stackHigh = g_crash.stackLow + size;
    }
    pthread_attr_destroy(&attr);
}
}  // namespace

std::string CrashDescription(int signal, int code, bool write)
{
    const char* tail = nullptr;
    std::string text = DescriptionText(signal, code, write, &tail);
    return tail ? text + tail : text;
}

void InstallCrashHandler(const std::string& logName)
{
    if (g_crash.installed) return;
    Logger::InitializeTextLog(logName);
    g_crash.logName = logName;
    // O_APPEND makes each write land at the current end of the file, after whatever the logger has
    // written. If the open fails, the handlers are still installed but print nothing.
    g_crash.fd = open(logName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    RecordStackBounds();
    // A fault caused by an exhausted stack leaves no room to run a handler there, hence a separate
    // block, in place before SA_ONSTACK refers to it.
    const std::size_t altSize = std::max<std::size_t>(SIGSTKSZ, 64 * 1024);
    g_crash.altStack = std::malloc(altSize);
    if (g_crash.altStack) {
        stack_t ss{};
        ss.ss_sp = g_crash.altStack;
        ss.ss_size = altSize;
        sigaltstack(&ss, nullptr);
    }
    for (int i = 0; i < 4; ++i) {
        struct sigaction action{};
        action.sa_sigaction = CrashSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &g_crash.previous[i]);
    }
    g_crash.installed = true;
}

void RemoveCrashHandler()
{
    if (!g_crash.installed) return;
    // Restores the actions before closing the file, so CrashSignal is no longer installed by the
    // time its descriptor goes away.
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &g_crash.previous[i], nullptr);
    if (g_crash.fd >= 0) close(g_crash.fd);
    g_crash.fd = -1;
    g_crash.installed = false;
}

bool CrashHandlerInstalled() { return g_crash.installed; }

void SetReleasableCache(ReleasableCache* cache) { g_cache = cache; }
void SetOutOfMemoryExit(std::function<void()> exit) { g_oomExit = std::move(exit); }

void InstallOutOfMemoryHandler()
{
    // The calling thread becomes the one allowed to release cached resources.
    g_mainThread = std::this_thread::get_id();
    std::new_handler previous = std::set_new_handler(OutOfMemoryHandler);
    // On a repeated call the previous handler is this one; storing it would make
    // OutOfMemoryHandler call itself without end.
    if (previous != OutOfMemoryHandler) g_previousNewHandler = previous;
}

void OutOfMemoryHandler()
{
    // The cache takes no lock: only the main thread, which owns it, may walk it.
    if (g_cache && std::this_thread::get_id() == g_mainThread) {
        const std::int32_t level = g_cache->LowestUnusedLevel();
        // Returning makes operator new try again, so this path returns only when something was
        // really released; otherwise the same failure would repeat forever.
        if (level != 0 && g_cache->ReleaseUpTo(level) > 0) return;
    }
    if (g_previousNewHandler) {
        g_previousNewHandler();
        return;
    }
    if (g_oomExit) g_oomExit();
    std::exit(1);
}

void UnhandledExceptionHandler()
{
    // The line must be on disk before the process ends without its shutdown.
    const std::string name = g_crash.logName.empty() ? DebugLogName() : g_crash.logName;
    if (!name.empty()) {
        *Logger::GetInstance(name) << "Unhandled exception.  Exiting the program.\n";
        Logger::Release(name);
    }
    // _Exit runs no destructors or atexit functions, which is why the log is released beforehand.
    std::_Exit(-1);
}

void InstallTerminateHandler() { std::set_terminate(UnhandledExceptionHandler); }

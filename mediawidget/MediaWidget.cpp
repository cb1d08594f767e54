/*
 * Runs an outside viewer program as a child process and hands its window to clients through a
 * COM-style class factory. DllGetClassObject gives out the single factory, CreateInstance makes a
 * MediaWidget, and each widget owns at most one ViewerProcess. Start prepares and launches that
 * process, then polls the window list until a titled window of its pid appears; the other calls
 * work on the window found. Closing is only a posted request, so pids of viewers that may still
 * run go to a shared list that ReapExited collects later.
 */
#include "mediawidget/MediaWidget.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/ComRegistry.h"
#include "platform/OutsideWindow.h"
#include "platform/WindowTarget.h"

using namespace plat;

namespace {

Factory_MediaWidget* g_factory = nullptr;
// Guards both the creation and the reading of g_factory, so two threads asking at once still get
// one factory.
std::mutex g_factoryLock;

/// Viewers asked to close but not yet gone; collected whenever the widget is used, so none stays a zombie.
std::mutex g_reapLock;
std::vector<pid_t> g_unreaped;

// Collects ended children without blocking. With WNOHANG, waitpid gives 0 while the child still
// runs, which keeps the pid listed; its pid (ended) or -1 (no such child) drops it.
void ReapExited()
{
    std::lock_guard<std::mutex> lock(g_reapLock);
    g_unreaped.erase(std::remove_if(g_unreaped.begin(), g_unreaped.end(),
                                    [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                     g_unreaped.end());
}

// Strips spaces at both ends only; tabs and inner spaces stay, and text made of spaces alone gives
// an empty string.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// --- the class factory -------------------------------------------------------------------------------

Factory_MediaWidget* Factory_MediaWidget::Instance()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    if (!g_factory) g_factory = new (std::nothrow) Factory_MediaWidget;
    return g_factory;
}

// Looks without creating, so that DllCanUnloadNow does not bring a factory into being by asking.
bool Factory_MediaWidget::Exists()
{
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_factory != nullptr;
}

HRESULT Factory_MediaWidget::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // The class id is answered like an interface id.
    if (iid != CLSID_MediaWidget && iid != IID_IPluginSetup && iid != IID_IClassFactory && iid != IID_IUnknown)
        return E_NOINTERFACE;
    *out = static_cast<IPluginSetup*>(this);
    AddRef();
    return S_OK;
}

std::uint32_t Factory_MediaWidget::AddRef() { return ++m_refs; }

// Counts down but stops at zero, so surplus releases cannot wrap the count to a huge number. The
// result is 0 whatever the count is.
std::uint32_t Factory_MediaWidget::Release()
{
    // Never deleted while the library is loaded.
    std::uint32_t count = m_refs.load();
    // A failed exchange reloads count, so the zero test is repeated on the fresh value.
    while (count > 0 && !m_refs.compare_exchange_weak(count, count - 1)) {
    }
    return 0;
}

// The new widget starts with one reference. A successful QueryInterface makes it 2 and the Release
// below leaves the caller's 1; a refused interface goes from 1 to 0 and deletes the widget.
HRESULT Factory_MediaWidget::CreateInstance(IUnknown* outer, const IID& iid, void** out)
{
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* widget = new (std::nothrow) MediaWidget(this);
    if (!widget) return E_OUTOFMEMORY;
    const HRESULT hr = widget->QueryInterface(iid, out);
    widget->Release();
    return hr;
}

HRESULT Factory_MediaWidget::LockServer(bool lock)
{
    lock ? AddRef() : Release();
    return S_OK;
}

HRESULT Factory_MediaWidget::SetDataFolder(const char*)
{
    // The widget needs no folder of the game's; it only remembers that it was given one.
    m_folderSet = true;
    return S_OK;
}

HRESULT Factory_MediaWidget::IsDataFolderSet(std::int32_t* isSet)
{
    if (!isSet) return E_POINTER;
    *isSet = m_folderSet ? 1 : 0;
    return S_OK;
}

// --- the viewer process ------------------------------------------------------------------------------

ViewerProcess::ViewerProcess(std::string programPath, std::string argument, std::string folder, std::string titlePrefix)
    : m_programPath(std::move(programPath)), m_argument(std::move(argument)), m_folder(std::move(folder)),
      m_prefix(std::move(titlePrefix))
{
    Prepare();
}

// Neither kills nor waits for the viewer: a pid not yet collected is handed to the shared list.
// Whoever wants the viewer closed must call RequestClose before this.
ViewerProcess::~ViewerProcess()
{
    ForgetWindow();
    if (m_pid > 0) {
        std::lock_guard<std::mutex> lock(g_reapLock);
        g_unreaped.push_back(m_pid);
    }
    ReapExited();
}

// Changes the PATH of the whole process, which the viewer inherits at launch. With PATH "/bin" and
// folder "/v" the result is "/bin:/v".
void ViewerProcess::AppendFolderToPath()
{
    if (m_folder.empty()) return;
    const char* old = std::getenv("PATH");
    const std::string path = old && *old ? std::string(old) + ":" + m_folder : m_folder;
    ::setenv("PATH", path.c_str(), 1);
}

// Derives the file name and both argument forms once, before any launch. A path such as
// "tools\view" gives the file name "view". The quotes appear only in the command line text; the
// argument vector holds the argument as one element, so spaces in it need no quoting.
void ViewerProcess::Prepare()
{
    AppendFolderToPath();
    std::string program = m_programPath;
    std::replace(program.begin(), program.end(), '\\', '/');
    program = Trimmed(program);
    const std::size_t slash = program.rfind('/');
    const std::string fileName = slash == std::string::npos ? program : program.substr(slash + 1);
    const std::string argument = Trimmed(m_argument);
    m_commandLine = fileName + " \"" + argument + "\"";
    m_arguments = {fileName, argument};
}

// Gives up without a process when the path is empty or not executable; the window then stays 0,
// which is how the caller learns of it.
void ViewerProcess::Launch(int waitMs)
{
    if (m_programPath.empty() || ::access(m_programPath.c_str(), X_OK) != 0) return;
    // Built before the fork, because a child forked from a threaded process should not allocate
    // before exec. The pointers lead into m_arguments, which must not change until then.
    std::vector<char*> argv;
    for (std::string& a : m_arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        // The viewer inherits only the standard streams.
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::execv(m_programPath.c_str(), argv.data());
        ::_exit(127);
    }
    m_pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Looks for the window first, then for an early exit, then at the clock, so even a wait of 0
    // makes one search. At 20 ms a turn the default 3000 ms allows about 150 searches.
    for (;;) {
        if (FindWindow() != 0) return;
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = 0;  // it ended (or never ran) without a window
            return;
        }
        // On a timeout the process keeps running and m_pid is kept, so a later FindWindow can
        // still find a slow viewer.
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ViewerProcess::ForgetWindow()
{
    if (m_window != 0) DestroyWindowTarget(m_window);
    m_window = 0;
}

// Destroys the handle of the previous search before looking again, so a handle given out earlier
// is no longer valid after this call. The pid test keeps another process with a similar title from
// matching.
WindowHandle ViewerProcess::FindWindow()
{
    ForgetWindow();
    if (m_pid <= 0) return 0;
    for (const OutsideWindow& w : ListOutsideWindows()) {
        if (w.pid == m_pid && !w.title.empty() && w.title.rfind(m_prefix, 0) == 0) {
            m_window = OutsideWindowHandle(w);
            break;
        }
    }
    return m_window;
}

// Needs no title prefix, unlike FindWindow, so it also reaches a viewer that shows some other
// titled window. It posts and returns without waiting for the exit.
void ViewerProcess::RequestClose()
{
    if (m_pid <= 0) return;
    for (const OutsideWindow& w : ListOutsideWindows()) {
        if (w.pid == m_pid && !w.title.empty()) {
            PostOutsideMessage(w, kCloseMessage, 0);
            return;
        }
    }
}

// --- the widget --------------------------------------------------------------------------------------

MediaWidget::MediaWidget(Factory_MediaWidget* factory) : m_factory(factory) { m_factory->AddRef(); }

// The close request must come before the reset, since ViewerProcess's destructor only passes the
// pid on for collection.
MediaWidget::~MediaWidget()
{
    if (m_process) {
        m_process->RequestClose();
        m_process.reset();
    }
    m_factory->Release();
}

HRESULT MediaWidget::QueryInterface(const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IMediaWidget) return E_NOINTERFACE;
    *out = static_cast<IMediaWidget*>(this);
    AddRef();
    return S_OK;
}

std::uint32_t MediaWidget::AddRef() { return ++m_refs; }

std::uint32_t MediaWidget::Release()
{
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

// Clears the caller's window first, so each failure leaves it 0. Exceptions are turned into result
// codes here and do not cross the interface. After a failed search m_process stays, and later
// calls can search again.
HRESULT MediaWidget::Start(std::string viewerPath, WindowHandle* window)
{
    if (window) *window = 0;
    if (viewerPath.empty()) return E_FAIL;
    try {
        ReapExited();
        m_viewerPath = viewerPath;
        // A new start replaces the previous viewer, which is asked to close first.
        if (m_process) {
            m_process->RequestClose();
            m_process.reset();
        }
        m_process = std::make_unique<ViewerProcess>(viewerPath, viewerPath, std::string(), kMediaViewerTitlePrefix);
        m_process->Launch();
        // Launch may have timed out with no window, so one last search is made before failing.
        const WindowHandle found = m_process->Window() != 0 ? m_process->Window() : m_process->FindWindow();
        if (window) *window = found;
        return found != 0 ? S_OK : E_FAIL;
    } catch (const std::exception&) {
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

// Searches again when no window is stored, then posts the message without waiting. The answer is
// S_FALSE even when no window was found; E_FAIL means that Start has not yet made a process.
HRESULT MediaWidget::ShowWindow(bool show)
{
    if (!m_process) return E_FAIL;
    WindowHandle w = m_process->Window();
    if (w == 0) w = m_process->FindWindow();
    if (w != 0) PostMessage(w, kShowWindowMessage, show ? 1 : 0, 0);
    return S_FALSE;
}

HRESULT MediaWidget::Hide() { return ShowWindow(false); }
HRESULT MediaWidget::Show() { return ShowWindow(true); }

HRESULT MediaWidget::CheckAlive() { return GetWindow(nullptr); }

// A stored handle is not proof of life, so it is tested before being given out. On failure the
// caller's variable is left untouched and the viewer is asked to close, in case it still runs
// without a usable window.
HRESULT MediaWidget::GetWindow(WindowHandle* window)
{
    ReapExited();
    if (!m_process) return E_FAIL;
    WindowHandle w = m_process->Window();
    if (w == 0) w = m_process->FindWindow();
    if (w != 0 && IsWindowTarget(w)) {
        if (window) *window = w;
        return S_OK;
    }
    m_process->RequestClose();
    return E_FAIL;
}

HRESULT MediaWidget::Reserved(std::intptr_t, std::intptr_t) { return S_FALSE; }

// --- the library's exports ---------------------------------------------------------------------------

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (clsid != CLSID_MediaWidget) return CLASS_E_CLASSNOTAVAILABLE;
    if (!out) return E_POINTER;
    *out = nullptr;
    Factory_MediaWidget* factory = Factory_MediaWidget::Instance();
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // The factory is never deleted, so once one was handed out the library stays.
    return Factory_MediaWidget::Exists() ? S_FALSE : S_OK;
}

// Finds the library's own file from the address of a function inside it, so the registered path is
// that of the copy actually loaded.
__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    const std::string self = ComRegistry::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
    if (self.empty()) return SELFREG_E_CLASS;
    return ComRegistry::Register(CLSID_MediaWidget, self);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    ComRegistry::Unregister(CLSID_MediaWidget);
    return S_OK;
}

}  // extern "C"

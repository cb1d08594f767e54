#pragma once
// The classes of libZelmar.so: its one class factory, the widget and the viewer process it runs.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/IPluginSetup.h"
#include "mediawidget/IMediaWidget.h"

/// One per loaded library, made on first use and never deleted while the library is loaded.
class Factory_MediaWidget final : public IPluginSetup {
public:
    static Factory_MediaWidget* Instance();
    static bool Exists();

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    plat::HRESULT CreateInstance(plat::IUnknown* outer, const plat::IID& iid, void** out) override;
    plat::HRESULT LockServer(bool lock) override;
    plat::HRESULT SetDataFolder(const char* folder) override;
    plat::HRESULT IsDataFolderSet(std::int32_t* isSet) override;

private:
    Factory_MediaWidget() = default;
    ~Factory_MediaWidget() = default;
    std::atomic<std::uint32_t> m_refs{1};
    std::atomic<bool> m_folderSet{false};
};

/// A started viewer: its command line, process and window (found by the process id and title prefix).
class ViewerProcess {
public:
    ViewerProcess(std::string programPath, std::string argument, std::string folder, std::string titlePrefix);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    /// Starts the program (it inherits no descriptor) and waits up to `waitMs` for its window.
    void Launch(int waitMs = 3000);
    /// The process's first window whose title starts with the prefix, or 0.
    plat::WindowHandle FindWindow();
    /// Posts the close message to the process's first titled window.
    void RequestClose();

    plat::WindowHandle Window() const { return m_window; }
    pid_t ProcessId() const { return m_pid; }
    const std::string& CommandLine() const { return m_commandLine; }
    /// The argument vector the program is started with: its file name, then the argument.
    const std::vector<std::string>& Arguments() const { return m_arguments; }

private:
    void Prepare();
    void AppendFolderToPath();
    void ForgetWindow();

    std::string m_programPath, m_argument, m_folder, m_prefix, m_commandLine;
    std::vector<std::string> m_arguments;
    pid_t m_pid = 0;
    plat::WindowHandle m_window = 0;
};

class MediaWidget final : public IMediaWidget {
public:
    explicit MediaWidget(Factory_MediaWidget* factory);

    plat::HRESULT QueryInterface(const plat::IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    plat::HRESULT Start(std::string viewerPath, plat::WindowHandle* window) override;
    plat::HRESULT Hide() override;
    plat::HRESULT Show() override;
    plat::HRESULT CheckAlive() override;
    plat::HRESULT GetWindow(plat::WindowHandle* window) override;
    plat::HRESULT Reserved(std::intptr_t first, std::intptr_t second) override;

private:
    ~MediaWidget();
    plat::HRESULT ShowWindow(bool show);

    std::atomic<std::uint32_t> m_refs{1};
    std::unique_ptr<ViewerProcess> m_process;
    std::string m_viewerPath;
    Factory_MediaWidget* m_factory;
};

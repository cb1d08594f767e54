// The media widget's server, loaded the way the game loads it, against a stand-in viewer.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/IPluginSetup.h"
#include "mediawidget/IMediaWidget.h"
#include "platform/Com.h"
#include "platform/ComRegistry.h"
#include "platform/OutsideWindow.h"
#include "platform/WindowTarget.h"
#include "support/TempFolder.h"

using namespace plat;
using namespace std::chrono_literals;

namespace {

// Drives the media widget's server through its exported functions and through the component layer,
// with a small program playing the viewer. Environment variables tell that program which window
// titles to publish and how long to wait first. It appends each event to a log under its process
// id, and the tests read that log to learn which viewers ran and what messages reached them.
// Settings must therefore be in place before a start, and checks on the viewer's side have to
// poll, since it runs in its own process.
const std::string kServer = ORVANEL_ZELMAR;
const std::string kViewer = ORVANEL_STANDIN_VIEWER;
const std::string kTitle = "Orvanel Media Viewer - S 0";

class MediaWidgetServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the folder could not be made. Stopping here keeps the registry and
        // log paths below from being built on nothing.
        ASSERT_FALSE(m_dir.Path().empty());
        // Windows and the registry stay in this test's own folder.
        ::setenv("XDG_RUNTIME_DIR", m_dir.Path().string().c_str(), 1);
        ::setenv("ORVANEL_COM_REGISTRY", (m_dir.Path().string() + "/com-registry").c_str(), 1);
        m_log = m_dir.Path().string() + "/viewer.log";
        ::setenv("STANDIN_LOG", m_log.c_str(), 1);
        // The default is a viewer that publishes the expected title at once. Tests that need
        // another behaviour call this again before they start one.
        Viewer(kTitle, 0);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override
    {
        // The widget goes before the component layer is shut down. A test that releases it itself
        // has to clear the pointer, or this would release it twice.
        if (m_widget) m_widget->Release();
        CoUninitialize();
    }
    // Affects only viewers started afterwards, because a child gets its copy of the environment
    // when it starts. '|' separates several titles.
    static void Viewer(const std::string& titles, int delayMs)
    {
        ::setenv("STANDIN_TITLES", titles.c_str(), 1);
        ::setenv("STANDIN_DELAY_MS", std::to_string(delayMs).c_str(), 1);
    }

    /// Registers the server the way regserver does and makes a widget through the component layer.
    void MakeWidget()
    {
        // This load serves the registration only and is closed again; the widget is then created
        // by class id, from the path the registry lookup returns.
        void* lib = ::dlopen(kServer.c_str(), RTLD_NOW);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        ::dlclose(lib);
        ASSERT_EQ(ComRegistry::Lookup(CLSID_MediaWidget).value_or(""), kServer);
        ASSERT_EQ(CoCreateInstance(CLSID_MediaWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaWidget,
                                   reinterpret_cast<void**>(&m_widget)),
                  S_OK);
    }

    /// The stand-ins' log lines by process: waits until `line` shows up for some process (or 5 s).
    std::map<int, std::vector<std::string>> Log() const
    {
        // Reads the whole file anew on each call, and a log that does not exist yet gives an empty
        // map. The line "812 exit" becomes "exit" under process 812.
        std::map<int, std::vector<std::string>> lines;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            int pid = 0;
            words >> pid;
            std::string rest;
            std::getline(words, rest);
            // Reading the pid leaves the separating space in front of the text, and substr(1)
            // drops it. An empty rest is kept as it is, since substr(1) would throw on it.
            lines[pid].push_back(rest.empty() ? rest : rest.substr(1));
        }
        return lines;
    }
    // Looks for an exact line from the given process, or from any process when pid is 0. It gives
    // up after five seconds.
    bool WaitForLine(int pid, const std::string& line) const
    {
        // The sleep sits in the loop's step, so the first look happens without delay.
        for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms)) {
            for (const auto& [who, lines] : Log())
                if ((pid == 0 || who == pid))
                    for (const std::string& l : lines)
                        if (l == line) return true;
        }
        return false;
    }
    std::vector<int> Viewers() const
    {
        std::vector<int> pids;
        for (const auto& [pid, lines] : Log()) pids.push_back(pid);
        return pids;
    }

    TempFolder m_dir{"media_widget"};
    std::string m_log;
    IMediaWidget* m_widget = nullptr;
};

}  // namespace

TEST_F(MediaWidgetServer, ExportsAndFactoryAnswerAsTheComponentLayerExpects)
{
    void* lib = ::dlopen(kServer.c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(lib, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(lib, "DllCanUnloadNow"));
    auto unreg = reinterpret_cast<DllUnregisterServerFn>(::dlsym(lib, "DllUnregisterServer"));
    ASSERT_TRUE(getClassObject && canUnload && unreg && ::dlsym(lib, "DllRegisterServer"));

    EXPECT_EQ(canUnload(), S_OK);
    // A marker value shows that refusing an unknown class leaves the output alone. QueryInterface
    // differs: on failure it sets the output to null.
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &untouched), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_EQ(getClassObject(CLSID_MediaWidget, IID_IClassFactory, nullptr), E_POINTER);

    IPluginSetup* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_MediaWidget, IID_IPluginSetup, reinterpret_cast<void**>(&factory)), S_OK);
    // A factory is now held, so the module must not offer to be unloaded.
    EXPECT_EQ(canUnload(), S_FALSE);
    // The class id itself is answered like an interface.
    void* same = nullptr;
    // Success adds a second reference to the factory, which the second Release near the end gives
    // back.
    EXPECT_EQ(factory->QueryInterface(CLSID_MediaWidget, &same), S_OK);
    EXPECT_EQ(same, static_cast<void*>(factory));
    EXPECT_EQ(factory->QueryInterface(IID_IMediaWidget, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
    std::int32_t isSet = 7;
    EXPECT_EQ(factory->IsDataFolderSet(&isSet), S_OK);
    EXPECT_EQ(isSet, 0);
    EXPECT_EQ(factory->SetDataFolder("/games/data/"), S_OK);
    EXPECT_EQ(factory->IsDataFolderSet(&isSet), S_OK);
    EXPECT_EQ(isSet, 1);

    IMediaWidget* widget = nullptr;
    IUnknown* outer = factory;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IMediaWidget, reinterpret_cast<void**>(&widget)), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&widget)), E_NOINTERFACE);
    EXPECT_EQ(widget, nullptr);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IMediaWidget, reinterpret_cast<void**>(&widget)), S_OK);
    // Before a start there is nothing to show, hide or check.
    WindowHandle window = 99;
    EXPECT_EQ(widget->CheckAlive(), E_FAIL);
    EXPECT_EQ(widget->GetWindow(&window), E_FAIL);
    // A failed GetWindow leaves the caller's handle as it was, while a failed Start sets it to 0.
    EXPECT_EQ(window, 99u);
    EXPECT_EQ(widget->Show(), E_FAIL);
    EXPECT_EQ(widget->Hide(), E_FAIL);
    EXPECT_EQ(widget->Reserved(1, 2), S_FALSE);
    // An empty path starts nothing.
    EXPECT_EQ(widget->Start("", &window), E_FAIL);
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(widget->CheckAlive(), E_FAIL);
    EXPECT_TRUE(Viewers().empty());
    EXPECT_EQ(widget->Release(), 0u);
    // One release for the class object call and one for the query by class id. The module still
    // does not offer to unload afterwards.
    factory->Release();
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    // This test never registers the server, so unregistering has to succeed with no entry of its
    // own to remove.
    EXPECT_EQ(unreg(), S_OK);
    ::dlclose(lib);
}

TEST_F(MediaWidgetServer, StartFindsTheViewersPrefixedWindowAndMessagesReachIt)
{
    // The other window is published first and both come late, so the start has to wait and to
    // choose by title.
    Viewer("Another window|" + kTitle, 300);
    MakeWidget();
    WindowHandle window = 0;
    ASSERT_EQ(m_widget->Start(kViewer, &window), S_OK);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(Viewers().size(), 1u);
    const int pid = Viewers()[0];
    // Started as its file name with its own full path quoted as the one argument; nothing inherited.
    const std::string name = kViewer.substr(kViewer.rfind('/') + 1);
    EXPECT_TRUE(WaitForLine(pid, "args [" + name + "] [" + kViewer + "]")) << Log()[pid][0];
    EXPECT_EQ(m_widget->CheckAlive(), S_OK);
    WindowHandle again = 0;
    EXPECT_EQ(m_widget->GetWindow(&again), S_OK);
    EXPECT_EQ(again, window);

    EXPECT_EQ(m_widget->Show(), S_FALSE);
    // The logged numbers are the message, its wParam and the size of its data. Showing sends 24
    // with 1, hiding sends 24 with 0.
    EXPECT_TRUE(WaitForLine(pid, "message 24 1 0"));
    EXPECT_EQ(m_widget->Hide(), S_FALSE);
    EXPECT_TRUE(WaitForLine(pid, "message 24 0 0"));
    const std::uint8_t record[8] = {3, 0, 0, 0, 'S', 0, 0, 0};
    const CopyDataBlock block{0, sizeof record, record};
    bool ok = false;
    EXPECT_EQ(SendMessage(window, kCopyDataMessage, 554455, reinterpret_cast<std::intptr_t>(&block), &ok), 1);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WaitForLine(pid, "message 74 554455 8"));

    // The player closes the viewer: the check fails and the next start runs a new process.
    ASSERT_TRUE(PostMessage(window, kCloseMessage, 0, 0));
    ASSERT_TRUE(WaitForLine(pid, "exit"));
    // "exit" is logged just before the process returns from main, so it gets a moment to end
    // before the check.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_widget->CheckAlive(), E_FAIL);
    Viewer(kTitle, 0);
    ASSERT_EQ(m_widget->Start(kViewer, &window), S_OK);
    ASSERT_EQ(Viewers().size(), 2u);
    // A newer process can have a lower id, so the second viewer is the one that isn't the first,
    // whatever its place in the list.
    const int second = Viewers()[0] == pid ? Viewers()[1] : Viewers()[0];
    // Releasing the widget asks its viewer to close.
    m_widget->Release();
    // Keeps TearDown from releasing the widget again.
    m_widget = nullptr;
    EXPECT_TRUE(WaitForLine(second, "message 16 0 0"));
    EXPECT_TRUE(WaitForLine(second, "exit"));
}

TEST_F(MediaWidgetServer, AViewerWithoutThePrefixedWindowFailsTheStart)
{
    Viewer("Zelmar", 0);
    MakeWidget();
    WindowHandle window = 5;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(m_widget->Start(kViewer, &window), E_FAIL);
    // Slightly under three seconds, which leaves room for timer error while proving that the start
    // waited for the window.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 2900ms);
    EXPECT_EQ(window, 0u);
    EXPECT_EQ(m_widget->CheckAlive(), E_FAIL);
    // The check asked the process's titled window to close.
    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_TRUE(WaitForLine(Viewers()[0], "message 16 0 0"));

    // No program there: nothing starts.
    EXPECT_EQ(m_widget->Start(m_dir.Path().string() + "/Zelmar", &window), E_FAIL);
    // The count stays at one because a path without a program starts no process that could write
    // to the log.
    EXPECT_EQ(Viewers().size(), 1u);
}

TEST_F(MediaWidgetServer, ASlowViewerFailsAfterThreeSecondsAndTheNextStartClosesItFirst)
{
    // Its window comes well after the three seconds the start waits, even on a loaded machine.
    Viewer(kTitle, 6000);
    MakeWidget();
    WindowHandle window = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(m_widget->Start(kViewer, &window), E_FAIL);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GE(took, 2900ms);
    // Below the viewer's six-second delay, so the failure comes from the start's own limit and not
    // from the window turning up.
    EXPECT_LT(took, 5500ms);
    ASSERT_EQ(Viewers().size(), 1u);
    const int slow = Viewers()[0];
    // Up to three waits of five seconds cover the six-second delay on a slow machine. The old
    // viewer needs its window before it can receive the close message.
    for (int i = 0; i < 3 && !WaitForLine(slow, "windows 1"); ++i) {
    }
    ASSERT_TRUE(WaitForLine(slow, "windows 1"));
    // The slow viewer has already read its settings, so this changes the next one only.
    Viewer(kTitle, 0);
    EXPECT_EQ(m_widget->Start(kViewer, &window), S_OK);
    EXPECT_TRUE(WaitForLine(slow, "message 16 0 0"));
    EXPECT_TRUE(WaitForLine(slow, "exit"));
    EXPECT_EQ(Viewers().size(), 2u);
}

/*
 * Tests the component layer from the bottom up: apartment state per thread, the text form of ids,
 * the registry file that maps a class id to a library path, and the loading of servers through
 * that registry. ScopedRegistry redirects the registry to a temporary file, so a test must create
 * it before it registers or looks up a class. Tests that depend on apartment state run on a fresh
 * thread, because an earlier test may have initialised the current one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "ComTestSupport.h"
#include "TestThing.h"
#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/ComRegistry.h"

using namespace plat;
using namespace comtest;

namespace {

// Runs `body` on a fresh thread, so apartment state starts clean.
template <class Fn>
void OnNewThread(Fn body)
{
    // Joining before the return lets the body capture the caller's locals by reference. A failed
    // ASSERT in the body leaves just the body, not the calling test.
    std::thread t(body);
    t.join();
}

TEST(Apartment, ThreeOutcomes)
{
    OnNewThread([] {
        EXPECT_FALSE(CoIsInitialized());
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // S_FALSE is still a success and counts, so it needs its own CoUninitialize().
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // A refused mode change adds nothing to the count: the two successes above are balanced by
        // the two CoUninitialize() calls below.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        EXPECT_TRUE(CoIsInitialized());  // one success still outstanding
        CoUninitialize();
        EXPECT_FALSE(CoIsInitialized());
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // a new start may pick either
        CoUninitialize();
        int reserved = 0;
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    });
    OnNewThread([] { EXPECT_FALSE(CoIsInitialized()); });  // per thread
}

TEST(Guid, RegistryFormRoundTrip)
{
    const auto id = GuidFromString("{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}");
    // Later lines dereference the optional, so an empty one has to end the test here.
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Data1, 0x73A5B9F2u);
    // The last group fills Data4[2] to Data4[7], which puts 0D, its fifth byte, at index 6.
    EXPECT_EQ(id->Data4[6], 0x0D);
    EXPECT_EQ(GuidToString(*id), "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}");
    // This form is strict: both braces, full groups, hex digits and dashes in their places. The
    // last entry has the right length and fails on its plus sign alone.
    for (const char* bad : {"", "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D3}", "73A5B9F2-31D8-43C6-8F4E-B98177CC0D39",
                            "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D3X}", "{73A5B9F2+31D8-43C6-8F4E-B98177CC0D39}"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(ComRegistry, RegisterLookupUnregister)
{
    ScopedRegistry reg;
    EXPECT_FALSE(ComRegistry::Lookup(kPlain));
    EXPECT_EQ(ComRegistry::Register(kPlain, "relative/lib.so"), E_INVALIDARG);
    EXPECT_EQ(ComRegistry::Register(kPlain, "/opt/a.so"), S_OK);
    // The space in the path must survive being written to the file and read back.
    EXPECT_EQ(ComRegistry::Register(kWithSetup, "/opt/b c.so"), S_OK);
    EXPECT_EQ(ComRegistry::Register(kPlain, "/opt/a2.so"), S_OK);  // replaces
    EXPECT_EQ(ComRegistry::Lookup(kPlain).value_or(""), "/opt/a2.so");
    EXPECT_EQ(ComRegistry::Lookup(kWithSetup).value_or(""), "/opt/b c.so");
    EXPECT_EQ(ComRegistry::Unregister(kPlain), S_OK);
    // Removing an entry that is not there is no error, but S_FALSE tells it apart from a real
    // removal.
    EXPECT_EQ(ComRegistry::Unregister(kPlain), S_FALSE);
    EXPECT_FALSE(ComRegistry::Lookup(kPlain));
    EXPECT_TRUE(ComRegistry::Lookup(kWithSetup));
}

TEST(ComRegistry, FileLocationIsASettingWithAConfigFolderDefault)
{
    // Restores the three variables whatever happens in between.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"ORVANEL_COM_REGISTRY", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
    // Copy each value now, since the pointer from getenv() may become invalid once setenv()
    // changes that variable. An empty optional means the variable was not set at all.
    for (Saved& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;
    struct Restore {
        Saved* begin;
        Saved* end;
        ~Restore()
        {
            // A variable that was unset has to be removed again, as setting it to an empty string
            // would not be the same state.
            for (Saved* s = begin; s != end; ++s) {
                if (s->value)
                    ::setenv(s->name, s->value->c_str(), 1);
                else
                    ::unsetenv(s->name);
            }
        }
    } restore{std::begin(saved), std::end(saved)};

    ::setenv("ORVANEL_COM_REGISTRY", "/srv/reg/file", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("HOME", "/home/someone", 1);
    // With all three variables set, the explicit setting wins and is used as the full file path,
    // with nothing appended.
    EXPECT_EQ(ComRegistry::FilePath(), "/srv/reg/file");
    ::unsetenv("ORVANEL_COM_REGISTRY");
    // Next in line is the config folder, to which the program's own folder and file name are
    // added.
    EXPECT_EQ(ComRegistry::FilePath(), "/cfg/orvanel/com-registry");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the convention says
    EXPECT_EQ(ComRegistry::FilePath(), "/home/someone/.config/orvanel/com-registry");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ComRegistry::FilePath(), "/home/someone/.config/orvanel/com-registry");
}

TEST(ComRegistry, MalformedLinesAreIgnored)
{
    ScopedRegistry reg;
    // Registering first creates the file with one good entry, which the bad lines are then
    // appended to.
    ASSERT_EQ(ComRegistry::Register(kWithSetup, "/opt/good.so"), S_OK);
    {
        std::ofstream out(reg.File(), std::ios::app);
        // Besides plain garbage, these are a relative path, an id whose last group has 10 digits
        // instead of 12, and a line with no id at all.
        out << "garbage line\n"
            << "{11111111-2222-3333-4444-555555555502}=relative.so\n"  // relative: never loaded
            << "{11111111-2222-3333-4444-5555555555}=/opt/short.so\n"
            << "=/opt/none.so\n";
    }
    // The relative line carries the id of kPlain, so a lookup that accepted it would return a path
    // here.
    EXPECT_FALSE(ComRegistry::Lookup(kPlain));
    EXPECT_EQ(ComRegistry::Lookup(kWithSetup).value_or(""), "/opt/good.so");
}

TEST(ComServer, ClassObjectComesFromTheRegisteredLibraryOnly)
{
    ScopedRegistry reg;
    OnNewThread([&] {
        ComPtr<IClassFactory> f;
        // The fresh thread has not called CoInitializeEx() yet, and that is reported before the
        // missing registration is.
        EXPECT_EQ(CoGetClassObject(kWithSetup, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  CO_E_NOTINITIALIZED);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoGetClassObject(kWithSetup, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(CoGetClassObject(kWithSetup, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr), E_POINTER);

        ASSERT_EQ(ComRegistry::Register(kWithSetup, kServerPath), S_OK);
        ASSERT_EQ(ComRegistry::Register(kUnknown, kServerPath), S_OK);  // registered, but not served there
        // The class is registered by now, but this context does not ask for an in-process server,
        // so the answer is the same as for an unregistered class.
        EXPECT_EQ(CoGetClassObject(kWithSetup, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  REGDB_E_CLASSNOTREG);
        ASSERT_EQ(CoGetClassObject(kWithSetup, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()), S_OK);
        ASSERT_TRUE(f);
        // This refusal comes from the server itself: the registry knows the path, but the library
        // does not offer the class. The factory that f held from the call above must not remain in
        // it.
        EXPECT_EQ(CoGetClassObject(kUnknown, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_FALSE(f);

        ITestThing* thing = nullptr;
        ASSERT_EQ(CoCreateInstance(kWithSetup, nullptr, CLSCTX_INPROC_SERVER, kIID_ITestThing,
                                   reinterpret_cast<void**>(&thing)),
                  S_OK);
        EXPECT_EQ(thing->Answer(), 42);
        IUnknown* other = nullptr;
        EXPECT_EQ(thing->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        // f is empty by now, so the one live object is the thing just created.
        EXPECT_EQ(ServerCounter("TestComponent_LiveObjects"), 1);
        // A server with live objects stays loaded; once idle it may go.
        CoFreeUnusedLibraries();
        EXPECT_EQ(ServerCounter("TestComponent_LiveObjects"), 1);
        thing->Release();
        EXPECT_EQ(ServerCounter("TestComponent_LiveObjects"), 0);
        CoFreeUnusedLibraries();
        // ServerCounter() returns -1 when the library is not loaded; a loaded but idle server
        // would give 0, as it did just before.
        EXPECT_EQ(ServerCounter("TestComponent_LiveObjects"), -1) << "idle server still loaded";
        ASSERT_EQ(CoGetClassObject(kPlain, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  REGDB_E_CLASSNOTREG);
        // The class can be had again after the unload, so the library is loaded a second time from
        // the same registration.
        ASSERT_EQ(CoGetClassObject(kWithSetup, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()), S_OK);
        f.Reset();

        // Pointing the class at a missing file fails cleanly.
        ASSERT_EQ(ComRegistry::Register(kPlain, reg.Dir().File("missing.so")), S_OK);
        // The path is absolute and thus accepted by the registry, so the failure comes at load
        // time and has its own code.
        EXPECT_EQ(CoGetClassObject(kPlain, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, f.PutVoid()),
                  CO_E_DLLNOTFOUND);
        CoUninitialize();
    });
}

TEST(ComServer, RegistrationCommand)
{
    // The command runs as a child process and inherits the environment variable set here, so it
    // writes the same temporary file that Lookup() reads.
    ScopedRegistry reg;
    const std::string quiet = " >/dev/null 2>&1";
    // The single quotes keep a path with spaces in one argument for the shell.
    ASSERT_EQ(std::system((kRegserverPath + " -s '" + kServerPath + "'" + quiet).c_str()), 0);
    // One run registers both classes of the library, and the run with -u below removes both.
    EXPECT_EQ(ComRegistry::Lookup(kWithSetup).value_or(""), kServerPath);
    EXPECT_EQ(ComRegistry::Lookup(kPlain).value_or(""), kServerPath);
    ASSERT_EQ(std::system((kRegserverPath + " -u -s '" + kServerPath + "'" + quiet).c_str()), 0);
    EXPECT_FALSE(ComRegistry::Lookup(kWithSetup));
    EXPECT_FALSE(ComRegistry::Lookup(kPlain));
    EXPECT_NE(std::system((kRegserverPath + " '" + reg.Dir().File("none.so") + "'" + quiet).c_str()), 0);
    // Calling the command without a library path must also give a non-zero status.
    EXPECT_NE(std::system((kRegserverPath + quiet).c_str()), 0);
}

}  // namespace

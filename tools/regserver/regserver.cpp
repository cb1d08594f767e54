// regserver [-u] [-s] <library>: loads a component server library and calls its DllRegisterServer
// (or, with -u, DllUnregisterServer). The server writes its class ids into the registry file
// (ORVANEL_COM_REGISTRY or the user's configuration folder). -s: print nothing on success.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Com.h"
#include "platform/ComRegistry.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: regserver [-u] [-s] <library>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false, silent = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (std::strcmp(argv[i], "-s") == 0)
            silent = true;
        else if (argv[i][0] == '-' || library)
            return Usage();
        else
            library = argv[i];
    }
    if (!library) return Usage();

    // Load exactly the named file, never a same-named library from the search path.
    char resolved[PATH_MAX];
    if (!::realpath(library, resolved)) {
        std::fprintf(stderr, "regserver: cannot find %s\n", library);
        return 1;
    }
    void* handle = ::dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "regserver: cannot load %s: %s\n", resolved, ::dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<plat::DllRegisterServerFn>(::dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "regserver: %s has no entry point %s\n", resolved, entry);
        ::dlclose(handle);
        return 1;
    }
    const plat::HRESULT hr = fn();
    ::dlclose(handle);
    if (plat::FAILED(hr)) {
        std::fprintf(stderr, "regserver: %s in %s failed: 0x%08X\n", entry, resolved, static_cast<unsigned>(hr));
        return 1;
    }
    if (!silent)
        std::printf("%s in %s succeeded (registry: %s)\n", entry, resolved, plat::ComRegistry::FilePath().c_str());
    return 0;
}

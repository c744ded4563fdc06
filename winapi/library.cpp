// Libraries found at run time: LoadLibraryA searches the program's own folder first, as
// Windows does, then the system's search path. Tests can make a library look absent.
// GetModuleHandleExA takes a reference to the module that holds an address as the dynamic
// loader counts them, so that the module stays mapped until FreeLibrary gives it back; the
// references taken that way are counted for the tests. Taking one can be failed by name
// ("GetModuleHandleExA").
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

namespace {

const DWORD ERROR_MOD_NOT_FOUND = 126;
const DWORD ERROR_PROC_NOT_FOUND = 127;

std::set<std::string> &hidden()
{
    static std::set<std::string> names;
    return names;
}

pthread_mutex_t referencesLock = PTHREAD_MUTEX_INITIALIZER;

std::map<void *, size_t> &references()  // under referencesLock; never destroyed, like the modules
{
    static std::map<void *, size_t> *all = new std::map<void *, size_t>;
    return *all;
}

// Counts one reference of GetModuleHandleExA given back; false when there was none.
bool giveBackReference(void *module)
{
    pthread_mutex_lock(&referencesLock);
    auto it = references().find(module);
    bool held = it != references().end();
    if (held && --it->second == 0)
        references().erase(it);
    pthread_mutex_unlock(&referencesLock);
    return held;
}

std::string programFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string p(path, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string baseName(const std::string &name)
{
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}

QRV_WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR name)
{
    if (!name || !*name || hidden().count(baseName(name))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string file(name);
    void *module = nullptr;
    if (file.find('/') == std::string::npos)
        module = dlopen((programFolder() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

QRV_WIN32_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name)
{
    void *entry = module && name ? dlsym(module, name) : nullptr;
    if (!entry)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(entry);
}

QRV_WIN32_API BOOL WINAPI FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    giveBackReference(module);
    return dlclose(module) == 0;
}

QRV_WIN32_API BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module)
{
    const DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (module)
        *module = nullptr;
    // Only addresses are looked up here: nothing in the plug-ins asks for a module by name.
    if (!module || (flags & ~known) || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ||
        (flags & GET_MODULE_HANDLE_EX_FLAG_PIN && flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
        SetLastError(87 /* invalid parameter */);
        return FALSE;
    }
    Dl_info info;
    link_map *map = nullptr;
    if (qrvwinInjectedFailure("GetModuleHandleExA") ||
        !dladdr1(name, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) {
        *module = map;  // the loader's handle of a module is its link map
        return TRUE;
    }
    // The program itself has no name of its own in the loader's list.
    int mode = RTLD_NOW | RTLD_NOLOAD | (flags & GET_MODULE_HANDLE_EX_FLAG_PIN ? RTLD_NODELETE : 0);
    void *handle = map->l_name && map->l_name[0] ? dlopen(map->l_name, mode) : dlopen(nullptr, RTLD_NOW);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    pthread_mutex_lock(&referencesLock);
    ++references()[handle];
    pthread_mutex_unlock(&referencesLock);
    *module = handle;
    return TRUE;
}

QRV_WINAPI_TEST void qrvwinHideLibrary(const char *name, int hide)
{
    if (hide)
        hidden().insert(name);
    else
        hidden().erase(name);
}

QRV_WINAPI_TEST size_t qrvwinModuleReferences(void)
{
    pthread_mutex_lock(&referencesLock);
    size_t n = 0;
    for (auto &entry : references())
        n += entry.second;
    pthread_mutex_unlock(&referencesLock);
    return n;
}

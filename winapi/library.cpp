// Libraries found at run time: LoadLibraryA searches the program's own folder first, as
// Windows does, then the system's search path. Tests can make a library look absent.
#include "platform/win32.h"
#include "winapi/testing.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

// Win32 library calls are mapped onto the dynamic loader, and the module handle is the dlopen
// handle itself, so GetProcAddress and FreeLibrary pass it straight on. A load consults the hidden
// names before it touches the loader. Failed loads and lookups set the last error.
const DWORD ERROR_MOD_NOT_FOUND = 126;
const DWORD ERROR_PROC_NOT_FOUND = 127;

std::set<std::string> &hidden()
{
    static std::set<std::string> names;
    return names;
}

std::string programFolder()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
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
    // Hiding goes by base name, so a hidden name is refused under any folder; a library already
    // loaded stays loaded.
    if (!name || !*name || hidden().count(baseName(name))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string file(name);
    void *module = nullptr;
    // A name containing a slash skips the program's folder and goes to dlopen unchanged.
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

// dlclose returns 0 on success, hence the comparison.
QRV_WIN32_API BOOL WINAPI FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

QRV_WINAPI_TEST void qrvwinHideLibrary(const char *name, int hide)
{
    if (hide)
        hidden().insert(name);
    else
        hidden().erase(name);
}

// Libraries found at run time, and the files they are found in. The stand-in shows the
// Linux file system as Windows paths, the way Wine does: drive Z: is the Linux root, so
// "Z:\usr\lib\x.so" is /usr/lib/x.so; other drives and shares hold nothing. Relative paths
// start from the current folder, as on Windows.
//
// The system folder is the folder this library lives in, as KERNEL32.DLL lives in the
// system folder (tests may move it). Every LoadLibraryA and LoadLibraryExA is recorded with
// the name it was asked for, so a test can see what was loaded by full path and what by a
// bare name.
//
// GetModuleHandleExA takes a reference to the module that holds an address as the dynamic
// loader counts them, so that the module stays mapped until FreeLibrary gives it back; the
// references given out (by the loads too) are counted for the tests. Taking one can be
// failed by name ("GetModuleHandleExA").
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Win32 library calls are mapped onto the dynamic loader, and the module handle is the dlopen
// handle itself, so GetProcAddress and FreeLibrary pass it straight on. A load consults the hidden
// names before it touches the loader. Failed loads and lookups set the last error.
const DWORD ERROR_MOD_NOT_FOUND = 126;
const DWORD ERROR_PROC_NOT_FOUND = 127;

struct LibraryLoad {
    std::string name;
    DWORD flags;
};

std::vector<LibraryLoad> &loads()
{
    static std::vector<LibraryLoad> all;
    return all;
}

std::string &movedSystemFolder()
{
    static std::string folder;  // empty: this library's own folder
    return folder;
}

std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

pthread_mutex_t referencesLock = PTHREAD_MUTEX_INITIALIZER;

std::map<void *, size_t> &references()  // under referencesLock; never destroyed, like the modules
{
    static std::map<void *, size_t> *all = new std::map<void *, size_t>;
    return *all;
}

void takeReference(void *module)
{
    pthread_mutex_lock(&referencesLock);
    ++references()[module];
    pthread_mutex_unlock(&referencesLock);
}

// Counts one reference given back; false when the stand-in gave out none.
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
    return n <= 0 ? "." : folderOf(std::string(path, static_cast<size_t>(n)));
}

std::string currentFolder()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof path) ? path : "/";
}

std::string systemFolder()
{
    if (!movedSystemFolder().empty())
        return movedSystemFolder();
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&GetSystemDirectoryA), &info) && info.dli_fname && *info.dli_fname) {
        std::string library = info.dli_fname;
        return folderOf(library[0] == '/' ? library : currentFolder() + "/" + library);
    }
    return programFolder();
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasFolder(const std::string &name)
{
    return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// The Linux path of a Windows path ("Z:\a\b", "\a\b", "a\b"), or empty when it names
// another drive or a share.
std::string linuxPath(const std::string &windows)
{
    std::string p = windows;
    for (char &c : p)
        if (c == '\\')
            c = '/';
    if (p.size() >= 2 && p[1] == ':') {
        if (p[0] != 'z' && p[0] != 'Z')
            return "";
        p = p.substr(2);  // "Z:x" is x in Z:'s current folder, which is the current folder
        if (p.empty())
            p = ".";
    } else if (p.size() >= 2 && p[0] == '/' && p[1] == '/') {
        return "";
    }
    return p;
}

// A Linux path as the full Windows path of the same file: from the current folder when
// relative, with "." and ".." taken out, as GetFullPathName gives it.
std::string windowsPath(const std::string &native)
{
    std::string absolute = !native.empty() && native[0] == '/' ? native : currentFolder() + "/" + native;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = "Z:";
    for (const std::string &part : parts)
        out += "\\" + part;
    return parts.empty() ? "Z:\\" : out;
}

bool isFile(const std::string &native)
{
    struct stat st;
    return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> folderList(const char *list)
{
    std::vector<std::string> folders;
    std::string all = list ? list : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            folders.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> pathFolders()
{
    const char *path = getenv("PATH");
    return folderList(path);
}

// `name` in a Windows folder, as a Linux path; empty when there is no such file.
std::string fileIn(const std::string &folder, const std::string &name)
{
    std::string joined = folder.empty() || isSeparator(folder.back()) ? folder + name : folder + "\\" + name;
    std::string native = linuxPath(joined);
    return isFile(native) ? native : "";
}

// A Windows answer of `text` into `buffer` of `size`: the length copied, or the size needed.
DWORD copyOut(const std::string &text, LPSTR buffer, DWORD size)
{
    if (!buffer || text.size() >= size)
        return DWORD(text.size() + 1);
    memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

HMODULE openLibrary(const std::string &native)
{
    // dlopen takes a path without a slash for a name to search for: "./" keeps it a path.
    std::string path = native.find('/') == std::string::npos ? "./" + native : native;
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        SetLastError(ERROR_MOD_NOT_FOUND);
    else
        takeReference(module);
    return module;
}

}

void qrvwinResetLibraryRecords() { loads().clear(); }

QRV_WIN32_API HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    loads().push_back(LibraryLoad{name ? name : "", flags});
    if (file || (flags & ~(DWORD)LOAD_WITH_ALTERED_SEARCH_PATH)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!name || !*name) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string wanted = name;
    if (hasFolder(wanted)) {
        std::string native = linuxPath(wanted);
        if (!isFile(native)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return openLibrary(native);
    }
    // A bare name: the first folder that holds it, as Windows searches for it.
    if (wanted.find('.') == std::string::npos)
        wanted += ".dll";
    else if (wanted.back() == '.')
        wanted.pop_back();
    std::vector<std::string> folders = {windowsPath(programFolder()), windowsPath(systemFolder()),
                                        windowsPath(currentFolder())};
    for (const std::string &folder : pathFolders())
        folders.push_back(folder);
    for (const std::string &folder : folders) {
        std::string native = fileIn(folder, wanted);
        if (!native.empty())
            return openLibrary(native);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

QRV_WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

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
    takeReference(handle);
    *module = handle;
    return TRUE;
}

QRV_WIN32_API UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return copyOut(windowsPath(systemFolder()), buffer, size);
}

QRV_WIN32_API DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR name, LPCSTR extension, DWORD size, LPSTR buffer,
                                       LPSTR *filePart)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string wanted = name;
    size_t last = wanted.find_last_of("\\/");
    if (extension && extension[0] == '.' &&
        wanted.find('.', last == std::string::npos ? 0 : last + 1) == std::string::npos)
        wanted += extension;
    std::string found;
    if (hasFolder(wanted)) {
        std::string native = linuxPath(wanted);
        if (isFile(native))
            found = native;
    } else {
        std::vector<std::string> folders;
        if (path) {
            folders = folderList(path);
        } else {
            folders = {windowsPath(programFolder()), windowsPath(currentFolder()), windowsPath(systemFolder())};
            for (const std::string &folder : pathFolders())
                folders.push_back(folder);
        }
        for (size_t i = 0; found.empty() && i < folders.size(); ++i)
            found = fileIn(folders[i], wanted);
    }
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::string full = windowsPath(found);
    DWORD answer = copyOut(full, buffer, size);
    if (filePart && answer < size)
        *filePart = buffer + full.rfind('\\') + 1;
    return answer;
}

QRV_WINAPI_TEST size_t qrvwinLibraryLoadCount(void) { return loads().size(); }

QRV_WINAPI_TEST const char *qrvwinLibraryLoadName(size_t index)
{
    return index < loads().size() ? loads()[index].name.c_str() : nullptr;
}

QRV_WINAPI_TEST uint32_t qrvwinLibraryLoadFlags(size_t index)
{
    return index < loads().size() ? loads()[index].flags : 0;
}

QRV_WINAPI_TEST void qrvwinSetSystemFolder(const char *folder) { movedSystemFolder() = folder ? folder : ""; }

QRV_WINAPI_TEST size_t qrvwinWindowsPath(const char *path, char *buffer, size_t size)
{
    std::string full = windowsPath(path ? path : "");
    if (!buffer || full.size() >= size)
        return full.size() + 1;
    memcpy(buffer, full.c_str(), full.size() + 1);
    return full.size();
}

QRV_WINAPI_TEST size_t qrvwinModuleReferencesTo(const void *address)
{
    Dl_info info;
    link_map *map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) || !map)
        return 0;
    pthread_mutex_lock(&referencesLock);
    auto it = references().find(map);  // the loader's handle of a module is its link map
    size_t n = it == references().end() ? 0 : it->second;
    pthread_mutex_unlock(&referencesLock);
    return n;
}


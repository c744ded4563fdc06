#include "host/loader.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qrv {

namespace {

std::atomic<unsigned> copies{0};

bool copyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

std::string tempFolder()
{
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, buffer);
    return n ? std::string(buffer, n) : std::string(".\\");
#else
    const char *t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/";
#endif
}

#if defined(_WIN32)
// Copies whose deletion failed because the library was still mapped: a plug-in's worker
// threads hold it for a while after the host lets it go. Each is tried again at the next
// load and unload, and as the program ends (see below).
struct PendingCopies {
    std::vector<std::string> paths;
    void retry()
    {
        std::vector<std::string> left;
        for (const std::string &p : paths)
            if (!DeleteFileA(p.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
                left.push_back(p);
        paths.swap(left);
    }
    // As the program ends, the workers of an unloaded plug-in leave within their idle time
    // (a few seconds at most): waiting that long at most leaves no copy behind.
    ~PendingCopies()
    {
        for (int i = 0; i < 100 && (retry(), !paths.empty()); ++i)
            Sleep(50);
    }
};

PendingCopies &pendingCopies()
{
    static PendingCopies pending;
    return pending;
}
#endif

std::string baseName(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}

void *loadLibraryCopy(const std::string &path, std::string &copy, std::string &error)
{
    {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            error = "it is a folder, not a plug-in";
            return nullptr;
        }
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            error = "cannot open the file";
            return nullptr;
        }
    }
    std::ostringstream name;
#if defined(_WIN32)
    name << tempFolder() << "qrv-" << GetCurrentProcessId() << "-" << copies++ << "-" << baseName(path);
#else
    name << tempFolder() << "qrv-" << getpid() << "-" << copies++ << "-" << baseName(path);
#endif
    copy = name.str();
#if defined(_WIN32)
    pendingCopies().retry();
#endif
    if (!copyFile(path, copy)) {
        error = "cannot copy the library to " + copy;
        std::remove(copy.c_str());
        copy.clear();
        return nullptr;
    }
#if defined(_WIN32)
    HMODULE h = LoadLibraryA(copy.c_str());
    if (!h) {
        error = "not a loadable library (error " + std::to_string(GetLastError()) + ")";
        DeleteFileA(copy.c_str());
        copy.clear();
        return nullptr;
    }
    return reinterpret_cast<void *>(h);
#else
    int mode = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
    // The real host never unloads a plug-in, and what a plug-in keeps for its library's life
    // (short method rows for old hosts) is reachable only from its own data. Keep each copy
    // mapped, so the leak checker sees that memory as held and can name its frames.
    mode |= RTLD_NODELETE;
#endif
    void *h = dlopen(copy.c_str(), mode);
    std::remove(copy.c_str());  // the mapping stays; the file is no longer needed
    copy.clear();
    if (!h) {
        const char *e = dlerror();
        error = std::string("not a loadable library: ") + (e ? e : "unknown error");
        return nullptr;
    }
    return h;
#endif
}

void *librarySymbol(void *handle, const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

void unloadLibrary(void *handle, const std::string &copy)
{
    if (!handle)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle));
    pendingCopies().retry();
    if (!copy.empty() && !DeleteFileA(copy.c_str()))
        pendingCopies().paths.push_back(copy);
#else
    dlclose(handle);
    (void)copy;
#endif
}

std::string programFolder()
{
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string p(buffer, n);
#else
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string p(buffer, n > 0 ? static_cast<size_t>(n) : 0);
#endif
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}

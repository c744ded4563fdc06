#include "cli/output.h"

#include "host/host.h"
#include "host/visible.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qrv::cli {

namespace {

std::atomic<unsigned> temporaries{0};

std::string folderOf(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The temporary that is being written, for the handler that removes it when a signal ends
// the run. One output is written at a time.
char pendingTemporary[4096];
volatile std::sig_atomic_t havePending = 0;

#if defined(_WIN32)

unsigned long processId() { return GetCurrentProcessId(); }

BOOL WINAPI removePending(DWORD)
{
    if (havePending)
        DeleteFileA(pendingTemporary);
    return FALSE;  // and let the run end as it would have
}

void installCleanup()
{
    static const bool installed = SetConsoleCtrlHandler(removePending, TRUE) != 0;
    (void)installed;
}

#else

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingAndEnd(int signal)
{
    if (havePending)
        unlink(pendingTemporary);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);  // ends the run as the signal would have
}

void installCleanup()
{
    static const bool installed = [] {
        for (int s : CLEANUP_SIGNALS) {
            struct sigaction now {};
            sigaction(s, nullptr, &now);
            if (now.sa_handler == SIG_IGN)
                continue;  // a signal the caller chose to ignore stays ignored
            struct sigaction cleanup {};
            cleanup.sa_handler = removePendingAndEnd;
            sigemptyset(&cleanup.sa_mask);
            sigaction(s, &cleanup, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// Holds the cleanup signals back while the pending temporary changes.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int s : CLEANUP_SIGNALS)
            sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_;
};

#endif

std::string systemError()
{
#if defined(_WIN32)
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                             sizeof text, nullptr);
    while (n && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
        text[--n] = 0;
    return n ? text : "error " + std::to_string(GetLastError());
#else
    return std::strerror(errno);
#endif
}

}

#if defined(_WIN32)

OutputFile::OutputFile(const std::string &path) : path_(path), target_(path)
{
    if (path.empty())
        throw HostError("no output file named");
    checkFileName(path);
    // A device (NUL, CON) or a pipe is written directly.
    HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            handle_ = existing;
            return;
        }
        CloseHandle(existing);
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        refuse("it is a folder");
    installCleanup();
    std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "\\.qrvhost-" + std::to_string(processId()) + "-" + std::to_string(temporaries++) + ".tmp";
        if (name.size() >= sizeof pendingTemporary)
            refuse("its folder's name is too long");
        havePending = 0;
        std::strcpy(pendingTemporary, name.c_str());
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            havePending = 1;
            handle_ = h;
            temporary_ = name;
            return;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            refuse(systemError());
    }
    refuse("no name for a temporary file is free");
}

void OutputFile::write(const void *bytes, size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    while (size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), written = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), at, chunk, &written, nullptr) || written == 0)
            fail(systemError());
        at += written;
        size -= written;
    }
}

void OutputFile::commit()
{
    HANDLE h = static_cast<HANDLE>(handle_);
    handle_ = nullptr;
    if (h && !CloseHandle(h))
        fail(systemError());
    if (temporary_.empty())
        return;
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
        fail(systemError());
    havePending = 0;
    temporary_.clear();
}

void OutputFile::discard()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!temporary_.empty()) {
        DeleteFileA(temporary_.c_str());
        havePending = 0;
        temporary_.clear();
    }
}

#else

OutputFile::OutputFile(const std::string &path) : path_(path)
{
    if (path.empty())
        throw HostError("no output file named");
    checkFileName(path);
    // Follow symbolic links to the file they name. A link into /proc (/dev/stdout leads to
    // /proc/self/fd/1) stands for an open file and is written directly.
    std::string at = path;
    bool direct = false;
    struct stat st {};
    bool exists = false;
    for (int hop = 0;; ++hop) {
        if (hop == 40)
            refuse("too many symbolic links");
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT)
                refuse(systemError());
            break;  // a new name
        }
        exists = true;
        if (!S_ISLNK(st.st_mode)) {
            direct = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
            break;
        }
        if (at.rfind("/proc/", 0) == 0) {
            direct = true;
            break;
        }
        char link[4096];
        ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0)
            refuse(systemError());
        std::string next(link, static_cast<size_t>(n));
        at = next[0] == '/' ? next : folderOf(at) + "/" + next;
        exists = false;
    }
    target_ = at;
    if (exists && S_ISDIR(st.st_mode))
        refuse("it is a folder");
    if (direct) {
        fd_ = open(at.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            refuse(systemError());
        return;
    }
    keepMode_ = exists;
    mode_ = static_cast<unsigned>(st.st_mode & 07777);
    installCleanup();
    std::string folder = folderOf(at);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/.qrvhost-" + std::to_string(processId()) + "-" + std::to_string(temporaries++) + ".tmp";
        if (name.size() >= sizeof pendingTemporary)
            refuse("its folder's name is too long");
        SignalsHeld held;
        havePending = 0;
        std::strcpy(pendingTemporary, name.c_str());
        fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            havePending = 1;
            temporary_ = name;
            return;
        }
        if (errno != EEXIST)
            refuse(systemError());
    }
    refuse("no name for a temporary file is free");
}

void OutputFile::write(const void *bytes, size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd_, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? systemError() : "nothing could be written");
        at += n;
        size -= static_cast<size_t>(n);
    }
}

void OutputFile::commit()
{
    if (keepMode_ && fchmod(fd_, mode_) != 0)
        fail(systemError());
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
        fail(systemError());
    if (temporary_.empty())
        return;
    SignalsHeld held;
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(systemError());
    havePending = 0;
    temporary_.clear();
}

void OutputFile::discard()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        SignalsHeld held;
        unlink(temporary_.c_str());
        havePending = 0;
        temporary_.clear();
    }
}

#endif

OutputFile::~OutputFile() { discard(); }

void OutputFile::refuse(const std::string &why)
{
    discard();
    throw HostError("cannot write " + visible(path_) + ": " + why);
}

void OutputFile::fail(const std::string &why)
{
    discard();
    throw WriteFailure("cannot write " + visible(path_) + ": " + why);
}

void writeOutput(const std::string &path, const std::string &bytes)
{
    OutputFile file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}

// Threads and semaphores on POSIX threads.
//
// CreateThread starts a thread at once; its handle is signalled when the thread ends
// (WaitForSingleObject) and stays valid until CloseHandle, which may come before or after
// the end. A thread ends by returning or through FreeLibraryAndExitThread, which gives back
// a module reference and ends the thread without returning into the code that called it
// (the thread goes back to this file's start routine, beneath every frame of the module).
// A semaphore's count is taken one unit a wait, waiting while it is 0.
//
// Creation of threads and semaphores can be failed by name ("CreateThread",
// "CreateSemaphoreW"); the test interface counts the threads whose handle is open or which
// still run. The processors, the environment and the clock are the process's own.
//
// The registry of handles is never destroyed: a thread that still waits on a semaphore as
// the process ends must find it whole.
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <set>

namespace {

enum class Kind { Thread, Semaphore };

struct Object {
    Kind kind;
};

// Each thread signals its end under a lock of its own, so that the stand-in adds no order
// between threads beyond the one Windows gives (a wait on a handle sees its thread's
// work): a race checker then sees the threads of a job as unordered as they are.
struct Thread : Object {
    pthread_t id;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    pthread_mutex_t lock;
    pthread_cond_t endedSignal;
    bool ended;
    bool closed;  // the handle is closed: whichever of the end and the close comes last frees the record
    jmp_buf exit; // where FreeLibraryAndExitThread ends the thread
};

// A semaphore lives while its handle is open or a call still uses it (a wait, say).
struct Semaphore : Object {
    pthread_mutex_t lock;
    pthread_cond_t released;
    LONG count, maximum;
    int users;    // calls that found it and have not finished with it, under registryLock
    bool closed;  // under registryLock
};

pthread_mutex_t registryLock = PTHREAD_MUTEX_INITIALIZER;

std::set<Object *> &objects()  // under registryLock; every open handle, and threads still running
{
    static std::set<Object *> *all = new std::set<Object *>;
    return *all;
}

thread_local Thread *currentThread;  // the stand-in's record of the calling thread, if it made it

// The thread of an open handle, or null.
Thread *findThread(HANDLE handle)
{
    pthread_mutex_lock(&registryLock);
    auto it = objects().find(static_cast<Object *>(handle));
    Thread *t = it == objects().end() || (*it)->kind != Kind::Thread ? nullptr : static_cast<Thread *>(*it);
    if (t && t->closed)
        t = nullptr;
    pthread_mutex_unlock(&registryLock);
    return t;
}

// The semaphore of an open handle, or null; one that is found is kept until `let go`.
Semaphore *useSemaphore(HANDLE handle)
{
    pthread_mutex_lock(&registryLock);
    auto it = objects().find(static_cast<Object *>(handle));
    Semaphore *s = it == objects().end() || (*it)->kind != Kind::Semaphore ? nullptr : static_cast<Semaphore *>(*it);
    if (s)
        ++s->users;
    pthread_mutex_unlock(&registryLock);
    return s;
}

void letGo(Semaphore *s)
{
    pthread_mutex_lock(&registryLock);
    bool last = --s->users == 0 && s->closed;
    pthread_mutex_unlock(&registryLock);
    if (last) {
        pthread_mutex_destroy(&s->lock);
        pthread_cond_destroy(&s->released);
        delete s;
    }
}

void destroy(Thread *t)
{
    pthread_mutex_destroy(&t->lock);
    pthread_cond_destroy(&t->endedSignal);
    delete t;
}

void forget(Object *o)
{
    pthread_mutex_lock(&registryLock);
    objects().erase(o);
    pthread_mutex_unlock(&registryLock);
}

void *run(void *argument)
{
    Thread *t = static_cast<Thread *>(argument);
    currentThread = t;
    if (setjmp(t->exit) == 0)
        t->start(t->parameter);
    currentThread = nullptr;
    pthread_mutex_lock(&t->lock);
    t->ended = true;
    bool closed = t->closed;
    pthread_cond_broadcast(&t->endedSignal);
    pthread_mutex_unlock(&t->lock);
    if (closed) {
        forget(t);
        pthread_detach(t->id);
        destroy(t);
    }
    return nullptr;
}

// The absolute time `milliseconds` from now, on the clock pthread_cond_timedwait uses.
timespec deadlineIn(DWORD milliseconds)
{
    timespec at;
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_sec += milliseconds / 1000;
    at.tv_nsec += long(milliseconds % 1000) * 1000000;
    if (at.tv_nsec >= 1000000000) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000;
    }
    return at;
}

// Waits on `signal` under `lock` until `done` says so or the time is up; whether it was done.
template <typename Done>
bool waitUntil(pthread_cond_t *signal, pthread_mutex_t *lock, DWORD milliseconds, Done done)
{
    if (milliseconds == INFINITE) {
        while (!done())
            pthread_cond_wait(signal, lock);
        return true;
    }
    timespec deadline = deadlineIn(milliseconds);
    while (!done() && pthread_cond_timedwait(signal, lock, &deadline) != ETIMEDOUT) {
    }
    return done();
}

DWORD waitForThread(Thread *t, DWORD milliseconds)
{
    pthread_mutex_lock(&t->lock);
    bool ended = waitUntil(&t->endedSignal, &t->lock, milliseconds, [t] { return t->ended; });
    pthread_mutex_unlock(&t->lock);
    return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD waitForSemaphore(Semaphore *s, DWORD milliseconds)
{
    pthread_mutex_lock(&s->lock);
    bool taken = waitUntil(&s->released, &s->lock, milliseconds, [s] { return s->count > 0; });
    if (taken)
        --s->count;
    pthread_mutex_unlock(&s->lock);
    return taken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

}

QRV_WIN32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                                         LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    if (!start || (flags & ~DWORD(STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
        SetLastError(87 /* invalid parameter */);
        return nullptr;
    }
    if (qrvwinInjectedFailure("CreateThread")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Thread *t = new Thread;
    t->kind = Kind::Thread;
    t->id = pthread_t();
    t->start = start;
    t->parameter = parameter;
    pthread_mutex_init(&t->lock, nullptr);
    pthread_cond_init(&t->endedSignal, nullptr);
    t->ended = false;
    t->closed = false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize)
        pthread_attr_setstacksize(&attributes, stackSize < SIZE_T(PTHREAD_STACK_MIN) ? SIZE_T(PTHREAD_STACK_MIN) : stackSize);
    pthread_mutex_lock(&registryLock);
    int failed = pthread_create(&t->id, &attributes, run, t);
    if (!failed)
        objects().insert(t);
    pthread_mutex_unlock(&registryLock);
    pthread_attr_destroy(&attributes);
    if (failed) {
        destroy(t);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = DWORD(reinterpret_cast<uintptr_t>(t));
    return t;
}

QRV_WIN32_API HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    if (name || maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(87 /* invalid parameter; named semaphores are not kept here */);
        return nullptr;
    }
    if (qrvwinInjectedFailure("CreateSemaphoreW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Semaphore *s = new Semaphore;
    s->kind = Kind::Semaphore;
    pthread_mutex_init(&s->lock, nullptr);
    pthread_cond_init(&s->released, nullptr);
    s->count = initialCount;
    s->maximum = maximumCount;
    s->users = 0;
    s->closed = false;
    pthread_mutex_lock(&registryLock);
    objects().insert(s);
    pthread_mutex_unlock(&registryLock);
    return s;
}

QRV_WIN32_API BOOL WINAPI ReleaseSemaphore(HANDLE handle, LONG count, LONG *previousCount)
{
    Semaphore *s = useSemaphore(handle);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (count <= 0) {
        letGo(s);
        SetLastError(87);
        return FALSE;
    }
    pthread_mutex_lock(&s->lock);
    bool fits = count <= s->maximum - s->count;
    if (previousCount)
        *previousCount = s->count;
    if (fits) {
        s->count += count;
        pthread_cond_broadcast(&s->released);
    }
    pthread_mutex_unlock(&s->lock);
    letGo(s);
    if (!fits)
        SetLastError(298 /* ERROR_TOO_MANY_POSTS */);
    return fits;
}

QRV_WIN32_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (Thread *t = findThread(handle))
        return waitForThread(t, milliseconds);
    if (Semaphore *s = useSemaphore(handle)) {
        DWORD answer = waitForSemaphore(s, milliseconds);
        letGo(s);
        return answer;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

QRV_WIN32_API BOOL WINAPI CloseHandle(HANDLE handle)
{
    if (Semaphore *s = useSemaphore(handle)) {
        pthread_mutex_lock(&registryLock);
        objects().erase(s);
        s->closed = true;
        pthread_mutex_unlock(&registryLock);
        letGo(s);  // the last user frees it
        return TRUE;
    }
    Thread *t = findThread(handle);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pthread_mutex_lock(&t->lock);
    t->closed = true;
    bool ended = t->ended;
    pthread_mutex_unlock(&t->lock);
    if (ended) {  // else the thread frees its record as it ends
        forget(t);
        pthread_join(t->id, nullptr);
        destroy(t);
    }
    return TRUE;
}

QRV_WIN32_API void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD)
{
    FreeLibrary(module);
    if (Thread *t = currentThread)
        longjmp(t->exit, 1);
    pthread_exit(nullptr);
}

QRV_WIN32_API HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(intptr_t(-1)); }

QRV_WIN32_API BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask)
{
    cpu_set_t set;
    if (process != GetCurrentProcess() || !processMask || !systemMask ||
        sched_getaffinity(0, sizeof set, &set) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD_PTR mask = 0;
    for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= DWORD_PTR(1) << cpu;
    *processMask = mask;
    *systemMask = mask;
    return TRUE;
}

QRV_WIN32_API DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char *value = name ? getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t length = strlen(value);
    if (!buffer || length >= size)
        return DWORD(length + 1);
    memcpy(buffer, value, length + 1);
    return DWORD(length);
}

// The performance counter counts nanoseconds of the monotonic clock.
QRV_WIN32_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *count)
{
    timespec now;
    if (!count || clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return FALSE;
    count->QuadPart = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    return TRUE;
}

QRV_WIN32_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

// Sleep(0) gives up the rest of the thread's time slice.
QRV_WIN32_API void WINAPI Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec pause = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

QRV_WINAPI_TEST size_t qrvwinLiveThreadsStartedAt(const void *start)
{
    pthread_mutex_lock(&registryLock);
    size_t n = 0;
    for (Object *o : objects())
        n += o->kind == Kind::Thread && (!start || reinterpret_cast<const void *>(static_cast<Thread *>(o)->start) == start);
    pthread_mutex_unlock(&registryLock);
    return n;
}

QRV_WINAPI_TEST size_t qrvwinLiveThreads(void) { return qrvwinLiveThreadsStartedAt(nullptr); }

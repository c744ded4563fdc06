// The parallel runner: a pool of worker threads that outlive a call.
//
// Each worker has a slot of its own, on a cache line of its own, with a mailbox: the
// calling thread posts its job in the mailboxes of the workers the plan wants, runs bands
// itself, and then takes back every job that no worker has taken yet and waits for the
// workers that did. Bands are counted out of the job with an atomic add, so a worker that
// comes late finds none left and gives its mailbox back at once; the calling thread never
// waits for a worker that has not started.
//
// A worker that has finished its job spins on its mailbox for a bounded while, so that a
// program's next call finds it awake (handing it the job then costs about a cache line's
// trip), and then sleeps on a semaphore of its own; a calling thread that finds it asleep
// wakes it through the semaphore. A worker that has slept for the rest of its idle time
// leaves, and the next job that needs its slot starts a new thread there.
//
// Lifetime. The host may unload the library at any time between two calls, while workers
// still wait in the library's code for the next job. So every worker holds a reference to
// the library (GetModuleHandleExA with the library's own address), taken by the calling
// thread before the worker is created (a reference the worker took itself could come after
// the host had already let the library go) and handed to the worker, which alone gives it
// back, as the very last thing it does, through FreeLibraryAndExitThread: that call frees
// the reference and ends the thread without returning into the library. While a worker
// lives, the library stays loaded whatever the host does; when the last worker has left
// (at most an idle time after the last call), an unloaded library is gone for good and
// nothing runs in its code. No worker runs a band after runBands has returned: the call
// waits for every band it handed out, and a band is only ever taken from a job whose
// calling thread is still inside runBands.
//
// Slot states, and who moves them:
//   EMPTY  -> AWAKE    the calling thread, as it starts a worker in the slot
//   AWAKE  -> ASLEEP   the worker, before it sleeps (it looks at its mailbox once more after)
//   ASLEEP -> AWAKE    the worker, when it finds a job after all before sleeping
//   ASLEEP -> WAKING   the calling thread, which then posts the semaphore once
//   WAKING -> AWAKE    the worker, once it has taken that post
//   ASLEEP -> GONE     the worker, when its idle time is up; it touches the slot no more
//   GONE   -> AWAKE    the calling thread, as it starts a new worker in the slot
// The mailbox and the state are written and read with sequentially consistent atomics, so
// a calling thread that posts a job and a worker that goes to sleep cannot both miss each
// other: either the worker sees the job or the calling thread sees it asleep.
#include "platform/parallel.h"

#include "platform/win32.h"

#include <emmintrin.h>
#include <math.h>

// The race checker (Valgrind's DRD) sees threads meet through the system's locks only: the
// mailboxes tell it where one thread hands memory to another.
// Under Valgrind, whose threads take turns on one processor, a thread that spins only
// burns the turn of the thread it waits for: there the workers sleep as soon as their job
// is done and the calling thread gives its turn away while it waits (the hand-over is the
// same, and it is what the race checker checks).
#if !defined(_WIN32) && defined(__has_include)
#if __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#define HANDED_OVER(address) ANNOTATE_HAPPENS_BEFORE(address)
#define TAKEN_OVER(address) ANNOTATE_HAPPENS_AFTER(address)
#define SYNCHRONISES(variable) DRD_IGNORE_VAR(variable)
#define UNDER_VALGRIND (RUNNING_ON_VALGRIND != 0)
#endif
#endif
#ifndef HANDED_OVER
#define HANDED_OVER(address) ((void)0)
#define TAKEN_OVER(address) ((void)0)
#define SYNCHRONISES(variable) ((void)0)
#define UNDER_VALGRIND false
#endif

namespace {

// Bands per thread: enough for the early threads to take up the work of late ones.
const int32_t BANDS_PER_THREAD = 4;

// The address space a worker's stack may grow to. The kernels keep at most a few tens of
// KiB on the stack; a small reservation makes a thread much cheaper to start than the
// default of several MiB (about half the time on Linux, whose C library keeps small stacks
// of ended threads for the next ones).
const SIZE_T WORKER_STACK_BYTES = 256 << 10;

// A waiting thread reads the clock once every so many pauses.
const int32_t PAUSES_PER_LOOK = 8;
// A worker's spin grows to at most this many times the set spin (see nextJob), and gives its
// processor away once every so many looks.
const int32_t SPIN_GROWTH = 5;
const int32_t LOOKS_BETWEEN_YIELDS = 64;
// The calling thread waits for a worker's last band spinning, and after this many looks
// gives its processor away between looks, in case the worker waits for one.
const int32_t LOOKS_BEFORE_YIELDING = 2000;

struct Job {
    const BandPlan *plan;
    BandWorker worker;
    void *context;
    int32_t next;  // the next band to hand out, taken atomically
};

// What a mailbox holds besides a job waiting to be taken: nothing (0), or the mark that
// its worker has taken the job and runs it.
Job takenMark;
Job *const TAKEN = &takenMark;

enum SlotState { SLOT_EMPTY, SLOT_AWAKE, SLOT_ASLEEP, SLOT_WAKING, SLOT_GONE };

struct __attribute__((aligned(64))) Slot {
    Job *mailbox;
    int32_t state;   // a SlotState
    HANDLE wake;     // the worker's semaphore
    HMODULE module;  // the worker's reference to this library
    int32_t thread;  // the worker's index in every job: its slot's index + 1
};

Slot slots[RUNNER_MAX_THREADS - 1];
int32_t poolBusy;  // 1 while a job uses the workers: one job at a time

int32_t takeBand(Job *job) { return __atomic_fetch_add(&job->next, 1, __ATOMIC_RELAXED); }

void runFreeBands(Job *job, int32_t thread)
{
    for (int32_t band; (band = takeBand(job)) < job->plan->bands;) {
        BandTask task = {band, bandStart(job->plan, band), bandStart(job->plan, band + 1), thread};
        job->worker(job->context, &task);
    }
}

// ---- time --------------------------------------------------------------------------------

int64_t ticksPerSecond()
{
    LARGE_INTEGER frequency;
    return QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? frequency.QuadPart : 1000;
}

const int64_t TICKS_PER_SECOND = ticksPerSecond();

int64_t ticksNow()
{
    LARGE_INTEGER now;
    return QueryPerformanceCounter(&now) ? now.QuadPart : 0;
}

void pauseAWhile()
{
    for (int32_t i = 0; i < PAUSES_PER_LOOK; ++i)
        _mm_pause();
}

// ---- settings ------------------------------------------------------------------------------

// Decimal digits only, at most nine of them; -1 for anything else.
int32_t settingValue(const char *setting)
{
    if (!setting || !*setting)
        return -1;
    int32_t value = 0;
    for (int i = 0; setting[i]; ++i) {
        if (setting[i] < '0' || setting[i] > '9' || i == 9)
            return -1;
        value = value * 10 + (setting[i] - '0');
    }
    return value;
}

int32_t processorCount()
{
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    int32_t count = 0;
    for (; process; process &= process - 1)
        ++count;
    return count > 0 ? count : 1;
}

// An environment variable's value, or null when it is unset or longer than `size` allows.
const char *environmentValue(const char *name, char *buffer, DWORD size)
{
    DWORD length = GetEnvironmentVariableA(name, buffer, size);
    return length > 0 && length < size ? buffer : nullptr;
}

int32_t threadsOfProcess()
{
    char buffer[16];
    return runnerThreads(environmentValue("QRV_THREADS", buffer, sizeof buffer), processorCount());
}

double threadCostOfProcess()
{
    char buffer[16];
    return runnerThreadCost(environmentValue("QRV_THREAD_COST", buffer, sizeof buffer));
}

int32_t idleOfProcess()
{
    char buffer[16];
    return runnerIdle(environmentValue("QRV_THREAD_IDLE", buffer, sizeof buffer));
}

// The settings, read once as the library is loaded; the times may be changed later.
const int32_t threadSetting = threadsOfProcess();
const double threadCostSetting = threadCostOfProcess();
int32_t spinSetting = RUNNER_SPIN_MICROSECONDS;
int32_t idleSetting = idleOfProcess();

// ---- the workers -----------------------------------------------------------------------------

bool runningUnderValgrind() { return UNDER_VALGRIND; }
const bool underValgrind = runningUnderValgrind();

// How long a worker spins for a job: never longer than its idle time.
int32_t spinMicroseconds()
{
    if (underValgrind)
        return 0;
    int32_t idle = __atomic_load_n(&idleSetting, __ATOMIC_RELAXED);
    int32_t spin = __atomic_load_n(&spinSetting, __ATOMIC_RELAXED);
    return spin < idle * 1000 ? spin : idle * 1000;
}

// The job in the slot's mailbox, now the worker's, or null when there is none (or the
// calling thread took it back first).
Job *takeJob(Slot *slot)
{
    Job *job = __atomic_load_n(&slot->mailbox, __ATOMIC_SEQ_CST);
    if (!job || job == TAKEN || !__atomic_compare_exchange_n(&slot->mailbox, &job, TAKEN, false, __ATOMIC_SEQ_CST,
                                                             __ATOMIC_SEQ_CST))
        return nullptr;
    TAKEN_OVER(slot);
    return job;
}

// The worker went to sleep and then found a job after all: awake again, once it has taken
// the post of a calling thread that saw it asleep, if one did.
void stayAwake(Slot *slot, HANDLE wake)
{
    int32_t asleep = SLOT_ASLEEP;
    if (!__atomic_compare_exchange_n(&slot->state, &asleep, SLOT_AWAKE, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        WaitForSingleObject(wake, INFINITE);
        __atomic_store_n(&slot->state, SLOT_AWAKE, __ATOMIC_SEQ_CST);
    }
}

// The worker's next job; null when its idle time has passed without one and it has given
// up its slot. `spin` is the worker's own: a worker woken soon after it fell asleep (its
// wait took less than SPIN_GROWTH times the set spin) spins half as long again as that wait
// next time, so that jobs that come at that pace find it awake; one woken later, or not at
// all, goes back to the set spin. A spinning worker gives its processor to any thread
// that waits for it every LOOKS_BETWEEN_YIELDS looks (the host's own threads, say).
Job *nextJob(Slot *slot, HANDLE wake, int32_t *spin)
{
    for (;;) {
        int32_t set = spinMicroseconds();
        int32_t longest = set * SPIN_GROWTH;
        if (*spin < set || *spin > longest)
            *spin = set;
        int64_t waitStart = ticksNow();
        int64_t spinEnd = waitStart + *spin * TICKS_PER_SECOND / 1000000;
        for (int32_t looks = 1;; ++looks) {
            if (Job *job = takeJob(slot))
                return job;
            if (ticksNow() >= spinEnd)
                break;
            pauseAWhile();
            if (looks % LOOKS_BETWEEN_YIELDS == 0)
                Sleep(0);
        }
        // The idle time as it is now, not as it was before the spin (tests shorten it).
        int32_t idle = __atomic_load_n(&idleSetting, __ATOMIC_RELAXED) - *spin / 1000;
        if (idle < 0)
            idle = 0;
        __atomic_store_n(&slot->state, SLOT_ASLEEP, __ATOMIC_SEQ_CST);
        Job *waiting = __atomic_load_n(&slot->mailbox, __ATOMIC_SEQ_CST);
        if (waiting && waiting != TAKEN) {
            stayAwake(slot, wake);
            continue;
        }
        if (WaitForSingleObject(wake, (DWORD)idle) == WAIT_OBJECT_0) {
            __atomic_store_n(&slot->state, SLOT_AWAKE, __ATOMIC_SEQ_CST);
            int64_t waited = (ticksNow() - waitStart) * 1000000 / TICKS_PER_SECOND;
            *spin = waited < longest ? (int32_t)(waited + waited / 2) : set;
            continue;
        }
        HANDED_OVER(slot);
        int32_t asleep = SLOT_ASLEEP;
        if (__atomic_compare_exchange_n(&slot->state, &asleep, SLOT_GONE, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            return nullptr;
        WaitForSingleObject(wake, INFINITE);  // a calling thread is waking it: its post
        __atomic_store_n(&slot->state, SLOT_AWAKE, __ATOMIC_SEQ_CST);
    }
}

DWORD WINAPI workerThread(LPVOID argument)
{
    Slot *slot = static_cast<Slot *>(argument);
    // The slot's semaphore, reference and index are this worker's until it gives the slot
    // up; after that it touches only these copies.
    HANDLE wake = slot->wake;
    HMODULE module = slot->module;
    int32_t thread = slot->thread;
    int32_t spin = 0;
    while (Job *job = nextJob(slot, wake, &spin)) {
        runFreeBands(job, thread);
        HANDED_OVER(slot);
        __atomic_store_n(&slot->mailbox, (Job *)nullptr, __ATOMIC_SEQ_CST);
    }
    CloseHandle(wake);
    FreeLibraryAndExitThread(module, 0);  // never returns: see Lifetime above
}

// ---- the calling thread --------------------------------------------------------------------

// A new worker in `slot` (empty, or given up by its last worker), with `job` in its mailbox.
bool startWorker(Slot *slot, Job *job, int32_t thread)
{
    HMODULE module;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&workerThread), &module))
        return false;
    HANDLE wake = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    if (!wake) {
        FreeLibrary(module);
        return false;
    }
    SYNCHRONISES(slot->mailbox);
    SYNCHRONISES(slot->state);
    SYNCHRONISES(spinSetting);
    SYNCHRONISES(idleSetting);
    slot->wake = wake;
    slot->module = module;
    slot->thread = thread;
    __atomic_store_n(&slot->mailbox, job, __ATOMIC_SEQ_CST);
    __atomic_store_n(&slot->state, SLOT_AWAKE, __ATOMIC_SEQ_CST);
    HANDLE worker = CreateThread(nullptr, WORKER_STACK_BYTES, workerThread, slot, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!worker) {
        __atomic_store_n(&slot->mailbox, (Job *)nullptr, __ATOMIC_SEQ_CST);
        __atomic_store_n(&slot->state, SLOT_EMPTY, __ATOMIC_SEQ_CST);
        CloseHandle(wake);
        FreeLibrary(module);
        return false;
    }
    CloseHandle(worker);
    return true;
}

// Posts `job` to the slot's worker, waking or starting it as needed; false when the slot
// has no worker and none can be started.
bool engage(Slot *slot, Job *job, int32_t thread)
{
    int32_t state = __atomic_load_n(&slot->state, __ATOMIC_SEQ_CST);
    if (state == SLOT_EMPTY || state == SLOT_GONE) {
        TAKEN_OVER(slot);
        return startWorker(slot, job, thread);
    }
    HANDED_OVER(slot);
    __atomic_store_n(&slot->mailbox, job, __ATOMIC_SEQ_CST);
    state = __atomic_load_n(&slot->state, __ATOMIC_SEQ_CST);
    if (state == SLOT_ASLEEP &&
        __atomic_compare_exchange_n(&slot->state, &state, SLOT_WAKING, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        ReleaseSemaphore(slot->wake, 1, nullptr);
        return true;
    }
    if (state != SLOT_GONE)
        return true;  // awake: it finds the job itself
    // It left just now, without looking at its mailbox again.
    TAKEN_OVER(slot);
    __atomic_store_n(&slot->mailbox, (Job *)nullptr, __ATOMIC_SEQ_CST);
    return startWorker(slot, job, thread);
}

// Takes `job` back from the slot if its worker has not taken it, or waits until the worker
// is done with it.
void finish(Slot *slot, Job *job)
{
    Job *posted = job;
    if (__atomic_compare_exchange_n(&slot->mailbox, &posted, (Job *)nullptr, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        return;
    for (int32_t looks = 0; __atomic_load_n(&slot->mailbox, __ATOMIC_SEQ_CST); ++looks) {
        if (looks < LOOKS_BEFORE_YIELDING && !underValgrind)
            pauseAWhile();
        else
            Sleep(0);
    }
    TAKEN_OVER(slot);
}

}

int32_t runnerThreads(const char *setting, int32_t processors)
{
    int32_t threads = settingValue(setting);
    if (threads < 1)
        threads = processors;
    if (threads < 1)
        threads = 1;
    return threads < RUNNER_MAX_THREADS ? threads : RUNNER_MAX_THREADS;
}

double runnerThreadCost(const char *setting)
{
    int32_t cost = settingValue(setting);
    return cost < 0 ? RUNNER_THREAD_COST : cost;
}

int32_t runnerIdle(const char *setting)
{
    int32_t idle = settingValue(setting);
    return idle < 0 ? RUNNER_IDLE_MILLISECONDS : idle;
}

RunnerTimes runnerTimes()
{
    RunnerTimes times = {__atomic_load_n(&spinSetting, __ATOMIC_RELAXED), __atomic_load_n(&idleSetting, __ATOMIC_RELAXED)};
    return times;
}

void setRunnerTimes(RunnerTimes times)
{
    SYNCHRONISES(spinSetting);
    SYNCHRONISES(idleSetting);
    __atomic_store_n(&spinSetting, times.spinMicroseconds > 0 ? times.spinMicroseconds : 0, __ATOMIC_RELAXED);
    __atomic_store_n(&idleSetting, times.idleMilliseconds > 0 ? times.idleMilliseconds : 0, __ATOMIC_RELAXED);
    // Sleeping workers wake, find no job and wait again with the new times.
    for (Slot &slot : slots) {
        int32_t asleep = SLOT_ASLEEP;
        if (__atomic_compare_exchange_n(&slot.state, &asleep, SLOT_WAKING, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
            ReleaseSemaphore(slot.wake, 1, nullptr);
    }
}

int32_t runnerWorkers()
{
    int32_t workers = 0;
    for (Slot &slot : slots) {
        int32_t state = __atomic_load_n(&slot.state, __ATOMIC_SEQ_CST);
        workers += state != SLOT_EMPTY && state != SLOT_GONE;
    }
    return workers;
}

BandPlan planBandsWith(int32_t items, double itemNanoseconds, int32_t threads, double threadCost)
{
    BandPlan plan = {items > 0 ? items : 0, 1, 1};
    double work = plan.items * itemNanoseconds / 1000;  // microseconds
    int32_t useful = threads < plan.items ? threads : plan.items;
    if (!(work > 0) || useful < 2 || work < RUNNER_LEAST_WORK * threadCost)
        return plan;
    // T threads cost T x threadCost and leave work / T for each; the sum is least for
    // T = sqrt(work / threadCost). The comparison comes first, so that only a value below
    // `useful` is converted.
    double paid = threadCost > 0 ? sqrt(work / threadCost) : useful;
    if (paid < useful)
        useful = (int32_t)paid;
    if (useful < 2)
        return plan;
    int32_t bands = useful * BANDS_PER_THREAD;
    if (bands > RUNNER_MAX_BANDS)
        bands = RUNNER_MAX_BANDS;
    plan.bands = bands < plan.items ? bands : plan.items;
    plan.threads = useful;
    return plan;
}

BandPlan planBands(int32_t items, double itemNanoseconds)
{
    return planBandsWith(items, itemNanoseconds, threadSetting, threadCostSetting);
}

int32_t bandStart(const BandPlan *plan, int32_t band)
{
    return (int32_t)((int64_t)plan->items * band / plan->bands);
}

void runBands(const BandPlan *plan, BandWorker worker, void *context)
{
    Job job = {plan, worker, context, 0};
    int32_t wanted = plan->threads < plan->bands ? plan->threads : plan->bands;
    if (wanted > RUNNER_MAX_THREADS)
        wanted = RUNNER_MAX_THREADS;
    SYNCHRONISES(poolBusy);
    bool pooled = wanted > 1 && __atomic_exchange_n(&poolBusy, 1, __ATOMIC_ACQUIRE) == 0;
    // A slot that cannot be given a worker now is taken as a sign that the next could not
    // either: the workers engaged are those of the first slots.
    int32_t engaged = 0;
    while (pooled && engaged < wanted - 1 && engage(&slots[engaged], &job, engaged + 1))
        ++engaged;
    runFreeBands(&job, 0);
    for (int32_t i = 0; i < engaged; ++i)
        finish(&slots[i], &job);
    if (pooled)
        __atomic_store_n(&poolBusy, 0, __ATOMIC_RELEASE);
}

void runInBands(int32_t items, double itemNanoseconds, BandWorker worker, void *context)
{
    BandPlan plan = planBands(items, itemNanoseconds);
    runBands(&plan, worker, context);
}

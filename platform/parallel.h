// Pixel work on every processor the process may use. An operation splits its output into
// bands of items (rows, or columns for a pass that runs along columns) and hands the
// runner a worker that produces one band; the runner runs the bands on worker threads and
// on the calling thread and returns when every band is done.
//
// Workers touch plain memory only: never a host entry, a host object or a GDI object, and
// they allocate nothing. Everything else stays on the calling thread, before and after.
// Each band is one worker call whatever thread makes it, so an operation whose bands
// write disjoint output gives the same bytes for any number of threads; one that gathers
// figures keeps them per band and merges them in band order.
//
// Threads: the processors the process may use, at most RUNNER_MAX_THREADS, or what the
// environment variable QRV_THREADS says (1 to RUNNER_MAX_THREADS), read once, as the
// library is loaded. One thread is the plain single-threaded path: one band, on the
// calling thread.
//
// The worker threads outlive a call: started when a job first needs them, each one waits
// for the next job after its band, spinning for RUNNER_SPIN_MICROSECONDS (so that a
// program's next call finds it awake; up to five times as long while jobs keep coming just
// after it fell asleep) and then asleep, and leaves once it has waited
// RUNNER_IDLE_MILLISECONDS in all (QRV_THREAD_IDLE, read with QRV_THREADS, changes that
// time; 0: a worker leaves as soon as its job is done). A thread that cannot be had is no
// error: the others, the calling thread among them, run its bands.
//
// A job gets no more threads than its estimated work pays for: handing a job to one more
// thread costs about RUNNER_THREAD_COST microseconds, so a job of W microseconds gets
// sqrt(W / RUNNER_THREAD_COST) threads, which keeps that cost and the time each thread
// works about even; and a job of less than RUNNER_LEAST_WORK thread costs stays on the
// calling thread, since its pixels would have to move to other processors' caches for
// less work than that move costs (QRV_THREAD_COST, read with QRV_THREADS, changes the
// cost; 0 splits every job of two items or more over as many threads as it has items, up
// to the threads above, so still RUNNER_MAX_THREADS at most).
#ifndef QRV_PLATFORM_PARALLEL_H
#define QRV_PLATFORM_PARALLEL_H

#include <stdint.h>

#define RUNNER_MAX_THREADS 16
#define RUNNER_MAX_BANDS 64
// What handing a job to one more thread costs, in microseconds: a call that follows
// another finds the workers spinning, and the bench measures about 0.3 to 0.6 of a
// microsecond a thread beyond a first one of 1 to 2 with the pixels it moves; taken high.
#define RUNNER_THREAD_COST 2
// The least work, in thread costs, that is split at all: the bench finds jobs of 20 to 30
// microseconds and more faster on several threads, and smaller ones slower.
#define RUNNER_LEAST_WORK 15
// How long a worker spins for the next job before it sleeps, and how long it waits in all
// before it leaves.
#define RUNNER_SPIN_MICROSECONDS 200
#define RUNNER_IDLE_MILLISECONDS 2000

// One band of a job as its worker gets it: items first ... end - 1 of band `band`, on
// thread `thread` of the job (0 is the calling thread). A thread keeps its index for the
// whole job, so an operation can give each thread scratch memory of its own.
struct BandTask {
    int32_t band;
    int32_t first, end;
    int32_t thread;  // 0 to the plan's threads - 1
};

typedef void (*BandWorker)(void *context, const BandTask *task);

struct BandPlan {
    int32_t items;    // of the whole job, 0 or more
    int32_t bands;    // 1 to RUNNER_MAX_BANDS, and no more than the items when there are any
    int32_t threads;  // to run the bands on, the calling thread included; 1 to `bands`
};

// The plan for `items` items of about `itemNanoseconds` of work each, with this library's
// settings.
BandPlan planBands(int32_t items, double itemNanoseconds);

// Runs the plan's bands 0 to bands - 1, each once; returns when all are done. A call made
// while another thread's job is running runs on the calling thread alone.
void runBands(const BandPlan *plan, BandWorker worker, void *context);

// planBands and runBands at once, for operations whose bands keep nothing of their own.
void runInBands(int32_t items, double itemNanoseconds, BandWorker worker, void *context);

// The first item of `band`; bandStart(plan, plan->bands) is plan->items. Bands differ in
// size by one item at most.
int32_t bandStart(const BandPlan *plan, int32_t band);

// The parts planBands is made of, for tests and measurements.
//   runnerThreads: threads for a QRV_THREADS value (null when unset) and a processor count.
//   runnerThreadCost: the cost of a thread, in microseconds, for a QRV_THREAD_COST value.
//   runnerIdle: a worker's idle time, in milliseconds, for a QRV_THREAD_IDLE value.
//   planBandsWith: the plan for `threads` threads that cost `threadCost` microseconds each.
int32_t runnerThreads(const char *setting, int32_t processors);
double runnerThreadCost(const char *setting);
int32_t runnerIdle(const char *setting);
BandPlan planBandsWith(int32_t items, double itemNanoseconds, int32_t threads, double threadCost);

// How long this library's workers spin and wait for work, for tests and measurements; the
// idle time starts as QRV_THREAD_IDLE says. Workers asleep wake and wait again with the
// new times. Set them from the thread that runs the jobs, between jobs.
struct RunnerTimes {
    int32_t spinMicroseconds;
    int32_t idleMilliseconds;
};
RunnerTimes runnerTimes(void);
void setRunnerTimes(RunnerTimes times);

// The worker threads this library has now, awake or asleep, for tests and measurements.
int32_t runnerWorkers(void);

#endif

// Empty jobs on the parallel runner (see bench/runner_cost.h).
#include "bench/runner_cost.h"

#include "platform/parallel.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

void nothing(void *, const BandTask *) {}

// Bands that each wait until every band of the job has started (or a generous limit has
// passed): a job that every thread takes part in, one band each, with no work.
struct Meeting {
    int32_t bands;
    int32_t arrived;
    int32_t missed;  // bands that gave up waiting
};

double microsecondsNow();

void meet(void *context, const BandTask *)
{
    Meeting *m = static_cast<Meeting *>(context);
    __atomic_fetch_add(&m->arrived, 1, __ATOMIC_SEQ_CST);
    double limit = microsecondsNow() + 100000;
    while (__atomic_load_n(&m->arrived, __ATOMIC_SEQ_CST) < m->bands)
        if (microsecondsNow() > limit) {
            __atomic_fetch_add(&m->missed, 1, __ATOMIC_SEQ_CST);
            return;
        }
}

double microsecondsNow()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1e6 / double(frequency.QuadPart);
}

// Processor time of the whole process so far, in microseconds (Linux; Windows counts it
// in ticks of the system clock, about 15 ms, too coarse for a spin).
double processorMicroseconds()
{
#if defined(_WIN32)
    return 0;
#else
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
#endif
}

// One empty job of the plan, timed.
double timedCall(const BandPlan &plan)
{
    double start = microsecondsNow();
    runBands(&plan, nothing, nullptr);
    return microsecondsNow() - start;
}

// One job whose threads each take one band of a meeting, timed; negative when some band
// gave up waiting (a thread did not come).
double timedMeeting(int32_t threads)
{
    BandPlan plan = {threads, threads, threads};
    Meeting m = {threads, 0, 0};
    double start = microsecondsNow();
    runBands(&plan, meet, &m);
    double time = microsecondsNow() - start;
    return m.missed ? -1 : time;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}

RunnerCost measureRunnerCost(int32_t threads)
{
    RunnerCost cost;
    cost.threads = threads;
    const BandPlan plan = {threads * 4, threads * 4, threads};
    const RunnerTimes usual = runnerTimes();
    // Following another call: the workers are awake.
    std::vector<double> calls;
    for (int i = 0; i < 200; ++i)
        timedCall(plan);
    for (int i = 0; i < 3000; ++i)
        calls.push_back(timedCall(plan));
    cost.following = percentile(calls, 0.5);
    cost.followingSlow = percentile(calls, 0.9);
    // The same with every thread taking part.
    calls.clear();
    for (int i = 0; i < 200; ++i)
        timedMeeting(threads);
    for (int i = 0; i < 2000; ++i)
        calls.push_back(timedMeeting(threads));
    cost.meeting = percentile(calls, 0.5);
    cost.meetingSlow = percentile(calls, 0.9);
    if (std::count_if(calls.begin(), calls.end(), [](double t) { return t < 0; }))
        cost.meeting = cost.meetingSlow = -1;
    // After the spin: asleep.
    calls.clear();
    DWORD pause = DWORD(usual.spinMicroseconds / 1000 + 20);
    for (int i = 0; i < 40; ++i) {
        timedCall(plan);
        Sleep(pause);
        calls.push_back(timedCall(plan));
    }
    cost.asleep = percentile(calls, 0.5);
    // After the idle time: gone (the idle time shortened, so that this takes less long).
    calls.clear();
    setRunnerTimes({usual.spinMicroseconds, 5});
    for (int i = 0; i < 20; ++i) {
        timedCall(plan);
        Sleep(60);
        calls.push_back(timedCall(plan));
    }
    setRunnerTimes(usual);
    timedCall(plan);  // workers with the usual times again
    cost.gone = percentile(calls, 0.5);
    // The spin after a call: the process's processor time over the next second (on
    // Windows, the bound: every worker spinning its whole spin).
    calls.clear();
#if defined(_WIN32)
    cost.spin = -double(threads - 1) * usual.spinMicroseconds;
    return cost;
#endif
    for (int i = 0; i < 3; ++i) {
        Sleep(DWORD(usual.spinMicroseconds / 1000 + 20));
        double before = processorMicroseconds();
        double call = timedCall(plan);
        Sleep(1000);
        calls.push_back(processorMicroseconds() - before - call);
    }
    cost.spin = percentile(calls, 0.5);
    return cost;
}

std::vector<int32_t> defaultRunnerCostThreads()
{
    DWORD_PTR process = 0, system = 0;
    int32_t processors = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++processors;
    int32_t all = runnerThreads(nullptr, processors);
    std::vector<int32_t> threads;
    for (int32_t t : {2, 4, 8})
        if (t < all)
            threads.push_back(t);
    if (all >= 2)
        threads.push_back(all);
    return threads;
}

std::string runnerCostTable(const std::vector<RunnerCost> &costs)
{
    RunnerTimes times = runnerTimes();
    std::string out = "Empty jobs (four bands a thread, each doing nothing) on the runner: what handing a job to "
                      "the threads and waiting for them costs beyond the work; workers spin " +
                      std::to_string(times.spinMicroseconds) + " µs after a job, then sleep, and leave after " +
                      std::to_string(times.idleMilliseconds) +
                      " ms in all. Spin: processor time of the process in the second after one call, less the "
                      "call (where the system counts it too coarsely, the bound: every worker spinning its "
                      "whole spin).\n\n"
                      "| threads | after a call µs | 90th percentile µs | every thread taking part µs | 90th "
                      "percentile µs | workers asleep µs | workers gone µs | spin µs of processor time |\n"
                      "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const RunnerCost &c : costs) {
        char line[200];
        std::string meeting = c.meeting < 0 ? "a thread did not come | -" : "";
        if (meeting.empty()) {
            std::snprintf(line, sizeof line, "%.1f | %.1f", c.meeting, c.meetingSlow);
            meeting = line;
        }
        std::string spin = c.spin < 0 ? "at most " : "";  // a bound, not a measurement
        std::snprintf(line, sizeof line, "| %d | %.1f | %.1f | %s | %.0f | %.0f | %s%.0f |\n", c.threads, c.following,
                      c.followingSlow, meeting.c_str(), c.asleep, c.gone, spin.c_str(), c.spin < 0 ? -c.spin : c.spin);
        out += line;
    }
    return out;
}

// The parallel runner: how a job is split into bands and threads, the thread settings,
// every band run exactly once over items that tile the job and finished when the call
// returns, bands really running at the same time on every thread of the plan, workers that
// outlive a call, sleep, are woken and leave after their idle time, many jobs in a row
// across all of those changes, and threads that cannot be had (Linux, where the stand-in
// fails them).
#include "platform/parallel.h"

#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <gtest/gtest.h>

#if !defined(_WIN32) && defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define QRV_HAVE_VALGRIND
#endif
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <algorithm>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();

}

TEST(ParallelRunner, PlansAsManyThreadsAsTheWorkPaysFor)
{
    struct Case {
        int32_t items;
        double itemNanoseconds;
        int32_t threads;
        double threadCost;  // microseconds
        int32_t bands, threadsUsed;
    };
    const Case cases[] = {
        // one thread, or less work than the least that is split: one band, on the calling thread
        {1000, 1e6, 1, 2, 1, 1},
        {1000, 29, 16, 2, 1, 1},         // 29 us in all, under 15 thread costs
        {1000, 899, 16, 60, 1, 1},       // just under 15 thread costs
        {0, 1e6, 16, 2, 1, 1},
        {-5, 1e6, 16, 2, 1, 1},
        {1, 1e9, 16, 2, 1, 1},
        {1000, 0, 16, 2, 1, 1},
        {1000, -1, 16, 2, 1, 1},
        {1000, NaN, 16, 2, 1, 1},
        // from the least work on, sqrt(work / cost) threads, four bands each
        {1000, 30, 16, 2, 12, 3},        // sqrt(15)
        {1000, 100, 16, 2, 28, 7},       // sqrt(50)
        {1000, 1000, 16, 60, 16, 4},     // sqrt(16.7)
        {1000, 512, 16, 2, 64, 16},      // sqrt(256)
        {1000, 1e6, 16, 2, 64, 16},
        {1000, 1e6, 7, 2, 28, 7},
        {1000, Infinity, 7, 2, 28, 7},
        // never more bands than items, nor threads than bands
        {3, 1e9, 7, 2, 3, 3},
        {2, 1e9, 16, 2, 2, 2},
        {9, 1e9, 3, 2, 9, 3},
        // no threshold: every job of two items or more is split
        {2, 1, 16, 0, 2, 2},
        {5, 0.001, 3, 0, 5, 3},
        {1, 1, 16, 0, 1, 1},
        {4096, 1, 16, 0, 64, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.items << " items of " << c.itemNanoseconds << " ns, " << c.threads
                                          << " threads, " << c.threadCost << " us a thread");
        BandPlan plan = planBandsWith(c.items, c.itemNanoseconds, c.threads, c.threadCost);
        EXPECT_EQ(plan.items, c.items > 0 ? c.items : 0);
        EXPECT_EQ(plan.bands, c.bands);
        EXPECT_EQ(plan.threads, c.threadsUsed);
    }
}

TEST(ParallelRunner, ThreadSettingIsOneToSixteenElseTheProcessorCount)
{
    struct Case {
        const char *setting;
        int32_t processors, threads;
    };
    const Case cases[] = {
        {nullptr, 15, 15}, {nullptr, 1, 1},  {nullptr, 40, 16}, {nullptr, 0, 1}, {"1", 15, 1},
        {"7", 2, 7},       {"16", 4, 16},    {"17", 4, 16},     {"999", 4, 16},  {"0", 4, 4},
        {"", 4, 4},        {"-3", 4, 4},     {" 3", 4, 4},      {"3x", 4, 4},    {"three", 4, 4},
        {"1234567890", 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        EXPECT_EQ(runnerThreads(c.setting, c.processors), c.threads);
    }
    EXPECT_EQ(runnerThreadCost(nullptr), RUNNER_THREAD_COST);
    EXPECT_EQ(runnerThreadCost("0"), 0);
    EXPECT_EQ(runnerThreadCost("1500"), 1500);
    EXPECT_EQ(runnerThreadCost("fast"), RUNNER_THREAD_COST);
    EXPECT_EQ(runnerIdle(nullptr), RUNNER_IDLE_MILLISECONDS);
    EXPECT_EQ(runnerIdle("0"), 0);
    EXPECT_EQ(runnerIdle("250"), 250);
    EXPECT_EQ(runnerIdle("-1"), RUNNER_IDLE_MILLISECONDS);
}

namespace {

// Which band produced each item, and how often; which thread index ran each band.
struct Record {
    std::vector<std::atomic<int>> bandOf, writes;
    std::vector<std::atomic<int>> firstOf, endOf;  // each band's range as the runner gave it
    std::vector<std::atomic<int>> threadOf;
    std::vector<std::thread::id> threadIds;        // by thread index; set by the first band it runs
    std::atomic<int> threadMismatches{0};
    std::atomic<int> inside{0};                    // bands running now
    std::chrono::milliseconds pause{0};            // each band takes at least this long
    explicit Record(int32_t items, int32_t bands)
        : bandOf(items), writes(items), firstOf(bands), endOf(bands), threadOf(bands), threadIds(RUNNER_MAX_THREADS)
    {
        for (auto &f : firstOf)
            f = -1;
    }
};

std::mutex idsLock;

void recordBand(void *context, const BandTask *task)
{
    auto *r = static_cast<Record *>(context);
    ++r->inside;
    r->firstOf[task->band] = task->first;
    r->endOf[task->band] = task->end;
    r->threadOf[task->band] = task->thread;
    if (task->thread >= 0 && task->thread < RUNNER_MAX_THREADS) {
        std::lock_guard<std::mutex> hold(idsLock);
        std::thread::id &id = r->threadIds[task->thread];
        if (id == std::thread::id())
            id = std::this_thread::get_id();
        else if (id != std::this_thread::get_id())
            ++r->threadMismatches;  // one index, two threads: scratch memory would be shared
    }
    for (int32_t i = task->first; i < task->end; ++i) {
        r->bandOf[i] = task->band;
        ++r->writes[i];
    }
    std::this_thread::sleep_for(r->pause);
    --r->inside;
}

// Every band ran once, over the range bandStart gives, and the ranges tile the job in
// order; none is still running.
void expectEveryBandOnce(const BandPlan &plan, const Record &r)
{
    EXPECT_EQ(r.inside, 0) << "a band was still running when the call returned";
    int32_t next = 0;
    for (int32_t b = 0; b < plan.bands; ++b) {
        SCOPED_TRACE(b);
        ASSERT_EQ(r.firstOf[b], next);
        EXPECT_EQ(r.firstOf[b], bandStart(&plan, b));
        EXPECT_LE(r.endOf[b] - r.firstOf[b], plan.items / plan.bands + 1);
        EXPECT_GE(r.endOf[b] - r.firstOf[b], plan.items / plan.bands);
        next = r.endOf[b];
    }
    EXPECT_EQ(next, plan.items);
    for (int32_t i = 0; i < plan.items; ++i) {
        ASSERT_EQ(r.writes[i], 1) << "item " << i;
        ASSERT_GE(r.bandOf[i], 0);
    }
    for (int32_t b = 0; b < plan.bands; ++b) {
        EXPECT_GE(r.threadOf[b], 0);
        EXPECT_LT(r.threadOf[b], plan.threads);
    }
    EXPECT_EQ(r.threadMismatches, 0) << "a thread index was given to two threads";
    EXPECT_TRUE(r.threadIds[0] == std::thread::id() || r.threadIds[0] == std::this_thread::get_id())
        << "index 0 is not the calling thread";
}

}

TEST(ParallelRunner, RunsEveryBandOnceOverItemsThatTileTheJob)
{
    const BandPlan plans[] = {
        {0, 1, 1},   {1, 1, 1},    {1, 1, 16},  {7, 7, 7},    {7, 3, 16},  {1000, 64, 16},
        {999, 28, 7}, {13, 13, 2}, {64, 64, 16}, {100, 10, 1}, {5, 4, 3},
    };
    for (const BandPlan &plan : plans) {
        SCOPED_TRACE(::testing::Message() << plan.items << " items, " << plan.bands << " bands, " << plan.threads
                                          << " threads");
        Record r(plan.items, plan.bands);
        runBands(&plan, recordBand, &r);
        expectEveryBandOnce(plan, r);
    }
}

namespace {

// Every band waits, up to a generous limit, until all bands have started: only as many
// threads as bands, running at once, let them go on before the limit.
struct Meeting {
    int32_t bands;
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    std::atomic<unsigned> threads{0};  // a bit for each thread index that ran a band
};

void meet(void *context, const BandTask *task)
{
    auto *m = static_cast<Meeting *>(context);
    ++m->started;
    m->threads |= 1u << task->thread;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m->started < m->bands && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    if (m->started == m->bands)
        ++m->met;
}

// A job of `threads` bands on as many threads, one band each; whether every band met the
// others, each on a thread of its own.
::testing::AssertionResult meeting(int32_t threads)
{
    BandPlan plan = {threads, threads, threads};
    Meeting m;
    m.bands = threads;
    runBands(&plan, meet, &m);
    unsigned all = threads >= 32 ? ~0u : (1u << threads) - 1;
    if (m.met != threads || m.threads != all)
        return ::testing::AssertionFailure() << m.met << " of " << threads << " bands met the others; threads 0x"
                                             << std::hex << m.threads << " took part";
    return ::testing::AssertionSuccess();
}

// Waits, up to a generous limit, until `done` holds; whether it does.
template <typename Done>
bool eventually(Done done)
{
    for (int i = 0; i < 20000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// The runner's times for one test, with no worker of an earlier test left (each of those
// would keep its own times), and none of this test's left after it.
struct RunnerTimesFor {
    RunnerTimes usual = runnerTimes();
    explicit RunnerTimesFor(RunnerTimes times)
    {
        dismissWorkers();
        setRunnerTimes(times);
    }
    ~RunnerTimesFor()
    {
        dismissWorkers();
        setRunnerTimes(usual);
    }
    // Every worker leaves within a millisecond of its job or of this call.
    void dismissWorkers()
    {
        setRunnerTimes({usual.spinMicroseconds, 1});
        EXPECT_TRUE(waitForNoWorkers());
    }
    static bool waitForNoWorkers() { return eventually([] { return runnerWorkers() == 0; }); }
};

}

TEST(ParallelRunner, BandsRunAtTheSameTimeOnEveryThreadOfThePlan)
{
    RunnerTimesFor times(runnerTimes());
    for (int32_t threads : {2, 3, 16}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(meeting(threads));
        EXPECT_TRUE(meeting(threads)) << "a second job on the same workers";
    }
}

TEST(ParallelRunner, WorkersOutliveACallAndLeaveAfterTheirIdleTime)
{
    RunnerTimesFor times({RUNNER_SPIN_MICROSECONDS, 100});
    ASSERT_TRUE(RunnerTimesFor::waitForNoWorkers());
#if !defined(_WIN32)
    // The workers of this program's runner hold references to the program itself (other
    // libraries' workers may come and go meanwhile).
    auto references = [] { return qrvwinModuleReferencesTo(reinterpret_cast<const void *>(&runBands)); };
    ASSERT_TRUE(eventually([&] { return references() == 0; }));
    unsigned long started = qrvwinCallCount("CreateThread");
#endif
    ASSERT_TRUE(meeting(4));
    EXPECT_EQ(runnerWorkers(), 3);
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinCallCount("CreateThread") - started, 3u);
    EXPECT_EQ(references(), 3u) << "each worker holds a reference to its library";
#endif
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(meeting(4));
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinCallCount("CreateThread") - started, 3u) << "the later jobs started threads of their own";
#endif
    EXPECT_TRUE(RunnerTimesFor::waitForNoWorkers()) << "the workers did not leave";
#if !defined(_WIN32)
    // A worker gives its reference back as the very last thing it does, after its slot.
    EXPECT_TRUE(eventually([&] { return references() == 0; })) << "a worker left without giving back its reference";
#endif
    EXPECT_TRUE(meeting(4)) << "new workers after the old ones left";
}

TEST(ParallelRunner, SleepingWorkersAreWokenForTheNextJob)
{
    RunnerTimesFor times({0, 60000});  // no spin: every worker sleeps as soon as its job is done
    ASSERT_TRUE(meeting(5));
#if !defined(_WIN32)
    unsigned long started = qrvwinCallCount("CreateThread");
#endif
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(meeting(5));
    }
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinCallCount("CreateThread"), started) << "sleeping workers were replaced, not woken";
#endif
}

namespace {

bool underValgrind()
{
#if defined(QRV_HAVE_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Many jobs one after another, with pauses of every length between them, so that workers
// are posted jobs while spinning, while going to sleep, asleep, while leaving and after
// they left; each job's bands must run once.
void manyJobs(RunnerTimes times, int jobs, unsigned seed)
{
    RunnerTimesFor set(times);
    std::mt19937 random(seed);
    for (int j = 0; j < jobs; ++j) {
        int32_t threads = 2 + int32_t(random() % (RUNNER_MAX_THREADS - 1));
        BandPlan plan = {int32_t(random() % 200), 0, threads};
        plan.bands = plan.items ? 1 + int32_t(random() % std::min<uint32_t>(RUNNER_MAX_BANDS, plan.items)) : 1;
        if (plan.threads > plan.bands)
            plan.threads = plan.bands;
        Record r(plan.items, plan.bands);
        runBands(&plan, recordBand, &r);
        SCOPED_TRACE(::testing::Message() << "job " << j << ": " << plan.items << " items, " << plan.bands << " bands, "
                                          << plan.threads << " threads");
        expectEveryBandOnce(plan, r);
        if (::testing::Test::HasFailure())
            return;
        switch (random() % 4) {
        case 0: break;
        case 1: std::this_thread::yield(); break;
        case 2: std::this_thread::sleep_for(std::chrono::microseconds(random() % 300)); break;
        case 3: std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000)); break;
        }
    }
}

}

TEST(ParallelRunner, ManyJobsInARowWhileWorkersSpinSleepAndLeave)
{
    // Under the race checker, which runs one thread at a time, each job takes a good part
    // of a second: fewer of them there.
    int jobs = underValgrind() ? 20 : 200;
    manyJobs({50, 1}, jobs, 1);      // a spin, then a short sleep before leaving
    manyJobs({0, 0}, jobs, 2);       // every worker leaves as soon as its job is done
    manyJobs({0, 2}, jobs, 3);       // straight to sleep, and soon gone
    manyJobs({200, 2000}, jobs, 4);  // as usual
}

#if !defined(_WIN32)
// A worker that cannot be had (no thread, no semaphore, no reference to the library)
// leaves its bands to the others; the runner asks for no more after a failure, and keeps
// nothing of what it had for the failed one.
TEST(ParallelRunner, ThreadsThatCannotBeHadLeaveTheirBandsToTheOthers)
{
    RunnerTimesFor times({0, 0});  // workers leave at once: each job starts its own
    for (const char *call : {"CreateThread", "CreateSemaphoreW", "GetModuleHandleExA"})
        for (unsigned failing : {1u, 3u}) {
            SCOPED_TRACE(::testing::Message() << call << " " << failing);
            ASSERT_TRUE(RunnerTimesFor::waitForNoWorkers());
            BandPlan plan = {1000, 32, 8};
            Record r(plan.items, plan.bands);
            r.pause = std::chrono::milliseconds(1);
            auto references = [] { return qrvwinModuleReferencesTo(reinterpret_cast<const void *>(&runBands)); };
            ASSERT_TRUE(eventually([&] { return references() == 0; }));
            unsigned long before = qrvwinCallCount(call);
            qrvwinFailNth(call, failing);
            runBands(&plan, recordBand, &r);
            qrvwinResetRecords();
            expectEveryBandOnce(plan, r);
            EXPECT_EQ(qrvwinCallCount(call) - before, failing);
            ASSERT_TRUE(RunnerTimesFor::waitForNoWorkers());
            EXPECT_TRUE(eventually([&] { return references() == 0; }));
        }
}
#endif

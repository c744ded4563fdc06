// qrv_bench: every picture operation of QRVPicture, called through the reference host the
// way a program calls it, timed beside memcpy of the picture's bytes and beside OpenCV's
// matching operations, in one run, on random pictures of the sizes of bench.h (the sizes
// programs use and 4096 x 4096). Writes a Markdown table of medians and ratios, the table
// of calls through the host, and the figures against their targets (--results=FILE; a line
// of --note=TEXT in its header, for what the run was made on).
//
// The plug-in is loaded twice into one host: once with its default threads, every
// processor the process may use (at most 16), whatever QRV_THREADS the shell sets (the
// bench says it ignores it), and once with QRV_THREADS=1. memcpy runs on one thread and
// split into bands across the same threads by the runner (the bench's own copy), and
// OpenCV on one thread and with its default threading.
//
// The plug-in's own figures are timed with the host leaving new pictures unfilled (the
// plug-in's work). The table through the host times, at 4096 x 4096, ten calls of each
// member in one script run by the host's script interpreter as `qrvhost run` runs it, with
// the host making new pictures as it does there (filled; see host/pictures.h).
//
// Operations that this build of the plug-in does not register are listed and skipped.
#include "bench/bench.h"
#include "bench/runner_cost.h"
#include "host/pictures.h"
#include "host/script.h"
#include "platform/parallel.h"
#include "winapi/testing.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <malloc.h>
#include <sched.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace bench;
using qrv::Host;
using qrv::Member;
using qrv::Record;
using qrv::Result;

namespace {

Host *host;
std::map<Size, Inputs> inputs;

// A copy of the plug-in in the one host. Their classes share names, so each side's members
// are looked up in its own copy; the script interpreter, which looks members up by name,
// finds the first copy loaded: the one on all threads.
struct Side {
    const char *label;  // in benchmark names
    int threads;
    const qrv::Plugin *plugin = nullptr;
    const char *idle = nullptr;  // QRV_THREAD_IDLE while it loads, or null
};
Side all = {"all", 0}, one = {"1", 1};
// A third copy, on all threads too, whose workers leave as soon as their job is done, is
// called once per operation and size untimed: each of its calls starts the threads it
// uses, which shows how many that is.
Side probe = {"probe", 0, nullptr, "0"};

bool sameName(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

const Record *recordOf(const Side &side, const char *owner)
{
    for (auto &r : side.plugin->records)
        if (sameName(r->name, owner))
            return r.get();
    return nullptr;
}

const Member *memberOf(const Operation &op, const Side &side)
{
    if (!op.owner) {
        for (auto &g : side.plugin->globals)
            if (g->declaration == op.declaration)
                return g.get();
        return nullptr;
    }
    if (const Record *r = recordOf(side, op.owner))
        for (auto &m : r->members)
            if (m.declaration == op.declaration)
                return &m;
    return nullptr;
}

std::string filterKey(const Operation &op, const Side &side) { return std::string(op.name) + "/" + side.label; }

void *selfOf(const Operation &op, const Side &side, Inputs &in)
{
    return op.setup ? in.filters[filterKey(op, side)].get() : op.owner ? in.picture.get() : nullptr;
}

// One call as the host makes it; the result and anything left in byref variables is
// dropped, as a program that discards the result would.
void callOnce(const Operation &op, const Side &side, const Member &member, Inputs &in)
{
    void *self = selfOf(op, side, in);
    if (!op.args) {
        qrv::Variable red, blue, green, count;
        Result r = host->call(member, self, {Value::byref(red), Value::byref(blue), Value::byref(green), Value::byref(count)});
        benchmark::DoNotOptimize(count.integer());
        for (qrv::Variable *v : {&red, &blue, &green})
            if (void *o = v->object())
                host->release(o);
        return;
    }
    Result r = host->call(member, self, op.args(in));
    benchmark::DoNotOptimize(r.word());
}

void makeFilter(const Operation &op, const Side &side, Inputs &in)
{
    if (!op.setup)
        return;
    Ref &filter = in.filters[filterKey(op, side)];
    filter = host->newInstance(*recordOf(side, op.owner));
    op.setup(*host, filter.get(), in);
}

// ---- checks made once before timing -----------------------------------------------------

// For an exact permutation: does the plug-in's result hold the peer's bytes exactly?
std::string samePixels(const Peer &peer, const Member &member, Inputs &in)
{
    Result r = host->call(member, in.picture.get(), {});
    if (!r.get() || !qrv::isPicture(*host, r.get()))
        return "no picture";
    cv::Mat theirs;
    peer.run(in, theirs);
    qrv::PictureState s = qrv::pictureState(*host, r.get());
    if (s.width != theirs.cols || s.height != theirs.rows)
        return "size differs";
    std::vector<uint32_t> words = qrv::pictureWords(*host, r.get());
    return std::memcmp(words.data(), theirs.data, words.size() * 4) == 0 ? "yes" : "NO";
}

// The threads one call on all threads uses beside the calling thread, as the probe's call
// starts them (once no thread of any copy runs).
unsigned long threadsOfOneCall(const Operation &op, Inputs &in)
{
    for (int i = 0; i < 20000 && qrvwinLiveThreads() != 0; ++i)
        usleep(1000);
    makeFilter(op, probe, in);
    unsigned long before = qrvwinCallCount("CreateThread");
    callOnce(op, probe, *memberOf(op, probe), in);
    unsigned long started = qrvwinCallCount("CreateThread") - before;
    in.filters.erase(filterKey(op, probe));
    return started;
}

// ---- the benchmarks ---------------------------------------------------------------------

// Collects the medians of every benchmark while the console shows them.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;  // run name -> median real time in ms
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Every benchmark: wall-clock medians of several repetitions.
void timing(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.1)->Repetitions(7)->ReportAggregatesOnly(true);
}

// memcpy of one band of rows, for the copy split across threads.
void copyRows(void *context, const BandTask *task)
{
    Inputs *in = static_cast<Inputs *>(context);
    size_t row = size_t(in->size.width) * 4;
    std::memcpy(in->copyTo.data() + task->first * row, in->copyFrom.data() + task->first * row,
                (task->end - task->first) * row);
}

void registerReferences(Inputs *in)
{
    benchmark::RegisterBenchmark(key("memcpy", in->size, one.label).c_str(), [in](benchmark::State &state) {
        for (auto _ : state) {
            std::memcpy(in->copyTo.data(), in->copyFrom.data(), in->size.bytes());
            benchmark::ClobberMemory();
        }
    })->Apply(timing);
    benchmark::RegisterBenchmark(key("memcpy", in->size, all.label).c_str(), [in](benchmark::State &state) {
        BandPlan plan = planBandsWith(in->size.height, 1e9, all.threads, 0);
        for (auto _ : state) {
            runBands(&plan, copyRows, in);
            benchmark::ClobberMemory();
        }
    })->Apply(timing);
    // What the host's REALBuildString does with PicturetoBinaryStringQRV's bytes: its
    // copy (on the host's threads) is part of that operation's figures.
    benchmark::RegisterBenchmark(key("host string", in->size, one.label).c_str(), [in](benchmark::State &state) {
        std::string_view bytes(reinterpret_cast<const char *>(in->copyFrom.data()), stringBytes(in->size));
        for (auto _ : state) {
            Ref string = host->newString(bytes, 0);
            benchmark::DoNotOptimize(string.get());
        }
    })->Apply(timing);
    // The host's fill of one new picture of this size, as it fills them (on its threads).
    benchmark::RegisterBenchmark(key("host fill", in->size, all.label).c_str(), [in](benchmark::State &state) {
        for (auto _ : state) {
            qrv::fillPixels(in->fillTarget.data(), in->size.width, in->size.height, qrv::kPictureFill);
            benchmark::ClobberMemory();
        }
    })->Apply(timing);
}

void registerOperation(const Operation &op, const Side &side, Inputs *in)
{
    const Side *s = &side;
    const Member *member = memberOf(op, side);
    makeFilter(op, side, *in);
    benchmark::RegisterBenchmark(key(op.name, in->size, side.label).c_str(), [&op, s, member, in](benchmark::State &state) {
        for (auto _ : state)
            callOnce(op, *s, *member, *in);
    })->Apply(timing);
    for (const Peer &peer : op.peers) {
        int threads = s == &one ? 1 : cv::getNumThreads();
        benchmark::RegisterBenchmark(key(peer.name, in->size, side.label).c_str(), [&peer, in, threads](benchmark::State &state) {
            int before = cv::getNumThreads();
            cv::setNumThreads(threads);
            cv::Mat out;
            for (auto _ : state) {
                peer.run(*in, out);
                benchmark::DoNotOptimize(out.data);
            }
            cv::setNumThreads(before);
        })->Apply(timing);
    }
}

// Ten calls of the operation in one script, made by the host's interpreter with the
// host's usual new pictures; the time is one run's, the table divides it by ten.
void registerThroughTheHost(const Operation &op, Inputs *in)
{
    std::string prelude = "n = 0\nr = New MemoryBlock(1)\nbl = New MemoryBlock(1)\ng = New MemoryBlock(1)\n";
    std::string script = prelude + "For i = 1 To 10\n" + std::string(op.statement) + "\nNext\n";
    // Two calls before each timed run, untimed: a program's first two calls of a size get
    // fresh pages from the system (the result of the first is still held as the second is
    // made); from then on the host takes the blocks of the results it released. Other
    // benchmarks run between these runs and leave the host other blocks.
    std::string warmUp = prelude + std::string(op.statement) + "\n" + std::string(op.statement) + "\n";
    benchmark::RegisterBenchmark(key(std::string("host ") + op.name, in->size, all.label).c_str(),
                                 [&op, in, script, warmUp](benchmark::State &state) {
        host->settings().fillNewPictures = true;
        std::ostringstream out;
        auto run = [&](const std::string &text) {
            qrv::ScriptSetup setup;
            auto variable = [&setup](const char *name, const Ref &object) {
                host->retain(object.get());  // the script's own reference
                setup.variables.emplace_back(name, Ref(object.get()));
            };
            variable("p", in->picture);
            variable("o", in->other);
            variable("t1", in->tables[0]);
            variable("t2", in->tables[1]);
            variable("t3", in->tables[2]);
            variable("s", in->binaryString);
            variable("m", in->exportBlock);
            if (op.setup)
                variable("f", in->filters[filterKey(op, all)]);
            std::istringstream lines(text);
            qrv::runScript(*host, lines, out, std::move(setup));
        };
        for (auto _ : state) {
            state.PauseTiming();
            run(warmUp);
            state.ResumeTiming();
            run(script);
        }
        host->settings().fillNewPictures = false;
    })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

// The system's load averages as /proc/loadavg gives them (1, 5 and 15 minutes).
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return in ? one + ", " + five + ", " + fifteen : "unknown";
}

int usableProcessors()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Loads a copy of the plug-in with QRV_THREADS as the side's threads (0: unset) and
// QRV_THREAD_IDLE as its idle time while it loads, which is when the plug-in reads them.
void loadSide(Side &side, const std::string &plugin)
{
    if (side.threads)
        setenv("QRV_THREADS", std::to_string(side.threads).c_str(), 1);
    else
        unsetenv("QRV_THREADS");
    if (side.idle)
        setenv("QRV_THREAD_IDLE", side.idle, 1);
    else
        unsetenv("QRV_THREAD_IDLE");
    side.plugin = &host->load(plugin);
    unsetenv("QRV_THREADS");
    unsetenv("QRV_THREAD_IDLE");
    if (!side.threads)  // the default the plug-in took, whatever the shell's QRV_THREADS
        side.threads = runnerThreads(nullptr, usableProcessors());
}

}

int main(int argc, char **argv)
{
    // A long-running host keeps freed memory for the next allocation; without this every
    // large block of the bench's own would be a fresh mapping and its timings page faults.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    std::string results, note;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--results=", 10) == 0)
            results = argv[i] + 10;
        else if (std::strncmp(argv[i], "--note=", 7) == 0)
            note = argv[i] + 7;
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());

    qrv::HostSettings settings;
    settings.fillNewPictures = false;
    Host theHost(settings);
    host = &theHost;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    std::string folder(self);
    std::string plugin = folder.substr(0, folder.rfind('/')) + "/../plugins/QRVPicture.so";
    if (getenv("QRV_THREADS"))
        std::cerr << "qrv_bench: QRV_THREADS is ignored; the bench runs at 1 thread and at the default, every "
                     "processor the process may use (restrict those with taskset)\n";
    for (Side *side : {&all, &one, &probe})
        loadSide(*side, plugin);

    bench::Run run;
    run.note = note;
    run.loadAtStart = loadAverage();
    run.threadsAll = all.threads;
    run.cvThreads = cv::getNumThreads();
    // The runner's own cost, before anything else runs (the bench's copy of the runner,
    // with the plug-in's settings).
    for (int32_t threads : defaultRunnerCostThreads())
        run.runnerCosts.push_back(measureRunnerCost(threads));

    static std::vector<Operation> ops = operations();
    for (const Size &size : kSizes)
        prepare(theHost, inputs[size], size);
    for (const Size &size : kSizes)
        registerReferences(&inputs[size]);
    for (const Operation &op : ops) {
        if (!memberOf(op, one)) {
            run.missing.push_back(op.name);
            continue;
        }
        Row row{&op, "", {}};
        for (const Size &size : kSizes) {
            Inputs *in = &inputs[size];
            for (const Peer &peer : op.peers)
                if (peer.samePixels && size == kSizes.front())
                    row.identical = samePixels(peer, *memberOf(op, one), *in);
            row.threads[size] = threadsOfOneCall(op, *in);
            registerOperation(op, one, in);
            registerOperation(op, all, in);
            if (size == kHostSize)
                registerThroughTheHost(op, in);
        }
        run.rows.push_back(row);
    }
    if (!theHost.violations().empty()) {
        for (auto &p : theHost.auditProblems())
            std::cerr << "qrv_bench: " << p << "\n";
        return 1;
    }

    benchmark::Initialize(&restCount, rest.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    run.medians = collector.medians;
    if (!results.empty())
        writeResults(results, run);
    return 0;
}

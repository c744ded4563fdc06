// What the parallel runner costs beyond the work, measured with empty jobs: shared by the
// bench and by qrv_runner_cost, which runs under Wine as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The runner's figures at one number of threads, in microseconds (the spin's cost in
// microseconds of processor time). An empty job's bands are done by whichever threads come
// first; in a meeting every thread takes one band, which waits for all the others.
struct RunnerCost {
    int32_t threads = 0;
    double following = 0, followingSlow = 0;  // a call that follows another: median, 90th percentile
    double meeting = 0, meetingSlow = 0;      // the same, every thread taking one band (-1: one did not)
    double asleep = 0;                        // a call after the workers have gone to sleep
    double gone = 0;                          // a call after the workers have left
    double spin = 0;                          // processor time in the second after a call, less the call;
                                              // negative: minus the bound, where it cannot be measured
};

RunnerCost measureRunnerCost(int32_t threads);

// 2, 4, 8 and every processor the process may use (the runner's default), each once.
std::vector<int32_t> defaultRunnerCostThreads();

// A Markdown table of the figures, with a line on how they were taken.
std::string runnerCostTable(const std::vector<RunnerCost> &costs);

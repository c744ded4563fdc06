// qrv_runner_cost: what the parallel runner costs beyond the work, measured with empty
// jobs (bands that do nothing), on Linux and, built for Windows, under Wine:
//
//   - a call that follows another, as calls in a program's loop do (workers spinning);
//   - a call after the workers have gone to sleep (each is woken through its semaphore);
//   - a call after the workers have left (each slot gets a new thread);
//   - what the workers' spin costs after one call: processor time of the whole process
//     in the second after it, less the call itself.
//
// Usage: qrv_runner_cost [THREADS...]   (default: 2, 4, 8 and every processor the process
// may use); prints a Markdown table. The bench (bench_main.cpp) prints the same figures.
#include "bench/runner_cost.h"

#include "platform/parallel.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<int32_t> threads;
    for (int i = 1; i < argc; ++i) {
        int value = std::atoi(argv[i]);
        if (value < 2 || value > RUNNER_MAX_THREADS) {
            std::fprintf(stderr, "qrv_runner_cost: threads are 2 to %d, not %s\n", RUNNER_MAX_THREADS, argv[i]);
            return 2;
        }
        threads.push_back(value);
    }
    if (threads.empty())
        threads = defaultRunnerCostThreads();
    std::vector<RunnerCost> costs;
    for (int32_t t : threads)
        costs.push_back(measureRunnerCost(t));
    std::printf("%s", runnerCostTable(costs).c_str());
    return 0;
}

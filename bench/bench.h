// The bench's parts: the picture sizes, the inputs of one size, the operations with their
// peers, and the table of results (see bench_main.cpp).
#pragma once

#include "bench/runner_cost.h"
#include "host/host.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

using qrv::Ref;
using qrv::Value;

struct Size {
    int width, height;
    std::string label() const;  // in benchmark names: "1024", "1920x1080"
    std::string title() const;  // in headings: "1024 × 1024"
    size_t pixels() const { return size_t(width) * size_t(height); }
    size_t bytes() const { return pixels() * 4; }
    bool operator<(const Size &o) const { return width != o.width ? width < o.width : height < o.height; }
    bool operator==(const Size &o) const { return width == o.width && height == o.height; }
};

// Every size of the run, in order; the sizes programs use (a window, a screen, a photo)
// and the largest, at which the table through the host is made.
extern const std::vector<Size> kSizes;
extern const Size kHostSize;

// The pictures and blocks one size of the run works on; the OpenCV matrices hold the very
// same pixels, top row first.
struct Inputs {
    Size size{0, 0};
    Ref picture, other;
    cv::Mat mat, otherMat;
    std::vector<unsigned char> copyFrom, copyTo;  // the memcpy reference
    Ref tables[3];                                // transform tables, red blue green
    cv::Mat lut;                                  // the same tables for cv::LUT
    Ref exportBlock;                              // large enough for any export
    Ref binaryString;                             // the picture as PicturetoBinaryStringQRV gives it
    std::vector<uint32_t> fillTarget;             // where the host's fill of a new picture is timed
    std::map<std::string, Ref> filters;           // a set-up filter instance per operation and side
};

void prepare(qrv::Host &host, Inputs &in, Size size);

// What bounds an operation: its arithmetic (the compute-bound members), the memory it
// moves (the memory-bound ones), or the host's own work (CloneQRV, the host's drawing).
enum class Bound { Compute, Memory, Host };

// The OpenCV operation a user would pick instead. `threads`: whether OpenCV 4.6 runs it on
// several threads (what its figures at 1 and at the default threads show is in the table).
struct Peer {
    const char *name;
    std::function<void(Inputs &, cv::Mat &)> run;
    bool samePixels = false;  // an exact permutation: the plug-in's result must equal the peer's
};

using Args = std::function<std::vector<Value>(Inputs &)>;
using Setup = std::function<void(qrv::Host &, void *instance, Inputs &)>;

struct Operation {
    const char *name;         // the row's label
    const char *owner;        // "Picture" for the picture class, a filter class, or null for a global method
    const char *declaration;
    Args args;                // null: CountColorsQRV's byref variables (see callOnce)
    Bound bound;
    std::vector<Peer> peers;
    Setup setup;              // filter classes: prepares an instance once per size
    // The call as a script statement, for the table through the host: the picture is p,
    // the second picture o, the tables t1 to t3, the binary string s, the export block m,
    // the filter f; n, r, bl and g are CountColorsQRV's byref variables.
    const char *statement;
};

std::vector<Operation> operations();

// The length of the binary picture string of a picture.
size_t stringBytes(Size size);

// ---- the results ------------------------------------------------------------------------

struct Row {
    const Operation *op;
    std::string identical;                   // "yes", "NO", ... for exact permutations
    std::map<Size, unsigned long> threads;   // by size: the threads one call on all threads uses
};

struct Run {
    std::string note;                        // a line for the header (--note), or empty
    std::string loadAtStart;                 // the system's load averages as the run began
    std::map<std::string, double> medians;   // benchmark name -> median real time in ms
    std::vector<Row> rows;
    std::vector<std::string> missing;        // operations this build does not register
    int threadsAll = 0;                      // the plug-in's default threads
    int cvThreads = 0;                       // OpenCV's default threads
    std::vector<RunnerCost> runnerCosts;     // the runner's figures at 2, 4, 8 and all threads
};

// Benchmark names: "what/size/side" (side "1" or "all").
std::string key(const std::string &what, const Size &size, const char *side);

void writeResults(const std::string &path, const Run &run);

}

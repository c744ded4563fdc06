// Every pixel kernel, one table: each row names a kernel and makes random cases for it
// (odd-sized pictures in memory with guard bytes and padded rows, parameters with their
// edge values). Every form this processor runs must give the plain form's bytes exactly,
// over the whole output and over the output cut into random bands run in random order,
// guard bytes, padding and the pixels the kernel must not write included.
//
// Case N of a kernel is seeded by N alone, so one case reruns by itself:
//   qrv_tests --gtest_filter='Kernels/KernelForms.*/shear_rows_17'
#include "picture/kernels/dispatch.h"
#include "picture/kernels/embedded_mask.h"
#include "picture/kernels/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Random = std::mt19937;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <typename T, size_t N>
const T &pick(const T (&values)[N], Random &random)
{
    return values[random() % N];
}

// Bytes biased toward 0 and 255, where saturation and rounding show, the rest random.
unsigned char randomByte(Random &random)
{
    uint32_t r = random() % 9;
    return r == 0 ? 0 : r == 1 ? 255 : (unsigned char)(random() >> 8);
}

Bytes randomBytes(size_t count, Random &random)
{
    Bytes bytes(count);
    for (auto &b : bytes)
        b = randomByte(random);
    return bytes;
}

// ---- pictures in memory ----------------------------------------------------------------

const size_t kGuard = 64;  // bytes before and after every picture

// Where a picture lies in its bytes: rows `stride` bytes apart (padded by 0 to 3 words),
// bottom row first as in a DIB, moved by 0 to 3 words against the allocation's alignment.
struct Geometry {
    int32_t width, height, stride;
    size_t bottom;  // where the bottom row starts
};

PixelView viewIn(Bytes &bytes, const Geometry &g)
{
    PixelView v = {bytes.data() + g.bottom + size_t(g.height - 1) * g.stride, g.stride, g.width, g.height};
    return v;
}

struct Picture {
    Geometry geometry;
    Bytes bytes;
    PixelView view() { return viewIn(bytes, geometry); }
};

Picture randomPicture(int32_t width, int32_t height, Random &random)
{
    Geometry g = {width, height, (width + int32_t(random() % 4)) * 4, kGuard + (random() % 4) * 4};
    Picture p{g, randomBytes(g.bottom + size_t(g.stride) * height + kGuard, random)};
    return p;
}

using Shared = std::shared_ptr<Picture>;

Shared sharedPicture(int32_t width, int32_t height, Random &random)
{
    return std::make_shared<Picture>(randomPicture(width, height, random));
}

// A side of a picture: mostly small and odd, now and then one past the kernels' steps.
int32_t randomSide(Random &random, int32_t largest = 40)
{
    static const int32_t kEdges[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65};
    return random() % 3 == 0 ? pick(kEdges, random) : 1 + int32_t(random() % uint32_t(largest));
}

// ---- the harness -----------------------------------------------------------------------

// One case of a kernel: the output's bytes before the kernel runs, how many rows (or
// columns) the output has, and how to run the forms of one level over one band of it.
struct TwinCase {
    Bytes output;
    int32_t count = 0;
    std::function<void(CpuLevel, Bytes &output, Band)> run;
    std::string parameters;
};

struct TwinKernel {
    const char *name;
    TwinCase (*make)(Random &random);
};

// The output cut into random bands, listed in random order.
std::vector<Band> randomBands(int32_t count, Random &random)
{
    std::vector<Band> bands;
    for (int32_t first = 0; first < count;) {
        int32_t size = 1 + int32_t(random() % uint32_t(count - first < 9 ? count - first : 9));
        bands.push_back({first, first + size});
        first += size;
    }
    std::shuffle(bands.begin(), bands.end(), random);
    return bands;
}

const CpuLevel kLevels[] = {CPU_LEVEL_PLAIN, CPU_LEVEL_SSE2, CPU_LEVEL_SSSE3, CPU_LEVEL_AVX2};

// A picture output: a random picture whose bytes the kernel writes into.
struct Output {
    Geometry geometry;
    Bytes initial;
};

Output randomOutput(int32_t width, int32_t height, Random &random)
{
    Picture p = randomPicture(width, height, random);
    return {p.geometry, p.bytes};
}

template <typename... Parts>
std::string describe(const Parts &...parts)
{
    std::ostringstream out;
    ((out << parts << ' '), ...);
    return out.str();
}

// ---- the kernels -----------------------------------------------------------------------

// Exact turns and mirrors, with sizes around the quarter turns' 16 x 256 blocks now and then.
TwinCase turnCase(Random &random)
{
    static const int32_t kLarge[][2] = {{16, 256}, {20, 260}, {255, 257}, {515, 263}, {64, 513}, {37, 254}, {300, 62}};
    int32_t w = randomSide(random), h = randomSide(random);
    if (random() % 5 == 0) {
        const int32_t *size = pick(kLarge, random);
        w = size[0], h = size[1];
    }
    Turn turn = Turn(random() % 5);
    bool quarter = turn == TURN_90 || turn == TURN_270;
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(quarter ? h : w, quarter ? w : h, random);
    TwinCase c{out.initial, out.geometry.height, nullptr, describe("turn", turn, w, "x", h)};
    c.run = [source, g = out.geometry, turn](CpuLevel level, Bytes &bytes, Band band) {
        TurnJob job = {source->view(), viewIn(bytes, g), turn};
        kernelsAt(level).turnRows(job, band);
    };
    return c;
}

// Shifts whose offsets move lines partly or wholly out of their targets, down to the ends
// of the 32-bit range, and weights at the ends of 0 ... 1.
double randomWeight(Random &random)
{
    static const double kSpecial[] = {0, 1, 0.5, 1 - DBL_EPSILON / 2, 1e-300, 1.0 / 3, 2.0 / 3, 0.25, 0.1};
    return random() % 2 ? pick(kSpecial, random) : std::uniform_real_distribution<double>(0, 1)(random);
}

int32_t randomOffset(Random &random, int32_t n, int32_t m)
{
    const int32_t special[] = {0, 1, -1, -n, -n - 1, -n + 1, m, m - 1, m - n, m - n + 1, INT32_MIN, INT32_MAX};
    return random() % 2 ? pick(special, random) : int32_t(random() % uint32_t(n + m + 8)) - n - 4;
}

uint32_t randomBackground(Random &random)
{
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b)
        word |= uint32_t(randomByte(random)) << (8 * b);
    return random() % 3 == 0 ? 0xFFFFFFFFu : word;
}

TwinCase shearRowsCase(Random &random)
{
    int32_t n = randomSide(random, 70), h = randomSide(random, 12);
    const int32_t sides[] = {1, 2, 5, n, n + 1, n + 3, 2 * n + 7};
    int32_t m = pick(sides, random);
    bool running = random() % 2;
    const double starts[] = {0, 1, -1, 0.5, double(m), double(-n), -1e10, 1e10, randomWeight(random) * (n + m)};
    const double steps[] = {0, 1e-300, 0.25, -0.7, 1.0 / 3, 1e10, -1e10, randomWeight(random), -randomWeight(random)};
    double start = pick(starts, random), step = pick(steps, random);
    uint32_t background = randomBackground(random);
    Shared source = sharedPicture(n, h, random);
    Output out = randomOutput(m, h, random);
    TwinCase c{out.initial, h, nullptr, describe("n", n, "m", m, "h", h, "running", running, "start", start, "step", step)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        ShearRowsJob job = {source->view(), viewIn(bytes, g), running, start, step, background};
        kernelsAt(level).shearRows(job, band);
    };
    return c;
}

TwinCase shearColumnsCase(Random &random)
{
    int32_t count = randomSide(random, 40), n = randomSide(random, 40);
    const int32_t sides[] = {1, 2, n, n + 1, 2 * n + 3};
    int32_t m = pick(sides, random);
    auto offsets = std::make_shared<std::vector<int32_t>>(count);
    auto weights = std::make_shared<std::vector<double>>(count);
    bool ramp = random() % 2;  // neighbouring columns of a pass move by about the same amount
    for (int32_t j = 0; j < count; ++j) {
        (*offsets)[j] = ramp ? m / 3 - j / 2 : randomOffset(random, n, m);
        (*weights)[j] = randomWeight(random);
    }
    uint32_t background = randomBackground(random);
    Shared source = sharedPicture(count, n, random);
    Output out = randomOutput(count, m, random);
    TwinCase c{out.initial, count, nullptr, describe(count, "columns, n", n, "m", m, "ramp", ramp)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        ShearColumnsJob job = {source->view(), viewIn(bytes, g), offsets->data(), weights->data(), background};
        kernelsAt(level).shearColumns(job, band);
    };
    return c;
}

// Halving (two-column blocks tiling rows of odd and even widths), other block sizes
// (areas that are powers of two and not), enlargements along one axis or both, blocks cut
// off at the edges, and blocks too large for 16-bit sums.
TwinCase averageBlocksCase(Random &random)
{
    static const int32_t kScales[][4] = {{8, 8, 4, 4}, {9, 7, 4, 3}, {33, 17, 11, 5}, {64, 32, 16, 8}, {5, 3, 2, 1},
                                         {7, 9, 13, 4}, {3, 5, 7, 11}, {1, 1, 5, 3}, {40, 40, 3, 3}, {300, 200, 17, 13},
                                         {255, 1, 127, 1}, {1, 255, 1, 2}, {101, 99, 100, 98}, {6, 6, 4, 4},
                                         {10, 6, 5, 3}, {2, 2, 1, 1}, {14, 3, 7, 3}, {12, 8, 6, 2}};
    int32_t w, h, W, H;
    if (random() % 4 == 0) {
        w = randomSide(random), h = randomSide(random), W = randomSide(random), H = randomSide(random);
    } else {
        const int32_t *s = pick(kScales, random);
        w = s[0], h = s[1], W = s[2], H = s[3];
    }
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(W, H, random);
    // The plan, when the blocks are small enough for one, is made once for every band.
    std::shared_ptr<BlockPlan> plan(new BlockPlan, [](BlockPlan *p) { freeBlockPlan(p), delete p; });
    ScaleJob sizes = {source->view(), viewIn(out.initial, out.geometry), nullptr};
    bool planned = makeBlockPlan(plan.get(), sizes);
    if (!planned)
        *plan = BlockPlan{};
    TwinCase c{out.initial, H, nullptr, describe(w, "x", h, "->", W, "x", H, "planned", planned)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        ScaleJob job = {source->view(), viewIn(bytes, g), planned ? plan.get() : nullptr};
        std::vector<uint16_t> sums(blockSumsCount(job), 0xA5A5);  // what they held before does not count
        kernelsAt(level).averageBlocks(job, band, sums.data());
    };
    return c;
}

// The maps of one interpolation, kept with the case that uses them.
struct Maps {
    std::vector<int32_t> columns, rows, pairColumns;
    std::vector<float> columnWeights, rowWeights;
    std::vector<double> pairWeights;
    Interpolation map;
};

// Enlargements by odd factors and by a little, as ScaleQRV builds their maps, on random
// pictures and on pictures of one byte value per channel (the sums land on whole numbers,
// where rounding would show); and maps of any taps and weights, whose outer weights are not
// zero, where the fast form must fall back on four taps.
TwinCase interpolateCase(Random &random)
{
    static const int32_t kScales[][4] = {{2, 1, 4, 2}, {3, 3, 7, 5}, {5, 7, 8, 11}, {17, 9, 26, 14}, {1, 1, 3, 3},
                                         {31, 29, 93, 30}, {64, 3, 96, 5}, {7, 13, 1000, 14}, {9, 6, 13, 8}};
    const int32_t *s = pick(kScales, random);
    int32_t w = s[0], h = s[1], W = s[2], H = s[3];
    int pattern = random() % 4;  // 0 random, 1 one value, 2 masked bytes, 3 any weights
    Shared source = sharedPicture(w, h, random);
    if (pattern == 1 || pattern == 2)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint32_t &p = pixelRow(source->view(), y)[x];
                p = pattern == 1 ? 0xFF7F0180u : p & 0x01FF00FFu;
            }
    auto maps = std::make_shared<Maps>();
    maps->columns.resize(size_t(W) * CUBIC_TAPS);
    maps->rows.resize(size_t(H) * CUBIC_TAPS);
    maps->columnWeights.resize(maps->columns.size());
    maps->rowWeights.resize(maps->rows.size());
    maps->pairColumns.resize(size_t(W) * 2);
    maps->pairWeights.resize(size_t(W) * 2);
    maps->map = {maps->columns.data(), maps->rows.data(), maps->columnWeights.data(), maps->rowWeights.data(),
                 maps->pairColumns.data(), maps->pairWeights.data()};
    if (pattern < 3) {
        buildCubicMap(W, w, maps->columns.data(), maps->columnWeights.data());
        buildCubicMap(H, h, maps->rows.data(), maps->rowWeights.data());
        EXPECT_TRUE(preparePairs(&maps->map, W));
    } else {
        std::uniform_real_distribution<float> weight(-0.5f, 1.5f);
        for (size_t i = 0; i < maps->columns.size(); ++i)
            maps->columns[i] = int32_t(random() % w), maps->columnWeights[i] = weight(random);
        for (size_t i = 0; i < maps->rows.size(); ++i)
            maps->rows[i] = int32_t(random() % h), maps->rowWeights[i] = weight(random);
        EXPECT_FALSE(preparePairs(&maps->map, W));
        maps->map.pairColumns = nullptr;
        maps->map.pairWeights = nullptr;
    }
    Output out = randomOutput(W, H, random);
    TwinCase c{out.initial, H, nullptr, describe(w, "x", h, "->", W, "x", H, "pattern", pattern)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        InterpolationJob job = {source->view(), viewIn(bytes, g), &maps->map};
        std::vector<float> line(size_t(w) * 4, 12345.0f);  // what the line held before does not count
        kernelsAt(level).interpolateRows(job, band, line.data());
    };
    return c;
}

// Random tables on a w x h picture, paired half the time or always.
TwinCase mapChannelsCaseOf(int32_t w, int32_t h, bool alwaysPaired, Random &random)
{
    auto tables = std::make_shared<std::vector<uint8_t>>(randomBytes(3 * 256, random));
    auto pairs = std::make_shared<PairTables>();
    makePairTables(pairs.get(), tables->data(), tables->data() + 256, tables->data() + 512);
    bool paired = random() % 2 || alwaysPaired;
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "paired", paired)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        const uint8_t *t = tables->data();
        ChannelMapJob job = {source->view(), viewIn(bytes, g), t, t + 256, t + 512, paired ? pairs.get() : nullptr};
        kernelsAt(level).mapChannels(job, band);
    };
    return c;
}

TwinCase mapChannelsCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return mapChannelsCaseOf(w, h, false, random);
}

// A region of a w x h picture: empty, whole, or any part of it.
Region randomRegion(int32_t w, int32_t h, Random &random)
{
    switch (random() % 4) {
    case 0: return {0, 0, w, h};
    case 1: return {w / 2, h / 2, w / 2, h / 2};
    default: {
        int32_t x0 = int32_t(random() % uint32_t(w + 1)), y0 = int32_t(random() % uint32_t(h + 1));
        return {x0, y0, x0 + int32_t(random() % uint32_t(w - x0 + 1)), y0 + int32_t(random() % uint32_t(h - y0 + 1))};
    }
    }
}

TwinCase invertCaseOf(int32_t w, int32_t h, Random &random)
{
    Region r = randomRegion(w, h, random);
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "region", r.x0, r.y0, r.x1, r.y1)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        InvertJob job = {source->view(), viewIn(bytes, g), r};
        kernelsAt(level).invertRows(job, band);
    };
    return c;
}

TwinCase invertCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return invertCaseOf(w, h, random);
}

TwinCase combineCaseOf(int32_t w, int32_t h, Random &random)
{
    Shared red = sharedPicture(w, h, random), green = sharedPicture(w, h, random), blue = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        CombineJob job = {red->view(), green->view(), blue->view(), viewIn(bytes, g)};
        kernelsAt(level).combineRows(job, band);
    };
    return c;
}

TwinCase combineCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return combineCaseOf(w, h, random);
}

// Fractions, negative weights (quotients truncated toward zero, then saturated), weights
// at the edges of 16 bits and past them, and sums past 32 bits.
TwinCase blendCaseOf(int32_t w, int32_t h, Random &random)
{
    static const int32_t kWeights[][2] = {{307, 716},      {1024, 1024}, {-512, 300},         {32767, -32768},
                                          {40000, 0},      {0, 0},       {INT32_MAX, 5},      {-8421504, 8421504},
                                          {INT32_MIN, -1}, {8421505, 1}, {-32769, 32768}};
    int32_t ws, wd;
    if (random() % 3 == 0) {
        ws = int32_t(random() % 4097) - 2048, wd = int32_t(random() % 4097) - 2048;
    } else {
        const int32_t *w = pick(kWeights, random);
        ws = w[0], wd = w[1];
    }
    Shared source = sharedPicture(w, h, random), dest = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "weights", ws, wd)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        BlendJob job = {source->view(), dest->view(), viewIn(bytes, g), ws, wd};
        kernelsAt(level).blendRows(job, band);
    };
    return c;
}

TwinCase blendCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return blendCaseOf(w, h, random);
}

TwinCase maskBlendCaseOf(int32_t w, int32_t h, Random &random)
{
    Shared source = sharedPicture(w, h, random), dest = sharedPicture(w, h, random), mask = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        MaskBlendJob job = {source->view(), dest->view(), mask->view(), viewIn(bytes, g)};
        kernelsAt(level).maskBlendRows(job, band);
    };
    return c;
}

TwinCase maskBlendCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return maskBlendCaseOf(w, h, random);
}

// Grey weights and tints as TintPictureQRV makes them (components / 255), including
// weights that add up past one, so that the products saturate.
TwinCase tintCaseOf(int32_t w, int32_t h, Random &random)
{
    static const uint32_t kBases[][2] = {{0x4D961D, 0xFFC080}, {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x123456},
                                         {0x010203, 0xFF0000}, {0x808080, 0xA07040}, {0xFEFEFE, 0x00FF01},
                                         {0x5555AB, 0xFFFFFF}, {0x0000FF, 0x000001}};
    uint32_t grey = random() & 0xFFFFFF, tint = random() & 0xFFFFFF;
    if (random() % 2) {
        const uint32_t *b = pick(kBases, random);
        grey = b[0], tint = b[1];
    }
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(std::hex, grey, tint, std::dec, w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        TintJob job = {source->view(), viewIn(bytes, g), {}, {}};
        for (int k = 0; k < 3; ++k) {
            job.grey[k] = ((grey >> (16 - 8 * k)) & 0xFF) / 255.0;
            job.tint[k] = ((tint >> (16 - 8 * k)) & 0xFF) / 255.0;
        }
        kernelsAt(level).tintRows(job, band);
    };
    return c;
}

TwinCase tintCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return tintCaseOf(w, h, random);
}

// The default weights, negative ones, weights at the edges of 16 bits and past them up to
// the 32-bit limit and beyond, and offsets that clamp either way, on both sides of the
// 16-bit path's bound.
TwinCase sepiaCaseOf(int32_t w, int32_t h, Random &random)
{
    static const int32_t kCases[][6] = {
        {306, 601, 116, 0, 0, 0},
        {306, 601, 116, 40, 20, -20},
        {-700, 1500, 300, -5, 300, 7},
        {32767, -32768, 32767, 1 << 23, -(1 << 23), 12},
        {40000, 1, -1, 0, 0, 0},
        {0, 0, 0, -1, 256, 128},
        {8421504, 0, 0, -8000000, 3, 0},
        {-3000000, 2000000, 1000000, 16384, -16384, 0},
        {65536, -65537, 32768, 16385, 0, -16385},
        {-1024, -1024, -1024, 255, 255, 255},
        {INT32_MAX, INT32_MIN, 7, INT32_MAX, INT32_MIN, 0},
        {8421505, 0, 0, 0, -1, 1},
        {306, 601, 116, INT32_MAX, INT32_MIN, -(1 << 23) - 1},
    };
    int32_t p[6];
    if (random() % 3 == 0) {
        for (int k = 0; k < 3; ++k)
            p[k] = int32_t(random() % 4001) - 1000, p[k + 3] = int32_t(random() % 601) - 300;
    } else {
        const int32_t *chosen = pick(kCases, random);
        std::copy(chosen, chosen + 6, p);
    }
    Region r = randomRegion(w, h, random);
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe("weights", p[0], p[1], p[2], "offsets", p[3], p[4], p[5], w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        SepiaJob job = {source->view(), viewIn(bytes, g), r, {p[0], p[1], p[2]}, {p[3], p[4], p[5]}};
        kernelsAt(level).sepiaRows(job, band);
    };
    return c;
}

TwinCase sepiaCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    return sepiaCaseOf(w, h, random);
}

// Kernels whose entries all fit in 16 bits, or with edge entries mixed in, and every kind
// of scale and displacement.
TwinCase kernelFilterCase(Random &random)
{
    static const double kScales[] = {1.0, 1.0 / 256, 0.04, -0.5, 0.0, -0.0, 3.7, 1e-300, 1e300, kNaN, kInf, -kInf};
    static const int32_t kDisplacements[] = {0, 17, -300, 300, (1 << 30) + 5, -(1 << 30) - 5, INT32_MAX, INT32_MIN};
    static const int32_t kEdges[] = {0, 254, 255, 256, -32768, -32769, INT32_MIN, INT32_MAX, 1000, -1000};
    bool edges = random() % 3 == 0;
    auto kernel = std::make_shared<std::vector<int32_t>>(25);
    for (auto &e : *kernel) {
        uint32_t r = random() % 12;
        e = !edges ? int32_t(random() % 401) - 200 : r < 2 ? pick(kEdges, random) : r < 4 ? 0 : int32_t(random() % 61) - 30;
    }
    double scale = pick(kScales, random);
    int32_t displacement = random() % 2 ? pick(kDisplacements, random) : int32_t(random() % 2001) - 1000;
    uint32_t channels = random() % 4 == 0 ? 7 : random() % 8;
    int32_t w = 4 + randomSide(random), h = 4 + randomSide(random);
    Region whole = {2, 2, w - 2, h - 2}, r = randomRegion(w - 4, h - 4, random);
    r = random() % 2 ? whole : Region{r.x0 + 2, r.y0 + 2, r.x1 + 2, r.y1 + 2};
    Shared source = sharedPicture(w, h, random);
    auto rule = std::make_shared<KernelRule>();
    makeKernelRule(*rule, kernel->data(), source->view().stride, displacement, scale, channels & 1, channels & 2,
                   channels & 4);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "scale", scale, "displacement", displacement, "edges", edges)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        KernelFilterJob job = {source->view(), viewIn(bytes, g), r, rule.get()};
        kernelsAt(level).kernelFilterRows(job, band);
    };
    return c;
}

TwinCase colourMatrixCase(Random &random)
{
    static const double kEntries[] = {0.0, 1.0, -1.0, 0.393, 255.0, -255.0, 1e300, kNaN, kInf, 0.5};
    double m[25];
    for (double &e : m)
        e = random() % 3 ? std::uniform_real_distribution<double>(-2, 2)(random) : pick(kEntries, random);
    auto plan = std::make_shared<ColourMatrixPlan>();
    makeColourMatrixPlan(plan.get(), m);
    int32_t w = randomSide(random), h = randomSide(random);
    Region r = randomRegion(w, h, random);
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel, Bytes &bytes, Band band) {
        ColourMatrixJob job = {source->view(), viewIn(bytes, g), r, plan.get()};
        colourMatrixRowsPlain(job, band);  // one form
    };
    return c;
}

// Coefficients of the exact kind (whole numbers over a power of two, at most 128 in all at
// that scale, or just past it), or any doubles, edge values among them.
std::vector<double> randomCoefficients(int32_t n, int kind, Random &random)
{
    std::vector<double> c(CONVOLUTION_TAPS, 0.0);
    if (kind == 0 || kind == 1) {
        // Past 128: one numerator odd (1), so that no smaller power of two makes them whole.
        int shift = random() % 16;
        int32_t budget = kind == 0 ? 128 : 128 + random() % 3;
        int32_t k0 = 0;
        if (kind == 1)
            c[k0++] = std::ldexp(random() % 2 ? -1.0 : 1.0, -shift);
        for (int32_t k = k0; k < n && budget > 0; ++k) {
            int32_t m = k == n - 1 ? budget : (int32_t)(random() % (budget + 1));
            budget -= m;
            c[k] = std::ldexp(random() % 3 == 0 ? -m : m, -shift);
        }
    } else {
        static const double kEdges[] = {kNaN, kInf, -kInf, 1e300, -1e300, 1e-310, -0.0, 1.0 / 3, 255.5, -1.0};
        for (int32_t k = 0; k < n; ++k)
            c[k] = random() % 5 == 0 ? pick(kEdges, random) : std::uniform_real_distribution<double>(-1.0, 1.5)(random);
    }
    return c;
}

// Both passes over pictures of odd sizes: the target's unwritten rows and fourth bytes
// (random here) must stay too, and the ring the kernel is handed holds garbage.
TwinCase convolutionCase(Random &random)
{
    int32_t n = 2 + int32_t(random() % (CONVOLUTION_TAPS - 1));
    int32_t w = randomSide(random, 60), h = randomSide(random, 60);
    if (random() % 2)
        w += 2 * n, h += 2 * n;  // rows and columns to compute for most taps
    uint32_t channels = random() % 8;
    const bool channel[3] = {(channels & 1) != 0, (channels & 2) != 0, (channels & 4) != 0};
    int kinds[2] = {int(random() % 3), int(random() % 3)};
    std::vector<double> hor = randomCoefficients(n, kinds[0], random), ver = randomCoefficients(n, kinds[1], random);
    auto rules = std::make_shared<std::vector<ConvolutionRule>>(2);
    makeConvolutionRule((*rules)[0], hor.data(), n, channel);
    makeConvolutionRule((*rules)[1], ver.data(), n, channel);
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, n, "taps, kinds", kinds[0], kinds[1], "channels", channels)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        ConvolutionJob job = {source->view(), viewIn(bytes, g), &(*rules)[0], &(*rules)[1]};
        Bytes ring(size_t(n) * w * 4, 0xA5);
        kernelsAt(level).convolveRows(job, band, ring.data());
    };
    return c;
}

// Tables with values out of range, infinities and NaN; the pictures' first rows hold every
// value of each channel, so that every tetrahedron, every remainder and the last grid
// point are met.
TwinCase lutCase(Random &random)
{
    auto table = std::make_shared<std::vector<double>>(LUT_ENTRIES);
    for (auto &v : *table) {
        switch (random() % 16) {
        case 0: v = NAN; break;
        case 1: v = INFINITY; break;
        case 2: v = -INFINITY; break;
        case 3: v = -3.5; break;
        case 4: v = 300.25; break;
        default: v = double(random() % 25600) / 100.0;
        }
    }
    auto grid = std::make_shared<LutGrid>();
    prepareLutGrid(grid.get(), table->data());
    int32_t w = randomSide(random, 70), h = 3 + randomSide(random, 10);
    Shared source = sharedPicture(w, h, random);
    for (int32_t i = 0; i < 3 * 256; ++i) {
        int32_t c = i / 256;
        uint32_t &p = pixelRow(source->view(), (i / w) % h)[i % w];
        p = (p & ~(0xFFu << 8 * c)) | uint32_t(i % 256) << 8 * c;
    }
    Region r = random() % 2 ? Region{0, 0, w, h} : randomRegion(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        (void)table;  // the grid reads it
        LutJob job = {source->view(), viewIn(bytes, g), r, grid.get()};
        kernelsAt(level).lutRows(job, band);
    };
    return c;
}

// Every layout, every alpha kind and channel step (backwards too), written at an odd
// address into a block of random bytes, so that the bytes a layout must leave alone are
// checked too.
TwinCase exportCase(Random &random)
{
    int32_t w = randomSide(random, 70), h = randomSide(random, 8);
    ExportJob e = {};
    e.layout = ExportLayout(random() % 4);
    static const int32_t kAlphas[] = {-1, 0, 0x7F, 255};
    e.alpha = pick(kAlphas, random);
    e.step = e.layout == EXPORT_RGB ? 3 : e.layout == EXPORT_CHANNEL ? int32_t(random() % 9) - 4 : 4;
    e.shift = int(random() % 3) * 8;
    Shared source = sharedPicture(w, h, random);
    // Pixel i of the picture (rows one after the other) lands i x step bytes from the start.
    size_t reach = size_t(w) * h * size_t(std::abs(e.step)) + 4, start = 3 + (e.step < 0 ? reach : 0);
    Bytes initial = randomBytes(start + reach + 16, random);
    TwinCase c{initial, h, nullptr, describe(w, "x", h, "layout", e.layout, "step", e.step, "shift", e.shift, "alpha", e.alpha)};
    c.run = [=](CpuLevel level, Bytes &bytes, Band band) {
        ExportJob job = e;
        job.source = source->view();
        job.to = bytes.data() + start;
        job.rowStep = ptrdiff_t(w) * e.step;
        kernelsAt(level).exportRows(job, band);
    };
    return c;
}

TwinCase importCase(Random &random)
{
    int32_t w = randomSide(random, 70), h = randomSide(random, 8);
    size_t rowStep = 3 * size_t(w) + (random() % 2) * 5;
    auto from = std::make_shared<Bytes>(randomBytes(rowStep * h + 1, random));
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "row step", rowStep)};
    c.run = [=, g = out.geometry](CpuLevel level, Bytes &bytes, Band band) {
        ImportJob job = {from->data() + 1, rowStep, viewIn(bytes, g)};
        kernelsAt(level).importRows(job, band);
    };
    return c;
}

TwinCase maskToGreyCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random);
    bool swap = random() % 2;
    Shared source = sharedPicture(w, h, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "swap", swap)};
    c.run = [=, g = out.geometry](CpuLevel, Bytes &bytes, Band band) {
        MaskToGreyJob job = {source->view(), viewIn(bytes, g), swap};
        maskToGreyPlain(job, band);  // one form
    };
    return c;
}

// The picture written is the output; the mask may be smaller or larger.
TwinCase storeMaskCase(Random &random)
{
    int32_t w = randomSide(random), h = randomSide(random), mw = randomSide(random), mh = randomSide(random);
    bool swap = random() % 2;
    Shared mask = sharedPicture(mw, mh, random);
    Output out = randomOutput(w, h, random);
    TwinCase c{out.initial, h, nullptr, describe(w, "x", h, "mask", mw, "x", mh, "swap", swap)};
    c.run = [=, g = out.geometry](CpuLevel, Bytes &bytes, Band band) {
        StoreMaskJob job = {viewIn(bytes, g), mask->view(), std::min(w, mw), std::min(h, mh), swap};
        storeMaskPlain(job, band);  // one form
    };
    return c;
}

const TwinKernel kKernels[] = {
    {"turn", turnCase},
    {"shear_rows", shearRowsCase},
    {"shear_columns", shearColumnsCase},
    {"average_blocks", averageBlocksCase},
    {"interpolate", interpolateCase},
    {"map_channels", mapChannelsCase},
    {"invert", invertCase},
    {"combine", combineCase},
    {"blend", blendCase},
    {"mask_blend", maskBlendCase},
    {"tint", tintCase},
    {"sepia", sepiaCase},
    {"kernel_filter", kernelFilterCase},
    {"colour_matrix", colourMatrixCase},
    {"convolution", convolutionCase},
    {"lut3d", lutCase},
    {"export", exportCase},
    {"import", importCase},
    {"mask_to_grey", maskToGreyCase},
    {"store_mask", storeMaskCase},
};

const int kCasesPerKernel = 24;

struct TwinParameter {
    const TwinKernel *kernel;
    int number;
};

class KernelForms : public ::testing::TestWithParam<TwinParameter> {};

// Every form this processor runs gives the plain form's bytes for the case, over the whole
// output and in random bands.
void expectPlainBytes(const TwinCase &c, Random &random)
{
    SCOPED_TRACE(c.parameters);
    Bytes plain = c.output;
    c.run(CPU_LEVEL_PLAIN, plain, wholeBand(c.count));
    for (CpuLevel level : kLevels) {
        if (!cpuRuns(level))
            continue;
        SCOPED_TRACE(cpuLevelName(level));
        Bytes whole = c.output, banded = c.output;
        c.run(level, whole, wholeBand(c.count));
        ASSERT_TRUE(whole == plain) << "whole output";
        for (Band band : randomBands(c.count, random))
            c.run(level, banded, band);
        ASSERT_TRUE(banded == plain) << "in bands";
    }
}

TEST_P(KernelForms, GiveThePlainBytesInAnyBands)
{
    Random random(GetParam().number);
    expectPlainBytes(GetParam().kernel->make(random), random);
}

// Targets larger than the caches, which the fast forms write past them.

// Quarter turns: past the caches when the target's rows lie a multiple of 64 bytes apart
// (1104 words wide), through them when not (1105).
TEST(KernelFormsOfLargePictures, QuarterTurnsGiveThePlainBytes)
{
    Random random(1);
    for (int32_t width : {1104, 1105})
        for (Turn turn : {TURN_90, TURN_270}) {
            const int32_t height = 2050;  // of the target: 9 MB
            Shared source = sharedPicture(height, width, random);
            Geometry g = {width, height, width * 4, kGuard};
            TwinCase c{randomBytes(g.bottom + size_t(g.stride) * height + kGuard, random), height, nullptr,
                       describe("turn", turn, height, "x", width)};
            c.run = [source, g, turn](CpuLevel level, Bytes &bytes, Band band) {
                TurnJob job = {source->view(), viewIn(bytes, g), turn};
                kernelsAt(level).turnRows(job, band);
            };
            expectPlainBytes(c, random);
        }
}

TEST(KernelFormsOfLargePictures, PairedChannelMapsGiveThePlainBytes)
{
    Random random(2);
    expectPlainBytes(mapChannelsCaseOf(1103, 2050, true, random), random);
}

// The loops that make a large target's rows in pieces and stream them past the caches:
// rows that start on a 16-byte boundary and rows that do not (odd widths), and pieces cut
// anywhere in a row (regions of invert and sepia).
TEST(KernelFormsOfLargePictures, StreamedRowsGiveThePlainBytes)
{
    struct Streamed {
        const char *name;
        TwinCase (*make)(int32_t w, int32_t h, Random &random);
    };
    const Streamed kernels[] = {{"invert", invertCaseOf}, {"combine", combineCaseOf}, {"blend", blendCaseOf},
                                {"mask_blend", maskBlendCaseOf}, {"tint", tintCaseOf}, {"sepia", sepiaCaseOf}};
    for (const Streamed &k : kernels)
        for (int32_t width : {1104, 1103}) {
            SCOPED_TRACE(::testing::Message() << k.name << " " << width << " wide");
            Random random(width);
            expectPlainBytes(k.make(width, 2050, random), random);  // targets of 9 MB
        }
}

std::vector<TwinParameter> allCases()
{
    std::vector<TwinParameter> cases;
    for (const TwinKernel &k : kKernels)
        for (int n = 0; n < kCasesPerKernel; ++n)
            cases.push_back({&k, n});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelForms, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<TwinParameter> &info) {
                             return std::string(info.param.kernel->name) + "_" + std::to_string(info.param.number);
                         });

// ---- partial results -------------------------------------------------------------------

// The statistics' partial results of consecutive bands, merged in band order, are those of
// one scan; pictures biased toward 0 and 255 so that extremes repeat and the first holder
// must win.
TEST(KernelStatistics, BandsMergedInOrderGiveOneScan)
{
    for (unsigned seed = 0; seed < 40; ++seed) {
        Random random(seed);
        Picture p = randomPicture(randomSide(random), randomSide(random), random);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << p.geometry.width << "x" << p.geometry.height);
        PixelView view = p.view();
        uint32_t colour = pixelRow(view, int32_t(random() % uint32_t(view.height)))[0] & 0xFFFFFF;
        Histograms whole, merged;
        clearHistograms(&whole);
        clearHistograms(&merged);
        countChannelsPlain(view, wholeBand(view.height), &whole);
        Extremes all, joined;
        startExtremes(&all);
        startExtremes(&joined);
        findExtremesPlain(view, wholeBand(view.height), &all);
        std::vector<Band> bands;
        for (int32_t first = 0; first < view.height;) {
            int32_t end = first + 1 + int32_t(random() % 4);
            bands.push_back({first, std::min(end, view.height)});
            first = bands.back().end;
        }
        int32_t count = 0;
        for (Band band : bands) {
            count += countColorPlain(view, band, colour);
            Histograms part;
            clearHistograms(&part);
            countChannelsPlain(view, band, &part);
            addHistograms(&merged, &part);
            Extremes later;
            startExtremes(&later);
            findExtremesPlain(view, band, &later);
            mergeExtremes(&joined, &later);
        }
        EXPECT_EQ(count, countColorPlain(view, wholeBand(view.height), colour));
        EXPECT_EQ(std::memcmp(&merged, &whole, sizeof whole), 0);
        EXPECT_EQ(std::memcmp(&joined, &all, sizeof all), 0);
    }
}

// Bands of many pixels are counted in several sets of histograms at once; the counts stay
// exact, for rows with and without pixels after their last group of four.
TEST(KernelStatistics, ChannelCountsOfLargeBandsAreExact)
{
    Random random(3);
    for (int32_t width : {67, 68}) {
        Picture p = randomPicture(width, 70, random);
        PixelView view = p.view();
        Histograms counted, expected;
        clearHistograms(&counted);
        clearHistograms(&expected);
        countChannelsPlain(view, wholeBand(view.height), &counted);
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) {
                const unsigned char *pixel = pixelRowBytes(view, y) + 4 * x;
                ++expected.blue[pixel[0]], ++expected.green[pixel[1]], ++expected.red[pixel[2]];
            }
        EXPECT_EQ(std::memcmp(&counted, &expected, sizeof expected), 0) << width << " pixels a row";
    }
}

}  // namespace

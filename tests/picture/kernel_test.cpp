// The kernel filter (PictureMatrixQRV) and the colour-matrix filter (PictureMatrix3DQRV),
// driven through the host as a program would: properties, Matrix, Run and RunRGB, and the
// destination picture read back.
#include "tests/picture/filter_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

using namespace qrv;
using namespace qrv::test;

namespace {

const char *const kKernelEntry = "Matrix(x as integer, y as integer) as integer";
const char *const kColourEntry = "Matrix(x as integer, y as integer) as double";
const char *const kRunRGB = "RunRGB(red as boolean, green as boolean, blue as boolean) as boolean";

struct Entry {
    int32_t x, y;
    double value;
};

class KernelFilter : public FilterFixture {
protected:
    void setKernel(const Ref &f, const std::vector<Entry> &entries)
    {
        for (const Entry &e : entries)
            host.callSetter(f.get(), kKernelEntry, {Value::integer(e.x), Value::integer(e.y)},
                            Value::integer(static_cast<int32_t>(e.value)));
    }
    void setColourMatrix(const Ref &f, const std::vector<Entry> &entries)
    {
        for (const Entry &e : entries)
            host.callSetter(f.get(), kColourEntry, {Value::integer(e.x), Value::integer(e.y)}, Value::real64(e.value));
    }
    Ref identityKernel(const Ref &source)
    {
        Ref f = filter("PictureMatrixQRV", source);
        setKernel(f, {{2, 2, 1}});
        return f;
    }
    Ref identityColourMatrix(const Ref &source)
    {
        Ref f = filter("PictureMatrix3DQRV", source);
        setColourMatrix(f, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}});
        return f;
    }
};

// Every pixel of `out` is the source colour with fourth byte 0 inside the rectangle
// [x0, x1) x [y0, y1), and the untouched content of a new picture outside it.
void expectCopiedInside(const std::vector<uint32_t> &out, int32_t w, int32_t h, int32_t x0, int32_t x1, int32_t y0,
                        int32_t y1)
{
    expectPixels(out, w, h, [&](int32_t x, int32_t y) {
        bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        return inside ? fixtureWord(x, y) & 0x00FFFFFF : kPictureFill;
    });
}

TEST_F(KernelFilter, FieldsLieWhereTheHostReadsThem)
{
    Ref f = host.newInstance("PictureMatrixQRV");
    EXPECT_EQ(host.findRecord("PictureMatrixQRV")->dataSize, 144u);
    EXPECT_EQ(host.getProperty(f.get(), "ScaleFactor").real(), 1.0);
    setInt(f, "MinX", 1);
    setInt(f, "MinY", 2);
    setInt(f, "MaxX", 3);
    setInt(f, "MaxY", 4);
    setInt(f, "Displacement", 5);
    setReal(f, "ScaleFactor", 2.5);
    setKernel(f, {{3, 1, -7}});
    const unsigned char *d = data(f);
    EXPECT_EQ(intAt(d, 8), 1);
    EXPECT_EQ(intAt(d, 12), 2);
    EXPECT_EQ(intAt(d, 16), 3);
    EXPECT_EQ(intAt(d, 20), 4);
    EXPECT_EQ(intAt(d, 24), 5);
    EXPECT_EQ(doubleAt(d, 32), 2.5);
    EXPECT_EQ(intAt(d, 40 + 4 * (1 * 5 + 3)), -7);  // entry (x, y) is element y * 5 + x
    EXPECT_EQ(host.getProperty(f.get(), "ScaleFactor").real(), 2.5);
    EXPECT_EQ(host.callMethod(f.get(), kKernelEntry, {Value::integer(3), Value::integer(1)}).integer(), -7);

    Ref m = host.newInstance("PictureMatrix3DQRV");
    EXPECT_EQ(host.findRecord("PictureMatrix3DQRV")->dataSize, 224u);
    setInt(m, "MinY", 9);
    setInt(m, "MaxX", 11);
    setColourMatrix(m, {{4, 3, 0.25}});
    EXPECT_EQ(intAt(data(m), 12), 9);
    EXPECT_EQ(intAt(data(m), 16), 11);
    EXPECT_EQ(doubleAt(data(m), 24 + 8 * (3 * 5 + 4)), 0.25);
    EXPECT_EQ(host.callMethod(m.get(), kColourEntry, {Value::integer(4), Value::integer(3)}).real(), 0.25);
    f.reset();
    m.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(KernelFilter, OutOfRangeMatrixIndexesReadZeroAndChangeNothing)
{
    Ref f = host.newInstance("PictureMatrixQRV");
    Ref m = host.newInstance("PictureMatrix3DQRV");
    for (int32_t i = 0; i < 25; ++i) {
        setKernel(f, {{i % 5, i / 5, static_cast<double>(i + 1)}});
        setColourMatrix(m, {{i % 5, i / 5, i + 0.5}});
    }
    std::vector<unsigned char> kernelBefore(data(f), data(f) + 144), matrixBefore(data(m), data(m) + 224);
    const std::pair<int32_t, int32_t> outside[] = {{5, 0}, {-1, 2}, {0, 5}, {2, -1}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (auto [x, y] : outside) {
        EXPECT_EQ(host.callMethod(f.get(), kKernelEntry, {Value::integer(x), Value::integer(y)}).integer(), 0);
        EXPECT_EQ(host.callMethod(m.get(), kColourEntry, {Value::integer(x), Value::integer(y)}).real(), 0.0);
        setKernel(f, {{x, y, 99}});
        setColourMatrix(m, {{x, y, 99.0}});
    }
    EXPECT_EQ(std::vector<unsigned char>(data(f), data(f) + 144), kernelBefore);
    EXPECT_EQ(std::vector<unsigned char>(data(m), data(m) + 224), matrixBefore);
    f.reset();
    m.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(KernelFilter, IdentityKernelCopiesTheInteriorAndLeavesTheBorder)
{
    Ref source = fixture(9, 7);
    Ref f = identityKernel(source);
    EXPECT_TRUE(run(f));
    expectCopiedInside(result(f), 9, 7, 2, 7, 2, 5);
    // The same through the copy that a 24-bit source is read from.
    Ref deep = picture(9, 7, fixtureWord, 24);
    host.setProperty(f.get(), "SourcePicture", Value::object(deep));
    EXPECT_TRUE(run(f));
    expectCopiedInside(result(f), 9, 7, 2, 7, 2, 5);
    f.reset();
    source.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Entry (0, 0) weights the pixel two columns left and two rows up, (4, 1) the one two
// columns right and one row up: the kernel is neither flipped nor transposed.
TEST_F(KernelFilter, EachEntryWeightsItsOwnNeighbour)
{
    Ref source = fixture(8, 7);
    const std::tuple<int32_t, int32_t> entries[] = {{0, 0}, {4, 1}, {1, 4}, {3, 2}};
    for (auto [i, j] : entries) {
        Ref f = filter("PictureMatrixQRV", source);
        setKernel(f, {{i, j, 1}});
        ASSERT_TRUE(run(f));
        std::vector<uint32_t> out = result(f);
        for (int32_t y = 2; y < 5; ++y)
            for (int32_t x = 2; x < 6; ++x)
                EXPECT_EQ(out[y * 8 + x], fixtureWord(x + i - 2, y + j - 2) & 0x00FFFFFF)
                    << "entry (" << i << ", " << j << ") at (" << x << ", " << y << ")";
    }
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// One computed pixel, (2, 2) of a 5 x 5 picture whose other pixels all hold `around`.
struct SumCase {
    const char *name;
    std::vector<Entry> kernel;
    int32_t displacement;
    double scale;
    uint32_t around, centre, expected;
};

class KernelSums : public KernelFilter, public ::testing::WithParamInterface<SumCase> {};

TEST_P(KernelSums, GiveTheClampedScaledByte)
{
    const SumCase &c = GetParam();
    Ref source = picture(5, 5, [&](int32_t x, int32_t y) { return x == 2 && y == 2 ? c.centre : c.around; });
    Ref f = filter("PictureMatrixQRV", source);
    setKernel(f, c.kernel);
    setInt(f, "Displacement", c.displacement);
    setReal(f, "ScaleFactor", c.scale);
    ASSERT_TRUE(run(f));
    std::vector<uint32_t> out = result(f);
    EXPECT_EQ(out[2 * 5 + 2], c.expected) << std::hex << out[2 * 5 + 2];
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

std::vector<Entry> allOnes()
{
    std::vector<Entry> k;
    for (int32_t i = 0; i < 25; ++i)
        k.push_back({i % 5, i / 5, 1});
    return k;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, KernelSums,
    ::testing::Values(
        // Box blur: red sums to 1000, blue to 100, green to 0.
        SumCase{"BoxBlur", allOnes(), 0, 0.04, rgb(40, 0, 4), rgb(40, 0, 4), rgb(40, 0, 4)},
        // 1012 * 0.04 = 40.48 truncates to 40; 10 * 0.04 to 0; 250 * 0.04 gives 10.
        SumCase{"BoxBlurTruncates", allOnes(), 0, 0.04, rgb(40, 0, 10), rgb(52, 10, 10), rgb(40, 0, 10)},
        SumCase{"DisplacementBelowZero", {{2, 2, 1}}, -300, 1.0, rgb(255, 200, 1), rgb(255, 200, 1), 0},
        SumCase{"DisplacementAbove255", {{2, 2, 1}}, 300, 1.0, rgb(0, 7, 255), rgb(0, 7, 255), rgb(255, 255, 255)},
        // Entries of 255 and more are left out of the sum.
        SumCase{"Entry255Skipped", {{2, 2, 255}}, 7, 1.0, rgb(200, 100, 50), rgb(200, 100, 50), rgb(7, 7, 7)},
        SumCase{"Entry1000Skipped", {{2, 2, 1000}, {1, 2, 1}}, 0, 1.0, rgb(9, 8, 7), rgb(200, 100, 50), rgb(9, 8, 7)},
        SumCase{"Entry254Counts", {{2, 2, 254}}, 0, 1.0, 0, rgb(0, 1, 2), rgb(0, 254, 255)},
        SumCase{"NegativeEntries", {{2, 2, 2}, {1, 2, -1}}, 0, 1.0, rgb(100, 200, 10), rgb(150, 100, 5), rgb(200, 0, 0)},
        // The scale applies to the displaced sum, before clamping: (50 - 150) * -1 = 100.
        SumCase{"ScaleAfterDisplacement", {{2, 2, 1}}, -150, -1.0, 0, rgb(50, 250, 150), rgb(100, 0, 0)},
        SumCase{"ScaleTruncatesTowardZero", {{2, 2, 1}}, 0, 0.5, 0, rgb(201, 3, 255), rgb(100, 1, 127)},
        // A sum near the end of the 32-bit range that still fits.
        SumCase{"SumNearTheLimit", {{2, 2, -8421504}}, INT32_MAX, 1.0, 0, rgb(255, 0, 0), rgb(127, 255, 255)},
        // -8421504 * 255 * 2 leaves the 32-bit range; wrapped it would read 256 and give 255.
        SumCase{"SumBeyondTheLimit", {{1, 2, -8421504}, {3, 2, -8421504}}, 0, 1.0, rgb(255, 255, 255), 0, 0},
        SumCase{"SumBeyondTheLimitScaled", {{1, 2, -8421504}, {3, 2, -8421504}}, 0, 0.5, rgb(255, 255, 255), 0, 0},
        // Scales that are not numbers give 0; infinity times a positive sum gives 255.
        SumCase{"NaNScale", {{2, 2, 1}}, 0, kNaN, 0, rgb(100, 100, 100), 0},
        SumCase{"InfiniteScale", {{2, 2, 1}}, 0, kInf, 0, rgb(100, 0, 100), rgb(255, 0, 255)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KernelFilter, RunRGBFiltersTheChosenChannelsAndZeroesTheOthers)
{
    Ref source = fixture(7, 6);
    const std::tuple<bool, bool, bool> choices[] = {{true, false, false}, {false, true, false}, {false, false, true},
                                                    {true, false, true},  {true, true, true}};
    for (auto [r, g, b] : choices) {
        Ref f = identityKernel(source);
        ASSERT_TRUE(run(f, kRunRGB, {Value::boolean(r), Value::boolean(g), Value::boolean(b)}));
        std::vector<uint32_t> out = result(f);
        uint32_t mask = (r ? 0xFF0000u : 0) | (g ? 0xFF00u : 0) | (b ? 0xFFu : 0);
        for (int32_t y = 2; y < 4; ++y)
            for (int32_t x = 2; x < 5; ++x)
                EXPECT_EQ(out[y * 7 + x], fixtureWord(x, y) & mask) << r << g << b << " at " << x << ", " << y;
        EXPECT_EQ(out[0], kPictureFill);
    }
    // RunRGB(true, true, true) is Run.
    Ref a = filter("PictureMatrixQRV", source), b = filter("PictureMatrixQRV", source);
    setKernel(a, {{1, 2, 3}, {2, 2, -1}, {3, 3, 2}});
    setKernel(b, {{1, 2, 3}, {2, 2, -1}, {3, 3, 2}});
    ASSERT_TRUE(run(a));
    ASSERT_TRUE(run(b, kRunRGB, {Value::boolean(true), Value::boolean(true), Value::boolean(true)}));
    EXPECT_EQ(result(a), result(b));
    a.reset();
    b.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(KernelFilter, RunRGBWithNoChannelChangesNothing)
{
    Ref source = fixture(6, 6);
    Ref f = identityKernel(source);
    ASSERT_TRUE(run(f));
    Ref before = destination(f);
    // Only the low byte of a Boolean counts: 0x100 is false.
    EXPECT_FALSE(run(f, kRunRGB, {Value::booleanWord(0x100), Value::boolean(false), Value::boolean(false)}));
    Ref after = destination(f);
    EXPECT_EQ(after.get(), before.get());
    EXPECT_EQ(refs(before.get()), 3);  // the field's and our two reads
    // Without a source nothing is touched either: the choice is looked at first.
    host.setProperty(f.get(), "SourcePicture", Value::nil());
    EXPECT_FALSE(run(f, kRunRGB, {Value::boolean(false), Value::boolean(false), Value::boolean(false)}));
    EXPECT_EQ(destination(f).get(), before.get());
    before.reset();
    after.reset();
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The region on a 100 x 100 picture: the kernel filter computes [x0k, x1k) x [y0k, y1k),
// two pixels inside the region; the colour matrix [x0m, x1m) x [y0m, y1m).
struct RegionCase {
    const char *name;
    int32_t minX, minY, maxX, maxY;
    int32_t x0k, x1k, y0k, y1k;
    int32_t x0m, x1m, y0m, y1m;
};

class FilterRegions : public KernelFilter, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(FilterRegions, ComputeTheirPixelsInPlace)
{
    const RegionCase &c = GetParam();
    Ref source = fixture(100, 100);
    Ref k = identityKernel(source), m = identityColourMatrix(source);
    for (const Ref *f : {&k, &m}) {
        setInt(*f, "MinX", c.minX);
        setInt(*f, "MinY", c.minY);
        setInt(*f, "MaxX", c.maxX);
        setInt(*f, "MaxY", c.maxY);
        ASSERT_TRUE(run(*f));
    }
    expectCopiedInside(result(k), 100, 100, c.x0k, c.x1k, c.y0k, c.y1k);
    expectCopiedInside(result(m), 100, 100, c.x0m, c.x1m, c.y0m, c.y1m);
    k.reset();
    m.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterRegions,
    ::testing::Values(RegionCase{"Whole", 0, 0, 0, 0, 2, 98, 2, 98, 0, 100, 0, 100},
                      RegionCase{"TenToTwenty", 10, 10, 20, 20, 12, 18, 12, 18, 10, 20, 10, 20},
                      RegionCase{"Columns", 10, 0, 20, 0, 12, 18, 2, 98, 10, 20, 0, 100},
                      RegionCase{"MaxAtMinMeansWidth", 10, 30, 10, 30, 12, 98, 32, 98, 10, 100, 30, 100},
                      RegionCase{"MaxBelowMinMeansWidth", 10, 30, 5, 2, 12, 98, 32, 98, 10, 100, 30, 100},
                      RegionCase{"MaxAtWidthMeansWidth", 10, 10, 100, 99, 12, 98, 12, 97, 10, 100, 10, 99},
                      RegionCase{"NegativeMinIsZero", -5, -7, 20, 30, 2, 18, 2, 28, 0, 20, 0, 30},
                      RegionCase{"NegativeMinWithMaxAtZero", -5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      RegionCase{"RegionLeftOfThePicture", -9, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      RegionCase{"MinAtTheEdge", 97, 99, 0, 0, 0, 0, 0, 0, 97, 100, 99, 100},
                      RegionCase{"MinBeyondThePicture", INT32_MAX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KernelFilter, SmallPicturesGiveAnUnwrittenDestination)
{
    Ref source = fixture(4, 4);
    Ref f = identityKernel(source);
    EXPECT_TRUE(run(f));
    EXPECT_EQ(result(f), std::vector<uint32_t>(16, kPictureFill));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// One pixel through the colour matrix: M(x, y) with x the input channel (3: input offset)
// and y the output channel (3: output offset).
struct ColourCase {
    const char *name;
    std::vector<Entry> matrix;
    uint32_t input, expected;
};

class ColourMatrix : public KernelFilter, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourMatrix, MapsEachPixel)
{
    const ColourCase &c = GetParam();
    Ref source = uniform(3, 2, 0xA5000000u | c.input);
    Ref f = filter("PictureMatrix3DQRV", source);
    setColourMatrix(f, c.matrix);
    ASSERT_TRUE(run(f));
    EXPECT_EQ(result(f), std::vector<uint32_t>(6, c.expected));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

const std::vector<Entry> kIdentity = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}};

std::vector<Entry> identityWith(std::vector<Entry> more)
{
    std::vector<Entry> m = kIdentity;
    m.insert(m.end(), more.begin(), more.end());
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourMatrix,
    ::testing::Values(
        ColourCase{"AllZeroIsBlack", {}, rgb(200, 100, 50), 0},
        ColourCase{"IdentityCopies", kIdentity, rgb(200, 100, 50), rgb(200, 100, 50)},
        ColourCase{"OutputOffsetRaisesRed", identityWith({{0, 3, 10}}), rgb(3, 100, 50), rgb(13, 100, 50)},
        ColourCase{"OutputOffsetHeldAt255", identityWith({{0, 3, 10}}), rgb(250, 100, 50), rgb(255, 100, 50)},
        ColourCase{"InputOffsetBelowZero", identityWith({{3, 0, -300}}), rgb(200, 100, 50), rgb(0, 100, 50)},
        // Input offsets are not clamped: green = -(r - 300) + g = 300 - 100 + 20.
        ColourCase{"InputOffsetNotClamped", identityWith({{3, 0, -300}, {0, 1, -1}}), rgb(100, 20, 50), rgb(0, 220, 50)},
        ColourCase{"InputOffsetClampedAtTheEnd", identityWith({{3, 0, -300}, {0, 1, -1}}), rgb(10, 20, 50),
                   rgb(0, 255, 50)},
        // (100 + 10) / 2 + 1, (100 + 20) / 2 + 2, (100 + 30) / 2 + 3.
        ColourCase{"OffsetsEachInTheirPlace",
                   {{0, 0, 0.5}, {1, 1, 0.5}, {2, 2, 0.5}, {3, 0, 10}, {3, 1, 20}, {3, 2, 30}, {0, 3, 1}, {1, 3, 2}, {2, 3, 3}},
                   rgb(100, 100, 100), rgb(56, 62, 68)},
        // Columns are input channels, rows output channels.
        ColourCase{"ColumnsAreInputs", {{0, 0, 0.25}, {1, 0, 0.5}, {2, 0, 0.125}, {2, 1, 1}, {0, 2, 1}}, rgb(80, 40, 160),
                   rgb(60, 160, 80)},
        ColourCase{"TruncatesTowardZero", {{0, 0, 0.5}, {1, 1, -0.5}, {2, 2, 0.999}}, rgb(201, 1, 255), rgb(100, 0, 254)},
        ColourCase{"UnusedEntries", identityWith({{3, 3, 1000}, {4, 0, 1000}, {4, 4, -1000}, {0, 4, 1000}, {2, 4, 1000}}),
                   rgb(1, 2, 3), rgb(1, 2, 3)},
        // An entry that is not a number makes its outputs 0.
        ColourCase{"NaNOffset", identityWith({{1, 3, kNaN}}), rgb(9, 8, 7), rgb(9, 0, 7)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KernelFilter, PictureReferencesAreKeptOnceAndDroppedOnce)
{
    checkReferences("PictureMatrixQRV", "Run as boolean", {}, [](const Ref &) {});
    checkReferences("PictureMatrixQRV", kRunRGB, {Value::boolean(false), Value::boolean(true), Value::boolean(false)},
                    [](const Ref &) {});
    checkReferences("PictureMatrix3DQRV", "Run as boolean", {}, [](const Ref &) {});
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(KernelFilter, ADestinationThatCannotBeMadeFailsTheRun)
{
    Ref source = fixture(6, 6);
    for (const char *cls : {"PictureMatrixQRV", "PictureMatrix3DQRV"}) {
        Ref f = filter(cls, source);
        ASSERT_TRUE(run(f));
        host.failNth("newPicture", 1);
        EXPECT_FALSE(run(f));
        EXPECT_FALSE(destination(f));
        EXPECT_TRUE(run(f));
    }
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

}  // namespace

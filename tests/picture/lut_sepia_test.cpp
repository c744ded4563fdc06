// The lookup-table filter (PictureLut3DQRV) and the sepia filter (PictureSepiaQRV), driven
// through the host: properties, Table, Run, and the destination picture read back.
#include "tests/picture/filter_fixture.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace qrv;
using namespace qrv::test;

namespace {

const char *const kTable = "Table(r as integer, g as integer, b as integer, x as integer) as double";

class LutFilter : public FilterFixture {
protected:
    void setTable(const Ref &f, int32_t r, int32_t g, int32_t b, int32_t x, double v)
    {
        host.callSetter(f.get(), kTable, {Value::integer(r), Value::integer(g), Value::integer(b), Value::integer(x)},
                        Value::real64(v));
    }
    double table(const Ref &f, int32_t r, int32_t g, int32_t b, int32_t x)
    {
        return host.callMethod(f.get(), kTable, {Value::integer(r), Value::integer(g), Value::integer(b), Value::integer(x)})
            .real();
    }
    // Every grid point gets value(r, g, b, x).
    template <typename F> void fillTable(const Ref &f, F value)
    {
        for (int32_t r = 0; r < 18; ++r)
            for (int32_t g = 0; g < 18; ++g)
                for (int32_t b = 0; b < 18; ++b)
                    for (int32_t x = 0; x < 3; ++x)
                        setTable(f, r, g, b, x, value(r, g, b, x));
    }
    // The output of one input colour.
    uint32_t mapOne(const Ref &f, uint32_t colour)
    {
        Ref source = uniform(1, 1, colour);
        host.setProperty(f.get(), "SourcePicture", Value::object(source));
        EXPECT_TRUE(run(f));
        uint32_t out = result(f).at(0);
        host.setProperty(f.get(), "SourcePicture", Value::nil());
        return out;
    }
};

using SepiaFilter = FilterFixture;

const double kInf = std::numeric_limits<double>::infinity();


TEST_F(LutFilter, TableEntriesLieWhereTheHostKeepsThem)
{
    Ref f = host.newInstance("PictureLut3DQRV");
    EXPECT_EQ(host.findRecord("PictureLut3DQRV")->dataSize, 139992u);
    setTable(f, 17, 17, 17, 2, 0.75);
    setTable(f, 3, 5, 7, 1, -2.5);
    setInt(f, "MaxY", 6);
    EXPECT_EQ(doubleAt(data(f), 24 + 8 * (((17 * 18 + 17) * 18 + 17) * 3 + 2)), 0.75);
    EXPECT_EQ(doubleAt(data(f), 24 + 8 * (((3 * 18 + 5) * 18 + 7) * 3 + 1)), -2.5);
    EXPECT_EQ(intAt(data(f), 20), 6);
    EXPECT_EQ(table(f, 17, 17, 17, 2), 0.75);
    EXPECT_EQ(table(f, 3, 5, 7, 1), -2.5);
    EXPECT_EQ(table(f, 3, 5, 7, 0), 0.0);

    // Out-of-range indexes, negative ones included, read 0.0 and change nothing.
    std::vector<unsigned char> before(data(f), data(f) + 139992);
    const int32_t outside[][4] = {{18, 0, 0, 0}, {0, 18, 0, 0}, {0, 0, 18, 0}, {0, 0, 0, 3},
                                  {-1, 0, 0, 0}, {0, 0, 0, -1}, {17, 17, 17, INT32_MIN}};
    for (auto &i : outside) {
        EXPECT_EQ(table(f, i[0], i[1], i[2], i[3]), 0.0);
        setTable(f, i[0], i[1], i[2], i[3], 42.0);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), data(f)));
    f.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(LutFilter, IdentityTableKeepsEveryChannelWithinOne)
{
    // 256 x 3 pixels: every value in each channel, the three channels differing.
    Ref source = picture(256, 3, [](int32_t x, int32_t y) {
        return rgb(x, (x * 7 + y * 85) & 0xFF, (255 - x + y * 40) & 0xFF) | 0x5A000000u;
    });
    Ref f = filter("PictureLut3DQRV", source);
    fillTable(f, [](int32_t r, int32_t g, int32_t b, int32_t x) { return 17.0 * (x == 0 ? r : x == 1 ? g : b); });
    ASSERT_TRUE(run(f));
    std::vector<uint32_t> in = pictureWords(host, source.get()), out = result(f);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i] >> 24, 0u);
        for (uint32_t (*channel)(uint32_t) : {redOf, greenOf, blueOf}) {
            uint32_t a = channel(in[i]), b = channel(out[i]);
            EXPECT_TRUE(b <= a && a - b <= 1) << "pixel " << i << ": " << a << " became " << b;
        }
    }
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(LutFilter, ConstantTablesGiveConstantClampedColours)
{
    Ref f = host.newInstance("PictureLut3DQRV");
    EXPECT_EQ(mapOne(f, rgb(200, 100, 50)), 0u) << "an all-zero table turns everything black";
    fillTable(f, [](int32_t, int32_t, int32_t, int32_t x) { return x == 0 ? 300.0 : x == 1 ? -5.0 : 128.5; });
    for (uint32_t c : {rgb(0, 0, 0), rgb(255, 255, 255), rgb(17, 254, 100), rgb(1, 2, 3)})
        EXPECT_EQ(mapOne(f, c), rgb(255, 0, 128)) << std::hex << c;
    f.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Along one axis: 255 reads grid point 15 alone, 254 mixes 14 and 15 by 16/17; points 16
// and 17 are never read.
TEST_F(LutFilter, TopValuesUseGridPointFifteen)
{
    Ref f = host.newInstance("PictureLut3DQRV");
    fillTable(f, [](int32_t r, int32_t g, int32_t b, int32_t x) {
        int32_t i = x == 0 ? r : x == 1 ? g : b;
        return i == 15 ? 200.5 : i == 14 ? 100.5 : i >= 16 ? 1e6 : 0.0;
    });
    // 100.5 / 17 + 200.5 * 16 / 17 = 194.61...
    EXPECT_EQ(mapOne(f, rgb(255, 254, 238)), rgb(200, 194, 100));
    EXPECT_EQ(mapOne(f, rgb(254, 255, 255)), rgb(194, 200, 200));
    f.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Inside one grid cell: the corners get values 17 * a + 0.5 (a different for every corner
// and output), so that the interpolated value is a whole number plus one half whose whole
// part follows from the fractions alone: sort the three fractions (in 17ths) from the
// largest, f1 >= f2 >= f3, and the result is (17 - f1) a(000) + (f1 - f2) a(first axis) +
// (f2 - f3) a(first two axes) + f3 a(111), plus 0.5.
TEST_F(LutFilter, TetrahedralInterpolationInsideACell)
{
    Ref f = host.newInstance("PictureLut3DQRV");
    auto corner = [](int32_t dr, int32_t dg, int32_t db, int32_t x) {
        static const int32_t a[3][8] = {{0, 3, 5, 9, 11, 12, 14, 15}, {15, 1, 7, 2, 8, 3, 9, 4}, {6, 14, 0, 13, 2, 12, 4, 10}};
        return a[x][dr * 4 + dg * 2 + db];
    };
    // The cell from grid point (2, 5, 9) to (3, 6, 10).
    for (int32_t dr = 0; dr < 2; ++dr)
        for (int32_t dg = 0; dg < 2; ++dg)
            for (int32_t db = 0; db < 2; ++db)
                for (int32_t x = 0; x < 3; ++x)
                    setTable(f, 2 + dr, 5 + dg, 9 + db, x, 17.0 * corner(dr, dg, db, x) + 0.5);
    const int32_t fractions[][3] = {{3, 9, 14}, {3, 14, 9}, {9, 3, 14}, {9, 14, 3}, {14, 3, 9}, {14, 9, 3},
                                    {9, 9, 3},  {3, 9, 9},  {9, 3, 9},  {5, 5, 5},  {0, 0, 0}, {16, 0, 16},
                                    {0, 16, 0}, {16, 16, 1}};
    for (auto &fr : fractions) {
        int32_t order[3] = {0, 1, 2};
        std::stable_sort(order, order + 3, [&](int32_t a, int32_t b) { return fr[a] > fr[b]; });
        uint32_t expected = 0;
        for (int32_t x = 0; x < 3; ++x) {
            int32_t d[3] = {0, 0, 0};
            int32_t sum = (17 - fr[order[0]]) * corner(0, 0, 0, x);
            for (int32_t k = 0; k < 3; ++k) {
                d[order[k]] = 1;
                int32_t next = k < 2 ? fr[order[k + 1]] : 0;
                sum += (fr[order[k]] - next) * corner(d[0], d[1], d[2], x);
            }
            expected |= static_cast<uint32_t>(sum) << (16 - 8 * x);
        }
        EXPECT_EQ(mapOne(f, rgb(34 + fr[0], 85 + fr[1], 153 + fr[2])), expected)
            << "fractions " << fr[0] << ", " << fr[1] << ", " << fr[2];
    }
    f.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Where fractions tie, the rule picks the first tetrahedron of the list: its corners are
// read, the others are not. An infinite corner outside the chosen four leaves the result
// finite; weighted by 0 inside them it would make it not a number.
TEST_F(LutFilter, FractionTiesPickTheFirstTetrahedron)
{
    struct TieCase {
        int32_t r, g, b;         // channel values inside the cell (0...16 on each axis)
        int32_t dr, dg, db;      // the corner that must not be read
        uint32_t expected;
    };
    const TieCase cases[] = {
        // fr = fg > fb: P000, P010, P110, P111 (not P100).
        {8, 8, 2, 1, 0, 0, rgb(100, 100, 100)},
        // fr = fb < fg: P000, P010, P110, P111 (not P011).
        {2, 8, 2, 0, 1, 1, rgb(100, 100, 100)},
        // fg = fb > fr: P000, P010, P011, P111 (not P001).
        {2, 8, 8, 0, 0, 1, rgb(100, 100, 100)},
        // fr = fg < fb: P000, P001, P011, P111 (not P101).
        {2, 2, 8, 1, 0, 1, rgb(100, 100, 100)},
        // fr = fb > fg: P000, P001, P101, P111 (not P100).
        {8, 2, 8, 1, 0, 0, rgb(100, 100, 100)},
        // fg = fb < fr: P000, P100, P101, P111 (not P110).
        {8, 2, 2, 1, 1, 0, rgb(100, 100, 100)},
        // all equal: P000, P010, P110, P111 (not P001, not P100).
        {5, 5, 5, 0, 0, 1, rgb(100, 100, 100)},
        {5, 5, 5, 1, 0, 0, rgb(100, 100, 100)},
    };
    for (const TieCase &c : cases) {
        Ref f = host.newInstance("PictureLut3DQRV");
        for (int32_t dr = 0; dr < 2; ++dr)
            for (int32_t dg = 0; dg < 2; ++dg)
                for (int32_t db = 0; db < 2; ++db)
                    for (int32_t x = 0; x < 3; ++x)
                        setTable(f, dr, dg, db, x, dr == c.dr && dg == c.dg && db == c.db ? kInf : 100.5);
        EXPECT_EQ(mapOne(f, rgb(c.r, c.g, c.b)), c.expected) << c.r << ", " << c.g << ", " << c.b;
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(SepiaFilter, DefaultWeightsAndOffsets)
{
    Ref f = host.newInstance("PictureSepiaQRV");
    EXPECT_EQ(host.findRecord("PictureSepiaQRV")->dataSize, 64u);
    EXPECT_EQ(host.getProperty(f.get(), "FactorRed").real(), 0.299);
    EXPECT_EQ(host.getProperty(f.get(), "FactorGreen").real(), 0.587);
    EXPECT_EQ(host.getProperty(f.get(), "FactorBlue").real(), 0.114);
    // The weights lie behind the three offsets, on 8-byte boundaries.
    EXPECT_EQ(doubleAt(data(f), 40), 0.299);
    EXPECT_EQ(doubleAt(data(f), 48), 0.587);
    EXPECT_EQ(doubleAt(data(f), 56), 0.114);

    // Default weights 306, 601 and 116 add up to 1023: white comes out as 254.
    const std::pair<uint32_t, uint32_t> grey[] = {{rgb(255, 255, 255), 254}, {rgb(255, 0, 0), 76},
                                                  {rgb(0, 255, 0), 149},     {rgb(0, 0, 255), 28},
                                                  {rgb(128, 128, 128), 127}, {0, 0}};
    std::vector<uint32_t> in;
    for (auto &g : grey)
        in.push_back(g.first | 0xFF000000u);
    Ref source = picture(static_cast<int32_t>(in.size()), 1, [&](int32_t x, int32_t) { return in[x]; });
    host.setProperty(f.get(), "SourcePicture", Value::object(source));
    ASSERT_TRUE(run(f));
    std::vector<uint32_t> out = result(f);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], rgb(grey[i].second, grey[i].second, grey[i].second)) << std::hex << in[i];

    // Offsets per channel, clamped: 254 + 40, 254 + 20, 254 - 20.
    setInt(f, "SepiaRed", 40);
    setInt(f, "SepiaGreen", 20);
    setInt(f, "SepiaBlue", -20);
    EXPECT_EQ(intAt(data(f), 24), 40);
    EXPECT_EQ(intAt(data(f), 32), -20);
    ASSERT_TRUE(run(f));
    EXPECT_EQ(result(f)[0], rgb(255, 255, 234));
    EXPECT_EQ(result(f)[5], rgb(40, 20, 0));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Each factor weights its own channel: FactorGreen 0 drops green, FactorBlue 0 drops blue.
struct FactorCase {
    const char *name;
    double red, green, blue;
    int32_t offset;
    uint32_t input, expected;
};

class SepiaFactors : public FilterFixture, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(SepiaFactors, WeightTheirChannels)
{
    const FactorCase &c = GetParam();
    Ref source = uniform(2, 2, c.input);
    Ref f = filter("PictureSepiaQRV", source);
    setReal(f, "FactorRed", c.red);
    setReal(f, "FactorGreen", c.green);
    setReal(f, "FactorBlue", c.blue);
    setInt(f, "SepiaRed", c.offset);
    setInt(f, "SepiaGreen", c.offset);
    setInt(f, "SepiaBlue", c.offset);
    EXPECT_EQ(host.getProperty(f.get(), "FactorGreen").real(), c.green);
    ASSERT_TRUE(run(f));
    EXPECT_EQ(result(f), std::vector<uint32_t>(4, c.expected));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, SepiaFactors,
    ::testing::Values(
        FactorCase{"GreenZeroDropsGreen", 0.299, 0, 0.114, 0, rgb(0, 255, 0), 0},
        FactorCase{"GreenZeroKeepsRed", 0.299, 0, 0.114, 0, rgb(255, 255, 0), rgb(76, 76, 76)},
        FactorCase{"BlueZeroDropsBlue", 0.299, 0.587, 0, 0, rgb(0, 0, 255), 0},
        // (100 * 512 + 40 * 256 + 80 * 128) / 1024; swapped weights would give 55 or 75.
        FactorCase{"EachFactorItsChannel", 0.5, 0.25, 0.125, 0, rgb(100, 40, 80), rgb(70, 70, 70)},
        // Weights truncate toward zero: 0.0009765 * 1024 is below 1.
        FactorCase{"WeightsTruncate", 0.0009765, 0.0009765, 0.0009765, 0, rgb(255, 255, 255), 0},
        FactorCase{"NegativeWeights", -1, 0, 0, 300, rgb(100, 0, 0), rgb(200, 200, 200)},
        // Weights far beyond 1 give sums beyond 32 bits, still clamped in order.
        FactorCase{"HugeWeights", 1e7, 1e7, 1e7, 0, rgb(255, 255, 255), rgb(255, 255, 255)},
        FactorCase{"HugeWeightsNegativeOffset", 1e7, 0, 0, INT32_MIN, rgb(255, 0, 0), 0},
        FactorCase{"HugeOffsets", 0.299, 0.587, 0.114, INT32_MIN, rgb(255, 255, 255), 0},
        FactorCase{"HugeOffsetsUp", 0.299, 0.587, 0.114, INT32_MAX, 0, rgb(255, 255, 255)},
        // A factor that is not a number weighs nothing.
        FactorCase{"NaNFactor", kNaN, 0.587, 0.114, 0, rgb(255, 0, 0), 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LutFilter, RegionsAreTransformedInPlace)
{
    // The lookup table and sepia share the region rule of the colour matrix. Both are set
    // up to give back each pixel's own colour (sepia: its red channel as grey), so that a
    // pixel written anywhere but at its own place shows.
    struct Case {
        int32_t minX, minY, maxX, maxY;
        int32_t x0, x1, y0, y1;
    };
    const Case cases[] = {{10, 0, 20, 0, 10, 20, 0, 100}, {0, 0, 0, 0, 0, 100, 0, 100}, {-3, 95, 4, 0, 0, 4, 95, 100},
                          {50, 50, 50, 50, 50, 100, 50, 100}, {120, 0, 0, 0, 0, 0, 0, 0}};
    Ref source = fixture(100, 100);
    Ref lut = filter("PictureLut3DQRV", source), sepia = filter("PictureSepiaQRV", source);
    // Grid point i of each axis holds 17 i + 0.5 for its own channel: the interpolation
    // gives v + 0.5, which truncates to v.
    fillTable(lut, [](int32_t r, int32_t g, int32_t b, int32_t x) { return 17.0 * (x == 0 ? r : x == 1 ? g : b) + 0.5; });
    setReal(sepia, "FactorRed", 1.0);
    setReal(sepia, "FactorGreen", 0.0);
    setReal(sepia, "FactorBlue", 0.0);
    for (const Case &c : cases) {
        for (const Ref *f : {&lut, &sepia}) {
            setInt(*f, "MinX", c.minX);
            setInt(*f, "MinY", c.minY);
            setInt(*f, "MaxX", c.maxX);
            setInt(*f, "MaxY", c.maxY);
            ASSERT_TRUE(run(*f));
            bool isSepia = f == &sepia;
            SCOPED_TRACE(std::string(isSepia ? "sepia" : "lookup table") + " region " + std::to_string(c.minX) + ", " +
                         std::to_string(c.minY) + ", " + std::to_string(c.maxX) + ", " + std::to_string(c.maxY));
            expectPixels(result(*f), 100, 100, [&](int32_t x, int32_t y) {
                if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1)
                    return kPictureFill;
                uint32_t colour = fixtureWord(x, y) & 0x00FFFFFF;
                return isSepia ? redOf(colour) * 0x010101u : colour;
            });
        }
    }
    lut.reset();
    sepia.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(SepiaFilter, PictureReferencesAreKeptOnceAndDroppedOnce)
{
    checkReferences("PictureSepiaQRV", "Run as boolean", {}, [](const Ref &) {});
    checkReferences("PictureLut3DQRV", "Run as boolean", {}, [](const Ref &) {});
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(SepiaFilter, FailedRunsLeaveNoDestination)
{
    Ref source = fixture(5, 4);
    Ref deep = picture(5, 4, fixtureWord, 8);
    for (const char *cls : {"PictureSepiaQRV", "PictureLut3DQRV"}) {
        Ref f = filter(cls, source);
        ASSERT_TRUE(run(f));
        host.failNth("newPicture", 1);
        EXPECT_FALSE(run(f)) << cls;
        EXPECT_FALSE(destination(f));
        // An 8-bit source is read through a 32-bit copy; without that copy the run fails.
        host.setProperty(f.get(), "SourcePicture", Value::object(deep));
        ASSERT_TRUE(run(f));
        EXPECT_EQ(result(f).size(), 20u);
        host.failNth("newPicture", 1);
        EXPECT_FALSE(run(f)) << cls;
        EXPECT_FALSE(destination(f));
    }
    source.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}

}  // namespace

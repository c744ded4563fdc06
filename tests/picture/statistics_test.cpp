// Colour statistics: pixels of one colour, histograms into byref MemoryBlocks (red, blue,
// green order), remapping through byte tables, and the PictureMinMaxQRV searches with the
// first-wins rule and the fields each search owns.
#include "tests/support.h"

#include "host/pictures.h"

#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace qrv;

namespace {

// The text names the member and is looked up on the Picture class by onPicture, so it has to match
// the declaration that the plugin registers.
const char *COUNT_COLOR = "CountColorQRV(col as color) as integer";
// Blue comes before green here, unlike in rgb(), so arguments and results have to be lined up by
// this order.
const char *COUNT_COLORS = "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, "
                           "byref green as memoryblock, byref count as integer)";
// The tables follow the same red, blue, green order as the histograms, so the second argument
// remaps blue.
const char *TRANSFORM = "TransformColorsQRV(red as memoryblock, blue as memoryblock, green as memoryblock) as picture";

// Packs a pixel word with the fourth byte zero: rgb(1, 2, 3) is 0x00010203. Each argument must lie
// in 0 to 255, as a larger one would spill into the channel above.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

struct Statistics : ::testing::Test {
    Host host;
    void SetUp() override { host.load(test::plugin("QRVPicture")); }
    // Calls a Picture member found by its declaration. An empty p passes a null receiver, which is
    // how the tests below reach the nil picture cases.
    Result onPicture(const Ref &p, const char *decl, const std::vector<Value> &args)
    {
        const Member *m = host.findMember("Picture", decl);
        EXPECT_NE(m, nullptr) << decl;
        return host.call(*m, p.get(), args);
    }
    // Copies the histogram out of the block, so the array stays valid once the block is released.
    // 256 counters of 4 bytes each make the 1024 bytes checked here.
    std::array<uint32_t, 256> counters(void *block)
    {
        std::array<uint32_t, 256> c{};
        EXPECT_EQ(host.memoryBlockSize(block), 1024);
        std::memcpy(c.data(), host.memoryBlockData(block), 1024);
        return c;
    }
    // Builds a lookup table with f(v) at byte v. The size can be below 256 for a table that is too
    // short, or above it, in which case the bytes past 255 are left as the host made them. f is a
    // plain function pointer, so a lambda passed here can't capture anything.
    Ref table(int32_t size, int (*f)(int))
    {
        Ref b = host.newMemoryBlock(size);
        for (int v = 0; v < size && v < 256; ++v)
            host.memoryBlockData(b.get())[v] = static_cast<unsigned char>(f(v));
        return b;
    }
};

TEST_F(Statistics, CountColorComparesTheColourWithoutTheFourthByte)
{
    for (int32_t depth : {32, 24, 8, kPlainPicture}) {
        // Six whites that differ in the fourth byte alone; all of them have to be counted at each
        // depth.
        std::vector<uint32_t> white = {0x00FFFFFF, 0xFFFFFFFF, 0x12FFFFFF, 0x80FFFFFF, 0x01FFFFFF, 0x00FFFFFF};
        Ref p = makePicture(host, 3, 2, white, depth);
        EXPECT_EQ(onPicture(p, COUNT_COLOR, {Value::color(0xFFFFFF)}).integer(), 6) << depth;
        // The fourth byte is dropped from the pixels but not from the colour asked for, so
        // 0x01FFFFFF matches nothing, not even the pixel stored as that very word.
        EXPECT_EQ(onPicture(p, COUNT_COLOR, {Value::color(0x01FFFFFF)}).integer(), 0) << depth;
        EXPECT_EQ(onPicture(p, COUNT_COLOR, {Value::color(0xFFFFFE)}).integer(), 0) << depth;
    }
    Ref mixed = makePicture(host, 3, 1, {rgb(1, 2, 3), rgb(3, 2, 1), rgb(1, 2, 3)});
    EXPECT_EQ(onPicture(mixed, COUNT_COLOR, {Value::color(rgb(1, 2, 3))}).integer(), 2);
    // A nil picture gives -1, which keeps it apart from a picture that holds no such pixel and
    // gives 0.
    EXPECT_EQ(onPicture(Ref(), COUNT_COLOR, {Value::color(0)}).integer(), -1);
    // This picture lives in the scope of the test itself, so it has to be released by hand before
    // the audit; those of the loop are gone already.
    mixed.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Statistics, CountColorsReplacesTheBlocksWithHistogramsInRedBlueGreenOrder)
{
    {
        // Red 10, 10, 20, 30, 30, 30; green all 7; blue 0..5.
        Ref p = makePicture(host, 3, 2, {rgb(10, 7, 0) | 0xFF000000, rgb(10, 7, 1), rgb(20, 7, 2), rgb(30, 7, 3),
                                         rgb(30, 7, 4), rgb(30, 7, 5)});
        // The three variables start out differently: red holds a block too small for a histogram,
        // green an empty one and blue none. All must end up with a fresh block of 1024 bytes.
        Variable red, blue, green, count;
        red.setObject(host.newMemoryBlock(8).release());  // old blocks are given up
        green.setObject(host.newMemoryBlock(0).release());
        onPicture(p, COUNT_COLORS, {Value::byref(red), Value::byref(blue), Value::byref(green), Value::byref(count)});
        EXPECT_EQ(count.integer(), 6);
        Ref r(red.object()), b(blue.object()), g(green.object());
        ASSERT_TRUE(r && b && g);
        std::array<uint32_t, 256> hr = counters(r.get()), hb = counters(b.get()), hg = counters(g.get());
        // Keeping just the nonzero bins lets one comparison check the expected counts and also
        // that the remaining bins are zero.
        std::map<int, uint32_t> nonzeroR, nonzeroB, nonzeroG;
        for (int v = 0; v < 256; ++v) {
            if (hr[v]) nonzeroR[v] = hr[v];
            if (hb[v]) nonzeroB[v] = hb[v];
            if (hg[v]) nonzeroG[v] = hg[v];
        }
        EXPECT_EQ(nonzeroR, (std::map<int, uint32_t>{{10, 2}, {20, 1}, {30, 3}}));
        EXPECT_EQ(nonzeroB, (std::map<int, uint32_t>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
        // Green has a single bin while blue has six, so a swap of the two output blocks would show
        // up here.
        EXPECT_EQ(nonzeroG, (std::map<int, uint32_t>{{7, 6}}));
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Statistics, CountColorsFailuresReportMinusOne)
{
    {
        // Nil picture: the old blocks are dropped and the variables left nil.
        Variable red, blue, green, count;
        red.setObject(host.newMemoryBlock(4).release());
        blue.setObject(host.newMemoryBlock(4).release());
        // A starting value other than -1 proves that the call itself writes the failure code.
        count.setInteger(99);
        onPicture(Ref(), COUNT_COLORS, {Value::byref(red), Value::byref(blue), Value::byref(green), Value::byref(count)});
        EXPECT_EQ(count.integer(), -1);
        EXPECT_EQ(red.object(), nullptr);
        EXPECT_EQ(blue.object(), nullptr);
        EXPECT_EQ(green.object(), nullptr);
    }
    {
        // The second block (blue) cannot be made: red stays made, blue and green nil.
        Ref p = makePicture(host, 2, 2, std::vector<uint32_t>(4, rgb(1, 2, 3)));
        Variable red, blue, green, count;
        // The count starts at this call, as two blocks were already made above. Red being made and
        // blue failing also pins the order in which the blocks are created.
        host.failNth("newMemoryBlock", 2);
        onPicture(p, COUNT_COLORS, {Value::byref(red), Value::byref(blue), Value::byref(green), Value::byref(count)});
        EXPECT_EQ(count.integer(), -1);
        Ref r(red.object());
        EXPECT_TRUE(r);
        EXPECT_EQ(blue.object(), nullptr);
        EXPECT_EQ(green.object(), nullptr);
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Statistics, TransformLooksEachChannelUpInItsOwnTable)
{
    {
        // The first word carries 0xAA in its fourth byte, and the expected result has zero there:
        // the transform doesn't carry that byte over.
        const std::vector<uint32_t> in = {rgb(0, 1, 2) | 0xAA000000, rgb(100, 150, 200), rgb(255, 254, 253)};
        Ref p = makePicture(host, 3, 1, in);
        Ref identity = table(256, [](int v) { return v; });
        Ref invert = table(256, [](int v) { return 255 - v; });
        // Longer than needed on purpose: a table of more than 256 bytes is accepted, and its first
        // 256 entries are used.
        Ref half = table(300, [](int v) { return v / 2; });
        Result r = onPicture(p, TRANSFORM, {Value::object(identity), Value::object(identity), Value::object(identity)});
        ASSERT_TRUE(r.object);
        EXPECT_EQ(pictureWords(host, r.get()),
                  (std::vector<uint32_t>{rgb(0, 1, 2), rgb(100, 150, 200), rgb(255, 254, 253)}));
        // red: inverted; blue (second): halved; green (third): identity.
        r = onPicture(p, TRANSFORM, {Value::object(invert), Value::object(half), Value::object(identity)});
        ASSERT_TRUE(r.object);
        // For the second pixel, red 100 becomes 255 - 100 = 155, green 150 stays, and blue 200
        // becomes 200 / 2 = 100. The third pixel's blue shows the rounding down: 253 / 2 = 126.
        EXPECT_EQ(pictureWords(host, r.get()),
                  (std::vector<uint32_t>{rgb(255, 1, 1), rgb(155, 150, 100), rgb(0, 254, 126)}));
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Statistics, TransformRefusesMissingAndShortTables)
{
    {
        Ref p = makePicture(host, 2, 1, {0, 0});
        Ref full = table(256, [](int v) { return v; });
        // One byte short, so channel value 255 would have no entry. The picture is all zeros, so
        // the refusal depends on the size and not on the values looked up.
        Ref shortBlock = table(255, [](int v) { return v; });
        Ref view = host.memoryBlockView(host.memoryBlockData(full.get()));  // a view knows no size
        Ref nil;
        // Each bad table is tried in each of the three positions with good tables in the other
        // two, so a check left out for one channel would be noticed.
        for (const Ref *bad : {&nil, &shortBlock, &view}) {
            EXPECT_FALSE(onPicture(p, TRANSFORM, {Value::object(*bad), Value::object(full), Value::object(full)}).object);
            EXPECT_FALSE(onPicture(p, TRANSFORM, {Value::object(full), Value::object(*bad), Value::object(full)}).object);
            EXPECT_FALSE(onPicture(p, TRANSFORM, {Value::object(full), Value::object(full), Value::object(*bad)}).object);
        }
        EXPECT_FALSE(onPicture(nil, TRANSFORM, {Value::object(full), Value::object(full), Value::object(full)}).object);
        // With a picture and tables that are all valid, the failed creation of the result picture
        // is what makes this call return nil.
        host.failNth("newPicture", 1);
        EXPECT_FALSE(onPicture(p, TRANSFORM, {Value::object(full), Value::object(full), Value::object(full)}).object);
    }
    EXPECT_CLEAN_AUDIT(host);
}

// PictureMinMaxQRV. Field names in instance order: red, green, blue, sum; per quantity the
// maximum's x, y and value, then the minimum's.
const char *QUANTITIES[] = {"Red", "Green", "Blue", "Sum"};
const char *PARTS[] = {"MaxX", "MaxY", "Max", "MinX", "MinY", "Min"};

// Joins the two lists with the quantity as the outer loop, so a field's index is 6 * quantity +
// part: GreenMinX is 6 * 1 + 3 = 9. The layout test relies on this order.
std::vector<std::string> fieldNames()
{
    std::vector<std::string> names;
    for (const char *q : QUANTITIES)
        for (const char *p : PARTS)
            names.push_back(std::string(q) + p);
    return names;
}

// Adds one PictureMinMaxQRV instance to the host set up by Statistics. The base SetUp has to run
// first, because it loads the plugin that provides the class.
struct MinMax : Statistics {
    Ref finder;
    void SetUp() override
    {
        Statistics::SetUp();
        finder = host.newInstance("PictureMinMaxQRV");
        ASSERT_TRUE(finder);
    }
    // The tests release finder themselves before their audit; this covers a test that an ASSERT
    // ends early.
    void TearDown() override { finder.reset(); }
    // Returns a snapshot read through the property getters, so it has to be taken again after each
    // search.
    std::map<std::string, int32_t> fields()
    {
        std::map<std::string, int32_t> f;
        for (auto &n : fieldNames())
            f[n] = host.getProperty(finder.get(), n).integer();
        return f;
    }
    // Fills the fields with a marker so that a later comparison shows which ones a search wrote.
    // The tests use 777, which lies above 765, the largest possible sum, and so can't be a search
    // result.
    void setAll(int32_t v)
    {
        for (auto &n : fieldNames())
            host.setProperty(finder.get(), n, Value::integer(v));
    }
    // Builds the declaration from the bare method name and returns the search's own success flag.
    // An empty p searches a nil picture.
    bool find(const std::string &method, const Ref &p)
    {
        return host.callMethod(finder.get(), method + "(p as picture) as boolean", {Value::object(p)}).boolean();
    }
};

TEST_F(MinMax, FieldsAreZeroBeforeTheFirstSearchAndLieInInstanceOrder)
{
    for (auto &[name, value] : fields())
        EXPECT_EQ(value, 0) << name;
    const Record *r = host.findRecord("PictureMinMaxQRV");
    ASSERT_NE(r, nullptr);
    auto names = fieldNames();
    // Reads the instance storage directly as consecutive 32-bit integers, so the test fixes the
    // order of the fields and also that no gaps lie between them.
    int32_t *data = static_cast<int32_t *>(host.instanceData(finder.get(), *r));
    for (size_t i = 0; i < names.size(); ++i) {
        // Each field gets a value of its own, so two swapped fields could not pass unnoticed.
        host.setProperty(finder.get(), names[i], Value::integer(int32_t(1000 + i)));
        EXPECT_EQ(data[i], int32_t(1000 + i)) << names[i];
    }
    finder.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The values a full search finds in the 6 x 4 fixture below, per field.
std::map<std::string, int32_t> fixtureExtremes()
{
    // The background's red 5 is also the smallest red, so the first pixel, (0, 0), wins it. The
    // smallest sum is 5 + 50 + 0 = 55 at (1, 1), and the largest is 450 at (5, 2), ahead of 370 at
    // (1, 3).
    return {{"RedMaxX", 5}, {"RedMaxY", 2}, {"RedMax", 250}, {"RedMinX", 0}, {"RedMinY", 0}, {"RedMin", 5},
            {"GreenMaxX", 3}, {"GreenMaxY", 0}, {"GreenMax", 201}, {"GreenMinX", 4}, {"GreenMinY", 3}, {"GreenMin", 3},
            {"BlueMaxX", 2}, {"BlueMaxY", 1}, {"BlueMax", 199}, {"BlueMinX", 1}, {"BlueMinY", 1}, {"BlueMin", 0},
            {"SumMaxX", 5}, {"SumMaxY", 2}, {"SumMax", 250 + 100 + 100}, {"SumMinX", 1}, {"SumMinY", 1},
            {"SumMin", 5 + 50 + 0}};
}

// Background red 5, green 50, blue 100 (sum 155); the extremes sit in single pixels, and
// the largest red is held twice, at (5, 2) and (1, 3): the higher row wins.
Ref extremesFixture(Host &host)
{
    std::vector<uint32_t> w(24, rgb(5, 50, 100));
    // Pixels lie row by row from the top, so (5, 2) is word 17 and (1, 3) is word 19; the earlier
    // one is met first in a row by row scan.
    auto at = [&](int x, int y) -> uint32_t & { return w[size_t(y * 6 + x)]; };
    at(5, 2) = rgb(250, 100, 100);
    at(1, 3) = rgb(250, 60, 60);
    at(3, 0) = rgb(5, 201, 100);
    at(4, 3) = rgb(5, 3, 100);
    at(2, 1) = rgb(5, 50, 199);
    at(1, 1) = rgb(5, 50, 0);
    return makePicture(host, 6, 4, w);
}

// One search method and the fields it may write. The method name also becomes the name of the test
// case, so it has to be unique and made of letters and digits.
struct OwnedCase {
    const char *method;
    std::vector<const char *> owned;  // quantities; "Min" suffix: only the minimum
};

class Searches : public MinMax, public ::testing::WithParamInterface<OwnedCase> {};

TEST_P(Searches, WriteExactlyTheFieldsTheyOwn)
{
    const OwnedCase &c = GetParam();
    Ref p = extremesFixture(host);
    setAll(777);
    EXPECT_TRUE(find(c.method, p));
    // Expects the marker everywhere at first, then replaces it by the fixture's extremes for the
    // owned fields. Comparing whole maps thus catches both a missing write and a stray one.
    std::map<std::string, int32_t> expected;
    for (auto &n : fieldNames())
        expected[n] = 777;
    auto all = fixtureExtremes();
    for (std::string owned : c.owned) {
        // The length test keeps a bare quantity such as "Red" from being taken for a suffix:
        // "RedMin" is split into "Red" and minimum only, while "Red" stands for all six parts.
        bool minOnly = owned.size() > 3 && owned.substr(owned.size() - 3) == "Min";
        std::string q = minOnly ? owned.substr(0, owned.size() - 3) : owned;
        // The rfind call from position 0 is a prefix test, which picks MinX, MinY and Min for the
        // searches that own just the minimum.
        for (const char *part : PARTS)
            if (!minOnly || std::string(part).rfind("Min", 0) == 0)
                expected[q + part] = all[q + part];
    }
    EXPECT_EQ(fields(), expected);
    p.reset();
    finder.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The FindMax methods own the minimum fields as well, just like the plain Find ones; the FindMin
// methods alone leave the other half untouched.
INSTANTIATE_TEST_SUITE_P(
    Methods, Searches,
    ::testing::Values(OwnedCase{"FindRed", {"Red"}}, OwnedCase{"FindMaxRed", {"Red"}},
                      OwnedCase{"FindGreen", {"Green"}}, OwnedCase{"FindMaxGreen", {"Green"}},
                      OwnedCase{"FindBlue", {"Blue"}}, OwnedCase{"FindMaxBlue", {"Blue"}},
                      OwnedCase{"FindSum", {"Sum"}}, OwnedCase{"FindMaxSum", {"Sum"}},
                      OwnedCase{"FindAll", {"Red", "Green", "Blue", "Sum"}},
                      OwnedCase{"FindMaxAll", {"Red", "Green", "Blue", "Sum"}},
                      OwnedCase{"FindMinRed", {"RedMin"}}, OwnedCase{"FindMinGreen", {"GreenMin"}},
                      OwnedCase{"FindMinBlue", {"BlueMin"}}, OwnedCase{"FindMinSum", {"SumMin"}},
                      OwnedCase{"FindMinAll", {"RedMin", "GreenMin", "BlueMin", "SumMin"}}),
    [](const ::testing::TestParamInfo<OwnedCase> &i) { return std::string(i.param.method); });

// Extremes nobody beats keep their starting positions (-1, -1).
TEST_F(MinMax, UnbeatenStartingValuesKeepPositionMinusOne)
{
    {
        // The maximum starts at 0 and has to be exceeded, so red 0 leaves it at (-1, -1). The
        // minimum starts at 255, and 0 beats it at the first pixel. The fourth byte 0xFF plays no
        // part.
        Ref black = makePicture(host, 3, 2, std::vector<uint32_t>(6, 0xFF000000));
        EXPECT_TRUE(find("FindRed", black));
        auto f = fields();
        EXPECT_EQ((std::vector<int32_t>{f["RedMaxX"], f["RedMaxY"], f["RedMax"], f["RedMinX"], f["RedMinY"], f["RedMin"]}),
                  (std::vector<int32_t>{-1, -1, 0, 0, 0, 0}));
        // The mirror case: 255 beats the starting maximum of 0 at (0, 0) but isn't below the
        // starting minimum of 255, whose position stays -1.
        Ref red = makePicture(host, 3, 2, std::vector<uint32_t>(6, rgb(255, 9, 9)));
        EXPECT_TRUE(find("FindRed", red));
        f = fields();
        EXPECT_EQ((std::vector<int32_t>{f["RedMaxX"], f["RedMaxY"], f["RedMax"], f["RedMinX"], f["RedMinY"], f["RedMin"]}),
                  (std::vector<int32_t>{0, 0, 255, -1, -1, 255}));
        // A sum's minimum starts at 3 * 255 = 765, which white equals without going below it.
        Ref white = makePicture(host, 3, 2, std::vector<uint32_t>(6, rgb(255, 255, 255)), 24);
        EXPECT_TRUE(find("FindSum", white));
        f = fields();
        EXPECT_EQ((std::vector<int32_t>{f["SumMaxX"], f["SumMaxY"], f["SumMax"], f["SumMinX"], f["SumMinY"], f["SumMin"]}),
                  (std::vector<int32_t>{0, 0, 765, -1, -1, 765}));
    }
    finder.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(MinMax, SearchOnNilResetsItsFieldsAndFails)
{
    setAll(777);
    // The starting values are written even though the search fails, so no results of an earlier
    // search remain.
    EXPECT_FALSE(find("FindAll", Ref()));
    for (const char *q : QUANTITIES) {
        auto f = fields();
        std::string s(q);
        // A minimum starts at the largest value its quantity can reach, and a maximum at 0.
        int32_t start = s == "Sum" ? 765 : 255;
        EXPECT_EQ((std::vector<int32_t>{f[s + "MaxX"], f[s + "MaxY"], f[s + "Max"], f[s + "MinX"], f[s + "MinY"],
                                        f[s + "Min"]}),
                  (std::vector<int32_t>{-1, -1, 0, -1, -1, start}))
            << q;
    }
    // Restores the marker that FindAll has overwritten, so that the reset done by a single search
    // can be told from fields it doesn't own.
    setAll(777);
    EXPECT_FALSE(find("FindMinGreen", Ref()));
    auto f = fields();
    EXPECT_EQ(f["GreenMin"], 255);
    EXPECT_EQ(f["GreenMinX"], -1);
    // The maximum of the same quantity and the minimum of another one both keep the marker: a
    // failed search resets no more than the fields it owns.
    EXPECT_EQ(f["GreenMax"], 777);
    EXPECT_EQ(f["RedMin"], 777);
    host.callMethod(finder.get(), "Close");
    EXPECT_EQ(fields()["GreenMin"], 255);  // Close changes nothing
    finder.reset();
    EXPECT_CLEAN_AUDIT(host);
}

}

// What the filter-class suites share: the picture plug-in loaded into a host, filter
// objects, fixture pictures whose channels all differ, and reading results back.
#pragma once

#include "host/pictures.h"
#include "tests/support.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qrv::test {

inline uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
inline uint32_t redOf(uint32_t w) { return (w >> 16) & 0xFF; }
inline uint32_t greenOf(uint32_t w) { return (w >> 8) & 0xFF; }
inline uint32_t blueOf(uint32_t w) { return w & 0xFF; }

// Fields of instance data, read as the host lays them out.
inline int32_t intAt(const unsigned char *data, size_t offset)
{
    int32_t v;
    std::memcpy(&v, data + offset, 4);
    return v;
}
inline double doubleAt(const unsigned char *data, size_t offset)
{
    double v;
    std::memcpy(&v, data + offset, 8);
    return v;
}

// A fixture colour for (x, y): no symmetry, red, green and blue all different, and a fourth
// byte that is not 0, so that a filter's own fourth byte shows.
inline uint32_t fixtureWord(int32_t x, int32_t y)
{
    return 0xA5000000u | rgb((x * 37 + y * 11 + 3) & 0xFF, (x * 13 + y * 71 + 50) & 0xFF, (x * 5 + y * 29 + 100) & 0xFF);
}

// Compares a w x h picture's top-down words with expected(x, y), naming the first pixels
// that differ.
template <typename F>
void expectPixels(const std::vector<uint32_t> &out, int32_t w, int32_t h, F expected)
{
    ASSERT_EQ(out.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t want = expected(x, y);
            if (out[static_cast<size_t>(y) * w + x] != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << out[static_cast<size_t>(y) * w + x]
                              << ", expected " << want;
        }
}

class FilterFixture : public ::testing::Test {
protected:
    FilterFixture() { host.load(plugin("QRVPicture")); }

    Ref picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)> &pixel, int32_t depth = 32)
    {
        std::vector<uint32_t> words;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                words.push_back(pixel(x, y));
        return makePicture(host, w, h, words, depth);
    }
    Ref fixture(int32_t w, int32_t h) { return picture(w, h, fixtureWord); }
    Ref uniform(int32_t w, int32_t h, uint32_t word)
    {
        return picture(w, h, [word](int32_t, int32_t) { return word; });
    }

    // A new filter object with its source set.
    Ref filter(const char *className, const Ref &source)
    {
        Ref f = host.newInstance(className);
        host.setProperty(f.get(), "SourcePicture", Value::object(source));
        return f;
    }

    void setInt(const Ref &f, const char *name, int32_t v) { host.setProperty(f.get(), name, Value::integer(v)); }
    void setReal(const Ref &f, const char *name, double v) { host.setProperty(f.get(), name, Value::real64(v)); }

    bool run(const Ref &f, const char *decl = "Run as boolean", const std::vector<Value> &args = {})
    {
        return host.callMethod(f.get(), decl, args).boolean();
    }

    // DestinationPicture with the reference the read gives; nil when there is none.
    Ref destination(const Ref &f) { return std::move(host.getProperty(f.get(), "DestinationPicture").object); }

    // The destination's pixels as top-down words, fourth byte included.
    std::vector<uint32_t> result(const Ref &f)
    {
        Ref d = destination(f);
        EXPECT_TRUE(d) << "no DestinationPicture";
        return d ? pictureWords(host, d.get()) : std::vector<uint32_t>{};
    }

    // The bytes of an instance's data, as the host laid them out.
    const unsigned char *data(const Ref &f)
    {
        return static_cast<const unsigned char *>(host.instanceData(f.get(), *host.info(f.get())->record));
    }

    int32_t refs(const void *object) { return host.info(object)->refs; }

    void checkReferences(const char *className, const char *runDecl, const std::vector<Value> &runArgs,
                         const std::function<void(const Ref &)> &prepare);

    Host host;
};

// The life of a filter's two pictures: a run gives up the previous destination, a failed
// run leaves none, Close drops both once, a second Close and the destruction drop nothing
// more. `prepare` sets what a successful run needs besides the source.
inline void FilterFixture::checkReferences(const char *className, const char *runDecl,
                                           const std::vector<Value> &runArgs,
                                           const std::function<void(const Ref &)> &prepare)
{
    std::vector<uint32_t> words(6 * 6, 0x00406080);
    Ref source = makePicture(host, 6, 6, words);
    Ref f = host.newInstance(className);
    prepare(f);
    host.setProperty(f.get(), "SourcePicture", Value::object(source));
    EXPECT_EQ(host.info(source.get())->refs, 2);  // ours and the field's

    ASSERT_TRUE(host.callMethod(f.get(), runDecl, runArgs).boolean());
    Ref first = std::move(host.getProperty(f.get(), "DestinationPicture").object);
    ASSERT_TRUE(first);
    EXPECT_EQ(host.info(first.get())->refs, 2);  // the field's and ours

    ASSERT_TRUE(host.callMethod(f.get(), runDecl, runArgs).boolean());
    EXPECT_EQ(host.info(first.get())->refs, 1) << "the second run keeps the first destination";
    Ref second = std::move(host.getProperty(f.get(), "DestinationPicture").object);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(host.info(source.get())->refs, 2) << "a run keeps or drops a source reference";

    // A run without a source fails and leaves no destination behind.
    host.setProperty(f.get(), "SourcePicture", Value::nil());
    EXPECT_EQ(host.info(source.get())->refs, 1);
    EXPECT_FALSE(host.callMethod(f.get(), runDecl, runArgs).boolean());
    EXPECT_EQ(host.info(second.get())->refs, 1);
    EXPECT_FALSE(host.getProperty(f.get(), "DestinationPicture").object);

    // Close drops both pictures once; Close again and destruction drop nothing more.
    host.setProperty(f.get(), "SourcePicture", Value::object(source));
    ASSERT_TRUE(host.callMethod(f.get(), runDecl, runArgs).boolean());
    Ref third = std::move(host.getProperty(f.get(), "DestinationPicture").object);
    host.callMethod(f.get(), "Close");
    EXPECT_EQ(host.info(source.get())->refs, 1);
    EXPECT_EQ(host.info(third.get())->refs, 1);
    EXPECT_FALSE(host.getProperty(f.get(), "SourcePicture").object);
    EXPECT_FALSE(host.getProperty(f.get(), "DestinationPicture").object);
    host.callMethod(f.get(), "Close");
    f.reset();
    EXPECT_EQ(host.info(source.get())->refs, 1);
    EXPECT_EQ(host.info(third.get())->refs, 1);

    // Destroying an object that still holds both pictures drops each once.
    Ref g = host.newInstance(className);
    prepare(g);
    host.setProperty(g.get(), "SourcePicture", Value::object(source));
    ASSERT_TRUE(host.callMethod(g.get(), runDecl, runArgs).boolean());
    Ref fourth = std::move(host.getProperty(g.get(), "DestinationPicture").object);
    g.reset();
    EXPECT_EQ(host.info(source.get())->refs, 1);
    EXPECT_EQ(host.info(fourth.get())->refs, 1);
}

}

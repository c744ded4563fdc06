// PNG files through the host: what is written reads back pixel for pixel at every depth;
// every kind of PNG file (each colour type and bit depth, interlaced or not, with gamma,
// colour-space and transparency chunks and alpha) reads to its stored colours, the same
// on every build; damaged files and files that are no PNG give one line, not a picture.
#include "host/png.h"
#include "host/png_read.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace qrv;

namespace {

// ---- PNG files made here from their raw samples, without any PNG or zlib library.

using test::bigEndianWord;
using test::pngChunk;

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string &data)
{
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(65535, data.size() - at);
        bool last = at + n == data.size();
        out += char(last ? 1 : 0);
        out += char(n & 0xFF);
        out += char(n >> 8);
        out += char(~n & 0xFF);
        out += char((~n >> 8) & 0xFF);
        out += data.substr(at, n);
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return out + bigEndianWord(b << 16 | a);
}

unsigned paethOf(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Fixture {
    int colourType = 2, depth = 8;
    bool interlaced = false;
    uint32_t width = 13, height = 11;
    std::vector<std::string> extra;   // chunks between the header and the palette (gAMA, sRGB)
    std::vector<uint32_t> palette;    // 0xRRGGBB
    std::string transparency;         // tRNS's data, after the palette; none when empty
    std::vector<std::vector<unsigned>> samples;  // per pixel, every channel (alpha too)

    int channels() const { return colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4; }
};

// The scanlines of the pixels (x0 + i·dx, y0 + r·dy), each behind its filter byte; the
// filter of each row is taken in turn from 0 to 4, so that every filter is read back.
std::string scanlines(const Fixture &f, uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy, int &filter)
{
    uint32_t w = f.width > x0 ? (f.width - x0 + dx - 1) / dx : 0, h = f.height > y0 ? (f.height - y0 + dy - 1) / dy : 0;
    if (!w || !h)
        return "";
    unsigned bits = unsigned(f.channels() * f.depth);
    size_t bytes = (size_t(w) * bits + 7) / 8, step = std::max<size_t>(1, bits / 8);
    std::string out;
    std::vector<unsigned char> above(bytes, 0);
    for (uint32_t r = 0; r < h; ++r) {
        std::vector<unsigned char> raw(bytes, 0);
        size_t bit = 0;
        for (uint32_t i = 0; i < w; ++i)
            for (unsigned s : f.samples[size_t(y0 + r * dy) * f.width + x0 + i * dx]) {
                if (f.depth == 16) {
                    raw[bit / 8] = (unsigned char)(s >> 8);
                    raw[bit / 8 + 1] = (unsigned char)s;
                } else {
                    raw[bit / 8] |= (unsigned char)(s << (8 - f.depth - bit % 8));
                }
                bit += unsigned(f.depth);
            }
        out += char(filter);
        for (size_t i = 0; i < bytes; ++i) {
            int a = i >= step ? raw[i - step] : 0, b = above[i], c = i >= step ? above[i - step] : 0;
            int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? int(paethOf(a, b, c)) : 0;
            out += char((raw[i] - predicted) & 0xFF);
        }
        above = raw;
        filter = (filter + 1) % 5;
    }
    return out;
}

// The file of the fixture; `rows` and `stream` may change the scanlines and the zlib
// stream before they are stored, to make damaged files.
using Change = std::function<void(std::string &)>;
std::string pngFile(const Fixture &f, const Change &rows = {}, const Change &stream = {})
{
    std::string ihdr = bigEndianWord(f.width) + bigEndianWord(f.height) + char(f.depth) + char(f.colourType) + '\0' + '\0' + char(f.interlaced);
    std::string file = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
    for (const std::string &c : f.extra)
        file += c;
    if (!f.palette.empty()) {
        std::string entries;
        for (uint32_t c : f.palette)
            entries += std::string{char(c >> 16), char(c >> 8), char(c)};
        file += pngChunk("PLTE", entries);
    }
    if (!f.transparency.empty())
        file += pngChunk("tRNS", f.transparency);
    std::string image;
    int filter = 0;
    if (f.interlaced) {
        const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto &p : passes)
            image += scanlines(f, p[0], p[1], p[2], p[3], filter);
    } else {
        image = scanlines(f, 0, 0, 1, 1, filter);
    }
    if (rows)
        rows(image);
    // The image data in two IDAT chunks, as encoders split it.
    std::string z = zlibStored(image);
    if (stream)
        stream(z);
    file += pngChunk("IDAT", z.substr(0, z.size() / 2)) + pngChunk("IDAT", z.substr(z.size() / 2));
    return file + pngChunk("IEND", "");
}

// Samples seeded by the case, half of them at the ends of the range.
void fillSamples(Fixture &f, uint32_t seed)
{
    unsigned top = (1u << f.depth) - 1;
    unsigned indices = f.colourType == 3 ? unsigned(f.palette.size()) : top + 1;
    f.samples.assign(size_t(f.width) * f.height, {});
    for (auto &pixel : f.samples)
        for (int c = 0; c < f.channels(); ++c) {
            seed = seed * 1103515245u + 12345u;
            unsigned r = seed >> 8;
            pixel.push_back(f.colourType == 3 ? r % indices : r % 4 == 0 ? 0 : r % 4 == 1 ? top : r % (top + 1));
        }
}

// What the host is to read from the samples: the stored colours, by the stated rule.
std::vector<uint32_t> storedColours(const Fixture &f)
{
    auto eight = [&](unsigned v) { return f.depth == 16 ? (v + 128) / 257 : f.depth == 8 ? v : v * 255 / ((1u << f.depth) - 1); };
    std::vector<uint32_t> out;
    for (const auto &s : f.samples) {
        if (f.colourType == 3)
            out.push_back(f.palette[s[0]]);
        else if (f.colourType == 0 || f.colourType == 4)
            out.push_back(eight(s[0]) * 0x010101u);
        else
            out.push_back(eight(s[0]) << 16 | eight(s[1]) << 8 | eight(s[2]));
    }
    return out;
}

std::string writeFile(const std::string &name, const std::string &bytes)
{
    std::string path = test::tempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}

TEST(PngFiles, WriteThenReadKeepsEveryPixelAtEveryDepth)
{
    Host host;
    std::string path = test::tempPath("qrv_png_roundtrip.png");
    Ref source = makePicture(host, 3, 2, {0xFF123456, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000});
    const std::vector<uint32_t> rgb = {0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    std::string error;
    ASSERT_TRUE(savePng(host, source.get(), path, error)) << error;
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        Ref back = loadPng(host, path, depth, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(pictureState(host, back.get()).depth, depth);
        // Through the file the pixels reach the picture as if made at that depth directly;
        // the fourth byte is not written, so it reads back 0.
        Ref direct = makePicture(host, 3, 2, rgb, depth);
        EXPECT_EQ(pictureWords(host, back.get()), pictureWords(host, direct.get()));
        if (depth != 1 && depth != 2) {
            EXPECT_EQ(pictureWords(host, back.get()), rgb);
        }
    }
    std::remove(path.c_str());
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Every colour type at every bit depth PNG has, interlaced and not, each with chunks that a
// converting reader would apply (gamma 1.0 or 0.45455, sRGB, transparency) and, where
// the type has one, an alpha channel: each reads to the colours stored in the file.
TEST(PngFiles, EveryKindOfFileReadsToItsStoredColours)
{
    const std::string gamma1 = pngChunk("gAMA", bigEndianWord(100000)), gammaSrgb = pngChunk("gAMA", bigEndianWord(45455)), srgb = pngChunk("sRGB", std::string(1, '\0'));
    struct Kind {
        int colourType, depth;
    } const kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                       {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    Host host;
    uint32_t seed = 1;
    for (const Kind &k : kinds)
        for (bool interlaced : {false, true})
            for (uint32_t size : {1u, 13u}) {
                Fixture f;
                f.colourType = k.colourType;
                f.depth = k.depth;
                f.interlaced = interlaced;
                f.width = size;
                f.height = size == 1 ? 1 : 11;
                if (f.colourType == 3)
                    for (unsigned i = 0; i < std::min(256u, (1u << f.depth) - (f.depth > 1)); ++i)
                        f.palette.push_back((i * 2654435761u) & 0xFFFFFF);
                f.extra.push_back(seed % 2 ? gamma1 : gammaSrgb);
                if (seed % 3 == 0)
                    f.extra.push_back(srgb);
                // Transparency: a grey or RGB colour key, or alphas for the palette.
                if (f.colourType == 0)
                    f.transparency = std::string{'\0', char(f.depth == 16 ? 0x80 : 0)};
                if (f.colourType == 2)
                    f.transparency = std::string(6, '\0');
                if (f.colourType == 3)
                    f.transparency = std::string("\x00\x40\x80", std::min<size_t>(3, f.palette.size()));
                fillSamples(f, seed++);
                std::string path = writeFile("qrv_png_kind.png", pngFile(f));
                SCOPED_TRACE("colour type " + std::to_string(f.colourType) + ", " + std::to_string(f.depth) + " bits, " +
                             std::to_string(f.width) + " x " + std::to_string(f.height) + (interlaced ? ", interlaced" : ""));
                std::string error;
                Ref p = loadPng(host, path, 32, error);
                ASSERT_TRUE(p) << error;
                EXPECT_EQ(test::pictureSize(host, p.get()), std::to_string(f.width) + "x" + std::to_string(f.height));
                EXPECT_EQ(pictureWords(host, p.get()), storedColours(f));
                std::remove(path.c_str());
            }
    EXPECT_CLEAN_AUDIT(host);
}

// The two pixels that a converting reader changes: a sample of 143 under gamma 1.0, and an
// RGBA pixel (255, 95, 8) with alpha 131. Both read as stored.
TEST(PngFiles, GammaAndAlphaLeaveTheStoredColour)
{
    Fixture gamma;
    gamma.width = gamma.height = 1;
    gamma.extra = {pngChunk("gAMA", bigEndianWord(100000))};
    gamma.samples = {{143, 143, 143}};
    Fixture alpha;
    alpha.colourType = 6;
    alpha.width = alpha.height = 1;
    alpha.samples = {{255, 95, 8, 131}};
    Host host;
    for (const auto &[f, colour] : {std::pair{gamma, 0x8F8F8Fu}, std::pair{alpha, 0xFF5F08u}}) {
        std::string path = writeFile("qrv_png_stored.png", pngFile(f)), error;
        Ref p = loadPng(host, path, 32, error);
        ASSERT_TRUE(p) << error;
        EXPECT_EQ(pictureWords(host, p.get()), std::vector<uint32_t>{colour});
        std::remove(path.c_str());
    }
    EXPECT_CLEAN_AUDIT(host);
}

// Files that are damaged or no PNG give an error of one line that names the file and says
// what is wrong, never a picture.
TEST(PngFiles, DamagedFilesGiveOneLineNamingTheFile)
{
    Fixture good;
    fillSamples(good, 7);
    const std::string file = pngFile(good);
    const size_t idat = file.find("IDAT") - 4, iend = file.rfind("IEND") - 4;
    auto flipped = [&](size_t at) {
        std::string f = file;
        f[at] = char(f[at] ^ 0x20);
        return f;
    };
    auto withChunk = [&](size_t at, const std::string &c) { return file.substr(0, at) + c + file.substr(at); };
    Fixture indexed;
    indexed.colourType = 3;
    indexed.palette = {0x102030, 0x405060};
    fillSamples(indexed, 3);
    indexed.samples[40][0] = 2;  // past the palette of two
    Fixture noPalette = indexed;
    noPalette.samples[40][0] = 1;
    noPalette.palette.clear();
    Fixture badDepth = good;
    badDepth.depth = 4;  // RGB has no 4-bit samples
    const std::string filterFive = pngFile(good, [](std::string &rows) { rows[0] = 5; });
    // The first block's type made 3, which deflate does not have.
    const std::string badBlock = pngFile(good, {}, [](std::string &z) { z[2] = 7; });
    const std::string ihdr = pngChunk("IHDR", bigEndianWord(1u << 26) + bigEndianWord(1) + std::string("\x08\x02\x00\x00\x00", 5));
    struct Case {
        const char *name;
        std::string bytes;
        const char *says;
    } const cases[] = {
        {"empty", "", "not a PNG file"},
        {"a GIF", "GIF89a this is no PNG", "not a PNG file"},
        {"cut in its header", file.substr(0, 20), "ends too soon"},
        {"cut in its image data", file.substr(0, idat + 40), "ends too soon"},
        {"without IEND", file.substr(0, iend), "ends too soon"},
        {"a header byte changed", flipped(18), "checksum of chunk IHDR does not match"},
        {"an image byte changed", flipped(idat + 30), "checksum of chunk IDAT does not match"},
        {"an ancillary chunk's byte changed", withChunk(idat, pngChunk("tEXt", "a").replace(8, 1, "b")), "checksum of chunk tEXt"},
        {"an unknown critical chunk", withChunk(idat, pngChunk("QRVx", "")), "cannot do without (QRVx)"},
        {"image data that stops at a chunk", withChunk(file.find("IDAT", idat + 8) - 4, pngChunk("tEXt", "a")), "image data ends too soon"},
        {"image data split by a chunk", withChunk(iend, pngChunk("tEXt", "a") + pngChunk("IDAT", "")), "split by other chunks"},
        {"a palette index past the palette", pngFile(indexed), "names colour 2 of a palette of 2"},
        {"no palette", pngFile(noPalette), "its palette (PLTE) is missing"},
        {"4-bit RGB", pngFile(badDepth), "colour type 2 at 4 bits"},
        {"row filter 5", filterFive, "filter type 5"},
        {"a deflate block of type 3", badBlock, "image data does not inflate"},
        {"too wide", file.substr(0, 8) + ihdr, "picture of 67108864 x 1 is too large"},
    };
    Host host;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("qrv_png_damaged.png", c.bytes), error;
        EXPECT_FALSE(loadPng(host, path, 32, error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        std::remove(path.c_str());
    }
    std::string error;
    EXPECT_FALSE(loadPng(host, test::tempPath("qrv_png_missing.png"), 32, error));
    EXPECT_NE(error.find("qrv_png_missing.png"), std::string::npos) << error;
    EXPECT_FALSE(savePng(host, nullptr, test::tempPath("qrv_png_nil.png"), error));
    EXPECT_CLEAN_AUDIT(host);
}

// A picture wider or taller than PNG files hold here is refused before anything is
// written, in a line that says why.
TEST(PngFiles, APictureTooLargeForPngIsRefusedBeforeWriting)
{
    Host host;
    std::string path = test::tempPath("qrv_png_tall.png"), png, error;
    Ref tall = makePicture(host, 1, int32_t(kMaxPngSide) + 1, std::vector<uint32_t>(kMaxPngSide + 1, 0x123456));
    EXPECT_FALSE(encodePng(host, tall.get(), png, error));
    EXPECT_EQ(error, "a picture of 1 x 1000001 cannot be saved as PNG: at most 1000000 pixels on a side");
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(savePng(host, tall.get(), path, error));
    EXPECT_TRUE(test::fileBytes(path).empty());
    Ref side = makePicture(host, 1, int32_t(kMaxPngSide), std::vector<uint32_t>(kMaxPngSide, 0x123456));
    EXPECT_TRUE(encodePng(host, side.get(), png, error)) << error;
    tall.reset();
    side.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The gallery's scripts and the drawing aids they call (see cli/gallery.h).
#include "cli/gallery.h"

#include "host/pictures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qrv::cli {

namespace {

namespace fs = std::filesystem;

void *pictureArgument(Host &host, const Value &v, const char *aid)
{
    void *p = v.asObject();
    if (!p || !isPicture(host, p))
        throw HostError(std::string(aid) + " needs a picture");
    return p;
}

// 16 swatches a row, 12 pixels each, a one-pixel white gap.
Result swatches(Host &host, void *, const std::vector<Value> &args)
{
    void *palette = args[0].asObject();
    if (!palette)
        throw HostError("Swatches needs a palette");
    int32_t count = host.getProperty(palette, "Count").integer();
    const int32_t cell = 13, columns = 16;
    int32_t shown = std::clamp(count, 0, 256);
    int32_t rows = std::max(1, (shown + columns - 1) / columns);
    std::vector<uint32_t> words(static_cast<size_t>(columns * cell) * rows * cell, 0xFFFFFF);
    for (int32_t i = 0; i < shown; ++i) {
        uint32_t c = host.callMethod(palette, "Col(i as integer) as color", {Value::integer(i)}).word() & 0xFFFFFF;
        int32_t x0 = (i % columns) * cell, y0 = (i / columns) * cell;
        for (int32_t y = 0; y < cell - 1; ++y)
            for (int32_t x = 0; x < cell - 1; ++x)
                words[static_cast<size_t>(y0 + y) * columns * cell + x0 + x] = c;
    }
    return Result::holding(makePicture(host, columns * cell, rows * cell, words));
}

uint32_t counter(const unsigned char *block, int v)
{
    return uint32_t(block[v * 4]) | uint32_t(block[v * 4 + 1]) << 8 | uint32_t(block[v * 4 + 2]) << 16 |
           uint32_t(block[v * 4 + 3]) << 24;
}

// Bars on a square-root scale, so that one huge peak (a black background) does not flatten
// the rest; where channels reach the same height their colours mix.
Result histogram(Host &host, void *, const std::vector<Value> &args)
{
    const unsigned char *blocks[3];
    for (int c = 0; c < 3; ++c) {
        void *block = args[c].asObject();
        if (!block || host.memoryBlockSize(block) < 1024)
            throw HostError("Histogram needs three MemoryBlocks of 256 four-byte counters");
        blocks[c] = host.memoryBlockData(block);
    }
    const int32_t w = 256, h = 160;
    double top = 1;
    for (int v = 0; v < 256; ++v)
        for (const unsigned char *b : blocks)
            top = std::max(top, std::sqrt(double(counter(b, v))));
    std::vector<uint32_t> words(static_cast<size_t>(w) * h, 0xFFFFFF);
    const uint32_t shifts[] = {16, 8, 0};
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            int32_t bar = static_cast<int32_t>(std::sqrt(double(counter(blocks[c], v))) * (h - 1) / top);
            for (int32_t y = h - 1 - bar; y < h; ++y) {
                uint32_t &p = words[static_cast<size_t>(y) * w + v];
                p = (p == 0xFFFFFF ? 0 : p) | 0xC0u << shifts[c];
            }
        }
    return Result::holding(makePicture(host, w, h, words));
}

Result cross(Host &host, void *, const std::vector<Value> &args)
{
    void *source = pictureArgument(host, args[0], "Cross");
    PictureState s = pictureState(host, source);
    std::vector<uint32_t> words = pictureWords(host, source);
    int32_t cx = args[1].asInteger(), cy = args[2].asInteger();
    uint32_t colour = args[3].word & 0xFFFFFF;
    for (int32_t d = -12; d <= 12; ++d)
        for (int32_t t = -1; t <= 1; ++t) {
            int64_t points[2][2] = {{int64_t(cx) + d, int64_t(cy) + t}, {int64_t(cx) + t, int64_t(cy) + d}};
            for (auto &p : points)
                if (p[0] >= 0 && p[0] < s.width && p[1] >= 0 && p[1] < s.height)
                    words[static_cast<size_t>(p[1]) * s.width + static_cast<size_t>(p[0])] = colour;
        }
    return Result::holding(makePicture(host, s.width, s.height, words));
}

Result pictureFromARGB(Host &host, void *, const std::vector<Value> &args)
{
    void *block = args[0].asObject();
    int32_t w = args[1].asInteger(), h = args[2].asInteger();
    if (!block || w <= 0 || h <= 0 || int64_t(w) * h * 4 > host.memoryBlockSize(block))
        throw HostError("PictureFromARGB needs a MemoryBlock of width x height four-byte words");
    const unsigned char *bytes = host.memoryBlockData(block);
    std::vector<uint32_t> words(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16;
    return Result::holding(makePicture(host, w, h, words));
}

Result samePixels(Host &host, void *, const std::vector<Value> &args)
{
    std::vector<uint32_t> a = pictureWords(host, pictureArgument(host, args[0], "SamePixels"));
    std::vector<uint32_t> b = pictureWords(host, pictureArgument(host, args[1], "SamePixels"));
    int32_t same = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        same += (a[i] & 0xFFFFFF) == (b[i] & 0xFFFFFF);
    return Result::of(Value::integer(same));
}

}

std::vector<GalleryScript> galleryScripts(const std::string &folder)
{
    std::vector<GalleryScript> scripts;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".qrv")
            continue;
        GalleryScript s;
        s.file = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        s.text = all.str();
        std::string first = s.text.substr(0, s.text.find('\n'));
        s.title = first.rfind("' ", 0) == 0 ? first.substr(2) : s.file;
        scripts.push_back(std::move(s));
    }
    if (scripts.empty())
        throw HostError("no gallery scripts (*.qrv) in " + folder);
    std::sort(scripts.begin(), scripts.end(), [](const GalleryScript &a, const GalleryScript &b) { return a.file < b.file; });
    return scripts;
}

std::vector<ScriptFunction> galleryAids()
{
    return {
        {"", "Swatches(p as PaletteQRV) as Picture", swatches},
        {"", "Histogram(red as MemoryBlock, green as MemoryBlock, blue as MemoryBlock) as Picture", histogram},
        {"", "Cross(p as Picture, x as Integer, y as Integer, c as Color) as Picture", cross},
        {"", "PictureFromARGB(block as MemoryBlock, width as Integer, height as Integer) as Picture", pictureFromARGB},
        {"", "SamePixels(a as Picture, b as Picture) as Integer", samePixels},
    };
}

std::vector<std::pair<std::string, Ref>> galleryVariables(Host &host, int32_t width, int32_t height,
                                                          const std::vector<uint32_t> &sample)
{
    std::vector<uint32_t> ramp(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t g = width > 1 ? static_cast<uint32_t>(int64_t(x) * 255 / (width - 1)) : 0;
            ramp[static_cast<size_t>(y) * width + x] = g << 16 | g << 8 | g;
        }
    std::vector<std::pair<std::string, Ref>> variables;
    variables.emplace_back("pic", makePicture(host, width, height, sample));
    variables.emplace_back("mask", makePicture(host, width, height, ramp));
    return variables;
}

}

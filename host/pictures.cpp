// Pictures, Graphics and device contexts as the host keeps them (see host/pictures.h).
#include "host/pictures.h"

#include "host/entries.h"
#include "platform/parallel.h"
#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <set>
#include <string>

namespace qrv {

namespace {

constexpr uint32_t HEADER_BYTES = 40;
constexpr int64_t MAX_PICTURE_BYTES = int64_t(1) << 28;  // 256 MiB of pixels at most

struct GraphicsObject;

struct PictureObject {
    int32_t width = 0, height = 0, depth = 32;  // depth kPlainPicture, kDibAsGiven: those kinds
    HGLOBAL block = nullptr;
    std::vector<uint32_t> plain;                 // plain kind: top-down words
    int32_t descriptionLocks = 0;
    GraphicsObject *graphics = nullptr;          // owned: the picture holds its one reference
};

struct GraphicsObject {
    PictureObject *picture = nullptr;            // cleared when the picture goes
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t *bits = nullptr;                    // top-down words of the section
};

std::set<PictureObject *> &livePictures()
{
    static std::set<PictureObject *> all;
    return all;
}

// ---- making new pictures fast ---------------------------------------------------------------

// Blocks of released 32-bit pictures, kept for new pictures of the same size: a fresh
// block of that size would be fresh pages from the system, each cleared by it and faulted
// in at first touch. The blocks kept hold at most KEPT_BYTES in all; the oldest go first.
// Smaller blocks are left to the allocator, which reuses those well.
constexpr SIZE_T KEEP_FROM_BYTES = SIZE_T(1) << 20;
constexpr SIZE_T KEPT_BYTES = SIZE_T(512) << 20;

struct KeptBlock {
    HGLOBAL block;
    SIZE_T bytes;
};

std::deque<KeptBlock> &keptBlocks()  // oldest first
{
    static std::deque<KeptBlock> all;
    return all;
}

SIZE_T keptBytes()
{
    SIZE_T total = 0;
    for (const KeptBlock &k : keptBlocks())
        total += k.bytes;
    return total;
}

// A kept block of exactly `bytes`, now the caller's; null when there is none.
HGLOBAL takeKeptBlock(SIZE_T bytes)
{
    auto &kept = keptBlocks();
    for (auto it = kept.end(); it != kept.begin();) {
        --it;
        if (it->bytes == bytes) {
            HGLOBAL block = it->block;
            kept.erase(it);
            return block;
        }
    }
    return nullptr;
}

// Keeps a released picture's block for the next picture of its size, or frees it.
void keepOrFree(HGLOBAL block, SIZE_T bytes)
{
    bool unlocked = (GlobalFlags(block) & GMEM_LOCKCOUNT) == 0;
    if (!unlocked || bytes < KEEP_FROM_BYTES || bytes > KEPT_BYTES) {
        GlobalFree(block);
        return;
    }
    auto &kept = keptBlocks();
    kept.push_back({block, bytes});
    for (SIZE_T total = keptBytes(); total > KEPT_BYTES; total = keptBytes()) {
        GlobalFree(kept.front().block);
        kept.pop_front();
    }
}

// What filling one pixel costs, in nanoseconds, as the runner's plans count it.
constexpr double FILL_PIXEL_NANOSECONDS = 0.1;
// Beyond this many bytes the rows are written with stores past the caches: nothing of a
// picture this large stays there for the plug-in anyway, and no line is read from memory
// only to be overwritten.
constexpr size_t STREAM_FROM_BYTES = size_t(8) << 20;

struct FillJob {
    uint32_t *words;
    int32_t width;
    uint32_t colour;
    bool stream;
};

void fillWords(uint32_t *words, size_t count, uint32_t colour, bool stream)
{
    if (!stream) {
        std::fill_n(words, count, colour);
        return;
    }
    size_t head = std::min(count, (size_t(16) - reinterpret_cast<uintptr_t>(words) % 16) % 16 / 4);
    std::fill_n(words, head, colour);
    words += head;
    count -= head;
    __m128i four = _mm_set1_epi32(int(colour));
    size_t body = count / 4 * 4;
    for (size_t i = 0; i < body; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i *>(words + i), four);
    _mm_sfence();
    std::fill_n(words + body, count - body, colour);
}

void fillBand(void *context, const BandTask *task)
{
    const FillJob *job = static_cast<const FillJob *>(context);
    fillWords(job->words + size_t(task->first) * size_t(job->width), size_t(task->end - task->first) * size_t(job->width),
              job->colour, job->stream);
}

}

void fillPixels(uint32_t *bottomRow, int32_t width, int32_t height, uint32_t colour)
{
    if (width <= 0 || height <= 0)
        return;
    FillJob job = {bottomRow, width, colour, size_t(width) * size_t(height) * 4 > STREAM_FROM_BYTES};
    runInBands(height, width * FILL_PIXEL_NANOSECONDS, fillBand, &job);
}

void releaseKeptPictureBlocks()
{
    for (const KeptBlock &k : keptBlocks())
        GlobalFree(k.block);
    keptBlocks().clear();
}

size_t keptPictureBlocks() { return keptBlocks().size(); }

namespace {

int32_t strideOf(int32_t width, int32_t depth)
{
    int64_t bytes = int64_t(width) * depth / 8;
    if ((int64_t(width) * depth) % 8)
        ++bytes;  // a partial byte at the end of an indexed row still takes room
    return static_cast<int32_t>((bytes + 3) & ~int64_t(3));
}

uint32_t tableEntries(int32_t depth) { return depth <= 8 ? (1u << depth) : 0; }

// The fixed palettes of the indexed depths.
std::vector<uint32_t> fixedPalette(int32_t depth)
{
    std::vector<uint32_t> p;
    switch (depth) {
    case 1: p = {0x000000, 0xFFFFFF}; break;
    case 2: p = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF}; break;
    case 4:
        p = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
             0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        break;
    case 8:
        for (uint32_t r = 0; r < 6; ++r)
            for (uint32_t g = 0; g < 6; ++g)
                for (uint32_t b = 0; b < 6; ++b)
                    p.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
        for (uint32_t i = 0; i < 40; ++i) {
            uint32_t v = (i * 255 + 19) / 39;
            p.push_back(v << 16 | v << 8 | v);
        }
        break;
    }
    return p;
}

size_t nearest(const std::vector<uint32_t> &palette, uint32_t colour)
{
    size_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        int64_t d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int64_t c = int64_t((colour >> shift) & 0xFF) - int64_t((palette[i] >> shift) & 0xFF);
            d += c * c;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The header of a 32-bit BI_RGB DIB of top-down rows, as the host draws and mirrors them.
BITMAPINFO topDown32(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = HEADER_BYTES;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A locked view of a DIB picture's block, for the host's own short accesses.
struct DibView {
    HGLOBAL block;
    unsigned char *base;
    explicit DibView(HGLOBAL b) : block(b), base(static_cast<unsigned char *>(GlobalLock(b))) {}
    ~DibView() { if (base) GlobalUnlock(block); }
    DibView(const DibView &) = delete;
    DibView &operator=(const DibView &) = delete;
    RGBQUAD *table() const { return reinterpret_cast<RGBQUAD *>(base + HEADER_BYTES); }
};

unsigned char *bottomRow(const DibView &v, int32_t depth)
{
    return v.base + HEADER_BYTES + tableEntries(depth) * 4;
}

std::vector<uint32_t> readTable(const DibView &v, int32_t depth)
{
    std::vector<uint32_t> t(tableEntries(depth));
    for (size_t i = 0; i < t.size(); ++i) {
        const RGBQUAD &q = v.table()[i];
        t[i] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
    return t;
}

// Where the rows (or runs) of a packed DIB kept as given start, as its header places them:
// behind the header, the three masks of BI_BITFIELDS (which lie after the first 40 bytes,
// so a header of 52 bytes or more holds them), and the colour table (colours-used
// entries, or 2^bits up to 8 bits; 3 bytes each behind the 12-byte core header, else 4).
// False for a header GDI has no rows for, and when the rows (the image size of runs) do
// not end inside the block, where GDI would read beyond it.
bool givenDibBits(const unsigned char *base, uint64_t blockBytes, uint64_t &offset)
{
    uint32_t size;
    std::memcpy(&size, base, 4);
    if (size > blockBytes)
        return false;
    uint64_t width, height, bits, table, bytes = 0;
    if (size == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, base, sizeof h);
        width = h.bcWidth;
        height = h.bcHeight;
        bits = h.bcBitCount;
        table = (bits <= 8 ? uint64_t(1) << bits : 0) * 3;
        offset = size + table;
    } else if (size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, base, sizeof h);
        width = h.biWidth > 0 ? uint64_t(h.biWidth) : 0;
        height = h.biHeight < 0 ? uint64_t(-int64_t(h.biHeight)) : uint64_t(h.biHeight);
        bits = h.biBitCount;
        table = (h.biClrUsed ? h.biClrUsed : bits <= 8 ? uint64_t(1) << bits : 0) * 4;
        uint64_t front = h.biCompression == BI_BITFIELDS ? std::max<uint64_t>(size, sizeof(BITMAPINFOHEADER) + 12) : size;
        offset = front + table;  // below 2^35
        if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
            bytes = h.biSizeImage;
    } else {
        return false;
    }
    if (offset > blockBytes)
        return false;
    if (bytes)  // runs
        return bytes <= blockBytes - offset;
    if (bits == 0 || bits > 32 || width == 0 || height == 0)
        return false;
    uint64_t stride = (width * bits + 31) / 32 * 4;  // below 2^38
    return stride <= (blockBytes - offset) / height;
}

// Top-down words 0x00RRGGBB of a packed DIB kept as given, drawn by GDI into a 32-bit
// section; false (words unset) when GDI does not draw it or its block does not hold the
// rows its header describes (GDI would read beyond the block).
bool drawnByGdi(const PictureObject &p, std::vector<uint32_t> &words)
{
    DibView v(p.block);
    if (!v.base)
        return false;
    uint64_t offset = 0;
    if (!givenDibBits(v.base, GlobalSize(p.block), offset))
        return false;
    BITMAPINFO info = topDown32(p.width, p.height);
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool drawn = false;
    if (section && bits) {
        HGDIOBJ previous = SelectObject(dc, section);
        drawn = StretchDIBits(dc, 0, 0, p.width, p.height, 0, 0, p.width, p.height, v.base + offset,
                              reinterpret_cast<const BITMAPINFO *>(v.base), DIB_RGB_COLORS, SRCCOPY) != 0;
        GdiFlush();
        if (drawn) {
            const auto *drawnWords = static_cast<const uint32_t *>(bits);
            words.assign(drawnWords, drawnWords + size_t(p.width) * size_t(p.height));
            for (uint32_t &w : words)
                w &= 0x00FFFFFF;
        }
        SelectObject(dc, previous);
    }
    if (section)
        DeleteObject(section);
    if (dc)
        DeleteDC(dc);
    return drawn;
}

// Top-down words of the picture as it is stored now.
std::vector<uint32_t> storedWords(const PictureObject &p)
{
    if (p.depth == kPlainPicture)
        return p.plain;
    if (p.depth == kDibAsGiven) {
        std::vector<uint32_t> words;
        if (!drawnByGdi(p, words))
            throw HostError("a picture's DIB is one GDI does not draw");
        return words;
    }
    DibView v(p.block);
    if (!v.base)
        throw HostError("a picture's pixel block cannot be locked");
    int32_t stride = strideOf(p.width, p.depth);
    unsigned char *bottom = bottomRow(v, p.depth);
    std::vector<uint32_t> words;
    if (p.depth == 32) {  // rows as they are, each word written once
        words.reserve(size_t(p.width) * size_t(p.height));
        for (int32_t y = 0; y < p.height; ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(bottom + size_t(p.height - 1 - y) * stride);
            words.insert(words.end(), row, row + p.width);
        }
        return words;
    }
    words.resize(size_t(p.width) * size_t(p.height));
    std::vector<uint32_t> table = readTable(v, p.depth);
    for (int32_t y = 0; y < p.height; ++y) {
        const unsigned char *row = bottom + size_t(p.height - 1 - y) * stride;
        uint32_t *out = &words[size_t(y) * p.width];
        switch (p.depth) {
        case 32: std::memcpy(out, row, size_t(p.width) * 4); break;
        case 24:
            for (int32_t x = 0; x < p.width; ++x)
                out[x] = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            break;
        default: {
            int32_t perByte = 8 / p.depth;
            uint32_t mask = (1u << p.depth) - 1;
            for (int32_t x = 0; x < p.width; ++x) {
                int shift = 8 - p.depth * (x % perByte + 1);
                out[x] = table[(row[x / perByte] >> shift) & mask];
            }
        }
        }
    }
    return words;
}

// Stores top-down words into the picture in its own form; indexed pictures take the
// nearest entry of their colour table.
void storeWords(PictureObject &p, const std::vector<uint32_t> &words)
{
    if (p.depth == kDibAsGiven)
        throw HostError("a DIB kept as given is not written by the host");
    if (p.depth == kPlainPicture) {
        for (size_t i = 0; i < words.size(); ++i)
            p.plain[i] = words[i] & 0x00FFFFFF;
        return;
    }
    DibView v(p.block);
    if (!v.base)
        throw HostError("a picture's pixel block cannot be locked");
    std::vector<uint32_t> table = readTable(v, p.depth);
    int32_t stride = strideOf(p.width, p.depth);
    unsigned char *bottom = bottomRow(v, p.depth);
    for (int32_t y = 0; y < p.height; ++y) {
        unsigned char *row = bottom + size_t(p.height - 1 - y) * stride;
        const uint32_t *in = &words[size_t(y) * p.width];
        switch (p.depth) {
        case 32: std::memcpy(row, in, size_t(p.width) * 4); break;
        case 24:
            for (int32_t x = 0; x < p.width; ++x) {
                row[3 * x] = in[x] & 0xFF;
                row[3 * x + 1] = (in[x] >> 8) & 0xFF;
                row[3 * x + 2] = (in[x] >> 16) & 0xFF;
            }
            break;
        default: {
            std::memset(row, 0, size_t(stride));
            int32_t perByte = 8 / p.depth;
            size_t lastIndex = SIZE_MAX;
            uint32_t lastColour = 0;
            for (int32_t x = 0; x < p.width; ++x) {
                uint32_t colour = in[x] & 0x00FFFFFF;
                if (lastIndex == SIZE_MAX || colour != lastColour) {
                    lastIndex = nearest(table, colour);
                    lastColour = colour;
                }
                int shift = 8 - p.depth * (x % perByte + 1);
                row[x / perByte] = static_cast<unsigned char>(row[x / perByte] | (lastIndex << shift));
            }
        }
        }
    }
}

// Every pixel of a DIB of 24 or 32 bits set to `fill`, row by row in place.
void fillRows(PictureObject &p, uint32_t fill)
{
    DibView v(p.block);
    if (!v.base)
        throw HostError("a picture's pixel block cannot be locked");
    int32_t stride = strideOf(p.width, p.depth);
    unsigned char *row = bottomRow(v, p.depth);
    if (p.depth == 32) {  // rows without padding: one run of words
        fillPixels(reinterpret_cast<uint32_t *>(row), p.width, p.height, fill);
        return;
    }
    for (int32_t y = 0; y < p.height; ++y, row += stride) {
        for (int32_t x = 0; x < p.width; ++x) {
            row[3 * x] = fill & 0xFF;
            row[3 * x + 1] = (fill >> 8) & 0xFF;
            row[3 * x + 2] = (fill >> 16) & 0xFF;
        }
    }
}

// A 32-bit DIB's rows straight to or from top-down words, with no copy between.
void copyRows32(PictureObject &p, uint32_t *words, bool toPicture)
{
    DibView v(p.block);
    if (!v.base)
        throw HostError("a picture's pixel block cannot be locked");
    int32_t stride = strideOf(p.width, 32);
    unsigned char *bottom = bottomRow(v, 32);
    size_t bytes = size_t(p.width) * 4;
    for (int32_t y = 0; y < p.height; ++y) {
        unsigned char *row = bottom + size_t(p.height - 1 - y) * stride;
        uint32_t *line = words + size_t(y) * p.width;
        if (toPicture)
            std::memcpy(row, line, bytes);
        else
            std::memcpy(line, row, bytes);
    }
}

// The DC's section mirrors the picture; see host/pictures.h.
void pullFromGraphics(PictureObject &p)
{
    GraphicsObject *g = p.graphics;
    if (!g || !g->bits)
        return;
    GdiFlush();
    if (p.depth == 32)
        copyRows32(p, g->bits, true);
    else
        storeWords(p, std::vector<uint32_t>(g->bits, g->bits + size_t(p.width) * size_t(p.height)));
}

void pushToGraphics(PictureObject &p)
{
    GraphicsObject *g = p.graphics;
    if (!g || !g->bits)
        return;
    GdiFlush();
    if (p.depth == 32) {
        copyRows32(p, g->bits, false);
        return;
    }
    std::vector<uint32_t> words = storedWords(p);
    std::memcpy(g->bits, words.data(), words.size() * 4);
}

void destroyGraphics(GraphicsObject *g)
{
    if (g->picture) {
        pullFromGraphics(*g->picture);
        g->picture->graphics = nullptr;
    }
    if (g->dc) {
        SelectObject(g->dc, g->previous);
        DeleteObject(g->section);
        DeleteDC(g->dc);
    }
    delete g;
}

void destroyPicture(PictureObject *p)
{
    livePictures().erase(p);
    if (GraphicsObject *g = p->graphics) {
        // what the DC holds is not pulled back: no one can see this picture again
        g->picture = nullptr;
        p->graphics = nullptr;
        Host *h = Host::currentOrNull();
        if (h && h->isLive(g))
            h->release(g);
    }
    if (p->block) {
        if (p->depth == 32)
            keepOrFree(p->block, GlobalSize(p->block));
        else
            GlobalFree(p->block);
    }
    delete p;
}

Ref adoptPicture(Host &host, PictureObject *p)
{
    HostObjectInfo i;
    i.kind = ObjectKind::Picture;
    i.destroy = [p] { destroyPicture(p); };
    Ref ref(host.adopt(p, std::move(i)));  // which destroys the picture if the host cannot keep it
    livePictures().insert(p);
    return ref;
}

bool acceptableSize(int32_t width, int32_t height, int32_t depth)
{
    if (width <= 0 || height <= 0)
        return false;
    // In 64 bits: the row of a very wide picture does not fit strideOf's 32-bit answer;
    // divided, not multiplied, so that a huge height cannot overflow either.
    int64_t bits = depth == kPlainPicture ? 32 : depth;
    int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    return stride <= MAX_PICTURE_BYTES / height;
}

bool knownDepth(int32_t depth)
{
    return std::find(std::begin(kPictureDepths), std::end(kPictureDepths), depth) != std::end(kPictureDepths);
}

// A picture with the given colour table (indexed depths), every pixel index 0 or the
// word `colour`; with `fill` false a DIB of more than 8 bits keeps its rows unwritten (a
// 32-bit one holds whatever its block held).
PictureObject *makeObject(int32_t width, int32_t height, int32_t depth, const std::vector<uint32_t> &table,
                          uint32_t colour, bool fill = true)
{
    auto p = std::make_unique<PictureObject>();
    p->width = width;
    p->height = height;
    p->depth = depth;
    if (depth == kPlainPicture) {
        p->plain.assign(size_t(width) * size_t(height), colour & 0x00FFFFFF);
        return p.release();
    }
    int32_t stride = strideOf(width, depth);
    size_t bytes = HEADER_BYTES + tableEntries(depth) * 4 + size_t(stride) * size_t(height);
    bool unwritten = !fill && depth > 8;
    // A 32-bit picture's rows have no padding: the header and the fill (or the caller)
    // write every byte, and a kept block of its size will do.
    if (depth == 32)
        p->block = takeKeptBlock(bytes);
    if (!p->block)
        p->block = GlobalAlloc(unwritten || depth == 32 ? GMEM_MOVEABLE : GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!p->block)
        return nullptr;
    {
        DibView v(p->block);
        if (!v.base) {
            GlobalFree(p->block);
            return nullptr;
        }
        BITMAPINFOHEADER h{};
        h.biSize = HEADER_BYTES;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(depth);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(size_t(stride) * size_t(height));
        std::memcpy(v.base, &h, sizeof h);
        for (size_t i = 0; i < table.size() && i < tableEntries(depth); ++i) {
            RGBQUAD q{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8), static_cast<BYTE>(table[i] >> 16), 0};
            v.table()[i] = q;
        }
    }
    if (depth > 8 && !unwritten) {
        try {
            fillRows(*p, colour);
        } catch (...) {
            GlobalFree(p->block);
            throw;
        }
    }
    return p.release();  // indexed pictures: every index 0 already
}

PictureObject *pictureOf(const void *object)
{
    Host *h = Host::currentOrNull();
    if (!h || !object)
        return nullptr;
    const HostObjectInfo *i = h->info(object);
    if (!i || i->kind != ObjectKind::Picture)
        return nullptr;
    return static_cast<PictureObject *>(const_cast<void *>(object));
}

PictureObject *checkedPicture(HostObject object, const char *entry)
{
    PictureObject *p = pictureOf(object);
    if (!p && object)
        Host::current().violation(std::string(entry) + " on an object that is not a picture");
    return p;
}

GraphicsObject *graphicsOf(const void *object)
{
    Host *h = Host::currentOrNull();
    if (!h || !object)
        return nullptr;
    const HostObjectInfo *i = h->info(object);
    if (!i || i->kind != ObjectKind::Graphics)
        return nullptr;
    return static_cast<GraphicsObject *>(const_cast<void *>(object));
}

Ref newPictureRef(Host &host, int32_t width, int32_t height, int32_t depth)
{
    if (!knownDepth(depth) || !acceptableSize(width, height, depth))
        return Ref();
    std::vector<uint32_t> table = fixedPalette(depth);
    if (!table.empty())
        table[0] = kPictureFill;
    PictureObject *p = makeObject(width, height, depth, table, kPictureFill, host.settings().fillNewPictures);
    return p ? adoptPicture(host, p) : Ref();
}

HostObject entry_newPicture(int32_t width, int32_t height, int32_t depth)
{
    Host &host = Host::current();
    if (depth == kPlainPicture || host.failing("newPicture"))
        return nullptr;  // the plain kind is the host's own; plug-ins ask for depths
    uint64_t most = host.settings().maxNewPicturePixels;
    if (most && width > 0 && height > 0 && uint64_t(width) * uint64_t(height) > most)
        return nullptr;
    return static_cast<HostObject>(newPictureRef(host, width, height, depth).release());
}

void entry_lockPictureDescription(HostObject picture, PictureDescription *d)
{
    PictureObject *p = checkedPicture(picture, "lockPictureDescription");
    if (!p || !d)
        return;
    if (p->descriptionLocks++ == 0)
        pullFromGraphics(*p);
    std::memset(d, 0, sizeof *d);
    if (p->depth == kPlainPicture) {
        d->type = kPlainPictureType;
        d->handle = p->plain.data();
    } else {
        d->type = QRV_PICTURE_DIB;
        d->handle = p->block;
    }
    d->width = p->width;
    d->height = p->height;
}

void entry_unlockPictureDescription(HostObject picture)
{
    PictureObject *p = checkedPicture(picture, "unlockPictureDescription");
    if (!p)
        return;
    if (p->descriptionLocks == 0) {
        Host::current().violation("unlockPictureDescription on a picture whose description is not locked");
        return;
    }
    if (--p->descriptionLocks == 0)
        pushToGraphics(*p);
}

HostObject entry_pluginPictureGraphicsGetter(HostObject picture)
{
    PictureObject *p = checkedPicture(picture, "pluginPictureGraphicsGetter");
    if (!p || p->depth == kDibAsGiven)
        return nullptr;  // the host could not store a drawing in a DIB of any layout
    if (!p->graphics) {
        auto *g = new GraphicsObject;
        g->picture = p;
        HostObjectInfo i;
        i.kind = ObjectKind::Graphics;
        i.destroy = [g] { destroyGraphics(g); };
        p->graphics = g;
        Host::current().adopt(g, std::move(i));  // the picture holds this reference
    }
    return reinterpret_cast<HostObject>(p->graphics);  // borrowed: the picture keeps it
}

void *entry_REALGraphicsDC(HostObject graphics)
{
    GraphicsObject *g = graphicsOf(graphics);
    if (!g) {
        if (graphics)
            Host::current().violation("REALGraphicsDC on an object that is not a Graphics");
        return nullptr;
    }
    if (!g->dc && g->picture) {
        BITMAPINFO info = topDown32(g->picture->width, g->picture->height);
        void *bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP section = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        if (!section || !bits) {
            if (dc)
                DeleteDC(dc);
            return nullptr;
        }
        g->dc = dc;
        g->section = section;
        g->previous = SelectObject(dc, section);
        g->bits = static_cast<uint32_t *>(bits);
        pushToGraphics(*g->picture);
    }
    return g->dc;
}

void entry_drawPicturePrimitive(void *dc, HostObject picture, const HostRect *r, int32_t)
{
    PictureObject *p = checkedPicture(picture, "drawPicturePrimitive");
    if (!p || !dc || !r)
        return;
    pullFromGraphics(*p);
    // Drawing carries colours, not the fourth byte. A 32-bit DIB's words are masked on
    // their way out of the block; other kinds are read first.
    size_t count = size_t(p->width) * size_t(p->height);
    std::unique_ptr<uint32_t[]> words(new uint32_t[count ? count : 1]);
    if (p->depth == 32) {
        DibView v(p->block);
        if (!v.base)
            throw HostError("a picture's pixel block cannot be locked");
        const unsigned char *bottom = bottomRow(v, 32);
        for (int32_t y = 0; y < p->height; ++y) {
            const auto *row = reinterpret_cast<const uint32_t *>(bottom + size_t(p->height - 1 - y) * p->width * 4);
            uint32_t *line = words.get() + size_t(y) * p->width;
            for (int32_t x = 0; x < p->width; ++x)
                line[x] = row[x] & 0x00FFFFFF;
        }
    } else if (p->depth == kDibAsGiven) {
        std::vector<uint32_t> drawn;
        if (!drawnByGdi(*p, drawn))
            return;  // as GDI draws nothing of a DIB it does not read
        std::copy(drawn.begin(), drawn.end(), words.get());
    } else {
        std::vector<uint32_t> stored = storedWords(*p);
        for (size_t i = 0; i < count; ++i)
            words[i] = stored[i] & 0x00FFFFFF;
    }
    BITMAPINFO info = topDown32(p->width, p->height);
    StretchDIBits(static_cast<HDC>(dc), r->left, r->top, r->right - r->left, r->bottom - r->top, 0, 0, p->width,
                  p->height, words.get(), &info, DIB_RGB_COLORS, SRCCOPY);
}

HostObject entry_REALBuildPictureFromDIB(void *, HostBool)
{
    return nullptr;
}

HostObject entry_REALBuildPictureFromGWorld(void *, HostBool)
{
    return nullptr;
}

void entry_REALenterMovies() {}

}

Ref newPicture(Host &host, int32_t width, int32_t height, int32_t depth)
{
    return newPictureRef(host, width, height, depth);
}

Ref makePicture(Host &host, int32_t width, int32_t height, const std::vector<uint32_t> &pixels, int32_t depth)
{
    if (!knownDepth(depth) || !acceptableSize(width, height, depth))
        throw HostError("makePicture: no picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " at depth " + std::to_string(depth));
    if (pixels.size() != size_t(width) * size_t(height))
        throw HostError("makePicture: " + std::to_string(pixels.size()) + " pixels for " + std::to_string(width) +
                        " x " + std::to_string(height));
    std::vector<uint32_t> table;
    if (depth >= 1 && depth <= 8) {
        for (uint32_t w : pixels) {
            uint32_t c = w & 0x00FFFFFF;
            if (std::find(table.begin(), table.end(), c) == table.end()) {
                table.push_back(c);
                if (table.size() > tableEntries(depth))
                    break;
            }
        }
        if (table.size() > tableEntries(depth))
            table = fixedPalette(depth);
    }
    PictureObject *p = makeObject(width, height, depth, table, 0, depth != 32);  // 32 bits: every word stored below
    if (!p)
        throw HostError("makePicture: out of memory");
    Ref ref = adoptPicture(host, p);
    storeWords(*p, pixels);
    return ref;
}

Ref makeDibPicture(Host &host, const std::vector<uint8_t> &dib)
{
    uint32_t size = 0;
    if (dib.size() >= 4)
        std::memcpy(&size, dib.data(), 4);
    int32_t width = 0, height = 0;
    if (size == sizeof(BITMAPCOREHEADER) && dib.size() >= size) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, dib.data(), sizeof h);
        width = h.bcWidth;
        height = h.bcHeight;
    } else if (size >= 16 && dib.size() >= 16) {
        LONG w, hgt;
        std::memcpy(&w, dib.data() + 4, 4);
        std::memcpy(&hgt, dib.data() + 8, 4);
        width = w;
        height = hgt == INT32_MIN ? 0 : hgt < 0 ? -hgt : hgt;
    } else {
        throw HostError("makeDibPicture: " + std::to_string(dib.size()) + " bytes hold no header's size fields");
    }
    if (!acceptableSize(width, height, 32))
        throw HostError("makeDibPicture: no picture of " + std::to_string(width) + " x " + std::to_string(height));
    auto p = std::make_unique<PictureObject>();
    p->width = width;
    p->height = height;
    p->depth = kDibAsGiven;
    p->block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!p->block)
        throw HostError("makeDibPicture: out of memory");
    {
        DibView v(p->block);
        if (!v.base) {
            GlobalFree(p->block);
            throw HostError("makeDibPicture: the block cannot be locked");
        }
        std::memcpy(v.base, dib.data(), dib.size());
    }
    return adoptPicture(host, p.release());
}

std::vector<uint32_t> pictureWords(Host &, const void *picture)
{
    PictureObject *p = pictureOf(picture);
    if (!p)
        throw HostError("pictureWords: not a picture");
    pullFromGraphics(*p);
    return storedWords(*p);
}

bool isPicture(const Host &host, const void *picture)
{
    const HostObjectInfo *i = host.info(picture);
    return i && i->kind == ObjectKind::Picture;
}

PictureState pictureState(Host &, const void *picture)
{
    PictureObject *p = pictureOf(picture);
    if (!p)
        throw HostError("pictureState: not a picture");
    PictureState s;
    s.width = p->width;
    s.height = p->height;
    s.depth = p->depth;
    s.descriptionLocks = p->descriptionLocks;
    s.block = p->block;
    s.hasGraphics = p->graphics != nullptr;
    return s;
}

void installPictureAudit(Host &host)
{
    host.addLockCheck([](std::vector<std::string> &problems) {
        for (PictureObject *p : livePictures()) {
            if (p->descriptionLocks > 0)
                problems.push_back("a picture description is still locked (" + std::to_string(p->descriptionLocks) +
                                   " lock(s))");
#if defined(_WIN32)
            if (p->block && (GlobalFlags(p->block) & GMEM_LOCKCOUNT))
                problems.push_back("a picture's pixel block is still locked");
#endif
        }
#if !defined(_WIN32)
        if (size_t n = qrvwinLockedGlobalBlocks())
            problems.push_back(std::to_string(n) + " global memory block(s) still locked");
#endif
    });
}

void addPictureEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, newPicture);
    QRV_ENTRY(t, lockPictureDescription);
    QRV_ENTRY(t, unlockPictureDescription);
    QRV_ENTRY(t, pluginPictureGraphicsGetter);
    QRV_ENTRY(t, REALGraphicsDC);
    QRV_ENTRY(t, drawPicturePrimitive);
    QRV_ENTRY(t, REALBuildPictureFromDIB);
    QRV_ENTRY(t, REALBuildPictureFromGWorld);
    QRV_ENTRY(t, REALenterMovies);
}

}

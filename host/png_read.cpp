#include "host/png_read.h"

#include <zlib.h>

#include <cstring>
#include <new>

namespace qrv {

namespace {

const unsigned char SIGNATURE[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFF;

enum ColourType { GREY = 0, RGB = 2, PALETTE = 3, GREY_ALPHA = 4, RGB_ALPHA = 6 };

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0;
    bool interlaced = false;
    int channels = 0;

    unsigned bitsPerPixel() const { return unsigned(channels) * unsigned(depth); }
    // The bytes of a row of `width` pixels, without its filter byte.
    size_t rowBytes(uint32_t pixels) const { return (size_t(pixels) * bitsPerPixel() + 7) / 8; }
};

// The colour types and the bit depths each allows, with the samples a pixel has.
bool allowed(int colourType, int depth, int &channels)
{
    switch (colourType) {
    case GREY: channels = 1; return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case RGB: channels = 3; return depth == 8 || depth == 16;
    case PALETTE: channels = 1; return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case GREY_ALPHA: channels = 2; return depth == 8 || depth == 16;
    case RGB_ALPHA: channels = 4; return depth == 8 || depth == 16;
    default: return false;
    }
}

uint32_t bigEndian(const unsigned char *b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// The seven passes of Adam7 interlacing: first column and row, and the steps between.
struct Pass {
    uint32_t x, y, dx, dy;
};
const Pass ADAM7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
const Pass WHOLE = {0, 0, 1, 1};

uint32_t passExtent(uint32_t size, uint32_t first, uint32_t step) { return size > first ? (size - first + step - 1) / step : 0; }

unsigned paeth(unsigned a, unsigned b, unsigned c)
{
    int p = int(a) + int(b) - int(c);
    int pa = p > int(a) ? p - int(a) : int(a) - p;
    int pb = p > int(b) ? p - int(b) : int(b) - p;
    int pc = p > int(c) ? p - int(c) : int(c) - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

class Reader {
public:
    Reader(std::istream &in, PngPixels &pixels) : in_(in), pixels_(pixels) {}
    ~Reader()
    {
        if (inflating_)
            inflateEnd(&z_);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool read()
    {
        unsigned char signature[8];
        if (!in_.read(reinterpret_cast<char *>(signature), 8) || std::memcmp(signature, SIGNATURE, 8) != 0)
            return fail("not a PNG file");
        return readHeader() && readUpToImage() && readImage() && readToEnd();
    }

    std::string error;

private:
    bool fail(const std::string &why)
    {
        if (error.empty())
            error = why;
        return false;
    }

    bool readBytes(void *to, size_t count)
    {
        if (!in_.read(static_cast<char *>(to), static_cast<std::streamsize>(count)))
            return fail("the file ends too soon");
        return true;
    }

    // ---- chunks: the length and type are read by beginChunk, the data by the caller
    // (through chunkData), the checksum by endChunk.
    bool beginChunk()
    {
        unsigned char head[8];
        if (!readBytes(head, 8))
            return false;
        chunkLength_ = bigEndian(head);
        std::memcpy(type_, head + 4, 4);
        type_[4] = 0;
        for (int i = 0; i < 4; ++i)
            if (!((type_[i] >= 'A' && type_[i] <= 'Z') || (type_[i] >= 'a' && type_[i] <= 'z')))
                return fail("it is damaged: a chunk has no type");
        if (chunkLength_ > MAX_CHUNK_LENGTH)
            return fail(std::string("it is damaged: chunk ") + type_ + " is longer than PNG allows");
        chunkLeft_ = chunkLength_;
        crc_ = crc32(0, head + 4, 4);
        return true;
    }

    bool chunkData(unsigned char *to, size_t count)
    {
        if (!readBytes(to, count))
            return false;
        crc_ = crc32(crc_, to, static_cast<uInt>(count));
        chunkLeft_ -= static_cast<uint32_t>(count);
        return true;
    }

    bool endChunk()
    {
        unsigned char buffer[4096];
        while (chunkLeft_ > 0)
            if (!chunkData(buffer, chunkLeft_ < sizeof buffer ? chunkLeft_ : sizeof buffer))
                return false;
        unsigned char stored[4];
        if (!readBytes(stored, 4))
            return false;
        if (bigEndian(stored) != crc_)
            return fail(std::string("it is damaged: the checksum of chunk ") + type_ + " does not match");
        return true;
    }

    bool is(const char *type) const { return std::memcmp(type_, type, 4) == 0; }
    bool critical() const { return type_[0] >= 'A' && type_[0] <= 'Z'; }

    // ---- the chunks before the image data
    bool readHeader()
    {
        if (!beginChunk())
            return false;
        if (!is("IHDR") || chunkLength_ != 13)
            return fail("it is damaged: it does not begin with its header (IHDR)");
        unsigned char h[13];
        if (!chunkData(h, 13) || !endChunk())
            return false;
        header_.width = bigEndian(h);
        header_.height = bigEndian(h + 4);
        header_.depth = h[8];
        header_.colourType = h[9];
        if (header_.width == 0 || header_.height == 0 || header_.width > MAX_CHUNK_LENGTH || header_.height > MAX_CHUNK_LENGTH)
            return fail("it is damaged: its header gives a size of " + std::to_string(header_.width) + " x " +
                        std::to_string(header_.height));
        if (!allowed(header_.colourType, header_.depth, header_.channels))
            return fail("it is damaged: its header gives colour type " + std::to_string(header_.colourType) + " at " +
                        std::to_string(header_.depth) + " bits, which PNG does not have");
        if (h[10] != 0 || h[11] != 0 || h[12] > 1)
            return fail("it is damaged: its header names a compression, filter or interlace method PNG does not have");
        header_.interlaced = h[12] == 1;
        uint64_t w = header_.width, hgt = header_.height;
        if (w > kMaxPngSide || hgt > kMaxPngSide || w * hgt > kMaxPngPixels)
            return fail("picture of " + std::to_string(w) + " x " + std::to_string(hgt) +
                        " is too large (at most 67108864 pixels, 1000000 on a side)");
        return true;
    }

    bool readUpToImage()
    {
        while (true) {
            if (!beginChunk())
                return false;
            if (is("IDAT"))
                break;
            if (is("PLTE")) {
                if (!readPalette())
                    return false;
                continue;
            }
            if (is("IHDR") || is("IEND"))
                return fail(std::string("it is damaged: chunk ") + type_ + " stands before the image data");
            if (critical())
                return fail(std::string("it has a chunk this host does not know and cannot do without (") + type_ + ")");
            if (!endChunk())
                return false;
        }
        if (header_.colourType == PALETTE && palette_.empty())
            return fail("it is damaged: its palette (PLTE) is missing");
        return true;
    }

    bool readPalette()
    {
        if (havePalette_)
            return fail("it is damaged: it has two palettes");
        if (header_.colourType == GREY || header_.colourType == GREY_ALPHA)
            return fail("it is damaged: a grey picture has a palette");
        if (chunkLength_ == 0 || chunkLength_ % 3 != 0 || chunkLength_ > 3 * 256)
            return fail("it is damaged: its palette holds " + std::to_string(chunkLength_) + " bytes");
        unsigned char entries[3 * 256];
        if (!chunkData(entries, chunkLength_) || !endChunk())
            return false;
        havePalette_ = true;
        // A suggested palette of a colour picture is kept apart from the pixels.
        if (header_.colourType == PALETTE)
            for (uint32_t i = 0; i < chunkLength_; i += 3)
                palette_.push_back(uint32_t(entries[i]) << 16 | uint32_t(entries[i + 1]) << 8 | entries[i + 2]);
        return true;
    }

    // ---- the image data: the IDAT chunks in a row, inflated as one zlib stream.
    // Fills `to` with the next `count` bytes of it.
    bool inflated(unsigned char *to, size_t count)
    {
        z_.next_out = to;
        z_.avail_out = static_cast<uInt>(count);
        while (z_.avail_out > 0) {
            if (streamEnded_)
                return fail("it is damaged: its image data ends too soon");
            if (!inflateSome())
                return false;
        }
        return true;
    }

    // Inflates what the stream gives into the output space set in z_, taking the next IDAT
    // chunk when the one before is used up.
    bool inflateSome()
    {
        if (z_.avail_in == 0 && !moreImageData())
            return false;
        int result = inflate(&z_, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            streamEnded_ = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            return fail(result == Z_MEM_ERROR ? "no memory to inflate its image data" : "it is damaged: its image data does not inflate");
        return true;
    }

    // Takes the next piece of the IDAT chunks into the inflater's input.
    bool moreImageData()
    {
        while (chunkLeft_ == 0) {
            if (!endChunk() || !beginChunk())
                return false;
            if (!is("IDAT"))
                return fail("it is damaged: its image data ends too soon");
        }
        uint32_t piece = chunkLeft_ < sizeof input_ ? chunkLeft_ : uint32_t(sizeof input_);
        if (!chunkData(input_, piece))
            return false;
        z_.next_in = input_;
        z_.avail_in = piece;
        return true;
    }

    bool readImage()
    {
        std::memset(&z_, 0, sizeof z_);
        if (inflateInit(&z_) != Z_OK)
            return fail("no memory to inflate its image data");
        inflating_ = true;
        try {
            pixels_.width = header_.width;
            pixels_.height = header_.height;
            pixels_.words.assign(size_t(header_.width) * header_.height, 0);
            if (header_.interlaced) {
                for (const Pass &p : ADAM7)
                    if (!readPass(p))
                        return false;
                return true;
            }
            return readPass(WHOLE);
        } catch (const std::bad_alloc &) {
            return fail("too large to hold in memory");
        }
    }

    bool readPass(const Pass &pass)
    {
        uint32_t width = passExtent(header_.width, pass.x, pass.dx), height = passExtent(header_.height, pass.y, pass.dy);
        if (width == 0 || height == 0)
            return true;  // a pass without pixels has no rows, not even their filter bytes
        size_t bytes = header_.rowBytes(width);
        size_t step = header_.bitsPerPixel() >= 8 ? header_.bitsPerPixel() / 8 : 1;
        std::vector<unsigned char> previous(bytes, 0), row(bytes);
        for (uint32_t r = 0; r < height; ++r) {
            unsigned char filter = 0;
            if (!inflated(&filter, 1) || !inflated(row.data(), bytes))
                return false;
            if (!unfilter(filter, row, previous, step))
                return false;
            if (!storeRow(row.data(), width, pass.x, pass.dx, pass.y + r * pass.dy))
                return false;
            row.swap(previous);
        }
        return true;
    }

    bool unfilter(unsigned char filter, std::vector<unsigned char> &row, const std::vector<unsigned char> &above, size_t step)
    {
        size_t n = row.size();
        switch (filter) {
        case 0: return true;
        case 1:
            for (size_t i = step; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - step]);
            return true;
        case 2:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + above[i]);
            return true;
        case 3:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + ((i >= step ? row[i - step] : 0) + above[i]) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + paeth(i >= step ? row[i - step] : 0, above[i], i >= step ? above[i - step] : 0));
            return true;
        default: return fail("it is damaged: a row has filter type " + std::to_string(filter) + ", which PNG does not have");
        }
    }

    // Sample `index` of a row of samples of the header's depth, as stored.
    unsigned sample(const unsigned char *row, size_t index) const
    {
        switch (header_.depth) {
        case 8: return row[index];
        case 16: return unsigned(row[2 * index]) << 8 | row[2 * index + 1];
        default: {
            size_t bit = index * size_t(header_.depth);
            unsigned shift = 8 - unsigned(header_.depth) - unsigned(bit % 8);
            return (row[bit / 8] >> shift) & ((1u << header_.depth) - 1);
        }
        }
    }

    // A sample of a colour or grey channel as 8 bits.
    unsigned eightBits(unsigned v) const
    {
        switch (header_.depth) {
        case 16: return (v + 128) / 257;
        case 8: return v;
        default: return v * 255 / ((1u << header_.depth) - 1);
        }
    }

    bool storeRow(const unsigned char *row, uint32_t width, uint32_t x0, uint32_t dx, uint32_t y)
    {
        uint32_t *out = pixels_.words.data() + size_t(y) * header_.width;
        size_t channels = size_t(header_.channels);
        for (uint32_t i = 0; i < width; ++i) {
            size_t first = size_t(i) * channels;
            uint32_t word;
            if (header_.colourType == PALETTE) {
                unsigned index = sample(row, first);
                if (index >= palette_.size())
                    return fail("it is damaged: a pixel names colour " + std::to_string(index) + " of a palette of " +
                                std::to_string(palette_.size()));
                word = palette_[index];
            } else if (header_.colourType == GREY || header_.colourType == GREY_ALPHA) {
                unsigned g = eightBits(sample(row, first));
                word = g << 16 | g << 8 | g;
            } else {
                word = eightBits(sample(row, first)) << 16 | eightBits(sample(row, first + 1)) << 8 | eightBits(sample(row, first + 2));
            }
            out[x0 + size_t(i) * dx] = word;
        }
        return true;
    }

    // ---- after the rows: the rest of the zlib stream (whose end and checksum must come),
    // the rest of the IDAT chunks, and the chunks up to IEND.
    bool readToEnd()
    {
        unsigned char spare[256];
        while (!streamEnded_) {
            z_.next_out = spare;
            z_.avail_out = sizeof spare;  // inflated bytes past the rows are not used
            if (!inflateSome())
                return false;
        }
        bool imageData = true;  // still in the run of IDAT chunks
        while (true) {
            if (!endChunk() || !beginChunk())
                return false;
            if (is("IEND"))
                return endChunk();
            if (is("IDAT") && !imageData)
                return fail("it is damaged: its image data is split by other chunks");
            imageData = imageData && is("IDAT");
            if (critical() && !is("IDAT"))
                return fail(std::string("it is damaged: chunk ") + type_ + " stands after the image data");
        }
    }

    std::istream &in_;
    PngPixels &pixels_;
    Header header_;
    std::vector<uint32_t> palette_;
    bool havePalette_ = false;
    char type_[5] = {};
    uint32_t chunkLength_ = 0, chunkLeft_ = 0;
    unsigned long crc_ = 0;
    z_stream z_{};
    bool inflating_ = false, streamEnded_ = false;
    unsigned char input_[65536];
};

}

bool readPng(std::istream &in, PngPixels &pixels, std::string &error)
{
    pixels = PngPixels();
    Reader reader(in, pixels);
    if (reader.read())
        return true;
    error = reader.error;
    pixels = PngPixels();
    return false;
}

}

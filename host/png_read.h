// How the reference host reads a PNG file, the same on every build: its own reading of the
// chunks and rows, with zlib only inflating the image data, so that one file gives one
// picture on Linux and on Windows.
//
// The pixels are the stored samples:
//   - no ancillary chunk is applied: no gamma (gAMA), colour profile (iCCP, sRGB, cHRM),
//     background or transparency;
//   - a 16-bit sample becomes the nearest 8-bit one, (v + 128) / 257;
//   - grey of 1, 2 or 4 bits is spread over 0 to 255 (v × 255 / (2^bits − 1)), and grey
//     becomes the colour of equal red, green and blue;
//   - a palette index becomes its colour in PLTE;
//   - alpha is dropped, as is the transparency of tRNS: every pixel keeps its stored colour.
// Files are refused, with what is wrong, when they are no PNG, when a chunk's checksum does
// not match, when a critical chunk is missing, unknown, out of place or malformed, when the
// image data is damaged or ends too soon, when a palette index lies past the palette, and
// when the picture is larger than the host takes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qrv {

// The largest picture the host reads from or writes to a PNG file: at most 2^26 pixels
// (reading) and 1,000,000 on a side (reading and writing, as libpng takes by default).
inline constexpr uint64_t kMaxPngPixels = uint64_t(1) << 26;
inline constexpr uint32_t kMaxPngSide = 1000000;

struct PngPixels {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> words;  // top row first, 0x00RRGGBB
};

// Reads the PNG file held by `in`. False, with `error` saying what is wrong (without the
// file's name), when it cannot be read as above.
bool readPng(std::istream &in, PngPixels &pixels, std::string &error);

}

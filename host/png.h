// PNG files for the reference host. Every build reads them the same way (host/png_read.h:
// the stored samples, alpha dropped); they are written through libpng on Linux and through
// the system's GDI+ in the Windows build, as 8-bit RGB.
#pragma once

#include "host/host.h"

#include <string>

namespace qrv {

// Reads the PNG file at `path` into a new picture of `depth` (32, 24, 8, 4, 2, 1 or
// kPlainPicture). At 32 bits the fourth byte of every pixel is 0. The pixels are the
// file's stored colours as host/png_read.h tells: no gamma or colour profile applied,
// 16-bit samples rounded to the nearest 8-bit ones, palettes and greys to RGB, alpha and
// tRNS transparency dropped. Nil with `error` set (naming the file) when the file cannot
// be read or the picture cannot be made.
Ref loadPng(Host &host, const std::string &path, int32_t depth, std::string &error);

// The picture as the bytes of an 8-bit RGB PNG file; the fourth byte of 32-bit pixels is
// not written. False with `error` set on failure, and for a picture of more than 1,000,000
// pixels on a side, which is refused before anything is encoded.
bool encodePng(Host &host, const void *picture, std::string &png, std::string &error);

// The same, written straight to `path` (for tests and fixtures; the command line writes
// its files as cli/output.h says).
bool savePng(Host &host, const void *picture, const std::string &path, std::string &error);

}

#include "host/png.h"

#include "host/pictures.h"
#include "host/png_read.h"
#include "host/visible.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#ifndef _WIN32
#include <png.h>
#else
#include <windows.h>
#include <gdiplus.h>
#include <memory>
#endif

namespace qrv {

namespace {

#ifdef _WIN32
std::wstring widen(const std::string &text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? size_t(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

// A file name as the system takes it: UTF-8 on Linux, UTF-16 on Windows.
std::filesystem::path fileNamed(const std::string &path) { return std::filesystem::path(widen(path)); }
#else
std::filesystem::path fileNamed(const std::string &path) { return std::filesystem::path(path); }
#endif

// The words of the file at `path`, as host/png_read.h reads every PNG file.
Ref decodePng(Host &host, const std::string &path, int32_t depth, std::string &error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(fileNamed(path), ec)) {
        error = visible(path) + ": it is a folder";
        return Ref();
    }
    std::ifstream in(fileNamed(path), std::ios::binary);
    if (!in) {
        error = visible(path) + ": cannot be read";
        return Ref();
    }
    PngPixels pixels;
    if (!readPng(in, pixels, error)) {
        error = visible(path) + ": " + error;
        return Ref();
    }
    try {
        return makePicture(host, int32_t(pixels.width), int32_t(pixels.height), pixels.words, depth);
    } catch (const HostError &e) {
        error = visible(path) + ": " + e.what();
        return Ref();
    }
}

// A picture a PNG file written here can hold, and that the host reads back: at most
// 1,000,000 pixels on a side. False, with why, for a larger one, before anything is written.
bool fitsPng(const PictureState &state, std::string &error)
{
    if (state.width > 0 && state.height > 0 && uint32_t(state.width) <= kMaxPngSide && uint32_t(state.height) <= kMaxPngSide)
        return true;
    error = "a picture of " + std::to_string(state.width) + " x " + std::to_string(state.height) +
            " cannot be saved as PNG: at most 1000000 pixels on a side";
    return false;
}

}

#ifndef _WIN32

bool encodePng(Host &host, const void *picture, std::string &png, std::string &error)
{
    if (!isPicture(host, picture)) {
        error = "not a picture";
        return false;
    }
    PictureState state = pictureState(host, picture);
    if (!fitsPng(state, error))
        return false;
    std::vector<uint32_t> words = pictureWords(host, picture);
    std::vector<unsigned char> bytes(words.size() * 3);
    for (size_t i = 0; i < words.size(); ++i) {
        bytes[i * 3] = (unsigned char)(words[i] >> 16);
        bytes[i * 3 + 1] = (unsigned char)(words[i] >> 8);
        bytes[i * 3 + 2] = (unsigned char)words[i];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(state.width);
    image.height = uint32_t(state.height);
    image.format = PNG_FORMAT_RGB;
    // Asked first for the size, then written.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
        png.resize(size);
        if (png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr)) {
            png.resize(size);
            return true;
        }
    }
    error = image.message;
    png_image_free(&image);
    return false;
}

#else

// The Windows build writes PNG through the system's own GDI+.
namespace {

bool startGdiplus()
{
    static bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}


}

bool encodePng(Host &host, const void *picture, std::string &png, std::string &error)
{
    if (!isPicture(host, picture)) {
        error = "not a picture";
        return false;
    }
    if (!startGdiplus()) {
        error = "GDI+ did not start";
        return false;
    }
    PictureState state = pictureState(host, picture);
    if (!fitsPng(state, error))
        return false;
    std::vector<uint32_t> words = pictureWords(host, picture);
    for (uint32_t &w : words)
        w &= 0xFFFFFF;
    Gdiplus::Bitmap bitmap(state.width, state.height, state.width * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE *>(words.data()));
    // The PNG encoder of GDI+, writing into a stream in memory.
    static const CLSID encoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    IStream *stream = nullptr;
    if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) {
        error = "no memory for the PNG file";
        return false;
    }
    bool done = false;
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.Save(stream, &encoder, nullptr) == Gdiplus::Ok &&
        stream->Stat(&stat, STATFLAG_NONAME) == S_OK && GetHGlobalFromStream(stream, &memory) == S_OK) {
        const char *bytes = static_cast<const char *>(GlobalLock(memory));
        if (bytes) {
            png.assign(bytes, static_cast<size_t>(stat.cbSize.QuadPart));
            GlobalUnlock(memory);
            done = true;
        }
    }
    stream->Release();
    if (!done)
        error = "GDI+ could not encode it";
    return done;
}

#endif

Ref loadPng(Host &host, const std::string &path, int32_t depth, std::string &error)
{
    if (path.find('\0') != std::string::npos) {
        error = "the file name " + visible(path) + " holds a NUL byte, which no file name can hold";
        return Ref();
    }
    try {
        return decodePng(host, path, depth, error);
    } catch (const std::bad_alloc &) {
        error = visible(path) + ": too large to hold in memory";
        return Ref();
    }
}

bool savePng(Host &host, const void *picture, const std::string &path, std::string &error)
{
    std::string png;
    if (!encodePng(host, picture, png, error)) {
        error = visible(path) + ": " + error;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) {
        error = visible(path) + ": cannot be written";
        return false;
    }
    return true;
}

}

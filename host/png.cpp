#include "host/png.h"

#include "host/pictures.h"

#include <cstdint>
#include <vector>

#if QRV_HAVE_PNG
#include <png.h>
#endif

namespace qrv {

namespace {

// Larger files are refused before any pixel memory is taken.
constexpr uint64_t MAX_PNG_PIXELS = uint64_t(1) << 26;

}

#if QRV_HAVE_PNG

bool pngSupported() { return true; }

Ref loadPng(Host &host, const std::string &path, int32_t depth, std::string &error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return Ref();
    }
    if (image.width == 0 || image.height == 0 || image.width > INT32_MAX || image.height > INT32_MAX ||
        uint64_t(image.width) * image.height > MAX_PNG_PIXELS) {
        error = path + ": picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " is too large";
        png_image_free(&image);
        return Ref();
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return Ref();
    }
    int32_t width = int32_t(image.width), height = int32_t(image.height);
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    for (size_t i = 0; i < words.size(); ++i) {
        const unsigned char *p = &bytes[i * 4];
        words[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    try {
        return makePicture(host, width, height, words, depth);
    } catch (const HostError &e) {
        error = path + ": " + e.what();
        return Ref();
    }
}

bool savePng(Host &host, const void *picture, const std::string &path, std::string &error)
{
    if (!isPicture(host, picture)) {
        error = path + ": not a picture";
        return false;
    }
    PictureState state = pictureState(host, picture);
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
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

#else

bool pngSupported() { return false; }

Ref loadPng(Host &, const std::string &path, int32_t, std::string &error)
{
    error = path + ": this build of the host reads no PNG files";
    return Ref();
}

bool savePng(Host &, const void *, const std::string &path, std::string &error)
{
    error = path + ": this build of the host writes no PNG files";
    return false;
}

#endif

}

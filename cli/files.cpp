// The files the subcommands read and the pictures they write.
#include "cli/cli.h"
#include "cli/output.h"
#include "host/png.h"
#include "host/visible.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>

namespace qrv::cli {

namespace {

constexpr uint64_t MAX_INPUT_BYTES = uint64_t(1) << 28;

// The bytes of `in` to its end, refusing more than MAX_INPUT_BYTES; `named` is what the
// messages call it ("script a.qrv").
std::string readAtMost(std::istream &in, const std::string &context, const std::string &named)
{
    try {
        std::string bytes;
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            // Refused before the bytes past the limit are held.
            if (bytes.size() + static_cast<size_t>(in.gcount()) > MAX_INPUT_BYTES)
                throw inputError(context + named + " is too large: more than " + std::to_string(MAX_INPUT_BYTES) + " bytes");
            bytes.append(buffer, static_cast<size_t>(in.gcount()));
        }
        if (in.bad())
            throw inputError(context + "cannot read " + named);
        return bytes;
    } catch (const std::bad_alloc &) {
        throw inputError(context + named + " is too large to hold in memory");
    }
}

}

std::string readInputFile(const std::string &path, const std::string &context, const std::string &noun)
{
    namespace fs = std::filesystem;
    checkFileName(path);
    const std::string shown = visible(path);
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        throw inputError(context + "cannot read " + noun + shown + ": no such file");
    if (fs::is_directory(status))
        throw inputError(context + "cannot read " + noun + shown + ": it is a folder");
    if (fs::is_regular_file(status)) {
        uintmax_t size = fs::file_size(path, ec);
        if (!ec && size > MAX_INPUT_BYTES)
            throw inputError(context + noun + shown + " is too large: " + std::to_string(size) + " bytes, at most " +
                             std::to_string(MAX_INPUT_BYTES));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw inputError(context + "cannot read " + noun + shown);
    // A FIFO or a device has no size to check first: it is read up to the limit.
    return readAtMost(in, context, noun + shown);
}

std::string readStandardInput(const std::string &named) { return readAtMost(std::cin, "", named); }

void showDebugMessage(const std::string &text)
{
    std::cout.flush();
    std::cerr << "debug: " << visible(text) << '\n';
}

void savePicture(Host &host, const void *picture, const std::string &path)
{
    std::string png, error;
    if (!encodePng(host, picture, png, error))
        throw HostError("cannot write " + visible(path) + ": " + error);
    writeOutput(path, png);
}

PictureFiles pngFiles()
{
    PictureFiles files;
    files.load = [](Host &host, const std::string &path) {
        std::string error;
        Ref picture = loadPng(host, path, 32, error);
        if (!picture)
            throw HostError(error);
        return picture;
    };
    files.save = [](Host &host, void *picture, const std::string &path) { savePicture(host, picture, path); };
    return files;
}

}

#include "tests/support.h"

#include "host/loader.h"
#include "host/png.h"
#include "host/vocabulary.h"
#include "platform/win32.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <process.h>
#define QRV_PROCESS_ID _getpid()
#else
#include "winapi/testing.h"

#include <unistd.h>
#define QRV_PROCESS_ID getpid()
#endif

namespace qrv::test {

std::string plugin(const std::string &name)
{
#if defined(_WIN32)
    return programFolder() + "\\..\\plugins\\" + name + ".dll";
#else
    return programFolder() + "/../plugins/" + name + ".so";
#endif
}

std::string quickTimeDouble()
{
    std::filesystem::path build = std::filesystem::path(programFolder()).parent_path();
    return (build / "quicktime" / "QuickTime.qts").string();
}

std::string tempPath(const std::string &name)
{
    return testing::TempDir() + std::to_string(QRV_PROCESS_ID) + "-" + name;
}

bool writeSmallSample(const std::string &path, std::string &error)
{
    Host host;
    std::vector<uint32_t> words(37 * 23);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    Ref small = makePicture(host, 37, 23, words);
    return savePng(host, small.get(), path, error);
}

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string bigEndianWord(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string pngChunk(const std::string &type, const std::string &data)
{
    std::string typed = type + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : typed) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return bigEndianWord(uint32_t(data.size())) + typed + bigEndianWord(~crc);
}

std::string windowsPathOf(const std::string &path)
{
#if defined(_WIN32)
    return path;
#else
    char buffer[4096];
    return qrvwinWindowsPath(path.c_str(), buffer, sizeof buffer) < sizeof buffer ? buffer : "";
#endif
}

std::string environmentValue(const char *name)
{
#if defined(_WIN32)
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    std::string value(size, '\0');
    DWORD length = size ? GetEnvironmentVariableA(name, value.data(), size) : 0;
    value.resize(length < size ? length : 0);
    return value;
#else
    const char *value = getenv(name);
    return value ? value : "";
#endif
}

namespace {

void setEnvironmentValue(const char *name, const std::string &value)
{
#if defined(_WIN32)
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

}

ScopedEnvironment::ScopedEnvironment(const char *name, const std::string &value)
    : name_(name), old_(environmentValue(name))
{
    setEnvironmentValue(name, value);
}

ScopedEnvironment::~ScopedEnvironment() { setEnvironmentValue(name_, old_); }

ScopedCurrentFolder::ScopedCurrentFolder(const std::string &folder) : old_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
}

TemporaryFolder::TemporaryFolder(const std::string &path) : path_(path)
{
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string auditText(const Host &host)
{
    std::string text;
    for (auto &p : host.auditProblems())
        text += p + "\n";
    return text;
}

namespace {

struct Letter {
    char letter;
    uint32_t colour;
};

const Letter LETTERS[] = {
    {'k', 0x000000}, {'w', 0xFFFFFF}, {'r', 0xFF0000}, {'g', 0x00FF00}, {'b', 0x0000FF},
    {'c', 0x00FFFF}, {'m', 0xFF00FF}, {'y', 0xFFFF00}, {'o', 0xFF8000}, {'p', 0x800080},
    {'s', 0xC0C0C0}, {'d', 0x404040}, {'n', 0x000080}, {'e', 0x808000}, {'.', kPictureFill},
};

}

uint32_t letterColour(char letter)
{
    for (auto &l : LETTERS)
        if (l.letter == letter)
            return l.colour;
    throw HostError(std::string("no colour letter '") + letter + "'");
}

Ref pictureFromText(Host &host, std::string_view rows, int32_t depth)
{
    std::vector<uint32_t> pixels;
    int32_t width = -1, height = 0, column = 0;
    auto endRow = [&] {
        if (column == 0)
            return;
        if (width >= 0 && column != width)
            throw HostError("picture text rows differ in length");
        width = column;
        column = 0;
        ++height;
    };
    for (char c : rows) {
        if (c == ' ' || c == '\n') {
            endRow();
            continue;
        }
        pixels.push_back(letterColour(c));
        ++column;
    }
    endRow();
    return makePicture(host, width, height, pixels, depth);
}

std::string pictureText(Host &host, const void *picture)
{
    PictureState s = pictureState(host, picture);
    std::vector<uint32_t> words = pictureWords(host, picture);
    std::string text;
    for (int32_t y = 0; y < s.height; ++y) {
        if (y)
            text += ' ';
        for (int32_t x = 0; x < s.width; ++x) {
            uint32_t c = words[size_t(y) * s.width + x] & 0x00FFFFFF;
            char letter = '?';
            for (auto &l : LETTERS)
                if (l.colour == c) {
                    letter = l.letter;
                    break;
                }
            text += letter;
        }
    }
    return text;
}

std::string pictureSize(Host &host, const void *picture)
{
    PictureState s = pictureState(host, picture);
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

namespace {

std::string storage(const Member &m)
{
    std::string out;
    if (m.kind == Member::Property && m.property) {
        const PropertyEntry &p = *m.property;
        out = p.getter == QRV_DIRECT ? "\tfield " + std::to_string(p.parameter) : "\taccessors";
        if (!p.setter)
            out += " read-only";
    }
    if (m.flags)
        out += "\tflags " + std::to_string(m.flags);
    return out;
}

}

std::string vocabularyRows(const Plugin &plugin)
{
    std::ostringstream listing;
    writeVocabulary(listing, plugin);
    std::istringstream lines(listing.str());
    std::string out, line;
    auto row = [&](const std::string &extra) {
        std::getline(lines, line);
        out += line + extra + "\n";
    };
    for (const Registration &r : plugin.order) {
        if (r.global) {
            row(storage(*r.global));
            continue;
        }
        row("");
        for (const Member &m : r.record->members)
            row(storage(m));
    }
    return out;
}

}

#include "host/visible.h"

#include "host/values.h"

#include <cstdint>
#include <cstdio>

namespace qrv {

namespace {

// Code points that show as nothing, or as a blank a reader cannot tell from a space.
struct Range {
    uint32_t first, last;
};
const Range INVISIBLE[] = {
    {0x0080, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
    {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFFB},   {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

bool invisible(uint32_t c)
{
    for (const Range &r : INVISIBLE)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when the bytes
// there are no UTF-8 (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut short).
size_t sequenceAt(std::string_view s, size_t at, uint32_t &code)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(at);
    if (c < 0x80) {
        code = c;
        return 1;
    }
    size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > s.size())
        return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (c == 0xE0)
        low = 0xA0;
    else if (c == 0xED)
        high = 0x9F;
    else if (c == 0xF0)
        low = 0x90;
    else if (c == 0xF4)
        high = 0x8F;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    return length;
}

std::string shown(std::string_view text, bool keepLineEnds)
{
    std::string out;
    out.reserve(text.size());
    char written[16];
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = sequenceAt(text, at, code);
        if (length == 0 || (code < 0x20 && !(keepLineEnds && code == '\n')) || code == 0x7F) {
            std::snprintf(written, sizeof written, "\\x%02X", static_cast<unsigned char>(text[at]));
            out += written;
            ++at;
            continue;
        }
        if (invisible(code)) {
            std::snprintf(written, sizeof written, "U+%04X", static_cast<unsigned>(code));
            out += written;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}

std::string visible(std::string_view text) { return shown(text, false); }

std::string visibleLines(std::string_view text) { return shown(text, true); }

void checkFileName(const std::string &path)
{
    if (path.find('\0') != std::string::npos)
        throw HostError("the file name " + visible(path) + " holds a NUL byte, which no file name can hold");
}

}

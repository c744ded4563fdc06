#include "host/script_text.h"

#include "host/script.h"
#include "host/visible.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qrv::script {

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

namespace {

// The character that starts at `at`, as messages show it (host/visible.h): a whole UTF-8
// sequence as it reads, or written out when it cannot be seen or the bytes there are no
// UTF-8.
std::string characterAt(const std::string &line, size_t at)
{
    unsigned char c = static_cast<unsigned char>(line[at]);
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool whole = length > 0 && at + length <= line.size() && !(c >= 0x80 && c < 0xC2);
    for (size_t i = 1; whole && i < length; ++i)
        whole = (static_cast<unsigned char>(line[at + i]) & 0xC0) == 0x80;
    if (whole)
        return visible(line.substr(at, length));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return hex;
}

}

std::vector<Token> tokenize(const std::string &line, int lineNo)
{
    std::vector<Token> out;
    size_t i = 0;
    auto fail = [&](const std::string &m) { throw ScriptError(lineNo, m); };
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '\'')
            break;  // a comment runs to the end of the line
        Token t;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
                ++j;
            t.kind = Tok::Name;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
            size_t j = i;
            bool decimal = false;
            while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.' ||
                                       line[j] == 'e' || line[j] == 'E' ||
                                       ((line[j] == '-' || line[j] == '+') && j > i && (line[j - 1] == 'e' || line[j - 1] == 'E')))) {
                if (line[j] == '.' || line[j] == 'e' || line[j] == 'E')
                    decimal = true;
                ++j;
            }
            std::string text = line.substr(i, j - i);
            t.text = text;
            if (decimal) {
                char *end = nullptr;
                errno = 0;
                t.decimal = std::strtod(text.c_str(), &end);
                if (!end || *end)
                    fail("bad number '" + text + "'");
                // Too large for a double: not infinity (which no literal means).
                if (errno == ERANGE && std::isinf(t.decimal))
                    fail("number '" + text + "' out of range");
                t.kind = Tok::Decimal;
            } else {
                auto r = std::from_chars(text.data(), text.data() + text.size(), t.integer);
                if (r.ec != std::errc() || r.ptr != text.data() + text.size() || t.integer > 0xFFFFFFFFLL)
                    fail("integer '" + text + "' out of range");
                t.kind = Tok::Integer;
            }
            i = j;
        } else if (c == '&' && i + 1 < line.size() && (line[i + 1] == 'h' || line[i + 1] == 'H')) {
            size_t j = i + 2;
            while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j])))
                ++j;
            std::string digits = line.substr(i + 2, j - i - 2);
            if (digits.empty() || digits.size() > 8)
                fail("expected up to 8 hex digits after &h");
            t.kind = Tok::Color;
            t.integer = static_cast<int64_t>(std::stoul(digits, nullptr, 16));
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c == '"') {
            size_t j = i + 1;
            std::string s;
            bool closed = false;
            while (j < line.size()) {
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        s += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                s += line[j++];
            }
            if (!closed)
                fail("string without its closing quote");
            t.kind = Tok::String;
            t.text = s;
            i = j;
        } else if (c == '<' || c == '>') {
            // The comparisons <, >, <=, >= and <>.
            bool pair = i + 1 < line.size() && (line[i + 1] == '=' || (c == '<' && line[i + 1] == '>'));
            t.kind = Tok::Punct;
            t.text = line.substr(i, pair ? 2 : 1);
            i += t.text.size();
        } else if (std::string("().,=-+*/\\").find(c) != std::string::npos) {
            t.kind = Tok::Punct;
            t.text = std::string(1, c);
            ++i;
        } else {
            fail("unexpected character '" + characterAt(line, i) + "'");
        }
        out.push_back(std::move(t));
    }
    out.push_back(Token{});
    return out;
}

std::string firstWord(const std::string &line)
{
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    size_t j = i;
    while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
        ++j;
    return lower(line.substr(i, j - i));
}

std::string formatDouble(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "INF" : "-INF";
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

}

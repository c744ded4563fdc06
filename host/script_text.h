// The text of scripts (host/script.h): their lines, the tokens of a line, and how numbers
// print; and the fault the interpreter's parts throw.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrv::script {

// What is wrong with a statement, without its line: the interpreter adds the line of the
// statement it ran and stops the run (ScriptError).
struct ScriptFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lines of a script. A line ends at LF, at CR LF or at a lone CR, as editors on every
// system save them; a UTF-8 byte-order mark before the first line (Notepad writes one) is
// no part of it.
std::vector<std::string> scriptLines(std::istream &script);

enum class TokenKind { Name, Integer, Decimal, Color, String, Punctuation, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;    // names as written, string contents, punctuation
    int64_t integer = 0;
    double decimal = 0;
};

// The tokens of one line, ending with a TokenKind::End; throws ScriptFault.
std::vector<Token> tokenize(const std::string &line);

// The first word of a line, lower case, without tokenizing the rest (which may not be
// reached): how loops find their Next.
std::string firstWord(const std::string &line);

// A double as Print shows it: the shortest text that reads back the same; NaN, INF, -INF.
std::string formatDouble(double d);

}

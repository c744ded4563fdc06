// Text as messages show it, so that a user sees every character a message names.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

// `text` with every character that cannot be seen written out: a control character (NUL,
// a line end, ESC) and a byte that is no part of valid UTF-8 as \x00, a character that
// shows as nothing or as a plain space (a byte-order mark, a zero-width or direction mark,
// a C1 control, a space other than the plain one) as U+FEFF. Everything else, the whole
// of valid UTF-8 included, is kept as it is.
std::string visible(std::string_view text);

// The same, keeping the line ends (LF) of a message that is meant to take several lines.
std::string visibleLines(std::string_view text);

// Refuses, with a HostError that names it, a file name that no system can open: one
// that holds a NUL byte (which would cut it short).
void checkFileName(const std::string &path);

}

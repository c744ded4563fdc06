// The vocabulary a plug-in registered, as text.
#pragma once

#include "host/host.h"

#include <ostream>
#include <string>
#include <string_view>

namespace qrv {

// One line each, tab-separated, in registration order:
//   class NAME SUPER SIZE | extension NAME | control NAME SIZE
//   property|method|event OWNER DECLARATION [setter]
//   global - DECLARATION
void writeVocabulary(std::ostream &out, const Plugin &plugin);

// The same as one JSON document:
//   {"plugin": PATH, "registered": [
//     {"kind": "class", "name": N, "super": S|null, "size": N, "members": [
//        {"kind": "method", "declaration": D, "setter": false}, ...]},
//     {"kind": "global", "declaration": D}, ...]}
void writeVocabularyJson(std::ostream &out, const Plugin &plugin);

// A JSON string literal of `text`, control characters escaped.
std::string jsonString(std::string_view text);

}

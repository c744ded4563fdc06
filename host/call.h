// Calls a plug-in function in the i386 cdecl convention from a list of 32-bit words.
#pragma once

#include "host/declaration.h"

#include <cstdint>
#include <vector>

namespace qrv {

struct RawResult {
    uint32_t word = 0;   // EAX for integer, colour, Boolean and reference results
    double real = 0;     // the x87 result for single and double results
};

inline constexpr int MAX_CALL_WORDS = 40;

// Every argument is one stack word (a double two, low word first). The callee lives in
// another library, so the optimiser cannot see through the pointer cast.
RawResult invokeWords(void *function, const std::vector<uint32_t> &words, Passing result);

}

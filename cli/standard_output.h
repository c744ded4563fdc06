// Standard output as the subcommands write it: std::cout goes through the C library's
// stdout as before, and the first write that does not get out is kept with its reason,
// so that a run whose output was lost (a full disk, a closed device) says so and fails.
#pragma once

#include <string>

namespace qrv::cli {

// Makes std::cout write through the checked stream; once, before anything is written.
void checkStandardOutput();

// True when something written to standard output did not get out.
bool standardOutputFailed();

// The line that tells it ("cannot write standard output: No space left on device").
std::string standardOutputFailure();

// Says standardOutputFailure() on standard error, once however often it is asked.
void tellStandardOutputFailure();

// Flushes and closes standard output; false when any of it, to the last byte, did not get
// out. Nothing may be written to std::cout afterwards.
bool finishStandardOutput();

}

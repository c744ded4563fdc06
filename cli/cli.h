// Shared pieces of the qrvhost subcommands.
#pragma once

#include "host/host.h"
#include "host/script.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qrv::cli {

// A command line that cannot be obeyed, exit status 2: a missing, unknown or repeated
// option or value (told with a hint to the help), or input that cannot be used: a file
// that cannot be read, an argument that does not convert, a script that fails (told on
// its own).
struct UsageError {
    std::string message;
    bool hint = true;   // "try 'qrvhost help'" follows the message
};

inline UsageError inputError(std::string message) { return UsageError{std::move(message), false}; }

// A run that went wrong after it started: a plug-in broke the host's contract, an
// operation failed. Exit status 1.
struct RunFailure {
    std::string message;
};

using Arguments = std::vector<std::string>;

// True when the arguments ask for the subcommand's help text.
bool wantsHelp(const Arguments &args);

// Reads an option's value: the argument after args[i], which it steps over. Refuses a
// missing value, and an option given a second time when `seen` is set.
const std::string &optionValue(const Arguments &args, size_t &i, bool &seen, const std::string &needs);

// An option of a subcommand that writes into one folder: either a switch, or an option
// with one value, given at most once.
struct FolderOption {
    const char *name;             // "--image"
    std::string *value = nullptr; // where the value goes; null for a switch
    const char *needs = "";       // what the value is ("a file"), for the message when it is missing
    bool *on = nullptr;           // a switch: set when it is given
};

// Reads the command line of such a subcommand: its options and exactly one output folder,
// in any order. Refuses an unknown option, a second folder and a missing one ("COMMAND
// needs an OUTDIR").
std::string readFolderCommand(const Arguments &args, const std::vector<FolderOption> &options, const std::string &command);

// A number as the command line writes it: decimal, or nan, inf, -inf. Refuses a number
// beyond the range of a double (rather than taking it as infinity).
bool parseNumber(const std::string &text, double &value);

// The bytes of an input file (a string or MemoryBlock argument, a script). Refuses a
// folder, a missing file and one of more than 256 MiB with an input error, which starts
// with `context` ("argument s: ") and names the file as `noun` + path ("script a.qrv").
std::string readInputFile(const std::string &path, const std::string &context = "", const std::string &noun = "");
// Standard input to its end, held to the same 256 MiB; `named` says what it holds in the
// message that refuses more.
std::string readStandardInput(const std::string &named);

// What the plug-ins send to the debugger's output, shown on standard error as one line
// "debug: TEXT" (standard output flushed first, so that the two keep their order on one
// terminal).
void showDebugMessage(const std::string &text);

// Picture files for scripts and the gallery: PNG through libpng, written as
// cli/output.h says. Relative paths are taken from the current directory.
PictureFiles pngFiles();
void savePicture(Host &host, const void *picture, const std::string &path);

// Tells, one line each on standard error, what failed inside the host's entries (which
// then gave the plug-in a failure answer, nil or 0); true when anything did.
bool tellEntryFailures(const Host &host);

// What qrvhost was built with: the folder of the plug-ins beside it (build/linux/plugins for
// build/linux/bin/qrvhost), the file of one of them by name ("QRVPicture"), and the source
// tree it was built from, found by its samples and the gallery's scripts (else the
// current folder).
std::filesystem::path pluginFolder();
std::string pluginFile(const std::string &name);
std::filesystem::path sourceTree();

// The subcommands.
int vocabularyCommand(const Arguments &args);
int runCommand(const Arguments &args);
int galleryCommand(const Arguments &args);
int referenceCommand(const Arguments &args);
// Output goes to `out`; errors of usage and input throw UsageError.
int callCommand(const Arguments &args);
int callCommand(const Arguments &args, std::ostream &out);

}

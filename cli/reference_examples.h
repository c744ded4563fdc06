// The examples of the reference, run as a reader would run them: each one a script for
// `qrvhost run EXAMPLE.qrv --plugin PLUGIN`, started from the top of a checkout, in a
// host of its own that has loaded that one plug-in. What it printed and the pictures it
// saved are what its entry shows under it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qrv::reference {

struct SavedPicture {
    std::string name;  // as the script named it: "left.png"
    std::string file;  // the name it was written under: "PREFIX-NAME"
    int32_t width = 0, height = 0;
};

struct ExampleRun {
    std::string printed;               // what Print wrote, line by line
    std::string debugged;              // what the plug-in sent to the debugger, a line each (as qrvhost run shows it)
    std::vector<SavedPicture> saved;   // in the order saved; a name saved again replaces its picture
    std::string error;                 // why it did not run cleanly; empty when it did
};

// Where a picture that an example saves is written: given its file name, the path.
using PicturePlace = std::function<std::string(const std::string &file)>;

// Runs `script` with the plug-in `pluginFile`, picture files named relative to
// `checkout` read from there. The pictures it saves are named "PREFIX-NAME", NAME reduced
// to its file name and to letters, digits, '.', '-' and '_', and written where `place`
// says. A line that fails, a broken host rule, or an object, lock or entry failure left
// behind is its error; a place refused (cli::UsageError) goes to the caller.
ExampleRun runExample(const std::string &pluginFile, const std::string &script, const std::filesystem::path &checkout,
                      const std::string &prefix, const PicturePlace &place);

}

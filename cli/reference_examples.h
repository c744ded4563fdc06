// The examples of the reference, run as a reader would run them: each one a script for
// `qrvhost run EXAMPLE.qrv --plugin PLUGIN`, started from the top of a checkout, in a
// host of its own that has loaded that one plug-in. What it printed and the pictures it
// saved are what its entry shows under it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qrv::reference {

struct SavedPicture {
    std::string name;  // as the script named it: "left.png"
    std::string file;  // the name it was written under in the folder given to runExample
    int32_t width = 0, height = 0;
};

struct ExampleRun {
    std::string printed;               // what Print wrote, line by line
    std::vector<SavedPicture> saved;   // in the order saved; a name saved again replaces its picture
    std::string error;                 // why it did not run cleanly; empty when it did
};

// Runs `script` with the plug-in `pluginFile`, picture files named relative to
// `checkout` read from there. The pictures it saves are written into `saveDir` (made when
// needed) as "PREFIX-NAME", NAME reduced to its file name and to letters, digits, '.',
// '-' and '_'. A line that fails, a broken host rule, or an object, lock or entry failure
// left behind is its error.
ExampleRun runExample(const std::string &pluginFile, const std::string &script, const std::filesystem::path &checkout,
                      const std::filesystem::path &saveDir, const std::string &prefix);

}

// qrvhost run SCRIPT --plugin PLUGIN [--plugin PLUGIN]...
#include "cli/cli.h"
#include "cli/standard_output.h"
#include "host/debug_output.h"
#include "host/visible.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace qrv::cli {

namespace {

const char *RUN_USAGE =
    "usage: qrvhost run SCRIPT --plugin PLUGIN [--plugin PLUGIN]... [--quiet-debug]\n"
    "\n"
    "Runs SCRIPT ('-' for standard input), one statement a line, against the plug-ins.\n"
    "Print output goes to standard output. A line that fails stops the run: its number\n"
    "and what went wrong go to standard error, and the exit status is 2.\n"
    "What the plug-ins send to the debugger (DebugMessageQRV) goes to standard error,\n"
    "one line each, after 'debug: '.\n"
    "\n"
    "  --quiet-debug   leave the debugger's messages out\n"
    "\n"
    "  p = LoadPicture(\"samples/testcard.png\")\n"
    "  r = p.Rotate90QRV\n"
    "  Print r, r.CountColorQRV(&hFFFFFF)\n"
    "  SavePicture r, \"turned.png\"\n";

}

int runCommand(const Arguments &args)
{
    if (wantsHelp(args)) {
        std::cout << RUN_USAGE;
        return 0;
    }
    std::string scriptPath;
    std::vector<std::string> plugins;
    bool quietDebug = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--quiet-debug") {
            quietDebug = true;
        } else if (a == "--plugin") {
            if (i + 1 >= args.size())
                throw UsageError{"--plugin needs a plug-in file"};
            plugins.push_back(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            throw UsageError{"more than one script given"};
        }
    }
    if (scriptPath.empty())
        throw UsageError{"run needs a SCRIPT"};
    if (plugins.empty())
        throw UsageError{"run needs at least one --plugin"};

    std::string text = scriptPath == "-" ? readStandardInput("the script on standard input")
                                         : readInputFile(scriptPath, "", "script ");

    Host host;
    for (const std::string &p : plugins)
        host.load(p);
    std::unique_ptr<DebugOutputWatch> debug;
    if (!quietDebug)
        debug = std::make_unique<DebugOutputWatch>(showDebugMessage);
    std::istringstream script(text);
    try {
        runScript(host, script, std::cout, pngFiles());
    } catch (const ScriptError &e) {
        std::cout.flush();
        if (e.writeFailed && standardOutputFailed()) {
            tellStandardOutputFailure();
            return 1;
        }
        std::string failure = visible(scriptPath) + ": " + e.what();
        if (e.writeFailed)
            throw RunFailure{failure};
        throw inputError(failure);
    }
    std::cout.flush();
    for (const std::string &v : host.violations())
        std::cerr << "qrvhost: " << visible(v) << '\n';
    bool hostFailed = tellEntryFailures(host);
    return host.violations().empty() && !hostFailed ? 0 : 1;
}

}
